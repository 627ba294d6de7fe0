#include "capture/live/scroll_capture_session.h"

#include "capture/live/scroll_capture.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "platform/backend/display_backend.h"
#include "platform/input/key_watch.h"
#include "platform/base/system_log.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

namespace vex::capture {

namespace {

LongCaptureHotkeys& hotkeyService() {
  static LongCaptureHotkeys service;
  return service;
}

constexpr LongCaptureKey kCaptureKeys[] = {LongCaptureKey::Finish, LongCaptureKey::Copy, LongCaptureKey::Save};

// The keys are one set per process: the view that owns them, and the
// reference of each key registered.
struct HotkeyOwner {
  // Held as an object, not a view: a session compares it while its view is
  // being destroyed, when it may no longer be cast to one.
  QPointer<QObject> view;
  uint64_t refs[std::size(kCaptureKeys)] = {};
  uint64_t& ref(LongCaptureKey key) { return refs[size_t(key) - 1]; }
};
HotkeyOwner& hotkeyOwner() {
  static HotkeyOwner owner;
  return owner;
}

// What the capture ends with after the key.
annotation::ToolbarActionId outputOfKey(LongCaptureKey key) {
  switch (key) {
    case LongCaptureKey::Copy: return annotation::ToolbarActionId::Copy;
    case LongCaptureKey::Save: return annotation::ToolbarActionId::Save;
    case LongCaptureKey::Finish: break;
  }
  return annotation::ToolbarActionId::None;
}

// Finished after the key's delivery: the finish may close the window the key is for.
void finishSoon(const QPointer<OverlayView>& view, LongCaptureKey key) {
  QTimer::singleShot(0, qApp, [view, key] {
    if (view && view->state().live.longCaptureActive) finishLongCaptureWith(*view, outputOfKey(key));
  });
}

}  // namespace

// Esc and the copy and save keys pressed in one of our own windows (the
// capture window, its panel) while the capture runs: where the hot keys
// could not be had, or a key reaches us before them.
class LongCaptureKeyFilter final : public QObject {
 public:
  explicit LongCaptureKeyFilter(OverlayView* view) : view_(view) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    (void)watched;
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat() || !view_ || !view_->state().live.longCaptureActive) return false;
    LongCaptureKey pressed = LongCaptureKey::Finish;
    if (key->key() != Qt::Key_Escape) {
      switch (captureShortcutSlotForKey(*key)) {
        case 3: pressed = LongCaptureKey::Save; break;
        case 4: pressed = LongCaptureKey::Copy; break;
        default: return false;
      }
    }
    finishSoon(view_, pressed);
    return true;
  }

 private:
  QPointer<OverlayView> view_;
};

LongCaptureSession::LongCaptureSession(OverlayView* view) : QObject(view), view_(view), viewObject_(view) {
  setObjectName(QLatin1String(kObjectName));
  timer_.setInterval(kLongCaptureFrameIntervalMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (view_) requestLongFrame(*view_);
  });
}

LongCaptureSession::~LongCaptureSession() { stopMonitoring(); }

LongCaptureSession* LongCaptureSession::of(OverlayView& view) {
  return dynamic_cast<LongCaptureSession*>(
      view.findChild<QObject*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly));
}

LongCaptureSession& LongCaptureSession::ensure(OverlayView& view) {
  if (auto* s = of(view)) return *s;
  return *new LongCaptureSession(&view);
}

int64_t LongCaptureSession::nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool LongCaptureSession::shortStepWaits(int64_t stitchedRows) {
  const int64_t moved = stitchedRows - rowsBeforeScroll;
  if (lastNotches < 1 || scrollShift.low <= 1 || moved >= scrollShift.low) return false;
  expectedShift = {int32_t(std::max<int64_t>(1, scrollShift.low - moved)),
                   int32_t(std::max<int64_t>(1, scrollShift.high - moved))};
  return true;
}

