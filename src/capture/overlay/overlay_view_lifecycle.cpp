// Capture-wide lifecycle: closing and re-showing every capture window, modal
// alerts over the capture, the application-wide Esc monitor, the hot keys that
// arrive while a capture window holds the keyboard, and memory relief.
#include "app/alert_titles.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "platform/base/system_log.h"
#include "platform/input/key_event_time.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <malloc.h>

namespace vex::capture {

namespace {

// Built on first use and returned by reference, so the setter assigns straight into it. It starts
// empty, and forwardCaptureHotkey then reports the key as not handled.
CaptureHotkeyForwarder& hotkeyForwarder() {
  static CaptureHotkeyForwarder forwarder;
  return forwarder;
}

// Holds a default moment until noteCaptureOpenedAtKey stores one; keyTypedBeforeCaptureOpened
// compares key events with it.
platform::KeyMoment& captureOpenedAt() {
  static platform::KeyMoment moment;
  return moment;
}

std::function<void()>& memoryReliefScheduler() {
  static std::function<void()> scheduler;
  return scheduler;
}

// Besides the standard Qt editors, any focused widget that accepts input methods counts as text.
// OverlayView is excluded so that focus on the capture view itself doesn't block the Esc handling.
// With no focus widget the result is false.
bool focusIsTextObject() {
  QWidget* focus = QApplication::focusWidget();
  return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
         qobject_cast<QPlainTextEdit*>(focus) || (focus && focus->testAttribute(Qt::WA_InputMethodEnabled) &&
                                                 !qobject_cast<OverlayView*>(focus));
}

// The application-wide Esc monitor: a filter on every key press of the process.
class CaptureEscapeKeyMonitor final : public QObject {
 public:
  // Runs before the watched object sees the event. Returning true consumes the Esc; returning
  // false lets it travel on to the focused widget. The checks go from the innermost thing open to
  // the outermost, so one press undoes one level.
  bool eventFilter(QObject* watched, QEvent* event) override {
    (void)watched;
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->isAutoRepeat()) return false;
    // A modal alert gets its own Esc, and a press that belongs to the time before the capture
    // opened must not close it.
    if (QApplication::activeModalWidget() || keyTypedBeforeCaptureOpened(*key)) return false;
    bool anyVisible = false;
    for (OverlayWindow* w : OverlayWindow::openWindows()) anyVisible = anyVisible || w->isVisible();
    if (!anyVisible) return false;
    OverlayView* view = activeOverlayView();
    // An open picker of the toolbar closes first, also over a text being
    // typed: the picker is what the Esc was pressed in, and the text stays.
    if (view && view->closeOpenPickerForEscape()) return true;
    // An inline editor or field handles Esc itself.
    if (focusIsTextObject()) return false;
    // A capture window is visible but none offers a view to ask, so closing everything is the only
    // way out.
    if (!view) {
      closeAllOverlayWindows();
    } else if (view->state().edit.interaction().annotationColorPicking) {
      // Ends only the colour picking; the capture stays open for the next Esc.
      view->endColorPicking();
    } else if (captureSeams(*view).textEditor->isOpen(*view)) {
      captureSeams(*view).textEditor->cancelTextEditor(*view);
    } else {
      view->dismissCaptureOverlayForEscape();
    }
    return true;
  }
};

// The monitor and its reference count change together: count is 0 exactly when monitor is null.
struct EscapeMonitorSlot {
  CaptureEscapeKeyMonitor* monitor = nullptr;
  int64_t count = 0;
};
EscapeMonitorSlot& escapeSlot() {
  static EscapeMonitorSlot slot;
  return slot;
}

// Answers with 1000 plus the index of the clicked button, so the order of the button list is part
// of the contract with the caller.
class MessageBoxAlert final : public OverlayAlert {
 public:
  MessageBoxAlert(QString title, QString text, QStringList buttons)
      : title_(std::move(title)), text_(std::move(text)), buttons_(std::move(buttons)) {}
  int run() override {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(app::kAlertTitle), title_, QMessageBox::NoButton);
    box.setInformativeText(text_);
    QList<QAbstractButton*> added;
    for (int i = 0; i < buttons_.size(); ++i)
      added.push_back(box.addButton(buttons_[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    // A box closed without one of these buttons gives index -1 and so 1001, the same answer as the
    // second button. With three buttons the clicks give 1000, 1001 and 1002.
    const int index = static_cast<int>(added.indexOf(box.clickedButton()));
    return index < 0 ? 1001 : 1000 + index;
  }

 private:
  QString title_, text_;
  QStringList buttons_;
};

OverlayAlertFactory& alertFactory() {
  static OverlayAlertFactory factory = [](const QString& title, const QString& text, const QStringList& buttons) {
    return std::unique_ptr<OverlayAlert>(new MessageBoxAlert(title, text, buttons));
  };
  return factory;
}

}  // namespace

// An empty factory is ignored, which keeps makeOverlayAlert from calling an empty function.
void setOverlayAlertFactory(OverlayAlertFactory factory) {
  if (factory) alertFactory() = std::move(factory);
}

std::unique_ptr<OverlayAlert> makeOverlayAlert(const QString& title, const QString& text, const QStringList& buttons) {
  return alertFactory()(title, text, buttons);
}

// Passing an empty function switches forwarding off.
void setCaptureHotkeyForwarder(CaptureHotkeyForwarder forwarder) { hotkeyForwarder() = std::move(forwarder); }

bool forwardCaptureHotkey(const QKeyEvent& event, bool pressed) {
  // A named local, so that it lives until the forwarder has returned; a temporary would be gone
  // before the call.
  const platform::HandledHotkeyTime handling({static_cast<uint32_t>(event.timestamp()), {}});
  return hotkeyForwarder() && hotkeyForwarder()(event, pressed);
}

void noteCaptureOpenedAtKey(platform::KeyMoment moment) { captureOpenedAt() = std::move(moment); }

bool keyTypedBeforeCaptureOpened(const QKeyEvent& event) {
  return platform::keyTypedBefore(static_cast<uint32_t>(event.timestamp()), event.nativeScanCode(), captureOpenedAt());
}

// Each call needs one matching releaseEscapeMonitorReference. The first creates the filter, later
// ones only count: after three calls there is one monitor and a count of 3.
void takeEscapeMonitorReference() {
  auto& slot = escapeSlot();
  if (!slot.monitor) {
    slot.monitor = new CaptureEscapeKeyMonitor();
    if (qApp) qApp->installEventFilter(slot.monitor);
    slot.count = 1;
  } else {
    slot.count += 1;
  }
}

void releaseEscapeMonitorReference() {
  auto& slot = escapeSlot();
  // From 3 the count falls to 2, then 1, with the filter still in place. The next release removes
  // and deletes it, and a surplus release finds no monitor and leaves the count at 0.
  if (slot.count >= 2) {
    slot.count -= 1;
    return;
  }
  if (slot.monitor) {
    if (qApp) qApp->removeEventFilter(slot.monitor);
    delete slot.monitor;
  }
  slot.monitor = nullptr;
  slot.count = 0;
}

int64_t escapeMonitorReferenceCount() { return escapeSlot().count; }
bool escapeMonitorInstalled() { return escapeSlot().monitor != nullptr; }

void setMemoryReliefScheduler(std::function<void()> scheduler) { memoryReliefScheduler() = std::move(scheduler); }

// A scheduler that was set replaces the timed trimming below entirely.
void scheduleOverlayMemoryRelief() {
  if (memoryReliefScheduler()) {
    memoryReliefScheduler()();
    return;
  }
  // The timers need the application object as their context; they are dropped if it is destroyed
  // first.
  if (!qApp) return;
  // Large images were just freed: hand the free heap back in a few steps, as
  // the allocator settles after the windows are gone.
  for (int delay : {750, 2500, 6000}) QTimer::singleShot(delay, qApp, [] { malloc_trim(0); });
}

// Prefers the view that grabs the keyboard, then the active window's, then that of the first
// visible window. Null means that no open window qualifies.
OverlayView* activeOverlayView() {
  if (QWidget* grabber = QWidget::keyboardGrabber()) {
    if (auto* view = qobject_cast<OverlayView*>(grabber)) {
      // A grabber whose capture has already closed is passed over, so keys aren't sent to a
      // finished capture.
      if (view->parentWindow() && !view->parentWindow()->captureClosed()) return view;
    }
  }
  for (OverlayWindow* w : OverlayWindow::openWindows())
    if (w->isActiveWindow() && w->overlayView()) return w->overlayView();
  for (OverlayWindow* w : OverlayWindow::openWindows())
    if (w->isVisible() && w->overlayView()) return w->overlayView();
  return nullptr;
}

void closeAllOverlayWindows() {
  for (OverlayWindow* w : OverlayWindow::openWindows()) w->closeCapture();
}

void hideOverlayWindows() {
  // Everything of the capture leaves the screen, not only the capture windows:
  // the screen is read (or an alert shown) right after.
  for (OverlayWindow* w : OverlayWindow::openWindows()) {
    if (OverlayView* view = w->overlayView()) {
      captureSeams(*view).colorPicker->hideColorPickerHud(*view);
      // A view that kept the grab would go on taking the keys meant for the alert shown next.
      if (QWidget::keyboardGrabber() == view) view->releaseKeyboard();
    }
    captureSeams(*w).toolbar->orderToolbarOut(*w);
    if (ModeIndicatorWindow* indicator = w->existingModeIndicator()) indicator->hideImmediately();
    w->hide();
  }
}

// Counterpart of hideOverlayWindows. All windows come back without being activated, then exactly
// one is raised as key window: the first with a usable selection, or else the first open one.
void reshowOverlayWindowsAfterCapture() {
  OverlayWindow* keyWindow = nullptr;
  for (OverlayWindow* w : OverlayWindow::openWindows()) {
    if (w->overlayView()) {
      w->overlayView()->refreshSelectionOverlay();
      if (!keyWindow && selectionIsUsable(w->state().selectedRect())) keyWindow = w;
    }
    w->orderFront(false);
    captureSeams(*w).toolbar->orderToolbarFront(*w);
  }
  if (!keyWindow) {
    // Keys must reach some capture view: the first window takes them.
    const auto open = OverlayWindow::openWindows();
    if (!open.empty()) keyWindow = open.front();
  }
  if (keyWindow) {
    keyWindow->orderFront(true);
    // Raising the key window must not bury its toolbar.
    captureSeams(*keyWindow).toolbar->orderToolbarFront(*keyWindow);
  }
}

// Without an alert the answer is 1001, the same as for a dismissed box, and the windows stay
// untouched. Otherwise they are hidden before run(), so that they can't cover the alert, and come
// back before the response is returned.
int runOverlayAlert(OverlayAlert* alert) {
  if (!alert) return 1001;
  hideOverlayWindows();
  platform::logRaw("Vexmora: discard-confirm present");
  const int response = alert->run();
  platform::logRaw(QStringLiteral("Vexmora: discard-confirm dismissed response=%1").arg(response).toStdString());
  reshowOverlayWindowsAfterCapture();
  return response;
}

}  // namespace vex::capture
