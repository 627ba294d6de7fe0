// The desktop tools' hand-drawn labels as a person reads them on the screen,
// for real: the vexmora binary on a private Xvfb, without a window manager and
// under openbox, in Chinese and English at scale 1 and 2. Each label is a dark
// pill over a plain orange desktop; a label drawn over another merges the two
// pills into one, so the screen shows fewer pills than there are labels.
// - the angle measure: three rays whose labels crowd each other show three
//   pills, each with its text; the hint stays whole, clear of the loupe, with
//   the pointer near the top of the screen (the hint's usual place);
// - the scale ruler: a long and a short segment show both lengths and the
//   total as three pills (the total lay over the short segment's length).
// On a desk of a 1920x1080 monitor with a 3840x2160 one at its right, the
// same on either monitor: the tool covers the pointer's monitor, and its
// labels and hint keep to that monitor's own top and edges.

#include "e2e/vexmora_e2e.h"
#include "e2e/x11_monitors.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace desktop_tool_labels_test {

namespace {

using vex::test::waitFor;

// X keycodes of the letters (evdev positions + 8).
constexpr uint8_t kKeyR = 19 + 8, kKeyM = 50 + 8;
// An orange desktop: no mix of it with the black of the rays or the loupe's
// rings matches the dark pills in every channel, so a line's soft edge never
// joins two pills.
const QColor kDesktop(200, 120, 40);

struct Look {
  const char* language;  // LANGUAGE of the resident: the UI language of a first launch
  int scale;             // QT_SCALE_FACTOR
};
constexpr Look kLooks[] = {{"zh_CN", 1}, {"en_US", 1}, {"zh_CN", 2}, {"en_US", 2}};

// A colour drawn at `alpha` over the plain desktop.
QColor over(double grey, double alpha) {
  const auto mix = [&](int desktop) { return int(std::lround(grey * 255 * alpha + desktop * (1 - alpha))); };
  return QColor(mix(kDesktop.red()), mix(kDesktop.green()), mix(kDesktop.blue()));
}
// The angle measure's hint panel.
const QColor kHintPanel = over(0.098, 0.86);

bool near(QRgb shown, const QColor& colour, int tolerance) {
  return std::abs(qRed(shown) - colour.red()) <= tolerance && std::abs(qGreen(shown) - colour.green()) <= tolerance &&
         std::abs(qBlue(shown) - colour.blue()) <= tolerance;
}

struct Blob {
  QRect bounds;  // in the image
  int pixels = 0;
};

// The 4-connected areas of pixels that pass `test`, of at least `minimum` pixels.
std::vector<Blob> blobs(const QImage& image, const std::function<bool(QRgb)>& test, int minimum) {
  const int w = image.width(), h = image.height();
  std::vector<char> seen(size_t(w) * size_t(h), 0);
  std::vector<Blob> out;
  std::vector<QPoint> stack;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (seen[size_t(y) * w + x] || !test(image.pixel(x, y))) continue;
      Blob blob;
      int left = x, right = x, top = y, bottom = y;
      stack.push_back({x, y});
      seen[size_t(y) * w + x] = 1;
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        ++blob.pixels;
        left = std::min(left, p.x()), right = std::max(right, p.x());
        top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint q = p + d;
          if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h || seen[size_t(q.y()) * w + q.x()]) continue;
          if (!test(image.pixel(q))) continue;
          seen[size_t(q.y()) * w + q.x()] = 1;
          stack.push_back(q);
        }
      }
      blob.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
      if (blob.pixels >= minimum) out.push_back(blob);
    }
  }
  return out;
}

std::string describe(const std::vector<Blob>& found, QPoint origin) {
  std::ostringstream out;
  for (const Blob& b : found)
    out << " " << b.bounds.width() << "x" << b.bounds.height() << "+" << b.bounds.x() + origin.x() << "+"
        << b.bounds.y() + origin.y() << " (" << b.pixels << " px)";
  return out.str();
}

class DesktopToolLabels : public vex::test::VexmoraE2eTest {
 protected:
  void SetUp() override {
    VexmoraE2eTest::SetUp();
    if (HasFatalFailure()) return;
    QImage plain(screen().screenSize(), QImage::Format_RGB32);
    plain.fill(kDesktop);
    ASSERT_TRUE(screen().setRootBackground(plain));
  }

