#include "pins/markdown/markdown_engine_environment.h"

#include "platform/base/system_log.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <unistd.h>

namespace vex::pins::markdown {

namespace {

// A machine without a usable render node draws in software anyway; the GPU
// process would only fail there (Xvfb, headless machines).
bool hasRenderNode() {
  const QDir dri(QStringLiteral("/dev/dri"));
  for (const QString& name : dri.entryList({QStringLiteral("renderD*")}, QDir::System)) {
    if (::access(dri.filePath(name).toLocal8Bit().constData(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

}  // namespace

namespace {
bool sandboxLeftOffHere = false;
}  // namespace

void prepareMarkdownEngineEnvironment(bool toolkitOpenGL) {
  // Chromium refuses to start its sandbox as root (CI runs as root).
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    sandboxLeftOffHere = true;
  }
  if (!toolkitOpenGL || !hasRenderNode()) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) {
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? QByteArray() : flags + ' ') + "--disable-gpu");
    }
  }
  // The engine's library expects a context shared with the toolkit's OpenGL,
  // made with the application object; loaded later without one, it warns
  // that it was set up too late. Without the toolkit's OpenGL the attempt
  // fails at once and loads nothing; with a GL integration the user named, it
  // is the context the library would otherwise make itself as it is loaded.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void logMarkdownEngineEnvironment() {
  static bool logged = false;
  if (logged || !sandboxLeftOffHere) return;
  logged = true;
  platform::logLine("Markdown 渲染沙箱已关闭：进程以 root 身份运行");
}

}  // namespace vex::pins::markdown
