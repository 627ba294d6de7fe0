// After a manual scrolling capture the long image opens in the editor with
// its toolbar, and the capture panel that started and finished the capture is
// gone: no window of the resident is left where it was (read from the X
// server), and a click where its finish item was starts no new capture: the
// copied long image is still the whole stitched document. Runs
// without a window manager and under openbox.

#include <QImage>

#include <memory>

#include "e2e/live_capture_fixture.h"
#include "e2e/scrolling_document_window.h"

namespace long_capture_panel_test {

namespace {

using namespace vex::test;

constexpr QSize kScrollPanelSize(132, 44);

class LongCapturePanel : public LiveCaptureE2e {
 protected:
  void TearDown() override {
    document_.reset();
    LiveCaptureE2e::TearDown();
  }

  // The document as the region showed it from its first row to its last.
  QImage expectedLongImage(const QRect& region) const {
    const QPoint origin = region.topLeft() - document_->geometry().topLeft();
    QImage image(region.width(), document_->maximumOffset() + region.height(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, y, document_->documentPixel(origin.x() + x, origin.y() + y));
    return image;
  }

  std::unique_ptr<ScrollingDocumentWindow> document_;
};

TEST_P(LongCapturePanel, PanelClosesWithTheManualCaptureAndItsPlaceIsInert) {
  // Clear of the place where the fixture checks the picture (500, 300).
  const QRect windowRect(60, 420, 360, 240);
  document_ = std::make_unique<ScrollingDocumentWindow>(windowRect, 400, 20);
  ASSERT_TRUE(waitFor([&] { return document_->shown(); }, 15000));
  const QRect region = windowRect.adjusted(12, 12, -12, -12);
  ASSERT_NO_FATAL_FAILURE(openLiveCapture('l', kScrollPanelSize, region));  // Super+Alt+L

  // Manual scrolling: the mode item's glyph changes.
  const QPoint modeItem = panelPoint(0, 44), finishItem = panelPoint(88, 44);
  const QRect modeGlyph(panel_.left() + 8, panel_.top() + 8, 28, 28);
  const QImage automatic = screen().grabScreen(modeGlyph);
  clickPanel(modeItem);
  ASSERT_TRUE(waitFor([&] { return screen().grabScreen(modeGlyph) != automatic; }, 15000))
      << "the mode item did not switch";

  // The wheel turns once the pointer is over the region, as a person's does:
  // the mode item under the pointer loses its highlight when the pointer has
  // left the panel for the capture window.
  const QRect modeItemRect(panel_.left(), panel_.top(), 44, panel_.height());
  const QImage hovered = screen().grabScreen(modeItemRect);
  screen().movePointer(region.center().x(), region.center().y());
  ASSERT_TRUE(waitFor([&] { return screen().grabScreen(modeItemRect) != hovered; }, 15000))
      << "the mode item stays highlighted after the pointer left the panel";

  // The user's forward notches over the region start the capture and scroll
  // to the end, each once the window has moved by the one before.
  while (document_->offset() < document_->maximumOffset()) {
    const int before = document_->offset();
    screen().pressButton(5);
    screen().releaseButton(5);
    screen().sync();
    ASSERT_TRUE(waitFor([&] { return document_->offset() > before; }, 20000)) << "stuck at row " << before;
  }
  // The finish item's tip shows after the frame of the last scroll was taken.
  screen().movePointer(finishItem.x() - 3, finishItem.y());
  screen().movePointer(finishItem.x(), finishItem.y());
  EXPECT_TRUE(waitForResidentWindow([](const MappedWindow& w) { return w.geometry.height() == 28; }, 15000))
      << "no tip over the finish item";
  screen().click(finishItem);
  ASSERT_TRUE(toolbarWindow(30000).has_value()) << "no long-image editor";

  // No panel window of the resident is left, wherever it might have moved.
  const auto panelLeft = [&] {
    for (const MappedWindow& w : residentWindows())
      if (w.geometry.size() == kScrollPanelSize) return true;
    return false;
  };
  EXPECT_TRUE(waitFor([&] { return !panelLeft(); }, 10000)) << "the capture panel stayed beside the editor";

  // A click where its finish item was starts no new capture: the long image
  // and its editor stay.
  const int offset = document_->offset();
  clickPanel(finishItem);
  ASSERT_TRUE(toolbarWindow().has_value()) << "the editor closed";
  ASSERT_TRUE(clickToolbarAction("copy"));
  const QImage expected = expectedLongImage(region);
  QImage copied;
  ASSERT_TRUE(waitFor(
      [&] {
        copied = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG");
        return !copied.isNull();
      },
      20000))
      << "nothing copied";
  EXPECT_EQ(copied.size(), expected.size());
  EXPECT_TRUE(copied.convertToFormat(QImage::Format_RGB32) == expected) << "the copied image is not the document";
  EXPECT_EQ(document_->offset(), offset);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LongCapturePanel, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace long_capture_panel_test
