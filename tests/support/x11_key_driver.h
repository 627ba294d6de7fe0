#pragma once
// Test helper: a second X client that presses keys through XTest, grabs keys
// the way another application would, and rewrites the modifier map.

#include <cstdint>
#include <functional>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols;  // xcb_key_symbols_t

namespace vex::test {

class X11KeyDriver {
 public:
  X11KeyDriver();
  ~X11KeyDriver();
  bool connected() const;

  uint8_t keycodeForKeysym(uint32_t keysym) const;
  // Maps a key that types nothing to `keysym` (a character no key types,
  // such as 0x1000000 + a Unicode code point) for as long as the server runs,
  // as an input method hands a character over; answers its keycode (0 when
  // none is free).
  uint8_t mapSpareKey(uint32_t keysym);
  void press(uint8_t keycode);
  void release(uint8_t keycode);
  // Presses the keys in order and releases them in reverse order.
  void tap(const std::vector<uint8_t>& keycodes);
  // A checked passive grab on the root window; answers the X error code (0 = ok).
  int grabKey(uint8_t keycode, uint16_t modifiers);
  void ungrabKey(uint8_t keycode, uint16_t modifiers);
  // Moves every key of modifier `from` to modifier `to` (indices 0..7);
  // answers whether the server accepted the new map.
  bool moveModifier(int from, int to);
  // Key repeat of the whole display on or off: a test that counts presses
  // turns it off, so that a tap stalled between its press and its release on
  // a busy machine is not repeated by the server.
  void setAutoRepeat(bool on);
  void sync();

 private:
  xcb_connection_t* connection_ = nullptr;
  _XCBKeySymbols* keySymbols_ = nullptr;
  uint32_t root_ = 0;
};

// Runs the Qt event loop until done() or the timeout (a quiet machine's,
// grown with the load); answers done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000);
// Runs the Qt event loop for a while (to show that nothing arrives).
void spinEventLoop(int milliseconds);

}  // namespace vex::test
