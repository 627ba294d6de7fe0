#pragma once
// System-wide hot keys. A registration names a key by its stored key code (a
// key position) and a Carbon modifier mask, and answers at once whether the
// key combination could be taken: another client holding it is a failure, not
// a silent no-op. Pressed and released events reach one handler on the main
// thread, tagged with the identifier given at registration.

#include <cstdint>
#include <functional>
#include <memory>

namespace vex::platform {

struct GlobalHotkeyId {
  uint32_t signature = 0;
  uint32_t id = 0;
  friend bool operator==(const GlobalHotkeyId&, const GlobalHotkeyId&) = default;
};

// 0 means "no registration".
using GlobalHotkeyRef = uint64_t;

enum class GlobalHotkeyEventKind { Pressed, Released };

// Statuses in the classic OSStatus style, so that log lines keep their meaning.
inline constexpr int32_t kHotkeyStatusOk = 0;
inline constexpr int32_t kHotkeyStatusParamError = -50;          // bad key or no display
inline constexpr int32_t kHotkeyStatusExists = -9878;            // taken by another client or by us
inline constexpr int32_t kHotkeyStatusInvalid = -9879;           // unknown registration
inline constexpr int32_t kHotkeyStatusServerError = -9880;       // any other X error

class GlobalHotkeys {
 public:
  using EventHandler = std::function<void(GlobalHotkeyId, GlobalHotkeyEventKind)>;

  virtual ~GlobalHotkeys() = default;
  // Grabs keyCode with carbonModifiers system-wide; on success stores a
  // non-zero reference in *ref and answers kHotkeyStatusOk. On failure *ref is
  // 0 and nothing stays grabbed.
  virtual int32_t registerHotkey(uint32_t keyCode, uint32_t carbonModifiers, GlobalHotkeyId id,
                                 GlobalHotkeyRef* ref) = 0;
  virtual int32_t unregisterHotkey(GlobalHotkeyRef ref) = 0;
  virtual void setEventHandler(EventHandler handler) = 0;
  // Whether a press of the key `nativeKeycode` (the display server's code)
  // reported at `time` (the server's milliseconds) to a window of ours repeats
  // an earlier press of that key still held, wherever that press went (a
  // capture window that has closed since). False where the server cannot tell.
  virtual bool repeatsAHeldKey(uint32_t nativeKeycode, uint32_t time) {
    (void)nativeKeycode;
    (void)time;
    return false;
  }
};

// A display server without global hot keys (or none reached): every
// registration is refused with kHotkeyStatusParamError. The display backend
// hands out the real ones (`DisplayBackend::createGlobalHotkeys`).
class UnavailableGlobalHotkeys final : public GlobalHotkeys {
 public:
  int32_t registerHotkey(uint32_t, uint32_t, GlobalHotkeyId, GlobalHotkeyRef* ref) override {
    if (ref) *ref = 0;
    return kHotkeyStatusParamError;
  }
  int32_t unregisterHotkey(GlobalHotkeyRef) override { return kHotkeyStatusInvalid; }
  void setEventHandler(EventHandler) override {}
};

}  // namespace vex::platform
