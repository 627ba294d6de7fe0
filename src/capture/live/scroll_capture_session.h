#pragma once
// What a running scrolling capture holds besides the view's state and
// buffers, shared by the files of the scrolling capture: the session object
// (the loop's timer, the capture's hot keys or Esc watch, the wheel guard), the one
// synthetic wheel, and the steps of the frame loop the files call across.

#include "capture/live/scroll_capture_rules.h"
#include "capture/stitch/long_image_stitcher.h"
#include "platform/input/synthetic_wheel.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vex::platform {
class KeyWatch;
}

namespace vex::capture {

class OverlayView;
class LongCaptureKeyFilter;
struct LiveCaptureState;

// The loop's own session, a child of the view while a capture runs.
class LongCaptureSession final : public QObject {
 public:
  explicit LongCaptureSession(OverlayView* view);
  ~LongCaptureSession() override;

  // Found by name: the class has no meta-object of its own for findChild to test.
  static LongCaptureSession* of(OverlayView& view);
  static LongCaptureSession& ensure(OverlayView& view);
  static constexpr const char* kObjectName = "vexmora-long-capture-session";

  QTimer timer_;
  LongCaptureLoopState loop;
  WheelNotchPlanner planner{1};
  int64_t lastNotches = 0;
  int64_t rowsBeforeScroll = 0;
  QPoint targetRootPixel;
  platform::WheelGuardRegion guardRegion;
  bool finishing = false;
  // A frame is being grabbed off the main thread; `generation` tells the
  // answer of an earlier capture from this one's.
  bool grabInFlight = false;
  uint64_t generation = 0;
  // The frame handed to the stitcher last: a grab after a scroll waits until
  // the content differs from it and has come to rest.
  QImage lastFrame;
  // An automatic capture's last frame when it found no match: the next grab
  // waits until the content differs from it (the rest of a late scroll).
  QImage unmatchedFrame;
  // The shift the last automatic scroll should give, until a frame is joined.
  StitchShiftBounds expectedShift;
  // Forward notches over a manual capture that is taking its first frame:
  // they reach the window once that frame is in.
  int heldNotches = 0;
  // The capture ended because a frame could not be matched for sure.
  bool endedUnsure = false;
  // The rows the last scroll should give, for as long as they have not all come.
  StitchShiftBounds scrollShift;
  // Wheel notches sent on to the window: counted as the wheel guard lets a
  // person's notch through (on its thread) and as the capture posts its own.
  std::atomic<uint64_t> notchesSent{0};
  // When the last of them was sent (steady clock, milliseconds).
  std::atomic<int64_t> lastNotchAtMs{0};
  static int64_t nowMs();
  void noteNotchesSent(int notches) {
    notchesSent.fetch_add(uint64_t(std::max(notches, 0)));
    lastNotchAtMs.store(nowMs());
  }
  // The same notches as the main thread hears of them (with the pending
  // comparison they set); a grab after a scroll notes how many it waits for,
  // and a frame that moved holds those.
  uint64_t notchesSeen = 0;
  uint64_t notchesAtGrab = 0;
  uint64_t notchesJoined = 0;
  // Notches the capture posts itself, on the main thread.
  void countOwnNotches(int notches) {
    noteNotchesSent(notches);
    notchesSeen += uint64_t(std::max(notches, 0));
  }
  // Whether the window was sent notches that no joined frame is known to show.
  bool notchesNotJoined() const { return notchesSent.load() > notchesJoined; }

  // After a frame was joined: whether the content moved less than the last
  // scroll should have moved it; the next frame is then held to the rest.
  bool shortStepWaits(int64_t stitchedRows);

  OverlayView* view() const { return view_; }

  // Esc, copy and save (hot keys, else a watch of Esc) and, for a manual capture, the wheel guard.
  void startMonitoring(bool manual);
  void stopMonitoring();
  void ensureManualTimer();

 private:
  void installWheelGuard();

  QPointer<OverlayView> view_;
  // The view as an object: what the teardown compares, since the session
  // goes among the view's children, after the view itself has ended.
  QObject* viewObject_ = nullptr;
  LongCaptureKeyFilter* keyFilter_ = nullptr;
  std::unique_ptr<platform::ForwardWheelGuard> guard_;
  std::unique_ptr<platform::KeyWatch> escapeWatch_;
};

LongCaptureSubMode longCaptureSubMode(const LiveCaptureState& live);
// The one synthetic wheel of the process (XTest notches, pointer, activation).
platform::SyntheticWheel& longCaptureWheel();
void logLongCapture(const std::string& line);

// The frame loop (scroll_capture_frames.cpp): starts the grab of the next
// frame unless one is under way; joins a grabbed frame and takes the loop's
// next step.
void requestLongFrame(OverlayView& view);
void processLongFrame(OverlayView& view, const QImage& frame, bool scrolledBefore);
// Grabs the region once it has settled with every notch made before, and
// joins it (no scroll, no stop rule): what the person saw as the capture ended.
void appendSettledLastView(OverlayView& view);
// The finished image to the long-image editor or the automation's output (scroll_capture.cpp).
void deliverLongImage(OverlayView& view, const QImage& image);

}  // namespace vex::capture
