// Ctrl+V taken over for smart paste, for real under Xvfb: the key is grabbed
// with every CapsLock/NumLock combination, NumLock's modifier read from the
// keymap (not assumed to be Mod2), and grabbed anew when the keymap moves it.
// Another client's attempt to grab a combination tells whether it is taken.
// A held Ctrl+V repeats the way its first press went: a window of the test
// with the keyboard focus counts the presses that reach it.

#include "platform/backend/display_backend.h"
#include "platform/input/paste_key_grab.h"

#include "support/x11_key_driver.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace paste_key_grab_test {

namespace {

using vex::platform::PasteFocus;
using vex::platform::PasteKeyGrab;
using vex::test::X11KeyDriver;
using vex::test::waitUntil;

constexpr int kBadAccess = 10;
constexpr int kMod2 = 4, kMod3 = 5;  // modifier indices

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "paste-key-grab-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// The Ctrl+V combinations another client cannot grab (taken by the paste grab).
std::vector<uint16_t> takenVariants(X11KeyDriver& other, uint8_t keycodeV, uint16_t numLock) {
  std::vector<uint16_t> taken;
  for (uint16_t variant : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock, uint16_t(XCB_MOD_MASK_LOCK | numLock)}) {
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | variant;
    if (other.grabKey(keycodeV, modifiers) == kBadAccess) {
      taken.push_back(variant);
    } else {
      other.ungrabKey(keycodeV, modifiers);
    }
  }
  return taken;
}

TEST(PasteKeyGrab, EveryLockVariantOfTheKeymapsNumLockIsGrabbed) {
  application();
  X11KeyDriver other;
  ASSERT_TRUE(other.connected());
  const uint8_t v = other.keycodeForKeysym('v');
  const std::vector<uint16_t> all2 = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
  const std::vector<uint16_t> all3 = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_3, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_3};

  const std::unique_ptr<PasteKeyGrab> grabMade = vex::platform::displayBackend().createPasteKeyGrab();
  PasteKeyGrab& grab = *grabMade;
  bool wanted = true;
  grab.wantsGrab = [&](const PasteFocus&) { return wanted; };
  ASSERT_TRUE(grab.start());
  ASSERT_TRUE(grab.isGrabbed());
  EXPECT_EQ(takenVariants(other, v, XCB_MOD_MASK_2), all2);

  // NumLock moves to Mod3: the grab follows the keymap.
  ASSERT_TRUE(other.moveModifier(kMod2, kMod3));
  const bool followed = waitUntil([&] { return takenVariants(other, v, XCB_MOD_MASK_3) == all3; }, 15000);
  const std::vector<uint16_t> oldBitTaken = takenVariants(other, v, XCB_MOD_MASK_2);
  // A grab started on this keymap finds NumLock on Mod3 at once.
  grab.stop();
  const std::unique_ptr<PasteKeyGrab> freshMade = vex::platform::displayBackend().createPasteKeyGrab();
  PasteKeyGrab& fresh = *freshMade;
  fresh.wantsGrab = [](const PasteFocus&) { return true; };
  const bool freshStarted = fresh.start();
  const std::vector<uint16_t> freshTaken = takenVariants(other, v, XCB_MOD_MASK_3);
  fresh.stop();
  ASSERT_TRUE(other.moveModifier(kMod3, kMod2));
  EXPECT_TRUE(followed);
  EXPECT_EQ(oldBitTaken, (std::vector<uint16_t>{0, XCB_MOD_MASK_LOCK})) << "Mod2 no longer means NumLock";
  EXPECT_TRUE(freshStarted);
  EXPECT_EQ(freshTaken, all3);

  // Let go: every combination is free again.
  EXPECT_TRUE(takenVariants(other, v, XCB_MOD_MASK_2).empty());
}

// A window of the test that has the keyboard focus and counts the V presses
// that reach it.
class FocusedWindow {
 public:
  explicit FocusedWindow(uint8_t keycode) : keycode_(keycode) {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 10, 10, 120, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, window_);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~FocusedWindow() { xcb_disconnect(c_); }

  // Gives the window the keyboard focus; answers whether it has it.
  bool focus() {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const bool focused = reply && reply->focus == window_;
    std::free(reply);
    return focused;
  }

  int presses() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_KEY_PRESS &&
          reinterpret_cast<xcb_key_press_event_t*>(event)->detail == keycode_) {
        ++presses_;
      }
      std::free(event);
    }
    return presses_;
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
  uint8_t keycode_;
  int presses_ = 0;
};

TEST(PasteKeyGrab, AHeldPasteRepeatsTheWayItsFirstPressWent) {
  application();
  X11KeyDriver keys;
  ASSERT_TRUE(keys.connected());
  keys.setAutoRepeat(true);
  const uint8_t v = keys.keycodeForKeysym('v'), control = keys.keycodeForKeysym(0xffe3);
  FocusedWindow window(v);
  ASSERT_TRUE(waitUntil([&] { return window.focus(); }, 15000));

  const std::unique_ptr<PasteKeyGrab> grabMade = vex::platform::displayBackend().createPasteKeyGrab();
  PasteKeyGrab& grab = *grabMade;
  bool wanted = false, ours = false;
  int asked = 0;
  grab.wantsGrab = [&](const PasteFocus&) { return wanted; };
  grab.takePaste = [&](const PasteFocus&) {
    ++asked;
    return ours;
  };
  ASSERT_TRUE(grab.start());
  ASSERT_FALSE(grab.isGrabbed());

  // Pressed while the key is not grabbed; grabbed while it is held (the
  // clipboard now holds an image): the repeats still reach the window.
  keys.press(control);
  keys.press(v);
  EXPECT_TRUE(waitUntil([&] { return window.presses() >= 1; }, 15000));
  wanted = ours = true;
  grab.stop();
  ASSERT_TRUE(grab.start());
  ASSERT_TRUE(grab.isGrabbed());
  int before = window.presses();
  EXPECT_TRUE(waitUntil([&] { return window.presses() >= before + 3; }, 20000)) << "the repeats stopped reaching the window";
  EXPECT_EQ(asked, 0);
  keys.release(v);

  // Pressed and passed to the window, then the paste could be ours: the
  // repeats of that press still reach the window, unasked.
  ours = false;
  keys.press(v);
  EXPECT_TRUE(waitUntil([&] { return asked == 1; }, 15000));
  ours = true;
  before = window.presses();
  EXPECT_TRUE(waitUntil([&] { return window.presses() >= before + 3; }, 20000)) << "the repeats stopped reaching the window";
  EXPECT_EQ(asked, 1);
  keys.release(v);

  // Let go and pressed again: a new press, asked about (and kept).
  keys.press(v);
  EXPECT_TRUE(waitUntil([&] { return asked == 2; }, 15000)) << "a new press was not asked about";
  keys.release(v);
  keys.release(control);
  keys.sync();
}

}  // namespace

}  // namespace paste_key_grab_test
