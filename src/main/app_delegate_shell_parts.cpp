// Builds the shell's parts (tray, global hot keys, feedback message,
// permissions, launch at login, memory relief) and
// plugs them into the delegate's services.
#include "main/app_delegate.h"

#include "main/capture/app_delegate_capture.h"
#include "main/capture/app_delegate_scroll_capture.h"

#include "app/notices/display_session_notice.h"
#include "app/notices/feedback_message.h"
#include "app/hotkeys/hotkey_registrar.h"
#include "app/notices/recovered_work_notices.h"
#include "app/system/launch_at_login.h"
#include "app/system/memory_relief.h"
#include "app/system/permissions.h"
#include "app/shell_services.h"
#include "app/text/recovered_work_notice_route.h"
#include "app/tray/tray_controller.h"
#include "platform/base/main_queue.h"
#include "platform/desktop/accessibility_status.h"
#include "platform/backend/display_backend.h"
#include "platform/input/global_hotkeys.h"

#include <memory>

namespace vex::app {
namespace {

// Owns the parts for as long as the application object lives.
class ShellPartsHolder final : public QObject {
 public:
  // Members are destroyed from the last to the first, so the registrar, which is built on
  // *hotkeys, goes before the hot keys. Swapping the two lines would destroy the hot keys while
  // the registrar still exists.
  std::unique_ptr<platform::GlobalHotkeys> hotkeys;
  std::unique_ptr<HotkeyRegistrar> registrar;
  std::unique_ptr<TrayController> tray;
  FeedbackMessage feedback;
};

// A capture started from the tray menu: the mode's own options, no initial
// selection, no size lock, no ratio.
void startMenuCapture(AppDelegate* delegate, int mode, std::optional<int> irregular, int sides) {
  // The trigger command takes the mode alone, so the other choices travel through the delegate's
  // pending options and must be written before the call. A fixed shape entry with object 6, for
  // example, leaves captureMode 4 and fixedPolygonSides 6 here, then calls trigger(4).
  PendingCaptureOptions& pending = delegate->pendingCaptureOptions();
  pending.captureMode = mode;
  // With no value given, irregularMode keeps what an earlier capture left there. The irregular
  // entry and the left click pass one; the other two callers do not.
  if (irregular) pending.irregularMode = *irregular;
  pending.fixedPolygonSides = sides;
  pending.hasInitialSelectionSize = false;
  // While the slot is empty no capture starts, but the pending options written above keep their
  // new values.
  const auto& trigger = delegate->services().commands.triggerScreenshotWithMode;
  if (trigger) trigger(mode);
}

// The hooks hold a reference to the delegate's services and test each slot when they are called,
// so a command registered after the tray was built is still found, and an empty one does nothing
// or answers false. The parts pointer is merely stored here: parts->tray is still null while this
// function runs, because the result is an argument of the tray's constructor.
TrayHooks trayHooksFor(AppDelegate* delegate, ShellPartsHolder* parts, const QString& version) {
  AppServices& s = delegate->services();
  TrayHooks h;
  // The meaning of object depends on the action: a capture mode, an irregular mode, a number of
  // sides or a tool. When the menu item carries none, each capture case falls back to its own
  // default.
  h.performAction = [delegate, parts, &s](TrayAction action, std::optional<int> object) {
    const auto call = [](const std::function<void()>& f) {
      if (f) f();
    };
    switch (action) {
      case TrayAction::None:
        break;
      case TrayAction::StartCapture:
        startMenuCapture(delegate, object.value_or(0), std::nullopt, 4);
        break;
      case TrayAction::StartIrregularCapture:
        startMenuCapture(delegate, 1, object.value_or(1), 4);
        break;
      case TrayAction::StartFixedShapeCapture:
        startMenuCapture(delegate, 4, std::nullopt, object.value_or(4));
        break;
      case TrayAction::StartCustomFixedShapeCapture:
        call(s.commands.startCustomFixedShapeCaptureFromMenu);
        break;
      case TrayAction::ToggleDesktopTool:
        // A missing object or one outside 0..3 is dropped, not clamped, so a menu item with a
        // wrong value opens no tool at all.
        if (object && *object >= 0 && *object <= 3 && s.commands.toggleDesktopTool) s.commands.toggleDesktopTool(*object);
        break;
      case TrayAction::TriggerClipboardPin:
        call(s.commands.triggerClipboardPin);
        break;
      case TrayAction::PinLatestHistoryEntry:
        call(s.commands.pinLatestHistoryEntry);
        break;
      case TrayAction::OpenHistoryFolder:
        call(s.commands.openHistoryFolder);
        break;
      case TrayAction::ClearHistory:
        if (s.commands.requestHistoryClearWithConfirmation) s.commands.requestHistoryClearWithConfirmation();
        break;
      case TrayAction::ShowSettings:
        if (s.settings.showSettingsSection) s.settings.showSettingsSection(0, false, false);
        break;
      case TrayAction::RestorePinMouseInput:
        call(s.pins.restoreAllMousePassthroughPins);
        // This comes after the restore command, so that the item is brought up to date with the
        // pins as they are now. It runs even when the command slot is empty.
        parts->tray->updateRestorePinMouseInputMenuItem();
        break;
      case TrayAction::CheckForUpdates:
        call(s.commands.checkForUpdatesFromMenu);
        break;
      case TrayAction::ShowHelp:
        call(s.commands.showHelp);
        break;
      case TrayAction::QuitApp:
        delegate->quitApp();
        break;
    }
  };
  // A left click starts with fresh options, the pen path included.
  h.startRegionCaptureFromClick = [delegate] { startMenuCapture(delegate, 0, 1, 4); };
  // An empty slot counts as "no entries", so the tray can ask before the history has registered
  // itself.
  h.hasAnyHistoryEntry = [&s] { return s.history.hasAnyHistoryEntry && s.history.hasAnyHistoryEntry(); };
  h.hasMousePassthroughPins = [&s] { return s.pins.hasMousePassthroughPins && s.pins.hasMousePassthroughPins(); };
  h.updateUpdateMenuItem = [&s](QMenu& menu, QAction& item) {
    if (s.commands.updateUpdateMenuItem) s.commands.updateUpdateMenuItem(menu, item);
  };
  h.startSmartPasteIfNeeded = [delegate] { delegate->startSmartPasteIfNeeded(); };
  h.rebuildCustomSizeMenu = [&s](QMenu& menu) {
    if (s.commands.rebuildCustomSizeMenu) s.commands.rebuildCustomSizeMenu(menu);
  };
  h.rebuildPinGroupMenu = [&s](QMenu& menu) {
    if (s.commands.rebuildPinGroupMenu) s.commands.rebuildPinGroupMenu(menu);
  };
  h.scheduleMemoryRelief = [&s] {
    if (s.shell.scheduleMemoryRelief) s.shell.scheduleMemoryRelief();
  };
  // Launch at login is offered only once it can be read and changed.
  h.isLaunchAtLoginEnabled = [&s] { return s.shell.isLaunchAtLoginEnabled && s.shell.isLaunchAtLoginEnabled(); };
  // The caller gets false and a reason while no setter is registered. The error pointer may be
  // null, in which case the reason is dropped.
  h.setLaunchAtLogin = [&s](bool enabled, QString* error) {
    if (s.shell.setLaunchAtLogin) return s.shell.setLaunchAtLogin(enabled, error);
    if (error) *error = QStringLiteral("launch at login is not available");
    return false;
  };
  h.version = version;
  return h;
}

// Builds the table a hot key event is carried out with. The setters write to the same pending
// options as startMenuCapture, and since the trigger again passes on just the mode, they have to
// be called before it.
HotkeyActions hotkeyActionsFor(AppDelegate* delegate) {
  AppServices& s = delegate->services();
  HotkeyActions a;
  a.setPendingCaptureMode = [delegate](int64_t mode) { delegate->pendingCaptureOptions().captureMode = mode; };
  a.setPendingIrregularMode = [delegate](int64_t mode) { delegate->pendingCaptureOptions().irregularMode = mode; };
  a.setPendingFixedPolygonSides = [delegate](int64_t sides) {
    delegate->pendingCaptureOptions().fixedPolygonSides = sides;
  };
  a.setHasPendingInitialSelectionSize = [delegate](bool has) {
    delegate->pendingCaptureOptions().hasInitialSelectionSize = has;
  };
  // Commands are looked up when the key is pressed, so subsystems built
  // later are reached without registering the hot keys again.
  a.triggerScreenshotWithMode = [&s](int64_t mode) {
    if (s.commands.triggerScreenshotWithMode) s.commands.triggerScreenshotWithMode(static_cast<int>(mode));
  };
  a.triggerClipboardPin = [&s] {
    if (s.commands.triggerClipboardPin) s.commands.triggerClipboardPin();
  };
  a.toggleHistoryDock = [&s] {
    if (s.history.toggleHistoryDock) s.history.toggleHistoryDock();
  };
  a.toggleDesktopTool = [&s](int64_t kind) {
    if (s.commands.toggleDesktopTool) s.commands.toggleDesktopTool(static_cast<int>(kind));
  };
  a.pinGroupSelectorIsOpen = [&s] { return s.commands.pinGroupSelectorIsOpen && s.commands.pinGroupSelectorIsOpen(); };
  // The flag lives in the delegate, not in this table, so it keeps its value when
  // setupHotKeyHandler builds a new table.
  a.pinGroupSelectorMainKeyDown = [delegate] { return delegate->pinGroupSelectorMainKeyDown; };
  a.setPinGroupSelectorMainKeyDown = [delegate](bool down) { delegate->pinGroupSelectorMainKeyDown = down; };
  // Takes the address of the slot within ShellCommands, not the function in it. Passing the
  // function would copy what the slot holds now, which is empty for a command registered later;
  // the member pointer is resolved at each call instead.
  const auto forward = [&s](std::function<void()> ShellCommands::*slot) {
    return [&s, slot] {
      if (s.commands.*slot) (s.commands.*slot)();
    };
  };
  a.beginPinGroupSelection = forward(&ShellCommands::beginPinGroupSelection);
  a.advancePinGroupSelection = forward(&ShellCommands::advancePinGroupSelection);
  a.commitPinGroupSelection = forward(&ShellCommands::commitPinGroupSelection);
  a.selectNextPinGroup = forward(&ShellCommands::selectNextPinGroup);
  a.toggleCurrentPinGroupVisibility = forward(&ShellCommands::toggleCurrentPinGroupVisibility);
  a.endScrollingCapture = [&s](uint32_t hotkeyId) {
    if (s.commands.endScrollingCapture) s.commands.endScrollingCapture(hotkeyId);
  };
  return a;
}

}  // namespace

// Creates the parts and fills services_.shell with calls into them. The tray comes before the
// registrar, whose hooks update tray items, and the hot keys come before the registrar, which
// takes them by reference. A second call changes nothing while the parts exist.
void AppDelegate::installShellParts() {
  if (shellParts_) return;
  // The holder has no parent object, so nothing deletes it but releaseShellParts.
  auto* parts = new ShellPartsHolder;
  shellParts_ = parts;
  // The closures below keep this plain pointer. It stays valid for those in services_.shell
  // because releaseShellParts empties that table before it deletes the holder.
  ShellPartsHolder* p = parts;

  services_.shell.hasAccessibilityPermission = [] { return hasAccessibilityPermission(); };
  // The accessibility status is read now, on a worker, so the first capture
  // finds it kept; a change announced later refreshes the permission rows.
  connect(&platform::AccessibilityStatusMonitor::shared(), &platform::AccessibilityStatusMonitor::enabledChanged, parts,
          [this](bool enabled) {
            // The holder is the context object of this connection, so Qt ends the connection when
            // the parts are deleted.
            if (services_.settings.refreshPermissionWindow) services_.settings.refreshPermissionWindow();
            // Smart paste may have been waiting for the permission, so it is tried again when the
            // permission arrives. Losing the permission just refreshes the rows.
            if (enabled) startSmartPasteIfNeeded();
          });
  services_.shell.scheduleMemoryRelief = [] { scheduleMemoryRelief(); };
  services_.shell.isLaunchAtLoginEnabled = [] { return isLaunchAtLoginEnabled(); };
  // Turns the typed failure into the plain text that the tray and automation expect. The text is
  // written on failure alone, so a caller must look at the result and not at the string.
  services_.shell.setLaunchAtLogin = [](bool enabled, QString* error) {
    LaunchAtLoginError failure;
    const bool ok = setLaunchAtLogin(enabled, &failure);
    if (!ok && error) *error = failure.message;
    return ok;
  };
  services_.shell.showClipboardFeedback = [p](const QString& text, QScreen* screen) {
    p->feedback.showClipboardFeedback(text, screen);
  };
  services_.shell.announceDisplaySession = [p] { announceDisplaySession(p->feedback); };
  // Notices of lost or recovered work stay until read. They show once launch
  // is over, so that the hot key a notice names is one that was registered.
  setRecoveredWorkNoticeRoute([parts = QPointer<ShellPartsHolder>(p)](const QString& chinese,
                                                                      RecoveredWorkPlace place,
                                                                      std::function<void()> shown) {
    platform::dispatchToMain([parts, chinese, place, shown = std::move(shown)] {
      // The call is queued and the route is not withdrawn by releaseShellParts, so the parts may
      // be gone by now. The notice is then dropped without calling shown, which leaves it
      // unreported as read.
      if (!parts) return;
      QString text = chinese;
      if (place == RecoveredWorkPlace::HiddenPinGroup) {
        const int slot = static_cast<int>(HotkeySlot::PinGroupToggle);
        QString shortcut;
        // A nonzero reference means that the slot's hot key is registered. Otherwise shortcut
        // stays empty, and the notice does not name keys that would do nothing.
        if (parts->registrar && parts->registrar->refForSlot(slot) != 0)
          shortcut = shortcutDisplayString(hotkeySlotKeyCode(standardShortcutStore(), slot),
                                           hotkeySlotModifiers(standardShortcutStore(), slot));
        text = hiddenPinGroupNoticeText(chinese, shortcut);
      }
      parts->feedback.showLastingNotice(text, nullptr, shown);
    });
  });

  p->tray = std::make_unique<TrayController>(standardShortcutStore(), trayHooksFor(this, p, applicationVersion_));
  services_.shell.setupTray = [p] { p->tray->setupTray(); };
  services_.shell.showTrayMenu = [p] { p->tray->showTrayMenu(); };
  // The tray stays owned by the holder: a caller must not delete the pointer, nor keep it past
  // releaseShellParts.
  services_.shell.trayController = [p] { return p->tray.get(); };
  services_.shell.trayVersionItem = [p]() -> QAction* { return p->tray->actionWithTag(kTrayTagVersion); };
  services_.shell.updateHistoryMenuItems = [p] { p->tray->updateHistoryMenuItems(); };
  services_.shell.traySelectionSource = [p] {
    return std::make_pair(p->tray->traySelectionSourcePID(), p->tray->traySelectionSourceBundleIdentifier());
  };

  p->hotkeys = platform::displayBackend().createGlobalHotkeys();
  // The scrolling capture borrows the same hot key object as the registrar. It is handed null in
  // releaseShellParts before the object goes.
  installScrollingCaptureHotkeys(p->hotkeys.get());
  services_.commands.endScrollingCapture = [](uint32_t hotkeyId) { endScrollingCaptureFromHotkey(hotkeyId); };
  HotkeyRegistrarHooks hooks;
  // Goes through the delegate's own method and so through the services slot, which makes it do
  // nothing once that slot has been emptied.
  hooks.showFeedbackOnMainScreen = [this](const QString& text) { showClipboardFeedback(text, nullptr); };
  hooks.updateRectShortcutMenuItem = [p](uint32_t key, uint32_t mods) { p->tray->updateRectShortcutMenuItem(key, mods); };
  hooks.clearRectShortcutMenuItem = [p] { p->tray->clearRectShortcutMenuItem(); };
  hooks.updateClipboardShortcutMenuItem = [p](uint32_t key, uint32_t mods) {
    p->tray->updateClipboardShortcutMenuItem(key, mods);
  };
  hooks.clearClipboardShortcutMenuItem = [p] { p->tray->clearClipboardShortcutMenuItem(); };
  p->registrar = std::make_unique<HotkeyRegistrar>(*p->hotkeys, standardShortcutStore(), std::move(hooks));
  // The action table is built when the handler is set up, not when the parts are installed. Until
  // then the registrar has not been given these actions, and no capture keys are forwarded to it
  // from here.
  services_.shell.setupHotKeyHandler = [this, p] {
    p->registrar->setupHotKeyHandler(hotkeyActionsFor(this));
    // A capture window holding the keyboard hides the passive grabs: its keys
    // that match a hot key go through the same handler.
    forwardCaptureHotkeysTo(
        [p](uint32_t signature, uint32_t id, bool pressed) {
          // The modifiers of the pin group shortcut are read from the store at each event, so a
          // shortcut changed in the meantime is followed without setting up the handler again.
          handleHotkeyEvent(signature, id, pressed, p->registrar->actions(),
                            hotkeySlotModifiers(standardShortcutStore(), static_cast<int>(HotkeySlot::PinGroupSelect)));
        },
        [p](uint32_t nativeKeycode, uint32_t time) { return p->hotkeys->repeatsAHeldKey(nativeKeycode, time); });
  };
  services_.shell.registerGlobalHotkey = [p] { return p->registrar->registerGlobalHotkey(); };
  services_.shell.registerClipboardHotkey = [p] { return p->registrar->registerClipboardHotkey(); };
  services_.shell.registerHistoryHotkey = [p] { return p->registrar->registerHistoryHotkey(); };
  services_.shell.registerModeHotkeys = [p] { p->registrar->registerModeHotkeys(); };
  services_.shell.unregisterModeHotkeys = [p] { p->registrar->unregisterModeHotkeys(); };
  services_.shell.unregisterGlobalHotkeys = [p] { p->registrar->unregisterGlobalHotkeys(); };
  services_.shell.toggleLaunchAtLogin = [p] { p->tray->toggleLaunchAtLogin(); };
  services_.shell.rebuildTrayMenu = [p] { p->tray->rebuildTrayMenu(); };
  // Reduces the platform's status to a plain yes or no: a result other than kHotkeyStatusOk,
  // whatever its reason, counts as not registered.
  services_.shell.registerValidationHotkey = [p](uint32_t keyCode, uint32_t modifiers) {
    return p->registrar->registerValidationHotkey(keyCode, modifiers) == platform::kHotkeyStatusOk;
  };
  services_.shell.unregisterValidationHotkey = [p] { p->registrar->unregisterValidationHotkey(); };
}

// Undoes installShellParts in an order that matters: unregister through the slots, take back the
// borrowed hot keys, empty the slots, and delete the parts last. It does nothing when no parts are
// installed.
void AppDelegate::releaseShellParts() {
  if (!shellParts_) return;
  // What the delegate registered goes first, while its parts still exist.
  if (services_.shell.unregisterGlobalHotkeys) services_.shell.unregisterGlobalHotkeys();
  // This method works through services_.shell, so after the table is emptied it would silently do
  // nothing.
  unregisterModeHotkeys();
  installScrollingCaptureHotkeys(nullptr);
  // Empties the whole table, so that later calls through the delegate find no slot instead of a
  // closure with a dangling pointer.
  services_.shell = {};
  // With the flag off, showTrayMenu does nothing and forwarded requests are queued again instead
  // of being run.
  statusItemReady_ = false;
  delete shellParts_.data();
}

}  // namespace vex::app
