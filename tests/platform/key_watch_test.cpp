// The global key watch for real under Xvfb: another client presses keys
// through XTest. The Esc watch reports each Esc press once and other keys
// never; the P watch reports a plain P, not a P with Shift nor other keys,
// and leaves the key to a focused window of ours that takes keys, judged by
// where the keyboard was when the key was pressed.
#include "platform/backend/display_backend.h"
#include "platform/input/key_watch.h"

#include "support/qt_app_fixture.h"
#include "support/x11_key_driver.h"

#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace key_watch_test {

namespace {

using vex::platform::KeyWatch;
using vex::platform::WatchedKeyPress;

// The presses the chosen display backend counts, as the program asks them.
bool isEscapePress(const WatchedKeyPress& press) { return vex::platform::displayBackend().isEscapePress(press); }
bool isPlainPPressOutsideOurKeyWindows(const WatchedKeyPress& press) {
  return vex::platform::displayBackend().isPlainPPressOutsideOurKeyWindows(press);
}

// A server with none of the optional services: every answer is the
// interface's own.
class ServerWithoutServices final : public vex::platform::DisplayBackend {
 public:
  const char* name() const override { return "without services"; }
  vex::platform::DisplayCapabilities capabilities() const override { return {}; }
  Qt::WindowFlags unmanagedWindowFlags() const override { return Qt::FramelessWindowHint; }
};

// Without a server that shows keys no P counts (the watch never runs
// anyway), Esc is still Esc, and hidden windows have left the screen at
// once: nothing waits.
TEST(KeyWatch, ABackendWithoutTheServicesAnswersSafely) {
  vex::test::ensureApplication();
  auto previous = vex::platform::replaceDisplayBackend(std::make_unique<ServerWithoutServices>());
  constexpr uint16_t kP = 35, kEscape = 53;
  const struct {
    const char* name;
    WatchedKeyPress press;
    bool escape;
  } cases[] = {
      {"P, keyboard elsewhere", {kP, false, false}, false},
      {"P, keyboard unknown", {kP, false}, false},
      {"Esc", {kEscape, false}, true},
      {"Esc with a modifier", {kEscape, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isEscapePress(c.press), c.escape);
    EXPECT_FALSE(isPlainPPressOutsideOurKeyWindows(c.press));
  }
  QWidget shown;
  shown.show();
  QElapsedTimer waited;
  waited.start();
  EXPECT_TRUE(vex::platform::displayBackend().waitUntilWindowsLeaveScreen({&shown}, 60000));
  EXPECT_LT(waited.elapsed(), 5000);
  vex::platform::replaceDisplayBackend(std::move(previous));
}

TEST(KeyWatch, EveryEscPressIsSeenAndNothingElse) {
  vex::test::ensureApplication();
  vex::test::X11KeyDriver keys;
  ASSERT_TRUE(keys.connected());
  const std::unique_ptr<KeyWatch> made = vex::platform::displayBackend().createKeyWatch();
  KeyWatch& watch = *made;
  int seen = 0;
  ASSERT_TRUE(watch.start(isEscapePress, [&seen] { ++seen; }));
  EXPECT_TRUE(watch.running());
  const uint8_t escape = keys.keycodeForKeysym(0xff1b), q = keys.keycodeForKeysym('q'),
                shift = keys.keycodeForKeysym(0xffe1);
  keys.tap({escape});
  ASSERT_TRUE(vex::test::waitUntil([&] { return seen == 1; }, 15000));
  // Other keys in between, then Esc again (with Shift it is still Esc).
  keys.tap({q});
  keys.tap({shift, escape});
  ASSERT_TRUE(vex::test::waitUntil([&] { return seen >= 2; }, 15000));
  keys.tap({q});
  keys.tap({escape});
  ASSERT_TRUE(vex::test::waitUntil([&] { return seen >= 3; }, 15000));
  EXPECT_EQ(seen, 3);
  watch.stop();
  EXPECT_FALSE(watch.running());
}

TEST(KeyWatch, APlainPIsSeenWithoutTakingTheKey) {
  vex::test::ensureApplication();
  vex::test::X11KeyDriver keys;
  ASSERT_TRUE(keys.connected());
  const std::unique_ptr<KeyWatch> made = vex::platform::displayBackend().createKeyWatch();
  KeyWatch& watch = *made;
  int seen = 0;
  ASSERT_TRUE(watch.start(isPlainPPressOutsideOurKeyWindows, [&seen] { ++seen; }));
  EXPECT_TRUE(watch.running());
  const uint8_t p = keys.keycodeForKeysym('p'), q = keys.keycodeForKeysym('q'), shift = keys.keycodeForKeysym(0xffe1);
  keys.tap({p});
  EXPECT_TRUE(vex::test::waitUntil([&] { return seen == 1; }, 10000));
  const struct {
    std::vector<uint8_t> keys;
  } ignored[] = {{{shift, p}}, {{q}}};
  for (const auto& c : ignored) keys.tap(c.keys);
  keys.tap({p});  // a plain P again after the others: seen
  EXPECT_TRUE(vex::test::waitUntil([&] { return seen == 2; }, 10000));
  vex::test::spinEventLoop(300);
  EXPECT_EQ(seen, 2);
  watch.stop();
  EXPECT_FALSE(watch.running());
  keys.tap({p});
  vex::test::spinEventLoop(300);
  EXPECT_EQ(seen, 2);
}

// Which presses each watch counts, with no window of ours focused, with one
// that takes keys and with a click-through one (the pointer passes, the
// keyboard stays: the window handles its own P).
TEST(KeyWatch, PressTestsTellTheirKeysAndLeaveKeysToOurFocusedWindow) {
  vex::test::ensureApplication();
  constexpr uint16_t kP = 35, kQ = 12, kEscape = 53;
  QWidget window;
  window.setGeometry(40, 40, 120, 80);
  enum Focus { None, TakesKeys, PassesPointer };
  const struct {
    const char* name;
    Focus focus;
    WatchedKeyPress press;
    bool escape, plainP;
  } cases[] = {
      {"P", None, {kP, false}, false, true},
      {"P with a modifier", None, {kP, true}, false, false},
      {"Q", None, {kQ, false}, false, false},
      {"Esc", None, {kEscape, false}, true, false},
      {"Esc with a modifier", None, {kEscape, true}, true, false},
      {"P to our window", TakesKeys, {kP, false}, false, false},
      {"Esc to our window", TakesKeys, {kEscape, false}, true, false},
      {"P to our click-through window", PassesPointer, {kP, false}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.focus == None) {
      window.hide();
      ASSERT_TRUE(vex::test::waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }, 15000));
    } else {
      window.show();
      ASSERT_TRUE(vex::platform::displayBackend().pinWindowControl().setWindowPassesPointer(window.windowHandle(),
                                                                                     c.focus == PassesPointer));
      window.activateWindow();
      ASSERT_TRUE(vex::test::waitUntil(
          [&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 15000));
    }
    EXPECT_EQ(isEscapePress(c.press), c.escape);
    EXPECT_EQ(isPlainPPressOutsideOurKeyWindows(c.press), c.plainP);
  }
}

// Another application's window on a connection of its own: it can take the
// keyboard, or give it to a window of ours, as a window manager would.
class OtherClient {
 public:
  OtherClient() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 400, 40, 120, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c_, window_);
    sync();
  }
  ~OtherClient() { xcb_disconnect(c_); }
  bool connected() const { return !xcb_connection_has_error(c_); }
  // Answers once the server has done it.
  void giveKeyboardTo(uint32_t window) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
  }
  void takeKeyboard() { giveKeyboardTo(window_); }
  uint32_t focus() {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const uint32_t focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
  }
  uint32_t window() const { return window_; }

 private:
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_connection_t* c_;
  uint32_t window_ = 0;
};

