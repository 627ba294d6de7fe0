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
#include <memory>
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
  void TearDown() override {
    document_.reset();
    VexmoraE2eTest::TearDown();
  }

  bool openScrollingCapture() {
    // The resident's bus name is up a moment before its hot keys are grabbed.
    for (int attempt = 0; attempt < 4; ++attempt) {
      tapKey('l', {kSuperL, kAltL});
      if (waitFor([&] { return !captureWindows().empty(); }, 5000)) return true;
    }
    return false;
  }

  // The resident started over the pattern, the test's document window shown at
  // `windowRect` with `rows` rows scrolled `rowsPerNotch` a wheel notch.
  void showDocument(const QRect& windowRect, int rows, int rowsPerNotch) {
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    document_ = std::make_unique<ScrollingDocumentWindow>(windowRect, rows, rowsPerNotch);
    ASSERT_TRUE(waitFor([&] { return document_->shown(); }, 15000));
  }

  // Opens a scrolling capture, drags out `region` and answers the capture
  // panel that shows under it.
  void selectForScrolling(const QRect& region, QRect& panel) {
    ASSERT_TRUE(openScrollingCapture()) << "Super+Alt+L opened no capture";
    drag(region);
    const auto shown = waitForResidentWindow(
        [](const MappedWindow& w) { return w.geometry.size() == kScrollPanelSize; }, 15000);
    ASSERT_TRUE(shown) << "no capture panel under the selection";
    panel = shown->geometry;
  }

  // Copies the long image from the editor's toolbar; another client reads it
  // from the clipboard and every row must be the document's row.
  void expectCopiedImageIsTheDocument(const QRect& region) {
    ASSERT_TRUE(clickToolbarAction("copy"));
    QImage image;
    const int expectedRows = document_->maximumOffset() + region.height();
    ASSERT_TRUE(waitFor(
        [&] {
          image = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG");
          return image.height() == expectedRows;
        },
        20000))
        << "clipboard image " << image.width() << "x" << image.height() << ", expected rows " << expectedRows;
    EXPECT_EQ(image.width(), region.width());
    const std::string difference = compareWithDocument(image.convertToFormat(QImage::Format_RGB32),
                                                       region.topLeft() - document_->geometry().topLeft());
    EXPECT_TRUE(difference.empty()) << difference;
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

  std::unique_ptr<ScrollingDocumentWindow> document_;
};

TEST_P(ScrollingCaptureE2e, AutomaticCaptureStitchesTheWholeDocumentAndCopiesIt) {
  const QRect windowRect(180, 140, 360, 240);
  ASSERT_NO_FATAL_FAILURE(showDocument(windowRect, 1100, 20));
  const ScrollingDocumentWindow& document = *document_;
  // Inside the window, away from its edges.
  const QRect region = windowRect.adjusted(12, 12, -12, -12);
  QRect panel;
  ASSERT_NO_FATAL_FAILURE(selectForScrolling(region, panel));
  // The start item is the panel's last (44 pt wide).
  const QPoint start(panel.right() - 22, panel.center().y());
  screen().click(start);
  ASSERT_TRUE(waitFor([&] { return document.offset() > 0; }, 20000)) << "the document never scrolled";
  ASSERT_TRUE(waitFor([&] { return document.offset() == document.maximumOffset(); }, 60000))
      << "stopped at row " << document.offset();

  // Two unchanged frames end it; the long image opens in the editor with its toolbar.
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty() && toolbarWindow().has_value(); }, 30000));
  expectCopiedImageIsTheDocument(region);
}

TEST_P(ScrollingCaptureE2e, ManualCaptureFollowsTheUsersWheelAndStitchesWhatWasShown) {
  // 160 rows to scroll in notches of 20 rows: whenever the frames are taken,
  // two of them overlap by far more than the stitcher needs.
  const QRect windowRect(180, 140, 360, 240);
  ASSERT_NO_FATAL_FAILURE(showDocument(windowRect, 400, 20));
  const ScrollingDocumentWindow& document = *document_;
  const QRect region = windowRect.adjusted(12, 12, -12, -12);
  QRect bar;
  ASSERT_NO_FATAL_FAILURE(selectForScrolling(region, bar));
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
  expectCopiedImageIsTheDocument(region);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ScrollingCaptureE2e, kAllWindowManagers, windowManagerName);

}  // namespace
