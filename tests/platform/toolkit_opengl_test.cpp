// The launch's choice of the toolkit's OpenGL, on a real X server: a launch
// with nothing chosen by the user starts the toolkit without OpenGL, keeps it
// so once the application object exists (a later question about OpenGL sets
// no driver up), and gives programs started afterwards the user's own
// environment back, without the switch that left OpenGL out.
#include "platform/backend/display_backend.h"
#include "support/opengl_pieces_mapped.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace toolkit_opengl_test {

namespace {

constexpr char kGlIntegration[] = "QT_XCB_GL_INTEGRATION";

QByteArrayList openGLSetUpMapped() { return vex::test::openGLPiecesMapped(QStringLiteral("/proc/self/maps")); }

TEST(ToolkitOpenGL, ALaunchLeavesItOutForGoodAndGivesTheEnvironmentBack) {
  // A new user's session names no GL integration of the toolkit's.
  qunsetenv(kGlIntegration);
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  const vex::platform::DisplayBackend& backend = vex::platform::chooseDisplayBackend();
  ASSERT_STREQ(backend.name(), "x11");
  EXPECT_FALSE(backend.toolkitDrawsWithOpenGL());

  int argc = 1;
  char name[] = "toolkit_opengl_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  backend.applicationObjectMade();

  // A browser or file manager started from here on draws as the user's
  // session has it.
  EXPECT_FALSE(qEnvironmentVariableIsSet(kGlIntegration)) << qgetenv(kGlIntegration).constData();
  // The toolkit still has no OpenGL, and asking for a context loads nothing.
  QOpenGLContext context;
  EXPECT_FALSE(context.create());
  EXPECT_TRUE(openGLSetUpMapped().isEmpty()) << openGLSetUpMapped().join(' ').constData();
}

}  // namespace

}  // namespace toolkit_opengl_test
