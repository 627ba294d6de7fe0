/*
 * Keeps the one-time setup and the release of a root window grab, with the grab itself left to the
 * callers.
 */
#include "platform/x11/input/root_hold_x11.h"

#include "platform/x11/toolkit_x11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace vex::platform::x11 {

void RootHold::installOnce(const std::function<void()>& giveUp) {
  // A second pass would connect the timer again, so the `giveUp` of the first call stays in use
  // and later ones are ignored.
  if (installed_) return;
  installed_ = true;
  QCoreApplication::instance()->installNativeEventFilter(this);
  guard_.setSingleShot(true);
  QObject::connect(&guard_, &QTimer::timeout, giveUp);
}

void RootHold::letGo(const std::function<void(xcb_connection_t*)>& ungrab) {
  const QWindowList shown = QGuiApplication::topLevelWindows();
  const bool popupHolds = std::any_of(shown.begin(), shown.end(), [](const QWindow* w) {
    return w->isVisible() && w->type() == Qt::Popup;
  });
  xcb_connection_t* c = toolkitConnection();
  if (c && !popupHolds) {
    ungrab(c);
    xcb_flush(c);
  }
}

}  // namespace vex::platform::x11
