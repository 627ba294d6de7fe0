#include "platform/x11/input/key_watch_x11.h"

#include "platform/input/key_mapping.h"
#include "platform/x11/input/keyboard_layout_x11.h"
#include "platform/x11/input/raw_key_connection_x11.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace vex::platform {

namespace {

// Our windows that exist on the server.
std::set<xcb_window_t> ownWindowIds() {
  std::set<xcb_window_t> ids;
  for (QWindow* w : QGuiApplication::allWindows()) {
    if (w->handle()) ids.insert(static_cast<xcb_window_t>(w->winId()));
  }
  return ids;
}

// Asks the server where the keyboard is: the toolkit's own idea of the
// focused window trails a click into another application by a moment, and a
// P pressed then would reach neither the pin nor the watch.
bool ownWindowHasKeyboard() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (!reply) return false;
  const xcb_window_t focus = reply->focus;
  std::free(reply);
  if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return false;
  return ownWindowIds().count(focus) != 0;
}

// Focus details (as in FocusIn and FocusOut) that the watch reads.
constexpr uint8_t kNotifyInferior = 2;
constexpr uint8_t kNotifyPointer = 5;

// XInput 2 raw key events on the root window, on a connection of its own.
// Raw events carry no modifier state, so the modifier keys are tracked by
// keycode. The same connection follows the keyboard focus of our own windows:
// events on one connection come in the order the server made them.
class X11KeyWatch final : public KeyWatch {
 public:
  X11KeyWatch();
  ~X11KeyWatch() override;
  bool start(PressTest counts, std::function<void()> onPress) override;
  void stop() override;
  bool running() const override;

 private:
  struct State;
  std::unique_ptr<State> state_;
  void readEvents();
  void followOwnWindows();
};

}  // namespace

std::unique_ptr<KeyWatch> createX11KeyWatch() { return std::make_unique<X11KeyWatch>(); }

struct X11KeyWatch::State {
  xcb_connection_t* connection = nullptr;
  uint8_t opcode = 0;
  std::set<uint32_t> modifierKeycodes;  // Shift, Control, Mod1 (Alt), Mod4 (Super)
  std::set<uint32_t> heldModifiers;
  // Our windows whose focus changes this connection receives, and the one
  // of them that has the keyboard as of the last event read.
  std::set<xcb_window_t> followed;
  xcb_window_t keyboardHolder = XCB_NONE;
  QMetaObject::Connection focusWindowChanged;
  std::unique_ptr<QSocketNotifier> notifier;
  PressTest counts;
  std::function<void()> onPress;
};

X11KeyWatch::X11KeyWatch() : state_(std::make_unique<State>()) {}

X11KeyWatch::~X11KeyWatch() { stop(); }

bool X11KeyWatch::running() const { return state_->connection != nullptr; }

bool X11KeyWatch::start(PressTest counts, std::function<void()> onPress) {
  stop();
  const RawKeyConnection raw =
      openRawKeyConnection(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE);
  if (!raw.connection) return false;
  xcb_connection_t* c = raw.connection;
  state_->opcode = raw.opcode;
  // The modifier keys, from the server's modifier map.
  xcb_get_modifier_mapping_reply_t* map = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
  state_->modifierKeycodes.clear();
  if (map) {
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
    const int per = map->keycodes_per_modifier;
    for (int modifier : {0, 2, 3, 6}) {  // Shift, Control, Mod1, Mod4
      for (int k = 0; k < per; ++k) {
        if (codes[modifier * per + k] != 0) state_->modifierKeycodes.insert(codes[modifier * per + k]);
      }
    }
    std::free(map);
  }
  state_->connection = c;
  state_->counts = std::move(counts);
  state_->onPress = std::move(onPress);
  state_->heldModifiers.clear();
  state_->followed.clear();
  state_->keyboardHolder = XCB_NONE;
  followOwnWindows();
  state_->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
  connect(state_->notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
  // A window of ours made later is followed once the toolkit sees it take
  // the keyboard, if not before.
  if (qGuiApp) {
    state_->focusWindowChanged = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
      followOwnWindows();
      readEvents();
    });
  }
  // Events read with the server's answers wait in the connection's queue,
  // where the socket no longer tells of them.
  QMetaObject::invokeMethod(this, [this] { readEvents(); }, Qt::QueuedConnection);
  return true;
}

