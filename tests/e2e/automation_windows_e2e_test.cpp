// Requests that open windows of the resident vexmora, each from a separate
// `vexmora` process, without a window manager and under openbox: the live
// captures (a scrolling capture saved to a file, the GIF recording's panel, a
// timed capture whose frozen picture is copied), the history dock shown and
// hidden, and the smart-paste switch read back from the stored settings.

#include <QFileInfo>
#include <QImage>

#include "e2e/automation_e2e_fixture.h"
#include "e2e/scrolling_document_window.h"
#include "platform/data/user_defaults.h"

namespace vex::test {
namespace automation_windows_e2e_test {
namespace {

constexpr uint32_t kControlL = 0xffe3;

class AutomationWindows : public AutomationEndToEnd {
 protected:
  // The capture panel of a live mode (right-aligned under the selection).
  std::optional<MappedWindow> capturePanel(QSize size) {
    return waitForResidentWindow([&](const MappedWindow& w) { return isCapturePanel(w.geometry.size(), size); }, 30000);
  }

  void clickPanelStart(const MappedWindow& panel) {
    // The start item is the panel's last, 44 pt wide.
    const QPoint start(panel.geometry.right() - 22, panel.geometry.center().y());
    screen().movePointer(start.x(), start.y());
    screen().click(start);
  }

  // A capture request opens capture windows; the region is dragged as a hand does.
  void selectAfterRequest(const QRect& region) {
    ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 30000)) << "no capture window";
    screen().movePointer(region.x(), region.y());
    drag(region);
  }

  // The dock: the resident's window 102 pixels high, 12 above the screen's bottom.
  std::optional<QRect> dockFrame() {
    for (const MappedWindow& w : residentWindows()) {
      if (w.geometry.height() == 102 && w.geometry.bottom() > screenRect().height() - 140) return w.geometry;
    }
    return std::nullopt;
  }

  QVariant storedValue(const QString& key) {
    platform::UserDefaults defaults(environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                                    QStringLiteral("/com.vexmora.Vexmora/defaults.plist"));
    return defaults.hasStoredObject(key) ? defaults.objectForKey(key) : QVariant();
  }
};

TEST_P(AutomationWindows, LiveCapturesStartFromRequests) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());

  // GIF and timed captures run only interactively: with an output they are
  // refused (2) before anything is asked or opened.
  const QString refused = file("refused.png");
  for (const char* mode : {"gif", "delay"}) {
    SCOPED_TRACE(mode);
    auto withOutput = request({"capture", "--mode", mode, "--output", "save", "--to", refused});
    EXPECT_EQ(exitStatus(*withOutput), 2);
  }
  EXPECT_FALSE(QFileInfo::exists(refused));
  EXPECT_TRUE(captureWindows().empty());

  // A scrolling capture saved to a file: consent, the region over a long
  // document, the panel's start; the whole document lands in the file.
  const QRect documentRect(180, 140, 360, 240);
  ScrollingDocumentWindow document(documentRect, 1100, 20);
  ASSERT_TRUE(waitFor([&] { return document.shown(); }, 15000));
  const QString longShot = file("long.png");
  auto scrolling = request({"capture", "--mode", "long", "--output", "save", "--to", longShot});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*scrolling), 0) << scrolling->readAll().toStdString();
  const QRect region = documentRect.adjusted(12, 12, -12, -12);
  ASSERT_NO_FATAL_FAILURE(selectAfterRequest(region));
  const auto scrollPanel = capturePanel(QSize(132, 44));
  ASSERT_TRUE(scrollPanel) << "no scrolling-capture panel";
  clickPanelStart(*scrollPanel);
  const int expectedRows = document.maximumOffset() + region.height();
  QImage saved;
  ASSERT_TRUE(waitFor([&] { return saved.load(longShot, "PNG") && saved.height() == expectedRows; }, 90000))
      << "saved " << saved.width() << "x" << saved.height() << ", expected rows " << expectedRows;
  EXPECT_EQ(saved.width(), region.width());
  const QImage rows = saved.convertToFormat(QImage::Format_RGB32);
  const QPoint origin = region.topLeft() - documentRect.topLeft();
  int differing = 0;
  for (int y = 0; y < rows.height(); ++y)
    for (int x = 0; x < rows.width(); ++x)
      differing += (rows.pixel(x, y) & 0xffffff) !=
                   (document.documentPixel(origin.x() + x, origin.y() + y) & 0xffffff);
  EXPECT_EQ(differing, 0);
  // Ended, not only hidden: the capture hides itself while it writes the
  // file, and the next request's capture must not be taken for it.
  ASSERT_TRUE(waitUntilCaptureEnded()) << "the capture stayed open";

  // Away from the document: the picture of the screen.
  const QRect selection(QPoint(613, 211), QSize(161, 97));

  // The GIF recording's panel shows under the selection; Esc ends the capture.
  auto gif = request({"capture", "--mode", "gif"});
  EXPECT_EQ(exitStatus(*gif), 0);
  ASSERT_NO_FATAL_FAILURE(selectAfterRequest(selection));
  ASSERT_TRUE(capturePanel(QSize(212, 44))) << "no GIF panel";
  ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 30000));
  tapKey(kEscape);
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 30000)) << "Esc left the capture open";

  // A timed capture: after the countdown the toolbar offers the frozen
  // region, and its copy holds the screen's picture.
  auto timed = request({"capture", "--mode", "delay"});
  EXPECT_EQ(exitStatus(*timed), 0);
  ASSERT_NO_FATAL_FAILURE(selectAfterRequest(selection));
  const auto timedPanel = capturePanel(QSize(160, 44));
  ASSERT_TRUE(timedPanel) << "no timed-capture panel";
  clickPanelStart(*timedPanel);
  ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 30000)) << "no toolbar after the countdown";
  QImage copied;
  ASSERT_TRUE(waitFor(
      [&] {
        // Ctrl+C again only while nothing arrived: a repeated copy is harmless.
        if (screen().keyboardGrabbedByAnotherClient())
          keys().tap({keys().keycodeForKeysym(kControlL), keys().keycodeForKeysym('c')});
        return waitFor([&] { return copied.loadFromData(readClipboard(QStringLiteral("image/png")), "PNG"); }, 5000);
      },
      30000))
      << "nothing copied";
  EXPECT_EQ(copied.size(), selection.size());
  const Difference difference = compareWithPattern(copied.convertToFormat(QImage::Format_RGB32), selection.topLeft());
  EXPECT_EQ(difference.count, 0) << difference.first;
}

