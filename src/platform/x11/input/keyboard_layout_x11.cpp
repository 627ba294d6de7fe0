// The character a key types in the user's current keyboard layout, through
// xkbcommon: the keymap and active layout group of the X display's core
// keyboard, or the US layout when the display cannot be read.

#include "platform/x11/input/keyboard_layout_x11.h"

#include "platform/input/key_mapping.h"
#include "platform/input/xkb_handles.h"

#include <xcb/xcb.h>
// xkb.h names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace vex::platform {
namespace {

using xkb::Context;
using xkb::Keymap;
using xkb::State;

std::mutex gMutex;

xkb_context* context() {
  static Context shared(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  return shared.get();
}

// Our own small connection to the display: the lookup must also work before
// (or without) the Qt application, and keeps X headers out of everyone else.
// The keymap is compiled once and kept until the server says it changed (a
// new keyboard or a changed map); the active layout follows the server's
// state notifications. Reading and compiling a keymap takes several round
// trips and milliseconds of work, and the key names of one capture start ask
// for dozens of keys.
struct Display {
  xcb_connection_t* connection = nullptr;
  int32_t deviceId = -1;
  uint8_t xkbEventBase = 0;
  bool tried = false;
  Keymap keymap;
  State state;
  bool keymapStale = true;
  uint64_t compiles = 0;
};

void selectKeymapEvents(xcb_connection_t* connection, int32_t deviceId) {
  const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                          XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                            XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                            XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  const uint16_t stateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                              XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                              XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
  xcb_xkb_select_events_details_t details = {};
  details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.affectState = stateParts;
  details.stateDetails = stateParts;
  xcb_xkb_select_events_aux(connection, static_cast<xcb_xkb_device_spec_t>(deviceId), events, 0, 0, mapParts,
                            mapParts, &details);
}

Display& display() {
  static Display d;
  if (d.tried) return d;
  d.tried = true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return d;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (!connection || xcb_connection_has_error(connection)) {
    if (connection) xcb_disconnect(connection);
    return d;
  }
  uint8_t eventBase = 0;
  if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr)) {
    xcb_disconnect(connection);
    return d;
  }
  int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) {
    xcb_disconnect(connection);
    return d;
  }
  // Selected before the first keymap is read, so no change after it is missed.
  selectKeymapEvents(connection, device);
  d.connection = connection;
  d.deviceId = device;
  d.xkbEventBase = eventBase;
  return d;
}

// Takes in every notification the server sent before this call: the reply to
// a request comes after every event queued for us before it was handled, so
// once it is read they wait in xcb's queue (reading the socket again would
// cost every lookup a system call that finds nothing).
void takeKeymapNotifications(Display& d) {
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(d.connection, xcb_get_input_focus(d.connection), nullptr);
  std::free(reply);
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(d.connection)) {
    if ((event->response_type & 0x7F) == d.xkbEventBase) {
      const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
      if (state->deviceID == d.deviceId) {
        switch (state->xkbType) {
          case XCB_XKB_NEW_KEYBOARD_NOTIFY:
          case XCB_XKB_MAP_NOTIFY:
            d.keymapStale = true;
            break;
          case XCB_XKB_STATE_NOTIFY:
            if (d.state) {
              xkb_state_update_mask(d.state.get(), state->baseMods, state->latchedMods, state->lockedMods,
                                    static_cast<xkb_layout_index_t>(state->baseGroup),
                                    static_cast<xkb_layout_index_t>(state->latchedGroup), state->lockedGroup);
            }
            break;
          default: break;
        }
      }
    }
    std::free(event);
  }
}

// The display's keymap and live state, compiled again only after a change.
bool currentKeymap(Display& d) {
  if (!d.connection || xcb_connection_has_error(d.connection) || !context()) return false;
  takeKeymapNotifications(d);
  if (d.keymapStale || !d.keymap || !d.state) {
    d.state.reset();
    d.keymap.reset(xkb_x11_keymap_new_from_device(context(), d.connection, d.deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (d.keymap) d.state.reset(xkb_x11_state_new_from_device(d.keymap.get(), d.connection, d.deviceId));
    ++d.compiles;
    d.keymapStale = false;
  }
  return d.keymap && d.state;
}

class X11KeyboardLayout final : public KeyboardLayout {
 public:
  QString characterForMacKeyCode(uint32_t macKeyCode) const override {
    const auto xKeycode = xKeycodeForMacKeyCode(macKeyCode);
    if (!xKeycode) return QString();
    {
      std::lock_guard<std::mutex> lock(gMutex);
      Display& d = display();
      if (currentKeymap(d)) {
        const xkb_layout_index_t layout = xkb_state_serialize_layout(d.state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
        return keymapCharacter(d.keymap.get(), layout, *xKeycode);
      }
    }
    return UsKeyboardLayout().characterForMacKeyCode(macKeyCode);
  }
  uint64_t keymapCompileCount() const override {
    std::lock_guard<std::mutex> lock(gMutex);
    return display().compiles;
  }
};

}  // namespace

KeyboardLayout& x11KeyboardLayout() {
  static X11KeyboardLayout layout;
  return layout;
}

}  // namespace vex::platform
