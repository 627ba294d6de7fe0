// The pickers end to end: the real vexmora binary on a private Xvfb
// and D-Bus session, once without a window manager and once under openbox.
// This test plays the user through XTest: a capture, a drag, the brush button
// of the visible toolbar, the palette's expand toggle and one grid colour,
// a stroke inside the selection, the copy key. Another X client (xclip)
// reads the copied PNG, which must show the stroke in the chosen colour.
// A second walk opens the variant strip with its tip, the font list and the
// sticker grid where a person sees them, and closes them by a choice.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "e2e/text_picture.h"
#include "e2e/vexmora_e2e.h"

namespace pickers_e2e_test {

namespace {

using vex::test::MappedWindow;
using vex::test::waitFor;

// The condition has held without a break for `steadyMs` (windows raised in
// several steps settle), within the deadline.
bool waitForSteady(const std::function<bool()>& done, int steadyMs, int milliseconds) {
  QElapsedTimer timer, steady;
  timer.start();
  bool holding = false;
  const int deadline = vex::test::scaledDeadline(milliseconds);
  while (timer.elapsed() <= deadline) {
    if (!done()) {
      holding = false;
    } else if (!holding) {
      holding = true;
      steady.start();
    } else if (steady.elapsed() >= steadyMs) {
      return true;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  return false;
}

// Calm cells of mid colours: no channel ever reaches 0 or 255, so every
// palette colour with a full channel is absent from the picture.
QImage backgroundPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x)
      line[x] = qRgb(60 + ((x / 64) * 37) % 120, 60 + ((y / 64) * 53) % 120, 90 + ((x / 64 + y / 64) * 29) % 100);
  }
  return image;
}

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

constexpr QRgb kChosen = 0xFF2323FF;  // grid column 8, level 0
constexpr int kToolbarItems = 19;     // the default toolbar: badge .. copy
constexpr int kFrameIndex = 3, kBrushIndex = 4, kTextIndex = 7, kStickerIndex = 8;

class PickersEndToEnd : public vex::test::VexmoraE2eTest {
 protected:
  // A window of that size on screen now (under a window manager the
  // toolbar's frame carries no pid of its own, so the size decides).
  std::optional<QRect> shownWindowOfSize(QSize size) {
    for (const MappedWindow& w : screen_.mappedTopLevels())
      if (w.geometry.size() == size) return w.geometry;
    return std::nullopt;
  }
  bool captureShown() { return shownWindowOfSize(screen_.screenSize()).has_value(); }

  QRgb screenPixel(QPoint p) {
    const QImage shown = screen_.grabScreen(QRect(p, QSize(1, 1)));
    return shown.isNull() ? 0 : shown.pixel(0, 0);
  }

  // The screen shows one of our controls at p, not the frozen picture.
  bool controlShownAt(QPoint p) {
    const QRgb shown = screenPixel(p), original = picture_.pixel(p);
    const QRgb dimmed = qRgb(qRed(original) * 3 / 5, qGreen(original) * 3 / 5, qBlue(original) * 3 / 5);
    return !near(shown, dimmed, 4) && !near(shown, original, 4);
  }
  // A person clicks what they see: wait until the control is on top at p.
  void clickWhenShown(QPoint p) {
    ASSERT_TRUE(waitForSteady([&] { return controlShownAt(p); }, 150, 15000)) << p.x() << "," << p.y();
    clickAt(p);
  }

  void clickAt(QPoint p) {
    screen_.movePointer(p.x(), p.y());
    screen_.pressButton(1);
    screen_.releaseButton(1);
  }

  void drag(QPoint from, QPoint to) {
    screen_.movePointer(from.x(), from.y());
    screen_.pressButton(1);
    for (int step = 1; step <= 10; ++step) {
      screen_.movePointer(from.x() + (to.x() - from.x()) * step / 10, from.y() + (to.y() - from.y()) * step / 10);
      QThread::msleep(5);
    }
    screen_.releaseButton(1);
  }

  QByteArray readClipboardPng() { return readClipboard(QStringLiteral("image/png")); }

  // The scale the resident draws at: the pickers' sizes and places below are
  // in points.
  int scale() const { return qRound(uiScale()); }

