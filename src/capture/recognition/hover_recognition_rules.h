#pragma once
// The rules that keep the hover highlight of a capture steady: which window
// lies under the pointer, when two lookups name the same window, how far the
// pointer may stray from a highlighted element, and how long a recognised
// element waits before it shows. Plain logic, called by the capture view.

#include "capture/recognition/element_recognizer_rules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vex::capture {

inline constexpr double kWindowLookupIntervalSeconds = 0.03;
inline constexpr double kWindowListCacheSeconds = 0.15;
inline constexpr size_t kOwnerIdentifierCacheLimit = 512;
inline constexpr double kMinimumWindowAlpha = 0.01;  // this much or less is invisible
inline constexpr double kLargeSystemWindowShare = 0.8;

// Both empty, or both finite, positive and within 0.5 pt on every component.
bool rectsNearlyEqual(const ElementRect& a, const ElementRect& b);

// Same process (at least 1), same window (or either unknown, 0), and nearly
// equal usable rectangles.
bool recognitionTargetMatches(int32_t processA, uint32_t windowA, const ElementRect& rectA,
                              int32_t processB, uint32_t windowB, const ElementRect& rectB);

// The stored stability setting as a level: 0 and 2 stay, anything else is 1.
int stabilityLevel(int64_t storedValue);
// How far (pt) the pointer may leave a highlighted element and keep it.
double highlightMarginForStability(int level);
// Delay before a recognised rectangle shows: a precise element (rank 3 or 4)
// waits 0 / 16 / 50 ms, anything else 30 / 100 / 250 ms.
int recognitionDelayMilliseconds(bool precise, int level);

// One entry of the on-screen window list, front to back, in global display
// coordinates. Missing values keep the defaults the lookup treats as missing.
struct WindowListItem {
  std::optional<ElementRect> bounds;
  int32_t ownerProcessIdentifier = 0;
  uint32_t windowNumber = 0;
  int64_t layer = 0;
  double alpha = 1.0;
  std::string ownerName;
  bool systemInterface = false;  // dock, panel or notification window
};

struct WindowTarget {
  ElementRect bounds;  // empty when there is no window
  int32_t ownerProcessIdentifier = 0;
  uint32_t windowNumber = 0;
  int64_t layer = 0;

  bool isEmpty() const { return bounds.isEmpty(); }
};

// Names of owners that count as the system interface whatever they say about
// themselves.
bool ownerNameIsSystemInterface(const std::string& ownerName);

// The window under point L (global display coordinates): the first window,
// front to back, that is not skipped. Windows of this process, at negative
// layers, nearly transparent, too small, outside the display or not
// containing L are skipped (a client that names no process, as many X
// clients do, still counts); so is a large system-interface window at a
// non-zero layer while L lies in the usable area of the screen.
// `onCandidate`, when given, sees every window that passed the first skips
// (the self-test trace).
WindowTarget windowTargetAtDisplayPoint(
    const std::vector<WindowListItem>& windows, double lx, double ly,
    const ElementRect& displayBounds, int32_t ownProcessIdentifier, bool pointInVisibleFrame,
    const std::function<void(const WindowListItem&)>& onCandidate = {});

// The self-test line written for each window looked at.
std::string windowCandidateSelfTestLine(const WindowListItem& window);

// What the view does with a rectangle the recogniser answered.
enum class RecognitionAnswerStep {
  Ignore,       // keep everything as it is
  ScheduleRect  // store `rect` as pending and apply it after `delayMilliseconds`
};

struct RecognitionAnswer {
  RecognitionAnswerStep step = RecognitionAnswerStep::Ignore;
  ElementRect rect;         // view coordinates
  bool isComponent = false;
  int delayMilliseconds = 0;
};

// Decides on an answer. `elementViewRect` is the answer converted into the
// view (empty when the answer was empty), `windowViewRect` the target window
// converted into the view, `requestPoint` the pointer's view point at request.
// A selection, a selection drag or pen anchors, or a target that changed since
// the request, must be checked by the caller first.
RecognitionAnswer decideRecognitionAnswer(bool precise, int stability,
                                          const ElementRect& elementViewRect,
                                          const ElementRect& windowViewRect,
                                          const ElementRect& highlightedRect, double requestX,
                                          double requestY, const PendingRecognition& pending,
                                          int32_t processIdentifier, uint32_t windowNumber);

// Whether a pointer move near a highlighted element keeps it without a new
// request: same target, element highlight, pointer outside the highlight but
// within the margin.
bool pointerStaysNearElement(bool sameTarget, bool highlightIsComponent,
                             const ElementRect& highlightedRect, double px, double py,
                             int stability);

// A rectangle counts as a highlight only from 2 x 2 pt.
bool rectIsHighlightable(const ElementRect& rect);

}  // namespace vex::capture