  // A fresh resident in the look; its first-launch settings window closed,
  // since the tools freeze or show the desktop where it stands. On a desk of
  // `monitors` (none: the screen is the one monitor), the tools open on
  // `monitor`, where the pointer rests.
  void startIn(const Look& look, const std::vector<QRect>& monitors = {}, const QRect& monitor = QRect()) {
    if (residentRunning()) {
      stopResident();
      forgetFirstLaunch();
    }
    look_ = look;
    monitor_ = monitor;
    if (!monitors.empty()) {
      ASSERT_TRUE(vex::test::setX11Monitors(monitors)) << "the server made no desk of monitors";
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(look.scale));
    ASSERT_NO_FATAL_FAILURE(startResident());
    if (settingsWindowShown()) {
      ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
    }
    // The pointer rests where no tool draws a label.
    moveTo(QPointF(40, 40));
  }

  // The monitor the tools open on.
  QRect monitor() { return monitor_.isEmpty() ? screenRect() : monitor_; }
  // Points of the tools (the resident's scale, from the monitor's top left) on the screen.
  QPoint onScreen(QPointF points) { return monitor().topLeft() + (points * look_.scale).toPoint(); }
  QSizeF screenInPoints() { return QSizeF(monitor().size()) / look_.scale; }
  void moveTo(QPointF points) {
    const QPoint p = onScreen(points);
    screen().movePointer(p.x() + 1, p.y());
    screen().movePointer(p.x(), p.y());
    screen().sync();
  }

  // A tool's window covers the monitor.
  bool fullScreenWindowOfOurs() {
    for (const vex::test::MappedWindow& w : residentWindows())
      if (w.geometry.contains(monitor())) return true;
    return false;
  }

  // Opens a tool with its hot key (Super+Alt+key) once the resident holds it.
  bool openTool(uint8_t key) {
    const uint8_t super = keys().keycodeForKeysym(0xffeb), alt = keys().keycodeForKeysym(0xffe9);
    return super && alt &&
           vex::test::tapHeldHotKey(screen(), keys(), {super, alt, key}, [&] { return fullScreenWindowOfOurs(); });
  }

  void closeTool() {
    keys().tap({keys().keycodeForKeysym(0xff1b)});
    EXPECT_TRUE(waitFor([&] { return !fullScreenWindowOfOurs(); }, 30000)) << "the tool stayed after Esc";
  }

  // One click at the place, once the pointer is there.
  void clickAt(QPointF points, int button = 1) {
    moveTo(points);
    screen().pressButton(button);
    screen().releaseButton(button);
    screen().sync();
  }

  static bool dark(QRgb p) { return qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100; }
  static bool white(QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; }
  // How many pixels within `radius` screen pixels of the place pass the test.
  int countNear(QPointF points, int radius, const std::function<bool(QRgb)>& test) {
    const QPoint centre = onScreen(points);
    const QImage shown = screen().grabScreen(QRect(centre - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1)));
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) n += test(shown.pixel(x, y));
    return n;
  }
  static bool notDesktop(QRgb p) { return !near(p, kDesktop, 12); }

  // The areas of pixels that pass `pill` in the area (points), each at least
  // `minimumArea` points large.
  std::vector<Blob> pillsIn(const QRectF& area, const std::function<bool(QRgb)>& pill, double minimumArea,
                            QPoint* origin) {
    const QRect rect = QRect(onScreen(area.topLeft()), onScreen(area.bottomRight()) - QPoint(1, 1)).intersected(monitor());
    *origin = rect.topLeft();
    const QImage shown = screen().grabScreen(rect);
    if (shown.isNull()) return {};
    return blobs(shown, pill, int(minimumArea * look_.scale * look_.scale));
  }
  // A label's pill: nearly opaque, so whatever lies under it (the desktop, a
  // ray, an arc) shows only as a slight tint of its dark grey; no soft edge of
  // a black line over the orange desktop is as dark in red and as light in blue.
  static bool labelPill(QRgb p) {
    return std::max({qRed(p), qGreen(p), qBlue(p)}) <= 56 && std::min({qRed(p), qGreen(p), qBlue(p)}) >= 15;
  }
  static bool hintPanel(QRgb p) { return near(p, kHintPanel, 5); }

  // Pixels of a text drawn in a pill: neither the pill nor the desktop.
  int textPixelsIn(const QRect& screenRect) {
    const QImage shown = screen().grabScreen(screenRect);
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb p = shown.pixel(x, y);
        n += !labelPill(p) && !near(p, kDesktop, 24);
      }
    return n;
  }

  // Waits until `labels` holds three label pills apart, each with at least
  // `textPixels` pixels of its text; `fault` tells what was seen last.
  bool threeLabelsApart(const QRectF& labels, int textPixels, std::string& fault) {
    return waitFor(
        [&] {
          QPoint origin;
          const std::vector<Blob> pills = pillsIn(labels, labelPill, 300, &origin);
          fault = "pills:" + describe(pills, origin);
          if (pills.size() != 3) return false;
          for (const Blob& pill : pills)
            if (textPixelsIn(pill.bounds.translated(origin)) < textPixels) {
              fault += " (one without its text)";
              return false;
            }
          return true;
        },
        15000);
  }

  // The angle measure's labels and hint, the scale ruler's labels, in the
  // look and on the monitor the resident started with.
  void checkAngleLabels();
  void checkRulerLabels();

  Look look_{"zh_CN", 1};
  QRect monitor_;
};