  // The picture on the screen, the resident up, a capture opened and a
  // selection dragged out: answers the toolbar shown under it.
  void openCaptureAndSelect() {
    const int s = scale();
    // At scale 2 the toolbar is twice as wide: a selection as wide as it keeps
    // it right-aligned under the selection, with the palette and the font
    // list below it on the screen; its edges at whole points.
    selection_ = s == 1 ? QRect(QPoint(333, 217), QSize(501, 263)) : QRect(QPoint(334, 150), QSize(1200, 264));
    const QSize screenSize = screen_.screenSize();
    picture_ = backgroundPicture(screenSize);
    ASSERT_TRUE(screen_.setRootBackground(picture_));
    ASSERT_NO_FATAL_FAILURE(startResident());
    screen_.movePointer(selection_.x(), selection_.y());
    ASSERT_TRUE(openCapture());
    // The frozen screen shows dimmed once the capture takes input.
    const QPoint probe(screenSize.width() - 40, screenSize.height() - 40);
    ASSERT_TRUE(waitFor(
        [&] {
          const QRgb shown = screenPixel(probe), original = picture_.pixel(probe);
          return near(shown, qRgb(qRed(original) * 3 / 5, qGreen(original) * 3 / 5, qBlue(original) * 3 / 5), 4);
        },
        15000));
    drag(selection_.topLeft(), selection_.bottomRight() + QPoint(1, 1));
    // The selection shows the picture undimmed (the colour HUD by the pointer
    // may cover some of it, so most of five points will do), read away from
    // its corners and the middles of its edges, where its handles are drawn
    // (larger at a larger scale).
    const QPoint quarter(selection_.width() / 4, selection_.height() / 4);
    const std::vector<QPoint> points{selection_.center(), selection_.topLeft() + quarter,
                                     selection_.topRight() + QPoint(-quarter.x(), quarter.y()),
                                     selection_.bottomLeft() + QPoint(quarter.x(), -quarter.y()),
                                     selection_.bottomRight() - quarter};
    ASSERT_TRUE(waitFor(
        [&] {
          int shownAsIs = 0;
          for (const QPoint& p : points) shownAsIs += screenPixel(p) == picture_.pixel(p) ? 1 : 0;
          return shownAsIs >= 3;
        },
        15000));
    // The toolbar shows under the selection, right-aligned with it.
    std::optional<QRect> shown;
    ASSERT_TRUE(
        waitFor([&] { return (shown = shownWindowOfSize(QSize(36 * kToolbarItems, 36) * s)).has_value(); }, 15000));
    toolbar_ = *shown;
    EXPECT_EQ(toolbar_.right(), selection_.right());
    EXPECT_EQ(toolbar_.top(), selection_.bottom() + 1 + 10 * s);
  }
  QPoint button(int index) const {
    const int s = scale();
    return QPoint(toolbar_.x() + (36 * index + 18) * s, toolbar_.y() + 18 * s);
  }

  vex::test::X11TestClient& screen_ = screen();
  vex::test::X11KeyDriver& keys_ = keys();
  QRect selection_;
  QImage picture_;
  QRect toolbar_;
};

TEST_P(PickersEndToEnd, AColourPickedInThePaletteIsTheColourOfTheCopiedStroke) {
  ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect());

  // The brush button opens the palette 6 pt under the toolbar at the button.
  clickWhenShown(button(kBrushIndex));
  std::optional<QRect> palette;
  ASSERT_TRUE(waitFor([&] { return (palette = shownWindowOfSize(QSize(228, 34))).has_value(); }, 15000));
  EXPECT_EQ(palette->topLeft(), QPoint(toolbar_.x() + 36 * kBrushIndex, toolbar_.bottom() + 1 + 6));
  // Shown for real: quick colour 3 is on the screen at its place.
  EXPECT_TRUE(waitFor([&] { return near(screenPixel(palette->topLeft() + QPoint(10 + 24 * 3 + 8, 17)), 0xFFFFCC00, 0); },
                      15000));

