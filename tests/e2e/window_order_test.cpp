// Where our windows stand among the others, on the real vexmora binary,
// without a window manager and under openbox, read from the X server
// (_NET_WM_STATE, the root's stacking order) and from the screen's pixels:
// a pin keeps its whole state through a capture; the settings window is an
// ordinary window, so a window opened over it shows, and a question of ours
// opened while a first launch's settings window is open shows in front of it
// and takes the keys; a desktop tool stays in front of the settings window,
// and a pin in front of the tool, whichever window has the focus; the tray
// menu closes before our windows are hidden for a frozen screen; the key pin
// shows its glow on a desktop without a compositor.

#include "e2e/window_order_fixture.h"

#include <algorithm>
#include <cstdio>

namespace vex::test {
namespace window_order_test {
namespace {

constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kOtherGreen = 0x20c040;

bool isOtherGreen(QRgb c) {
  return std::abs(qRed(c) - 0x20) <= 6 && std::abs(qGreen(c) - 0xc0) <= 6 && std::abs(qBlue(c) - 0x40) <= 6;
}

// The key pin's glow colour (RGB 0.12, 0.45, 1.0).
bool isKeyGlow(QRgb c) { return std::abs(qRed(c) - 31) <= 16 && std::abs(qGreen(c) - 115) <= 16 && qBlue(c) >= 230; }

const QSet<QByteArray> kPinStates = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};

class WindowOrder : public WindowOrderE2eTest {};

TEST_P(WindowOrder, APinComesBackFromACaptureWithItsWholeStateAndStaysInFront) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(600, 400, 240, 160);
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
  std::optional<MappedWindow> pin = pinWindowOf(selection);
  ASSERT_TRUE(pin);
  EXPECT_TRUE(waitFor([&] { return server().states(pin->id).contains(kPinStates); }, 10000))
      << "a new pin is not kept above, off the taskbar and pager";

  // One capture hides every pin and shows it again when it ends.
  ASSERT_TRUE(openCapture());
  ASSERT_TRUE(waitFor([&] { return !screen().isViewable(pin->id); }, 10000)) << "the pin stays during the capture";
  // Esc ends it once the capture holds the keyboard.
  ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 20000))
      << "the capture does not hold the keyboard";
  tapKey(kEscape);
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 20000)) << "Esc does not end the capture";
  pin = pinWindowOf(selection, 15000);
  ASSERT_TRUE(pin) << "the pin does not come back after the capture";
  EXPECT_TRUE(waitFor([&] { return server().states(pin->id).contains(kPinStates); }, 10000))
      << "after a capture the pin's state is lost";
  const QRect inside = selection.adjusted(20, 20, -20, -20);
  ASSERT_TRUE(waitFor([&] { return patternShown(inside) > 0.95; }, 10000)) << "the pin does not show its picture";

  if (!underWindowManager()) return;  // nothing restacks another client's windows then
  // The next ordinary window opened over it leaves it in front.
  const QRect other = selection.adjusted(-80, -80, 80, 80);
  const uint32_t window = server().openOrdinaryWindow(other, kOtherGreen);
  ASSERT_TRUE(giveFocus(window)) << "the other application has no focus";
  // Its lower left part, below the pin (a window manager's frame moves it down a little).
  const QRect otherPart(other.left() + 10, other.bottom() - 50, 40, 40);
  ASSERT_TRUE(waitFor(
      [&] { return fractionShown(otherPart, [](QPoint, QRgb c) { return isOtherGreen(c); }) > 0.9; }, 15000))
      << "the other application's window does not show";
  EXPECT_TRUE(waitFor([&] { return server().stacksAbove(pin->id, window); }, 5000))
      << "the ordinary window stands above the pin";
  EXPECT_GT(patternShown(inside), 0.95) << "the ordinary window covers the pin";
}

