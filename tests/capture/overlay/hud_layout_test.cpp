#include "capture/overlay/hud/mode_indicator_layout.h"
#include "capture/overlay/hud/capture_window_roles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hud_layout_test {

using namespace vex::capture;
using Kind = ModeIndicatorLayer::Kind;

namespace {

TEST(ModeIndicatorLayout, ToastIsCentredOnTheFullFrame) {
  EXPECT_EQ(toastLayout(QRectF(0, 0, 1920, 1080), 196, 36, 14).windowFrame, QRectF(862, 522, 196, 36));
  EXPECT_EQ(toastLayout(QRectF(1920, 0, 1280, 720), 184, 36, 10).windowFrame, QRectF(2468, 342, 184, 36));
  EXPECT_EQ(toastLayout(QRectF(0, 0, 1920, 1080), 184, 36, 10).cornerRadius, 10);
}

TEST(ModeIndicatorLayout, ANoticeFitsItsTextAndWrapsPastTheWidestItMayBe) {
  // Text width, line height 18, minimum 196 x 36, at most 640.
  struct { double text; double width; double height; } cases[] = {
      {60, 196, 36},    // short: the plain toast's size
      {300, 340, 36},   // one line, 20 each side
      {600, 640, 36},   // just fits
      {601, 640, 74},   // one more pixel: wrapped (2 lines + 1 spare)
      {1500, 640, 92},  // 3 lines + 1 spare
  };
  for (auto c : cases) {
    const NoticeSize size = noticeSize(c.text, 18, 196, 36, 640);
    EXPECT_EQ(size.width, c.width) << c.text;
    EXPECT_EQ(size.height, c.height) << c.text;
  }
  // A screen narrower than the toast still gets the whole toast.
  EXPECT_EQ(noticeSize(900, 18, 196, 36, 100).width, 196);
}

// A notice's text breaks between words only, at the largest font size (15
// down to 11) at which every line fits beside the padding; a word longer than
// a line even at 11 is the only thing broken inside. Here a character is half
// the font size wide and a line 1.2 of it high.
TEST(ModeIndicatorLayout, ANoticeBreaksBetweenWordsOrShrinksItsText) {
  const auto breaker = [](const QString& text) {
    return [text](double size, double room, bool betweenWordsOnly) {
      const double each = 0.5 * size;
      std::vector<NoticeLine> lines;
      QString line;
      const auto flush = [&] {
        if (!line.isEmpty()) lines.push_back({line, line.size() * each});
        line.clear();
      };
      for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (joined.size() * each <= room || line.isEmpty()) {
          line = joined;
        } else {
          flush();
          line = word;
        }
        if (!betweenWordsOnly)
          while (line.size() * each > room) {
            const int fits = std::max(1, int(room / each));
            lines.push_back({line.left(fits), fits * each});
            line = line.mid(fits);
          }
      }
      flush();
      return lines;
    };
  };
  const auto lineHeight = [](double size) { return 1.2 * size; };
  const QString words = QStringLiteral("Save failed: could not write the file into the chosen folder because the "
                                       "disk refuses writes: Read-only file system");
  struct Case {
    const char* name;
    QString text;
    double fontSize;
    QStringList lines;
    double width, height;
  } cases[] = {
      {"short: the plain toast", QStringLiteral("Save failed"), 15, {QStringLiteral("Save failed")}, 196, 36},
      {"long: broken between words at 15",
       words,
       15,
       {QStringLiteral("Save failed: could not write the file into the chosen folder because the disk"),
        QStringLiteral("refuses writes: Read-only file system")},
       618,
       56},
      {"one word too long at 15: shrunk until it fits",
       QString(100, QLatin1Char('x')),
       12,
       {QString(100, QLatin1Char('x'))},
       640,
       36},
      {"one word too long even at 11: broken there",
       QString(130, QLatin1Char('y')),
       11,
       {QString(109, QLatin1Char('y')), QString(21, QLatin1Char('y'))},
       640,
       47},
  };
  for (const Case& c : cases) {
    const NoticeText fitted = fitNoticeText(breaker(c.text), lineHeight, 196, 36, 640);
    EXPECT_EQ(fitted.fontSize, c.fontSize) << c.name;
    QStringList shown;
    for (const NoticeLine& l : fitted.lines) shown << l.text;
    EXPECT_EQ(shown, c.lines) << c.name;
    EXPECT_DOUBLE_EQ(fitted.size.width, c.width) << c.name;
    EXPECT_DOUBLE_EQ(fitted.size.height, c.height) << c.name;
  }
}

