// The tray icon as a person uses it under an XEmbed tray (trayer): a click
// starts a capture, a right click opens the menu, and both still work after
// several captures, with the icon's pixels still in the tray; a menu opened
// while another program holds the keyboard for a moment takes it once it is
// free. Runs without a window manager and under openbox.

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QImage>

#include <cstdlib>

#include "e2e/vexmora_e2e.h"

namespace tray_test {

namespace {

using namespace vex::test;

class TrayIcon : public VexmoraE2eTest {};

// Another program that holds the keyboard for a while, as a window manager
// or a program's own popup does.
class KeyboardHolder {
 public:
  KeyboardHolder() : connection_(xcb_connect(nullptr, nullptr)) {}
  ~KeyboardHolder() { xcb_disconnect(connection_); }

  bool grab() {
    if (xcb_connection_has_error(connection_)) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        connection_,
        xcb_grab_keyboard(connection_, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return held;
  }

  void release() {
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

 private:
  xcb_connection_t* connection_;
};

TEST_P(TrayIcon, ClickStartsACaptureAndRightClickOpensTheMenuAfterEveryCapture) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const std::optional<MappedWindow> icon = trayIconWindow();
  ASSERT_TRUE(icon) << "the icon is not in the tray";
  // The icon as it first shows, once it has settled (the same for half a
  // second): not a plain patch of the tray's background.
  QImage shown;
  QElapsedTimer unchanged;
  unchanged.start();
  ASSERT_TRUE(waitFor(
      [&] {
        const QImage now = screen().grabScreen(icon->geometry);
        if (now.isNull()) return false;
        if (now != shown) {
          shown = now;
          unchanged.restart();
          return false;
        }
        bool drawn = false;
        for (int y = 0; y < now.height() && !drawn; ++y)
          for (int x = 0; x < now.width() && !drawn; ++x) drawn = now.pixel(x, y) != now.pixel(0, 0);
        return drawn && unchanged.elapsed() >= 500;
      },
      30000))
      << "the icon draws nothing";
  const QPoint centre = icon->geometry.center();

  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    screen().click(centre, 1);
    ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 30000)) << "a click on the icon starts no capture";
    ASSERT_TRUE(waitFor([&] { return pictureShownDimmed(QRect(40, 600, 8, 8)); }, 30000));
    ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 30000))
        << "the capture does not hold the keyboard";
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 30000));

    // Still docked where it was, drawing the same pixels.
    const std::optional<MappedWindow> after = trayIconWindow();
    ASSERT_TRUE(after) << "the icon left the tray";
    EXPECT_EQ(after->geometry, icon->geometry);
    EXPECT_TRUE(waitFor([&] { return screen().grabScreen(icon->geometry) == shown; }, 30000))
        << "the icon's pixels are gone from the tray";

    // One right click opens the menu (a capture that just ended took the
    // keyboard with it a moment ago).
    const std::optional<MappedWindow> menu = openTrayMenu();
    ASSERT_TRUE(menu) << "a right click opens no menu";
    // The menu is on the screen: its pixels, not the picture behind it.
    EXPECT_TRUE(waitFor([&] { return !pictureShownUndimmed(menu->geometry.adjusted(4, 4, -4, -4)); }, 30000));
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 30000)) << "Esc leaves the menu open";
  }
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(TrayIcon, AMenuOpenedWhileAnotherProgramHoldsTheKeyboardTakesItOnceItIsFree) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  // Opened once as usual, so that the icon is known to be drawn and to answer.
  std::optional<MappedWindow> menu = openTrayMenu();
  ASSERT_TRUE(menu) << "a right click opens no menu";
  tapKey(0xff1b);
  ASSERT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 30000)) << "Esc leaves the menu open";
  const std::optional<MappedWindow> icon = trayIconWindow();
  ASSERT_TRUE(icon) << "the icon left the tray";

  // Closed by a key, which reaches it only through its keyboard grab, and by a
  // click elsewhere, which reaches it only through its pointer grab.
  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "closed by Esc" : "closed by a click elsewhere");
    KeyboardHolder holder;
    ASSERT_TRUE(holder.grab()) << "the other program cannot take the keyboard";
    // Apart from the last right click by more than a double click's time.
    QElapsedTimer sinceLast;
    sinceLast.start();
    waitFor([&] { return sinceLast.elapsed() > 500; }, 2000);
    const std::vector<uint32_t> before = residentWindowIds();
    screen().click(icon->geometry.center(), 3);
    ASSERT_TRUE(waitFor([&] { return (menu = residentPopup(before)).has_value(); }, 15000))
        << "a right click while another program holds the keyboard opens no menu";
    holder.release();
    ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000))
        << "the menu does not take the keyboard once the other program lets go of it";
    // The pointer is taken right after the keyboard: a click that came
    // between the two is made again, as a person clicks again.
    EXPECT_TRUE(waitFor(
        [&] {
          if (byKey)
            tapKey(0xff1b);
          else
            screen().click(QPoint(40, 600));
          return waitFor([&] { return !screen().isViewable(menu->id); }, 3000);
        },
        15000))
        << "the menu stays open";
  }
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

// The menu shows Ctrl+, beside "Settings...": the key opens the settings
// where a person presses it, in the open menu and in a pin that has the keyboard.
TEST_P(TrayIcon, CtrlCommaOpensTheSettingsFromTheMenuAndFromAPin) {
  constexpr uint32_t kComma = 0x2c, kControl = 0xffe3;
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  if (settingsWindowShown()) { ASSERT_NO_FATAL_FAILURE(closeSettingsWindow()); }

  const std::optional<MappedWindow> menu = openTrayMenu();
  ASSERT_TRUE(menu) << "the tray menu does not open";
  tapKey(kComma, {kControl});
  EXPECT_TRUE(waitFor([&] { return settingsWindowShown().has_value(); }, 15000)) << "Ctrl+, in the menu opens nothing";
  EXPECT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 10000)) << "the menu stays open";
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());

  const QRect selection(200, 200, 300, 200);
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
  const std::optional<MappedWindow> pin = pinWindowOf(selection);
  ASSERT_TRUE(pin);
  screen().click(selection.center());
  ASSERT_TRUE(waitFor([&] { return screen().inputFocus() == pin->id; }, 10000)) << "the pin does not take the keyboard";
  tapKey(kComma, {kControl});
  EXPECT_TRUE(waitFor([&] { return settingsWindowShown().has_value(); }, 15000)) << "Ctrl+, in a pin opens nothing";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TrayIcon, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace tray_test
