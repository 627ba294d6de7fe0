// Scrolling capture end to end, as a person does it: a long document in a
// window of the test, the scrolling-capture hot key, a drag over the window,
// the panel's start item. The capture scrolls the window by itself to the end,
// the long image opens in the editor, its Copy puts it on the clipboard, and
// another X client reads it back: every row equals the document's row. In
// manual mode the user's own wheel scrolls the window and only forward
// notches reach it. Runs without a window manager and under openbox.

#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <string>

#include "e2e/scrolling_document_window.h"
#include "e2e/vexmora_e2e.h"

namespace {

using namespace vex::test;

constexpr uint32_t kSuperL = 0xffeb, kAltL = 0xffe9;
// The panel of a scrolling capture: automatic/manual, direction, start.
constexpr QSize kScrollPanelSize(132, 44);

class ScrollingCaptureE2e : public VexmoraE2eTest {
 protected:
  bool openScrollingCapture() {
    // The resident's bus name is up a moment before its hot keys are grabbed.
    for (int attempt = 0; attempt < 4; ++attempt) {
      tapKey('l', {kSuperL, kAltL});
      if (waitFor([&] { return !captureWindows().empty(); }, 5000)) return true;
    }
    return false;
  }

  // Rows of the image that differ from the document (first mismatch named).
  static std::string compareWithDocument(const QImage& image, QPoint documentOrigin) {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb want = ScrollingDocumentWindow::documentPixel(documentOrigin.x() + x, documentOrigin.y() + y);
        if ((image.pixel(x, y) & 0xffffff) != (want & 0xffffff)) {
          return "row " + std::to_string(y) + " column " + std::to_string(x) + " differs from document row " +
                 std::to_string(documentOrigin.y() + y);
        }
      }
    }
    return {};
  }
};

TEST_P(ScrollingCaptureE2e, AutomaticCaptureStitchesTheWholeDocumentAndCopiesIt) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect windowRect(180, 140, 360, 240);
  ScrollingDocumentWindow document(windowRect, 1100, 20);
  ASSERT_TRUE(waitFor([&] { return document.shown(); }, 15000));

  ASSERT_TRUE(openScrollingCapture()) << "Super+Alt+L opened no capture";
  // Inside the window, away from its edges.
  const QRect region = windowRect.adjusted(12, 12, -12, -12);
  drag(region);
  const auto panel = waitForResidentWindow(
      [](const MappedWindow& w) { return w.geometry.size() == kScrollPanelSize; }, 15000);
  ASSERT_TRUE(panel) << "no capture panel under the selection";
  // The start item is the panel's last (44 pt wide).
  const QPoint start(panel->geometry.right() - 22, panel->geometry.center().y());
  screen().click(start);
  ASSERT_TRUE(waitFor([&] { return document.offset() > 0; }, 20000)) << "the document never scrolled";
  ASSERT_TRUE(waitFor([&] { return document.offset() == document.maximumOffset(); }, 60000))
      << "stopped at row " << document.offset();

  // Two unchanged frames end it; the long image opens in the editor with its toolbar.
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty() && toolbarWindow().has_value(); }, 30000));
  ASSERT_TRUE(clickToolbarAction("copy"));

  QImage image;
  const int expectedRows = document.maximumOffset() + region.height();
  ASSERT_TRUE(waitFor(
      [&] {
        image = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG");
        return image.height() == expectedRows;
      },
      20000))
      << "clipboard image " << image.width() << "x" << image.height() << ", expected rows " << expectedRows;
  EXPECT_EQ(image.width(), region.width());
  const std::string difference = compareWithDocument(image.convertToFormat(QImage::Format_RGB32),
                                                     region.topLeft() - windowRect.topLeft());
  EXPECT_TRUE(difference.empty()) << difference;
}

TEST_P(ScrollingCaptureE2e, ManualCaptureFollowsTheUsersWheelAndStitchesWhatWasShown) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  // 160 rows to scroll in notches of 20 rows: whenever the frames are taken,
  // two of them overlap by far more than the stitcher needs.
  const QRect windowRect(180, 140, 360, 240);
  ScrollingDocumentWindow document(windowRect, 400, 20);
  ASSERT_TRUE(waitFor([&] { return document.shown(); }, 15000));

  ASSERT_TRUE(openScrollingCapture()) << "Super+Alt+L opened no capture";
  const QRect region = windowRect.adjusted(12, 12, -12, -12);
  drag(region);
  const auto panel = waitForResidentWindow(
      [](const MappedWindow& w) { return w.geometry.size() == kScrollPanelSize; }, 15000);
  ASSERT_TRUE(panel) << "no capture panel under the selection";
  const QRect bar = panel->geometry;
  // The first item switches to manual scrolling: its letter changes.
  const QPoint modeItem(bar.left() + 22, bar.center().y());
  const QRect modeGlyph(bar.left() + 8, bar.top() + 8, 28, 28);
  const QImage automatic = screen().grabScreen(modeGlyph);
  bool manual = false;
  for (int attempt = 0; attempt < 3 && !manual; ++attempt) {
    screen().movePointer(modeItem.x() - 2, modeItem.y());
    screen().click(modeItem);
    manual = waitFor([&] { return screen().grabScreen(modeGlyph) != automatic; }, 10000);
  }
  ASSERT_TRUE(manual) << "the mode item did not switch";

  // The user's first forward notch over the region starts the capture and scrolls.
  const QPoint inside = region.center();
  auto notch = [&](int button) {
    screen().movePointer(inside.x(), inside.y());
    screen().pressButton(button);
    screen().releaseButton(button);
    screen().sync();
  };
  notch(5);
  ASSERT_TRUE(waitFor([&] { return document.offset() == 20; }, 20000)) << "at row " << document.offset();
  // A backward notch inside the region is swallowed: the next forward one is
  // the only movement.
  int rows = 20;
  notch(4);
  notch(5);
  rows += 20;
  ASSERT_TRUE(waitFor([&] { return document.offset() == rows; }, 20000)) << "at row " << document.offset();
  while (rows < document.maximumOffset()) {
    notch(5);
    rows += 20;
    ASSERT_TRUE(waitFor([&] { return document.offset() == rows; }, 20000)) << "at row " << document.offset();
  }

  // The finish item's tip shows after the frame of the last scroll was taken
  // (its 0.45 s timer starts later than the 0.18 s frame timer); then finish.
  const QPoint finish(bar.right() - 22, bar.center().y());
  screen().movePointer(finish.x() - 3, finish.y());
  screen().movePointer(finish.x(), finish.y());
  EXPECT_TRUE(waitForResidentWindow([](const MappedWindow& w) { return w.geometry.height() == 28; }, 15000))
      << "no tip over the finish item";
  screen().click(finish);
  ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 30000)) << "no long-image editor";
  ASSERT_TRUE(clickToolbarAction("copy"));

  QImage image;
  const int expectedRows = document.maximumOffset() + region.height();
  ASSERT_TRUE(waitFor(
      [&] {
        image = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG");
        return image.height() == expectedRows;
      },
      20000))
      << "clipboard image " << image.width() << "x" << image.height() << ", expected rows " << expectedRows;
  EXPECT_EQ(image.width(), region.width());
  const std::string difference = compareWithDocument(image.convertToFormat(QImage::Format_RGB32),
                                                     region.topLeft() - windowRect.topLeft());
  EXPECT_TRUE(difference.empty()) << difference;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ScrollingCaptureE2e, kAllWindowManagers, windowManagerName);

}  // namespace