TEST(ModeIndicatorLayout, ANoticeStaysLongerTheLongerItsText) {
  struct { std::u16string text; int milliseconds; } cases[] = {
      {u"", 4000},
      {std::u16string(8, u'a'), 4000},
      // 2 s to turn to it, then 60 ms a Latin letter, as every notice.
      {std::u16string(50, u'a'), 5000},
      {std::u16string(100, u'a'), 8000},
      // A Chinese character holds about as much as three Latin letters.
      {std::u16string(30, u'保') + std::u16string(70, u'a'), 2000 + 30 * 200 + 70 * 60},
      // A line break costs nothing.
      {std::u16string(30, u'保') + u"\n" + std::u16string(20, u'a'), 2000 + 30 * 200 + 20 * 60},
      {std::u16string(1000, u'a'), 15000},
      {std::u16string(100, u'保'), 15000},
  };
  for (const auto& c : cases) EXPECT_EQ(noticeMilliseconds(c.text), c.milliseconds) << c.text.size();
}

TEST(ModeIndicatorLayout, ListRowsShrinkToTenAndStopAtTwentyTwo) {
  struct { double height; int n; double row; } cases[] = {
      {1040, 3, 22}, {1040, 40, 22}, {1040, 100, 10}, {300, 20, 13}, {100, 10, 10}, {40, 1, 10}, {0, 1, 10},
  };
  for (auto c : cases) EXPECT_EQ(selectionListRowHeight(c.height, c.n), c.row) << c.height << " / " << c.n;
}

TEST(ModeIndicatorLayout, ListHighlightsAndChecksTheChosenRow) {
  ModeIndicatorLayout l = selectionListLayout(QRectF(0, 0, 1920, 1040), {"默认", "工作", "临时"}, 1);
  EXPECT_EQ(l.windowFrame, QRectF(862, 479, 196, 82));
  EXPECT_EQ(l.cornerRadius, 12);
  ASSERT_EQ(l.layers.size(), 4u);
  EXPECT_EQ(l.layers[0].kind, Kind::Text);
  EXPECT_EQ(l.layers[0].frame, QRectF(16, 52, 164, 22));
  EXPECT_EQ(l.layers[0].text, QStringLiteral("    默认"));
  EXPECT_EQ(l.layers[0].color, QColor(Qt::white));
  EXPECT_EQ(l.layers[1].kind, Kind::Highlight);
  EXPECT_EQ(l.layers[1].frame, QRectF(8, 31, 180, 20));
  EXPECT_EQ(l.layers[1].cornerRadius, 5);
  EXPECT_EQ(l.layers[2].frame, QRectF(16, 30, 164, 22));
  EXPECT_EQ(l.layers[2].text, QStringLiteral("✓  工作"));
  EXPECT_EQ(l.layers[2].color, kModeIndicatorDarkText);
  EXPECT_TRUE(l.layers[2].elide);
  EXPECT_EQ(l.layers[3].frame, QRectF(16, 8, 164, 22));

  EXPECT_TRUE(selectionListLayout(QRectF(0, 0, 100, 100), {"a"}, 1).layers.empty());
  EXPECT_TRUE(selectionListLayout(QRectF(0, 0, 100, 100), {}, 0).layers.empty());
}

