/*
 * Turns the state of a capture view into drawable geometry: the dimmed area with its hole, border,
 * handles, hover ring and canvas frame, plus the size readout and the toolbar position. One
 * rectangle drives most of it, taken from the running drag first, then the finished selection,
 * then the hover highlight; the readout follows the same order so that its numbers describe what
 * is drawn. Coordinates have their origin at the bottom left, so maxY is the top edge. Handle
 * numbers are shared by hit testing, edge marking and the picked handle, and must keep their
 * order.
 */
#include "capture/selection/selection_chrome.h"

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

bool isMode(int64_t mode, CaptureMode m) { return mode == modeNumber(m); }

bool whiteboardShown(const SelectionChromeInput& input) {
  return isMode(input.shape.currentMode, CaptureMode::Whiteboard) && input.whiteboard.has_value();
}

// Standardises first, so that a rectangle with negative extents grows outwards instead of
// shrinking.
PlaneRect outset(const PlaneRect& r, double d) {
  const PlaneRect s = r.standardized();
  return {s.x - d, s.y - d, s.width + 2 * d, s.height + 2 * d};
}

PlaneRect squareAround(PlanePoint centre, double side) {
  return {centre.x - side / 2.0, centre.y - side / 2.0, side, side};
}

bool resizeHandlesShown(const SelectionChromeInput& input) {
  // The values are filled in by position, so their order has to follow the fields of
  // ResizeHandleConditions; swapping two of the flags would still compile.
  return shouldShowResizeHandles({input.shape.currentMode, input.shape.selectedRect, input.editingPinnedArtifact,
                                  input.selectionSizeLocked, input.longCaptureActive, input.longEditingActive,
                                  input.gifCaptureActive, input.shape.isDragging});
}

}  // namespace

// Runs clockwise from the top left: even indices are corners, odd ones edge midpoints (1 top, 3
// right, 5 bottom, 7 left). The edge switch in buildSelectionChrome depends on this order.
std::array<PlanePoint, 8> selectionHandlePoints(const PlaneRect& rect) {
  const PlaneRect r = rect.standardized();
  return {PlanePoint{r.minX(), r.maxY()}, PlanePoint{r.midX(), r.maxY()}, PlanePoint{r.maxX(), r.maxY()},
          PlanePoint{r.maxX(), r.midY()}, PlanePoint{r.maxX(), r.minY()}, PlanePoint{r.midX(), r.minY()},
          PlanePoint{r.minX(), r.minY()}, PlanePoint{r.minX(), r.midY()}};
}

