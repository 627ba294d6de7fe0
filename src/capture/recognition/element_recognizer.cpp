/*
 * Finds the rectangle of the interface element at a screen point on a worker queue and hands the
 * answer back on the main thread. A request is converted to display coordinates and tried against
 * the candidate cache; on a miss it becomes the single pending request, which the worker takes,
 * walks the accessibility tree for, caches and answers. The walk climbs from the element at the
 * point through its ancestors and turns to the best matching window when no control was found. One
 * mutex guards the pending request, cache, worker flag and generation number; the generation is
 * compared before a result is stored and again before it is delivered.
 */
#include "capture/recognition/element_recognizer.h"

#include "platform/base/main_queue.h"
#include "platform/base/serial_queue.h"

#include <chrono>
#include <cmath>
#include <unordered_set>

namespace vex::capture {

namespace {

using platform::AccessibleElementRef;

ElementRect toRect(const platform::AccessibleFrame& frame) {
  return {frame.x, frame.y, frame.width, frame.height};
}

// One element's candidate, reading its actions only when they could matter.
std::optional<VexmoraUIElementCandidate> candidateForElement(platform::AccessibleElement& element,
                                                             int64_t depth, bool precise,
                                                             const ElementRect& displayBounds) {
  // Without a frame there is no rectangle to rank or to test against the point, so the element
  // itself gives no candidate.
  const std::optional<platform::AccessibleAttributes> attributes = element.attributes();
  if (!attributes || !attributes->frame) return std::nullopt;
  const ElementRect frame = toRect(*attributes->frame);
  ElementDescription description;
  description.role = attributes->role;
  description.subrole = attributes->subrole;
  description.url = attributes->url;
  // Actions can only lift a rank to 4, so the extra read is skipped when the role or a file URL
  // already gives that rank.
  if (precise && semanticRankForRole(description.role, description.subrole) < 4 &&
      !urlNamesFile(description.url)) {
    description.actionNames = element.actionNames();
  }
  VexmoraUIElementCandidate candidate;
  if (!semanticRankForElement(description, frame, depth, precise, displayBounds, &candidate)) {
    return std::nullopt;
  }
  return candidate;
}

// State of one walk. It holds references to the caller's arguments, so it must not outlive the
// call that made it. The deadline is set once and covers both the climb and the window search.
struct Walk {
  platform::AccessibilityService& service;
  const VexmoraUIElementRecognitionRequest& request;
  const std::function<double()>& now;
  double deadline = 0;

  bool inTime() const { return now() <= deadline; }

  // Depth-first search below an element. The budget and the visited set are passed by reference,
  // so all levels of the recursion draw on one count and share one record of what was seen.
  void collectElementCandidates(platform::AccessibleElement& element, int depth, int& budget,
                                std::unordered_set<std::string>& visited,
                                std::vector<VexmoraUIElementCandidate>& list) {
    if (depth > kMaximumChildDepth || budget <= 0 || !inTime()) return;
    for (const AccessibleElementRef& child : element.children()) {
      if (budget <= 0 || !inTime()) break;
      // The identity is recorded before the budget is charged, so a child already seen costs
      // nothing.
      if (!child || !visited.insert(child->identity()).second) continue;
      budget -= 1;
      const auto candidate = candidateForElement(*child, depth, false, request.displayBounds);
      if (candidate) list.push_back(*candidate);
      // Subtrees whose rectangle misses the point are pruned. An element without a candidate is
      // still entered, because a missing or unusable frame says nothing about where its children
      // lie.
      if (!candidate || candidate->rect.contains(request.accessibilityX, request.accessibilityY)) {
        collectElementCandidates(*child, depth + 1, budget, visited, list);
      }
    }
  }

