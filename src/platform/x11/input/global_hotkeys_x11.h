#pragma once
// Global hot keys on X11: passive key grabs on the root window through a
// private xcb connection, watched by the main thread's event loop.

#include "platform/input/global_hotkeys.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

struct _XCBKeySymbols;  // xcb_key_symbols_t
class QSocketNotifier;
class QTimer;

namespace vex::platform {

class X11GlobalHotkeys final : public QObject, public GlobalHotkeys {
 public:
  // Opens its own connection to displayName (nullptr: $DISPLAY); nullptr when
  // the display cannot be reached. Without detectable auto-repeat (or when
  // the server refuses it) held keys are recognised by their release/press
  // pairs instead.
  static std::unique_ptr<X11GlobalHotkeys> open(const char* displayName = nullptr,
                                                bool detectableAutoRepeat = true);
  ~X11GlobalHotkeys() override;

  int32_t registerHotkey(uint32_t keyCode, uint32_t carbonModifiers, GlobalHotkeyId id,
                         GlobalHotkeyRef* ref) override;
  int32_t unregisterHotkey(GlobalHotkeyRef ref) override;
  void setEventHandler(EventHandler handler) override;
  bool repeatsAHeldKey(uint32_t nativeKeycode, uint32_t time) override;

  // Whether the server agreed to report held keys without synthetic releases.
  bool detectableAutoRepeat() const { return detectableAutoRepeat_; }
  // How many times the grabs were renewed after a keyboard mapping change.
  int regrabCount() const { return regrabCount_; }
  // How many auto-repeats of held hot keys were kept from the handler.
  int ignoredRepeatCount() const { return ignoredRepeatCount_; }
  // Handles whatever events the connection has already received.
  void processPendingEvents();
  // Handles events as if just read (malloc'd; taken over): a test's way to
  // send halves of a pair in separate reads.
  void processEvents(std::vector<xcb_generic_event_t*> fresh);

 private:
  struct Registration {
    uint32_t keyCode = 0;
    uint32_t carbonModifiers = 0;
    GlobalHotkeyId id;
    uint8_t xKeycode = 0;
    uint16_t xModifiers = 0;
    bool grabbed = false;
  };
  struct ModifierMasks {
    uint16_t alt = 0x08;      // Mod1
    uint16_t numLock = 0x10;  // Mod2
    uint16_t super = 0x40;    // Mod4
    bool operator==(const ModifierMasks&) const = default;
  };

  X11GlobalHotkeys(xcb_connection_t* connection, uint32_t root, bool detectableAutoRepeat);
  void enableXkb(bool detectableAutoRepeat);
  void readModifierMasks();
  uint16_t xModifiersFor(uint32_t carbonModifiers) const;
  std::vector<uint16_t> lockVariants() const;
  int32_t grab(uint8_t xKeycode, uint16_t xModifiers);
  void ungrab(uint8_t xKeycode, uint16_t xModifiers);
  void keyboardMappingChanged();
  void handleEvent(const void* event);
  bool isRepeatPair(const void* first, const void* second) const;
  bool mayBeFirstHalfOfRepeat(const void* event) const;
  void noteRawKeyEvent(const void* event);
  bool repeatsAPressSeenElsewhere(uint8_t keycode, uint32_t time) const;
  void scheduleDrain();

  xcb_connection_t* connection_ = nullptr;
  _XCBKeySymbols* keySymbols_ = nullptr;
  uint32_t root_ = 0;
  uint8_t xkbFirstEvent_ = 0;
  bool xkbAvailable_ = false;
  bool detectableAutoRepeat_ = false;
  bool drainScheduled_ = false;
  int regrabCount_ = 0;
  int ignoredRepeatCount_ = 0;
  ModifierMasks masks_;
  GlobalHotkeyRef nextRef_ = 1;
  std::map<GlobalHotkeyRef, Registration> registrations_;
  // Key held since its press: its release belongs to the same registration
  // even when the modifiers were let go first.
  std::map<uint8_t, GlobalHotkeyId> heldKeys_;
  // XInput 2 raw key events on this connection, in order with the grab's
  // events, whoever has the keyboard: the time of each key's press from up
  // to down. A press the grab reports is new only when it has that time;
  // otherwise it repeats a press another window was given. 0: no raw events.
  uint8_t xinputOpcode_ = 0;
  std::map<uint8_t, uint32_t> rawPressTimes_;
  // The raw presses of the latest millisecond, in the server's order: the
  // keys typed before a hot key within its own millisecond.
  std::vector<uint8_t> rawPressesThisMillisecond_;
  uint32_t rawPressMillisecond_ = 0;
  EventHandler handler_;
  QSocketNotifier* notifier_ = nullptr;
  // Without detectable auto-repeat, a held key's release that ends a batch
  // waits a moment for the press that would make it a repeat: on a busy
  // machine the two halves can arrive in separate reads.
  xcb_generic_event_t* heldBackRelease_ = nullptr;
  QTimer* repeatPairWait_ = nullptr;
};

// The X11 hot keys on $DISPLAY when it can be opened; otherwise ones that
// refuse every registration.
std::unique_ptr<GlobalHotkeys> createX11GlobalHotkeys();

}  // namespace vex::platform
