// Builds the shell's parts (global hot keys, feedback message) and plugs
// them into the delegate's services.
#include "app/app_delegate.h"

#include "app/feedback_message.h"
#include "app/hotkey_registrar.h"
#include "app/shell_services.h"
#include "platform/global_hotkeys.h"

#include <memory>

namespace vex::app {
namespace {

// Owns the parts for as long as the application object lives.
class ShellPartsHolder final : public QObject {
 public:
  // The registrar is built on *hotkeys, so it is declared after it: members are destroyed in
  // reverse order, and the registrar goes while the hot keys still exist.
  std::unique_ptr<platform::GlobalHotkeys> hotkeys;
  std::unique_ptr<HotkeyRegistrar> registrar;
  FeedbackMessage feedback;
};

// Builds the table of callbacks the registrar runs on key presses. They hold the delegate and its
// services without owning them, so both must outlive the table.
HotkeyActions hotkeyActionsFor(AppDelegate* delegate) {
  // Capturing this reference by reference binds the lambdas to the services themselves, not to the
  // local name, so they stay usable after this function returns.
  AppServices& s = delegate->services();
  HotkeyActions a;
  // The pending setters only store a value in the delegate's capture options; they start nothing
  // themselves.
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
    // An empty command means its subsystem isn't plugged in, and the key press then does nothing.
    // The other commands follow the same rule.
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
  // Counts as closed while no subsystem has supplied the query.
  a.pinGroupSelectorIsOpen = [&s] { return s.commands.pinGroupSelectorIsOpen && s.commands.pinGroupSelectorIsOpen(); };
  a.pinGroupSelectorMainKeyDown = [delegate] { return delegate->pinGroupSelectorMainKeyDown; };
  a.setPinGroupSelectorMainKeyDown = [delegate](bool down) { delegate->pinGroupSelectorMainKeyDown = down; };
  // Takes a member pointer instead of the function itself, so the slot is read anew on each press.
  // Copying the std::function here would freeze whatever it held, possibly nothing, at set-up
  // time.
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
  a.endScrollingCapture = forward(&ShellCommands::endScrollingCapture);
  return a;
}

}  // namespace

void AppDelegate::installShellParts() {
  // A repeated call changes nothing while the parts exist.
  if (shellParts_) return;
  // Has no parent object; releaseShellParts() deletes it.
  auto* parts = new ShellPartsHolder;
  shellParts_ = parts;
  ShellPartsHolder* p = parts;

  // This and the lambdas below hold the bare holder pointer, so they must be dropped before the
  // holder is deleted.
  services_.shell.showClipboardFeedback = [p](const QString& text, QScreen* screen) {
    p->feedback.showClipboardFeedback(text, screen);
  };

  // Has to come before the registrar, whose construction dereferences it.
  p->hotkeys = platform::createGlobalHotkeys();
  HotkeyRegistrarHooks hooks;
  // Goes through the delegate's own method, with a null screen standing for no particular one.
  hooks.showFeedbackOnMainScreen = [this](const QString& text) { showClipboardFeedback(text, nullptr); };
  p->registrar = std::make_unique<HotkeyRegistrar>(*p->hotkeys, standardShortcutStore(), std::move(hooks));
  // The action table is built when the handler is set up, not here.
  services_.shell.setupHotKeyHandler = [this, p] { p->registrar->setupHotKeyHandler(hotkeyActionsFor(this)); };
  services_.shell.registerGlobalHotkey = [p] { return p->registrar->registerGlobalHotkey(); };
  services_.shell.registerClipboardHotkey = [p] { return p->registrar->registerClipboardHotkey(); };
  services_.shell.registerHistoryHotkey = [p] { return p->registrar->registerHistoryHotkey(); };
  services_.shell.registerModeHotkeys = [p] { p->registrar->registerModeHotkeys(); };
  services_.shell.unregisterModeHotkeys = [p] { p->registrar->unregisterModeHotkeys(); };
  services_.shell.unregisterGlobalHotkeys = [p] { p->registrar->unregisterGlobalHotkeys(); };
}

void AppDelegate::releaseShellParts() {
  if (!shellParts_) return;
  // What the delegate registered goes first, while its parts still exist.
  if (services_.shell.unregisterGlobalHotkeys) services_.shell.unregisterGlobalHotkeys();
  // Must run before the shell services are cleared below, while the functions that reach the
  // registrar are still in place.
  unregisterModeHotkeys();
  // Drops every lambda that holds the holder's pointer, so a later check finds an empty function
  // instead of a call into deleted parts.
  services_.shell = {};
  delete shellParts_.data();
}

}  // namespace vex::app
