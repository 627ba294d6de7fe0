#pragma once
// The hover highlight of a capture before a selection exists: the steps its
// pointer-move handler, the recogniser's answer and the delayed apply run on
// the highlight the capture view keeps in its state. The view converts between
// its coordinates and global display coordinates, asks the window list and
// the recogniser, schedules the delayed step and repaints; these functions
// decide. View rectangles and points are in view coordinates.

#include "capture/recognition/hover_recognition_rules.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace vex::platform {
struct WindowListEntry;
}

namespace vex::capture {

// The throttle of window lookups: true (and the time stored) when at least
// 0.03 s passed since the last lookup.
bool takeWindowLookupTurn(HoverHighlightState& state, double nowSeconds);

struct HoverMoveResult {
  bool refresh = false;               // the highlight changed
  bool cancelElementRequest = false;  // drop the recogniser's pending request
  bool requestElement = false;        // ask the recogniser for the element at the pointer
};

// One looked-up pointer move. `target` is the window under the pointer (empty
// for none), `targetViewRect` its bounds in the view, `viewBounds` the whole
// view, (px, py) the pointer. `whiteboardPick` is the whiteboard mode before
// its area is chosen, which shows no whole-view highlight.
HoverMoveResult hoverPointerMoved(HoverHighlightState& state, const WindowTarget& target,
                                  const ElementRect& targetViewRect, const ElementRect& viewBounds,
                                  double px, double py, int stability, bool whiteboardPick);

// The window a request was made for.
struct RecognitionRequestTarget {
  int32_t processIdentifier = 0;
  uint32_t windowIdentifier = 0;
  ElementRect windowRect;      // global display coordinates
  ElementRect windowViewRect;  // the same in the view
  double px = 0;               // the pointer at request time
  double py = 0;
  int stability = 1;
};

struct ScheduledRecognition {
  uint64_t generation = 0;
  int delayMilliseconds = 0;
};

// The recogniser answered; `elementViewRect` is its rectangle in the view
// (empty for an empty answer). `frozen` is true while a selection, a selection
// drag or pen anchors exist. Returns the delayed step to schedule, if any.
std::optional<ScheduledRecognition> handleRecognizedElementRect(
    HoverHighlightState& state, bool precise, const ElementRect& elementViewRect,
    const RecognitionRequestTarget& request, bool frozen);

// The delayed step: applies the pending rectangle when it is still current,
// the target unchanged and the pointer inside it. True when the highlight
// changed. `frozen` as above, also true during a selection adjustment.
bool applyPendingRecognitionRect(HoverHighlightState& state, uint64_t generation,
                                 const RecognitionRequestTarget& request, double mouseX,
                                 double mouseY, bool frozen);

// The window lookup with its caches: the on-screen list reused for 0.15 s and
// owner names per process (emptied past 512 entries). Runs on the main thread.
class HoverWindowLookup {
 public:
  struct Sources {
    // Front to back; empty optional when the list cannot be had.
    std::function<std::optional<std::vector<WindowListItem>>()> windowList;
    // The owner's name for a process; looked up once per process.
    std::function<std::string(int32_t)> ownerName;
    std::function<double()> now;
  };
  explicit HoverWindowLookup(Sources sources);

  // L in global display coordinates on the display `displayBounds`.
  WindowTarget windowTargetAtDisplayPoint(double lx, double ly, const ElementRect& displayBounds,
                                          int32_t ownProcessIdentifier, bool pointInVisibleFrame);

  size_t ownerCacheSize() const { return ownerNames_.size(); }

 private:
  Sources sources_;
  std::optional<std::vector<WindowListItem>> windows_;
  double fetchedAt_ = 0;
  bool fetched_ = false;
  std::unordered_map<int32_t, std::string> ownerNames_;
};

// A window of the X window list as the lookup sees it: bounds turned from
// root pixels into points, the owner's class as its name.
WindowListItem windowListItemFromEntry(const platform::WindowListEntry& entry,
                                       double pixelsPerPoint);

// A screen as X lays it out: its rectangle in root pixels and its own device
// pixels per point.
struct ScreenPixelLayout {
  ElementRect rootPixels;
  double pixelsPerPoint = 1.0;
};
// Root pixels to global points the way Qt places screens of different pixel
// ratios: each screen keeps its top-left corner and divides what lies inside
// it by its own ratio. A rectangle belongs to the screen under its centre,
// else to the one it overlaps most, else to the first; no screens, or a
// ratio that is not positive, leaves it in pixels.
ElementRect rootPixelRectToGlobalPoints(const ElementRect& pixels, const std::vector<ScreenPixelLayout>& screens);
// The other way for one global point: the root pixel under it, through the
// screen whose point area holds it (else the first screen).
std::pair<double, double> globalPointToRootPixel(double x, double y, const std::vector<ScreenPixelLayout>& screens);
// The same window-list item with its bounds mapped per screen.
WindowListItem windowListItemFromEntry(const platform::WindowListEntry& entry,
                                       const std::vector<ScreenPixelLayout>& screens);

}  // namespace vex::capture
