// A save that fails from the long image of a scrolling capture and from the
// whiteboard tells why, as the capture toolbar's save does: into a folder
// that refuses files, the capture stays open and a notice as wide as its
// text, with the reason, shows on the dark panel for longer than a plain
// toast (3 s and more). Without root the folder is a chmod 0500 one; root
// writes there all the same, so it is a read-only disk then. In English and
// in Chinese, without a window manager and under openbox.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "e2e/scrolling_document_window.h"
#include "e2e/vexmora_e2e.h"
#include "support/small_disk.h"

namespace save_failure_routes_test {

namespace {

using namespace vex::test;

// The toast's width before it fitted its text.
constexpr int kPlainToastWidth = 196;
// The capture panel of a scrolling capture: automatic/manual, direction, start.
constexpr QSize kScrollPanelSize(132, 44);
constexpr uint32_t kSuperL = 0xffeb, kAltL = 0xffe9;

enum class Route { ScrollingCapture, Whiteboard };

struct Case {
  Route route;
  const char* language;
};

class SaveFailureRoutes : public VexmoraE2eTest {
 protected:
  void TearDown() override {
    document_.reset();
    if (source_.state() != QProcess::NotRunning) {
      source_.kill();
      source_.waitForFinished(5000);
    }
    if (!locked_.isEmpty()) ::chmod(QFile::encodeName(locked_).constData(), 0700);
    disk_.reset();
    VexmoraE2eTest::TearDown();
  }

  // A folder of the home that refuses new files.
  bool makeLockedFolder() {
    locked_ = homePath() + QStringLiteral("/locked");
    if (!QDir().mkpath(locked_)) return false;
    if (::geteuid() != 0) return ::chmod(QFile::encodeName(locked_).constData(), 0500) == 0;
    disk_ = std::make_unique<SmallDisk>(locked_);
    return disk_->mounted() && disk_->setReadOnly(true);
  }

  // The notice: a window of ours centred on the screen, one or a few lines high.
  std::optional<MappedWindow> notice() {
    const QPoint centre = screenRect().center();
    for (const MappedWindow& w : residentWindows()) {
      const QRect g = w.geometry;
      if (g.height() < 30 || g.height() > 160 || g.width() >= screenRect().width()) continue;
      if (std::abs(g.center().x() - centre.x()) <= 2 && std::abs(g.center().y() - centre.y()) <= 2) return w;
    }
    return std::nullopt;
  }

