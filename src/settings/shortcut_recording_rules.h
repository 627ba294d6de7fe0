#pragma once
// What the Shortcuts page does with a recorded key combination: the reserved
// keys, the modifier rule, conflicts with the other slots, the trial grab and
// the store-then-register step with its roll-back. Plain C++ over the slot
// store and a small interface to the system's hot keys.

#include "app/hotkeys/shortcut_slots.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vex::settings {

// Capture index: global slot 0..14, or 100 + in-app slot 0..4.
inline constexpr int kInAppCaptureIndexBase = 100;
inline constexpr int kFixedDeleteCaptureIndex = 102;

// Virtual key codes of F1..F20: the only keys a global shortcut may use alone.
const std::array<uint32_t, 20>& functionKeyCodes();

inline constexpr uint32_t kKeyCodeEscape = 53;
inline constexpr uint32_t kKeyCodeForwardDelete = 117;

// The system side of a global slot and of the trial registration.
class ShortcutRegistrations {
 public:
  virtual ~ShortcutRegistrations() = default;
  virtual void unregisterShortcutAtIndex(int slot) = 0;
  virtual bool registerShortcutAtIndex(int slot) = 0;
  // A registration of (keyCode, modifiers) nobody receives; true when the
  // system granted it. Whatever the answer, nothing of an earlier trial stays.
  virtual bool registerTrial(uint32_t keyCode, uint32_t modifiers) = 0;
  // False when the trial could not be taken down.
  virtual bool unregisterTrial() = 0;
};

// Why a combination was refused.
struct ShortcutRefusal {
  enum class Kind {
    Text,              // a fixed text, shown as written
    ConflictWithSlot,  // the combination belongs to another slot (title set)
    ConflictWithSystem,
  };
  Kind kind = Kind::Text;
  std::string text;        // Kind::Text
  std::string ownerTitle;  // Kind::ConflictWithSlot, the slot's Chinese title
  friend bool operator==(const ShortcutRefusal&, const ShortcutRefusal&) = default;
};

// Validates the combination for the capture index and, when it is accepted,
// stores it (and registers a global slot). Empty on success.
std::optional<ShortcutRefusal> applyShortcutCombination(app::ShortcutSettingsStore& store,
                                                        ShortcutRegistrations& system, int captureIndex,
                                                        uint32_t keyCode, uint32_t modifiers);

// Turning a slot off keeps its combination stored.
void clearGlobalShortcut(app::ShortcutSettingsStore& store, ShortcutRegistrations& system, int slot);
void clearInAppShortcut(app::ShortcutSettingsStore& store, int slot);

// What a key press does while a combination is recorded.
enum class RecordingKeyAction {
  Clear,   // Delete or Forward Delete: the slot turns off
  Cancel,  // Esc on a global row
  Ignore,  // a modifier key alone
  Apply,   // everything else goes to applyShortcutCombination
};
RecordingKeyAction recordingKeyAction(int captureIndex, uint32_t keyCode);

}  // namespace vex::settings
