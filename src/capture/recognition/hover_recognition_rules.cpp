/*
 * Picks the window under the pointer from a front-to-back list, then decides whether a recognised
 * rectangle should replace the current highlight and after what delay. Nothing is stored here: the
 * caller passes in the shown rectangle, the pending one and the target, and acts on the returned
 * value. The stability level runs through the later decisions, setting both the delay of a new
 * rectangle and the margin within which an old one survives.
 */
#include "capture/recognition/hover_recognition_rules.h"

#include "platform/base/c_locale_number.h"

#include <array>
#include <cmath>

namespace vex::capture {

namespace {

bool usable(const ElementRect& rect) { return rect.isFinite() && !rect.isEmpty(); }

// The tolerance applies to origin and size separately, so far edges may differ by twice as much: x
// off by 0.5 and width off by 0.5 puts the right edges 1.0 apart and still matches.
bool componentsWithin(const ElementRect& a, const ElementRect& b, double tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
         std::fabs(a.width - b.width) <= tolerance && std::fabs(a.height - b.height) <= tolerance;
}

}  // namespace

bool rectsNearlyEqual(const ElementRect& a, const ElementRect& b) {
  if (a.isEmpty() && b.isEmpty()) return true;
  if (!usable(a) || !usable(b)) return false;
  return componentsWithin(a, b, 0.5);
}

bool recognitionTargetMatches(int32_t processA, uint32_t windowA, const ElementRect& rectA,
                              int32_t processB, uint32_t windowB, const ElementRect& rectB) {
  if (processA < 1 || processA != processB) return false;
  // Window number 0 matches any window, so matching is not transitive: 5 matches 0 and 0 matches
  // 7, yet 5 does not match 7.
  if (windowA != windowB && windowA != 0 && windowB != 0) return false;
  // Unlike rectsNearlyEqual, two empty rectangles do not match here, so two lookups that found
  // nothing are not the same target.
  return usable(rectA) && usable(rectB) && componentsWithin(rectA, rectB, 0.5);
}

int stabilityLevel(int64_t storedValue) {
  if (storedValue == 0) return 0;
  if (storedValue == 2) return 2;
  return 1;
}

double highlightMarginForStability(int level) {
  static constexpr std::array<double, 3> kMargins = {2, 6, 12};
  // The level is normalised again, which keeps the index within 0 to 2 for any caller: level 7
  // becomes 1 and gives 6 pt.
  return kMargins[static_cast<size_t>(stabilityLevel(level))];
}

int recognitionDelayMilliseconds(bool precise, int level) {
  static constexpr std::array<int, 3> kPreciseDelays = {0, 16, 50};
  static constexpr std::array<int, 3> kOtherDelays = {30, 100, 250};
  const auto index = static_cast<size_t>(stabilityLevel(level));
  return precise ? kPreciseDelays[index] : kOtherDelays[index];
}

bool ownerNameIsSystemInterface(const std::string& ownerName) {
  static constexpr std::array<const char*, 5> kNames = {
      "Dock", "SystemUIServer", "Control Center", "Notification Center", "Window Server"};
  for (const char* name : kNames) {
    if (ownerName == name) return true;
  }
  return false;
}

WindowTarget windowTargetAtDisplayPoint(
    const std::vector<WindowListItem>& windows, double lx, double ly,
    const ElementRect& displayBounds, int32_t ownProcessIdentifier, bool pointInVisibleFrame,
    const std::function<void(const WindowListItem&)>& onCandidate) {
  for (const WindowListItem& window : windows) {
    if (window.layer < 0) continue;
    // The caller must pass its real process id. With 0, windows that name no process would be
    // skipped as well, since they carry 0 too.
    if (window.ownerProcessIdentifier == ownProcessIdentifier) continue;
    if (!std::isfinite(window.alpha) || window.alpha <= kMinimumWindowAlpha) continue;
    if (!window.bounds) continue;
    const ElementRect& bounds = *window.bounds;
    if (!bounds.isFinite() || bounds.width < 2 || bounds.height < 2) continue;
    if (!bounds.intersects(displayBounds) || !bounds.contains(lx, ly)) continue;
    if (onCandidate) onCandidate(window);
    const bool system = window.systemInterface || ownerNameIsSystemInterface(window.ownerName);
    // On a 1000 × 800 display the limit is 640,000 square points: a 1000 × 700 system window above
    // layer 0 is passed over for the window behind it, while a 1000 × 40 bar is still a target.
    if (system && window.layer != 0 &&
        bounds.area() >= kLargeSystemWindowShare * displayBounds.area() && pointInVisibleFrame) {
      continue;
    }
    return {bounds, window.ownerProcessIdentifier, window.windowNumber, window.layer};
  }
  return {};
}

std::string windowCandidateSelfTestLine(const WindowListItem& window) {
  const ElementRect bounds = window.bounds.value_or(ElementRect{});
  using platform::formatDoubleFixed;
  return "[VexmoraSelfTest] ui-window-candidate owner=" + window.ownerName +
         " pid=" + platform::formatInteger(window.ownerProcessIdentifier) +
         " layer=" + platform::formatInteger(window.layer) +
         " alpha=" + formatDoubleFixed(window.alpha, 3) + " bounds=" +
         formatDoubleFixed(bounds.x, 0) + "," + formatDoubleFixed(bounds.y, 0) + "," +
         formatDoubleFixed(bounds.width, 0) + "," + formatDoubleFixed(bounds.height, 0) + "\n";
}

bool rectIsHighlightable(const ElementRect& rect) {
  return rect.isFinite() && rect.width >= 2 && rect.height >= 2;
}

RecognitionAnswer decideRecognitionAnswer(bool precise, int stability,
                                          const ElementRect& elementViewRect,
                                          const ElementRect& windowViewRect,
                                          const ElementRect& highlightedRect, double requestX,
                                          double requestY, const PendingRecognition& pending,
                                          int32_t processIdentifier, uint32_t windowNumber) {
  RecognitionAnswer answer;
  ElementRect rect = elementViewRect;
  // Set before the early returns, so an Ignore answer may carry isComponent as true; read the step
  // first.
  answer.isComponent = rectIsHighlightable(rect);
  if (!answer.isComponent) {
    // The element was too small or missing: keep a highlight the pointer is
    // still in, else fall back to the whole window.
    if (highlightedRect.contains(requestX, requestY)) return answer;
    rect = windowViewRect;
  }
  if (!rectIsHighlightable(rect)) return answer;
  if (rectsNearlyEqual(rect, highlightedRect)) return answer;
  // The same rectangle is already waiting for this target, so it is not scheduled a second time.
  // The ids must be identical here; 0 is no wildcard.
  if (!pending.rect.isEmpty() && pending.processIdentifier == processIdentifier &&
      pending.windowNumber == windowNumber && rectsNearlyEqual(pending.rect, rect)) {
    return answer;
  }
  answer.step = RecognitionAnswerStep::ScheduleRect;
  answer.rect = rect;
  answer.delayMilliseconds = recognitionDelayMilliseconds(precise, stability);
  return answer;
}

bool pointerStaysNearElement(bool sameTarget, bool highlightIsComponent,
                             const ElementRect& highlightedRect, double px, double py,
                             int stability) {
  if (!sameTarget || !highlightIsComponent) return false;
  // Inside the highlight the answer is false, so the caller can ask again and find a smaller
  // element nested there. At level 1, with a highlight ending at x = 100, a pointer at 104 keeps
  // it and one at 108 does not.
  if (highlightedRect.contains(px, py)) return false;
  return highlightedRect.grownBy(highlightMarginForStability(stability)).contains(px, py);
}

}  // namespace vex::capture