  // Only a rank 4 candidate at the point ends the search; with rank 3 content a control may still
  // be found nearby.
  bool needsMore(const std::vector<VexmoraUIElementCandidate>& list) const {
    const VexmoraUIElementCandidate* best =
        bestCandidateAtPoint(list, request.accessibilityX, request.accessibilityY);
    return !best || best->semanticRank <= 3;
  }
};

}  // namespace

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<AccessibilityLocation> accessibilityLocationForScreenPoint(
    double sx, double sy, const std::vector<RecognitionScreen>& screens) {
  if (screens.empty() || !std::isfinite(sx) || !std::isfinite(sy)) return std::nullopt;
  const RecognitionScreen* screen = &screens.front();
  for (const RecognitionScreen& candidate : screens) {
    const ElementRect& f = candidate.frame;
    // Right and top edges are excluded, so a point on the border between two adjacent screens
    // belongs to just one of them.
    if (sx >= f.x && sx < f.x + f.width && sy >= f.y && sy < f.y + f.height) {
      screen = &candidate;
      break;
    }
  }
  const ElementRect& frame = screen->frame;
  const ElementRect& display = screen->displayBounds;
  if (frame.isEmpty() || display.isEmpty() || !frame.isFinite() || !display.isFinite()) {
    return std::nullopt;
  }
  AccessibilityLocation location;
  location.x = display.x + (sx - frame.x) * display.width / frame.width;
  // The y axis is flipped here. With frame and display both 900 high and starting at 0, sy = 800
  // gives (900 - 800) * 900 / 900 = 100 from the top.
  location.y = display.y + (frame.height - (sy - frame.y)) * display.height / frame.height;
  location.displayBounds = display;
  if (!std::isfinite(location.x) || !std::isfinite(location.y)) return std::nullopt;
  return location;
}

std::vector<VexmoraUIElementCandidate> collectCandidatesForRequest(
    platform::AccessibilityService& service, const VexmoraUIElementRecognitionRequest& request,
    const std::function<double()>& now) {
  std::vector<VexmoraUIElementCandidate> found;
  if (request.targetProcessIdentifier < 1) return found;
  const AccessibleElementRef application = service.applicationElement(request.targetProcessIdentifier);
  if (!application) return found;
  Walk walk{service, request, now, now() + kRecognitionTimeBudgetSeconds};
  int budget = kRecognitionNodeBudget;

  AccessibleElementRef element =
      service.elementAtPosition(application, request.accessibilityX, request.accessibilityY);
  // When the element belongs to the excluded process the climb is skipped and the window search
  // below takes over.
  if (element && element->processIdentifier() != request.excludedProcessIdentifier) {
    std::vector<VexmoraUIElementCandidate> list;
    std::unordered_set<std::string> visited{element->identity()};
    for (int step = 0; element && step <= kMaximumAncestorSteps; ++step) {
      if (!walk.inTime() || budget < 1) break;
      budget -= 1;
      // Depth falls from 12 at the element to 1 at its eleventh ancestor, so with equal rank and
      // area the nearer one wins. Only step 0 is precise, so actions are read for that element
      // alone.
      const auto candidate =
          candidateForElement(*element, kAncestorTopDepth - step, step == 0, request.displayBounds);
      if (candidate) list.push_back(*candidate);
      // The surroundings are searched only while no control is known, and they draw on the same 72
      // nodes as the climb.
      if (walk.needsMore(list)) walk.collectElementCandidates(*element, 1, budget, visited, list);
      element = element->parent();
      // The subtree we climbed out of has been walked already.
      if (element) visited.insert(element->identity());
    }
    found.insert(found.end(), list.begin(), list.end());
  }

  if (walk.needsMore(found) && walk.inTime()) {
    const std::vector<AccessibleElementRef> windows = service.windows(application);
    AccessibleElementRef bestWindow;
    // windowMatchScore gives -1 to a window that misses the point, so starting at -1 with a strict
    // comparison leaves bestWindow empty when none contains it. On equal scores the earlier window
    // stays.
    double bestScore = -1;
    int examined = 0;
    for (const AccessibleElementRef& window : windows) {
      if (examined >= kMaximumApplicationWindows || !walk.inTime()) break;
      // Counted before the checks, so null and frameless windows use up the limit of 32 as well.
      ++examined;
      if (!window) continue;
      const auto attributes = window->attributes();
      if (!attributes || !attributes->frame) continue;
      const ElementRect frame = toRect(*attributes->frame);
      if (!frame.isFinite() || frame.width < kMinimumElementSide ||
          frame.height < kMinimumElementSide || frame.width > kMaximumElementSide ||
          frame.height > kMaximumElementSide) {
        continue;
      }
      const double score = windowMatchScore(frame, request.targetWindowRect, request.accessibilityX,
                                            request.accessibilityY);
      if (score > bestScore) {
        bestScore = score;
        bestWindow = window;
      }
    }
    if (bestWindow) {
      const auto candidate = candidateForElement(*bestWindow, 0, false, request.displayBounds);
      if (candidate) found.push_back(*candidate);
      // The window search gets a fresh node budget and its own visited set but keeps the original
      // deadline. Elements met during the climb can appear again in the result;
      // appendUniqueCandidates drops such repeats when they are cached.
      int windowBudget = kRecognitionNodeBudget;
      std::unordered_set<std::string> visited{bestWindow->identity()};
      walk.collectElementCandidates(*bestWindow, 1, windowBudget, visited, found);
    }
  }
  return found;
}

// State shared by the recogniser and its worker. Queued blocks hold it weakly, so one that runs
// after the recogniser is gone finds nothing to work on.
struct VexmoraUIElementRecognizer::Core {
  std::shared_ptr<platform::AccessibilityService> service;
  std::function<std::vector<RecognitionScreen>()> screens;
  // Called with the lock held in places. The mutex is not recursive, so the clock must not call
  // back into the recogniser.
  std::function<double()> now;

