/*
 * Drives the X server's keyboard over an xcb connection of its own, apart from the one Qt uses.
 * Keysyms become keycodes first, through keycodeForKeysym or mapSpareKey, and those codes then go
 * to press, release, tap or the grab calls. Requests that have no reply are followed by sync(), so
 * the server has handled them when the method returns. The two free functions run the Qt event
 * loop, which lets the application under test receive what was sent.
 */
#include "support/x11_key_driver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <vector>
#include "support/slowness.h"

namespace vex::test {

X11KeyDriver::X11KeyDriver() {
  int screenNumber = 0;
  connection_ = xcb_connect(nullptr, &screenNumber);
  // A failed xcb_connect still hands back an object, so the destructor has one to disconnect.
  // root_ and keySymbols_ stay zero, and connected() answers false.
  if (xcb_connection_has_error(connection_)) return;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // Walks to the screen the display name selects, whose root window the grabs are placed on.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  root_ = it.data->root;
  keySymbols_ = xcb_key_symbols_alloc(connection_);
}

X11KeyDriver::~X11KeyDriver() {
  if (keySymbols_) xcb_key_symbols_free(keySymbols_);
  if (connection_) xcb_disconnect(connection_);
}

bool X11KeyDriver::connected() const { return connection_ && !xcb_connection_has_error(connection_); }

uint8_t X11KeyDriver::keycodeForKeysym(uint32_t keysym) const {
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(keySymbols_, keysym);
  // Zero can stand for "no key" because X keycodes start at 8.
  if (!codes) return 0;
  const uint8_t code = codes[0];
  free(codes);
  return code;
}

uint8_t X11KeyDriver::mapSpareKey(uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const uint8_t first = setup->min_keycode, last = setup->max_keycode;
  xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, first, uint8_t(last - first + 1)), nullptr);
  if (!map) return 0;
  const int per = map->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  uint8_t spare = 0;
  // Searches from the highest keycode down for a row of empty keysyms. With a first code of 8 and
  // 7 keysyms per code, code 200 has its row at (200 - 8) * 7 = 1344.
  for (int code = last; code >= first && !spare; --code) {
    bool empty = true;
    for (int i = 0; i < per; ++i) empty = empty && syms[(code - first) * per + i] == 0;
    if (empty) spare = uint8_t(code);
  }
  free(map);
  if (!spare) return 0;
  // Both shift levels get the keysym, so a held Shift does not change the character.
  const xcb_keysym_t both[2] = {keysym, keysym};
  xcb_change_keyboard_mapping(connection_, 1, spare, 2, both);
  sync();
  return spare;
}

void X11KeyDriver::press(uint8_t keycode) {
  xcb_test_fake_input(connection_, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync();
}

void X11KeyDriver::release(uint8_t keycode) {
  xcb_test_fake_input(connection_, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  sync();
}

void X11KeyDriver::setAutoRepeat(bool on) {
  const uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
  xcb_change_keyboard_control(connection_, XCB_KB_AUTO_REPEAT_MODE, &mode);
  sync();
}

// For {Control, A}: Control down, A down, A up, Control up, so the modifier is held around the
// whole key press.
void X11KeyDriver::tap(const std::vector<uint8_t>& keycodes) {
  for (uint8_t code : keycodes) press(code);
  for (auto it = keycodes.rbegin(); it != keycodes.rend(); ++it) release(*it);
}

// The checked request waits for the server's verdict, so a grab held by another client comes back
// as an error code (BadAccess, 10).
int X11KeyDriver::grabKey(uint8_t keycode, uint16_t modifiers) {
  xcb_generic_error_t* error = xcb_request_check(
      connection_, xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  if (!error) return 0;
  const int code = error->error_code;
  free(error);
  return code;
}

void X11KeyDriver::ungrabKey(uint8_t keycode, uint16_t modifiers) {
  xcb_ungrab_key(connection_, keycode, root_, modifiers);
  sync();
}

bool X11KeyDriver::moveModifier(int from, int to) {
  xcb_get_modifier_mapping_reply_t* reply =
      xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
  if (!reply) return false;
  const int per = reply->keycodes_per_modifier;
  std::vector<xcb_keycode_t> codes(xcb_get_modifier_mapping_keycodes(reply),
                                   xcb_get_modifier_mapping_keycodes(reply) + 8 * per);
  free(reply);
  // The map is eight rows of `per` keycodes, where 0 is an empty slot. With 4 per row, moving 3 to
  // 6 takes keys from slots 12..15 into free ones among 24..27.
  for (int i = 0; i < per; ++i) {
    if (!codes[from * per + i]) continue;
    for (int j = 0; j < per; ++j) {
      if (!codes[to * per + j]) {
        codes[to * per + j] = codes[from * per + i];
        break;
      }
    }
    codes[from * per + i] = 0;
  }
  xcb_set_modifier_mapping_reply_t* set = xcb_set_modifier_mapping_reply(
      connection_, xcb_set_modifier_mapping(connection_, per, codes.data()), nullptr);
  const bool ok = set && set->status == XCB_MAPPING_STATUS_SUCCESS;
  free(set);
  return ok;
}

// The server handles one client's requests in order, so the reply to this small query proves that
// the earlier ones were processed.
void X11KeyDriver::sync() { free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  const int limit = vex::test::scaledDeadline(timeoutMs);
  while (!done() && timer.elapsed() < limit) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  // Asks once more, so a condition met during the last pass counts even when the time is up.
  return done();
}

void spinEventLoop(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
}

}  // namespace vex::test
