#pragma once
// The character a key types in the user's keyboard layout. Keys are named by
// their macOS key codes, which name positions (see key_mapping.h).

#include <QString>

#include <cstdint>

struct xkb_keymap;

namespace vex::platform {

// The user's layout, from the display backend (`DisplayBackend::keyboardLayout`).
// Safe to call from any thread.
class KeyboardLayout {
 public:
  virtual ~KeyboardLayout() = default;
  // The lower-case character the key types with no modifiers in the layout
  // active now; empty when it types nothing.
  virtual QString characterForMacKeyCode(uint32_t macKeyCode) const = 0;
  // How often the layout has been read and compiled in this process: once,
  // then once more after each change the server reports.
  virtual uint64_t keymapCompileCount() const { return 0; }
};

// The US layout, where the server's own cannot be read.
class UsKeyboardLayout final : public KeyboardLayout {
 public:
  QString characterForMacKeyCode(uint32_t macKeyCode) const override;
};

// The character the key at the X keycode (an evdev position) types in one
// layout group of an xkbcommon keymap, with no modifiers but NumLock; empty
// for none or a control character.
QString keymapCharacter(xkb_keymap* keymap, uint32_t layout, uint32_t xKeycode);

}  // namespace vex::platform
