// Scrolling capture end to end, as a person does it: a long document in a
// window of the test, the scrolling-capture hot key, a drag over the window,
// the panel's start item. The capture scrolls the window by itself to the end,
// the long image opens in the editor, its Copy puts it on the clipboard, and
// another X client reads it back: every row equals the document's row. In
// manual mode the user's own wheel scrolls the window and only forward
// notches reach it. The copy and save keys pressed during the capture end it
// and deliver the long image so far; a manual capture ended just after the
// last notches, in any way, keeps the rows the screen shows. Once a finished capture's kept window
// has gone the program runs on and ends cleanly. Runs without a window
// manager and under openbox.

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/line_list_rows.h"
#include "e2e/scrolling_document_window.h"
#include "e2e/vexmora_e2e.h"
#include "support/sanitizer.h"

namespace scrolling_capture_test {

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

  // The panel's items are 44 pt wide: the first (mode), the second
  // (direction), the last (start and finish).
  int scale() const { return qRound(uiScale()); }
  QPoint startItem(const QRect& panel) const { return QPoint(panel.right() - 22 * scale(), panel.center().y()); }

  bool openScrollingCapture() {
    return tapHotKey('l', {kSuperL, kAltL}, [&] { return !captureWindows().empty(); });
  }

  // The resident started over the pattern, the test's document window shown at
  // `windowRect` with `rows` rows scrolled `rowsPerNotch` a wheel notch.
  void showDocument(const QRect& windowRect, int rows, int rowsPerNotch) {
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(showWindow(std::make_unique<ScrollingDocumentWindow>(windowRect, rows, rowsPerNotch)));
  }
  void showWindow(std::unique_ptr<ScrollingDocumentWindow> document) {
    document_ = std::move(document);
    ASSERT_TRUE(waitFor([&] { return document_->shown(); }, 15000));
  }

  // Opens a scrolling capture, drags out `region` and answers the capture
  // panel that shows under it.
  void selectForScrolling(const QRect& region, QRect& panel) {
    ASSERT_TRUE(openScrollingCapture()) << "Super+Alt+L opened no capture";
    drag(region);
    const auto shown = waitForResidentWindow(
        [&](const MappedWindow& w) { return w.geometry.size() == kScrollPanelSize * scale(); }, 15000);
    ASSERT_TRUE(shown) << "no capture panel under the selection";
    panel = shown->geometry;
    // Its items are a person's only way to start and finish: whole on the
    // screen, above or inside the selection where there is no room below it.
    ASSERT_TRUE(screenRect().contains(panel)) << "the capture panel " << panel.width() << "x" << panel.height() << "+"
                                              << panel.x() << "+" << panel.y() << " is not whole on the screen";
  }