void LongCaptureSession::startMonitoring(bool manual) {
  stopMonitoring();
  auto& owner = hotkeyOwner();
  for (const LongCaptureKey key : kCaptureKeys) {
    if (owner.ref(key) || !hotkeyService().registerKey) continue;
    uint64_t ref = 0;
    const int32_t status = hotkeyService().registerKey(key, &ref);
    if (status == 0 && ref) {
      owner.ref(key) = ref;
    } else if (key == LongCaptureKey::Finish) {
      logLongCapture("长截图 ESC 系统热键注册失败 status=" + std::to_string(status) + "，回退到全局按键观察");
    }
  }
  if (!owner.ref(LongCaptureKey::Finish)) {
    // Esc is held by another client: watch it without taking it.
    QPointer<OverlayView> view = view_;
    escapeWatch_ = platform::displayBackend().createKeyWatch();
    const auto escape = [](const platform::WatchedKeyPress& press) {
      return platform::displayBackend().isEscapePress(press);
    };
    const bool watching = escapeWatch_->start(escape, [view] { finishSoon(view, LongCaptureKey::Finish); });
    if (!watching) escapeWatch_.reset();
  }
  owner.view = viewObject_;
  keyFilter_ = new LongCaptureKeyFilter(view_);
  qApp->installEventFilter(keyFilter_);
  if (manual) installWheelGuard();
}

void LongCaptureSession::stopMonitoring() {
  if (keyFilter_) {
    qApp->removeEventFilter(keyFilter_);
    delete keyFilter_;
    keyFilter_ = nullptr;
  }
  guard_.reset();
  escapeWatch_.reset();
  auto& owner = hotkeyOwner();
  if (owner.view && owner.view.data() != viewObject_) return;
  owner.view = nullptr;
  for (const LongCaptureKey key : kCaptureKeys) {
    uint64_t& ref = owner.ref(key);
    if (!ref || !hotkeyService().unregisterKey) continue;
    const int32_t status = hotkeyService().unregisterKey(ref);
    if (status == 0) {
      ref = 0;
    } else if (key == LongCaptureKey::Finish) {
      logLongCapture("长截图 ESC 系统热键注销失败 status=" + std::to_string(status));
    }
  }
}

void LongCaptureSession::ensureManualTimer() {
  if (!timer_.isActive()) timer_.start();
}

void LongCaptureSession::installWheelGuard() {
  QPointer<OverlayView> view = view_;
  guard_ = platform::displayBackend().startForwardWheelGuard(guardRegion, [this, view] {
    // Counted here, as the notch goes on: the end of the capture, torn down
    // after the guard, knows of it however late the main thread hears.
    noteNotchesSent(1);
    // The guard's thread: the state is the main thread's.
    QMetaObject::invokeMethod(qApp, [view] {
      if (!view) return;
      auto& live = view->state().live;
      if (!live.longCaptureActive || !live.longCaptureManual) return;
      live.longScrollPendingComparison = true;
      if (auto* s = LongCaptureSession::of(*view)) {
        ++s->notchesSeen;
        s->ensureManualTimer();
      }
    }, Qt::QueuedConnection);
  });
  if (!guard_->active()) {
    logLongCapture("手动长截图滚轮事件触点注册失败");
    guard_.reset();
  }
}

LongCaptureSubMode longCaptureSubMode(const LiveCaptureState& live) {
  if (live.longListPager) return LongCaptureSubMode::ListPager;
  if (live.longCaptureManual) return LongCaptureSubMode::Manual;
  return LongCaptureSubMode::Automatic;
}

platform::SyntheticWheel& longCaptureWheel() {
  static std::unique_ptr<platform::SyntheticWheel> wheel = platform::displayBackend().createSyntheticWheel();
  return *wheel;
}

void logLongCapture(const std::string& line) { platform::logLine(line); }

void setLongCaptureHotkeys(LongCaptureHotkeys hotkeys) { hotkeyService() = std::move(hotkeys); }

void finishLongCaptureFromHotKey(uint32_t hotkeyId) {
  const QPointer<OverlayView> view = qobject_cast<OverlayView*>(hotkeyOwner().view.data());
  if (!view || !view->state().live.longCaptureActive) return;
  LongCaptureKey key = LongCaptureKey::Finish;
  for (const LongCaptureKey k : kCaptureKeys)
    if (uint32_t(k) == hotkeyId) key = k;
  // Through the event loop: the hot key arrives inside the X event handling.
  finishSoon(view, key);
}

}  // namespace vex::capture
