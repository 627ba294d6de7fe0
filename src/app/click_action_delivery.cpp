#include "app/click_action_delivery.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <deque>

#include "platform/base/main_queue.h"

namespace vex::app {

namespace {

// Input from the window system reaches its window first, spontaneous; a key
// that may be a shortcut is first offered as a ShortcutOverride, which never is.
bool startsNewInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::ShortcutOverride:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
      return event.spontaneous();
    default:
      return false;
  }
}

bool shown(QObject* receiver) {
  if (auto* window = qobject_cast<QWindow*>(receiver)) return window->isVisible();
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->isVisible();
  return true;
}

// From a click until the loop turn after it: the input queued behind the
// click is what the window system hands over in between.
class PendingToolbarActions : public QObject {
 public:
  using QObject::QObject;

  void add(std::function<void()> action) {
    if (!watching_) QCoreApplication::instance()->installEventFilter(this);
    watching_ = true;
    pending_.push_back(std::move(action));
    QPointer<PendingToolbarActions> self(this);
    platform::dispatchToMain([self] {
      if (!self) return;
      self->runAll();
      self->stopWatching();
    });
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!startsNewInput(*event)) return false;
    QPointer<QObject> target(receiver);
    runAll();
    // Input aimed at a window an action took away (a copy closed the
    // capture) goes nowhere.
    return !target || !shown(target);
  }

 private:
  void runAll() {
    // Taken off the list before it runs: an action may open a dialog whose
    // own loop sees input.
    while (!pending_.empty()) {
      std::function<void()> action = std::move(pending_.front());
      pending_.pop_front();
      action();
    }
  }
  void stopWatching() {
    if (!pending_.empty() || !watching_) return;
    QCoreApplication::instance()->removeEventFilter(this);
    watching_ = false;
  }

  std::deque<std::function<void()>> pending_;
  bool watching_ = false;
};

}  // namespace

void runAfterThisClick(std::function<void()> action) {
  if (!action) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    platform::dispatchToMain(std::move(action));  // dropped, and logged
    return;
  }
  static QPointer<PendingToolbarActions> pending;
  if (!pending) pending = new PendingToolbarActions(app);
  pending->add(std::move(action));
}

}  // namespace vex::app
