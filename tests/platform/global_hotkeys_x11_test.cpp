#include "platform/x11/input/global_hotkeys_x11.h"

#include "support/x11_key_driver.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace global_hotkeys_x11_test {

using namespace vex::platform;
using vex::test::spinEventLoop;
using vex::test::waitUntil;
using vex::test::X11KeyDriver;

namespace {

constexpr uint32_t kSigVXMR = 0x56584D52;
constexpr uint16_t kShiftMask = 0x01, kLockMask = 0x02, kMod1 = 0x08, kMod2 = 0x10;

struct Received {
  GlobalHotkeyId id;
  GlobalHotkeyEventKind kind;
};

class X11GlobalHotkeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "global_hotkeys_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    ASSERT_TRUE(driver.connected()) << "needs an X display";
    hotkeys = X11GlobalHotkeys::open();
    ASSERT_NE(hotkeys, nullptr);
    hotkeys->setEventHandler([this](GlobalHotkeyId id, GlobalHotkeyEventKind kind) {
      events.push_back({id, kind});
    });
    superL = driver.keycodeForKeysym(0xffeb);
    shiftL = driver.keycodeForKeysym(0xffe1);
    altL = driver.keycodeForKeysym(0xffe9);
    numLock = driver.keycodeForKeysym(0xff7f);
    capsLock = driver.keycodeForKeysym(0xffe5);
    ASSERT_TRUE(superL && shiftL && altL && numLock && capsLock);
  }

  // The X keycode of a key position: evdev code + 8 (A = 30, L = 38).
  static uint8_t keyA() { return 30 + 8; }
  static uint8_t keyL() { return 38 + 8; }

  size_t countPresses(uint32_t id) const {
    size_t n = 0;
    for (const auto& e : events) n += e.id.id == id && e.kind == GlobalHotkeyEventKind::Pressed;
    return n;
  }

  X11KeyDriver driver;
  std::unique_ptr<X11GlobalHotkeys> hotkeys;
  std::vector<Received> events;
  uint8_t superL = 0, shiftL = 0, altL = 0, numLock = 0, capsLock = 0;
};

TEST_F(X11GlobalHotkeysTest, GrabbedKeyReachesHandlerUnderEveryLockState) {
  GlobalHotkeyRef ref = 0;
  // Region capture default: Control-Shift-A, which is Super+Shift+A here.
  ASSERT_EQ(hotkeys->registerHotkey(0, 0x1200, {kSigVXMR, 1}, &ref), kHotkeyStatusOk);
  EXPECT_NE(ref, 0u);

  driver.tap({superL, shiftL, keyA()});
  ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
  EXPECT_EQ(events[0].id, (GlobalHotkeyId{kSigVXMR, 1}));
  EXPECT_EQ(events[0].kind, GlobalHotkeyEventKind::Pressed);
  EXPECT_EQ(events[1].kind, GlobalHotkeyEventKind::Released);

  // NumLock and CapsLock on: the same shortcut still fires.
  driver.tap({numLock});
  driver.tap({capsLock});
  driver.tap({superL, shiftL, keyA()});
  EXPECT_TRUE(waitUntil([&] { return countPresses(1) == 2; }));
  driver.tap({numLock});
  driver.tap({capsLock});

  // Without Super it is another shortcut; after unregistering, nothing fires.
  driver.tap({shiftL, keyA()});
  spinEventLoop(150);
  EXPECT_EQ(countPresses(1), 2u);
  EXPECT_EQ(hotkeys->unregisterHotkey(ref), kHotkeyStatusOk);
  driver.tap({superL, shiftL, keyA()});
  spinEventLoop(150);
  EXPECT_EQ(countPresses(1), 2u);
  EXPECT_EQ(hotkeys->unregisterHotkey(ref), kHotkeyStatusInvalid);
}

TEST_F(X11GlobalHotkeysTest, ReleaseAfterModifiersBelongsToTheHeldKey) {
  GlobalHotkeyRef ref = 0;
  ASSERT_EQ(hotkeys->registerHotkey(37, 0x800, {kSigVXMR, 3}, &ref), kHotkeyStatusOk);
  driver.press(altL);
  driver.press(keyL());
  driver.release(altL);  // modifier let go before the key
  driver.release(keyL());
  ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
  EXPECT_EQ(events[1].id.id, 3u);
  EXPECT_EQ(events[1].kind, GlobalHotkeyEventKind::Released);
}