TEST(ModeIndicatorLayout, GuideDrawsKeyCapsJoinedByPlusSigns) {
  auto sevenPerChar = [](const QString& s) { return 7.0 * s.size(); };
  ModeIndicatorLayout l = usageGuideLayout(QRectF(0, 0, 1920, 1040), {"截图", "复制"}, {"Ctrl+Shift+A", ""},
                                           sevenPerChar);
  EXPECT_EQ(l.windowFrame, QRectF(780, 952, 360, 76));
  ASSERT_EQ(l.layers.size(), 10u);
  struct { Kind kind; QRectF frame; QString text; } expected[] = {
      {Kind::KeyCap, QRectF(18, 42, 40, 20), ""},      {Kind::Text, QRectF(18, 42, 40, 20), "Ctrl"},
      {Kind::Text, QRectF(58, 38, 14, 28), "+"},       {Kind::KeyCap, QRectF(72, 42, 47, 20), ""},
      {Kind::Text, QRectF(72, 42, 47, 20), "Shift"},   {Kind::Text, QRectF(119, 38, 14, 28), "+"},
      // A one-letter key still gets a cap 20 wide.
      {Kind::KeyCap, QRectF(133, 42, 20, 20), ""},     {Kind::Text, QRectF(133, 42, 20, 20), "A"},
      {Kind::Text, QRectF(163, 38, 179, 28), "截图"},
      // No shortcut: the description starts at 18.
      {Kind::Text, QRectF(18, 10, 324, 28), "复制"},
  };
  for (size_t i = 0; i < l.layers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l.layers[i].kind, expected[i].kind);
    EXPECT_EQ(l.layers[i].frame, expected[i].frame);
    if (expected[i].kind == Kind::Text) { EXPECT_EQ(l.layers[i].text, expected[i].text); }
  }
  EXPECT_TRUE(l.layers[1].bold);
  EXPECT_EQ(l.layers[1].color, kModeIndicatorDarkText);
  EXPECT_EQ(l.layers[8].fontSize, 14);
  // Fewer shortcuts than descriptions: the rows without one have no caps.
  EXPECT_EQ(usageGuideLayout(QRectF(0, 0, 800, 600), {"a", "b"}, {}, sevenPerChar).layers.size(), 2u);
}

// A 1920 x 1080 screen, a 360 x 160 guide: where it goes around a toolbar
// (and its picker) under selections at the bottom, middle and top.
TEST(ModeIndicatorLayout, GuideLeavesTheToolbarAndPickersVisible) {
  const QRectF screen(0, 0, 1920, 1080);
  const QSizeF guide(360, 160);
  const QPointF bottomCentre(780, 1080 - 12 - 160), topCentre(780, 12), bottomLeft(12, 908);
  struct Row {
    const char* name;
    std::vector<QRectF> keepClear;
    QRectF selection;
    std::optional<QPointF> origin;
  };
  const Row rows[] = {
      {"nothing near the bottom", {QRectF(800, 400, 500, 44)}, QRectF(700, 100, 600, 290), bottomCentre},
      {"toolbar at the bottom centre", {QRectF(700, 1000, 500, 44)}, QRectF(600, 500, 700, 490), topCentre},
      {"selection covering the lower half", {QRectF(700, 1000, 500, 44)}, QRectF(0, 540, 1920, 450), topCentre},
      {"toolbar and picker at the top, selection at the bottom",
       {QRectF(700, 60, 500, 44), QRectF(700, 104, 300, 200)}, QRectF(600, 600, 700, 480), bottomLeft},
      {"selection everywhere: no guide, as nothing is free", {QRectF(700, 1000, 500, 44)}, screen, std::nullopt},
      {"toolbar across every place: no guide",
       {QRectF(0, 0, 1920, 200), QRectF(0, 880, 1920, 200), QRectF(0, 400, 1920, 300)}, QRectF(), std::nullopt},
  };
  for (const Row& r : rows) {
    const std::optional<QPointF> origin = usageGuideOrigin(screen, guide, {r.keepClear, {r.selection}});
    EXPECT_EQ(origin, r.origin) << r.name;
    if (!origin) continue;
    for (const QRectF& kept : r.keepClear) EXPECT_FALSE(QRectF(*origin, guide).intersects(kept)) << r.name;
    EXPECT_FALSE(QRectF(*origin, guide).intersects(r.selection)) << r.name;
    EXPECT_TRUE(screen.contains(QRectF(*origin, guide))) << r.name;
  }
}

