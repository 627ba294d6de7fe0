// The settings window the first launch opens for the user comes to the front
// with the keyboard, above the windows of other programs the user already
// had on the desk and in front of them: it stands above them among the
// root's children (a window manager's frames counted), the screen shows it
// where they overlap, and it has the input focus (under a window manager,
// which also names it the active window). Two ordinary windows of another
// client are mapped first, the upper one focused, then the resident starts
// while the user keeps clicking into the upper window.
// In Chinese at scale 1 and 2 and in English; without a window manager and
// under openbox.

#include <QRect>

#include <string>

#include "e2e/window_order_fixture.h"

namespace settings_window_in_front_test {

namespace {

using namespace vex::test;

struct Look {
  const char* language;
  int scale;
};

class SettingsWindowInFront : public VexmoraE2eTest {
 protected:
  // Colours no settings page shows: the other program's two windows.
  static constexpr QRgb kLower = qRgb(200, 40, 40), kUpper = qRgb(30, 150, 60);

  void opensInFront(const Look& look) {
    ASSERT_TRUE(server_.connected());
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(look.scale));
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn());
    // Two windows of another program over most of the screen, where the
    // settings window opens (centred); the upper one has the keyboard.
    const QRect screenArea = screenRect();
    const QRect lowerPlace = screenArea.adjusted(40, 40, -40, -40);
    const QRect upperPlace = screenArea.adjusted(120, 90, -120, -90);
    const uint32_t lower = server_.openOrdinaryWindow(lowerPlace, kLower);
    const uint32_t upper = server_.openOrdinaryWindow(upperPlace, kUpper);
    const QPoint middle = screenArea.center();
    ASSERT_TRUE(waitFor([&] { return (screen().pixelAt(middle) & 0xffffff) == (kUpper & 0xffffff); }, 15000))
        << "the other program's window does not show";
    ASSERT_TRUE(waitFor(
        [&] {
          server_.focus(upper, underWindowManager());
          return waitFor([&] { return server_.hasFocus(upper); }, 1000);
        },
        15000))
        << "the other program's window does not take the keyboard";
    if (underWindowManager()) { ASSERT_NO_FATAL_FAILURE(waitUntilWindowManagerCaughtUp()); }

    // The user goes on working in the upper window while the program starts:
    // clicks into it, away from where the settings window opens, until that
    // window shows. Its last click is newer than anything the starting
    // program has seen of the server.
    ASSERT_NO_FATAL_FAILURE(launchResident());
    const QPoint working = upperPlace.topLeft() + QPoint(30, 30);
    // A machine too busy to run the program for a moment once it has made its
    // first window, while the user clicks on.
    waitFor([&] { return !screen().allWindowsOf(residentPid()).empty() || settingsWindowShown(); }, 30000);
    // Each click is made while the program is stopped and its window
    // not yet on the screen: a click after the window has shown would be the
    // user choosing the other window again, which rightly puts it in front.
    std::optional<MappedWindow> settings;
    ASSERT_TRUE(waitFor(
        [&] {
          pauseResident();
          settings = settingsWindowShown();
          if (!settings) {
            screen().click(working);
            if (underWindowManager()) waitUntilWindowManagerCaughtUp();
          }
          resumeResident();
          return settings.has_value();
        },
        30000))
        << "the first launch did not show the settings window";
    const QRect overlap = settings->geometry.intersected(upperPlace).adjusted(6, 6, -6, -6);
    ASSERT_GT(overlap.width() * overlap.height(), 200 * 200) << "the settings window opened away from the windows";

    // Above both among the root's children, with the keyboard.
    const auto inFront = [&] {
      return server_.stacksAbove(settings->id, upper) && server_.stacksAbove(settings->id, lower) &&
             server_.hasFocus(settings->id);
    };
    EXPECT_TRUE(waitFor(inFront, 15000))
        << "above the upper window: " << server_.stacksAbove(settings->id, upper)
        << ", above the lower window: " << server_.stacksAbove(settings->id, lower)
        << ", focused: " << server_.hasFocus(settings->id) << " (" << look.language << ", scale " << look.scale
        << ")";
    // The window manager names it the active window.
    if (underWindowManager()) {
      EXPECT_TRUE(waitFor([&] { return screen().activeWindow() == settings->id; }, 15000))
          << "the active window is " << screen().activeWindow() << ", not the settings window " << settings->id;
    }
    // The screen shows it there, not the other program's window.
    double shownOver = 1;
    EXPECT_TRUE(waitFor(
        [&] {
          shownOver = fractionShown(
              overlap, [](QPoint, QRgb c) { return (c & 0xffffff) == (kUpper & 0xffffff) ||
                                                    (c & 0xffffff) == (kLower & 0xffffff); });
          return shownOver < 0.01;
        },
        15000))
        << "the other program's windows show over " << shownOver << " of the settings window";
    // And it stays there: nothing puts the earlier windows back over it.
    EXPECT_FALSE(happensWithin([&] { return !inFront(); }, 1500)) << "the settings window went behind again";
    EXPECT_TRUE(residentRunning()) << residentOutput();
  }

  ServerWindows server_;
};

TEST_P(SettingsWindowInFront, InChineseAtScale1) { opensInFront({"zh_CN", 1}); }
TEST_P(SettingsWindowInFront, InChineseAtScale2) { opensInFront({"zh_CN", 2}); }
TEST_P(SettingsWindowInFront, InEnglish) { opensInFront({"en_US", 1}); }

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsWindowInFront, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace settings_window_in_front_test