TEST_F(X11GlobalHotkeysTest, KeyHeldByAnotherClientFailsAndLeavesNoPartialGrab) {
  // The other client holds Alt+L only while NumLock is on, so our plain grab
  // succeeds first and must be rolled back when the NumLock variant fails.
  ASSERT_EQ(driver.grabKey(keyL(), kMod1 | kMod2), 0);
  GlobalHotkeyRef ref = 123;
  EXPECT_EQ(hotkeys->registerHotkey(37, 0x800, {kSigVXMR, 3}, &ref), kHotkeyStatusExists);
  EXPECT_EQ(ref, 0u);

  X11KeyDriver third;
  EXPECT_EQ(third.grabKey(keyL(), kMod1), 0) << "plain Alt+L was left grabbed";
  EXPECT_EQ(third.grabKey(keyL(), kMod1 | kLockMask), 0) << "Caps Alt+L was left grabbed";
  third.ungrabKey(keyL(), kMod1);
  third.ungrabKey(keyL(), kMod1 | kLockMask);

  driver.ungrabKey(keyL(), kMod1 | kMod2);
  EXPECT_EQ(hotkeys->registerHotkey(37, 0x800, {kSigVXMR, 3}, &ref), kHotkeyStatusOk);
  EXPECT_EQ(third.grabKey(keyL(), kMod1 | kMod2), 10) << "now ours: BadAccess for others";
}

TEST_F(X11GlobalHotkeysTest, SameCombinationTwiceInProcessFails) {
  GlobalHotkeyRef first = 0, second = 0;
  ASSERT_EQ(hotkeys->registerHotkey(9, 0x1200, {kSigVXMR, 6}, &first), kHotkeyStatusOk);
  EXPECT_EQ(hotkeys->registerHotkey(9, 0x1200, {kSigVXMR, 7}, &second), kHotkeyStatusExists);
  EXPECT_EQ(second, 0u);
  // A key position with no known key cannot be registered.
  EXPECT_EQ(hotkeys->registerHotkey(0xffff, 0, {kSigVXMR, 8}, &second), kHotkeyStatusParamError);
  // Another client sees the first grab.
  X11KeyDriver other;
  EXPECT_EQ(other.grabKey(47 + 8, 0x40 | kShiftMask), 10);
}

// A held hot key fires once per real press, whether the server sends its
// repeats as bare presses (detectable auto-repeat) or as release/press pairs,
// and whether the repeats come from the server's own timer or from a client
// pressing the held key again.
struct HeldKeyCase {
  const char* name;
  bool detectableAutoRepeat;
  bool serverRepeats;  // false: XTest presses the held key again
};
void PrintTo(const HeldKeyCase& c, std::ostream* os) { *os << c.name; }

class HeldHotkeyTest : public X11GlobalHotkeysTest,
                       public ::testing::WithParamInterface<HeldKeyCase> {};

TEST_P(HeldHotkeyTest, FiresOncePerPressAndKeepsTheRealRelease) {
  const HeldKeyCase& c = GetParam();
  hotkeys = X11GlobalHotkeys::open(nullptr, c.detectableAutoRepeat);
  ASSERT_NE(hotkeys, nullptr);
  ASSERT_EQ(hotkeys->detectableAutoRepeat(), c.detectableAutoRepeat);
  hotkeys->setEventHandler([this](GlobalHotkeyId id, GlobalHotkeyEventKind kind) {
    events.push_back({id, kind});
  });
  GlobalHotkeyRef ref = 0;
  ASSERT_EQ(hotkeys->registerHotkey(37, 0x800, {kSigVXMR, 3}, &ref), kHotkeyStatusOk);
  driver.setAutoRepeat(true);

  for (int round = 1; round <= 2; ++round) {
    const int repeatsBefore = hotkeys->ignoredRepeatCount();
    driver.press(altL);
    driver.press(keyL());
    if (!c.serverRepeats) {
      for (int i = 0; i < 3; ++i) driver.press(keyL());
    }
    // The repeats must really have arrived, or the test would prove nothing.
    const bool repeated =
        waitUntil([&] { return hotkeys->ignoredRepeatCount() >= repeatsBefore + 3; }, 20000);
    driver.release(keyL());
    driver.release(altL);
    ASSERT_TRUE(repeated) << "round " << round;
    ASSERT_TRUE(waitUntil([&] { return events.size() >= size_t(2 * round); }, 20000));
    spinEventLoop(100);  // a late second press would show here
    ASSERT_EQ(events.size(), size_t(2 * round)) << "round " << round;
    EXPECT_EQ(events[2 * round - 2].kind, GlobalHotkeyEventKind::Pressed);
    EXPECT_EQ(events[2 * round - 1].kind, GlobalHotkeyEventKind::Released);
    EXPECT_EQ(events[2 * round - 1].id, (GlobalHotkeyId{kSigVXMR, 3}));
  }
  driver.setAutoRepeat(false);
}

