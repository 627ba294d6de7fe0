/*
 * Turns pointer moves and recogniser answers into one highlighted rectangle, and finds the window
 * under a point. A move onto another window shows that window's rectangle and asks for an element.
 * The answer is parked in the state's pending field under a new generation number, and the delayed
 * step copies it into the highlight if that number is still current. The lookup class caches what
 * it fetches, and the remaining functions map between X root pixels and points.
 */
#include "capture/recognition/hover_recognition.h"

#include "platform/screen/window_list.h"

#include <cstdio>
#include <cstdlib>

namespace vex::capture {

// A refused call leaves the stored time alone, or steady motion would keep pushing the next turn
// away. With a turn taken at 10.00, moves at 10.01 and 10.02 are refused and one at 10.04 passes.
bool takeWindowLookupTurn(HoverHighlightState& state, double nowSeconds) {
  if (nowSeconds - state.lastRecognitionTime < kWindowLookupIntervalSeconds) return false;
  state.lastRecognitionTime = nowSeconds;
  return true;
}

namespace {

// The timer for a parked rectangle is not stopped. Raising the generation makes it find a
// different number in applyPendingRecognitionRect and do nothing.
void withdrawPending(HoverHighlightState& state) {
  state.pending = {};
  ++state.recognitionStabilityGeneration;
}

}  // namespace

HoverMoveResult hoverPointerMoved(HoverHighlightState& state, const WindowTarget& target,
                                  const ElementRect& targetViewRect, const ElementRect& viewBounds,
                                  double px, double py, int stability, bool whiteboardPick) {
  HoverMoveResult result;
  if (target.isEmpty()) {
    state.recognitionTargetProcessIdentifier = 0;
    state.recognitionTargetWindowIdentifier = 0;
    state.recognitionTargetWindowRect = {};
    result.cancelElementRequest = true;
    // Cancelling the request does not reach an answer that has already arrived and waits for its
    // timer, so that one is withdrawn here.
    withdrawPending(state);
    state.highlightedRectIsComponent = false;
    if (whiteboardPick) {
      if (!state.highlightedRect.isEmpty()) {
        state.highlightedRect = {};
        result.refresh = true;
      }
    } else if (!rectsNearlyEqual(state.highlightedRect, viewBounds)) {
      state.highlightedRect = viewBounds;
      result.refresh = true;
    }
    return result;
  }

  // Compare before the stored target is overwritten below, or each move would seem to stay on the
  // same window.
  const bool same = recognitionTargetMatches(
      target.ownerProcessIdentifier, target.windowNumber, target.bounds,
      state.recognitionTargetProcessIdentifier, state.recognitionTargetWindowIdentifier,
      state.recognitionTargetWindowRect);
  if (pointerStaysNearElement(same, state.highlightedRectIsComponent, state.highlightedRect, px, py,
                              stability)) {
    withdrawPending(state);
    return result;
  }

  state.recognitionTargetProcessIdentifier = target.ownerProcessIdentifier;
  state.recognitionTargetWindowIdentifier = target.windowNumber;
  state.recognitionTargetWindowRect = target.bounds;

  // While the pointer stays on one window, the present highlight and any parked rectangle survive
  // until the next answer. Falling back to the window's rectangle on each move would make the
  // highlight jump.
  if (!same || state.highlightedRect.isEmpty()) {
    withdrawPending(state);
    state.highlightedRectIsComponent = false;
    if (rectIsHighlightable(targetViewRect) &&
        !rectsNearlyEqual(targetViewRect, state.highlightedRect)) {
      state.highlightedRect = targetViewRect;
      result.refresh = true;
    }
  }
  result.requestElement = true;
  return result;
}

std::optional<ScheduledRecognition> handleRecognizedElementRect(
    HoverHighlightState& state, bool precise, const ElementRect& elementViewRect,
    const RecognitionRequestTarget& request, bool frozen) {
  if (frozen) return std::nullopt;
  if (!recognitionTargetMatches(request.processIdentifier, request.windowIdentifier,
                                request.windowRect, state.recognitionTargetProcessIdentifier,
                                state.recognitionTargetWindowIdentifier,
                                state.recognitionTargetWindowRect)) {
    return std::nullopt;
  }
  // The decision weighs the new rectangle against both the shown and the parked one. Any step
  // other than ScheduleRect leaves the parked rectangle and its generation untouched, so a timer
  // already running can still apply it.
  const RecognitionAnswer answer = decideRecognitionAnswer(
      precise, request.stability, elementViewRect, request.windowViewRect, state.highlightedRect,
      request.px, request.py, state.pending, request.processIdentifier, request.windowIdentifier);
  if (answer.step != RecognitionAnswerStep::ScheduleRect) return std::nullopt;
  state.pending = {answer.rect, request.processIdentifier, request.windowIdentifier,
                   answer.isComponent};
  // Only the newest timer may act: if 7 is waiting and this answer becomes 8, the timer carrying 7
  // returns false.
  const uint64_t generation = ++state.recognitionStabilityGeneration;
  return ScheduledRecognition{generation, answer.delayMilliseconds};
}

bool applyPendingRecognitionRect(HoverHighlightState& state, uint64_t generation,
                                 const RecognitionRequestTarget& request, double mouseX,
                                 double mouseY, bool frozen) {
  // An outdated timer must not clear pending, which may by now hold a newer answer.
  if (state.recognitionStabilityGeneration != generation || state.pending.rect.isEmpty()) {
    return false;
  }
  if (frozen) return false;
  bool changed = false;
  if (recognitionTargetMatches(request.processIdentifier, request.windowIdentifier,
                               request.windowRect, state.recognitionTargetProcessIdentifier,
                               state.recognitionTargetWindowIdentifier,
                               state.recognitionTargetWindowRect) &&
      state.pending.rect.contains(mouseX, mouseY)) {
    state.highlightedRect = state.pending.rect;
    state.highlightedRectIsComponent = state.pending.isComponent;
    changed = true;
  }
  // The rectangle is used up even when the target or pointer no longer fits. The generation stays
  // the same, but the empty rectangle stops a second call.
  state.pending = {};
  return changed;
}

HoverWindowLookup::HoverWindowLookup(Sources sources) : sources_(std::move(sources)) {}

WindowTarget HoverWindowLookup::windowTargetAtDisplayPoint(double lx, double ly,
                                                           const ElementRect& displayBounds,
                                                           int32_t ownProcessIdentifier,
                                                           bool pointInVisibleFrame) {
  // A clock that has gone backwards also forces a fetch; otherwise the age would be negative and
  // the old list would outlive its time.
  const double now = sources_.now ? sources_.now() : 0.0;
  // A failed fetch is kept for as long as a good one: asking again at once
  // would not help and costs every pointer move a round trip.
  if (!fetched_ || now - fetchedAt_ > kWindowListCacheSeconds || now < fetchedAt_) {
    windows_ = sources_.windowList ? sources_.windowList() : std::nullopt;
    fetchedAt_ = now;
    fetched_ = true;
  }
  if (!windows_) return {};
  // Names are filled into a copy, so the cached list stays as it was fetched.
  std::vector<WindowListItem> windows = *windows_;
  if (sources_.ownerName) {
    for (WindowListItem& window : windows) {
      if (!window.ownerName.empty() || window.ownerProcessIdentifier <= 0) continue;
      auto found = ownerNames_.find(window.ownerProcessIdentifier);
      if (found == ownerNames_.end()) {
        // Clearing comes before the insert, so the new name survives and the iterator taken from
        // it stays valid. An empty name is cached too, which spares asking again for that process.
        if (ownerNames_.size() > kOwnerIdentifierCacheLimit) ownerNames_.clear();
        found = ownerNames_
                    .emplace(window.ownerProcessIdentifier,
                             sources_.ownerName(window.ownerProcessIdentifier))
                    .first;
      }
      window.ownerName = found->second;
    }
  }
  std::function<void(const WindowListItem&)> trace;
  if (std::getenv("VEXMORA_SELF_TEST")) {
    trace = [](const WindowListItem& window) {
      const std::string line = windowCandidateSelfTestLine(window);
      std::fwrite(line.data(), 1, line.size(), stderr);
    };
  }
  // The qualifier picks the free function; the bare name would find this method instead.
  return capture::windowTargetAtDisplayPoint(windows, lx, ly, displayBounds, ownProcessIdentifier,
                                             pointInVisibleFrame, trace);
}

ElementRect rootPixelRectToGlobalPoints(const ElementRect& pixels, const std::vector<ScreenPixelLayout>& screens) {
  if (screens.empty()) return pixels;
  const double cx = pixels.x + pixels.width / 2, cy = pixels.y + pixels.height / 2;
  const ScreenPixelLayout* owner = nullptr;
  for (const auto& s : screens) {
    const auto& r = s.rootPixels;
    if (cx >= r.x && cx < r.x + r.width && cy >= r.y && cy < r.y + r.height) {
      owner = &s;
      break;
    }
  }
  if (!owner) {
    // Starting at zero with a strict comparison means that a screen without overlap is not chosen
    // here and that equal overlaps keep the earlier screen.
    double best = 0;
    for (const auto& s : screens) {
      const ElementRect overlap = s.rootPixels.intersected(pixels);
      const double area = overlap.width * overlap.height;
      if (area > best) {
        best = area;
        owner = &s;
      }
    }
  }
  if (!owner) owner = &screens.front();
  const double k = owner->pixelsPerPoint;
  if (!(k > 0)) return pixels;
  const double ox = owner->rootPixels.x, oy = owner->rootPixels.y;
  // With a screen at x 1920 and ratio 2, a rectangle at pixel 2120 and 400 wide lands at 1920 +
  // 200 / 2 = 2020 and is 200 wide.
  return ElementRect{ox + (pixels.x - ox) / k, oy + (pixels.y - oy) / k, pixels.width / k, pixels.height / k};
}

std::pair<double, double> globalPointToRootPixel(double x, double y, const std::vector<ScreenPixelLayout>& screens) {
  if (screens.empty()) return {x, y};
  const ScreenPixelLayout* owner = &screens.front();
  for (const auto& s : screens) {
    const auto& r = s.rootPixels;
    // The next test divides by the ratio, so a screen without a positive one is passed over.
    if (!(s.pixelsPerPoint > 0)) continue;
    if (x >= r.x && x < r.x + r.width / s.pixelsPerPoint && y >= r.y && y < r.y + r.height / s.pixelsPerPoint) {
      owner = &s;
      break;
    }
  }
  const double k = owner->pixelsPerPoint > 0 ? owner->pixelsPerPoint : 1.0;
  const double ox = owner->rootPixels.x, oy = owner->rootPixels.y;
  return {ox + (x - ox) * k, oy + (y - oy) * k};
}

WindowListItem windowListItemFromEntry(const platform::WindowListEntry& entry,
                                       const std::vector<ScreenPixelLayout>& screens) {
  // A scale of 1.0 keeps the bounds in root pixels, because the mapping below divides by the
  // owning screen's ratio; scaling here as well would shrink them twice.
  WindowListItem item = windowListItemFromEntry(entry, 1.0);
  if (item.bounds) item.bounds = rootPixelRectToGlobalPoints(*item.bounds, screens);
  return item;
}

WindowListItem windowListItemFromEntry(const platform::WindowListEntry& entry,
                                       double pixelsPerPoint) {
  WindowListItem item;
  // Without a positive size and scale the bounds stay unset, but the item still carries its other
  // fields.
  if (entry.width > 0 && entry.height > 0 && pixelsPerPoint > 0) {
    item.bounds = ElementRect{entry.x / pixelsPerPoint, entry.y / pixelsPerPoint,
                              entry.width / pixelsPerPoint, entry.height / pixelsPerPoint};
  }
  item.ownerProcessIdentifier = entry.processIdentifier;
  item.windowNumber = uint32_t(entry.window.number());
  item.layer = entry.layer;
  item.alpha = entry.opacity;
  item.ownerName = entry.className;
  item.systemInterface = entry.systemInterface;
  return item;
}

}  // namespace vex::capture
