// The settings window as a person uses it: the real vexmora binary on a
// private Xvfb and D-Bus session, its icon docked in a system tray (trayer),
// without a window manager and under openbox. "设置..." is chosen in the tray
// menu by the keyboard; a click on "截图清屏" switches the stored setting off;
// a click on the region-capture row and Ctrl+Alt+K record a new capture
// shortcut, which then opens a capture; a history folder typed into its
// picker faster than a busy program follows arrives whole.

#include <QDir>

#include "e2e/vexmora_e2e.h"

namespace settings_window_test {

namespace {

using namespace vex::test;

// Where controls sit inside the window (its content area): pages start 36 px
// down, sub-pages 28 px further.
constexpr QPoint kCaptureClearCheckbox(8 + 18 + 40, 36 + 80 + 24 * 4 + 11);
constexpr QPoint kSmartPasteCheckbox(8 + 18 + 40, 36 + 80 + 24 * 1 + 11);
constexpr QPoint kRegionShortcutButton(8 + 176 + 84, 36 + 28 + 12 + 12);

class SettingsWindowE2E : public VexmoraE2eTest {
 protected:
  // A later launch (the permission page has had its one automatic showing
  // already), the settings opened from the tray menu.
  std::optional<QRect> openSettingsAtALaterLaunch() {
    picture_ = noisePicture(screen().screenSize());
    EXPECT_TRUE(screen().setRootBackground(picture_));
    writeDefaults("<key>PermissionPageShownAtLaunch</key><true/>");
    startTray();
    startResident();
    if (HasFatalFailure()) return std::nullopt;
    return openSettingsFromTray();
  }
};

// The first launch on a desktop without the accessibility bus opens the
// settings on its General page (the permission rows) once; a capture never
// brings it back, nor does the next launch.
TEST_P(SettingsWindowE2E, TheFirstLaunchShowsThePermissionRowsOnceAndNoCaptureBringsThemBack) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const std::optional<QRect> first = settingsWindow();
  ASSERT_TRUE(first.has_value()) << "the first launch shows no settings window";
  EXPECT_EQ(first->height(), 614) << "the General tab's height";
  EXPECT_EQ(storedValue(QStringLiteral("PermissionPageShownAtLaunch")), QVariant(true));

  ASSERT_NO_FATAL_FAILURE(closeSettingsWindow());
  for (int capture = 0; capture < 2; ++capture) {
    ASSERT_TRUE(openCapture());
    tapKey(0xff1b);  // Esc
    // A window shown as the capture starts comes back as it closes: the
    // program shows it before it takes the capture window down, so once that
    // is gone (and a window manager has handled what came before) a window
    // brought back would show.
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(waitUntilWindowManagerCaughtUp());
    EXPECT_FALSE(settingsWindowShown().has_value()) << "capture " << capture << " brought the settings window back";
  }

  ASSERT_NO_FATAL_FAILURE(stopResident());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());
  EXPECT_FALSE(settingsWindowShown().has_value()) << "the second launch showed the settings window again";
}

TEST_P(SettingsWindowE2E, TrayOpensSettingsACheckboxIsStoredAndARecordedShortcutCaptures) {
  std::optional<QRect> window = openSettingsAtALaterLaunch();
  ASSERT_TRUE(window.has_value()) << "no settings window from the tray menu";
  EXPECT_EQ(window->height(), 614) << "the General tab's height";

  // "截图清屏" starts on (its default) and is stored off by one click.
  click(*window, kCaptureClearCheckbox);
  EXPECT_TRUE(waitFor([&] { return storedValue(QStringLiteral("CaptureClearEnabled")) == QVariant(false); }, 10000))
      << "the click did not store CaptureClearEnabled = NO";

  // The Shortcuts tab is shorter; the window keeps its top edge.
  click(*window, settingsTabCentre(2, window->width()));
  ASSERT_TRUE(waitFor([&] { return (window = settingsWindow()) && window->height() == 580; }, 10000));
  click(*window, kRegionShortcutButton);
  const uint8_t ctrl = keys().keycodeForKeysym(0xffe3), alt = keys().keycodeForKeysym(0xffe9);
  const uint8_t keyK = keys().keycodeForKeysym('k');
  // The recorder may take the keyboard a moment after the click: press until stored.
  ASSERT_TRUE(waitFor(
      [&] {
        keys().tap({ctrl, alt, keyK});
        return waitFor(
            [&] {
              return storedValue(QStringLiteral("Hotkey_KeyCode")).toLongLong() == 40 &&
                     storedValue(QStringLiteral("Hotkey_Enabled")).toBool();
            },
            1500);
      },
      15000))
      << "Ctrl+Alt+K was not recorded";
  EXPECT_EQ(storedValue(QStringLiteral("Hotkey_Modifiers")).toLongLong(), 0x100 | 0x800);

  // The new combination opens a capture.
  EXPECT_TRUE(
      tapHeldHotKey(screen(), keys(), {ctrl, alt, keyK}, [&] { return !captureWindows().empty(); }))
      << "Ctrl+Alt+K opened no capture";
}

