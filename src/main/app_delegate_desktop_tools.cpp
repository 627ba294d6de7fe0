/*
 * Connects the shared desktop tools manager to the delegate's services and to the capture output
 * code. Installing hands the manager its whiteboard hooks, then registers services that forward to
 * it. The pin target is kept in a static shared by its setter and the pin hook, and is looked up
 * at each pin, so it may be set before or after the install. Toggling around captures goes through
 * the services and does nothing while the toggle service is unset.
 */
#include "main/app_delegate_desktop_tools.h"

#include "history/pasteboard_readers.h"

#include "main/app_delegate.h"
#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "capture/output/capture_artifact.h"
#include "capture/output/capture_output.h"
#include "capture/output/capture_output_clipboard.h"
#include "capture/output/capture_output_files.h"
#include "capture/output/capture_output_panel.h"
#include "capture/overlay/capture_triggers.h"
#include "capture/overlay/overlay_window.h"
#include "desktop_tools/desktop_tools_manager.h"
#include "platform/base/system_log.h"

#include <QApplication>
#include <QMessageBox>

namespace vex::app {

namespace {

std::shared_ptr<capture::PinHandOff>& pinHandOff() {
  static std::shared_ptr<capture::PinHandOff> pins;
  return pins;
}

}  // namespace

void setDesktopToolPinHandOff(std::shared_ptr<capture::PinHandOff> pins) { pinHandOff() = std::move(pins); }

void installDesktopTools(AppDelegate& delegate) {
  AppServices& s = delegate.services();
  auto& tools = desktop_tools::VexmoraDesktopTools::sharedTools();
  desktop_tools::DesktopToolsHooks hooks;
  hooks.whiteboard.presentDesktopImage = [&s](const QImage& image, const QRectF& screenRect) {
    return s.commands.presentDesktopImage && s.commands.presentDesktopImage(image, screenRect);
  };
  hooks.whiteboard.copyImage = [](const QImage& image) {
    return history::noteOwnPasteboardWriteIfSucceeded(capture::writeImageToClipboard(image));
  };
  // Dialogs belong to the full-screen tool panel, so a window manager keeps them above it.
  hooks.whiteboard.chooseSavePath = [](const QString& proposed) {
    return capture::runScreenshotSavePanel(proposed, QApplication::activeWindow());
  };
  // The capture's own atomic write: it names what failed and the system's reason.
  hooks.whiteboard.writePng = [](const QImage& image, const QString& path, QString* reason) {
    const QByteArray png = capture::encodePng(image);
    capture::CaptureOutputError error;
    // An image that cannot be encoded never reaches the write, so a file already at that path is
    // left alone.
    if (png.isEmpty()) {
      error.message = localizedText(QStringLiteral("PNG 编码失败"));
    } else if (capture::writeFileReplacingAtomically(path, png, &error)) {
      return true;
    }
    // The caller may pass null when it does not want the reason.
    if (reason) *reason = error.message;
    return false;
  };
  hooks.whiteboard.showSaveFailure = [](const QString& reason) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kAlertTitle), capture::saveFailureText(reason),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  };
  hooks.whiteboard.pinImage = [](const QImage& image, const QRectF& frame) {
    const auto& pins = pinHandOff();
    if (!pins) return false;
    auto artifact = capture::VexmoraCaptureArtifact::initWithImage(image, capture::kArtifactSourceScreenCapture, 6,
                                                                   frame, 0);
    // A missing artifact or a refused pin returns before finishPinning, which runs only after the
    // pin was taken.
    if (!artifact || !pins->pinArtifact(artifact, frame)) return false;
    pins->finishPinning(false);
    return true;
  };
  tools.setHooks(std::move(hooks));
  s.desktopTools.closeAllTools = [] { desktop_tools::VexmoraDesktopTools::sharedTools().closeAllTools(); };
  s.desktopTools.toggleTool = [](int kind) { desktop_tools::VexmoraDesktopTools::sharedTools().toggleTool(kind); };
  s.desktopTools.isToolVisible = [](int kind) {
    return desktop_tools::VexmoraDesktopTools::sharedTools().isToolVisible(kind);
  };
}

void toggleDesktopToolAroundCaptures(AppServices& s, capture::CaptureTriggers* triggers, int kind) {
  if (!s.desktopTools.toggleTool) return;
  // A visible tool is being switched off, so open captures stay open and nothing is frozen.
  if (s.desktopTools.isToolVisible && s.desktopTools.isToolVisible(kind)) {
    s.desktopTools.toggleTool(kind);
    return;
  }
  if (triggers) {
    // Loops over a copy because closing a window may change the triggers' own list; the QPointers
    // turn null for windows destroyed meanwhile.
    for (const QPointer<capture::OverlayWindow>& w :
         std::vector<QPointer<capture::OverlayWindow>>(triggers->overlayWindows())) {
      if (w && !w->captureClosed()) w->closeCapture();
    }
  }
  const bool frozen = kind == desktop_tools::DesktopToolAngleMeasure;
  if (frozen && triggers) {
    auto& hooks = triggers->hooks();
    // A missing permission hook does not block the tool. The refusal returns before any window is
    // hidden, so there is nothing to bring back.
    if (hooks.hasScreenCapturePermission && !hooks.hasScreenCapturePermission()) {
      if (hooks.showPermissionWindow) hooks.showPermissionWindow();
      platform::logRaw(localizedText(QStringLiteral("[Vexmora] 桌面工具需要屏幕录制权限。")).toStdString());
      return;
    }
    // An open tool would be hidden and brought back around the freeze: close it first.
    if (s.desktopTools.closeAllTools) s.desktopTools.closeAllTools();
    triggers->prepareApplicationWindowsForCapture();
    // Lets pending window events run before the tool opens, while user input stays queued and
    // cannot start something else in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  s.desktopTools.toggleTool(kind);
  // The same condition as before the toggle, so windows are restored exactly when they were
  // prepared.
  if (frozen && triggers) {
    if (triggers->hooks().restorePinsAfterCapture) triggers->hooks().restorePinsAfterCapture();
    triggers->restoreApplicationWindowsAfterCapture();
  }
}

}  // namespace vex::app
