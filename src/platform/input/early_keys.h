#pragma once
// Keys typed while a capture gets ready belong to the capture. Between the
// hot key and the moment the capture's window shows and holds the keyboard
// (freezing the screens takes a while on a busy machine), a key would reach
// whichever window had the focus, or nobody once our own windows hide. The
// keyboard is held on the root window meanwhile; the keys typed are kept and
// delivered to the capture's window once it can take the keyboard itself.
// The display backend holds the process's one keeper
// (`DisplayBackend::earlyKeys`).

class QWindow;

namespace vex::platform {

class EarlyKeys {
 public:
  virtual ~EarlyKeys() = default;

  // Takes the keyboard and starts keeping keys (already held: nothing
  // changes). False when another client holds the keyboard (the hot key's own
  // connection, while its key is still down) or no display is reached.
  virtual bool begin() = 0;
  // The capture's window takes the keyboard and gets the kept keys, in the
  // order typed. False while that window cannot take it yet (not viewable):
  // keys are still kept then, for the next attempt.
  virtual bool handOver(QWindow* window) = 0;
  // No capture to give the keys to: the keyboard is let go (unless a popup of
  // ours has taken it over meanwhile), kept keys dropped.
  virtual void cancel() = 0;
};

// A server whose keys cannot be held before our window has them: nothing is
// kept, so there is nothing to hand over.
class UnsupportedEarlyKeys final : public EarlyKeys {
 public:
  bool begin() override { return false; }
  bool handOver(QWindow*) override { return true; }
  void cancel() override {}
};

}  // namespace vex::platform
