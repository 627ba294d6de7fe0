// Plugs the capture overlay's triggers into the delegate: the capture commands
// of the tray, the hot keys and automation start here, and hot keys pressed
// while a capture window holds the keyboard reach the same handler.
#include "main/app_delegate_capture.h"

#include "main/app_delegate.h"
#include "main/app_delegate_desktop_tools.h"
#include "app/localized_text.h"
#include "app/shell_services.h"
#include "app/shortcut_slots.h"
#include "capture/overlay/capture_trigger_dialogs.h"
#include "capture/overlay/capture_triggers.h"
#include "capture/recognition/hover_recognition_collaborator.h"
#include "capture/overlay/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_window.h"
#include "platform/user_defaults.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace vex::app {

// The hooks are filled first, the triggers are built from them, and the commands registered last
// hold a plain pointer to those triggers. The lambdas keep references to the delegate and its
// services, so none of them may run once the delegate is gone.
void installCaptureOverlay(AppDelegate& delegate) {
  AppServices& s = delegate.services();
  capture::installHoverAndColorPickerCollaborators();
  capture::CaptureTriggerHooks hooks;
  hooks.hasAccessibilityPermission = [&s] {
    // A service that is not set counts as permission granted; the hook answers false only when the
    // service exists and says no.
    return !s.shell.hasAccessibilityPermission || s.shell.hasAccessibilityPermission();
  };
  hooks.showPermissionWindow = [&s] {
    if (s.settings.showPermissionWindow) s.settings.showPermissionWindow();
  };
  hooks.hidePinsForCapture = [&s] {
    if (s.pins.hideAllForCapture) s.pins.hideAllForCapture();
  };
  hooks.restorePinsAfterCapture = [&s] {
    if (s.pins.restoreAllAfterCapture) s.pins.restoreAllAfterCapture();
  };
  // Read at each call, so a changed setting counts from the next query on, with no need to install
  // the overlay again.
  hooks.captureClearEnabled = [] {
    return platform::UserDefaults::standard().boolForKey(QStringLiteral("CaptureClearEnabled"));
  };
  hooks.closeAllDesktopTools = [&s] {
    if (s.desktopTools.closeAllTools) s.desktopTools.closeAllTools();
  };
  // The triggers exist only after the hooks are made; the desktop-tool step needs them.
  auto triggersHolder = std::make_shared<QPointer<capture::CaptureTriggers>>();
  // The holder is captured by value and filled once the triggers exist. Its QPointer turns null
  // when the triggers are destroyed, and toggleDesktopToolAroundCaptures accepts null.
  hooks.toggleDesktopTool = [&s, triggersHolder](int kind) {
    toggleDesktopToolAroundCaptures(s, triggersHolder->data(), kind);
  };
  hooks.beep = [] { QApplication::beep(); };
  hooks.showPendingAutomationOcrText = [&s] {
    if (s.automation.showPendingAutomationOcrText) s.automation.showPendingAutomationOcrText();
  };
  // Titles and keys are two lists over the same slots in the same order, so entry 2 of one belongs
  // to entry 2 of the other. A change to one loop must be made in both.
  hooks.shortcutTitles = [] {
    QStringList titles;
    for (int slot = 0; slot < kHotkeySlotCount; ++slot)
      titles << localizedText(QString::fromUtf8(hotkeySlotTitle(slot)));
    return titles;
  };
  hooks.shortcutKeys = [] {
    QStringList keys;
    const ShortcutSettingsStore& store = standardShortcutStore();
    for (int slot = 0; slot < kHotkeySlotCount; ++slot) {
      // A disabled slot still adds an entry, the placeholder text; skipping it would shift the
      // keys after it against their titles.
      keys << (hotkeySlotEnabled(store, slot)
                   ? shortcutDisplayString(hotkeySlotKeyCode(store, slot), hotkeySlotModifiers(store, slot))
                   : localizedText(QStringLiteral("未设置")));
    }
    return keys;
  };
  // The hooks are moved in here, so a hook assigned to the local variable after this line would be
  // lost.
  auto* triggers = new capture::CaptureTriggers(std::move(hooks), &delegate);
  *triggersHolder = triggers;
  // Drawing inside a capture: the annotation editor behind each capture view.
  capture::installOverlayAnnotationBridge();

  s.commands.triggerScreenshotWithMode = [&delegate, triggers](int mode) {
    // The hot keys and the tray set the delegate's pending options; the
    // capture takes them over and the one-shot ones are used up.
    auto& pending = delegate.pendingCaptureOptions();
    auto& options = triggers->pending();
    options.captureMode = mode;
    options.irregularMode = pending.irregularMode;
    options.fixedPolygonSides = pending.fixedPolygonSides;
    options.automationOutput = pending.automationOutput;
    options.horizontalLongCapture = pending.horizontalLongCapture;
    // The delegate's flag can only drop the initial size. When it is true, the flag and size
    // already in the triggers' options stay as they are.
    if (!pending.hasInitialSelectionSize) options.hasInitialSelectionSize = false;
    triggers->triggerScreenshotWithMode(mode);
    // Cleared only after the trigger has run. The irregular mode and the polygon sides are not
    // one-shot: with 6 sides pending, the next trigger copies 6 again unless something changes it.
    pending.hasInitialSelectionSize = false;
    pending.automationOutput = 0;
    pending.horizontalLongCapture = false;
  };
  // Writes the request straight into the triggers' options and starts the capture without the
  // command above, which would replace the output kind and the long-capture flag with the
  // delegate's pending values.
  s.commands.startAutomationCapture = [&delegate, triggers](const AutomationCaptureOptions& request) {
    auto& options = triggers->pending();
    options.irregularMode = request.irregularMode;
    options.fixedPolygonSides = request.fixedPolygonSides;
    options.hasInitialSelectionSize = request.hasInitialSelectionSize;
    options.initialSelectionSize = QSizeF(request.initialWidth, request.initialHeight);
    // A lock or ratio left in the options by an earlier capture is cleared, so it cannot act on
    // the size this request brings.
    options.selectionSizeLocked = false;
    options.selectionRatioWidth = options.selectionRatioHeight = 0;
    options.automationOutput = request.automationOutput;
    options.horizontalLongCapture = request.horizontalLongCapture;
    options.automationTargetPath = request.automationTargetPath;
    auto& pending = delegate.pendingCaptureOptions();
    // Only the mode and shape are copied to the delegate. The output kind stays out, so the next
    // capture through triggerScreenshotWithMode does not take it over from the delegate's pending
    // options.
    pending.captureMode = request.captureMode;
    pending.irregularMode = request.irregularMode;
    pending.fixedPolygonSides = request.fixedPolygonSides;
    triggers->triggerScreenshotWithMode(request.captureMode);
  };
  s.commands.toggleDesktopTool = [triggers](int kind) { triggers->toggleDesktopTool(kind); };
  s.commands.startCustomFixedShapeCaptureFromMenu = [&delegate, &s] {
    const auto sides = capture::runCustomPolygonSidesDialog();
    // Without a number of sides the pending options stay untouched and no capture starts.
    if (!sides) return;
    auto& pending = delegate.pendingCaptureOptions();
    pending.captureMode = 4;
    pending.fixedPolygonSides = *sides;
    // With the flag off, the trigger command also drops the size in the triggers' options. For 5
    // sides, mode 4 and 5 sides go into the pending options, and the command copies them on.
    pending.hasInitialSelectionSize = false;
    if (s.commands.triggerScreenshotWithMode) s.commands.triggerScreenshotWithMode(4);
  };
  s.commands.addCustomSizePreset = [] { capture::runAddCustomSizePresetDialog(platform::UserDefaults::standard()); };
  s.commands.startRatioCaptureFromMenu = [triggers](int64_t w, int64_t h) { triggers->startRatioCaptureFromMenu(w, h); };
  s.commands.startCustomSizeCaptureFromMenu = [triggers](double w, double h) {
    triggers->startCustomSizeCaptureFromMenu(w, h);
  };
  s.commands.setupOverlayCloseObserver = [triggers] { triggers->setupOverlayCloseObserver(); };
  s.commands.hasOpenCaptureWindows = [triggers] { return triggers->hasOpenCaptureWindows(); };
  installCaptureToolbarAndOutputs(delegate);
}

void forwardCaptureHotkeysTo(std::function<void(uint32_t signature, uint32_t id, bool pressed)> deliver) {
  capture::setCaptureHotkeyForwarder(capture::makeCaptureHotkeyForwarder(standardShortcutStore(), std::move(deliver)));
}

}  // namespace vex::app
