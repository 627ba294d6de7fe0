#include "platform/x11/toolkit_opengl_x11.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QString>
#include <QtGlobal>

namespace vex::platform::x11 {

namespace {

constexpr char kGlIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";
constexpr char kNoGlIntegration[] = "none";

// Whether the variable is ours, to be taken back once the plugin has read it.
bool variableSetHere = false;
QtMessageHandler earlierHandler = nullptr;

// The web engine's library asks for an OpenGL context while the application
// object is made, and the plugin warns on standard error that it has none, as
// if a driver were missing: here that is our choice, not a fault to report.
void withoutMissingOpenGLWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")))
    return;
  if (earlierHandler) earlierHandler(type, context, message);
}

}  // namespace

bool leaveToolkitOpenGLOut() {
  if (QCoreApplication::instance()) return true;
  if (!qEnvironmentVariableIsEmpty(kGlIntegrationVariable))
    return qgetenv(kGlIntegrationVariable) != kNoGlIntegration;
  qputenv(kGlIntegrationVariable, kNoGlIntegration);
  variableSetHere = true;
  earlierHandler = qInstallMessageHandler(withoutMissingOpenGLWarning);
  return false;
}

void settleToolkitWithoutOpenGL() {
  if (!variableSetHere) return;
  // The plugin reads the variable once, at the first question about OpenGL,
  // and keeps its answer: asked here, before the variable goes, so that no
  // later question sets OpenGL up after all.
  QOpenGLContext::supportsThreadedOpenGL();
  qunsetenv(kGlIntegrationVariable);
  variableSetHere = false;
  qInstallMessageHandler(earlierHandler);
  earlierHandler = nullptr;
}

}  // namespace vex::platform::x11
