#include "app/popup_keyboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vex::app {

namespace {

// Often at first, where a brief grab of someone else's ends; then now and
// again for as long as the popup shows (a screen locker's grab, say).
constexpr int kAskOftenForMs = 1000;
constexpr int kAskOftenEveryMs = 40;
constexpr int kAskEveryMs = 250;

bool isPopup(const QWidget* widget) { return widget && widget->isWindow() && widget->windowType() == Qt::Popup; }

bool anotherPopupShows(const QWidget* popup) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != popup && w->isVisible() && isPopup(w)) return true;
  return false;
}

// One popup's asking, from its showing until it has the keyboard or closes.
class KeyboardAsking final : public QObject {
 public:
  explicit KeyboardAsking(QWidget* popup) : QObject(popup), popup_(popup) {
    since_.start();
    timer_.setInterval(kAskOftenEveryMs);
    connect(&timer_, &QTimer::timeout, this, &KeyboardAsking::ask);
    // After the toolkit's own show (and its own one grab) has run.
    QTimer::singleShot(0, this, &KeyboardAsking::ask);
    popup->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == popup_ && event->type() == QEvent::Hide) finish();
    return false;
  }

 private:
  void ask() {
    QWindow* window = popup_ ? popup_->windowHandle() : nullptr;
    if (!window || !popup_->isVisible()) return finish();
    if (window->setKeyboardGrabEnabled(true)) {
      // Refused before, the toolkit did not ask for the pointer either; it
      // holds no grab of its own that it would let go of at the close.
      if (refused_) heldPointer_ = window->setMouseGrabEnabled(true);
      return settle();
    }
    refused_ = true;
    if (since_.elapsed() >= kAskOftenForMs) timer_.setInterval(kAskEveryMs);
    if (!timer_.isActive()) timer_.start();
  }

  // Held: nothing more to ask; the pointer grab, if ours, is let go of at the
  // close.
  void settle() {
    timer_.stop();
    if (!heldPointer_) finish();
  }

  void finish() {
    timer_.stop();
    if (heldPointer_ && popup_ && popup_->windowHandle()) popup_->windowHandle()->setMouseGrabEnabled(false);
    heldPointer_ = false;
    if (popup_) popup_->removeEventFilter(this);
    deleteLater();
  }

  QPointer<QWidget> popup_;
  QTimer timer_;
  QElapsedTimer since_;
  bool refused_ = false;
  bool heldPointer_ = false;
};

class PopupKeyboardKeeper final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A submenu lives under its menu's grab: asking for its own would move
    // the grab to a window that goes away before the menu does.
    if (isPopup(widget) && !anotherPopupShows(widget)) new KeyboardAsking(widget);
    return false;
  }
};

}  // namespace

void keepPopupsHoldingTheKeyboard(QApplication& application) {
  application.installEventFilter(new PopupKeyboardKeeper(&application));
}

}  // namespace vex::app