  // Starts the automatic capture from the panel (with `loopsPerCore` busy
  // loops on every core when asked); it ends by itself at the end of the
  // document, the long image opens in the editor, and its copy is the
  // document row by row.
  void captureAutomaticallyToTheEnd(const QRect& panel, const QRect& region, unsigned loopsPerCore) {
    std::unique_ptr<EveryCoreBusy> load;
    if (loopsPerCore > 0) load = std::make_unique<EveryCoreBusy>(loopsPerCore);
    screen().click(startItem(panel));
    // The load started here is not in the slowness the deadlines grew by at
    // the start: each loop a core makes the capture's programs that much slower.
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty() && toolbarWindow(0).has_value(); },
                        120000 * int(std::max(1u, loopsPerCore))))
        << "no long-image editor; the document is at row " << document_->offset();
    load.reset();
    EXPECT_EQ(document_->offset(), document_->maximumOffset()) << "the capture ended early";
    expectCopiedImageIsTheDocument(region);
  }

  // Copies the long image from the editor's toolbar and reads it from the
  // clipboard (another client) once it holds `expectedRows` rows; a copy of
  // another height is still handed back, to say where it went wrong.
  void copyImageOfRows(int expectedRows, QImage& image) {
    ASSERT_TRUE(clickToolbarAction("copy"));
    const bool tall = waitFor(
        [&] {
          image = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG");
          return image.height() == expectedRows;
        },
        20000);
    ASSERT_FALSE(image.isNull()) << "nothing on the clipboard";
    EXPECT_TRUE(tall) << "clipboard image " << image.width() << "x" << image.height() << ", expected rows "
                      << expectedRows;
  }

  // Copies the long image; every row must be the document's row.
  void expectCopiedImageIsTheDocument(const QRect& region) {
    QImage image;
    ASSERT_NO_FATAL_FAILURE(copyImageOfRows(document_->maximumOffset() + region.height(), image));
    EXPECT_EQ(image.width(), region.width());
    const std::string difference = compareWithDocument(image.convertToFormat(QImage::Format_RGB32),
                                                       region.topLeft() - document_->geometry().topLeft());
    EXPECT_TRUE(difference.empty()) << difference;
  }

  bool rowIsDocumentRow(const QImage& image, int y, QPoint documentOrigin, int row) const {
    if (row < 0 || row >= document_->maximumOffset() + document_->geometry().height()) return false;
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((line[x] & 0xffffff) != (document_->documentPixel(documentOrigin.x() + x, row) & 0xffffff)) return false;
    }
    return true;
  }

  // Which document rows image rows y-4 .. y+4 show: the nearest row alike
  // within 64 of where each belongs ("?" when none; rows alike elsewhere in
  // the document may make a nearer one look right).
  std::string rowsAround(const QImage& image, int y, QPoint documentOrigin) const {
    std::string out;
    for (int i = std::max(0, y - 4); i <= std::min(image.height() - 1, y + 4); ++i) {
      const int want = documentOrigin.y() + i;
      std::string found = "?";
      for (int d = 0; d <= 64; ++d) {
        if (rowIsDocumentRow(image, i, documentOrigin, want - d)) {
          found = std::to_string(want - d);
          break;
        }
        if (d > 0 && rowIsDocumentRow(image, i, documentOrigin, want + d)) {
          found = std::to_string(want + d);
          break;
        }
      }
      out += " " + std::to_string(i) + ":" + found;
    }
    return out;
  }

  // Rows of the image that differ from the document: the first mismatch
  // named, and the document rows the image holds around it.
  std::string compareWithDocument(const QImage& image, QPoint documentOrigin) const {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb want = document_->documentPixel(documentOrigin.x() + x, documentOrigin.y() + y);
        if ((image.pixel(x, y) & 0xffffff) != (want & 0xffffff)) {
          return "row " + std::to_string(y) + " column " + std::to_string(x) + " differs from document row " +
                 std::to_string(documentOrigin.y() + y) + "; image row:document row around it" +
                 rowsAround(image, y, documentOrigin);
        }
      }
    }
    return {};
  }

  // Switches the panel's direction item until it shows the list pager
  // (vertical, horizontal, list pager): each click changes its icon.
  void chooseListPager(const QRect& panel) {
    const QPoint item(panel.left() + 44 + 22, panel.center().y());
    const QRect glyph(panel.left() + 44 + 8, panel.top() + 8, 28, 28);
    for (int step = 0; step < 2; ++step) {
      const QImage before = screen().grabScreen(glyph);
      screen().movePointer(item.x() - 2, item.y());
      screen().click(item);
      ASSERT_TRUE(waitFor([&] { return screen().grabScreen(glyph) != before; }, 15000))
          << "the direction item did not change (step " << step << ")";
    }
  }

  // The first item switches to manual scrolling: its letter changes.
  void switchToManual(const QRect& bar) {
    const int k = scale();
    const QPoint modeItem(bar.left() + 22 * k, bar.center().y());
    const QRect modeGlyph(bar.left() + 8 * k, bar.top() + 8 * k, 28 * k, 28 * k);
    const QImage automatic = screen().grabScreen(modeGlyph);
    screen().movePointer(modeItem.x() - 2, modeItem.y());
    screen().click(modeItem);
    ASSERT_TRUE(waitFor([&] { return screen().grabScreen(modeGlyph) != automatic; }, 15000))
        << "the mode item did not switch";
  }

  // A person's pause on the finish item: until its tip shows (0.45 s). On a
  // busy machine the frame of the last scroll may still be on its way then;
  // the finish waits for that view itself.
  void hoverFinishUntilTip(const QRect& bar) {
    const QPoint finish = startItem(bar);
    screen().movePointer(finish.x() - 3, finish.y());
    screen().movePointer(finish.x(), finish.y());
    EXPECT_TRUE(waitForResidentWindow(
                    [&](const MappedWindow& w) {
                      return w.geometry.height() >= 22 * scale() && w.geometry.height() <= 30 * scale();
                    },
                    15000))
        << "no tip over the finish item";
  }
  void finishFromPanel(const QRect& bar) {
    hoverFinishUntilTip(bar);
    screen().click(startItem(bar));
    ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 30000)) << "no long-image editor";
  }

  void wheelNotch(QPoint at, int button) {
    screen().movePointer(at.x(), at.y());
    screen().pressButton(button);
    screen().releaseButton(button);
    screen().sync();
  }

  // The list pager: the user's first forward notch over the region starts it
  // and pages the list (a notch scrolls one whole page of the region); the
  // finish item takes the page on screen as the last one. A list may take a
  // while to repaint: when the region is uncovered at the start (its bare
  // background shows meanwhile) and after the notch, where the user finishes
  // once the new page shows.
  void pageOnceAndFinish(int paintMilliseconds) {
    const QRect windowRect(180, 140, 360, 240);
    const QRect region = windowRect.adjusted(12, 12, -12, -12);
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    auto document = std::make_unique<ScrollingDocumentWindow>(windowRect, 1100, region.height());
    document->paintAfter(paintMilliseconds);
    ASSERT_NO_FATAL_FAILURE(showWindow(std::move(document)));
    QRect panel;
    ASSERT_NO_FATAL_FAILURE(selectForScrolling(region, panel));
    ASSERT_NO_FATAL_FAILURE(chooseListPager(panel));

    wheelNotch(region.center(), 5);
    ASSERT_TRUE(waitFor([&] { return document_->offset() == region.height(); }, 20000))
        << "the first forward notch did not start the list pager; at row " << document_->offset();
    screen().click(QPoint(panel.right() - 22, panel.center().y()));
    ASSERT_TRUE(waitFor([&] { return toolbarWindow().has_value(); }, 30000)) << "no long-image editor";
    QImage image;
    ASSERT_NO_FATAL_FAILURE(copyImageOfRows(2 * region.height() + 10, image));
    image = image.convertToFormat(QImage::Format_RGB32);
    const QPoint origin = region.topLeft() - windowRect.topLeft();
    // The first page, a 10-row separator, the second page.
    EXPECT_EQ(compareWithDocument(image.copy(0, 0, region.width(), region.height()), origin), "");
    EXPECT_EQ(compareWithDocument(image.copy(0, region.height() + 10, region.width(), region.height()),
                                  origin + QPoint(0, region.height())),
              "");
  }

  std::unique_ptr<ScrollingDocumentWindow> document_;
};

