/*
 * Remembers for each window the states it should carry and hands them to the display backend
 * around its shows. Lasting states and those meant for one show are held apart and merged when the
 * window is about to be shown. The event filter catches that moment; the states are written at
 * once and requested again later from the event loop if the window is still visible.
 */
#include "platform/windows/window_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "platform/backend/display_backend.h"

namespace vex::platform {

namespace {

void addMissing(WindowStates& into, const WindowStates& more) {
  for (const WindowState name : more)
    if (std::find(into.begin(), into.end(), name) == into.end()) into.push_back(name);
}

WindowStateControl& control() { return displayBackend().windowStateControl(); }

}  // namespace

WindowStateKeeper& WindowStateKeeper::instance() {
  static auto* keeper = new WindowStateKeeper();
  return *keeper;
}

void WindowStateKeeper::watch(QWidget* window) {
  auto [it, added] = entries_.try_emplace(window);
  if (!added) return;
  it->second.widget = window;
  window->installEventFilter(this);
  // The map is keyed by address: a later widget at the same address must not inherit this one's
  // states.
  connect(window, &QObject::destroyed, this, [this](QObject* gone) { entries_.erase(gone); });
}

void WindowStateKeeper::keepStates(QWidget* window, WindowStates states) {
  if (!window || !window->isWindow()) return;
  watch(window);
  // States only accumulate here: a second call adds to the earlier ones and removes none.
  addMissing(entries_[window].kept, states);
  if (window->isVisible()) {
    control().requestWindowStates(window->windowHandle(), states);
  } else {
    // Creates the native window if there is none yet, as windowHandle() could otherwise be null.
    window->winId();
    control().setStatesOnUnmappedWindow(window->windowHandle(), states);
  }
}

void WindowStateKeeper::restoreStatesOnNextShow(QWidget* window) {
  if (!window || !window->isWindow() || !window->windowHandle()) return;
  const WindowStates now = control().windowStates(window->windowHandle());
  watch(window);
  entries_[window].once = now;
}

WindowStates WindowStateKeeper::statesForNextShow(QWidget* window) const {
  const auto it = entries_.find(window);
  if (it == entries_.end()) return {};
  WindowStates states = it->second.kept;
  addMissing(states, it->second.once);
  return states;
}

void WindowStateKeeper::windowAboutToMap(QWidget* window) {
  auto it = entries_.find(window);
  if (it == entries_.end()) return;
  const WindowStates states = statesForNextShow(window);
  // Cleared only after the merge above, so these states serve a single show.
  it->second.once.clear();
  if (states.empty() || !window->windowHandle()) return;
  // The toolkit merges the property into what it writes as it maps the window.
  control().setStatesOnUnmappedWindow(window->windowHandle(), states);
  // A window manager that was still withdrawing the window may erase the
  // property after this: once it manages the window again it is asked.
  QPointer<QWidget> weak(window);
  // Queued, so it runs after the current show event; by then the window may be hidden or
  // destroyed, hence the weak pointer and the checks.
  QMetaObject::invokeMethod(
      this,
      [weak, states] {
        if (weak && weak->isVisible() && weak->windowHandle()) control().requestWindowStates(weak->windowHandle(), states);
      },
      Qt::QueuedConnection);
}

bool WindowStateKeeper::eventFilter(QObject* watched, QEvent* event) {
  // The show event comes before the toolkit maps the window.
  if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
    auto* window = static_cast<QWidget*>(watched);
    if (window->isWindow()) windowAboutToMap(window);
  }
  return false;
}

}  // namespace vex::platform
