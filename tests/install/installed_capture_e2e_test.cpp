// One capture from the installed prefix, as a person makes it: the vexmora
// that `cmake --install` put under the prefix (not the build tree's) runs
// on a private X server, the capture hot key, a drag and the toolbar's copy
// button put the dragged part of a known picture on the clipboard, which
// another X client reads. Without a window manager and under openbox.

#include <QFileInfo>
#include <QImage>

#include "e2e/vexmora_e2e.h"

namespace installed_capture_e2e_test {

namespace {

using namespace vex::test;

// Every vexmora the harness starts is the installed one.
class InstalledCapture : public VexmoraE2eTest {
 protected:
  InstalledCapture() : VexmoraE2eTest(QStringLiteral(VEX_INSTALLED_VEXMORA)) {}
};

TEST_P(InstalledCapture, TheInstalledProgramCopiesADraggedSelection) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  // The running program is the installed one.
  const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(residentPid())).symLinkTarget();
  EXPECT_EQ(exe, QFileInfo(QStringLiteral(VEX_INSTALLED_VEXMORA)).canonicalFilePath());

  const QRect selection(QPoint(271, 189), QSize(311, 207));
  screen().movePointer(selection.x(), selection.y());
  ASSERT_TRUE(openCapture());
  drag(selection);
  ASSERT_TRUE(waitFor([&] { return pictureShownUndimmed(QRect(selection.center() - QPoint(8, 8), QSize(16, 16))); },
                      8000));
  ASSERT_TRUE(clickToolbarAction("copy"));
  QByteArray png;
  ASSERT_TRUE(waitFor([&] { return (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG\r\n\x1a\n"); },
                      15000))
      << residentOutput();
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(png, "PNG"));
  EXPECT_EQ(copied.size(), selection.size());
  const Difference difference = compareWithPattern(copied, selection.topLeft());
  EXPECT_EQ(difference.count, 0) << difference.first;
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, InstalledCapture, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace installed_capture_e2e_test
