#include "platform/windows/window_stacking.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <algorithm>

#include "platform/backend/display_backend.h"
#include "platform/windows/desktop_tool_window.h"
#include "platform/windows/window_role.h"

namespace vex::platform {

bool isSystemTrayIconWindow(const QWidget* widget) {
  if (!widget) return false;
  // Qt names the tray icon's widget and window so, and its X11 plugin docks
  // the window into the tray by that name.
  if (widget->objectName() == QLatin1String("QSystemTrayIconSys") || widget->inherits("QSystemTrayIconSys")) return true;
  const QWindow* handle = widget->windowHandle();
  return handle && handle->objectName() == QLatin1String("QSystemTrayIconSysWindow");
}

WindowStacking& WindowStacking::instance() {
  static auto* stacking = new WindowStacking();
  return *stacking;
}

WindowStacking::WindowStacking() = default;

void WindowStacking::setBackend(std::unique_ptr<WindowStackingBackend> backend) {
  backend_ = std::move(backend);
  backendChosen_ = true;
}

WindowStackingBackend* WindowStacking::backend() {
  if (!backendChosen_) {
    backendChosen_ = true;
    backend_ = displayBackend().createWindowStacking();
  }
  return backend_.get();
}

void WindowStacking::keepAtLevel(QWidget* window, int level) {
  if (!window || !window->isWindow()) return;
  const Qt::WindowFlags unmanaged = displayBackend().unmanagedWindowFlags();
  if (!window->testAttribute(Qt::WA_WState_Created) && (window->windowFlags() & unmanaged) != unmanaged)
    window->setWindowFlags(window->windowFlags() | unmanaged);
  keep(window, level, false);
}

void WindowStacking::keepManagedAtLevel(QWidget* window, int level) {
  if (!window || !window->isWindow()) return;
  keep(window, level, true);
}

void WindowStacking::watchApplication() {
  if (watchingPopups_ || !qApp) return;
  // Popup menus shown over kept windows go in front of them; ordinary windows
  // of ours go back under the managed ones.
  watchingPopups_ = true;
  qApp->installEventFilter(this);
}

void WindowStacking::keep(QWidget* window, int level, bool managed) {
  watchApplication();
  auto [it, added] = kept_.try_emplace(window);
  it->second.widget = window;
  it->second.level = level;
  it->second.managed = managed;
  if (added) {
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
      auto found = kept_.find(gone);
      if (found == kept_.end()) return;
      order_.windowHidden(orderKey(gone));
      kept_.erase(found);
    });
  }
  if (it->second.shown) {
    order_.setLevel(orderKey(window), level);
    restack();
  } else if (window->isVisible()) {
    windowShownOrRaised(window);
  }
}

QWidget* WindowStacking::shownWindow(uint64_t key) const {
  for (const auto& [object, kept] : kept_)
    if (kept.shown && orderKey(object) == key) return kept.widget.data();
  return nullptr;
}

std::vector<QWidget*> WindowStacking::keptBottomToTop() const {
  std::vector<QWidget*> windows;
  for (uint64_t key : order_.bottomToTop())
    if (QWidget* w = shownWindow(key)) windows.push_back(w);
  return windows;
}

bool WindowStacking::hasManagedWindows() const {
  for (const auto& [object, kept] : kept_)
    if (kept.managed) return true;
  return false;
}

void WindowStacking::raiseManagedUnderWindowManager() {
  WindowStackingBackend* b = backend();
  if (!b) return;
  std::vector<std::pair<QWidget*, int>> shown;  // bottom to top
  for (uint64_t key : order_.bottomToTop()) {
    for (const auto& [object, kept] : kept_) {
      if (kept.managed && kept.shown && orderKey(object) == key && kept.widget && kept.widget->isVisible())
        shown.emplace_back(kept.widget.data(), kept.level);
    }
  }
  if (shown.empty()) return;
  int lowest = shown.front().second;
  for (const auto& [window, level] : shown) lowest = std::min(lowest, level);
  // The lowest level is left where the window manager put it: raising it
  // would lift it over a dialog or alert that just came up in front of it.
  std::vector<QWidget*> raised;
  for (const auto& [window, level] : shown)
    if (level > lowest) raised.push_back(window);
  if (!raised.empty()) b->raise(raised);
}

void WindowStacking::windowShownOrRaised(QWidget* window) {
  auto it = kept_.find(window);
  if (it == kept_.end()) return;
  it->second.shown = true;
  order_.windowShown(orderKey(window), it->second.level);
  restack();
  // Once more when the toolkit has finished its own part of the show.
  restackLater_.request();
}