// A capture leaves the open settings window out of its picture, also when the
// window manager is slow: the frame goes on showing the window's last picture
// until the manager has seen the window hidden.
TEST_P(SettingsWindowE2E, ACaptureLeavesTheOpenSettingsWindowOutOfItsPicture) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const std::optional<MappedWindow> window = settingsWindowShown();
  ASSERT_TRUE(window.has_value()) << "the first launch shows no settings window";
  screen().movePointer(20, 20);
  if (underWindowManager()) {
    // A manager that takes a moment over the hidden window: stopped from
    // before the capture starts until a while after it hid the window (or
    // until a capture that did not wait for the frame already shows).
    ASSERT_NO_FATAL_FAILURE(pauseWindowManager());
    ASSERT_TRUE(tapHotKey('a', {0xffeb, 0xffe1}, [&] { return !screen().isViewable(window->id); }))
        << "the capture did not hide the settings window";
    // The manager's moment is a fixed length, not a deadline: stretched on a
    // busy machine it would outlast the program's own wait for the frame.
    happensWithin([&] { return !captureWindows().empty(); }, 400);
    resumeWindowManager();
    ASSERT_TRUE(waitFor([&] { return !captureWindows().empty(); }, 10000));
  } else {
    ASSERT_TRUE(openCapture());
  }
  // A selection over the settings window's place shows the desktop there.
  const QRect selection = window->geometry.adjusted(-30, -40, 30, 30);
  drag(selection);
  const QRect inside = window->geometry.adjusted(8, 8, -8, -8);
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(inside); }, 8000))
      << "the captured picture holds the settings window";

  tapKey(0xff1b);  // Esc
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  EXPECT_TRUE(waitFor([&] { return settingsWindowShown().has_value(); }, 10000))
      << "the settings window did not come back after the capture";
}

// "启用智能粘贴" starts off; a click turns it on and starts the paste monitor
// (or says why it cannot).
TEST_P(SettingsWindowE2E, TheSmartPasteSwitchIsStored) {
  std::optional<QRect> window = openSettingsAtALaterLaunch();
  ASSERT_TRUE(window.has_value()) << "no settings window from the tray menu";
  click(*window, kSmartPasteCheckbox);
  EXPECT_TRUE(waitFor([&] { return storedValue(QStringLiteral("SmartPasteEnabled")) == QVariant(true); }, 10000))
      << "the click did not store SmartPasteEnabled = YES";
  EXPECT_TRUE(residentRunning());
}

// The history folder chosen by typing its path into General's folder picker
// while the program is busy, a wrong letter corrected with BackSpace on the
// way: no list of completions opens under the name (the save dialogs lost
// the keys typed after theirs closed), every key typed reaches the name and
// the Return chooses that folder for the history.
TEST_P(SettingsWindowE2E, AFolderTypedWhileTheProgramIsBusyArrivesWhole) {
  const QString folder = homePath() + QStringLiteral("/records");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const std::optional<QRect> window = settingsWindow();
  ASSERT_TRUE(window.has_value()) << "the first launch shows no settings window";
  // General's history folder "…": 30 px before the page's right edge, 393 down.
  click(*window, kSettingsPageOrigin + QPoint(window->width() - 16 - 30, 382 + 11));
  const std::optional<MappedWindow> dialog = saveDialogWithTheKeyboard();
  ASSERT_TRUE(dialog) << "the history folder's \"…\" opened no dialog with the keyboard";
  // The pointer away from our windows: no tip of theirs shows.
  screen().movePointer(4, 4);
  // The path's first letter once the dialog is drawn: the dialog shows it
  // (and the list of completions, where there is one) before the program stops.
  const auto steadyPicture = [&](QImage& shown) {
    QImage previous;
    return waitFor(
        [&] {
          previous = shown;
          shown = screen().grabScreen(dialog->geometry);
          return !shown.isNull() && shown == previous;
        },
        15000);
  };
  QImage empty, typed;
  ASSERT_TRUE(steadyPicture(empty)) << "the dialog is never drawn";
  typeText("/");
  ASSERT_TRUE(waitFor([&] { return steadyPicture(typed) && typed != empty; }, 15000))
      << "the first letter never shows";
  // No list of completions opens under the name: no window of ours shows
  // besides the settings window and the dialog.
  const auto anotherWindow = [&] {
    for (const MappedWindow& w : residentWindows())
      if (w.id != dialog->id && w.geometry != *window) return true;
    return false;
  };
  // A list would show within a few hundred milliseconds of the letter, on a
  // busy machine too: the grace period is not stretched with the machine.
  EXPECT_FALSE(happensWithin(anotherWindow, 2000)) << "a list shows under the name";
  // The rest comes while the program cannot run, as on a machine too busy
  // for it: the path up to "/rec", an "x", BackSpace, then "ords".
  const std::string path = folder.toStdString();
  ASSERT_NO_FATAL_FAILURE(pauseResident());
  typeText(path.substr(1, path.size() - 1 - 4) + "x");
  tapKey(0xff08);  // BackSpace
  typeText("ords");
  tapKey(0xff0d);
  keys().sync();
  resumeResident();
  EXPECT_TRUE(waitFor([&] { return !screen().isViewable(dialog->id); }, 15000)) << "the dialog is still open";

  // The history goes there from now on.
  EXPECT_TRUE(waitFor([&] { return storedValue(QStringLiteral("HistoryDirectoryPath")).toString() == folder; }, 10000))
      << "the history folder is " << storedValue(QStringLiteral("HistoryDirectoryPath")).toString().toStdString();
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsWindowE2E, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace settings_window_test
