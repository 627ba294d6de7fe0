#pragma once
// A press made while a capture gets ready belongs to the capture. Between the
// hot key and the moment the capture's windows show, only the frozen screen's
// cover is on the screen, and it takes no input: a press there (the start of
// a selection drag, a click on a window) would reach nobody, and the drag
// that follows would reach the capture window without its press. The pointer
// is held on the root window meanwhile; what it does is kept and delivered to
// the capture's windows once they show, and a press still held then goes on
// reaching them until its release. The display backend holds the process's
// one keeper (`DisplayBackend::earlyPointer`).

class QWindow;

namespace vex::platform {

class EarlyPointer {
 public:
  virtual ~EarlyPointer() = default;

  // Takes the pointer and starts keeping its presses, moves and releases
  // (already held: nothing changes). False when another client holds the
  // pointer (a drag in another program) or no display is reached.
  virtual bool begin() = 0;
  // A capture window shows: what was kept at its place goes to it, in order,
  // and so does what follows until no button is held; the pointer is let go
  // then. A capture shows one window per screen: each is handed over.
  virtual void handOver(QWindow* window) = 0;
  // No capture to give the pointer to: it is let go, kept events dropped.
  virtual void cancel() = 0;
};

// A server whose pointer cannot be held before our window has it.
class UnsupportedEarlyPointer final : public EarlyPointer {
 public:
  bool begin() override { return false; }
  void handOver(QWindow*) override {}
  void cancel() override {}
};

}  // namespace vex::platform