  // The expand toggle grows it to the 48-colour grid.
  clickWhenShown(palette->topLeft() + QPoint(18, 17));
  ASSERT_TRUE(waitFor([&] { return (palette = shownWindowOfSize(QSize(228, 116))).has_value(); }, 15000));
  // Column 8 of the top level: 16 x 16 at x 6 + 18 * 8, its bottom 59 above the panel's bottom.
  const QPoint cell = palette->topLeft() + QPoint(6 + 18 * 8 + 8, 116 - 59 - 8);
  ASSERT_TRUE(waitFor([&] { return near(screenPixel(cell), kChosen, 0); }, 15000));
  const QPoint gap = cell + QPoint(-9, 0);  // just left of the cell
  const int gapBefore = qRed(screenPixel(gap));
  clickWhenShown(cell);
  // The choice is marked by a white outline along the cell's edge.
  EXPECT_TRUE(waitFor([&] { return qRed(screenPixel(gap)) > gapBefore + 100; }, 15000)) << gapBefore;

  // A stroke across the upper part of the selection, then the copy key.
  const int strokeY = selection_.y() + 60;
  drag(QPoint(selection_.x() + 60, strokeY), QPoint(selection_.x() + 400, strokeY));
  ASSERT_TRUE(waitFor([&] { return near(screenPixel(QPoint(selection_.x() + 230, strokeY)), kChosen, 8); }, 15000))
      << "the stroke shows on the capture";
  keys_.tap({keys_.keycodeForKeysym(0xffe3), keys_.keycodeForKeysym('c')});  // Ctrl+C
  ASSERT_TRUE(waitFor([&] { return !captureShown(); }, 15000));

  QByteArray png;
  ASSERT_TRUE(waitFor([&] { return (png = readClipboardPng()).startsWith("\x89PNG\r\n\x1a\n"); }, 10000));
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(png, "PNG"));
  EXPECT_EQ(copied.size(), selection_.size());
  int onStroke = 0, elsewhere = 0;
  for (int y = 0; y < copied.height(); ++y) {
    for (int x = 0; x < copied.width(); ++x) {
      if (!near(copied.pixel(x, y), kChosen, 8)) continue;
      const bool alongStroke = std::abs(y - 60) <= 12 && x >= 48 && x <= 412;
      (alongStroke ? onStroke : elsewhere) += 1;
    }
  }
  EXPECT_GE(onStroke, 300) << "the stroke in the chosen colour";
  EXPECT_EQ(elsewhere, 0);
  EXPECT_TRUE(residentRunning());
}