TEST_P(WindowOrder, TheSettingsWindowIsOrdinaryAndTheHelpWindowOpensInFrontOfIt) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_EQ(request({QStringLiteral("settings"), QStringLiteral("open"), QStringLiteral("general")}), 0);
  std::optional<MappedWindow> settings = settingsWindow();
  ASSERT_TRUE(settings) << "the settings window does not open";
  ASSERT_TRUE(waitFor([&] { return patternShown(settings->geometry.adjusted(20, 40, -20, -20)) < 0.05; }, 10000))
      << "the settings window is not drawn";
  EXPECT_FALSE(server().states(settings->id).contains("_NET_WM_STATE_ABOVE"))
      << "the settings window is kept above other windows";

  ASSERT_EQ(request({QStringLiteral("help")}), 0);
  // Any large window of ours but the settings window (itself wider than 600
  // where its English tab titles need it).
  const uint32_t settingsId = settings->id;
  std::optional<MappedWindow> help = waitForResidentWindow([settingsId](const MappedWindow& w) {
    return w.id != settingsId && w.geometry.width() >= 600 && w.geometry.height() >= 420;
  });
  ASSERT_TRUE(help) << "the help window does not open";
  const QRect overlap = settings->geometry.intersected(help->geometry);
  ASSERT_GT(overlap.width() * overlap.height(), 100 * 100) << "the two windows do not overlap";
  EXPECT_TRUE(waitFor([&] { return server().stacksAbove(help->id, settings->id); }, 10000))
      << "the help window opens under the settings window";
  // Its text pane (white, apart from the letters) shows where the settings page was.
  const QRect pane = overlap.intersected(help->geometry.adjusted(30, 80, -30, -70));
  EXPECT_TRUE(
      waitFor([&] { return fractionShown(pane, [](QPoint, QRgb c) { return qGray(c) >= 245; }) > 0.6; }, 10000))
      << "the help window's pane does not show in front of the settings window";
}

TEST_P(WindowOrder, ADesktopToolStaysInFrontOfTheSettingsWindowAndAPinInFrontOfTheTool) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  ASSERT_EQ(request({QStringLiteral("tool"), QStringLiteral("scale-ruler")}), 0);
  std::optional<MappedWindow> panel = fullScreenWindow();
  ASSERT_TRUE(panel) << "the ruler does not open";

  // The settings window opened over the tool (it takes the focus) stays behind it.
  ASSERT_EQ(request({QStringLiteral("settings"), QStringLiteral("open"), QStringLiteral("general")}), 0);
  std::optional<MappedWindow> settings = settingsWindow();
  ASSERT_TRUE(settings) << "the settings window does not open";
  const QRect page = settings->geometry.adjusted(20, 60, -20, -20);
  EXPECT_TRUE(waitFor([&] { return server().stacksAbove(panel->id, settings->id); }, 10000))
      << "the settings window stands above the desktop tool";
  // The tool shows the desktop as it was when it opened: where the settings
  // window is, the desktop's picture (the ruler's own drawing aside).
  EXPECT_TRUE(waitFor([&] { return patternShown(page) > 0.6; }, 10000))
      << "the settings window shows over the desktop tool (" << patternShown(page) << " of the desktop shown)";

  // A pin made now stands in front of the tool.
  ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard("Window order"));
  ASSERT_EQ(request({QStringLiteral("pin-clipboard")}), 0);
  // A card is drawn before its pin shows, slowly on a busy machine.
  std::optional<MappedWindow> pin = waitForResidentWindow(
      [&](const MappedWindow& w) { return w.geometry != screenRect() && server().states(w.id).contains(kPinStates); },
      30000);
  ASSERT_TRUE(pin) << "no pin of the clipboard's text";
  const QRect card = pin->geometry.adjusted(14, 14, -14, -14);
  EXPECT_TRUE(waitFor([&] { return patternShown(card) < 0.05; }, 10000)) << "the pin does not show in front of the tool";
  if (HasFailure()) {
    // Where each window stands, for the failure's report.
    std::fprintf(stderr, "pin 0x%x in 0x%x, tool 0x%x in 0x%x\n", pin->id, server().topLevelOf(pin->id), panel->id,
                 server().topLevelOf(panel->id));
    for (const MappedWindow& w : screen().mappedTopLevels())
      std::fprintf(stderr, "  0x%x %d,%d %dx%d focus %d\n", w.id, w.geometry.x(), w.geometry.y(), w.geometry.width(),
                   w.geometry.height(), int(server().hasFocus(w.id)));
  }

  // Another application takes the focus: the order holds.
  const QRect corner(40, screenRect().height() - 240, 200, 160);
  const uint32_t other = server().openOrdinaryWindow(corner, kOtherGreen);
  ASSERT_TRUE(giveFocus(other)) << "the other application has no focus";
  EXPECT_TRUE(waitFor([&] { return server().stacksAbove(panel->id, settings->id); }, 5000))
      << "with another window focused the settings window stands above the desktop tool";
  EXPECT_TRUE(waitFor([&] { return server().stacksAbove(pin->id, panel->id); }, 5000))
      << "with another window focused the desktop tool stands above the pin";
  EXPECT_GT(patternShown(page), 0.6) << "with another window focused the settings window shows over the desktop tool";
  EXPECT_LT(patternShown(card), 0.05) << "with another window focused the pin is behind the desktop tool";
}

