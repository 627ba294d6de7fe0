// Smart removal end to end: real anti-aliased text beside a grey panel edge
// on the screen, a capture of it, the eraser button's smart-removal box
// chosen in its variant strip where the strip shows it, a box dragged over
// the text and the capture copied with Ctrl+C. The box must come out as the
// page under the text: no ink left, no streaks, no grey drawn in from the
// edge, on the screen and in the copy read through another X client; the
// edge and the text outside the box stay as they were. Boxes and a brush
// stroke over a list of Chinese file names set close, with its 1 px border,
// leave the blank list and the border straight. The real vexmora
// process on a private Xvfb, without a window manager and under openbox, at
// scale 1 and 2.

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/text_picture.h"
#include "e2e/vexmora_e2e.h"
#include "toolbar/pickers/color_palette_layout.h"
#include "toolbar/pickers/variant_picker_table.h"

namespace vex::test {
namespace smart_removal_test {
namespace {

constexpr QRgb kPage = 0xFFFFFFFF;
constexpr QRgb kPanelGrey = 0xFFC8C8C8;
constexpr QRgb kListBorder = 0xFF9A9A9A;
// How far a filled pixel may lie from the page or the panel it continues.
constexpr int kTolerance = 12;
// The eraser button's variants: plain eraser, smart-removal brush, smart-removal box.
constexpr int kEraserVariants = 3;
constexpr int kSmartRemovalBrushVariant = 1;
constexpr int kSmartRemovalBoxVariant = 2;
// How far a removed pixel on a page of text may lie from the page without
// its words, per channel; a line crossing the removal may lie a pixel aside.
constexpr int kFillTolerance = 24;

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= kTolerance && std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

// The picked cell of a variant strip is drawn in the selection blue.
bool selectionBlue(QRgb c) { return qBlue(c) > 220 && qRed(c) < 90 && qGreen(c) > 100 && qGreen(c) < 160; }

std::string colourText(QRgb c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", qRed(c), qGreen(c), qBlue(c));
  return text;
}

// Where a picture read off the screen or the clipboard differs from what it
// should show, told as a person would describe the fault.
struct Faults {
  int inkLeft = 0;     // dark text ink where the page should be
  int greyPulled = 0;  // panel grey where the page should be
  int other = 0;
  std::string first;
  bool none() const { return inkLeft + greyPulled + other == 0; }
  std::string text() const {
    return std::to_string(inkLeft) + " pixels of text ink left, " + std::to_string(greyPulled) +
           " of grey drawn into the page, " + std::to_string(other) + " otherwise wrong; first: " + first;
  }
};

// Compares `shown` (whose top-left pixel is `origin` on the screen) with
// `wanted` (a screen-sized picture) over `area` (screen pixels), leaving out
// `skipped`.
Faults compare(const QImage& shown, QPoint origin, const QImage& wanted, const QRect& area, const QRect& skipped = {}) {
  Faults faults;
  if (shown.isNull()) {
    faults.other = 1;
    faults.first = "nothing to read";
    return faults;
  }
  const QImage argb = shown.convertToFormat(QImage::Format_ARGB32);
  int listed = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (skipped.contains(x, y)) continue;
      const QPoint at = QPoint(x, y) - origin;
      if (!argb.rect().contains(at)) continue;
      const QRgb got = argb.pixel(at), want = wanted.pixel(x, y);
      if (near(got, want)) continue;
      if (want == kPage && qGray(got) < 128) ++faults.inkLeft;
      else if (want == kPage && near(got, kPanelGrey)) ++faults.greyPulled;
      else ++faults.other;
      if (listed++ < 4)
        faults.first += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + colourText(got) + " for " +
                        colourText(want) + "; ";
    }
  }
  return faults;
}

// Compares the removed pixels of `shown` (`removed`, screen pixels within
// `area`) with `wanted`, the page without its words: each within
// kFillTolerance of it, or, beside a line of the page, of the line a pixel
// aside.
Faults compareFill(const QImage& shown, QPoint origin, const QImage& wanted, const QRect& area,
                   const std::function<bool(QPoint)>& removed) {
  Faults faults;
  if (shown.isNull()) return Faults{0, 0, 1, "nothing to read"};
  const QImage argb = shown.convertToFormat(QImage::Format_ARGB32);
  const auto fits = [](QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) <=
           kFillTolerance;
  };
  int listed = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QPoint p(x, y);
      if (!removed(p) || !argb.rect().contains(p - origin)) continue;
      const QRgb got = argb.pixel(p - origin), want = wanted.pixel(p);
      bool ok = fits(got, want);
      for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
        if (wanted.rect().contains(p + d) && wanted.pixel(p + d) != want) ok = ok || fits(got, wanted.pixel(p + d));
      if (ok) continue;
      if (qGray(got) < 128) ++faults.inkLeft;
      else ++faults.other;
      if (listed++ < 4)
        faults.first += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + colourText(got) + " for " +
                        colourText(want) + "; ";
    }
  }
  return faults;
}