TEST_P(AutomationWindows, HistoryDockAndSmartPasteSwitch) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());

  // The dock is shown without asking; an empty history shows its 180-pixel strip.
  auto show = request({"history", "dock", "show"});
  EXPECT_EQ(exitStatus(*show), 0) << show->readAll().toStdString();
  std::optional<QRect> dock;
  ASSERT_TRUE(waitFor([&] { return (dock = dockFrame()).has_value(); }, 30000)) << "no dock on the screen";
  EXPECT_EQ(dock->width(), 180);
  EXPECT_EQ(dock->center().x(), screenRect().center().x());
  // Drawn: its middle is not the picture behind it.
  EXPECT_TRUE(waitFor([&] { return !pictureShownUndimmed(QRect(dock->center() - QPoint(30, 20), QSize(60, 40))); },
                      30000));
  const QString status = file("status.json");
  auto statusRequest = request({"status", "--to", status});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*statusRequest), 0);
  EXPECT_TRUE(readAll(status).contains("\"historyDockVisible\":true,")) << readAll(status).toStdString();

  auto toggle = request({"history", "dock", "toggle"});
  EXPECT_EQ(exitStatus(*toggle), 0);
  EXPECT_TRUE(waitFor([&] { return !dockFrame().has_value(); }, 30000)) << "toggle left the dock on the screen";
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(QRect(dock->center() - QPoint(30, 20), QSize(60, 40))); },
                      30000));

  // Smart paste switched by requests: the first asks, the same kind later does not.
  auto on = request({"smart-paste", "on"});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*on), 0);
  EXPECT_TRUE(waitFor([&] { return storedValue(QStringLiteral("SmartPasteEnabled")) == QVariant(true); }, 30000))
      << "SmartPasteEnabled is not stored as YES";
  auto off = request({"smart-paste", "off"});
  EXPECT_EQ(exitStatus(*off), 0);
  EXPECT_TRUE(waitFor([&] { return storedValue(QStringLiteral("SmartPasteEnabled")) == QVariant(false); }, 30000))
      << "SmartPasteEnabled is not stored as NO";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, AutomationWindows, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace automation_windows_e2e_test
}  // namespace vex::test