TEST_P(WindowOrder, TheTrayMenuClosesBeforeTheScreenIsFrozen) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  std::optional<MappedWindow> icon = trayIconWindow();
  ASSERT_TRUE(icon) << "the tray icon does not dock";
  const std::optional<MappedWindow> menu = openTrayMenu();
  ASSERT_TRUE(menu) << "the tray menu does not open";
  // Tall, and hanging from the tray at the top of the screen.
  ASSERT_TRUE(menu->geometry.height() > 200 && menu->geometry.top() < 80) << "the tray menu opens elsewhere";

  // The angle measure works on a frozen image of the screen: taken with the menu closed.
  // The pointer rests far from the menu: the tool draws its loupe and cross
  // lines where the pointer is, and they belong on the frozen screen.
  screen().movePointer(screenRect().left() + 20, screenRect().bottom() - 20);
  ASSERT_EQ(request({QStringLiteral("tool"), QStringLiteral("angle")}), 0);
  ASSERT_TRUE(fullScreenWindow()) << "the angle measure does not open";
  EXPECT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 10000)) << "the tray menu stays open";
  // Below the tray, which the frozen screen shows too.
  QRect place = menu->geometry.adjusted(6, 6, -6, -6);
  place.setTop(std::max(place.top(), 80));
  EXPECT_TRUE(waitFor([&] { return patternShown(place) > 0.9; }, 10000))
      << "the frozen screen shows the tray menu (" << patternShown(place) << " of the desktop shown)";
}

TEST_P(WindowOrder, AQuestionOpensInFrontOfTheFirstLaunchSettingsWindowAndTakesTheKeys) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  // The first launch's settings window stays open, as a new user leaves it.
  std::optional<MappedWindow> settings = settingsWindow();
  ASSERT_TRUE(settings) << "the first launch shows no settings window";
  const auto shownIds = [&] {
    QSet<uint32_t> ids;
    for (const MappedWindow& w : residentWindows()) ids.insert(w.id);
    return ids;
  };
  ASSERT_TRUE(waitFor([&] { return patternShown(settings->geometry.adjusted(20, 40, -20, -20)) < 0.05; }, 10000))
      << "the settings window is not drawn";

  // The tray's "New Pin Group": the pin-group submenu (third item) opens on it.
  const QSet<uint32_t> shownBefore = shownIds();
  const std::optional<MappedWindow> menu = openTrayMenu();
  ASSERT_TRUE(menu) << "the tray menu does not open";
  for (int i = 0; i < 3; ++i) tapKey(0xff54);  // Down
  tapKey(0xff53);                              // Right
  const std::optional<MappedWindow> submenu = waitForResidentWindow(
      [&](const MappedWindow& w) { return w.id != menu->id && !shownBefore.contains(w.id) && w.geometry.height() > 20; },
      15000);
  ASSERT_TRUE(submenu) << "the pin-group item opens no submenu";
  tapKey(0xff0d);  // Return
  ASSERT_TRUE(waitFor([&] { return !screen().isViewable(menu->id); }, 10000)) << "the tray menu stays open";
  const std::optional<MappedWindow> question = waitForResidentWindow(
      [&](const MappedWindow& w) {
        return !shownBefore.contains(w.id) && w.id != menu->id && w.id != submenu->id && w.geometry.width() >= 200 &&
               w.geometry.height() >= 80 && w.geometry.width() < settings->geometry.width();
      },
      15000);
  ASSERT_TRUE(question) << "the tray's New Pin Group asks for no name";
  // It opens over the settings window (both in the middle of the screen).
  ASSERT_TRUE(settings->geometry.contains(question->geometry.center())) << "the question opens beside the settings window";

  EXPECT_TRUE(waitFor([&] { return screen().inputFocus() == question->id; }, 15000))
      << "the question has no keyboard";
  // A name typed into it shows on the screen: the question stands in front
  // and the keys reach it. (Hidden under the settings window, its letters
  // would not show.)
  const auto darkPixels = [&] {
    const QImage shown = screen().grabScreen(question->geometry);
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 110;
    return dark;
  };
  int before = -1, previous = -2;
  waitFor(
      [&] {
        previous = before;
        before = darkPixels();
        return before == previous;
      },
      5000);
  typeText("Qzwm");
  int after = before;
  EXPECT_TRUE(waitFor([&] { return (after = darkPixels()) >= before + 40; }, 10000))
      << "the letters typed do not show in the question (" << before << " dark pixels before, " << after << " after)";
  // Esc answers it.
  tapKey(kEscape);
  EXPECT_TRUE(waitFor([&] { return !screen().isViewable(question->id); }, 15000)) << "Esc does not answer the question";
}