void X11KeyWatch::followOwnWindows() {
  xcb_connection_t* c = state_->connection;
  if (!c) return;
  const std::set<xcb_window_t> own = ownWindowIds();
  bool added = false;
  for (xcb_window_t id : own) {
    if (!state_->followed.insert(id).second) continue;
    const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    added = true;
  }
  // Windows gone: their ids may come back for other clients' windows.
  for (auto it = state_->followed.begin(); it != state_->followed.end();) {
    it = own.count(*it) ? std::next(it) : state_->followed.erase(it);
  }
  if (!added) return;
  // The focus events of a window newly followed, before now, were not ours
  // to read: the server says where the keyboard is, asked after them (the
  // toolkit's idea trails it: another application may have taken the
  // keyboard a moment ago). Focus events read meanwhile are older than the
  // answer and end where it does; those after it keep it.
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (focus) state_->keyboardHolder = state_->followed.count(focus->focus) ? focus->focus : XCB_NONE;
  std::free(focus);
}

void X11KeyWatch::stop() {
  state_->notifier.reset();
  QObject::disconnect(state_->focusWindowChanged);
  state_->followed.clear();
  state_->keyboardHolder = XCB_NONE;
  if (state_->connection) xcb_disconnect(state_->connection);
  state_->connection = nullptr;
  state_->heldModifiers.clear();
}

void X11KeyWatch::readEvents() {
  xcb_connection_t* c = state_->connection;
  if (!c) return;
  followOwnWindows();
  int presses = 0;
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
      // Pointer details only say where keys would go under PointerRoot
      // focus, which counts as no window of ours; moves between a window of
      // ours and its own children keep the keyboard ours.
      const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
      if (focus->detail != kNotifyPointer && state_->followed.count(focus->event)) {
        if (type == XCB_FOCUS_IN) {
          state_->keyboardHolder = focus->event;
        } else if (focus->detail != kNotifyInferior && state_->keyboardHolder == focus->event) {
          state_->keyboardHolder = XCB_NONE;
        }
      }
    } else if (type == XCB_GE_GENERIC) {
      auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
      if (ge->extension == state_->opcode &&
          (ge->event_type == XCB_INPUT_RAW_KEY_PRESS || ge->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
        auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
        const uint32_t keycode = raw->detail;
        const bool down = ge->event_type == XCB_INPUT_RAW_KEY_PRESS;
        if (state_->modifierKeycodes.count(keycode)) {
          if (down) {
            state_->heldModifiers.insert(keycode);
          } else {
            state_->heldModifiers.erase(keycode);
          }
        } else if (down && !(raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT)) {
          const auto mac = macKeyCodeForXKeycode(keycode);
          if (mac && state_->counts &&
              state_->counts({*mac, !state_->heldModifiers.empty(), state_->keyboardHolder != XCB_NONE})) {
            ++presses;
          }
        }
      }
    }
    std::free(event);
  }
  if (xcb_connection_has_error(c)) {
    stop();
    return;
  }
  // The callback may stop or restart this watch: keep a copy.
  const auto onPress = state_->onPress;
  for (int i = 0; i < presses && onPress; ++i) onPress();
}

bool isPlainPPressOutsideOurKeyWindowsX11(const WatchedKeyPress& press) {
  if (press.modifiersHeld || x11KeyboardLayout().characterForMacKeyCode(press.macKeyCode).toLower() != QLatin1String("p")) {
    return false;
  }
  // A window of ours with the keyboard handles its own keys.
  if (press.ownWindowHadKeyboard) return !*press.ownWindowHadKeyboard;
  return !ownWindowHasKeyboard();
}

}  // namespace vex::platform
