// The US layout through xkbcommon, without a display; the built-in table
// where xkbcommon has no keymap to compile.

#include "platform/input/keyboard_layout.h"

#include <xkbcommon/xkbcommon-names.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "platform/input/key_mapping.h"
#include "platform/input/xkb_handles.h"

namespace vex::platform {
namespace {

xkb_keymap* usKeymap() {
  static const xkb::Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  static const xkb::Keymap keymap = [] {
    xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    return xkb::Keymap(context ? xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                               : nullptr);
  }();
  return keymap.get();
}

QString printable(const char* utf8) {
  QString text = QString::fromUtf8(utf8);
  for (QChar c : text) {
    // Return, Tab, Esc and friends "type" control characters: nothing to show.
    if (c.category() == QChar::Other_Control) return QString();
  }
  return text.toLower();
}

}  // namespace

QString keymapCharacter(xkb_keymap* keymap, uint32_t layout, uint32_t xKeycode) {
  if (!keymap) return QString();
  const xkb::State state(xkb_state_new(keymap));
  if (!state) return QString();
  // No modifiers, only the layout group the user has active. NumLock counts as
  // on, so that keypad keys show their digits as they do on a Mac keypad.
  xkb_mod_mask_t locked = 0;
  const xkb_mod_index_t numLock = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_NUM);
  if (numLock != XKB_MOD_INVALID) locked |= xkb_mod_mask_t(1) << numLock;
  xkb_state_update_mask(state.get(), 0, 0, locked, 0, 0, layout);
  char buffer[64] = {};
  xkb_state_key_get_utf8(state.get(), xKeycode, buffer, sizeof buffer);
  return printable(buffer);
}

QString UsKeyboardLayout::characterForMacKeyCode(uint32_t macKeyCode) const {
  const auto xKeycode = xKeycodeForMacKeyCode(macKeyCode);
  if (!xKeycode) return QString();
  if (xkb_keymap* us = usKeymap()) return keymapCharacter(us, 0, *xKeycode);
  return usKeyCharacterForMacKeyCode(macKeyCode);
}

}  // namespace vex::platform