// A monitor of 640 x 360 points (1280 x 720 at scale 2): the guide lies whole
// on it or not at all, and a toast stays centred until a control takes the
// middle, then goes to a free place, and hides where there is none.
TEST(ModeIndicatorLayout, HintsLieWholeOnASmallMonitorOrHide) {
  const QRectF monitor(1920, 0, 640, 360);  // a second monitor, right of the first
  struct Guide {
    const char* name;
    QSizeF size;
    std::vector<QRectF> keepClear;
    std::optional<QPointF> origin;
  };
  const Guide guides[] = {
      {"fits at the bottom centre", {360, 160}, {}, QPointF(1920 + 140, 360 - 12 - 160)},
      {"toolbar of two rows at the bottom: the top centre", {360, 160}, {QRectF(1920 + 140, 250, 360, 72)},
       QPointF(1920 + 140, 12)},
      {"taller than the monitor: none", {360, 361}, {}, std::nullopt},
      {"wider than the monitor: none", {650, 100}, {}, std::nullopt},
      {"toolbar in the middle and a tall guide: none", {360, 180}, {QRectF(1920 + 140, 150, 360, 72)}, std::nullopt},
  };
  for (const Guide& g : guides) {
    const std::optional<QPointF> origin = usageGuideOrigin(monitor, g.size, {g.keepClear, {}});
    EXPECT_EQ(origin, g.origin) << g.name;
    if (origin) { EXPECT_TRUE(monitor.contains(QRectF(*origin, g.size))) << g.name; }
  }
  const QSizeF toast(196, 36);
  struct Toast {
    const char* name;
    std::vector<QRectF> keepClear;
    std::optional<QPointF> origin;
  };
  const Toast toasts[] = {
      {"centred", {QRectF(1920 + 140, 250, 360, 72)}, QPointF(1920 + 222, 162)},
      {"the toolbar in the middle: the bottom centre", {QRectF(1920 + 140, 150, 360, 72)},
       QPointF(1920 + 222, 360 - 12 - 36)},
      {"controls everywhere: none", {QRectF(1920, 0, 640, 360)}, std::nullopt},
  };
  for (const Toast& t : toasts)
    EXPECT_EQ(centredHintOrigin(monitor, monitor, toast, t.keepClear), t.origin) << t.name;
}

// A description longer than its row wraps in the row, which grows by a line,
// instead of shrinking its font; short rows keep their height of 28.
TEST(ModeIndicatorLayout, ALongGuideDescriptionWrapsInATallerRow) {
  const QRectF visible(0, 0, 1920, 1080);
  const auto measure = [](const QString& text) { return 8.0 * text.size(); };
  const QStringList descriptions{QStringLiteral("Short"), QStringLiteral("Adjust annotation opacity (min 30%) now")};
  const ModeIndicatorLayout layout =
      usageGuideLayout(visible, descriptions, {QStringLiteral("A"), QStringLiteral("Ctrl+Wheel")}, measure, measure);
  EXPECT_EQ(layout.windowFrame.height(), 28 + 45 + 20);
  std::vector<ModeIndicatorLayer> texts;
  for (const ModeIndicatorLayer& layer : layout.layers)
    if (layer.kind == Kind::Text && layer.text.size() > 1 && layer.text != QStringLiteral("Ctrl") &&
        layer.text != QStringLiteral("Wheel"))
      texts.push_back(layer);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_FALSE(texts[0].wrap);
  EXPECT_EQ(texts[0].frame.height(), 28);
  EXPECT_TRUE(texts[1].wrap);
  EXPECT_EQ(texts[1].frame.height(), 45);
  EXPECT_EQ(texts[1].fontSize, 14) << "the font of its neighbours";
  // Without a description measure the rows keep the design's 28.
  EXPECT_EQ(usageGuideLayout(visible, descriptions, {}, measure).windowFrame.height(), 2 * 28 + 20);
}

// A passive hint takes the first of its places that lies inside its monitor
// and covers none of our other windows, or none at all.
TEST(CaptureWindowRoles, AHintTakesTheFirstFreePlaceInsideItsMonitor) {
  const QRectF monitor(0, 0, 1920, 1080);
  const QRectF bottom(780, 628, 360, 440), top(780, 12, 360, 440), outside(1700, 12, 360, 440);
  const QRectF toolbar(316, 610, 684, 36);
  struct Case {
    const char* name;
    std::vector<QRectF> places;
    std::vector<QRectF> taken;
    std::optional<QRectF> chosen;
  } cases[] = {
      {"the usual place when free", {bottom, top}, {}, bottom},
      {"the next one off the toolbar", {bottom, top}, {toolbar}, top},
      {"never past the monitor's edge", {outside, bottom}, {}, bottom},
      {"none when every place covers a control", {bottom}, {toolbar}, std::nullopt},
      {"empty frames of hidden windows count for nothing", {bottom}, {QRectF()}, bottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(firstFreePlace(c.places, monitor, c.taken), c.chosen);
  }
}

}  // namespace

}  // namespace hud_layout_test