int64_t selectionHandleAtPoint(PlanePoint point, const PlaneRect& rect) {
  if (rect.isEmpty()) return -1;
  const auto handles = selectionHandlePoints(rect);
  // On a small rectangle the hit circles overlap, and the lowest index wins rather than the
  // nearest handle.
  for (size_t i = 0; i < handles.size(); ++i) {
    if (annotation::squaredDistance(handles[i], point) <= kSelectionHandleHitRadius * kSelectionHandleHitRadius) {
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

// The longer drag axis sets the side, limited by the room between the start and the bounds in the
// drag direction. From (100,100) to (160,130) the side is 60; if the bounds end at x = 150 it is
// 50, and the square stays anchored at the start.
PlaneRect squareDragRect(PlanePoint start, PlanePoint current, const PlaneRect& bounds) {
  const double dx = current.x - start.x, dy = current.y - start.y;
  const double roomX = dx >= 0 ? bounds.maxX() - start.x : start.x - bounds.minX();
  const double roomY = dy >= 0 ? bounds.maxY() - start.y : start.y - bounds.minY();
  const double side = std::min({roomX, std::max(std::abs(dx), std::abs(dy)), roomY});
  // Without room for a minimal square, as when dragging outwards from the very edge, the plain
  // spanned rectangle is returned, which need not be square.
  if (!(side >= kMinimumSelectionSide)) return annotation::rectSpannedByPoints(start, current);
  return {dx >= 0 ? start.x : start.x - side, dy >= 0 ? start.y : start.y - side, side, side};
}

// Compares the four edges rather than origin and size, so the tolerance also limits the drift of
// the far edges.
bool rectsNearlyEqual(const PlaneRect& a, const PlaneRect& b, double tolerance) {
  return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
         std::abs(a.maxX() - b.maxX()) <= tolerance && std::abs(a.maxY() - b.maxY()) <= tolerance;
}

PlaneRect squareInHighlightedRect(const PlaneRect& rect, PlanePoint pointer, const PlaneRect& bounds) {
  const PlaneRect o = annotation::intersectRects(rect, bounds);
  // A highlight that fills the view stays whole instead of shrinking to a square; one that misses
  // the view is returned unchanged too.
  if (o.isEmpty() || rectsNearlyEqual(o, bounds.standardized())) return rect;
  const double side = std::min(o.width, o.height);
  if (side < kMinimumSelectionSide) return rect;
  const double px = std::clamp(std::isfinite(pointer.x) ? pointer.x : o.midX(), o.minX(), o.maxX());
  const double py = std::clamp(std::isfinite(pointer.y) ? pointer.y : o.midY(), o.minY(), o.maxY());
  // Centres the square on the pointer, then slides it back inside the highlight. In a 300 × 100
  // rectangle at the origin the side is 100: a pointer at x = 20 gives -30, raised to 0, and one
  // at 280 gives 230, lowered to 200.
  const double x = std::min(std::max(px - side / 2.0, o.minX()), o.maxX() - side);
  const double y = std::min(std::max(py - side / 2.0, o.minY()), o.maxY() - side);
  return {x, y, side, side};
}

ChromeColor selectionBorderColor(int64_t mode, bool selectionSelected) {
  // The picked colour takes precedence over the colour of the mode.
  if (selectionSelected) return kPickedChromeColor;
  if (isMode(mode, CaptureMode::Long)) return {1.0, 0.5, 0.0, 1.0};
  if (isMode(mode, CaptureMode::Gif)) return {0.8, 0.2, 0.8, 1.0};
  if (isMode(mode, CaptureMode::Fixed)) return {0.0, 0.75, 0.45, 1.0};
  return {0.2, 0.6, 1.0, 1.0};
}

bool shouldShowResizeHandles(const ResizeHandleConditions& c) {
  // Fixed and Irregular are absent because their shapes show dots on vertices or anchors instead
  // of resize handles.
  const bool modeHasHandles = isMode(c.currentMode, CaptureMode::Rect) || isMode(c.currentMode, CaptureMode::Long) ||
                              isMode(c.currentMode, CaptureMode::Gif) || isMode(c.currentMode, CaptureMode::Delay);
  return modeHasHandles && !c.editingPinnedArtifact && !c.selectionSizeLocked && !c.longCaptureActive &&
         !c.longEditingActive && !c.gifCaptureActive && !c.isDragging && selectionRectIsUsable(c.selectedRect);
}

bool showsDeviceFrame(int64_t shellStyle) { return shellStyle >= 1 && shellStyle <= 17; }

PlaneRect selectionChromeRect(const SelectionChromeInput& input) {
  const auto& shape = input.shape;
  const PlaneRect bounds = selectionViewBounds(shape);
  const bool fixed = isMode(shape.currentMode, CaptureMode::Fixed);
  // An empty rectangle gives the whiteboard neither a hole nor a border in buildSelectionChrome.
  if (whiteboardShown(input)) return {};
  // The drag comes first because selectedRect may still hold an earlier selection while a new one
  // is being drawn.
  if (shape.isDragging) {
    return fixed ? squareDragRect(input.startPoint, input.currentPoint, bounds)
                 : annotation::rectSpannedByPoints(input.startPoint, input.currentPoint);
  }
  if (!shape.selectedRect.isEmpty()) return shape.selectedRect.standardized();
  if (!input.highlightedRect.isEmpty()) {
    return fixed ? squareInHighlightedRect(input.highlightedRect, input.pointerInView, bounds)
                 : input.highlightedRect.standardized();
  }
  return {};
}

void addRectSubpath(VectorPath& path, const PlaneRect& rect) {
  const auto corners = rectCornerVertices(rect.standardized());
  path.moveTo(corners[0]);
  for (size_t i = 1; i < corners.size(); ++i) path.lineTo(corners[i]);
  path.closeSubpath();
}

void addCircleSubpath(VectorPath& path, PlanePoint c, double r) {
  // Four quarter arcs as cubics (the usual 0.5523 handle length).
  const double k = 0.5522847498 * r;
  path.moveTo({c.x + r, c.y});
  path.cubicTo({c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r});
  path.cubicTo({c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y});
  path.cubicTo({c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r});
  path.cubicTo({c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y});
  path.closeSubpath();
}

PlaneRect annotationCanvasFrame(const SelectionChromeInput& input) {
  if (!selectionRectIsUsable(input.shape.selectedRect) || !input.hasCanvasContent) return {};
  // Tests only that a whiteboard is present, not the mode, and returns its frame without the pixel
  // rounding below.
  if (input.whiteboard) {
    const PlaneRect working =
        annotationWorkingRect(input.shape, &*input.whiteboard, selectionViewBounds(input.shape));
    return outset(working, kAnnotationCanvasOutset);
  }
  const PlaneRect grown = outset(input.shape.selectedRect, kAnnotationCanvasOutset);
  // A scale that is not finite or lies below 1 counts as 1, which also keeps the divisions below
  // away from zero.
  const double s = std::isfinite(input.backingScale) && input.backingScale >= 1.0 ? input.backingScale : 1.0;
  if (grown.isEmpty()) return grown;
  // Rounds outwards to whole device pixels so the canvas never cuts into the grown rectangle. At
  // scale 2, edges at 10.3 and 50.2 become 10.0 and 50.5, a width of 40.5.
  const double x = std::floor(s * grown.minX()) / s;
  const double y = std::floor(s * grown.minY()) / s;
  const double width = std::max(0.0, std::ceil(s * grown.maxX()) / s - x);
  const double height = std::max(0.0, std::ceil(s * grown.maxY()) / s - y);
  return {x, y, width, height};
}

SelectionChrome buildSelectionChrome(const SelectionChromeInput& input) {
  SelectionChrome chrome;
  const auto& shape = input.shape;
  const int64_t mode = shape.currentMode;
  const PlaneRect bounds = selectionViewBounds(shape);
  const bool deviceFrame = showsDeviceFrame(input.shellStyle);
  const bool handlesShown = resizeHandlesShown(input);

  chrome.dimAlpha = isMode(mode, CaptureMode::Whiteboard) ? 0.0 : kSelectionDimAlpha;
  // The whole view is the first subpath and the shape is appended later as the second. The hole
  // appears only under a fill rule that leaves doubly covered areas empty, such as even-odd.
  addRectSubpath(chrome.dimPath, bounds);

  std::optional<VectorPath> shapePath;
  bool cutsHole = false;
  if (isMode(mode, CaptureMode::Irregular)) {
    if (shape.irregularPath && !shape.irregularPath->isEmpty()) {
      if (auto display = createDisplayIrregularPath(shape)) {
        // The irregular path is stored top-down, so it is flipped to match the bottom-up
        // coordinates of the other chrome.
        shapePath = flipPathVertically(*display, shape.viewHeight);
        // An open path is drawn as a border only; until it is closed there is no inside to leave
        // undimmed.
        cutsHole = shape.irregularPathClosed;
      }
    }
  } else {
    const PlaneRect rect = selectionChromeRect(input);
    // A rectangle under 2 × 2 pt has no shape and no chrome.
    if (selectionRectIsUsable(rect)) {
      const std::vector<double> noRadii;
      // Stored corner radii are ignored during a drag, so a rectangle still being drawn has sharp
      // corners.
      const std::vector<double>& radii = shape.isDragging ? noRadii : shape.cornerRadii;
      if (isMode(mode, CaptureMode::Fixed)) {
        // Clamped while still 64 bits wide, because narrowing first could turn a huge stored count
        // into an arbitrary one: 5,000,000,000 becomes 1000 here.
        shapePath = createRegularPolygonPath(static_cast<int>(std::clamp<int64_t>(shape.fixedPolygonSides, -1, 1000)),
                                             radii, rect);
      } else if (isMode(mode, CaptureMode::Rect) || isMode(mode, CaptureMode::Gif) ||
                 isMode(mode, CaptureMode::Delay)) {
        shapePath = createRoundedPolygonPath(rectCornerVertices(rect), radii);
      } else {
        VectorPath plain;
        addRectSubpath(plain, rect);
        shapePath = plain;
      }
      cutsHole = shapePath.has_value();
    }
  }
  if (shapePath && cutsHole) {
    for (const auto& e : shapePath->elements()) {
      // An element's point storage can be larger than its type uses, so only the first
      // pointCount() entries are copied.
      chrome.dimPath.append(e.type, std::vector<PlanePoint>(e.points.begin(), e.points.begin() + e.pointCount()));
    }
  }
  chrome.borderVisible = !deviceFrame;
  // A device frame replaces the border and the handles, but the hole in the dimming above remains.
  if (shapePath && !deviceFrame) chrome.borderPath = *shapePath;
  chrome.borderColor = selectionBorderColor(mode, input.selectionSelected);

  const PlaneRect selection = shape.selectedRect.standardized();
  if (!deviceFrame && !shape.isDragging && handlesShown) {
    // Only the odd indices, the edges, draw a line; a corner index or -1 leaves the path empty.
    switch (input.selectedEdge) {
      case 1: chrome.selectedEdgePath.moveTo({selection.minX(), selection.maxY()});
              chrome.selectedEdgePath.lineTo({selection.maxX(), selection.maxY()}); break;
      case 3: chrome.selectedEdgePath.moveTo({selection.maxX(), selection.maxY()});
              chrome.selectedEdgePath.lineTo({selection.maxX(), selection.minY()}); break;
      case 5: chrome.selectedEdgePath.moveTo({selection.minX(), selection.minY()});
              chrome.selectedEdgePath.lineTo({selection.maxX(), selection.minY()}); break;
      case 7: chrome.selectedEdgePath.moveTo({selection.minX(), selection.minY()});
              chrome.selectedEdgePath.lineTo({selection.minX(), selection.maxY()}); break;
      default: break;
    }
  }

  if (!deviceFrame) {
    if (handlesShown) {
      for (const auto& p : selectionHandlePoints(selection)) {
        addRectSubpath(chrome.handlePath, squareAround(p, kSelectionHandleSquareSide));
      }
    }
    if (isPenPathMode(shape) && !input.editingPinnedArtifact) {
      // The anchors are already in view coordinates, so unlike the irregular path they need no
      // flip. They are drawn for open paths too.
      for (const auto& anchor : shape.irregularAnchorPoints) {
        addCircleSubpath(chrome.handlePath, anchor, kSelectionVertexDotDiameter / 2.0);
      }
    }
    // Uses the finished selection, not the highlight, so a polygon that merely follows the pointer
    // has no vertex dots.
    if (isMode(mode, CaptureMode::Fixed) && !input.editingPinnedArtifact && selectionRectIsUsable(selection)) {
      for (const auto& v : regularPolygonVertices(static_cast<int>(std::clamp<int64_t>(shape.fixedPolygonSides, -1, 1000)),
                                                  selection)) {
        addCircleSubpath(chrome.handlePath, v, kSelectionVertexDotDiameter / 2.0);
      }
    }
  }

  int64_t picked = -1;
  // A handle being dragged outranks a selected corner, which outranks a selected edge. Any corner
  // value other than -1 hides the edge, and the range test below then drops a value outside 0 to 7
  // before it can index the handles.
  if (input.isAdjustingSelection && input.activeHandle >= 0 && input.activeHandle <= 7) {
    picked = input.activeHandle;
  } else if (input.selectedCorner != -1) {
    picked = input.selectedCorner;
  } else {
    picked = input.selectedEdge;
  }
  if (picked >= 0 && picked <= 7 && handlesShown && !deviceFrame) {
    addRectSubpath(chrome.selectedHandlePath,
                   squareAround(selectionHandlePoints(selection)[static_cast<size_t>(picked)],
                                kSelectionHandleSquareSide));
  }

  if (!input.delayCaptureActive && input.hoveredCornerIndex >= 0) {
    const auto vertices = cornerVertices(shape);
    // The hovered index may outlive a change of shape; with four vertices, index 5 draws no ring
    // instead of reading past the end.
    if (static_cast<size_t>(input.hoveredCornerIndex) < vertices.size()) {
      addCircleSubpath(chrome.hoverRingPath, vertices[static_cast<size_t>(input.hoveredCornerIndex)],
                       kSelectionHoverRingDiameter / 2.0);
    }
  }

  chrome.canvasFrame = annotationCanvasFrame(input);

  // Runs last so that it empties the paths built above. The canvas frame is kept, as the
  // annotations of the pinned artifact still need a place.
  if (input.editingPinnedArtifact) {
    chrome.everythingHidden = true;
    chrome.dimPath.clear();
    chrome.borderPath.clear();
    chrome.selectedEdgePath.clear();
    chrome.handlePath.clear();
    chrome.selectedHandlePath.clear();
    chrome.hoverRingPath.clear();
  }
  return chrome;
}

SelectionReadout selectionReadoutContent(const SelectionChromeInput& input) {
  SelectionReadout readout;
  const int64_t mode = input.shape.currentMode;
  if (input.editingPinnedArtifact || input.delayCaptureActive || isMode(mode, CaptureMode::Irregular) ||
      whiteboardShown(input)) {
    return readout;
  }
  PlaneRect rect;
  const auto& shape = input.shape;
  if (shape.isDragging) {
    rect = isMode(mode, CaptureMode::Fixed) ? squareDragRect(input.startPoint, input.currentPoint, selectionViewBounds(shape))
                                            : annotation::rectSpannedByPoints(input.startPoint, input.currentPoint);
  } else if (selectionRectIsUsable(shape.selectedRect)) {
    rect = shape.selectedRect.standardized();
  } else if (selectionRectIsUsable(input.highlightedRect)) {
    rect = isMode(mode, CaptureMode::Fixed)
               ? squareInHighlightedRect(input.highlightedRect, input.pointerInView, selectionViewBounds(shape))
               : input.highlightedRect.standardized();
  }
  if (!selectionRectIsUsable(rect)) return readout;
  readout.visible = true;
  readout.selection = rect;
  readout.manualEndText = input.longCaptureActive;
  // Only the displayed numbers are rounded, 199.6 to 200; the selection keeps its fractions for
  // positioning.
  readout.width = std::lround(std::max(0.0, rect.width));
  readout.height = std::lround(std::max(0.0, rect.height));
  return readout;
}

std::optional<PlaneRect> selectionReadoutFrame(double textWidth, const PlaneRect& selection, PlaneSize viewSize,
                                               bool scrollingCapture) {
  const double viewW = viewSize.width, viewH = viewSize.height;
  // The negated comparison also rejects a NaN height, which a plain less-than test would let
  // through; the width and height checks below work the same way.
  if (!(viewH >= 2 * kReadoutMargin) || !std::isfinite(textWidth)) return std::nullopt;
  const double width = std::min(viewW - 2 * kReadoutMargin, std::ceil(textWidth) + kReadoutHorizontalPadding);
  const double height = std::min(kReadoutMaximumHeight, viewH - 2 * kReadoutMargin);
  if (!(width > 0) || !(height > 0)) return std::nullopt;

  const PlaneRect s = selection.standardized();
  // Aligns with the selection's left edge and moves left when the right margin would be crossed.
  // The left margin is applied last and so wins.
  const double x = std::max(kReadoutMargin, std::min(s.minX(), viewW - kReadoutMargin - width));
  const double roomAbove = viewH - s.maxY();
  double top = 0;  // counted down from the view's top edge
  if (scrollingCapture) {
    // While scrolling, the readout goes below the selection and moves above it only when there is
    // no room underneath.
    top = (viewH - s.minY()) + kReadoutMargin;
    if (top + height > viewH - kReadoutMargin) top = roomAbove - kReadoutMargin - height;
  } else {
    // Otherwise it goes above. In an 800 pt high view with a selection reaching y = 800 there is
    // no room above, so top turns negative and the next line places the readout one margin inside
    // the selection.
    top = roomAbove - kReadoutMargin - height;
    if (top < kReadoutMargin) top = roomAbove + kReadoutMargin;
  }
  top = std::max(kReadoutMargin, std::min(top, viewH - kReadoutMargin - height));
  // Converts the distance from the top back to a bottom-up origin, which is the lower edge of the
  // readout.
  return PlaneRect{x, viewH - top - height, width, height};
}

PlaneRect toolbarFrameForSelection(PlaneSize size, const PlaneRect& selectionInScreen, const PlaneRect& visibleFrame,
                                   bool whiteboardToolbar) {
  const PlaneRect s = selectionInScreen.standardized();
  const PlaneRect v = visibleFrame.standardized();
  // Starts right-aligned just below the selection. For a 400 pt wide toolbar and a selection
  // ending at x = 250 this gives -150, which the clamping below raises to the left edge of the
  // visible frame.
  double x = s.maxX() - size.width;
  double y = s.minY() - size.height - kToolbarGap;
  if (whiteboardToolbar) {
    x = v.midX() - size.width / 2.0;
    y = v.minY() + kToolbarGap;
  }
  // The lower limit is applied before the upper one, so a toolbar taller than the frame keeps its
  // top edge visible. Near the bottom of the screen the toolbar is pushed up and may cover the
  // selection.
  y = std::max(y, v.minY());
  if (y + size.height > v.maxY()) y = v.maxY() - size.height;
  // Same order across: a toolbar wider than the frame keeps its right edge inside and overhangs on
  // the left.
  x = std::max(x, v.minX());
  if (x + size.width > v.maxX()) x = v.maxX() - size.width;
  return {x, y, size.width, size.height};
}

int capturePanelModeForCaptureMode(int64_t mode) {
  if (isMode(mode, CaptureMode::Gif)) return 1;
  if (isMode(mode, CaptureMode::Delay)) return 2;
  return 0;
}

}  // namespace vex::capture
