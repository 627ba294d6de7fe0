// A launch sets no OpenGL up: the resident draws everything in software, and
// the toolkit's OpenGL (its GL integration and a Mesa driver, loaded and
// probed) was most of a launch's time on a machine without a GPU. A new
// user's resident, after its first-launch window and a capture, has no piece
// of it in its memory map and wrote no warning about it. A user who names a
// GL integration of the toolkit's keeps it. Nor has it loaded what it loads
// only on demand: the web engine of text cards and the text recogniser; nor,
// once its first-launch window shows, the toolkit's image format plugins (the
// window's other pages, whose icons read images, are made when first shown).
// The real vexmora binary without a window manager and under openbox.

#include <QFile>

#include "e2e/vexmora_e2e.h"
#include "support/loaded_on_demand_mapped.h"
#include "support/opengl_pieces_mapped.h"

namespace launch_opengl_test {

namespace {

using namespace vex::test;

constexpr uint32_t kEscape = 0xff1b;

QByteArrayList openGLSetUpMapped(int64_t pid) {
  return openGLPiecesMapped(QStringLiteral("/proc/%1/maps").arg(pid));
}

class LaunchOpenGL : public VexmoraE2eTest {
 protected:
  void SetUp() override {
    // A new user's session names no GL integration of the toolkit's, whatever
    // the session running the tests does.
    qunsetenv("QT_XCB_GL_INTEGRATION");
    VexmoraE2eTest::SetUp();
  }
};

TEST_P(LaunchOpenGL, ANewUsersLaunchSetsNoOpenGLUpAndAUsersOwnChoiceStands) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QString maps = QStringLiteral("/proc/%1/maps").arg(residentPid());
  EXPECT_TRUE(imageFormatPluginsMapped(maps).isEmpty()) << imageFormatPluginsMapped(maps).join(' ').constData();
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  EXPECT_TRUE(openGLSetUpMapped(residentPid()).isEmpty()) << openGLSetUpMapped(residentPid()).join(' ').constData();
  EXPECT_TRUE(webEnginePiecesMapped(maps).isEmpty()) << webEnginePiecesMapped(maps).join(' ').constData();
  EXPECT_TRUE(textRecognitionPiecesMapped(maps).isEmpty()) << textRecognitionPiecesMapped(maps).join(' ').constData();
  ASSERT_NO_FATAL_FAILURE(stopResident());
  EXPECT_EQ(residentOutput().find("OpenGL"), std::string::npos) << residentOutput();

  setResidentEnvironment(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("xcb_egl"));
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  EXPECT_TRUE(openGLSetUpMapped(residentPid()).contains("libqxcb-egl-integration.so"))
      << openGLSetUpMapped(residentPid()).join(' ').constData();
}

// The hot key's path reads no image file without naming its format: a first
// capture installs the built-in watermark images (a PNG and a JPEG) and reads
// the watermark presets' images, and the toolkit's reader loads every image
// format plugin it has to find an unnamed format.
TEST_P(LaunchOpenGL, AFirstCaptureLoadsNoImageFormatPluginBeyondItsOwnImages) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  ASSERT_TRUE(openCapture());
  ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000));
  QByteArrayList plugins = imageFormatPluginsMapped(QStringLiteral("/proc/%1/maps").arg(residentPid()));
  plugins.removeAll("libqjpeg.so");
  EXPECT_TRUE(plugins.isEmpty()) << plugins.join(' ').constData();
  tapKey(kEscape);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(WindowManagers, LaunchOpenGL, kAllWindowManagers, windowManagerName);

}  // namespace launch_opengl_test