// The keyboard moves right after a P, before the watch has read the P (the
// event loop does not run in between): the P belongs where the keyboard was
// when it was pressed. A Q typed after it tells when the watch has read both.
TEST(KeyWatch, APIsJudgedByWhereTheKeyboardWasWhenItWasPressed) {
  vex::test::ensureApplication();
  vex::test::X11KeyDriver keys;
  ASSERT_TRUE(keys.connected());
  keys.setAutoRepeat(false);
  OtherClient other;
  ASSERT_TRUE(other.connected());
  QWidget own;
  own.setGeometry(40, 40, 120, 80);
  own.show();
  ASSERT_TRUE(vex::test::waitUntil([&] { return own.windowHandle() && own.windowHandle()->isExposed(); }, 15000));
  const uint32_t ownId = static_cast<uint32_t>(own.winId());
  constexpr uint16_t kP = 35, kQ = 12;
  const uint8_t p = keys.keycodeForKeysym('p'), q = keys.keycodeForKeysym('q');

  const struct {
    const char* name;
    bool ownFirst;  // our window had the keyboard when P was pressed
    bool seen;
  } cases[] = {
      {"P in another application, then our window takes the keyboard", false, true},
      {"P in our window, then another application takes the keyboard", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    other.giveKeyboardTo(c.ownFirst ? ownId : other.window());
    ASSERT_TRUE(vex::test::waitUntil([&] {
      return QGuiApplication::focusWindow() == (c.ownFirst ? own.windowHandle() : nullptr);
    }, 15000));
    std::vector<std::pair<uint16_t, bool>> judged;
    const std::unique_ptr<KeyWatch> made = vex::platform::displayBackend().createKeyWatch();
    KeyWatch& watch = *made;
    ASSERT_TRUE(watch.start(
        [&judged](const WatchedKeyPress& press) {
          const bool counts = isPlainPPressOutsideOurKeyWindows(press);
          judged.emplace_back(press.macKeyCode, counts);
          return counts;
        },
        [] {}));
    keys.tap({p});
    other.giveKeyboardTo(c.ownFirst ? other.window() : ownId);
    ASSERT_EQ(other.focus(), c.ownFirst ? other.window() : ownId);
    keys.tap({q});
    ASSERT_TRUE(vex::test::waitUntil([&] { return !judged.empty() && judged.back().first == kQ; }, 15000));
    ASSERT_EQ(judged.size(), 2u);
    EXPECT_EQ(judged.front().first, kP);
    EXPECT_EQ(judged.front().second, c.seen);
  }
  keys.setAutoRepeat(true);
}

}  // namespace

}  // namespace key_watch_test
