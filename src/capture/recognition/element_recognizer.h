#pragma once
// Finds the rectangle of the interface element under a screen point inside a
// window of another application, through the accessibility service. Each
// capture view owns one. Walks run on the recogniser's own serial queue with a
// time and node budget; the newest request replaces the one waiting, answers
// to superseded requests are dropped by generation, and candidates are cached
// for 0.8 s per target window.

#include "capture/recognition/element_recognizer_rules.h"
#include "platform/desktop/accessibility_elements.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vex::platform {
class SerialQueue;
}

namespace vex::capture {

// A screen as the recogniser converts points on it: its frame in global
// screen points (origin bottom-left of the primary screen, y up) and its
// bounds in global display coordinates.
struct RecognitionScreen {
  ElementRect frame;
  ElementRect displayBounds;
};

struct AccessibilityLocation {
  double x = 0;
  double y = 0;
  ElementRect displayBounds;
};

// The display point of a screen point on the screen containing it (else the
// first, main, screen); empty for a non-finite result or an empty screen.
std::optional<AccessibilityLocation> accessibilityLocationForScreenPoint(
    double sx, double sy, const std::vector<RecognitionScreen>& screens);

using ElementRecognitionCompletion = std::function<void(bool preciseComponent, ElementRect rect)>;

struct VexmoraUIElementRecognitionRequest {
  double accessibilityX = 0;
  double accessibilityY = 0;
  ElementRect displayBounds;
  ElementRect targetWindowRect;
  int32_t targetProcessIdentifier = 0;
  int32_t excludedProcessIdentifier = 0;
  uint64_t generation = 0;
  ElementRecognitionCompletion completion;
};

// Seconds on the steady clock: the default `now` of the recogniser and of the
// capture view's hover and colour-HUD collaborators.
double steadySeconds();

// One walk of the accessibility tree for a request, without caching or
// threads: the candidates found and the deadline-bounded budgets applied.
// `now` gives monotonic seconds.
std::vector<VexmoraUIElementCandidate> collectCandidatesForRequest(
    platform::AccessibilityService& service, const VexmoraUIElementRecognitionRequest& request,
    const std::function<double()>& now);

class VexmoraUIElementRecognizer {
 public:
  struct Environment {
    std::shared_ptr<platform::AccessibilityService> service;
    // Screens in the order the system gives them, the main screen first.
    std::function<std::vector<RecognitionScreen>()> screens;
    // Monotonic seconds; the steady clock when empty.
    std::function<double()> now;
  };

  explicit VexmoraUIElementRecognizer(Environment environment);
  // Drops what waits and lets a running walk finish (its answer is dropped).
  ~VexmoraUIElementRecognizer();
  VexmoraUIElementRecognizer(const VexmoraUIElementRecognizer&) = delete;
  VexmoraUIElementRecognizer& operator=(const VexmoraUIElementRecognizer&) = delete;

  // Call on the main thread. The completion runs on the main thread: at once
  // for a cache hit or a refusal, else from the main queue after the walk.
  void requestRectAtScreenLocation(double screenX, double screenY, int32_t targetProcessIdentifier,
                                   const ElementRect& targetWindowRect,
                                   int32_t excludingProcessIdentifier,
                                   ElementRecognitionCompletion completion);
  void cancelPendingRequest();

  // Waits until the worker has nothing left to do (for tests and teardown).
  void waitUntilIdle();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
  std::unique_ptr<platform::SerialQueue> workerQueue_;
};

}  // namespace vex::capture