  std::mutex lock;  // guards everything below
  // Raised by each request and each cancel; a result counts only while its request still carries
  // this number.
  uint64_t generation = 0;
  bool workerRunning = false;
  std::optional<VexmoraUIElementRecognitionRequest> pendingRequest;
  ElementCandidateCache cache;

  // The lock is held for the lookup only. A walk can use up the whole time budget, and holding the
  // lock meanwhile would block the main thread in its next request. storeCandidates takes the lock
  // itself.
  ElementRect recognizeRequest(const VexmoraUIElementRecognitionRequest& request, bool* precise) {
    *precise = false;
    {
      std::lock_guard<std::mutex> guard(lock);
      VexmoraUIElementCandidate hit;
      if (cache.lookup(request.accessibilityX, request.accessibilityY,
                       request.targetProcessIdentifier, request.targetWindowRect, now(), &hit)) {
        *precise = true;
        return hit.rect;
      }
    }
    const std::vector<VexmoraUIElementCandidate> candidates =
        collectCandidatesForRequest(*service, request, now);
    storeCandidates(candidates, request);
    const VexmoraUIElementCandidate* best =
        bestCandidateAtPoint(candidates, request.accessibilityX, request.accessibilityY);
    if (!best) return {};
    *precise = best->semanticRank > 2;
    // Ranks 3 and 4 count as precise, the same threshold the cache lookup uses. A lower rank still
    // returns its rectangle, flagged as not precise.
    return best->rect;
  }

  void storeCandidates(const std::vector<VexmoraUIElementCandidate>& candidates,
                       const VexmoraUIElementRecognitionRequest& request) {
    std::lock_guard<std::mutex> guard(lock);
    // Compared under the lock that also guards the cache, so a walk overtaken by a newer request
    // or a cancel leaves no candidates behind.
    if (candidates.empty() || generation != request.generation) return;
    cache.store(candidates, request.targetProcessIdentifier, request.targetWindowRect, now());
  }

