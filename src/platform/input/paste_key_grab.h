#pragma once
// Ctrl+V taken over only where smart paste may act: the key is taken from
// other programs while the owner says so for the focused window, and each
// press is either kept (the paste is ours) or handed on to the focused window
// at once. The display backend makes the grab
// (`DisplayBackend::createPasteKeyGrab`). Main thread.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/windows/window_handle.h"

namespace vex::platform {

// The window that has the keyboard focus, as smart paste looks at it.
struct PasteFocus {
  WindowHandle window;    // the focused window
  WindowHandle client;    // the top-level client window holding it
  QByteArray wmInstance, wmClass;
  QString title;          // _NET_WM_NAME, else WM_NAME
  bool desktop = false;   // _NET_WM_WINDOW_TYPE_DESKTOP
  int64_t pid = -1;       // _NET_WM_PID
  bool operator==(const PasteFocus& o) const { return window == o.window && client == o.client; }
};

class PasteKeyGrab : public QObject {
 public:
  // Whether the key should be grabbed for this focus; asked when the focus or
  // the clipboard changes.
  std::function<bool(const PasteFocus&)> wantsGrab;
  // A Ctrl+V press while grabbed: true keeps it (the key-up goes too), false
  // replays it to the focused window at once.
  std::function<bool(const PasteFocus&)> takePaste;

  // False where the key cannot be taken.
  virtual bool start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
  virtual bool isGrabbed() const = 0;
  // Looks at the focus and the clipboard again now.
  virtual void refresh() = 0;
  // The clipboard's owner offers an image type (asked within `milliseconds`);
  // nullopt when it did not answer in time (a busy owner: the next look at
  // the clipboard asks again).
  virtual std::optional<bool> clipboardOffersImage(int milliseconds) = 0;
  // One Ctrl+V to the focused window, with the grab let go meanwhile.
  virtual void replayPaste() = 0;
  virtual bool replayingPaste() const = 0;
};

// A server whose keys cannot be taken from other programs.
class UnsupportedPasteKeyGrab final : public PasteKeyGrab {
 public:
  bool start() override { return false; }
  void stop() override {}
  bool isRunning() const override { return false; }
  bool isGrabbed() const override { return false; }
  void refresh() override {}
  std::optional<bool> clipboardOffersImage(int) override { return false; }
  void replayPaste() override {}
  bool replayingPaste() const override { return false; }
};

}  // namespace vex::platform
