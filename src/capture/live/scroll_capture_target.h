#pragma once
// Where a scrolling capture aims: the region's centre as a display point and a
// root pixel, the region in root pixels, and the process whose window lies
// under the centre (never ours).

#include "platform/screen/window_list.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace vex::capture {

struct LongCaptureTarget {
  QPointF displayPoint;   // global display coordinates, y down
  QPoint rootPixel;       // the same point in root-window pixels
  QRect rootRegion;       // the region in root-window pixels
  int32_t processIdentifier = 0;  // 0 when no window of another process is there
  platform::WindowHandle window;  // that process's window there
};

// The region is in global screen points (y up from the primary screen's bottom).
// Our own windows are told apart by their process.
LongCaptureTarget longCaptureTargetForRegion(const QRectF& region);

// The owner of the front-most window (front to back list) of another process,
// at the normal layer, not transparent, that contains the root pixel; 0 for none.
int32_t windowOwnerAtPoint(const std::vector<platform::WindowListEntry>& windows, int32_t ownProcess, QPoint rootPixel);
// The same window's entry; nullptr for none.
const platform::WindowListEntry* windowEntryAtPoint(const std::vector<platform::WindowListEntry>& windows,
                                                    int32_t ownProcess, QPoint rootPixel);

}  // namespace vex::capture