class SmartRemoval : public VexmoraE2eTest {
 protected:
  // The page at `scale`: white, a grey panel left of `edge_`, and five lines
  // of a document's text from just right of the edge; `clean_` is the same
  // page without the text. Answers the ink rectangle of each line.
  std::vector<QRect> showPageWithText(int s) {
    std::vector<QRect> inks;
    QTemporaryDir folder;
    if (!folder.isValid()) return inks;
    const QString file = folder.filePath(QStringLiteral("page.png"));
    const QSize size = screenRect().size();
    edge_ = 150 * s;
    const char* const lines[] = {"Quarterly notes for the design review",
                                 "Send the draft to Mira before Friday noon",
                                 "Budget: 12,480 USD, approved by finance",
                                 "Open questions: vendor, hosting, support",
                                 "Next meeting in room 4B on the 14th"};
    std::vector<TextLine> text;
    for (int i = 0; i < 5; ++i)
      text.push_back(
          {file, size, QPoint(edge_ + 5 * s, (240 + 26 * i) * s), 14 * s, QString::fromLatin1(lines[i]), QString()});
    const auto drawn = drawTextLines(text);
    if (!drawn) return inks;
    for (const auto& ink : *drawn) {
      if (!ink) return {};
      inks.push_back(*ink);
    }
    QImage page(file);
    if (page.size() != size) return {};
    page = page.convertToFormat(QImage::Format_RGB32);
    clean_ = QImage(size, QImage::Format_RGB32);
    clean_.fill(kPage);
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < edge_; ++x) {
        page.setPixel(x, y, kPanelGrey);
        clean_.setPixel(x, y, kPanelGrey);
      }
    }
    if (!showPicture(page)) return {};
    return inks;
  }

  // Chooses the smart-removal box or brush (`variant`): the eraser button
  // opens its variant strip, and the variant's cell there is clicked where
  // the strip shows it; it is used once that cell shows it picked, as a
  // person who looks first does.
  void chooseSmartRemoval(int variant, int s, QPoint next) {
    ASSERT_TRUE(clickToolbarAction("eraser"));
    // The eraser has no colours: its panel is the strip alone.
    const QSize panel = QSizeF(toolbar::kPaletteWidth, toolbar::variantStripHeightForCount(kEraserVariants, true))
                            .toSize() *
                        s;
    std::optional<QRect> strip;
    ASSERT_TRUE(waitFor(
        [&] {
          for (const MappedWindow& w : screen().mappedTopLevels())
            if (w.geometry.size() == panel) strip = w.geometry;
          return strip.has_value();
        },
        15000))
        << "the eraser's variant strip does not open";
    const QRectF cell = toolbar::variantCellRect(variant, kEraserVariants, 0).translated(6, 0);
    const QRect onScreen(strip->topLeft() + (cell.topLeft() * s).toPoint(), (cell.size() * s).toSize());
    const auto picked = [&] {
      const QImage shown = screen().grabScreen(onScreen);
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
          if (selectionBlue(shown.pixel(x, y))) return true;
      return false;
    };
    // The strip drawn (a later capture starts on the variant kept from the last one).
    ASSERT_TRUE(waitFor([&] { return isDarkPanelPixel(screen().pixelAt(onScreen.topLeft() - QPoint(2, 2))); }, 15000))
        << "the variant strip is not drawn";
    screen().movePointer(onScreen.center().x() - 2, onScreen.center().y());
    screen().click(onScreen.center());
    ASSERT_TRUE(waitFor(picked, 15000)) << "the smart-removal cell does not show it picked";
    screen().movePointer(next.x(), next.y());
  }

  // Reads a removal as a person would, on the screen once it shows there and
  // then in the Ctrl+C copy: `removedFaults` judges a picture (its top-left
  // pixel at `origin` on the screen) where it shows `seen` of the removed
  // area; the rest of the selection, outside `around`, shows the page as it was.
  void expectShownAndCopied(const QRect& selection, int s, const QRect& around,
                            const std::function<Faults(const QImage&, QPoint origin, const QRect& seen)>& removedFaults) {
    // The selection's border and handles lie over its edge on the screen.
    const QRect framed = selection.adjusted(8 * s, 8 * s, -8 * s, -8 * s);
    Faults onScreen;
    EXPECT_TRUE(waitFor(
        [&] {
          onScreen = removedFaults(screen().grabScreen(framed), framed.topLeft(), framed);
          return onScreen.none();
        },
        20000))
        << "the removed area on the screen: " << onScreen.text();
    Faults keptOnScreen;
    EXPECT_TRUE(waitFor(
        [&] {
          keptOnScreen = compare(screen().grabScreen(framed), framed.topLeft(), picture_, framed, around);
          return keptOnScreen.none();
        },
        20000))
        << "outside the removed area on the screen: " << keptOnScreen.text();

    ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
    const QImage copied = copiedImage();
    ASSERT_FALSE(copied.isNull()) << "nothing copied";
    ASSERT_EQ(copied.size(), selection.size());
    const Faults inCopy = removedFaults(copied, selection.topLeft(), selection);
    EXPECT_TRUE(inCopy.none()) << "the removed area in the copy: " << inCopy.text();
    const Faults keptInCopy = compare(copied, selection.topLeft(), picture_, selection, around);
    EXPECT_TRUE(keptInCopy.none()) << "outside the removed area in the copy: " << keptInCopy.text();
  }

  // A list of file rows at `s`: Chinese names, sizes and dates in black on
  // white, the rows set close, and the list's 1 px grey border at `edge_`
  // from above the first row to below the last; `clean_` is the list
  // without its words. Answers the ink rectangle of each row's name.
  std::vector<QRect> showListOfFiles(int s) {
    std::vector<QRect> names;
    QTemporaryDir folder;
    if (!folder.isValid()) return names;
    const QString file = folder.filePath(QStringLiteral("list.png"));
    const QSize size = screenRect().size();
    edge_ = 60 * s;
    const int top = 200 * s, pitch = 17 * s, rows = 8;
    const char* const cells[rows][3] = {
        {"项目计划书最终稿.docx", "2.4 MB", "2024-03-18 14:22"}, {"年度预算汇总表格.xlsx", "816 KB", "2024-03-17 09:05"},
        {"三月会议纪要整理.pdf", "1.1 MB", "2024-03-15 16:48"},  {"设计评审演示文稿.pptx", "12 MB", "2024-03-14 11:30"},
        {"供应商合同签字版.pdf", "640 KB", "2024-03-12 08:17"},  {"客户反馈意见汇总.xlsx", "98 KB", "2024-03-11 10:02"},
        {"产品路线图第二版.pptx", "5.6 MB", "2024-03-08 15:41"}, {"新员工入职手册.pdf", "3.3 MB", "2024-03-06 09:58"},
    };
    const int columns[3] = {edge_ + 8 * s, edge_ + 260 * s, edge_ + 340 * s};
    std::vector<TextLine> text;
    for (int row = 0; row < rows; ++row)
      for (int c = 0; c < 3; ++c)
        text.push_back({file, size, QPoint(columns[c], top + row * pitch), 14 * s, QString::fromUtf8(cells[row][c]),
                        QStringLiteral("Noto Sans CJK SC")});
    const auto drawn = drawTextLines(text);
    if (!drawn) return names;
    for (size_t i = 0; i < drawn->size(); i += 3) {
      if (!(*drawn)[i]) return {};
      names.push_back(*(*drawn)[i]);
    }
    QImage page(file);
    if (page.size() != size) return {};
    page = page.convertToFormat(QImage::Format_RGB32);
    clean_ = QImage(size, QImage::Format_RGB32);
    clean_.fill(kPage);
    const QRect border(edge_, top - 40 * s, s, rows * pitch + 60 * s);
    for (QImage* picture : {&page, &clean_})
      for (int y = border.top(); y <= border.bottom(); ++y)
        for (int x = border.left(); x <= border.right(); ++x) picture->setPixel(x, y, kListBorder);
    if (!showPicture(page)) return {};
    return names;
  }

  // Opens a capture at `s` again with the resident started anew, at that scale.
  void restartAtScale(int s) {
    if (s == 1) return;
    ASSERT_NO_FATAL_FAILURE(stopResident());
    forgetFirstLaunch();
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
  }

  int edge_ = 0;
  QImage clean_;
};

