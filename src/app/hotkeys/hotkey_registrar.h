#pragma once
// Registers the global slots as system-wide hot keys and keeps their
// registrations: capture (slot 0), pin (4) and history (5) report failures to
// the user; the other twelve fail silently. Events of every registration go
// through handleHotkeyEvent to the plugged-in commands.

#include "app/hotkeys/hotkey_dispatch.h"
#include "app/hotkeys/shortcut_slots.h"
#include "platform/input/global_hotkeys.h"

#include <QString>

#include <array>
#include <functional>
#include <map>

namespace vex::app {

// What a registration changes elsewhere: the shortcut shown on the tray's
// region and pin items, and the feedback message on the main screen.
struct HotkeyRegistrarHooks {
  std::function<void(uint32_t keyCode, uint32_t modifiers)> updateRectShortcutMenuItem;
  std::function<void()> clearRectShortcutMenuItem;
  std::function<void(uint32_t keyCode, uint32_t modifiers)> updateClipboardShortcutMenuItem;
  std::function<void()> clearClipboardShortcutMenuItem;
  std::function<void(const QString& text)> showFeedbackOnMainScreen;
};

class HotkeyRegistrar {
 public:
  HotkeyRegistrar(platform::GlobalHotkeys& hotkeys, ShortcutSettingsStore& store,
                  HotkeyRegistrarHooks hooks);
  ~HotkeyRegistrar();
  HotkeyRegistrar(const HotkeyRegistrar&) = delete;
  HotkeyRegistrar& operator=(const HotkeyRegistrar&) = delete;

  // Routes every hot-key event to the commands. Called once at launch.
  void setupHotKeyHandler(HotkeyActions actions);
  const HotkeyActions& actions() const { return actions_; }

  // Each answers true on success or when the slot is switched off.
  bool registerGlobalHotkey();
  bool registerClipboardHotkey();
  bool registerHistoryHotkey();
  // Slots 1-3, 6-14; failures leave the slot unregistered without a message.
  void registerModeHotkeys();
  void unregisterModeHotkeys();
  // Capture, pin, history and trial registrations (the delegate's teardown).
  void unregisterGlobalHotkeys();

  // The settings window's trial registration of a shortcut being recorded.
  int32_t registerValidationHotkey(uint32_t keyCode, uint32_t carbonModifiers);
  void unregisterValidationHotkey();

  void reportHotkeyRegistrationFailure(bool clipboard, int32_t status);

  platform::GlobalHotkeyRef hotKeyRef() const { return hotKeyRef_; }
  platform::GlobalHotkeyRef clipboardHotKeyRef() const { return clipboardHotKeyRef_; }
  platform::GlobalHotkeyRef historyHotKeyRef() const { return historyHotKeyRef_; }
  // The registration of a global slot, 0 when it has none.
  platform::GlobalHotkeyRef refForSlot(int slot) const;

 private:
  bool registerReportedSlot(int slot, platform::GlobalHotkeyRef& ref, bool clipboard);
  platform::GlobalHotkeyRef* modeRefForSlot(int slot);
  // Every grab goes through these two, which keep what each registration holds.
  int32_t take(uint32_t keyCode, uint32_t modifiers, platform::GlobalHotkeyId id, platform::GlobalHotkeyRef* ref);
  int32_t release(platform::GlobalHotkeyRef ref);
  // Whether `ref` already holds the slot's stored combination. Such a grab is
  // kept, never let go to be taken again: a press in between would reach the
  // focused window instead.
  bool holdsStoredCombination(platform::GlobalHotkeyRef ref, int slot) const;

  platform::GlobalHotkeys& hotkeys_;
  ShortcutSettingsStore& store_;
  HotkeyRegistrarHooks hooks_;
  HotkeyActions actions_;
  platform::GlobalHotkeyRef hotKeyRef_ = 0;
  platform::GlobalHotkeyRef clipboardHotKeyRef_ = 0;
  platform::GlobalHotkeyRef historyHotKeyRef_ = 0;
  platform::GlobalHotkeyRef hotkeyValidationRef_ = 0;
  std::array<platform::GlobalHotkeyRef, 4> modeHotKeyRefs_{};         // slots 1, 2, 3, 6
  platform::GlobalHotkeyRef delayHotKeyRef_ = 0;                      // slot 7
  std::array<platform::GlobalHotkeyRef, 4> desktopToolHotKeyRefs_{};  // slots 8-11
  std::array<platform::GlobalHotkeyRef, 3> pinGroupHotKeyRefs_{};     // slots 12-14
  struct Combination {
    uint32_t keyCode, modifiers;
  };
  std::map<platform::GlobalHotkeyRef, Combination> held_;
};

}  // namespace vex::app