// An automatic capture of the hard document (gradients that repeat, evenly
// spaced stripes, blank stretches; several times the region's height): the
// copied long image holds every row of it once, in order.
struct HardCapture {
  int rowsPerNotch;       // 20: many small notches a step; 90: a few large ones
  bool overTheGuide;      // the region reaches the usage guide low in the middle of the screen
  unsigned loopsPerCore;  // busy loops on every core for the whole capture (0: none)
  int scrollPaintMs = 0;  // the document shows each scroll this late
};

class HardDocumentCaptureE2e : public ScrollingCaptureE2e {
 protected:
  void capture(const HardCapture& c) {
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    const QRect screenArea = screenRect();
    const bool large = screenArea.height() > 1500;
    const QSize regionSize = large ? QSize(900, 560) : QSize(600, 300);
    // The guide is 360 wide, centred, its bottom 12 above the screen's: a
    // region ending 30 above the bottom reaches into it, and leaves no room
    // for the panel under it.
    const int regionTop = c.overTheGuide ? screenArea.height() - 30 - regionSize.height() : 120;
    const QRect region(QPoint((screenArea.width() - regionSize.width()) / 2, regionTop), regionSize);
    const QRect windowRect = region.adjusted(-12, -12, 12, 12);
    const int rows = HardDocument::kHeaderRows + HardDocument::kGradientRows + HardDocument::kBlankRows +
                     HardDocument::kStripeRows + HardDocument::kShortBlankRows + HardDocument::kClosingRows;
    ASSERT_NO_FATAL_FAILURE(showDocument(windowRect, rows, c.rowsPerNotch));
    document_->paintScrollsAfter(c.scrollPaintMs);
    QRect panel;
    ASSERT_NO_FATAL_FAILURE(selectForScrolling(region, panel));
    if (c.overTheGuide) {
      // The guide keeps clear of the panel, which may flip over the region
      // near the screen's edge: wherever the guide shows, it is not recorded.
      const auto guide =
          waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.width() == 360; }, 15000);
      ASSERT_TRUE(guide.has_value()) << "no usage guide";
    }
    ASSERT_NO_FATAL_FAILURE(captureAutomaticallyToTheEnd(panel, region, c.loopsPerCore));
  }
};