TEST_P(PickersEndToEnd, VariantStripFontListAndStickerGridOpenBesideTheToolbar) {
  ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect());

  // The frame button: the palette with the six frame variants under it, and
  // a tip after the pointer rests on a cell.
  clickWhenShown(button(kFrameIndex));
  std::optional<QRect> palette;
  ASSERT_TRUE(waitFor([&] { return (palette = shownWindowOfSize(QSize(228, 34 + 34))).has_value(); }, 15000));
  const QPoint ellipseCell = palette->topLeft() + QPoint(6 + 3 + 24 * 3 + 9, 34 + 8 + 9);
  screen_.movePointer(ellipseCell.x(), ellipseCell.y());
  auto tipShown = [&] {
    for (const MappedWindow& w : screen_.mappedTopLevels())
      if (w.geometry.height() == 22 && std::abs(w.geometry.center().x() - ellipseCell.x()) <= 2) return true;
    return false;
  };
  // A hand resting on the cell still moves a pixel now and then: a pointer
  // that came in before the palette took its first motion is seen with the
  // next (a move within the cell does not start the tip's delay again).
  QElapsedTimer resting;
  resting.start();
  int nudge = 0;
  const auto tipShownUnderARestingHand = [&] {
    if (tipShown()) return true;
    if (resting.elapsed() >= 500) {
      resting.restart();
      nudge = 1 - nudge;
      screen_.movePointer(ellipseCell.x() + nudge, ellipseCell.y());
    }
    return false;
  };
  EXPECT_TRUE(waitFor(tipShownUnderARestingHand, 15000))
      << "the tip bubble centred under the cell " << ellipseCell.x() << [&] {
    std::string s;
    for (const MappedWindow& w : screen_.mappedTopLevels())
      s += std::to_string(w.geometry.x()) + "," + std::to_string(w.geometry.y()) + " " + std::to_string(w.geometry.width()) + "x" + std::to_string(w.geometry.height()) + "; ";
    return s;
  }();

  // The text button: the palette grows its text row; the font field opens
  // the font list under the palette, and a choice closes it.
  clickWhenShown(button(kTextIndex));
  ASSERT_TRUE(waitFor([&] { return (palette = shownWindowOfSize(QSize(228, 72))).has_value(); }, 15000)) << [&] {
    std::string s;
    for (const MappedWindow& w : screen_.mappedTopLevels())
      s += std::to_string(w.geometry.x()) + "," + std::to_string(w.geometry.y()) + " " + std::to_string(w.geometry.width()) + "x" + std::to_string(w.geometry.height()) + "; ";
    return s;
  }();
  EXPECT_EQ(palette->x(), toolbar_.x() + 36 * kTextIndex);
  clickWhenShown(palette->topLeft() + QPoint(75, 43));  // the font field
  std::optional<QRect> fonts;
  ASSERT_TRUE(waitFor([&] { return (fonts = shownWindowOfSize(QSize(150, 140))).has_value(); }, 15000));
  EXPECT_EQ(fonts->topLeft(), palette->topLeft() + QPoint(72, 72 + 4));
  clickWhenShown(fonts->topLeft() + QPoint(6, 28 + 14));  // the second row: the first installed family
  EXPECT_TRUE(waitFor([&] { return !shownWindowOfSize(QSize(150, 140)).has_value(); }, 15000));

  // The sticker button: the grid of built-in stickers under the toolbar, the
  // star first; a press on a sticker closes it.
  clickWhenShown(button(kStickerIndex));
  std::optional<QRect> stickers;
  ASSERT_TRUE(waitFor([&] { return (stickers = shownWindowOfSize(QSize(176, 136))).has_value(); }, 15000));
  EXPECT_EQ(stickers->topLeft(), QPoint(toolbar_.x() + 36 * kStickerIndex, toolbar_.bottom() + 1 + 6));
  EXPECT_FALSE(shownWindowOfSize(QSize(228, 72)).has_value()) << "the sticker tool has no colour palette";
  EXPECT_TRUE(waitFor([&] { return near(screenPixel(stickers->topLeft() + QPoint(12 + 12, 40 + 13)), 0xFFFFCC00, 12); },
                      15000))
      << "the star's thumbnail in the first cell";
  clickWhenShown(stickers->topLeft() + QPoint(44 + 12, 40 + 12));
  EXPECT_TRUE(waitFor([&] { return !shownWindowOfSize(QSize(176, 136)).has_value(); }, 15000));
  EXPECT_TRUE(residentRunning());
}

// The font field of the text tool's palette and the font list's first row
// name the system's default font in the UI language, whole: the width of
// their white ink against the name drawn in their font (12 and 13 pt), where
// "系统默认" and "System Default" differ by some 30 pt. At scale 1 and 2.
TEST_P(PickersEndToEnd, TheFontFieldAndListNameTheSystemDefaultInTheUiLanguage) {
  const struct {
    const char* locale;  // LANGUAGE: the UI language of a first launch
    const char* name;
    int scale;  // QT_SCALE_FACTOR
  } looks[] = {{"zh_CN", "系统默认", 1}, {"en_US", "System Default", 1},
               {"zh_CN", "系统默认", 2}, {"en_US", "System Default", 2}};
  const auto whiteInk = [&](const QRect& rect) {
    const QImage shown = screen_.grabScreen(rect);
    int first = -1, last = -1;
    for (int x = 0; x < shown.width(); ++x)
      for (int y = 0; y < shown.height(); ++y)
        if (qGray(shown.pixel(x, y)) > 150) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return first < 0 ? 0 : last - first + 1;
  };
  for (const auto& look : looks) {
    const int s = look.scale;
    SCOPED_TRACE(std::string(look.locale) + " at scale " + std::to_string(s));
    std::optional<QRect> field, row;
    const QString file = homePath() + QStringLiteral("/name.png");
    const QString name = QString::fromUtf8(look.name);
    ASSERT_TRUE(field = vex::test::drawTextLine(file, QSize(400, 40) * s, QPoint(4, 28) * s, 12 * s, name));
    ASSERT_TRUE(row = vex::test::drawTextLine(file, QSize(400, 40) * s, QPoint(4, 28) * s, 13 * s, name));
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
      forgetFirstLaunch();
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.locale));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
    ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect());
    clickWhenShown(button(kTextIndex));
    std::optional<QRect> palette;
    ASSERT_TRUE(waitFor([&] { return (palette = shownWindowOfSize(QSize(228, 72) * s)).has_value(); }, 15000));
    // The field's name: 124 x 17 from (80, 44), left of its chevron.
    const QRect fieldName(palette->topLeft() + QPoint(80, 44) * s, QSize(124, 17) * s);
    int shown = 0;
    EXPECT_TRUE(waitFor([&] { return std::abs((shown = whiteInk(fieldName)) - field->width()) <= 3 * s; }, 15000))
        << "the font field's name is " << shown << " px wide, \"" << look.name << "\" " << field->width();
    clickWhenShown(palette->topLeft() + QPoint(75, 43) * s);  // the font field
    std::optional<QRect> fonts;
    ASSERT_TRUE(waitFor([&] { return (fonts = shownWindowOfSize(QSize(150, 140) * s)).has_value(); }, 15000));
    // The first row's name: 130 x 20 from (10, 2).
    const QRect first(fonts->topLeft() + QPoint(10, 2) * s, QSize(130, 20) * s);
    EXPECT_TRUE(waitFor([&] { return std::abs((shown = whiteInk(first)) - row->width()) <= 3 * s; }, 15000))
        << "the list's first row is " << shown << " px wide, \"" << look.name << "\" " << row->width();
  }
}

