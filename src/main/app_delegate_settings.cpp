/*
 * Ties the settings window to the delegate in both directions. The host table gives the settings
 * code the shell actions it needs, such as shortcuts, permissions and the tray menu, while the
 * settings slots let other parts open and refresh the window. The functions at the end translate
 * automation requests into calls of those slots and report Unsupported when a slot is empty.
 */
#include "main/app_delegate_settings.h"

#include <QPointer>

#include "app/system/permissions.h"
#include "app/shell_services.h"
#include "main/app_delegate.h"
#include "platform/desktop/accessibility_switch.h"
#include "platform/desktop/file_manager.h"
#include "platform/data/user_defaults.h"
#include "settings/settings_window.h"

namespace vex::app {

namespace {

// The lambdas hold a reference to the delegate's services and read a slot when called, so slots
// filled later still work. The delegate must therefore outlive the host. An empty yes-or-no slot
// counts as false.
settings::SettingsHost settingsHostFor(AppDelegate* delegate) {
  AppServices& s = delegate->services();
  settings::SettingsHost h;
  h.isLaunchAtLoginEnabled = [&s] { return s.shell.isLaunchAtLoginEnabled && s.shell.isLaunchAtLoginEnabled(); };
  h.toggleLaunchAtLogin = [&s] {
    if (s.shell.toggleLaunchAtLogin) s.shell.toggleLaunchAtLogin();
  };
  h.toggleSmartPaste = [delegate] { delegate->toggleSmartPaste(); };
  h.hasScreenCapturePermission = [] { return hasScreenCapturePermission(); };
  h.hasAccessibilityPermission = [&s] { return s.shell.hasAccessibilityPermission && s.shell.hasAccessibilityPermission(); };
  h.enableAccessibility = [] { return platform::enableAccessibilityBus(); };
  h.rebuildTrayMenu = [&s] {
    if (s.shell.rebuildTrayMenu) s.shell.rebuildTrayMenu();
  };
  // Frees the program's own grabs, so that a shortcut being recorded reaches the settings window.
  // The mode keys are a separate group and need their own call; resuming registers both groups
  // again.
  h.suspendGlobalHotkeys = [delegate, &s] {
    if (s.shell.unregisterGlobalHotkeys) s.shell.unregisterGlobalHotkeys();
    delegate->unregisterModeHotkeys();
  };
  h.resumeGlobalHotkeys = [delegate] {
    delegate->registerGlobalHotkey();
    delegate->registerClipboardHotkey();
    delegate->registerHistoryHotkey();
    delegate->registerModeHotkeys();
  };
  // Slots 0, 4 and 5 let go of their old grab when they register again; the
  // other slots are registered as one group.
  h.unregisterShortcutAtIndex = [delegate](int slot) {
    // Slot 2, for example, releases the whole mode group, so a register call must follow or the
    // other mode shortcuts stay off. Slot 4 and numbers out of range do nothing here.
    if (slot != 0 && slot != 4 && slot != 5 && slot >= 0 && slot < kHotkeySlotCount) delegate->unregisterModeHotkeys();
  };
  h.registerShortcutAtIndex = [delegate](int slot) {
    switch (slot) {
      case 0:
        return delegate->registerGlobalHotkey();
      case 4:
        return delegate->registerClipboardHotkey();
      case 5:
        return delegate->registerHistoryHotkey();
      default:
        // Slot -1 or one at the count is refused. For a valid mode slot, true means that the group
        // was registered again, not that this one shortcut was granted.
        if (slot < 0 || slot >= kHotkeySlotCount) return false;
        delegate->registerModeHotkeys();
        return true;
    }
  };
  h.registerTrialHotkey = [&s](uint32_t keyCode, uint32_t modifiers) {
    return s.shell.registerValidationHotkey && s.shell.registerValidationHotkey(keyCode, modifiers);
  };
  h.unregisterTrialHotkey = [&s] {
    if (s.shell.unregisterValidationHotkey) s.shell.unregisterValidationHotkey();
    // With an empty slot there is no trial grab to release, which counts as success.
    return true;
  };
  h.syncClipboardRecorder = [&s] {
    if (s.history.syncClipboardRecorder) s.history.syncClipboardRecorder();
  };
  h.applicationVersion = [delegate] { return delegate->applicationVersion(); };
  h.openUrl = [](const QUrl& url, std::function<void()> failed) { return platform::openWebPage(url, std::move(failed)); };
  return h;
}

}  // namespace

void installSettingsWindow(AppDelegate& delegate) {
  auto* controller = new settings::SettingsController(
      settingsHostFor(&delegate), standardShortcutStore());
  // The delegate owns the controller, and being its child is also what lets other code find it
  // with findChild.
  controller->setParent(&delegate);
  // The slots copy this guarded pointer, so after the controller is deleted they do nothing
  // instead of using a dead object.
  QPointer<settings::SettingsController> c(controller);
  SettingsServices& s = delegate.services().settings;
  s.showSettingsSection = [c](int section, bool capture, bool clipboard) {
    if (c) c->showSettingsSection(section, capture, clipboard);
  };
  s.showPermissionWindow = [c] {
    if (c) c->showPermissionWindow();
  };
  s.showPermissionWindowAtLaunchIfNeeded = [c] {
    if (c) c->showPermissionWindowAtLaunchIfNeeded();
  };
  s.refreshPermissionWindow = [c] {
    if (c) c->refreshPermissionWindow();
  };
  s.refreshSettingsValues = [c] {
    if (c) c->refreshSettingsValues();
  };
  s.releaseSettingsObjectReferences = [c] {
    // This destroys the window and not the controller, so the slots can still be called
    // afterwards.
    if (c) c->closeAndDestroySettingsWindow();
  };
  s.showHotkeySetting = [c] {
    // Opens tab 2 and starts recording at once; the last argument chooses the capture shortcut
    // here and the pin shortcut in the slot below.
    if (c) c->showSettingsSection(2, true, false);
  };
  s.showClipboardHotkeySetting = [c] {
    if (c) c->showSettingsSection(2, true, true);
  };
  s.showAbout = [c] {
    if (c) c->showSettingsSection(5, false, false);
  };
  s.bringVisibleSettingsWindowToFront = [c] { return c && c->bringVisibleSettingsWindowToFront(); };
}

}  // namespace vex::app

