// The character a key types in the user's current keyboard layout, through
// xkbcommon: the keymap and active layout group of the X display's core
// keyboard, or the US layout when there is no X display.

#include "platform/key_mapping.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon-names.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace vex::platform {
namespace {

struct ContextFree {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapFree {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateFree {
  void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using Context = std::unique_ptr<xkb_context, ContextFree>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapFree>;
using State = std::unique_ptr<xkb_state, StateFree>;

std::mutex gMutex;

xkb_context* context() {
  static Context shared(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  return shared.get();
}

xkb_keymap* usKeymap() {
  static Keymap keymap = [] {
    xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    return Keymap(context() ? xkb_keymap_new_from_names(context(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr);
  }();
  return keymap.get();
}

// Our own small connection to the display: the lookup must also work before
// (or without) the Qt application, and keeps X headers out of everyone else.
struct Display {
  xcb_connection_t* connection = nullptr;
  int32_t deviceId = -1;
  bool tried = false;
};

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
  if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
    xcb_disconnect(connection);
    return d;
  }
  int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) {
    xcb_disconnect(connection);
    return d;
  }
  d.connection = connection;
  d.deviceId = device;
  return d;
}

QString printable(const char* utf8) {
  QString text = QString::fromUtf8(utf8);
  if (text.isEmpty()) return QString();
  for (QChar c : text) {
    // Return, Tab, Esc and friends "type" control characters: nothing to show.
    if (c.category() == QChar::Other_Control) return QString();
  }
  return text.toLower();
}

QString characterFrom(xkb_keymap* keymap, xkb_layout_index_t layout, uint32_t xKeycode) {
  if (!keymap) return QString();
  State state(xkb_state_new(keymap));
  if (!state) return QString();
  // No modifiers, only the layout group the user has active. NumLock counts as
  // on, so that keypad keys show their digits as they do on a Mac keypad.
  xkb_mod_mask_t locked = 0;
  xkb_mod_index_t numLock = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_NUM);
  if (numLock != XKB_MOD_INVALID) locked |= xkb_mod_mask_t(1) << numLock;
  xkb_state_update_mask(state.get(), 0, 0, locked, 0, 0, layout);
  char buffer[64] = {};
  xkb_state_key_get_utf8(state.get(), xKeycode, buffer, sizeof buffer);
  return printable(buffer);
}

}  // namespace

QString keyCharacterForMacKeyCode(uint32_t macKeyCode) {
  auto xKeycode = xKeycodeForMacKeyCode(macKeyCode);
  if (!xKeycode) return QString();
  std::lock_guard<std::mutex> lock(gMutex);
  Display& d = display();
  if (d.connection && !xcb_connection_has_error(d.connection) && context()) {
    // The keymap is read each time: the user may have switched layouts.
    Keymap keymap(xkb_x11_keymap_new_from_device(context(), d.connection, d.deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS));
    State live(keymap ? xkb_x11_state_new_from_device(keymap.get(), d.connection, d.deviceId) : nullptr);
    if (keymap && live) {
      xkb_layout_index_t layout = xkb_state_serialize_layout(live.get(), XKB_STATE_LAYOUT_EFFECTIVE);
      return characterFrom(keymap.get(), layout, *xKeycode);
    }
  }
  if (xkb_keymap* us = usKeymap()) return characterFrom(us, 0, *xKeycode);
  return usKeyCharacterForMacKeyCode(macKeyCode);
}

}  // namespace vex::platform