// Three rays from one vertex whose labels, each out along its angle's
// bisector, would cover one another; none of the angles' arcs crosses
// another angle's label. Directions in degrees, counter-clockwise from the
// right (the screen's y grows downwards).
constexpr double kRayDegrees[] = {40, 125, 150};

void DesktopToolLabels::checkAngleLabels() {
  const QSizeF size = screenInPoints();
  ASSERT_TRUE(openTool(kKeyM)) << "the angle measure did not open";

  // The pointer near the top, where the hint usually stands: the loupe by
  // the pointer shows, and the hint stands whole beside it.
  for (const QPointF at : {QPointF(size.width() / 2, 40), QPointF(size.width() / 2 - 120, 16),
                           QPointF(size.width() / 2 + 90, 70)}) {
    SCOPED_TRACE("pointer at " + std::to_string(int(at.x())) + "," + std::to_string(int(at.y())));
    moveTo(at);
    // The loupe's white rings beside the pointer.
    const QRectF around(std::max(at.x() - 200, 0.0), 0, 400, 260);
    ASSERT_TRUE(waitFor(
        [&] {
          const QImage shown = screen().grabScreen(
              QRect(onScreen(around.topLeft()), onScreen(around.bottomRight()) - QPoint(1, 1)).intersected(monitor()));
          int ring = 0;
          for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) ring += qGray(shown.pixel(x, y)) >= 235;
          return ring > 200 * look_.scale;
        },
        30000))
        << "no loupe by the pointer";
    // The hint's panel: its parts (the pointer's cross lines cut it) make one
    // band 30 points high, where the desktop shows only at the rounded
    // corners (the loupe over it would show the desktop magnified).
    std::string fault;
    const bool whole = waitFor(
        [&] {
          QPoint origin;
          const std::vector<Blob> parts = pillsIn(QRectF(QPointF(0, 0), size), hintPanel, 300, &origin);
          if (parts.empty()) {
            fault = "no hint shown";
            return false;
          }
          QRect band;
          for (const Blob& part : parts) band |= part.bounds.translated(origin);
          const QImage shown = screen().grabScreen(band);
          int desktop = 0;
          for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) desktop += near(shown.pixel(x, y), kDesktop, 30);
          std::ostringstream out;
          out << "hint " << band.width() << "x" << band.height() << "+" << band.x() << "+" << band.y() << " with "
              << desktop << " pixels of the desktop in it;" << describe(parts, origin);
          fault = out.str();
          return std::abs(band.height() - 30 * look_.scale) <= 2 && band.width() > 200 * look_.scale &&
                 desktop < 100 * look_.scale * look_.scale && textPixelsIn(band) > 100 * look_.scale;
        },
        10000);
    EXPECT_TRUE(whole) << fault;
  }

  // Three rays from a vertex in the lower half: the three angles' labels
  // show as three pills, each with its text.
  const QPointF vertex(size.width() / 2, size.height() * 0.7);
  moveTo(vertex);
  ASSERT_TRUE(waitFor([&] { return countNear(vertex + QPointF(0, 60), 2, notDesktop) > 0; }, 15000))
      << "the pointer's cross lines are not drawn: the tool does not follow the pointer";
  clickAt(vertex);
  // The vertex's dot: a black ring round white (the pointer's cross lines
  // run through its middle).
  ASSERT_TRUE(waitFor(
      [&] {
        return countNear(vertex, 5 * look_.scale, [](QRgb p) { return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40; }) >= 4 &&
               countNear(vertex, 5 * look_.scale, white) >= 1;
      },
      15000))
      << "no vertex where the tool was clicked";
  for (const double degrees : kRayDegrees) {
    const double r = degrees * M_PI / 180;
    const QPointF direction(std::cos(r), -std::sin(r));
    clickAt(vertex + direction * 160);
    // The ray drawn solid near the vertex (the one that follows the pointer is dashed).
    ASSERT_TRUE(waitFor(
        [&] {
          for (int d = 10; d <= 28; ++d)
            if (countNear(vertex + direction * d, 1, dark) == 0) return false;
          return true;
        },
        15000))
        << "no ray at " << degrees << " degrees after its click";
  }
  clickAt(vertex + QPointF(0, 80), 3);  // the right button ends the round
  // The pointer away from the labels, its cross lines too.
  moveTo(QPointF(vertex.x() - 330, vertex.y() + 100));
  const QRectF labels(vertex.x() - 260, vertex.y() - 230, 520, 236);
  std::string fault;
  const bool apart = threeLabelsApart(labels, 40 * look_.scale, fault);
  EXPECT_TRUE(apart) << "three angles, not three labels apart: " << fault;
  closeTool();
}

