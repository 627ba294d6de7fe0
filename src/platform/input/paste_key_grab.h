#pragma once
// Ctrl+V taken over only where smart paste may act: the key (every
// NumLock/CapsLock variant) is grabbed on the root window in synchronous
// keyboard mode while the owner says so for the focused window, and each press
// is either kept (the paste is ours) or replayed to the focused window at
// once. A paste that fails after the key was kept is posted again through
// XTest with the grab let go for that moment. Runs on the main thread over
// an X connection of its own.

#include "platform/input/paste_key_presses.h"

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

namespace vex::platform {

class SelectionReader;

// The window that has the keyboard focus, as smart paste looks at it.
struct PasteFocus {
  uint32_t window = 0;    // the focused window
  uint32_t client = 0;    // the top-level client window holding it
  QByteArray wmInstance, wmClass;
  QString title;          // _NET_WM_NAME, else WM_NAME
  bool desktop = false;   // _NET_WM_WINDOW_TYPE_DESKTOP
  int64_t pid = -1;       // _NET_WM_PID
  bool operator==(const PasteFocus& o) const { return window == o.window && client == o.client; }
};

class PasteKeyGrab final : public QObject {
 public:
  PasteKeyGrab();
  ~PasteKeyGrab() override;

  // Whether the key should be grabbed for this focus; asked when the focus or
  // the clipboard changes.
  std::function<bool(const PasteFocus&)> wantsGrab;
  // A Ctrl+V press while grabbed: true keeps it (the key-up goes too), false
  // replays it to the focused window at once.
  std::function<bool(const PasteFocus&)> takePaste;

  bool start();
  void stop();
  bool isRunning() const { return connection_ != nullptr; }
  bool isGrabbed() const { return grabbed_; }
  // Looks at the focus and the clipboard again now.
  void refresh();
  // The clipboard's owner offers an image type (asked within `milliseconds`);
  // nullopt when it did not answer in time (a busy owner: the next look at
  // the clipboard asks again).
  std::optional<bool> clipboardOffersImage(int milliseconds);
  // One Ctrl+V to the focused window, with the grab let go meanwhile.
  void replayPaste();
  bool replayingPaste() const { return replaying_; }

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
