#pragma once
// What a capture's early keys and early pointer share: a grab on the root
// window from the capture's start until its windows show, a filter of the
// toolkit's events that sees what the grab brings (installed once for the
// process), a guard that ends a hold whose capture never shows, and events
// reported to a capture window instead of the root, handled at once or sent
// through the server.

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace vex::platform::x11 {

// Key, button and motion events share one 32-byte layout (`Event` is any of
// them): the event as reported to `window`, whose top-left corner stands at
// `origin` (root pixels), instead of the root window.
template <typename Event>
void reportTo(Event& event, xcb_window_t window, QPoint origin) {
  static_assert(sizeof(Event) == 32);
  event.event = window;
  event.child = XCB_NONE;
  event.same_screen = 1;
  event.event_x = static_cast<int16_t>(event.root_x - origin.x());
  event.event_y = static_cast<int16_t>(event.root_y - origin.y());
}

// The event, reported to `window`, sent to it through the server: it comes
// back after everything the server has sent us before. The caller flushes.
template <typename Event>
void sendToOwnWindow(xcb_connection_t* c, Event event, xcb_window_t window, QPoint origin) {
  reportTo(event, window, origin);
  char bytes[32];
  std::memcpy(bytes, &event, sizeof event);
  // Sent to ourselves: an empty event mask reaches the window's creator.
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, bytes);
}

// Whether a grab's reply says it was granted; frees the reply.
template <typename Reply>
bool grantedGrab(Reply* reply) {
  const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(reply);
  return granted;
}

// The filter and guard of one hold (of the keyboard or of the pointer).
class RootHold : public QAbstractNativeEventFilter {
 public:
  // A capture that never shows must not keep everyone's keyboard or pointer.
  static constexpr int kLongestHoldMilliseconds = 15000;

  // On first use: the filter sees the toolkit's events from now on, and the
  // guard calls `giveUp` once a hold has lasted its longest.
  void installOnce(const std::function<void()>& giveUp);
  void startGuard() { guard_.start(kLongestHoldMilliseconds); }
  void stopGuard() { guard_.stop(); }
  // Ends the grab with `ungrab` on the toolkit's connection, unless a popup of
  // ours has opened meanwhile: it took the grab over and keeps it.
  static void letGo(const std::function<void(xcb_connection_t*)>& ungrab);

 private:
  bool installed_ = false;
  QTimer guard_;
};

}  // namespace vex::platform::x11
