/*
 * Maps a rectangle of Qt's desktop to global pixels through the one screen that overlaps it most.
 * The grabber's method collects the geometry and pixel ratio of the screens, the overlap search
 * picks one, and the rectangle is scaled about that screen's top-left corner. Input that is empty,
 * not finite or on no screen ends as an empty rectangle or nullopt.
 */
#include "platform/screen/screen_grab_geometry.h"

#include "platform/screen/screen_grab.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

namespace vex::platform {
namespace {

bool finiteRect(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

int clampToInt(long long v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(v);
}

}  // namespace

// 2.5 gives 3 and -2.5 gives -3. The limit lies below the largest long long, about 9.22e18,
// because llround has no specified result for values outside the type's range.
long long roundHalfAwayFromZero(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr double limit = 9.0e18;
  if (value > limit) return (long long)limit;
  if (value < -limit) return -(long long)limit;
  return std::llround(value);  // llround rounds halves away from zero
}

// A ratio outside 1 to 4 is replaced by 1, not moved to the nearest bound: 0.5 and 5 both give 1.
double sanitizedBackingScale(double reported) {
  return std::isfinite(reported) && reported >= 1.0 && reported <= 4.0 ? reported : 1.0;
}

std::optional<size_t> indexOfLargestOverlap(const std::vector<QRectF>& frames, const QRectF& rect) {
  std::optional<size_t> best;
  double bestArea = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    QRectF overlap = frames[i].intersected(rect);
    double area = overlap.isValid() ? overlap.width() * overlap.height() : 0.0;
    // Strictly greater, so the earlier screen wins a tie, and one that merely touches the
    // rectangle, with area 0, is not chosen.
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  return best;
}

QRect globalPixelRectThroughScreen(const QRectF& rect, const ScreenPixelLayout& screen) {
  if (!finiteRect(rect) || !finiteRect(screen.geometry) || rect.width() <= 0 || rect.height() <= 0) return {};
  const double scale = sanitizedBackingScale(screen.devicePixelRatio);
  const QPointF origin = screen.geometry.topLeft();
  // Only the distance from the screen's corner is scaled, the corner itself stays: with the corner
  // at 1920 and a ratio of 2, x 2020 becomes 1920 + 100 * 2 = 2120.
  const double x = origin.x() + (rect.x() - origin.x()) * scale;
  const double y = origin.y() + (rect.y() - origin.y()) * scale;
  return QRect(clampToInt(roundHalfAwayFromZero(x)), clampToInt(roundHalfAwayFromZero(y)),
               clampToInt(std::max(1LL, roundHalfAwayFromZero(rect.width() * scale))),
               clampToInt(std::max(1LL, roundHalfAwayFromZero(rect.height() * scale))));
}

std::optional<QRect> globalPixelRectThroughScreens(const std::vector<ScreenPixelLayout>& screens,
                                                   const QRectF& qtGlobalRect) {
  std::vector<QRectF> frames;
  frames.reserve(screens.size());
  for (const ScreenPixelLayout& screen : screens) frames.push_back(screen.geometry);
  // The frames keep the order of the screens, so the index is good for both lists.
  const auto index = indexOfLargestOverlap(frames, qtGlobalRect);
  if (!index) return std::nullopt;
  const QRect pixels = globalPixelRectThroughScreen(qtGlobalRect, screens[*index]);
  if (pixels.isEmpty()) return std::nullopt;
  return pixels;
}

QRect globalPixelRectOfScreen(const ScreenPixelLayout& screen) {
  // The corner maps to itself and the size is scaled: 1920 x 1080 at 1.5 gives 2880 x 1620.
  return globalPixelRectThroughScreen(screen.geometry, screen);
}

// The toolkit lays out every screen this way, whatever the server.
std::optional<QRect> ScreenGrabber::globalPixelRectFor(const QRectF& globalRect) const {
  // The cast also fails when there is no application object or only a core one, and then there are
  // no screens to read.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  std::vector<ScreenPixelLayout> screens;
  for (QScreen* screen : QGuiApplication::screens())
    screens.push_back({QRectF(screen->geometry()), screen->devicePixelRatio()});
  return globalPixelRectThroughScreens(screens, globalRect);
}

}  // namespace vex::platform
