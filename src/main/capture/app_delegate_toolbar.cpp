// The capture's toolbar and outputs as the application lends them its
// services: the "copied" message is the delegate's clipboard feedback, and
// the capture windows read the in-app shortcut slots from the user defaults.
#include "main/capture/app_delegate_capture.h"

#include "main/app_delegate.h"
#include "main/app_delegate_desktop_tools.h"
#include "main/pins/app_delegate_pins.h"
#include "main/capture/app_delegate_scroll_capture.h"
#include "app/shell_services.h"
#include "capture/live/scroll_capture.h"
#include "capture/overlay/overlay_window.h"
#include "history/capture_history.h"
#include "history/pasteboard_readers.h"
#include "ocr/capture/capture_text_recognition.h"
#include "toolbar/capture_toolbar_controller.h"

namespace vex::app {

void addCaptureToolbarAndOutputs(AppDelegate& delegate, capture::OverlayCollaborators& seams) {
  toolbar::CaptureToolbarServices services;
  services.showCopiedFeedback = [&delegate](const QString& text, QScreen* screen) {
    delegate.showClipboardFeedback(text, screen);
  };
  // The history sink: finished captures and their recognised text go to the
  // process's capture history.
  services.submitToHistory = [](const capture::ArtifactPointer& artifact, const QString& typeLabel,
                                std::function<void(bool)> completion) {
    auto& history = history::VexmoraCaptureHistory::sharedHistory();
    if (completion) return history.submitArtifact(artifact, typeLabel, std::nullopt, std::move(completion));
    return history.submitArtifact(artifact, typeLabel);
  };
  services.attachSearchText = [](const QString& text, const QString& identifier) {
    history::VexmoraCaptureHistory::sharedHistory().attachSearchText(text, identifier);
  };
  // A copy has its own history entry: the clipboard history leaves it out.
  services.noteOwnClipboardWrite = [] { history::noteOwnPasteboardWrite(); };
  services.pins = makePinHandOff();
  // The whiteboard tool pins through the same hand-off as a capture.
  setDesktopToolPinHandOff(services.pins);
  // One object serves the toolbar's "ocr"/"translate" and the capture view's text selection.
  services.recognition = ocr::makeCaptureTextRecognitionTools(seams);
  services.live = makeLiveCaptureActions(seams);
  services.live = withScrollingCapture(services.live);
  toolbar::addCaptureToolbar(seams, std::move(services));
  capture::addScrollingCaptureInput(seams);
  capture::setCaptureShortcutStore(&standardShortcutStore());
}

}  // namespace vex::app
