#include "capture/live/scroll_capture_session.h"

#include "capture/live/scroll_capture.h"
#include "capture/overlay/overlay_view.h"
#include "platform/backend/display_backend.h"
#include "platform/input/key_watch.h"
#include "platform/base/system_log.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <utility>

namespace vex::capture {

namespace {

LongCaptureEscHotkey& escHotkeyService() {
  static LongCaptureEscHotkey service;
  return service;
}

// The Esc hot key is one per process: the view that owns it, and its reference.
struct EscHotkeyOwner {
  QPointer<OverlayView> view;
  uint64_t ref = 0;
};
EscHotkeyOwner& escOwner() {
  static EscHotkeyOwner owner;
  return owner;
}

}  // namespace

// Esc pressed in one of our own windows while the capture runs.
class LongCaptureEscapeFilter final : public QObject {
 public:
  explicit LongCaptureEscapeFilter(OverlayView* view) : view_(view) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    (void)watched;
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->isAutoRepeat()) return false;
    if (!view_ || !view_->state().live.longCaptureActive) return false;
    QPointer<OverlayView> view = view_;
    // Finished after the key's delivery: the finish may close the window the key is for.
    QTimer::singleShot(0, qApp, [view] {
      if (view && view->state().live.longCaptureActive) finishLongCapture(*view);
    });
    return true;
  }

 private:
  QPointer<OverlayView> view_;
};

LongCaptureSession::LongCaptureSession(OverlayView* view) : QObject(view), view_(view) {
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

bool LongCaptureSession::shortStepWaits(int64_t stitchedRows) {
  const int64_t moved = stitchedRows - rowsBeforeScroll;
  if (lastNotches < 1 || scrollShift.low <= 1 || moved >= scrollShift.low) return false;
  expectedShift = {int32_t(std::max<int64_t>(1, scrollShift.low - moved)),
                   int32_t(std::max<int64_t>(1, scrollShift.high - moved))};
  return true;
}

void LongCaptureSession::startMonitoring(bool manual) {
  stopMonitoring();
  auto& owner = escOwner();
  if (!owner.ref && escHotkeyService().registerEscape) {
    uint64_t ref = 0;
    const int32_t status = escHotkeyService().registerEscape(&ref);
    if (status == 0 && ref) {
      owner.ref = ref;
    } else {
      logLongCapture("长截图 ESC 系统热键注册失败 status=" + std::to_string(status) + "，回退到全局按键观察");
    }
  }
  if (!owner.ref) {
    // Esc is held by another client: watch it without taking it.
    QPointer<OverlayView> view = view_;
    escapeWatch_ = platform::displayBackend().createKeyWatch();
    const auto escape = [](const platform::WatchedKeyPress& press) {
      return platform::displayBackend().isEscapePress(press);
    };
    const bool watching = escapeWatch_->start(escape, [view] {
      QTimer::singleShot(0, qApp, [view] {
        if (view && view->state().live.longCaptureActive) finishLongCapture(*view);
      });
    });
    if (!watching) escapeWatch_.reset();
  }
  if (owner.ref) owner.view = view_;
  escapeFilter_ = new LongCaptureEscapeFilter(view_);
  qApp->installEventFilter(escapeFilter_);
  if (manual) installWheelGuard();
}

void LongCaptureSession::stopMonitoring() {
  if (escapeFilter_) {
    qApp->removeEventFilter(escapeFilter_);
    delete escapeFilter_;
    escapeFilter_ = nullptr;
  }
  guard_.reset();
  escapeWatch_.reset();
  auto& owner = escOwner();
  if (owner.view == view_ || !owner.view) {
    owner.view = nullptr;
    if (owner.ref && escHotkeyService().unregisterEscape) {
      const int32_t status = escHotkeyService().unregisterEscape(owner.ref);
      if (status == 0) {
        owner.ref = 0;
      } else {
        logLongCapture("长截图 ESC 系统热键注销失败 status=" + std::to_string(status));
      }
    }
  }
}

void LongCaptureSession::ensureManualTimer() {
  if (!timer_.isActive()) timer_.start();
}

void LongCaptureSession::installWheelGuard() {
  QPointer<OverlayView> view = view_;
  guard_ = platform::displayBackend().startForwardWheelGuard(guardRegion, [view] {
    // The guard's thread: the state is the main thread's.
    QMetaObject::invokeMethod(qApp, [view] {
      if (!view) return;
      auto& live = view->state().live;
      if (!live.longCaptureActive || !live.longCaptureManual) return;
      live.longScrollPendingComparison = true;
      if (auto* s = LongCaptureSession::of(*view)) s->ensureManualTimer();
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

void setLongCaptureEscHotkey(LongCaptureEscHotkey hotkey) { escHotkeyService() = std::move(hotkey); }

void finishLongCaptureFromHotKey() {
  QPointer<OverlayView> view = escOwner().view;
  if (!view || !view->state().live.longCaptureActive) return;
  // Through the event loop: the hot key arrives inside the X event handling.
  QTimer::singleShot(0, qApp, [view] {
    if (view && view->state().live.longCaptureActive) finishLongCapture(*view);
  });
}

}  // namespace vex::capture
