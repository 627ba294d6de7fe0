// The toolbar's usage guide read as a person reads it, for real: the vexmora
// binary on a private Xvfb, without a window manager and under openbox, in
// Chinese and English at scale 1 and 2. The arrow tool's guide holds a long
// description ("Adjust annotation opacity (min 30%)"); where it is too long
// for its row it wraps onto a second line in the size of its neighbours, so
// every line of the guide's text stands about as tall as the others (a text
// shrunk to fit its row shows as a shorter line).

#include "e2e/vexmora_e2e.h"
#include "platform/data/user_defaults.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace usage_guide_text_test {

namespace {

using namespace vex::test;

struct Look {
  const char* language;  // LANGUAGE of the resident: the UI language of a first launch
  int scale;             // QT_SCALE_FACTOR
};
constexpr Look kLooks[] = {{"zh_CN", 1}, {"en_US", 1}, {"zh_CN", 2}, {"en_US", 2}};

// The arrow tool's guide: four rows (drag, wheel, Alt+wheel, X).
constexpr int kArrowGuideRows = 4;

bool lit(QRgb p) { return qRed(p) >= 170 && qGreen(p) >= 170 && qBlue(p) >= 170; }

struct Area {
  QRect bounds;
  int pixels = 0;
};

// The 8-connected areas of light pixels.
std::vector<Area> lightAreas(const QImage& image) {
  const int w = image.width(), h = image.height();
  std::vector<char> seen(size_t(w) * size_t(h), 0);
  std::vector<Area> out;
  std::vector<QPoint> stack;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (seen[size_t(y) * w + x] || !lit(image.pixel(x, y))) continue;
      Area area;
      QRect bounds(x, y, 1, 1);
      stack.push_back({x, y});
      seen[size_t(y) * w + x] = 1;
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        ++area.pixels;
        bounds |= QRect(p, QSize(1, 1));
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h || seen[size_t(q.y()) * w + q.x()]) continue;
            if (!lit(image.pixel(q))) continue;
            seen[size_t(q.y()) * w + q.x()] = 1;
            stack.push_back(q);
          }
      }
      area.bounds = bounds;
      out.push_back(area);
    }
  }
  return out;
}

// The guide's lines of white text, top to bottom, each as the rows its ink
// spans: the key caps (light boxes) left out, the glyphs grouped by the rows
// they share.
std::vector<QRect> textLines(const QImage& guide, int scale) {
  std::vector<QRect> glyphs;
  for (const Area& area : lightAreas(guide)) {
    const bool keyCap = area.bounds.height() >= 16 * scale &&
                        area.pixels >= area.bounds.width() * area.bounds.height() / 2;
    if (!keyCap) glyphs.push_back(area.bounds);
  }
  std::sort(glyphs.begin(), glyphs.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
  std::vector<QRect> lines;
  for (const QRect& glyph : glyphs) {
    if (!lines.empty() && glyph.top() <= lines.back().bottom()) {
      lines.back() |= glyph;
    } else {
      lines.push_back(glyph);
    }
  }
  return lines;
}

std::string describe(const std::vector<QRect>& lines) {
  std::ostringstream out;
  for (const QRect& l : lines) out << " " << l.width() << "x" << l.height() << "+" << l.x() << "+" << l.y();
  return out.str();
}

class UsageGuideText : public VexmoraE2eTest {};

TEST_P(UsageGuideText, LongDescriptionsWrapInTheSizeOfTheirNeighbours) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  for (const Look& look : kLooks) {
    SCOPED_TRACE(std::string(look.language) + " at scale " + std::to_string(look.scale));
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
      forgetFirstLaunch();
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(look.scale));
    // The guide is a setting a new user turns on first.
    vex::platform::UserDefaults defaults(environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                                         QStringLiteral("/com.vexmora.Vexmora/defaults.plist"));
    ASSERT_TRUE(defaults.setBool(QStringLiteral("ToolbarUsageGuideEnabled"), true));
    ASSERT_NO_FATAL_FAILURE(startResident());

    const QSize size = screen().screenSize();
    const QRect selection(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 3);
    screen().movePointer(selection.x(), selection.y());
    ASSERT_TRUE(openCapture());
    drag(selection);
    const std::optional<MappedWindow> toolbar = toolbarWindow();
    ASSERT_TRUE(toolbar) << "no toolbar";
    ASSERT_TRUE(clickToolbarAction("arrow"));
    // The pointer in the middle of the selection, away from the guide.
    screen().movePointer(selection.center().x(), selection.center().y());
    const std::optional<MappedWindow> guide = waitForResidentWindow([&](const MappedWindow& w) {
      return w.geometry.width() == 360 * look.scale && w.geometry != toolbar->geometry &&
             screenRect().contains(w.geometry);
    });
    ASSERT_TRUE(guide) << "no usage guide";

    std::vector<QRect> lines;
    std::string fault;
    const bool even = waitFor(
        [&] {
          // The guide as it stands now: it moves off a control that shows
          // or moves after it.
          std::optional<QRect> place;
          for (const MappedWindow& w : residentWindows())
            if (w.geometry.width() == 360 * look.scale && w.geometry != toolbar->geometry &&
                screenRect().contains(w.geometry))
              place = w.geometry;
          if (!place) {
            fault = "the guide has gone";
            return false;
          }
          const QImage shown = screen().grabScreen(*place);
          if (shown.isNull()) return false;
          lines = textLines(shown, look.scale);
          fault = "lines:" + describe(lines);
          if (int(lines.size()) < kArrowGuideRows) return false;
          int tallest = 0;
          for (const QRect& line : lines) tallest = std::max(tallest, line.height());
          // Glyphs of one size: a line without capitals or descenders stands
          // a little lower; a smaller font much lower.
          for (const QRect& line : lines)
            if (line.height() * 10 < tallest * 6 || line.height() < 8 * look.scale) {
              fault += " (a line much lower than the tallest)";
              return false;
            }
          return true;
        },
        15000);
    EXPECT_TRUE(even) << fault;
    if (QString::fromLatin1(look.language).startsWith(QStringLiteral("en"))) {
      // The opacity row's description is longer than its room in English.
      EXPECT_GT(int(lines.size()), kArrowGuideRows) << "the long description did not wrap:" << describe(lines);
    }
  }
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, UsageGuideText, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace usage_guide_text_test