void WindowStacking::restack() {
  WindowStackingBackend* b = backend();
  if (!b) return;
  // Under a window manager it stacks the windows it frames: ours are raised
  // by level within its layers, never stacked against an unmanaged sibling.
  const bool managedElsewhere = hasManagedWindows() && b->windowManagerRunning();
  std::vector<QWidget*> order;
  for (uint64_t key : order_.bottomToTop()) {
    QWidget* window = shownWindow(key);
    if (!window) continue;
    const bool managed = kept_.at(window).managed;
    if (!(managed && managedElsewhere)) order.push_back(window);
  }
  // Popup menus of ours stay in front of all of it while they are open.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowType() == Qt::Popup && !kept_.count(w) && w->testAttribute(Qt::WA_WState_Created))
      order.push_back(w);
  }
  b->apply(order);
  if (managedElsewhere) raiseManagedUnderWindowManager();
}

void WindowStacking::present(QWindow* window) {
  if (!window) return;
  displayBackend().desktopToolWindowControl().presentWindow(window);
  restack();
}

bool WindowStacking::stackAbove(QWidget* window, QWidget* sibling) {
  if (!window || !sibling || !window->isWindow() || !sibling->isWindow()) return false;
  if (!window->testAttribute(Qt::WA_WState_Created) || !sibling->testAttribute(Qt::WA_WState_Created)) return false;
  WindowStackingBackend* b = backend();
  if (!b) return false;
  return b->stackAbove(window, sibling);
}

std::vector<QWidget*> WindowStacking::serverBottomToTop(const std::vector<QWidget*>& windows) {
  std::vector<QWidget*> known;
  for (QWidget* w : windows)
    if (w && w->testAttribute(Qt::WA_WState_Created)) known.push_back(w);
  WindowStackingBackend* b = backend();
  if (!b) return known;
  const std::vector<QWidget*> sorted = b->serverOrder(known);
  // Windows the server could not place keep their given order, below the rest.
  std::vector<QWidget*> result;
  for (QWidget* w : known)
    if (std::find(sorted.begin(), sorted.end(), w) == sorted.end()) result.push_back(w);
  result.insert(result.end(), sorted.begin(), sorted.end());
  return result;
}

bool WindowStacking::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::ZOrderChange: {
      if (!watched->isWidgetType()) break;
      auto* window = static_cast<QWidget*>(watched);
      if (!window->isWindow() || !window->isVisible()) break;
      if (kept_.count(window)) {
        windowShownOrRaised(window);
      } else if (window->windowType() == Qt::Dialog && event->type() == QEvent::Show &&
                 !isUnmanagedWindow(window) && hasManagedWindows()) {
        // A dialog or alert of ours (a pin's, the tray's) waits for an answer:
        // it shows in front of the pins and the dock, never hidden behind them.
        setWindowRole(window, WindowRole::FrontDialog);
      } else if (window->windowType() == Qt::Popup && !order_.bottomToTop().empty()) {
        restack();
        restackLater_.request();
      } else if (window->windowType() == Qt::Window && !(window->windowFlags() & Qt::WindowStaysOnTopHint) &&
                 (hasManagedWindows() || !order_.bottomToTop().empty())) {
        // An ordinary window of ours (settings, help) raised over the desktop
        // tool, a pin or a message: they go back in front of it.
        restackLater_.request();
      }
      break;
    }
    case QEvent::Expose: {
      // A window manager places a window it has just taken on as it likes:
      // once shown, the managed windows are raised in order again.
      auto* handle = qobject_cast<QWindow*>(watched);
      if (!handle || !handle->isExposed()) break;
      for (const auto& [object, kept] : kept_) {
        if (kept.managed && kept.widget && kept.widget->windowHandle() == handle) {
          restackLater_.request();
          break;
        }
      }
      break;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
      // A window manager moves a full-screen window between layers as it
      // gains and loses the focus: the windows in front of it are raised again.
      auto it = kept_.find(watched);
      if (it != kept_.end() && it->second.managed && it->second.shown) restackLater_.request();
      break;
    }
    case QEvent::Hide: {
      auto it = kept_.find(watched);
      if (it != kept_.end() && it->second.shown) {
        order_.windowHidden(orderKey(watched));
        it->second.shown = false;
      }
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace vex::platform
