#pragma once
// The whiteboard's viewport: annotations live in document points, shown at
// view = document × scale + offset. The zoom about the pointer, the pan of the
// source drag, the choice and clamping of the source region, and the size of
// the visible-whiteboard image are plain maths here; the capture view owns the
// state and draws it.

#include <cstdint>
#include <optional>

#include "annotation/hit_testing/annotation_hit_testing_plane.h"

namespace vex::annotation {

inline constexpr double kWhiteboardMinimumScale = 0.05;
inline constexpr double kWhiteboardMaximumScale = 8.0;
inline constexpr double kWhiteboardZoomStepFactor = 1.1;
// Trackpad deltas are divided by this before they reach the zoom.
inline constexpr double kWhiteboardPreciseDeltaDivisor = 12.0;
inline constexpr uint32_t kWhiteboardDarkBackground = 0xFF000000u;
inline constexpr uint32_t kWhiteboardLightBackground = 0xFFFFFFFFu;

struct WhiteboardViewport {
  double scale = 1.0;             // whiteboardScale
  PlanePoint offset;              // whiteboardViewportOffset: view point of the document origin
  double wheelAccumulator = 0.0;  // whiteboardWheelAccumulator
  bool draggingSource = false;    // draggingWhiteboardSource
  PlanePoint dragStart;           // whiteboardDragStart (view point)
  PlanePoint dragStartOffset;     // whiteboardDragStartViewportOffset
};

PlanePoint whiteboardDocumentPointForViewPoint(const WhiteboardViewport& viewport, PlanePoint viewPoint);
PlanePoint whiteboardViewPointForDocumentPoint(const WhiteboardViewport& viewport, PlanePoint documentPoint);
PlaneRect whiteboardViewRectForDocumentRect(const WhiteboardViewport& viewport, const PlaneRect& documentRect);

// Both standardised; the zero rect when either is empty or they do not meet;
// otherwise their intersection, grown to at least min(bounds side, 2) on each
// axis and moved back inside the bounds.
PlaneRect clampRectIntoBounds(const PlaneRect& rect, const PlaneRect& bounds);

// A selection covering the whole view (within 1 pt on every edge) is no
// whiteboard region: the user meant a window, not the screen.
bool rectCoversWholeView(const PlaneRect& rect, const PlaneRect& viewBounds);

// The region a whiteboard is set up from, in view points, already clamped
// into the view: the highlighted rect, else the window under the pointer,
// else the selection (unless it covers the whole view); each only when at
// least 2 × 2 pt. None when no candidate qualifies.
std::optional<PlaneRect> whiteboardRegionForSetup(const PlaneRect& highlightedRect,
                                                  const std::optional<PlaneRect>& windowUnderPointer,
                                                  const PlaneRect& selectedRect, const PlaneRect& viewBounds);

// Fresh viewport state of a newly configured whiteboard and its background.
WhiteboardViewport freshWhiteboardViewport();
uint32_t whiteboardBackgroundColorForAppearance(bool dark);

enum class WhiteboardZoomResult {
  Unchanged,  // taken, but the travel made no whole step or the scale is at its limit
  Zoomed,     // scale and offset changed
};
// Zooms by whole steps of 1.1 about `viewPoint` (which keeps its document
// point); `delta` in wheel lines. Travel that reverses drops the fraction left
// over. The caller checks that a whiteboard with an image is configured.
WhiteboardZoomResult zoomWhiteboardAtPoint(WhiteboardViewport& viewport, PlanePoint viewPoint, double delta);

// The source drag (pan). Begin records the pointer and offset; update answers
// whether the offset changed; finish makes a last update and ends the drag.
void beginWhiteboardSourceDrag(WhiteboardViewport& viewport, PlanePoint viewPoint);
bool updateWhiteboardSourceDrag(WhiteboardViewport& viewport, PlanePoint viewPoint);
bool finishWhiteboardSourceDrag(WhiteboardViewport& viewport, PlanePoint viewPoint);

// Transform that makes a content layer scaling about its anchor (ax, ay of
// bounds B) map every point to document × scale + offset: scale s and
// translation ((s − 1)(B.minX + B.width·ax) + o.x, (s − 1)(B.minY + B.height·ay) + o.y).
struct WhiteboardLayerTransform {
  double scale = 1.0;
  double translateX = 0.0;
  double translateY = 0.0;
};
WhiteboardLayerTransform whiteboardLayerTransform(const WhiteboardViewport& viewport, const PlaneRect& layerBounds,
                                                  double anchorX, double anchorY);

// The image of the visible whiteboard: bitmap size and where the source image
// goes in it (bitmap coordinates with the origin at the bottom-left, y up).
struct WhiteboardImagePlan {
  int pixelWidth = 0;
  int pixelHeight = 0;
  double pixelsPerPointX = 1.0;
  double pixelsPerPointY = 1.0;
  PlaneRect visibleViewRect;  // r ∩ bounds
  PlaneRect sourceDrawRect;   // in bitmap pixels, y up
};
// `snapshotPixelSize` is the frozen desktop's pixel size when there is one;
// otherwise `backingScale` (at least 1) gives the density.
std::optional<WhiteboardImagePlan> whiteboardImagePlan(const WhiteboardViewport& viewport, const PlaneRect& viewRect,
                                                       const PlaneRect& viewBounds,
                                                       const PlaneRect& sourceDocumentRect,
                                                       const std::optional<PlaneSize>& snapshotPixelSize,
                                                       double backingScale);

}  // namespace vex::annotation