// The pin-group dialogs the tray opens stand in front of a pin over the
// screen's centre, where they open: the name question, its refusal and the
// delete warning, each read from the server's stacking order.
TEST_P(WindowOrder, PinGroupDialogsOpenInFrontOfAPinOverTheCentre) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  const QPoint centre = screenRect().center();
  const QRect selection(centre.x() - 320, centre.y() - 200, 640, 400);
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
  const std::optional<MappedWindow> pin = pinWindowOf(selection);
  ASSERT_TRUE(pin);
  ASSERT_TRUE(waitFor([&] { return server().states(pin->id).contains(kPinStates); }, 10000));

  // Opens the tray's pin-group submenu, walks `downs` items down it and
  // chooses that item; the window it opens, once it has the keyboard.
  const auto openFromPinGroupMenu = [&](int downs) -> std::optional<MappedWindow> {
    const std::vector<uint32_t> before = residentWindowIds();
    const std::optional<MappedWindow> menu = openTrayMenu();
    if (!menu) return std::nullopt;
    for (int i = 0; i < 3; ++i) tapKey(0xff54);  // Down to the pin-group item
    tapKey(0xff53);                              // Right
    const std::optional<MappedWindow> submenu = waitForResidentWindow(
        [&](const MappedWindow& w) {
          return w.id != menu->id && std::find(before.begin(), before.end(), w.id) == before.end() &&
                 w.geometry.height() > 20;
        },
        15000);
    if (!submenu) return std::nullopt;
    for (int i = 0; i < downs; ++i) tapKey(0xff54);
    tapKey(0xff0d);  // Return
    if (!waitFor([&] { return !screen().isViewable(menu->id); }, 10000)) return std::nullopt;
    std::optional<MappedWindow> dialog;
    waitFor(
        [&] {
          const uint32_t focus = screen().inputFocus();
          for (const MappedWindow& w : residentWindows())
            if (w.id != pin->id && w.id != menu->id && w.id != submenu->id && w.geometry.width() >= 150 &&
                (w.id == focus || server().hasFocus(w.id)))
              dialog = w;
          return dialog.has_value();
        },
        15000);
    return dialog;
  };
  const auto expectInFront = [&](const std::optional<MappedWindow>& dialog, const char* what) {
    ASSERT_TRUE(dialog) << what << " does not open with the keyboard";
    EXPECT_TRUE(selection.intersects(dialog->geometry)) << what << " opens away from the pin";
    EXPECT_TRUE(waitFor([&] { return server().stacksAbove(dialog->id, pin->id); }, 10000))
        << what << " stands behind the pin";
  };
  const auto answer = [&](const MappedWindow& dialog, std::vector<uint32_t> keysyms) {
    for (uint32_t key : keysyms) tapKey(key);
    ASSERT_TRUE(waitFor([&] { return !screen().isViewable(dialog.id); }, 15000)) << "the dialog does not close";
  };

  // New Pin Group with no name: the question, then its refusal.
  std::optional<MappedWindow> question = openFromPinGroupMenu(0);
  ASSERT_NO_FATAL_FAILURE(expectInFront(question, "the New Pin Group question"));
  ASSERT_NO_FATAL_FAILURE(answer(*question, {0xff0d}));
  std::optional<MappedWindow> refusal;
  waitFor(
      [&] {
        for (const MappedWindow& w : residentWindows())
          if (w.id != pin->id && w.id != question->id && w.geometry.width() >= 150 && server().hasFocus(w.id)) refusal = w;
        return refusal.has_value();
      },
      15000);
  ASSERT_NO_FATAL_FAILURE(expectInFront(refusal, "the refusal alert"));
  ASSERT_NO_FATAL_FAILURE(answer(*refusal, {kEscape}));

  // A group made current (the checkbox after the name), then deleted: the
  // warning, answered with Esc, leaves the pin.
  question = openFromPinGroupMenu(0);
  ASSERT_NO_FATAL_FAILURE(expectInFront(question, "the second New Pin Group question"));
  typeText("Team");
  tapKey(0xff09);  // Tab to "activate at once"
  tapKey(0x20);    // Space ticks it
  tapKey(0xff09, {0xffe1});  // Shift+Tab back to the name
  ASSERT_NO_FATAL_FAILURE(answer(*question, {0xff0d}));
  // New, the default group, Team, then Delete.
  const std::optional<MappedWindow> warning = openFromPinGroupMenu(3);
  ASSERT_NO_FATAL_FAILURE(expectInFront(warning, "the Delete Pin Group warning"));
  ASSERT_NO_FATAL_FAILURE(answer(*warning, {kEscape}));
  EXPECT_TRUE(screen().isViewable(pin->id)) << "the pin went with the warning";
}