  // A scrolling capture of the test's document, finished automatically: the
  // long image opens in the editor with its toolbar.
  void openLongImageEditor() {
    ASSERT_NO_FATAL_FAILURE(startResident());
    // Away from the screen's centre, where the notice shows.
    const QRect windowRect(120, 100, 360, 240);
    document_ = std::make_unique<ScrollingDocumentWindow>(windowRect, 700, 20);
    ASSERT_TRUE(waitFor([&] { return document_->shown(); }, 15000)) << "the test's document does not show";
    ASSERT_TRUE(tapHotKey('l', {kSuperL, kAltL}, [&] { return !captureWindows().empty(); }))
        << "Super+Alt+L opened no capture";
    drag(windowRect.adjusted(12, 12, -12, -12));
    const auto panel = waitForResidentWindow(
        [](const MappedWindow& w) { return w.geometry.size() == kScrollPanelSize; }, 15000);
    ASSERT_TRUE(panel) << "no capture panel under the selection";
    // The start item is the panel's last (44 pt wide).
    screen().click(QPoint(panel->geometry.right() - 22, panel->geometry.center().y()));
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty() && toolbarWindow(0).has_value(); }, 120000))
        << "no long-image editor; the document is at row " << document_->offset();
    ASSERT_TRUE(clickToolbarAction("save")) << "no Save on the long-image editor's toolbar";
  }

  // The whiteboard made of a window of another program: Super+Alt+W, a
  // click on the window.
  void openWhiteboard() {
    const QPoint inSource(1200, 330);
    ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn());
    source_.setProcessEnvironment(environment());
    source_.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("240x160+1100+250"),
                                               QStringLiteral("-bg"), QStringLiteral("#3366aa"),
                                               QStringLiteral("whiteboard source")});
    ASSERT_TRUE(source_.waitForStarted(scaledDeadline(5000)));
    ASSERT_TRUE(waitFor([&] { return (screen().pixelAt(inSource) & 0xffffff) == 0x3366aa; }, 15000))
        << "xmessage did not show";
    // Window recognition takes windows that name their process; xmessage names none.
    ASSERT_TRUE(nameWindowsProcess(QStringLiteral("Xmessage"), source_.processId()));
    ASSERT_NO_FATAL_FAILURE(startResident());
    screen().movePointer(inSource.x(), inSource.y());
    ASSERT_TRUE(tapHotKey('w', {kSuperL, kAltL}, [&] { return !captureWindows().empty(); }))
        << "Super+Alt+W opened no whiteboard";
    for (int step = 0; step < 4; ++step) screen().movePointer(inSource.x() + 4 - 2 * (step % 2), inSource.y() + step);
    screen().movePointer(inSource.x(), inSource.y());
    screen().click(inSource);
    // The whiteboard's toolbar, drawn, and its Save.
    const std::optional<QPoint> save = whiteboardToolbarActionCentre("save");
    ASSERT_TRUE(save) << "no whiteboard toolbar with a Save";
    const QPoint centre = *save;
    screen().movePointer(centre.x() - 3, centre.y());
    screen().click(centre);
  }

  void saveFailureIsExplained(const Case& c) {
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(c.language));
    ASSERT_TRUE(makeLockedFolder()) << "no locked folder" << (disk_ ? disk_->error() : std::string());
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    if (c.route == Route::ScrollingCapture) {
      ASSERT_NO_FATAL_FAILURE(openLongImageEditor());
    } else {
      ASSERT_NO_FATAL_FAILURE(openWhiteboard());
    }
    ASSERT_TRUE(typeIntoTheSaveDialog(locked_ + QStringLiteral("/refused.png"))) << "no save dialog";

    std::optional<MappedWindow> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = notice()).has_value(); }, 20000)) << "no notice after the failed save";
    QElapsedTimer sinceShown;
    sinceShown.start();
    EXPECT_FALSE(QFile::exists(locked_ + QStringLiteral("/refused.png")));
    // The capture stays open for another try.
    EXPECT_FALSE(captureWindowIds().empty()) << "the capture closed after the failed save";

    // The reason makes the text far wider than the plain "try again" toast.
    const int scale = int(uiScale());
    EXPECT_GT(shown->geometry.width(), (kPlainToastWidth + 60) * scale)
        << "the notice is " << shown->geometry.width() << " wide: no reason in it";

    // The dark panel with white text on it.
    const QRect place = shown->geometry;
    EXPECT_TRUE(waitFor([&] { return fractionShown(place, [](QPoint, QRgb p) { return isDarkPanelPixel(p); }) > 0.6; },
                        5000))
        << "no dark panel behind the notice";
    expectNoticeReadableFor3s(place, sinceShown, [&] { return notice().has_value(); });
    EXPECT_TRUE(residentRunning()) << residentOutput();
  }

  QString locked_;
  std::unique_ptr<SmallDisk> disk_;
  std::unique_ptr<ScrollingDocumentWindow> document_;
  QProcess source_;
};

TEST_P(SaveFailureRoutes, TheScrollingCapturesSaveSaysWhyInEnglish) {
  saveFailureIsExplained({Route::ScrollingCapture, "en_US"});
}
TEST_P(SaveFailureRoutes, TheScrollingCapturesSaveSaysWhyInChinese) {
  saveFailureIsExplained({Route::ScrollingCapture, "zh_CN"});
}
TEST_P(SaveFailureRoutes, TheWhiteboardsSaveSaysWhyInEnglish) { saveFailureIsExplained({Route::Whiteboard, "en_US"}); }
TEST_P(SaveFailureRoutes, TheWhiteboardsSaveSaysWhyInChinese) { saveFailureIsExplained({Route::Whiteboard, "zh_CN"}); }

INSTANTIATE_TEST_SUITE_P(WindowManagers, SaveFailureRoutes, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace save_failure_routes_test