// One Esc closes one thing: with the font list open, Esc closes the list
// only; the palette, the toolbar and the capture stay. The next Esc goes on
// as before. In the locale's language at scale 1, and in Chinese at scale 2.
TEST_P(PickersEndToEnd, EscInTheOpenFontListClosesTheListOnly) {
  for (const int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    if (s == 2) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
      forgetFirstLaunch();
      setResidentEnvironment(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
      setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    }
    ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect());
    clickWhenShown(button(kTextIndex));
    std::optional<QRect> palette;
    ASSERT_TRUE(waitFor([&] { return (palette = shownWindowOfSize(QSize(228, 72) * s)).has_value(); }, 15000));
    clickWhenShown(palette->topLeft() + QPoint(75, 43) * s);  // the font field
    ASSERT_TRUE(waitFor([&] { return shownWindowOfSize(QSize(150, 140) * s).has_value(); }, 15000));
    tapKey(0xff1b);  // Esc
    ASSERT_TRUE(waitFor([&] { return !shownWindowOfSize(QSize(150, 140) * s).has_value(); }, 15000))
        << "Esc left the font list open";
    EXPECT_TRUE(captureShown()) << "Esc in the font list ended the capture";
    EXPECT_TRUE(shownWindowOfSize(QSize(228, 72) * s).has_value()) << "Esc in the font list closed the palette";
    EXPECT_TRUE(shownWindowOfSize(toolbar_.size()).has_value()) << "Esc in the font list closed the toolbar";
    EXPECT_TRUE(residentRunning());
  }
}