// A pin's opacity by the wheel is reachable under the window manager's own
// bindings: openbox takes Alt+wheel for switching desktops, Super+wheel
// reaches the pin.
TEST_P(WindowOrder, SuperAndTheWheelChangeAPinsOpacity) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  const QRect selection(500, 300, 300, 200);
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
  const std::optional<MappedWindow> pin = pinWindowOf(selection);
  ASSERT_TRUE(pin);
  const auto opaque = [&] {
    const std::optional<uint32_t> opacity = server().cardinal(pin->id, "_NET_WM_WINDOW_OPACITY");
    return !opacity || *opacity == 0xffffffffu;
  };
  ASSERT_TRUE(opaque()) << "a new pin is not opaque";
  screen().movePointer(selection.center().x(), selection.center().y());
  const uint8_t super = keys().keycodeForKeysym(0xffeb);
  ASSERT_NE(super, 0);
  EXPECT_TRUE(waitFor(
      [&] {
        keys().press(super);
        keys().sync();
        screen().click(selection.center(), 5);  // one notch down
        keys().release(super);
        keys().sync();
        return waitFor([&] { return !opaque(); }, 2000);
      },
      15000))
      << "Super+wheel does not change the pin's opacity";
  EXPECT_TRUE(screen().isViewable(pin->id)) << "the pin left the screen";
}

TEST_P(WindowOrder, TheKeyPinShowsItsGlow) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(700, 300, 300, 200);
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
  std::optional<MappedWindow> pin = pinWindowOf(selection);
  ASSERT_TRUE(pin);
  // Give the pin the keyboard as a click does.
  screen().click(selection.center());
  ASSERT_TRUE(waitFor([&] { return server().hasFocus(pin->id); }, 10000)) << "the pin does not take the keyboard";
  // Two pixels outside the picture, along each edge, away from the corners.
  const QRect image = pin->geometry.adjusted(10, 10, -10, -10);
  const std::vector<QRect> ring = {
      QRect(image.left() + 20, image.top() - 2, image.width() - 40, 1),
      QRect(image.left() + 20, image.bottom() + 2, image.width() - 40, 1),
      QRect(image.left() - 2, image.top() + 20, 1, image.height() - 40),
      QRect(image.right() + 2, image.top() + 20, 1, image.height() - 40),
  };
  for (const QRect& line : ring) {
    EXPECT_TRUE(
        waitFor([&] { return fractionShown(line, [](QPoint, QRgb c) { return isKeyGlow(c); }) > 0.9; }, 10000))
        << "no glow around the key pin at " << line.x() << "," << line.y();
  }

  // Another application takes the keyboard: the pin is no longer key and its
  // glow goes. (The focus is given again should the click's own activation of
  // the pin reach the server after it.)
  const uint32_t other = server().openOrdinaryWindow(QRect(40, 40, 200, 160), kOtherGreen);
  screen().movePointer(140, 120);
  const auto glowing = [&] { return fractionShown(ring.front(), [](QPoint, QRgb c) { return isKeyGlow(c); }) > 0.1; };
  EXPECT_TRUE(waitFor(
      [&] {
        if (!giveFocus(other)) return false;
        return waitFor([&] { return !glowing(); }, 3000);
      },
      20000))
      << "a pin that is not key keeps the key glow (" << std::hex << screen().pixelAt(ring.front().center())
      << ", focus on the other window: " << server().hasFocus(other) << ", on the pin: " << server().hasFocus(pin->id)
      << ")";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowOrder, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace window_order_test
}  // namespace vex::test
