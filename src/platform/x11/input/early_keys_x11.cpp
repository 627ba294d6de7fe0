#include "platform/x11/input/early_keys_x11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vex::platform {
namespace {

// A capture that never shows must not keep everyone's keyboard.
constexpr int kLongestHoldMilliseconds = 15000;

xcb_connection_t* toolkitConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  return screen ? screen->root : XCB_NONE;
}

// The key as reported to `target` at `origin` (root pixels) instead of the root.
void readdress(xcb_key_press_event_t& key, xcb_window_t target, QPoint origin) {
  key.event = target;
  key.child = XCB_NONE;
  key.same_screen = 1;
  key.event_x = static_cast<int16_t>(key.root_x - origin.x());
  key.event_y = static_cast<int16_t>(key.root_y - origin.y());
}

void sendKeyTo(xcb_connection_t* c, xcb_key_press_event_t key, xcb_window_t target, QPoint origin) {
  readdress(key, target, origin);
  char bytes[32];
  std::memcpy(bytes, &key, sizeof key);
  // Sent to ourselves: an empty event mask reaches the window's creator.
  xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, bytes);
}

class KeptKeys final : public QAbstractNativeEventFilter {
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
        sendKeyTo(c, *key, target, targetOrigin);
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
      readdress(*key, target, targetOrigin);
    } else {
      readdress(*key, lastTarget, lastTargetOrigin);
    }
    return false;
  }

  void release(xcb_connection_t* c) {
    holding = false;
    kept.clear();
    guard.stop();
    // A popup of ours that opened meanwhile took the grab over: it keeps it.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const bool popupHolds = std::any_of(windows.begin(), windows.end(), [](const QWindow* w) {
      return w->isVisible() && w->type() == Qt::Popup;
    });
    if (c && !popupHolds) {
      xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
      xcb_flush(c);
    }
  }

  bool installed = false;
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
  QTimer guard;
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
  if (!keys.installed) {
    keys.installed = true;
    QCoreApplication::instance()->installNativeEventFilter(&keys);
    keys.guard.setSingleShot(true);
    QObject::connect(&keys.guard, &QTimer::timeout, [] { x11EarlyKeys().cancel(); });
  }
  keys.kept.clear();
  keys.target = XCB_NONE;
  keys.sentThroughServer = false;
  keys.root = rootWindow(c);
  xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
      c, xcb_grab_keyboard(c, 0, keys.root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
  const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(reply);
  keys.holding = held;
  if (held) keys.guard.start(kLongestHoldMilliseconds);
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
  for (const xcb_key_press_event_t& key : keys.kept) sendKeyTo(c, key, keys.target, keys.targetOrigin);
  xcb_flush(c);
  keys.holding = false;
  keys.kept.clear();
  keys.guard.stop();
  return true;
}

void X11EarlyKeys::cancel() {
  KeptKeys& keys = keptKeys();
  keys.target = XCB_NONE;
  if (!keys.holding) return;
  keys.release(toolkitConnection());
}

}  // namespace vex::platform