// A box over lines of text whose left side lies on the panel's edge or
// reaches into the panel: the box shows the white page and, where it
// covers the panel, the panel's grey, as if the text had never been there.
// A box once filled with vertical streaks and a grey staircase pulled from
// the edge.
TEST_P(SmartRemoval, ABoxOverTextBesideAGreyEdgeShowsTheCleanPage) {
  struct Box {
    const char* what;
    int left;   // the drag's start, points right of the panel's edge (the box grows 4 points each side)
    int right;  // the drag's end, points right of where the text starts
  } const boxes[] = {
      {"a box over the first words, its side on the panel's edge", 4, 70},
      {"a box over the first words, reaching into the panel", -8, 70},
      {"a box over half the lines, reaching into the panel", -8, 170},
  };
  for (const int s : {1, 2}) {
    ASSERT_NO_FATAL_FAILURE(restartAtScale(s));
    const std::vector<QRect> inks = showPageWithText(s);
    ASSERT_EQ(inks.size(), 5u) << "the text was not drawn";
    ASSERT_NO_FATAL_FAILURE(startResident());
    // Clear of the screen's middle, where the tool's notice shows.
    const QRect selection(QPoint(40, 180) * s, QSize(420, 220) * s);
    for (const Box& box : boxes) {
      SCOPED_TRACE(std::string(box.what) + " at scale " + std::to_string(s));
      putTextOnTheClipboard("no picture");  // the last copy is not taken for this one's
      ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
      // Over the middle three lines; the text goes on right of the box, and
      // the lines above and below stay.
      const int grow = 4 * s;
      const QPoint from(edge_ + box.left * s, inks[1].top() - 2 * s + grow);
      const QPoint to(edge_ + 5 * s + box.right * s, inks[3].bottom() + 2 * s - grow);
      const QRect hole(from - QPoint(grow, grow), to + QPoint(grow - 1, grow - 1));
      ASSERT_LT(inks[0].bottom(), hole.top()) << "the box reaches the first line";
      ASSERT_GT(inks[4].top(), hole.bottom()) << "the box reaches the last line";
      ASSERT_NO_FATAL_FAILURE(chooseSmartRemoval(kSmartRemovalBoxVariant, s, from));
      drag(QRect(from, QSize(to.x() - from.x(), to.y() - from.y())));
      screen().movePointer(selection.right() - 20 * s, selection.bottom() - 20 * s);

      // The drag may end a pixel short of where it was sent; the page is
      // compared a pixel inside the box, and the rest a pixel outside it.
      const QRect inside = hole.adjusted(1, 1, -1, -1), around = hole.adjusted(-2, -2, 2, 2);
      ASSERT_NO_FATAL_FAILURE(expectShownAndCopied(selection, s, around, [&](const QImage& shown, QPoint origin, const QRect& seen) {
        return compare(shown, origin, clean_, inside & seen);
      }));
      ASSERT_TRUE(waitUntilCaptureEnded(20000));
    }
  }
  EXPECT_TRUE(residentRunning());
}

