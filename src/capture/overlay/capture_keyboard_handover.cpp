// The capture holds the keyboard through an X grab on its view. Dialogs,
// alerts and popup menus of ours need the keyboard while they show: the grab
// is handed to them and taken back once the last of them has gone (a popup's
// own grab ends with it, and X then leaves nobody holding the keyboard).
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace vex::capture {

namespace {

bool needsTheKeyboard(QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget || !widget->isWindow() || qobject_cast<OverlayWindow*>(widget)) return false;
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Popup || type == Qt::Dialog || type == Qt::Sheet || qobject_cast<QDialog*>(widget);
}

bool anotherKeyboardWindowShows(QObject* leaving) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != leaving && w->isVisible() && needsTheKeyboard(w)) return true;
  return false;
}

class CaptureKeyboardHandover final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && needsTheKeyboard(watched)) {
      if (auto* view = qobject_cast<OverlayView*>(QWidget::keyboardGrabber())) {
        handedOverBy_ = view;
        // A popup takes the grab over by itself (releasing it first would
        // make the application inactive for a moment, which closes popups);
        // a dialog only gets keys once the view lets go.
        if (static_cast<QWidget*>(watched)->windowType() != Qt::Popup) view->releaseKeyboard();
      }
    } else if (event->type() == QEvent::Hide && needsTheKeyboard(watched)) {
      if (!anotherKeyboardWindowShows(watched)) {
        // After the closing window has finished with its own grab.
        QTimer::singleShot(0, this, [this] { takeBack(); });
      }
    }
    return false;
  }

 private:
  void takeBack() {
    if (anotherKeyboardWindowShows(nullptr)) return;
    QWidget* grabber = QWidget::keyboardGrabber();
    // The view still counts as the grabber after a popup, whose own grab
    // ended the view's on the X server.
    if (grabber && grabber != handedOverBy_.data()) return;
    if (grabber) grabber->releaseKeyboard();
    OverlayView* view = handedOverBy_.data();
    handedOverBy_ = nullptr;
    if (!view || !view->isVisible() || !view->parentWindow() || view->parentWindow()->captureClosed()) {
      view = nullptr;
      for (OverlayWindow* w : OverlayWindow::openWindows())
        if (w->isVisible() && w->overlayView()) {
          view = w->overlayView();
          break;
        }
    }
    if (!view) return;
    view->window()->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
    view->grabKeyboard();
  }

  QPointer<OverlayView> handedOverBy_;
};

}  // namespace

bool keyboardHandedOver() { return anotherKeyboardWindowShows(nullptr); }

void installCaptureKeyboardHandover() {
  static CaptureKeyboardHandover* handover = nullptr;
  if (handover || !qApp) return;
  handover = new CaptureKeyboardHandover();
  handover->setParent(qApp);
  qApp->installEventFilter(handover);
}

}  // namespace vex::capture