// Small steps on a machine as busy as a full `make test` on two busy cores
// (seven to eight times slower), where the document's program shows each
// scroll later than the capture's first wait for it (1.3 s): the capture
// waits for that scroll rather than sending the next, and runs to the
// document's end.
TEST_P(HardDocumentCaptureE2e, SmallStepsClearOfTheGuideOnABusyMachine) {
  capture({20, false, kHeavyLoadLoopsPerCore, 1300});
}
TEST_P(HardDocumentCaptureE2e, LargeStepsOverTheGuide) { capture({90, true, 0}); }
TEST_P(HardDocumentCaptureE2e, LargeStepsOverTheGuideOnABusyMachine) { capture({90, true, 1}); }
TEST_P(HardDocumentCaptureE2e, SmallStepsClearOfTheGuide) { capture({20, false, 0}); }

// An automatic capture of a list whose rows start and end alike ("Line 101
// item ... of the long list"), each notch scrolling whole rows: the edge
// columns look the same before and after every scroll, yet every row of the
// copied long image is the list's own row, "Line" and "of the long list"
// included.
struct LineListCapture {
  int rowsPerNotch;
  bool busy;
};

class LineListCaptureE2e : public ScrollingCaptureE2e {
 protected:
  void capture(const LineListCapture& c) {
    const QRect screenArea = screenRect();
    const QSize regionSize = screenArea.height() > 1500 ? QSize(900, 560) : QSize(600, 300);
    const QRect region(QPoint((screenArea.width() - regionSize.width()) / 2, 120), regionSize);
    const QRect windowRect = region.adjusted(-12, -12, 12, 12);
    const LineListDocument list{windowRect.width(), 200};
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(showWindow(std::make_unique<ScrollingDocumentWindow>(
        windowRect, [list](int x, int row) { return list.pixel(x, row); }, list.rows(), c.rowsPerNotch)));
    QRect panel;
    ASSERT_NO_FATAL_FAILURE(selectForScrolling(region, panel));
    ASSERT_NO_FATAL_FAILURE(captureAutomaticallyToTheEnd(panel, region, c.busy ? 1u : 0u));
  }
};

TEST_P(LineListCaptureE2e, OneRowANotch) { capture({LineListDocument::kRowHeight, false}); }
TEST_P(LineListCaptureE2e, ThreeRowsANotchOnABusyMachine) { capture({3 * LineListDocument::kRowHeight, true}); }

// A list whose entries look alike, as a list box shows numbered items, like
// values or repeated log lines: only a line number, a time of day a second
// apart or one word tells two entries apart. Its program scrolls whole
// entries a notch, as a list box does. Scrolled to its last entry by the
// capture itself (with every core busy too) or by the person's wheel, at
// scale 1 and 2, the copied long image is the list row by row: every entry
// once, none left out, none twice. Ctrl+C or Ctrl+S midway copies or saves
// the list down to the rows the region shows at that moment.
enum class ListRun { Automatic, Manual, CopyKeyMidway, SaveKeyMidway };
struct LookAlikeList {
  LineListDocument::Texts texts;
  int scale;  // the resident's and the list's
  ListRun run;
  unsigned loopsPerCore = 0;
};