// A list of Chinese file names set close, with its 1 px border at the left:
// a box over one row's name touching the rows above and below and covering
// the border, a box over half a name, and a brush stroke over a name and the
// border. The removed area shows the blank list, the border running straight
// through it, on the screen and in the copy. Such removals once left grey
// specks where the glyphs were and grey streaks or a grey block for the border.
TEST_P(SmartRemoval, RemovalsOverAListOfChineseFileNamesShowTheBlankListAndItsBorder) {
  struct Removal {
    const char* what;
    int variant;
    int row;            // whose name is removed; the rows above and below are touched
    bool overBorder;    // from left of the border, else from the name's start
    bool halfTheName;   // to the middle of the name, else past its end
  } const removals[] = {
      {"a box over a name and the border", kSmartRemovalBoxVariant, 3, true, false},
      {"a box over half a name", kSmartRemovalBoxVariant, 5, false, true},
      {"a brush stroke over a name and the border", kSmartRemovalBrushVariant, 3, true, false},
  };
  for (const int s : {1, 2}) {
    ASSERT_NO_FATAL_FAILURE(restartAtScale(s));
    const std::vector<QRect> names = showListOfFiles(s);
    ASSERT_EQ(names.size(), 8u) << "the list was not drawn";
    ASSERT_NO_FATAL_FAILURE(startResident());
    // Cut just left of the list's border, as a capture of the list alone is.
    const QRect selection(QPoint(edge_ - 10 * s, 150 * s), QSize(500 * s, 230 * s));
    for (const Removal& removal : removals) {
      SCOPED_TRACE(std::string(removal.what) + " at scale " + std::to_string(s));
      putTextOnTheClipboard("no picture");
      ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
      const QRect name = names[removal.row];
      const int left = removal.overBorder ? edge_ - 8 * s : name.left() - 2 * s;
      const int right = removal.halfTheName ? name.left() + name.width() / 2 : name.right() + 2 * s;
      // The removed area (screen pixels) as drawn, and where it is judged: a
      // pixel or two inside it, as the drag may end that much short.
      QRect hole;
      std::function<bool(QPoint)> removed;
      QPoint from, to;
      if (removal.variant == kSmartRemovalBoxVariant) {
        // The box grows by 4 points each side: it reaches from the ink of
        // the row above to the ink of the row below.
        const int grow = 4 * s;
        hole = QRect(QPoint(left, names[removal.row - 1].bottom() + 1), QPoint(right, names[removal.row + 1].top() - 1));
        from = hole.topLeft() + QPoint(grow, grow);
        to = hole.bottomRight() - QPoint(grow - 1, grow - 1);
        const QRect inside = hole.adjusted(1, 1, -1, -1);
        removed = [inside](QPoint p) { return inside.contains(p); };
      } else {
        // A brush of the default width: 18 points either side of the stroke.
        const int radius = 18 * s, middle = name.center().y();
        from = QPoint(left + radius / 2, middle);
        to = QPoint(right - radius / 2, middle);
        hole = QRect(from, to).adjusted(-radius, -radius, radius, radius);
        removed = [from, to, radius](QPoint p) {
          const int x = std::clamp(p.x(), from.x(), to.x());
          const QPoint d = p - QPoint(x, from.y());
          return d.x() * d.x() + d.y() * d.y() <= (radius - 3) * (radius - 3);
        };
      }
      ASSERT_NO_FATAL_FAILURE(chooseSmartRemoval(removal.variant, s, from));
      drag(QRect(from, QSize(to.x() - from.x(), to.y() - from.y())));
      screen().movePointer(selection.right() - 20 * s, selection.bottom() - 20 * s);

      ASSERT_NO_FATAL_FAILURE(expectShownAndCopied(selection, s, hole.adjusted(-3, -3, 3, 3),
                                                   [&](const QImage& shown, QPoint origin, const QRect& seen) {
                                                     return compareFill(shown, origin, clean_, hole & seen, removed);
                                                   }));
      ASSERT_TRUE(waitUntilCaptureEnded(20000));
    }
  }
  EXPECT_TRUE(residentRunning());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SmartRemoval, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace smart_removal_test
}  // namespace vex::test
