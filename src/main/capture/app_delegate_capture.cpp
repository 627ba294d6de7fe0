// Plugs the capture overlay's triggers into the delegate: the capture commands
// of the tray, the hot keys and automation start here, and hot keys pressed
// while a capture window holds the keyboard reach the same handler.
#include "main/capture/app_delegate_capture.h"

#include "main/app_delegate.h"
#include "main/app_delegate_desktop_tools.h"
#include "main/pins/app_delegate_pins.h"
#include "main/capture/capture_start_options.h"
#include "app/tray/custom_size_menu.h"
#include "app/text/localized_text.h"
#include "app/shell_services.h"
#include "app/hotkeys/shortcut_slots.h"
#include "app/tray/tray_controller.h"
#include "capture/overlay/trigger_dialogs/capture_trigger_dialogs.h"
#include "capture/overlay/capture_triggers.h"
#include "capture/recognition/hover_recognition_collaborator.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_window.h"
#include "platform/base/system_log.h"
#include "platform/data/user_defaults.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace vex::app {

namespace {

// A capture that runs a dialog (the save panel, an alert) is hidden, not
// closed, and resumes when the dialog returns. A hot key pressed meanwhile
// would close that capture under the dialog, and the returning dialog would
// then close or re-show the new one: the key is ignored until it returns.
bool captureWaitsForItsDialog(const capture::CaptureTriggers& triggers) {
  if (!triggers.hasOpenCaptureWindows() || QApplication::activeModalWidget() == nullptr) return false;
  platform::logLine("截图对话框打开时忽略截图快捷键");
  return true;
}

}  // namespace