class LookAlikeListCaptureE2e : public ScrollingCaptureE2e {
 protected:
  void capture(const LookAlikeList& c) {
    if (c.scale != 1) setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(c.scale));
    // Entries of 16 rows (32 at scale 2), five to a notch as a list box
    // scrolls; one under a person's wheel, so that notches coming faster
    // than the frames of a busy machine still leave two frames overlapping.
    // The region as a person drags it over the list.
    const int entryRows = 16 * c.scale;
    const int entriesPerNotch = c.run == ListRun::Manual ? 1 : 5;
    const QSize regionSize = c.scale == 1 ? QSize(670, 580) : QSize(900, 600);
    const QRect region(QPoint((screenRect().width() - regionSize.width()) / 2, 100), regionSize);
    const QRect windowRect = region.adjusted(-12, -12, 12, 12);
    const LineListDocument list{windowRect.width(), c.scale == 1 ? 240 : 150, c.texts, c.scale, entryRows};
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(showWindow(std::make_unique<ScrollingDocumentWindow>(
        windowRect, [list](int x, int row) { return list.pixel(x, row); }, list.rows(), entriesPerNotch * entryRows)));
    QRect panel;
    ASSERT_NO_FATAL_FAILURE(selectForScrolling(region, panel));
    switch (c.run) {
      case ListRun::Automatic:
        ASSERT_NO_FATAL_FAILURE(captureAutomaticallyToTheEnd(panel, region, c.loopsPerCore));
        return;
      case ListRun::Manual: {
        ASSERT_NO_FATAL_FAILURE(switchToManual(panel));
        std::unique_ptr<EveryCoreBusy> load;
        if (c.loopsPerCore > 0) load = std::make_unique<EveryCoreBusy>(c.loopsPerCore);
        // A notch at a time, each shown before the next, and a pause on the
        // finish item every eight, as a person reads on: a wheel turned on
        // and on leaves the view no rest for a frame, and past what two
        // frames overlap nothing can be joined.
        for (int notches = 1; document_->offset() < document_->maximumOffset(); ++notches) {
          const int before = document_->offset();
          wheelNotch(region.center(), 5);
          ASSERT_TRUE(waitFor([&] { return document_->offset() > before; }, 20000)) << "at row " << before;
          if (notches % 8 == 0) { ASSERT_NO_FATAL_FAILURE(hoverFinishUntilTip(panel)); }
        }
        ASSERT_NO_FATAL_FAILURE(finishFromPanel(panel));
        load.reset();
        expectCopiedImageIsTheDocument(region);
        return;
      }
      case ListRun::CopyKeyMidway:
      case ListRun::SaveKeyMidway: break;
    }
    screen().click(startItem(panel));
    ASSERT_TRUE(waitFor([&] { return document_->offset() >= 2 * region.height(); }, 60000))
        << "the list scrolled only to row " << document_->offset();
    constexpr uint32_t kControlL = 0xffe3;
    QImage image;
    const int atTheKey = document_->offset();
    if (c.run == ListRun::CopyKeyMidway) {
      tapKey('c', {kControlL});
      EXPECT_TRUE(waitFor([&] {
        image = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG");
        return !image.isNull();
      }, 30000)) << "nothing copied";
    } else {
      tapKey('s', {kControlL});
      const QString path = saveThroughTheDialog(QStringLiteral("look-alike-list.png"));
      ASSERT_FALSE(path.isEmpty()) << "nothing saved";
      image = QImage(path);
    }
    ASSERT_TRUE(waitUntilCaptureEnded());
    ASSERT_FALSE(image.isNull());
    const int end = document_->offset();
    EXPECT_LT(end, document_->maximumOffset()) << "the capture went on to the end";
    // Down to the last row the region showed when the key was pressed (or
    // after it, where a scroll already made was drawn meanwhile).
    EXPECT_GE(image.height(), atTheKey + region.height()) << "the list was at row " << atTheKey;
    EXPECT_LE(image.height(), end + region.height()) << "the list is at row " << end;
    EXPECT_EQ(image.width(), region.width());
    EXPECT_EQ(compareWithDocument(image.convertToFormat(QImage::Format_RGB32),
                                  region.topLeft() - document_->geometry().topLeft()),
              "");
  }
};

using Texts = LineListDocument::Texts;
TEST_P(LookAlikeListCaptureE2e, NumberedAutomatic) { capture({Texts::Numbered, 1, ListRun::Automatic}); }
TEST_P(LookAlikeListCaptureE2e, NumberedAutomaticOnABusyMachine) {
  capture({Texts::Numbered, 1, ListRun::Automatic, 1});
}
TEST_P(LookAlikeListCaptureE2e, TimestampedAutomaticAtScaleTwo) { capture({Texts::Timestamped, 2, ListRun::Automatic}); }
TEST_P(LookAlikeListCaptureE2e, OneWordAutomaticAtScaleTwoOnABusyMachine) {
  capture({Texts::OneWord, 2, ListRun::Automatic, 1});
}
TEST_P(LookAlikeListCaptureE2e, OneWordManual) { capture({Texts::OneWord, 1, ListRun::Manual}); }
TEST_P(LookAlikeListCaptureE2e, NumberedManualAtScaleTwo) { capture({Texts::Numbered, 2, ListRun::Manual}); }
TEST_P(LookAlikeListCaptureE2e, OneWordManualOnABusyMachine) { capture({Texts::OneWord, 1, ListRun::Manual, 1}); }
TEST_P(LookAlikeListCaptureE2e, TimestampedCopyKeyMidway) { capture({Texts::Timestamped, 1, ListRun::CopyKeyMidway}); }
TEST_P(LookAlikeListCaptureE2e, NumberedSaveKeyMidwayAtScaleTwo) {
  capture({Texts::Numbered, 2, ListRun::SaveKeyMidway});
}