INSTANTIATE_TEST_SUITE_P(
    Repeats, HeldHotkeyTest,
    ::testing::Values(HeldKeyCase{"DetectableXTestPresses", true, false},
                      HeldKeyCase{"DetectableServerRepeat", true, true},
                      HeldKeyCase{"PairsXTestPresses", false, false},
                      HeldKeyCase{"PairsServerRepeat", false, true}),
    [](const ::testing::TestParamInfo<HeldKeyCase>& info) { return std::string(info.param.name); });

// Without detectable auto-repeat the two halves of a repeat can reach us in
// separate reads on a busy machine, and the server may stamp them a
// millisecond apart: still one press, and the real release still arrives.
TEST_F(X11GlobalHotkeysTest, RepeatHalvesReadApartStayOneHeldPress) {
  hotkeys = X11GlobalHotkeys::open(nullptr, false);
  ASSERT_NE(hotkeys, nullptr);
  ASSERT_FALSE(hotkeys->detectableAutoRepeat());
  hotkeys->setEventHandler([this](GlobalHotkeyId id, GlobalHotkeyEventKind kind) { events.push_back({id, kind}); });
  GlobalHotkeyRef ref = 0;
  ASSERT_EQ(hotkeys->registerHotkey(37, 0x800, {kSigVXMR, 3}, &ref), kHotkeyStatusOk);
  const auto read = [&](uint8_t type, uint32_t time) {
    auto* key = static_cast<xcb_key_press_event_t*>(std::calloc(1, 64));
    key->response_type = type;
    key->detail = keyL();
    key->time = time;
    key->state = XCB_MOD_MASK_1;
    hotkeys->processEvents({reinterpret_cast<xcb_generic_event_t*>(key)});
  };
  read(XCB_KEY_PRESS, 1000);
  ASSERT_EQ(events.size(), 1u);
  const int repeatsBefore = hotkeys->ignoredRepeatCount();
  read(XCB_KEY_RELEASE, 1040);
  read(XCB_KEY_PRESS, 1041);
  spinEventLoop(100);
  EXPECT_EQ(events.size(), 1u) << "a repeat read in two halves fired again";
  EXPECT_EQ(hotkeys->ignoredRepeatCount(), repeatsBefore + 1);
  read(XCB_KEY_RELEASE, 1500);
  ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }, 5000)) << "the real release never arrived";
  EXPECT_EQ(events[1].kind, GlobalHotkeyEventKind::Released);
}

// The hot key pressed while another window holds the keyboard (a capture
// window that turns it into a new capture itself) goes there; when that
// window lets go with the key still held, its next repeat reaches the grab:
// a repeat, not a new press. The next real press fires as before.
TEST_F(X11GlobalHotkeysTest, RepeatOfAPressTakenByAnotherWindowIsNoNewPress) {
  GlobalHotkeyRef ref = 0;
  ASSERT_EQ(hotkeys->registerHotkey(0, 0x1200, {kSigVXMR, 1}, &ref), kHotkeyStatusOk);
  driver.setAutoRepeat(true);
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  xcb_grab_keyboard_reply_t* grabbed = xcb_grab_keyboard_reply(
      other, xcb_grab_keyboard(other, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
  ASSERT_TRUE(grabbed && grabbed->status == XCB_GRAB_STATUS_SUCCESS);
  std::free(grabbed);

  driver.press(superL);
  driver.press(shiftL);
  driver.press(keyA());
  xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  const int repeatsBefore = hotkeys->ignoredRepeatCount();
  driver.press(keyA());  // the held key repeats
  const bool seen = waitUntil([&] { return hotkeys->ignoredRepeatCount() > repeatsBefore || !events.empty(); }, 20000);
  driver.release(keyA());
  driver.release(shiftL);
  driver.release(superL);
  xcb_disconnect(other);
  ASSERT_TRUE(seen) << "the repeat never reached the grab";
  spinEventLoop(100);
  EXPECT_EQ(countPresses(1), 0u) << "a repeat of a press another window had was taken as a new press";

  driver.tap({superL, shiftL, keyA()});
  ASSERT_TRUE(waitUntil([&] { return countPresses(1) == 1; }, 20000)) << "the next real press did not fire";
  driver.setAutoRepeat(false);
}

TEST_F(X11GlobalHotkeysTest, DetectableAutoRepeatIsOn) { EXPECT_TRUE(hotkeys->detectableAutoRepeat()); }

TEST_F(X11GlobalHotkeysTest, ModifierMapChangeRegrabsUnderTheNewBits) {
  GlobalHotkeyRef ref = 0;
  ASSERT_EQ(hotkeys->registerHotkey(0, 0x1200, {kSigVXMR, 1}, &ref), kHotkeyStatusOk);
  // Move Super from Mod4 (index 6) to Mod3 (index 5).
  ASSERT_TRUE(driver.moveModifier(6, 5));
  const int regrabsBefore = hotkeys->regrabCount();
  ASSERT_TRUE(waitUntil([&] { return hotkeys->regrabCount() > regrabsBefore; }));
  driver.tap({superL, shiftL, keyA()});
  const bool fired = waitUntil([&] { return countPresses(1) == 1; });
  ASSERT_TRUE(driver.moveModifier(5, 6));
  EXPECT_TRUE(fired);
}

// Another client that tries to take a key combination for itself, over and
// over, from its own thread and connection, as long as it lives; every grab
// the server gives it is let go at once and counted.
class CombinationTaker {
 public:
  CombinationTaker(uint8_t keycode, uint16_t modifiers) {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    thread_ = std::thread([this, root, keycode, modifiers] {
      while (!stop_) {
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 0, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC));
        if (!error) {
          ++taken_;
          xcb_ungrab_key(connection_, keycode, root, modifiers);
        }
        free(error);
        ++attempts_;
      }
    });
  }
  ~CombinationTaker() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(connection_);
  }
  int attempts() const { return attempts_; }
  int taken() const { return taken_; }

 private:
  xcb_connection_t* connection_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> attempts_{0};
  std::atomic<int> taken_{0};
};