void installCaptureOverlay(AppDelegate& delegate) {
  AppServices& s = delegate.services();
  // Every part a capture calls is in this one value before anything that
  // opens captures gets it: the triggers, and through them the whiteboard's
  // hand-over and the editing of a pin.
  capture::OverlayCollaborators seams;
  capture::addHoverAndColorPicker(seams);
  // Drawing inside a capture: the annotation editor behind each capture view.
  capture::addOverlayAnnotationBridge(seams);
  addCaptureToolbarAndOutputs(delegate, seams);
  capture::CaptureTriggerHooks hooks;
  hooks.showPermissionWindow = [&s] {
    if (s.settings.showPermissionWindow) s.settings.showPermissionWindow();
  };
  hooks.hidePinsForCapture = [&s] {
    if (s.pins.hideAllForCapture) s.pins.hideAllForCapture();
  };
  hooks.restorePinsAfterCapture = [&s] {
    if (s.pins.restoreAllAfterCapture) s.pins.restoreAllAfterCapture();
  };
  hooks.captureClearEnabled = [] {
    return platform::UserDefaults::standard().boolForKey(QStringLiteral("CaptureClearEnabled"));
  };
  hooks.closeTrayMenu = [&s] {
    TrayController* tray = s.shell.trayController ? s.shell.trayController() : nullptr;
    return tray && tray->closeTrayMenu();
  };
  hooks.closeAllDesktopTools = [&s] {
    if (s.desktopTools.closeAllTools) s.desktopTools.closeAllTools();
  };
  // The triggers exist only after the hooks are made; the desktop-tool step needs them.
  auto triggersHolder = std::make_shared<QPointer<capture::CaptureTriggers>>();
  hooks.toggleDesktopTool = [&s, triggersHolder](int kind) {
    toggleDesktopToolAroundCaptures(s, triggersHolder->data(), kind);
  };
  hooks.beep = [] { QApplication::beep(); };
  hooks.showPendingAutomationOcrText = [&s] {
    if (s.automation.showPendingAutomationOcrText) s.automation.showPendingAutomationOcrText();
  };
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
      keys << (hotkeySlotEnabled(store, slot)
                   ? shortcutDisplayString(hotkeySlotKeyCode(store, slot), hotkeySlotModifiers(store, slot))
                   : localizedText(QStringLiteral("未设置")));
    }
    return keys;
  };
  auto* triggers = new capture::CaptureTriggers(std::move(hooks), std::move(seams), &delegate);
  *triggersHolder = triggers;

  s.commands.triggerScreenshotWithMode = [&delegate, triggers](int mode) {
    if (captureWaitsForItsDialog(*triggers)) return;
    // The hot keys, the tray and automation set the delegate's pending
    // options; the capture takes all of them over and the one-shot ones are
    // used up, whether or not a capture window opened.
    auto& pending = delegate.pendingCaptureOptions();
    pending.captureMode = mode;
    triggers->pending() = pending;
    capture::resetOneShotCaptureOptions(pending);
    triggers->triggerScreenshotWithMode(mode);
  };
  s.commands.startCaptureWithOptions = [&delegate, &s, triggers](const PendingCaptureOptions& options) {
    delegate.pendingCaptureOptions() = options;
    if (s.commands.triggerScreenshotWithMode) s.commands.triggerScreenshotWithMode(int(options.captureMode));
    // A start refused while a capture waits for its dialog must not leave an
    // output or target behind for the next hot-key capture.
    capture::resetOneShotCaptureOptions(delegate.pendingCaptureOptions());
    return triggers->hasOpenCaptureWindows();
  };
  s.commands.startCustomSizeCaptureFromMenu = [&delegate, &s](double width, double height) {
    if (!applyCustomSizeTrigger(delegate.pendingCaptureOptions(), width, height)) return;
    if (s.commands.triggerScreenshotWithMode) s.commands.triggerScreenshotWithMode(0);
  };
  s.commands.startRatioCaptureFromMenu = [&delegate, &s](qint64 ratioWidth, qint64 ratioHeight) {
    if (!applyRatioTrigger(delegate.pendingCaptureOptions(), ratioWidth, ratioHeight)) return;
    if (s.commands.triggerScreenshotWithMode) s.commands.triggerScreenshotWithMode(0);
  };
  s.commands.rebuildCustomSizeMenu = [&s](QMenu& submenu) {
    CustomSizeMenuActions actions;
    actions.addCustomSizePreset = [&s] {
      if (s.commands.addCustomSizePreset) s.commands.addCustomSizePreset();
    };
    actions.startCustomSizeCapture = [&s](double w, double h) {
      if (s.commands.startCustomSizeCaptureFromMenu) s.commands.startCustomSizeCaptureFromMenu(w, h);
    };
    actions.startRatioCapture = [&s](int64_t rw, int64_t rh) {
      if (s.commands.startRatioCaptureFromMenu) s.commands.startRatioCaptureFromMenu(rw, rh);
    };
    const QVariantList stored =
        platform::UserDefaults::standard().arrayForKey(QString::fromLatin1(capture::kCustomSizePresetsKey));
    rebuildCustomSizeMenu(submenu, stored, actions);
  };
  s.commands.toggleDesktopTool = [triggers](int kind) {
    if (captureWaitsForItsDialog(*triggers)) return;
    triggers->toggleDesktopTool(kind);
  };
  s.commands.startCustomFixedShapeCaptureFromMenu = [&delegate, &s] {
    const auto sides = capture::runCustomPolygonSidesDialog();
    if (!sides) return;
    auto& pending = delegate.pendingCaptureOptions();
    pending.captureMode = 4;
    pending.fixedPolygonSides = *sides;
    capture::clearInitialSelection(pending);
    if (s.commands.triggerScreenshotWithMode) s.commands.triggerScreenshotWithMode(4);
  };
  s.commands.addCustomSizePreset = [] { capture::runAddCustomSizePresetDialog(platform::UserDefaults::standard()); };
  s.commands.setupOverlayCloseObserver = [triggers] { triggers->setupOverlayCloseObserver(); };
  s.commands.hasOpenCaptureWindows = [triggers] { return triggers->hasOpenCaptureWindows(); };
  s.commands.presentDesktopImage = [triggers](const QImage& image, const QRectF& screenRect) {
    return capture::OverlayWindow::presentDesktopImage(image, screenRect, triggers->seams());
  };
  installPinEditing(*triggers);
}

void forwardCaptureHotkeysTo(std::function<void(uint32_t signature, uint32_t id, bool pressed)> deliver,
                             std::function<bool(uint32_t nativeKeycode, uint32_t time)> repeatsAHeldKey) {
  capture::setCaptureHotkeyForwarder(
      capture::makeCaptureHotkeyForwarder(standardShortcutStore(), std::move(deliver), std::move(repeatsAHeldKey)));
}

}  // namespace vex::app