// A manual capture ended 0.03 s after the person's last quick turn of three
// notches, in each way a person ends it, over a list that draws each scroll
// a while later, as a busy program does: the result still reaches down to the
// last row the region shows once the list has drawn those notches. Esc and
// the finish item open the long image in the editor, which shows that row
// when scrolled to its end; Ctrl+C copies and Ctrl+S saves the long image,
// every row the list's.
enum class ManualEnd { EscapeKey, FinishItem, CopyKey, SaveKey };
struct EarlyManualEnd {
  ManualEnd end;
  LineListDocument::Texts texts;
  unsigned loopsPerCore = 0;
};

class ManualCaptureEndedEarlyE2e : public ScrollingCaptureE2e {
 protected:
  static constexpr int kEntryRows = 16;
  static constexpr uint32_t kControlL = 0xffe3, kEscape = 0xff1b;

  void endEarly(const EarlyManualEnd& c) {
    const QSize regionSize(670, 580);
    const QRect region(QPoint((screenRect().width() - regionSize.width()) / 2, 100), regionSize);
    const QRect windowRect = region.adjusted(-12, -12, 12, 12);
    const LineListDocument list{windowRect.width(), 80, c.texts, 1, kEntryRows};
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(showWindow(std::make_unique<ScrollingDocumentWindow>(
        windowRect, [list](int x, int row) { return list.pixel(x, row); }, list.rows(), kEntryRows)));
    document_->paintScrollsAfter(150);
    QRect panel;
    ASSERT_NO_FATAL_FAILURE(selectForScrolling(region, panel));
    ASSERT_NO_FATAL_FAILURE(switchToManual(panel));
    std::unique_ptr<EveryCoreBusy> load;
    if (c.loopsPerCore > 0) load = std::make_unique<EveryCoreBusy>(c.loopsPerCore);
    // A notch at a time, each drawn before the next; then three at once. The
    // wheel turns near the region's top, where the list shows whatever the
    // first launch's settings window covers of the screen's middle.
    const QPoint wheelAt(region.center().x(), region.top() + 40);
    int notches = 0;
    for (; notches < 4; ++notches) {
      wheelNotch(wheelAt, 5);
      ASSERT_TRUE(waitFor([&] { return document_->offset() == (notches + 1) * kEntryRows; }, 20000))
          << "at row " << document_->offset();
    }
    for (int i = 0; i < 3; ++i, ++notches) wheelNotch(wheelAt, 5);
    // The person's own pace, not a wait for anything: the end comes 0.03 s
    // after the last notch, before the list has drawn the three.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    QImage image;
    QString saved;
    switch (c.end) {
      case ManualEnd::EscapeKey: tapKey(kEscape); break;
      case ManualEnd::FinishItem: screen().click(startItem(panel)); break;
      case ManualEnd::CopyKey: tapKey('c', {kControlL}); break;
      case ManualEnd::SaveKey:
        tapKey('s', {kControlL});
        saved = saveThroughTheDialog(QStringLiteral("ended-early.png"));
        break;
    }
    // Where the list comes to rest: down by every notch once it has drawn
    // them. Under openbox a notch turned just before an end key now and then
    // never reaches the list (it does the same before this mend); the screen
    // then shows one notch less, and the result must end where the screen does.
    int lastOffset = notches * kEntryRows;
    if (!waitFor([&] { return document_->offset() == lastOffset; }, 5000)) {
      lastOffset = document_->offset();
      std::printf("the list came to rest at row %d, not %d: a notch did not reach it\n", lastOffset,
                  notches * kEntryRows);
    }
    ASSERT_GT(lastOffset, 4 * kEntryRows) << "none of the last three notches reached the list";
    // The image from the first view down to the last row the region showed.
    const int shownRows = lastOffset + region.height();
    const QPoint origin = region.topLeft() - document_->geometry().topLeft();
    switch (c.end) {
      case ManualEnd::EscapeKey:
      case ManualEnd::FinishItem:
        ASSERT_TRUE(toolbarWindow(30000).has_value()) << "no long-image editor";
        load.reset();
        // Under the sanitizer the list may draw the last notches after the
        // program stopped waiting for them: the editor's end is not known.
        if (kProgramsOwnTimeBoundsHold) expectEditorEndsWith(region, origin, shownRows);
        return;
      case ManualEnd::CopyKey:
        EXPECT_TRUE(waitFor([&] {
          image = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG");
          return !image.isNull();
        }, 30000)) << "nothing copied";
        break;
      case ManualEnd::SaveKey:
        ASSERT_FALSE(saved.isEmpty()) << "nothing saved";
        image = QImage(saved);
        break;
    }
    load.reset();
    ASSERT_FALSE(image.isNull());
    if (kProgramsOwnTimeBoundsHold) {
      EXPECT_EQ(image.height(), shownRows) << "the image ends at list row " << origin.y() + image.height() - 1
                                           << ", the region showed row " << origin.y() + shownRows - 1;
    } else {
      // At least what the list had drawn before the last three notches.
      EXPECT_GE(image.height(), shownRows - 3 * kEntryRows);
      EXPECT_LE(image.height(), shownRows);
    }
    EXPECT_EQ(image.width(), region.width());
    EXPECT_EQ(compareWithDocument(image.convertToFormat(QImage::Format_RGB32), origin), "");
  }

