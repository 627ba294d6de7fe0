// Files saved through the save dialog are the user's files: a GIF recording
// (which lives in a private temporary folder while the capture is open) and a
// PNG capture both get the mode the user's umask gives any new file. The
// resident runs with a umask of 002, so 0664 tells the umask apart from a
// copied private mode (0600) and from a fixed one (0644). Runs without a
// window manager and under openbox.

#include <sys/stat.h>

#include <QFile>

#include "e2e/live_capture_fixture.h"

namespace saved_file_mode_test {

namespace {

using namespace vex::test;

constexpr QSize kGifPanel(212, 44);

mode_t permissionsOf(const QString& path) {
  struct stat st{};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

class SavedFileMode : public LiveCaptureE2e {
 protected:
  void SetUp() override {
    LiveCaptureE2e::SetUp();
    previousUmask_ = ::umask(002);  // the resident started below inherits it
  }
  void TearDown() override {
    ::umask(previousUmask_);
    LiveCaptureE2e::TearDown();
  }
  mode_t previousUmask_ = 022;
};

TEST_P(SavedFileMode, SavedGifAndPngFollowTheUmask) {
  const QRect selection(QPoint(241, 181), QSize(161, 101));
  ColourWindow target(selection.adjusted(-30, -30, 30, 30), 0x3080f0);
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('g', kGifPanel, selection));  // Super+Alt+G
  clickStart();
  // 3 s at 10 fps, then the toolbar offers the recording.
  ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 30000));
  ASSERT_TRUE(clickToolbarAction("save"));
  const QString gif = saveThroughTheDialog(QStringLiteral("mode-recording.gif"));
  ASSERT_FALSE(gif.isEmpty()) << "no GIF saved";
  EXPECT_EQ(permissionsOf(gif), mode_t(0664)) << std::oct << permissionsOf(gif);
  QFile file(gif);
  ASSERT_TRUE(waitFor([&] { return file.open(QIODevice::ReadOnly) && file.read(6) == "GIF89a"; }, 10000));
  // The recording's capture has ended once its windows are gone and the
  // settings window it hid is back. No capture window shown is no end: the
  // capture hides itself for the save dialog and comes back for a moment
  // after the file is written, and a drag made then, on a busy machine, goes
  // to the capture that is closing rather than to the next one.
  ASSERT_TRUE(waitUntilCaptureEnded()) << "the recording's capture did not end";
  ASSERT_TRUE(waitFor([&] { return settingsWindowShown().has_value() && captureWindows().empty(); }, 15000))
      << "the settings window the recording hid is not back";

  // A still capture of the same place, saved as PNG.
  ASSERT_TRUE(openCapture());
  drag(selection);
  ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 15000));
  ASSERT_TRUE(clickToolbarAction("save"));
  const QString png = saveThroughTheDialog(QStringLiteral("mode-still.png"));
  ASSERT_FALSE(png.isEmpty()) << "no PNG saved";
  EXPECT_EQ(permissionsOf(png), mode_t(0664)) << std::oct << permissionsOf(png);
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SavedFileMode, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace saved_file_mode_test
