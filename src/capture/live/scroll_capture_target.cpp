/*
 * Finds what a scrolling capture acts on: the region in root pixels, its centre and the window
 * there. The region is converted first, because the window search tests that centre. Without a
 * window list or a match, the target's process and window keep their defaults.
 */
#include "capture/live/scroll_capture_target.h"

#include "capture/grab/screen_capture.h"
#include "platform/backend/display_backend.h"
#include "platform/screen/coordinate_spaces.h"

#include <unistd.h>

#include <cmath>

namespace vex::capture {

// The first match in list order wins. The result points into `windows`, so it is valid only while
// that vector lives unchanged.
const platform::WindowListEntry* windowEntryAtPoint(const std::vector<platform::WindowListEntry>& windows,
                                                    int32_t ownProcess, QPoint p) {
  for (const auto& w : windows) {
    if (w.processIdentifier <= 0 || w.processIdentifier == ownProcess) continue;
    if (w.layer != platform::kNormalWindowLayer || !(w.opacity > 0.01)) continue;
    // Right and bottom edges are exclusive: x 100 with width 50 holds 100 to 149, so adjoining
    // windows never both match.
    if (p.x() >= w.x && p.y() >= w.y && p.x() < w.x + w.width && p.y() < w.y + w.height) return &w;
  }
  return nullptr;
}

int32_t windowOwnerAtPoint(const std::vector<platform::WindowListEntry>& windows, int32_t ownProcess, QPoint p) {
  const platform::WindowListEntry* w = windowEntryAtPoint(windows, ownProcess, p);
  return w ? w->processIdentifier : 0;
}

LongCaptureTarget longCaptureTargetForRegion(const QRectF& region) {
  LongCaptureTarget t;
  const QRectF primary = platform::primaryScreenGeometry();
  t.displayPoint = platform::screenPointToDisplayPoint(region.center(), primary.height());
  if (const auto content = shareableContentWithCache()) {
    if (const auto pixels = rootPixelRectForScreenRect(*content, region)) {
      t.rootRegion = QRect(pixels->x, pixels->y, pixels->width, pixels->height);
    }
  }
  if (t.rootRegion.isEmpty()) {
    // No display list: points are pixels.
    const QRectF qt = platform::screenRectToQtGlobal(region, primary);
    // Rounds outward, keeping partly covered pixels: 10.4 to 20.2 becomes 10 to 21.
    t.rootRegion = qt.toAlignedRect();
  }
  t.rootPixel = QPoint(t.rootRegion.x() + t.rootRegion.width() / 2, t.rootRegion.y() + t.rootRegion.height() / 2);
  if (const auto windows = platform::displayBackend().onScreenWindows()) {
    if (const platform::WindowListEntry* w = windowEntryAtPoint(*windows, int32_t(getpid()), t.rootPixel)) {
      t.processIdentifier = w->processIdentifier;
      t.window = w->window;
    }
  }
  return t;
}

}  // namespace vex::capture