  // Scrolls the long-image editor over `region` to its end with the wheel, as
  // a person looks at the end of the image, and reads its last rows from the
  // screen: image rows down to `imageRows` - 1, each the list's.
  void expectEditorEndsWith(const QRect& region, QPoint origin, int imageRows) {
    // A band along the region's bottom, inside the selection's frame and
    // clear of the scroller at its right edge.
    constexpr int kBand = 24, kInset = 3, kScrollerRoom = 24;
    const QRect band(region.left() + kInset, region.bottom() - kInset - kBand + 1,
                     region.width() - kInset - kScrollerRoom, kBand);
    // The list's rows the band shows when the image's row `imageRows` - 1 is at the region's bottom.
    const QPoint bandOrigin(origin.x() + kInset, origin.y() + imageRows - kInset - kBand);
    const auto showsTheEnd = [&](const QImage& shot) {
      for (int y = 0; y < kBand; ++y)
        if (!rowIsDocumentRow(shot, y, bandOrigin, bandOrigin.y() + y)) return false;
      return true;
    };
    QImage shot = screen().grabScreen(band).convertToFormat(QImage::Format_RGB32);
    for (int turn = 0; turn < 40 && !showsTheEnd(shot); ++turn) {
      const QImage before = shot;
      wheelNotch(region.center(), 5);
      // A notch that moves nothing: the end of the image.
      if (!waitFor([&] {
            shot = screen().grabScreen(band).convertToFormat(QImage::Format_RGB32);
            return shot != before;
          }, 5000))
        break;
    }
    EXPECT_TRUE(showsTheEnd(shot)) << "scrolled to its end, the editor's last rows are not the list's rows down to row "
                                   << origin.y() + imageRows - 1 << "; band row:list row"
                                   << rowsAround(shot, kBand - 1, bandOrigin);
  }
};

TEST_P(ManualCaptureEndedEarlyE2e, EscapeKey) { endEarly({ManualEnd::EscapeKey, Texts::OneWord}); }
TEST_P(ManualCaptureEndedEarlyE2e, FinishItem) { endEarly({ManualEnd::FinishItem, Texts::Numbered}); }
TEST_P(ManualCaptureEndedEarlyE2e, CopyKey) { endEarly({ManualEnd::CopyKey, Texts::Timestamped}); }
TEST_P(ManualCaptureEndedEarlyE2e, SaveKey) { endEarly({ManualEnd::SaveKey, Texts::OneWord}); }
TEST_P(ManualCaptureEndedEarlyE2e, EscapeKeyOnABusyMachine) { endEarly({ManualEnd::EscapeKey, Texts::Numbered, 1}); }
TEST_P(ManualCaptureEndedEarlyE2e, CopyKeyOnABusyMachine) { endEarly({ManualEnd::CopyKey, Texts::OneWord, 1}); }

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
  // The copy ends the capture; the window it keeps for the next one goes a
  // few seconds later with all the capture owned, and the program runs on.
  ASSERT_TRUE(waitUntilCaptureEnded()) << residentOutput();
  EXPECT_TRUE(waitUntilKeptCaptureWindowsGone()) << "the closed capture's window stays";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