// Sets the modifier map the server has again: every client is told the
// mapping changed, though no modifier moved.
bool setTheSameModifierMap() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  bool ok = false;
  if (xcb_get_modifier_mapping_reply_t* map =
          xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
    xcb_set_modifier_mapping_reply_t* set = xcb_set_modifier_mapping_reply(
        c, xcb_set_modifier_mapping(c, map->keycodes_per_modifier, xcb_get_modifier_mapping_keycodes(map)), nullptr);
    ok = set && set->status == XCB_MAPPING_STATUS_SUCCESS;
    free(set);
    free(map);
  }
  xcb_disconnect(c);
  return ok;
}

// The first key of another keyboard (XTest's too) tells every client of a
// new keyboard: a hot key pressed while that notice is handled must still be
// ours, so the grab is never let go, and no other client can take the
// combination meanwhile.
TEST_F(X11GlobalHotkeysTest, AMappingNoticeThatLeavesTheModifiersInPlaceKeepsTheGrab) {
  GlobalHotkeyRef ref = 0;
  ASSERT_EQ(hotkeys->registerHotkey(0, 0x1200, {kSigVXMR, 1}, &ref), kHotkeyStatusOk);  // Super+Shift+A
  const uint16_t superShift = 0x40 | kShiftMask;
  {
    CombinationTaker other(keyA(), superShift);
    ASSERT_TRUE(waitUntil([&] { return other.attempts() > 0; }, 10000)) << "the other client does not run";
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(setTheSameModifierMap());
    // The press comes after the notices: once it is reported, every notice was handled.
    driver.tap({superL, shiftL, keyA()});
    EXPECT_TRUE(waitUntil([&] { return countPresses(1) == 1; }, 20000)) << "the hot key did not fire";
    EXPECT_EQ(other.taken(), 0) << "the grab was let go while a notice was handled";
  }
  EXPECT_EQ(driver.grabKey(keyA(), superShift), 10) << "the hot key is no longer grabbed";  // BadAccess
  driver.ungrabKey(keyA(), superShift);
}


// A hot key pressed right after a mapping notice can reach this connection
// while the notice's own round trips wait for their replies: xcb then keeps
// the press in its queue, where no socket notice will ever point at it. It
// must fire all the same (the first key of another keyboard, then the hot key).
TEST_F(X11GlobalHotkeysTest, AHotKeyReadWhileAMappingNoticeIsHandledStillFires) {
  GlobalHotkeyRef ref = 0;
  ASSERT_EQ(hotkeys->registerHotkey(0, 0x1200, {kSigVXMR, 1}, &ref), kHotkeyStatusOk);  // Super+Shift+A
  spinEventLoop(50);
  // The press waits in the connection, unread: the event loop does not run.
  driver.tap({superL, shiftL, keyA()});
  driver.sync();
  auto* notice = static_cast<xcb_mapping_notify_event_t*>(std::calloc(1, 32));
  notice->response_type = XCB_MAPPING_NOTIFY;
  notice->request = XCB_MAPPING_KEYBOARD;
  hotkeys->processEvents({reinterpret_cast<xcb_generic_event_t*>(notice)});
  EXPECT_TRUE(waitUntil([&] { return countPresses(1) == 1; }, 10000)) << "the hot key read with the notice was lost";
}

}  // namespace

}  // namespace global_hotkeys_x11_test