// The ink of a picture (its pixels that pass `ink`): its bounding rectangle
// and the share of that rectangle it covers, in percent.
struct Ink {
  QSize size;
  int cover = 0;
};
Ink inkOf(const QImage& image, const std::function<bool(QRgb)>& ink) {
  QRect bounds;
  int pixels = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (ink(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1), ++pixels;
  return {bounds.size(), bounds.isEmpty() ? 0 : 100 * pixels / (bounds.width() * bounds.height())};
}

// The font list's rows of a family as the toolkit names them: the family
// alone, or once for each foundry ("Family [foundry]") where several make it;
// with the index of its first row (the system default is row 0), from the
// installed fonts as fontconfig lists them ("names:foundry=...").
struct FamilyRows {
  int first = 0;
  QStringList labels;
};
FamilyRows rowsOf(const QString& family, const QString& fcListOutput) {
  QMap<QString, QStringList> foundries;
  for (const QString& line : fcListOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype colon = line.indexOf(QStringLiteral(":foundry="));
    if (colon < 0) continue;
    const QString foundry = line.mid(colon + 9);
    for (const QString& name : line.left(colon).split(QLatin1Char(',')))
      if (!foundries[name].contains(foundry)) foundries[name] << foundry;
  }
  FamilyRows rows;
  rows.first = 1;
  for (auto it = foundries.cbegin(); it != foundries.cend(); ++it)
    if (it.key().compare(family, Qt::CaseInsensitive) < 0) rows.first += int(std::max<qsizetype>(it.value().size(), 1));
  QStringList own = foundries.value(family);
  std::sort(own.begin(), own.end());
  if (own.size() == 1) rows.labels << family;
  else
    for (const QString& foundry : own) rows.labels << family + QStringLiteral(" [") + foundry + QLatin1Char(']');
  return rows;
}

// A dingbat face (D050000L: its letters are pictures) names itself in the
// font list in the UI font, readable: each of its rows shows ink like that of
// its name in the UI font, not like the same codes in the dingbat face (far
// wider). In either UI language (the list's first row differs), and at scale
// 2, where the list and its rows are twice as large.
TEST_P(PickersEndToEnd, ADingbatFaceIsNamedInTheUiFont) {
  const QString dingbats = QStringLiteral("D050000L");
  const FamilyRows rows =
      rowsOf(dingbats, run(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family"), QStringLiteral("foundry")}));
  ASSERT_FALSE(rows.labels.isEmpty()) << "the dingbat face is not installed (fonts-urw-base35)";
  // The rows that show without scrolling.
  ASSERT_LT(rows.first, 5) << "the dingbat face's rows need scrolling";

  const struct {
    const char* language;  // LANGUAGE: the UI language of a first launch
    int scale;             // QT_SCALE_FACTOR
  } looks[] = {{"zh_CN", 1}, {"en_US", 1}, {"zh_CN", 2}};

  // Each row's name in the UI font and in the dingbat face, at the sizes a
  // row may use at each scale.
  struct Rendering {
    bool dingbat;
    int pixelSize;
    Ink ink;
  };
  std::map<int, std::vector<std::vector<Rendering>>> renderingsAt;  // by scale
  for (const auto& look : looks) {
    const int s = look.scale;
    if (renderingsAt.count(s)) continue;
    std::vector<std::vector<Rendering>>& renderings = renderingsAt[s];
    // Every rendering of this scale in one start of the tool, a file each.
    std::vector<vex::test::TextLine> lines;
    for (int row = 0; row < rows.labels.size(); ++row)
      for (const bool dingbat : {false, true})
        for (int pixelSize = 11 * s; pixelSize <= 22 * s; pixelSize += s)
          lines.push_back({homePath() + QStringLiteral("/name-%1-%2-%3-%4.png").arg(s).arg(row).arg(dingbat).arg(pixelSize),
                           QSize(400, 60) * s, QPoint(10, 40) * s, pixelSize, rows.labels[row],
                           dingbat ? dingbats : QStringLiteral("Sans Serif")});
    for (const vex::test::TextLine& line : lines) QFile::remove(line.file);
    const auto drawn = vex::test::drawTextLines(lines);
    ASSERT_TRUE(drawn) << "the text picture tool failed";
    size_t next = 0;
    for (int row = 0; row < rows.labels.size(); ++row) {
      renderings.emplace_back();
      for (const bool dingbat : {false, true}) {
        for (int pixelSize = 11 * s; pixelSize <= 22 * s; pixelSize += s) {
          const vex::test::TextLine& line = lines[next];
          ASSERT_TRUE((*drawn)[next++]) << "the text picture tool failed on " << line.file.toStdString();
          const Ink ink = inkOf(QImage(line.file), [](QRgb p) { return qGray(p) < 128; });
          ASSERT_FALSE(ink.size.isEmpty());
          renderings.back().push_back({dingbat, pixelSize, ink});
          QFile::remove(line.file);
        }
      }
    }
  }

  for (const auto& look : looks) {
    const int s = look.scale;
    SCOPED_TRACE(std::string(look.language) + " at scale " + std::to_string(s));
    const std::vector<std::vector<Rendering>>& renderings = renderingsAt[s];
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
      forgetFirstLaunch();
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
    ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect());
    clickWhenShown(button(kTextIndex));
    std::optional<QRect> palette;
    ASSERT_TRUE(waitFor([&] { return (palette = shownWindowOfSize(QSize(228, 72) * s)).has_value(); }, 15000));
    clickWhenShown(palette->topLeft() + QPoint(75, 43) * s);  // the font field
    std::optional<QRect> fonts;
    ASSERT_TRUE(waitFor([&] { return (fonts = shownWindowOfSize(QSize(150, 140) * s)).has_value(); }, 15000));
    for (int i = 0; i < rows.labels.size(); ++i) {
      const int row = rows.first + i;
      if (row >= 5) break;
      SCOPED_TRACE(rows.labels[i].toStdString());
      // The row's text box: 28-point rows, the name left in 130 x 20 from (10, 2).
      const QRect box(fonts->topLeft() + QPoint(10, 28 * row + 2) * s, QSize(130, 20) * s);
      std::string fault;
      const bool readable = waitFor(
          [&] {
            const Ink shown = inkOf(screen_.grabScreen(box), [](QRgb p) { return qGray(p) >= 128; });
            if (shown.size.isEmpty()) {
              fault = "no name in the row";
              return false;
            }
            // How near the row's width comes to the name's in either face,
            // drawn as high as the row's (the pictures stand about as high as
            // letters, and are a third wider).
            const auto nearest = [&](bool dingbat) {
              int best = 1 << 30, size = 0;
              for (const Rendering& r : renderings[size_t(i)]) {
                if (r.dingbat != dingbat || std::abs(r.ink.size.height() - shown.size.height()) > 2 * s) continue;
                const int distance = std::abs(r.ink.size.width() - shown.size.width());
                if (distance < best) best = distance, size = r.pixelSize;
              }
              return std::make_pair(best, size);
            };
            const auto [uiDistance, uiSize] = nearest(false);
            const auto [dingbatDistance, dingbatSize] = nearest(true);
            fault = "the row's ink " + std::to_string(shown.size.width()) + "x" + std::to_string(shown.size.height()) +
                    " is " + std::to_string(uiDistance) + " px wider or narrower than the name in the UI font (" +
                    std::to_string(uiSize) + " px) and " + std::to_string(dingbatDistance) +
                    " px than the name in the dingbat face (" + std::to_string(dingbatSize) + " px)";
            return uiDistance <= 6 * s && dingbatDistance >= 15 * s;
          },
          15000);
      EXPECT_TRUE(readable) << fault;
    }
  }
  EXPECT_TRUE(residentRunning());
}

// A tip never lies over an open picker: with the palette open under the
// brush button, the tips of the buttons above it (the brush's own too, once
// the pointer has left it and come back) show above the toolbar; with the
// sticker picker open, the sticker tip leaves the picker's title in sight.
TEST_P(PickersEndToEnd, TipsStayClearOfTheOpenPickers) {
  ASSERT_NO_FATAL_FAILURE(openCaptureAndSelect());
  const auto tipOf = [&](int index) -> std::optional<QRect> {
    for (const MappedWindow& w : screen_.mappedTopLevels())
      if (w.geometry.height() == 22 && std::abs(w.geometry.center().x() - button(index).x()) <= 2) return w.geometry;
    return std::nullopt;
  };
  const auto hoverForTip = [&](int index) {
    std::optional<QRect> tip;
    screen_.movePointer(button(index).x(), button(index).y());
    EXPECT_TRUE(waitFor([&] { return (tip = tipOf(index)).has_value(); }, 15000)) << "no tip for button " << index;
    return tip.value_or(QRect());
  };
  // With nothing open the tip shows 6 pt under its button.
  EXPECT_EQ(hoverForTip(kBrushIndex).top(), toolbar_.bottom() + 1 + 6);

  clickAt(button(kBrushIndex));
  std::optional<QRect> palette;
  ASSERT_TRUE(waitFor([&] { return (palette = shownWindowOfSize(QSize(228, 34))).has_value(); }, 15000));
  for (const int index : {kBrushIndex + 1, kBrushIndex}) {
    const QRect tip = hoverForTip(index);
    EXPECT_FALSE(tip.intersects(*palette)) << "tip of button " << index << " over the palette";
    EXPECT_EQ(tip.bottom() + 1 + 6, toolbar_.top()) << "tip of button " << index << " above the toolbar";
  }

  clickAt(button(kStickerIndex));
  std::optional<QRect> stickers;
  ASSERT_TRUE(waitFor([&] { return (stickers = shownWindowOfSize(QSize(176, 136))).has_value(); }, 15000));
  hoverForTip(kStickerIndex + 1);
  const QRect tip = hoverForTip(kStickerIndex);
  EXPECT_FALSE(tip.intersects(*stickers)) << "the sticker tip over the picker's title";
  EXPECT_TRUE(residentRunning());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PickersEndToEnd, vex::test::kAllWindowManagers,
                         vex::test::windowManagerName);

}  // namespace

}  // namespace pickers_e2e_test
