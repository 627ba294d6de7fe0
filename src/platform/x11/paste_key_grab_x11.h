#pragma once
// Ctrl+V taken over on X11: the key (every NumLock/CapsLock variant) is
// grabbed on the root window in synchronous keyboard mode while the owner
// wants it for the focused window, and each press is either kept or replayed
// to the focused window at once. A paste that fails after the key was kept is
// posted again through XTest with the grab let go for that moment. Runs on the
// main thread over an X connection of its own.

#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/input/paste_key_grab.h"
#include "platform/input/paste_key_presses.h"

class QSocketNotifier;
struct xcb_connection_t;

namespace vex::platform {

class SelectionReader;

class X11PasteKeyGrab final : public PasteKeyGrab {
 public:
  X11PasteKeyGrab();
  ~X11PasteKeyGrab() override;

  bool start() override;
  void stop() override;
  bool isRunning() const override { return connection_ != nullptr; }
  bool isGrabbed() const override { return grabbed_; }
  void refresh() override;
  std::optional<bool> clipboardOffersImage(int milliseconds) override;
  void replayPaste() override;
  bool replayingPaste() const override { return replaying_; }

 private:
  void readEvents();
  void setGrabbed(bool grabbed);
  // The keycodes of V and Control and the modifier NumLock sets, from the keymap.
  bool loadKeymap();
  // Raw key events on this connection, in order with the grab's key presses.
  bool selectRawKeyEvents();
  PasteFocus currentFocus();

  xcb_connection_t* connection_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  QTimer poll_;
  uint32_t root_ = 0;
  uint8_t keycodeV_ = 0, keycodeControl_ = 0;
  uint16_t numLockMask_ = 0;
  bool grabbed_ = false, replaying_ = false;
  // Some lock variant was refused (another client held it): retried on the next poll.
  bool grabIncomplete_ = false;
  // Which way the held V went, so that its repeats go the same way.
  PasteKeyPresses presses_;
  uint8_t inputOpcode_ = 0;  // XInput's, when its raw key events are selected
  PasteFocus focus_;
  int64_t clipboardCount_ = -2;
  // The owner of the clipboard left the last question unanswered: the focus
  // and the clipboard are looked at again at the next poll, changed or not.
  bool offerUnanswered_ = false;
  std::unique_ptr<SelectionReader> reader_;
};

}  // namespace vex::platform