void DesktopToolLabels::checkRulerLabels() {
  const QSizeF size = screenInPoints();
  ASSERT_TRUE(openTool(kKeyR)) << "the scale ruler did not open";
  // A long level segment and a short one after it: the short one's length
  // stands where the total's label would go.
  const QPointF first(size.width() / 2 - 260, size.height() * 0.55);
  const QPointF anchors[] = {first, first + QPointF(400, 0), first + QPointF(520, 0)};
  for (const QPointF anchor : anchors) {
    clickAt(anchor);
    ASSERT_TRUE(waitFor([&] { return countNear(anchor, 3 * look_.scale, white) >= 6; }, 15000))
        << "no anchor where the ruler was clicked";
  }
  moveTo(QPointF(first.x(), size.height() * 0.85));
  const QRectF labels(first.x() - 60, first.y() - 140, 700, 150);
  std::string fault;
  const bool apart = threeLabelsApart(labels, 30 * look_.scale, fault);
  EXPECT_TRUE(apart) << "two segments and the total, not three labels apart: " << fault;
  closeTool();
}

TEST_P(DesktopToolLabels, AngleLabelsStandApartAndTheHintKeepsClearOfTheLoupe) {
  for (const Look& look : kLooks) {
    SCOPED_TRACE(std::string(look.language) + " at scale " + std::to_string(look.scale));
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    ASSERT_NO_FATAL_FAILURE(checkAngleLabels());
  }
  EXPECT_TRUE(residentRunning());
}

TEST_P(DesktopToolLabels, RulerTotalKeepsClearOfTheSegmentLengths) {
  for (const Look& look : kLooks) {
    SCOPED_TRACE(std::string(look.language) + " at scale " + std::to_string(look.scale));
    ASSERT_NO_FATAL_FAILURE(startIn(look));
    ASSERT_NO_FATAL_FAILURE(checkRulerLabels());
  }
  EXPECT_TRUE(residentRunning());
}

// The desk: a 1920x1080 monitor with a 3840x2160 one at its right (a screen
// of its own, 5760x2160), the tools opened on either, in one look each.
const QRect kSmall(0, 0, 1920, 1080), kLarge(1920, 0, 3840, 2160);

class DesktopToolLabelsOnADesk : public DesktopToolLabels {};

TEST_P(DesktopToolLabelsOnADesk, TheLabelsAndTheHintKeepToTheToolsMonitor) {
  const struct {
    Look look;
    QRect monitor;
  } cases[] = {{{"zh_CN", 1}, kLarge}, {{"en_US", 2}, kSmall}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.look.language) + " at scale " + std::to_string(c.look.scale) + " on the " +
                 (c.monitor == kSmall ? "small" : "large") + " monitor");
    ASSERT_NO_FATAL_FAILURE(startIn(c.look, {kSmall, kLarge}, c.monitor));
    ASSERT_NO_FATAL_FAILURE(checkAngleLabels());
    ASSERT_NO_FATAL_FAILURE(checkRulerLabels());
  }
  EXPECT_TRUE(residentRunning());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopToolLabels, vex::test::kAllWindowManagers,
                         vex::test::windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopToolLabelsOnADesk, vex::test::kAllWindowManagers,
                         vex::test::windowManagerName);

}  // namespace

}  // namespace desktop_tool_labels_test