namespace vex::app {

using automation::AutomationResult;
using automation::AutomationSettingsSection;

// Accepted means that the slot was called, not that a window is known to be open. The range check
// comes first because the number arrives raw and later serves as a table index.
AutomationResult openSettingsSectionForAutomation(const SettingsServices& s, uint8_t section) {
  if (section < uint8_t(AutomationSettingsSection::CaptureHotkey) || section > uint8_t(AutomationSettingsSection::About))
    return AutomationResult::InvalidArguments;
  const auto call = [](const std::function<void()>& f) {
    if (!f) return AutomationResult::Unsupported;
    f();
    return AutomationResult::Accepted;
  };
  // The first three sections have slots of their own; the others fall through to the tab table.
  switch (AutomationSettingsSection(section)) {
    case AutomationSettingsSection::CaptureHotkey:
      return call(s.showHotkeySetting);
    case AutomationSettingsSection::PinHotkey:
      return call(s.showClipboardHotkeySetting);
    case AutomationSettingsSection::Permissions:
      return call(s.showPermissionWindow);
    default:
      break;
  }
  if (!s.showSettingsSection) return AutomationResult::Unsupported;
  // Sections 4..9 are the General (history), General, OCR, Personalisation,
  // Translation and About tabs.
  static constexpr int kTabForSection[] = {0, 0, 1, 3, 4, 5};
  // The table starts at the History section, so section 7 gives index 3 and tab 3, and section 9
  // gives index 5 and tab 5. A section added to the enumeration needs its entry here at the same
  // position.
  s.showSettingsSection(kTabForSection[section - uint8_t(AutomationSettingsSection::History)], false, false);
  return AutomationResult::Accepted;
}

// Preferences means the capture shortcut section, so this request also starts recording that
// shortcut.
AutomationResult openPreferencesForAutomation(const SettingsServices& s) {
  return openSettingsSectionForAutomation(s, uint8_t(AutomationSettingsSection::CaptureHotkey));
}

// Uses the About slot and not the tab table, so it works without showSettingsSection; both ways
// lead to tab 5.
AutomationResult openAboutForAutomation(const SettingsServices& s) {
  if (!s.showAbout) return AutomationResult::Unsupported;
  s.showAbout();
  return AutomationResult::Accepted;
}

}  // namespace vex::app
