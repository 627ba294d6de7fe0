// The settings window as a person uses it: the real vexmora binary on a
// private Xvfb and D-Bus session, its icon docked in a system tray (trayer),
// without a window manager and under openbox. "设置..." is chosen in the tray
// menu by the keyboard; a click on "截图清屏" switches the stored setting off;
// a click on the region-capture row and Ctrl+Alt+K record a new capture
// shortcut, which then opens a capture.

#include "e2e/settings_e2e_fixture.h"

namespace {

using namespace vex::test;

// Where controls sit inside the window (its content area): pages start 36 px
// down, sub-pages 28 px further.
constexpr QPoint kCaptureClearCheckbox(8 + 18 + 40, 36 + 80 + 24 * 4 + 11);
constexpr QPoint kSmartPasteCheckbox(8 + 18 + 40, 36 + 80 + 24 * 1 + 11);
constexpr QPoint kRegionShortcutButton(8 + 176 + 84, 36 + 28 + 12 + 12);

using SettingsWindowE2E = SettingsE2E;

TEST_P(SettingsWindowE2E, TrayOpensSettingsACheckboxIsStoredAndARecordedShortcutCaptures) {
  picture_ = noisePicture(screen_.screenSize());
  ASSERT_TRUE(screen_.setRootBackground(picture_));
  // The permission page has had its one automatic showing already.
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>PermissionPageShownAtLaunch</key><true/>"));
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());

  std::optional<QRect> window = openSettingsFromTray();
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
  const uint8_t ctrl = keys_.keycodeForKeysym(0xffe3), alt = keys_.keycodeForKeysym(0xffe9);
  const uint8_t keyK = keys_.keycodeForKeysym('k');
  // The recorder may take the keyboard a moment after the click: press until stored.
  ASSERT_TRUE(waitFor(
      [&] {
        keys_.tap({ctrl, alt, keyK});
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
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    keys_.tap({ctrl, alt, keyK});
    opened = waitFor([&] { return !captureWindows().empty(); }, 5000);
  }
  EXPECT_TRUE(opened) << "Ctrl+Alt+K opened no capture";
}

// "启用智能粘贴" starts off; a click turns it on and starts the paste monitor
// (or says why it cannot).
TEST_P(SettingsWindowE2E, TheSmartPasteSwitchIsStored) {
  picture_ = noisePicture(screen_.screenSize());
  ASSERT_TRUE(screen_.setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>PermissionPageShownAtLaunch</key><true/>"));
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  std::optional<QRect> window = openSettingsFromTray();
  ASSERT_TRUE(window.has_value()) << "no settings window from the tray menu";
  click(*window, kSmartPasteCheckbox);
  EXPECT_TRUE(waitFor([&] { return storedValue(QStringLiteral("SmartPasteEnabled")) == QVariant(true); }, 10000))
      << "the click did not store SmartPasteEnabled = YES";
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsWindowE2E, ::testing::Values(false, true), windowManagerName);

}  // namespace
