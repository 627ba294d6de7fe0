// The default global hot keys, end to end: the real vexmora binary runs on a
// private Xvfb and D-Bus session with a fresh HOME, and this test presses keys
// through XTest as the user would. The keys that would have been Alt+letter by
// themselves are Super+Alt+letter, so Alt+letter still reaches the menus of
// other applications: another X client can grab it while the resident runs.

#include "e2e/vexmora_e2e.h"

namespace default_hotkeys_test {

namespace {

using vex::test::MappedWindow;
using vex::test::X11KeyDriver;
using vex::test::waitFor;

// X keycodes of the letters (evdev positions + 8) and the X modifier bits.
constexpr uint8_t kKeyG = 34 + 8, kKeyL = 38 + 8, kKeyW = 17 + 8, kKeyF = 33 + 8, kKeyD = 32 + 8, kKeyY = 21 + 8;
constexpr uint16_t kXMod1 = 0x08;  // Alt

class DefaultHotkeys : public vex::test::VexmoraE2eTest {
 protected:
  void SetUp() override {
    VexmoraE2eTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(startResident());
  }

  // The keys, tapped once the resident holds them, open a capture.
  bool captureOpensWith(const std::vector<uint8_t>& keys) {
    return vex::test::tapHeldHotKey(screen(), this->keys(), keys, [&] { return !captureWindows().empty(); });
  }
};

TEST_P(DefaultHotkeys, SuperAltLetterStartsTheCaptureAndAltLetterStaysFree) {
  const uint8_t super = keys().keycodeForKeysym(0xffeb), alt = keys().keycodeForKeysym(0xffe9);
  ASSERT_TRUE(super && alt);

  // Super+Alt+G: GIF capture over the frozen screen.
  ASSERT_TRUE(captureOpensWith({super, alt, kKeyG})) << "Super+Alt+G opened no capture";

  // Every letter a default used to take with Alt alone is free for another
  // application's menus while the resident holds its hot keys.
  X11KeyDriver other;
  ASSERT_TRUE(other.connected());
  for (uint8_t key : {kKeyG, kKeyL, kKeyW, kKeyF, kKeyD, kKeyY}) {
    EXPECT_EQ(other.grabKey(key, kXMod1), 0) << "Alt+ keycode " << int(key) << " is held by the resident";
  }
  EXPECT_TRUE(residentRunning());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DefaultHotkeys, vex::test::kAllWindowManagers,
                         vex::test::windowManagerName);

}  // namespace

}  // namespace default_hotkeys_test