// A document whose program is busy for a moment midway (2.6 s without
// reading its input): the view stands still after two scrolls, and the image
// still goes on to the document's end once the program catches up.
TEST_P(ScrollingCaptureE2e, AProgramBusyForAMomentMidwayIsStillCapturedToTheEnd) {
  const QRect windowRect(180, 140, 360, 240);
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  auto document = std::make_unique<ScrollingDocumentWindow>(windowRect, 900, 20);
  document->busyOnceAt(300, 2600);
  ASSERT_NO_FATAL_FAILURE(showWindow(std::move(document)));
  const QRect region = windowRect.adjusted(12, 12, -12, -12);
  QRect panel;
  ASSERT_NO_FATAL_FAILURE(selectForScrolling(region, panel));
  ASSERT_NO_FATAL_FAILURE(captureAutomaticallyToTheEnd(panel, region, 0));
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
  ASSERT_NO_FATAL_FAILURE(switchToManual(bar));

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

  ASSERT_NO_FATAL_FAILURE(finishFromPanel(bar));
  expectCopiedImageIsTheDocument(region);
}

// Ctrl+C or Ctrl+S pressed while an automatic capture runs, with the
// keyboard wherever the capture left it: the capture ends there as with Esc
// and the long image stitched so far is copied or saved, taller than the
// region, each of its rows the document's.
class OutputKeyDuringCaptureE2e : public ScrollingCaptureE2e {
 protected:
  // Returns the long image the key delivered, read as a person would.
  QImage pressDuringTheCapture(uint32_t keysym, const std::function<QImage()>& delivered) {
    const QRect windowRect(180, 140, 360, 240);
    const QRect region = windowRect.adjusted(12, 12, -12, -12);
    // Far longer than the capture scrolls before the key comes.
    showDocument(windowRect, 6000, 20);
    QRect panel;
    selectForScrolling(region, panel);
    if (::testing::Test::HasFatalFailure()) return {};
    screen().click(QPoint(panel.right() - 22, panel.center().y()));
    // Two screenfuls scrolled: the image so far holds more than the first.
    if (!waitFor([&] { return document_->offset() >= 2 * region.height(); }, 60000)) {
      ADD_FAILURE() << "the document scrolled only to row " << document_->offset();
      return {};
    }
    tapKey(keysym, {kControlL});
    const QImage image = delivered().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(waitUntilCaptureEnded());
    const int end = document_->offset();
    EXPECT_LT(end, document_->maximumOffset()) << "the capture went on to the end";
    if (image.isNull()) return image;
    EXPECT_GT(image.height(), region.height()) << "only the first screenful";
    EXPECT_LE(image.height(), end + region.height());
    EXPECT_EQ(image.width(), region.width());
    EXPECT_EQ(compareWithDocument(image, region.topLeft() - document_->geometry().topLeft()), "");
    return image;
  }
  static constexpr uint32_t kControlL = 0xffe3;
};

TEST_P(OutputKeyDuringCaptureE2e, CopyKeyCopiesTheLongImageSoFar) {
  pressDuringTheCapture('c', [&] {
    QImage image;
    EXPECT_TRUE(waitFor([&] {
      image = QImage::fromData(readClipboard(QStringLiteral("image/png")), "PNG");
      return !image.isNull();
    }, 30000)) << "nothing copied";
    return image;
  });
}

TEST_P(OutputKeyDuringCaptureE2e, SaveKeySavesTheLongImageSoFar) {
  pressDuringTheCapture('s', [&] {
    const QString path = saveThroughTheDialog(QStringLiteral("long-so-far.png"));
    EXPECT_FALSE(path.isEmpty()) << "nothing saved";
    return path.isEmpty() ? QImage() : QImage(path);
  });
}

TEST_P(ScrollingCaptureE2e, ListPagerStartsWithTheFirstForwardNotchAndAppendsThePage) { pageOnceAndFinish(0); }
TEST_P(ScrollingCaptureE2e, ListPagerTakesThePagesOfAListSlowToRepaint) { pageOnceAndFinish(300); }

INSTANTIATE_TEST_SUITE_P(WindowManagers, ScrollingCaptureE2e, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, HardDocumentCaptureE2e, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, LineListCaptureE2e, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, OutputKeyDuringCaptureE2e, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, LookAlikeListCaptureE2e, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, ManualCaptureEndedEarlyE2e, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace scrolling_capture_test
