#include "platform/x11/input/early_keys_x11.h"

#include "platform/x11/input/root_hold_x11.h"
#include "platform/x11/toolkit_x11.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <vector>

namespace vex::platform {
namespace {

using x11::rootWindow;
using x11::toolkitConnection;

class KeptKeys final : public x11::RootHold {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if ((!holding && target == XCB_NONE && lastTarget == XCB_NONE) || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Held on the root window, keys come reported to it; keys for windows of
    // ours (a popup that took the keyboard over) go on as usual.
    if (key->event != root) return false;
    if (holding) {
      kept.push_back(*key);
      return true;
    }
    if (sentThroughServer && target != XCB_NONE) {
      // Kept keys went through the server: the keys typed after them follow
      // the same way, in order.
      if (xcb_connection_t* c = toolkitConnection()) {
        x11::sendToOwnWindow(c, *key, target, targetOrigin);
        xcb_flush(c);
      }
      return true;
    }
    // Typed before the capture's window took the keyboard (or before the
    // capture closed), read only after: handled now, as if reported to the
    // capture's window, in their place before the keys that reached that
    // window directly. Sent through the server they would come after those
    // (an Esc typed while the capture came up would close the capture a hot
    // key typed next opens), and dropped a hot key among them is lost; given
    // to the window, it reaches the capture's hot-key forwarder.
    if (target != XCB_NONE) {
      x11::reportTo(*key, target, targetOrigin);
    } else {
      x11::reportTo(*key, lastTarget, lastTargetOrigin);
    }
    return false;
  }

  void release() {
    holding = false;
    kept.clear();
    stopGuard();
    letGo([](xcb_connection_t* c) { xcb_ungrab_keyboard(c, XCB_CURRENT_TIME); });
  }

  bool holding = false;
  xcb_window_t root = XCB_NONE;
  std::vector<xcb_key_press_event_t> kept;
  // Where keys still reported to the root window go once handed over.
  xcb_window_t target = XCB_NONE;
  QPoint targetOrigin;
  bool sentThroughServer = false;
  // The window of the capture handed over last, for keys from the hold that
  // are read only after the capture closed.
  xcb_window_t lastTarget = XCB_NONE;
  QPoint lastTargetOrigin;
};

KeptKeys& keptKeys() {
  // Lives as long as the process: the application's filter list points to it.
  static KeptKeys* keys = new KeptKeys;
  return *keys;
}

class X11EarlyKeys final : public EarlyKeys {
 public:
  bool begin() override;
  bool handOver(QWindow* window) override;
  void cancel() override;
};

}  // namespace

EarlyKeys& x11EarlyKeys() {
  static X11EarlyKeys keys;
  return keys;
}

bool X11EarlyKeys::begin() {
  xcb_connection_t* c = toolkitConnection();
  if (!c) return false;
  KeptKeys& keys = keptKeys();
  if (keys.holding) return true;
  keys.installOnce([] { x11EarlyKeys().cancel(); });
  keys.kept.clear();
  keys.target = XCB_NONE;
  keys.sentThroughServer = false;
  keys.root = rootWindow(c);
  const bool held = x11::grantedGrab(xcb_grab_keyboard_reply(
      c, xcb_grab_keyboard(c, 0, keys.root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
  keys.holding = held;
  if (held) keys.startGuard();
  return held;
}

bool X11EarlyKeys::handOver(QWindow* window) {
  KeptKeys& keys = keptKeys();
  if (!keys.holding && keys.target == XCB_NONE) return true;
  xcb_connection_t* c = toolkitConnection();
  if (!c || !window || !window->handle()) return false;
  // Taken over by our own client, the grab moves to the window at once: no
  // key falls between the two. Handed over once already (a capture on each
  // screen), keys still on their way follow the window that has it now.
  if (!window->setKeyboardGrabEnabled(true)) return false;
  keys.target = static_cast<xcb_window_t>(window->winId());
  keys.targetOrigin = window->geometry().topLeft() * window->devicePixelRatio();
  keys.lastTarget = keys.target;
  keys.lastTargetOrigin = keys.targetOrigin;
  keys.sentThroughServer = keys.sentThroughServer || !keys.kept.empty();
  for (const xcb_key_press_event_t& key : keys.kept) x11::sendToOwnWindow(c, key, keys.target, keys.targetOrigin);
  xcb_flush(c);
  keys.holding = false;
  keys.kept.clear();
  keys.stopGuard();
  return true;
}

void X11EarlyKeys::cancel() {
  KeptKeys& keys = keptKeys();
  keys.target = XCB_NONE;
  if (!keys.holding) return;
  keys.release();
}

}  // namespace vex::platform
