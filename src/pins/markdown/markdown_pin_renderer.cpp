#include "pins/markdown/markdown_pin_renderer.h"

#include "pins/markdown/markdown_failure_text.h"
#include "pins/markdown/markdown_page_scheme.h"
#include "pins/markdown/webengine_page_host.h"
#include "platform/backend/display_backend.h"
#include "platform/base/system_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>

#include <cstring>
#include <unistd.h>

namespace vex::pins {

using history::VexmoraPinTextLayout;
using history::losslessUtf8;

namespace {

std::shared_ptr<VexmoraPinTextLayout> toPinTextLayout(const std::shared_ptr<const markdown::PageLayout>& layout) {
  if (!layout) return nullptr;
  auto out = std::make_shared<VexmoraPinTextLayout>();
  out->text = QString::fromUtf16(layout->text.data(), qsizetype(layout->text.size()));
  out->glyphData = QByteArray(reinterpret_cast<const char*>(layout->records.data()),
                              qsizetype(layout->records.size() * sizeof(markdown::PinGlyphRecord)));
  out->sourceSize = QSizeF(layout->width, layout->height);
  return out;
}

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

VexmoraMarkdownPinRenderer::VexmoraMarkdownPinRenderer() : host_(std::make_unique<markdown::WebEnginePageHost>()) {}

VexmoraMarkdownPinRenderer& VexmoraMarkdownPinRenderer::sharedRenderer() {
  static VexmoraMarkdownPinRenderer* renderer = new VexmoraMarkdownPinRenderer();
  return *renderer;
}

bool VexmoraMarkdownPinRenderer::renderSource(const QString& text, int renderMode, QScreen* screen,
                                              Completion completion) {
  if (!completion) return false;
  const auto utf8 = losslessUtf8(text, false);
  QPointer<QScreen> weakScreen(screen);
  auto scale = [weakScreen] { return weakScreen ? weakScreen->devicePixelRatio() : 1.0; };
  auto done = [completion = std::move(completion)](const markdown::RenderOutcome& outcome) {
    QImage picture;
    if (const auto* image = std::any_cast<QImage>(&outcome.picture)) picture = *image;
    completion(picture, outcome.pageIndex, outcome.pageCount, toPinTextLayout(outcome.layout),
               outcome.error.empty() ? QString() : markdown::renderFailureText(outcome.error, outcome.detail));
  };
  return host_->queue().renderSource(utf8 ? std::string(utf8->constData(), size_t(utf8->size())) : std::string(),
                                     utf8.has_value() || text.isEmpty(), renderMode, scale, std::move(done));
}

void VexmoraMarkdownPinRenderer::shutdown() { host_->queue().shutdown(); }

bool VexmoraMarkdownPinRenderer::isShuttingDown() const { return host_->queue().shuttingDown(); }

void installMarkdownRenderer() {
  MarkdownRendererService& service = markdownRendererService();
  service.prepareBeforeApplication = prepareMarkdownRendererBeforeApplication;
  service.renderSource = [](const QString& text, int mode, QScreen* screen, MarkdownRenderCompletion completion) {
    return VexmoraMarkdownPinRenderer::sharedRenderer().renderSource(text, mode, screen, std::move(completion));
  };
  service.shutdown = [] { VexmoraMarkdownPinRenderer::sharedRenderer().shutdown(); };
}

void prepareMarkdownRendererBeforeApplication() {
  markdown::registerPageScheme();
  // Chromium refuses to start its sandbox as root (CI runs as root).
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    platform::logLine("Markdown 渲染沙箱已关闭：进程以 root 身份运行");
  }
  const bool toolkitOpenGL = platform::displayBackend().toolkitDrawsWithOpenGL();
  if (!toolkitOpenGL || !hasRenderNode()) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) {
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? QByteArray() : flags + ' ') + "--disable-gpu");
    }
  }
  if (!toolkitOpenGL) {
    // The engine's view composes the page with Qt Quick, which the engine's
    // library points at OpenGL as it loads; without the toolkit's OpenGL it
    // composes in software.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return;
  }
  // Drawing in software, the engine has no use for a context shared with
  // ours; making one at the start costs a software OpenGL set-up of a second
  // or more on a busy machine before the tray and hot keys exist.
  if (!hasRenderNode()) return;
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace vex::pins