  void processPendingRequests(const std::weak_ptr<Core>& self) {
    for (;;) {
      VexmoraUIElementRecognitionRequest request;
      {
        std::lock_guard<std::mutex> guard(lock);
        if (!pendingRequest) {
          // Cleared under the same lock that found nothing pending. Were it cleared later, a
          // request arriving in between would see a running worker, start none, and stay waiting.
          workerRunning = false;
          return;
        }
        request = std::move(*pendingRequest);
        pendingRequest.reset();
      }
      bool precise = false;
      const ElementRect rect = recognizeRequest(request, &precise);
      {
        std::unique_lock<std::mutex> guard(lock);
        if (pendingRequest) continue;  // a newer request waits: this answer is stale
        // Cancelled during the walk. The next pass finds nothing pending and clears the worker
        // flag.
        if (generation != request.generation) continue;
        workerRunning = false;
      }
      platform::dispatchToMain([self, request = std::move(request), precise, rect] {
        const std::shared_ptr<Core> core = self.lock();
        if (!core) return;
        {
          std::lock_guard<std::mutex> guard(core->lock);
          // A new request or a cancel can come between posting this block and running it, hence
          // the second check.
          if (core->generation != request.generation) return;
        }
        // Runs with the lock released, since the completion may request another rectangle and take
        // the lock again.
        request.completion(precise, rect);
      });
      return;
    }
  }
};

VexmoraUIElementRecognizer::VexmoraUIElementRecognizer(Environment environment)
    : core_(std::make_shared<Core>()),
      workerQueue_(std::make_unique<platform::SerialQueue>("com.vexmora.Vexmora.ui-element-recognition")) {
  core_->service = std::move(environment.service);
  core_->screens = std::move(environment.screens);
  core_->now = environment.now ? std::move(environment.now) : std::function<double()>(steadySeconds);
}

VexmoraUIElementRecognizer::~VexmoraUIElementRecognizer() {
  // Cancelling first empties the pending slot, so the worker finds no further walk to start while
  // the queue is torn down.
  cancelPendingRequest();
  workerQueue_.reset();  // lets a running walk end within its time budget
}

void VexmoraUIElementRecognizer::requestRectAtScreenLocation(
    double screenX, double screenY, int32_t targetProcessIdentifier,
    const ElementRect& targetWindowRect, int32_t excludingProcessIdentifier,
    ElementRecognitionCompletion completion) {
  if (!completion) return;
  if (!core_->service || !core_->service->isTrusted()) {
    completion(false, {});
    return;
  }
  const std::vector<RecognitionScreen> screens =
      core_->screens ? core_->screens() : std::vector<RecognitionScreen>{};
  const std::optional<AccessibilityLocation> location =
      accessibilityLocationForScreenPoint(screenX, screenY, screens);
  if (!location) {
    completion(false, {});
    return;
  }
  VexmoraUIElementRecognitionRequest request;
  request.accessibilityX = location->x;
  request.accessibilityY = location->y;
  request.displayBounds = location->displayBounds;
  request.targetWindowRect = targetWindowRect;
  request.targetProcessIdentifier = targetProcessIdentifier;
  request.excludedProcessIdentifier = excludingProcessIdentifier;
  request.completion = std::move(completion);

  bool startWorker = false;
  bool cached = false;
  VexmoraUIElementCandidate hit;
  ElementRecognitionCompletion cachedCompletion;
  {
    std::lock_guard<std::mutex> guard(core_->lock);
    cached = core_->cache.lookup(request.accessibilityX, request.accessibilityY,
                                 targetProcessIdentifier, targetWindowRect, core_->now(), &hit);
    // Raised for a cache hit too, so a walk still running for an earlier point cannot answer after
    // this one.
    request.generation = ++core_->generation;
    if (cached) {
      core_->pendingRequest.reset();
      cachedCompletion = std::move(request.completion);
    } else {
      // A request still waiting is overwritten and its completion is never called, so callers must
      // not count on one answer per request.
      core_->pendingRequest = std::move(request);
      if (!core_->workerRunning) {
        core_->workerRunning = true;
        startWorker = true;
      }
    }
  }
  // Answered outside the lock: the caller may ask again from its completion.
  if (cached) {
    cachedCompletion(true, hit.rect);
    return;
  }
  if (startWorker) {
    const std::weak_ptr<Core> weak = core_;
    workerQueue_->async([weak] {
      if (const std::shared_ptr<Core> core = weak.lock()) core->processPendingRequests(weak);
    });
  }
}

// The worker flag is left alone: a running worker clears it once it finds nothing pending.
void VexmoraUIElementRecognizer::cancelPendingRequest() {
  std::lock_guard<std::mutex> guard(core_->lock);
  ++core_->generation;
  core_->pendingRequest.reset();
}

// Covers the worker queue only; an answer already posted to the main queue may still be waiting
// there.
void VexmoraUIElementRecognizer::waitUntilIdle() { workerQueue_->waitUntilEmpty(); }

}  // namespace vex::capture
