/*
 * Delivers a finished capture to the clipboard, a file, a pin or the history, reaching everything
 * around it through optional hooks. A recorded GIF path sends copy and save to the GIF functions;
 * otherwise the image path asks for the final artifact, delivers it, and only then submits it to
 * the history. The image functions return their outcome at once, whereas the wrappers report
 * through a callback that may run later. Failures bring the capture windows back at the point
 * where they happen, so the toolbar and automation callers mainly have to handle closing.
 */
#include "capture/output/capture_output.h"
#include "capture/output/capture_output_gif.h"

#include "app/text/localized_text.h"
#include "capture/output/capture_output_clipboard.h"
#include "capture/output/capture_output_files.h"
#include "capture/grab/hdr_image.h"
#include "capture/output/screenshot_file_name.h"
#include "platform/base/system_log.h"

namespace vex::capture {
namespace {

// Calling an empty std::function throws, so a hook that is not set is skipped.
void call(const std::function<void()>& hook) {
  if (hook) hook();
}

void showText(const CaptureOutputHooks& hooks, const char* chinese) {
  if (hooks.showModeIndicatorText) hooks.showModeIndicatorText(app::localizedText(QString::fromUtf8(chinese)));
}

ArtifactPointer makeArtifact(const CaptureOutputHooks& hooks) {
  return hooks.createFinalArtifact ? hooks.createFinalArtifact() : nullptr;
}

// While recording is on the history takes every copy, save and pin, however
// many writes wait; what it truly cannot record it logs and tells the user
// itself, so a copy or save that succeeded stays a success here.
bool submit(const CaptureOutputHooks& hooks, const ArtifactPointer& artifact, std::function<void(bool)> completion) {
  if (!hooks.submitToHistory) return false;
  return hooks.submitToHistory(artifact, QString::fromUtf8(kImageTypeLabel), std::move(completion));
}

// Brings the windows back before showing the message, and prefers the longer-lasting notice. It
// returns false so that a caller can end with it directly.
bool failSave(const CaptureOutputHooks& hooks, const QString& reason = QString()) {
  call(hooks.reshowOverlayWindows);
  const QString text = saveFailureText(reason);
  if (hooks.showModeIndicatorNotice) {
    hooks.showModeIndicatorNotice(text);
  } else if (hooks.showModeIndicatorText) {
    hooks.showModeIndicatorText(text);
  }
  return false;
}

}  // namespace

void copyCapture(const CaptureOutputState& state, const CaptureOutputHooks& hooks, OutputDone done) {
  if (!state.recordedGIFPath.isEmpty()) {
    copyGifToClipboard(state.recordedGIFPath, hooks, std::move(done));
    return;
  }
  const bool copied = copyToClipboard(state, hooks);
  if (done) done(copied);
}

void saveCapture(const CaptureOutputState& state, const CaptureOutputHooks& hooks, OutputDone done) {
  if (!state.recordedGIFPath.isEmpty()) {
    saveGifToFile(state.recordedGIFPath, hooks, std::move(done));
    return;
  }
  const bool saved = saveToFile(state, hooks);
  if (done) done(saved);
}

bool copyToClipboard(const CaptureOutputState& state, const CaptureOutputHooks& hooks) {
  // Nothing is cleared first: until the new image is ready the clipboard
  // keeps what the user had, so a failed copy loses nothing.
  const ArtifactPointer artifact = makeArtifact(hooks);
  if (!artifact) {
    call(hooks.reshowOverlayWindows);
    return false;
  }
  // The clipboard image can fail separately from the artifact; both failures leave before anything
  // is written or submitted.
  const QImage clipboardImage = createClipboardImage(artifact->image());
  if (clipboardImage.isNull()) {
    call(hooks.reshowOverlayWindows);
    return false;
  }
  const bool written =
      hooks.writeClipboardImage ? hooks.writeClipboardImage(clipboardImage) : writeImageToClipboard(clipboardImage);
  if (!written) {
    call(hooks.reshowOverlayWindows);
    return false;
  }
  call(hooks.noteOwnClipboardWrite);
  submit(hooks, artifact, {});
  // The text is tied to the submitted artifact by its identifier, so this follows the submission.
  if (!state.ocrSourceText.isEmpty() && hooks.attachSearchText) {
    hooks.attachSearchText(state.ocrSourceText, artifact->identifier());
  }
  return true;
}

void copyFromToolbar(const CaptureOutputState& state, const CaptureOutputHooks& hooks) {
  // The hooks are captured by copy because a GIF's outcome may arrive after this function has
  // returned. On failure the windows stay open and only the text is added.
  copyCapture(state, hooks, [hooks](bool copied) {
    if (!copied) {
      showText(hooks, kCopyFailedText);
      return;
    }
    call(hooks.closeAllOverlayWindows);
    showCopiedToast(hooks);
  });
}

void saveFromToolbar(const CaptureOutputState& state, const CaptureOutputHooks& hooks) {
  // A saved capture is finished, as a copied one: every capture window closes.
  saveCapture(state, hooks, [close = hooks.closeAllOverlayWindows](bool saved) {
    // Nothing is shown for false: saveToFile has already reported a real failure, and a cancelled
    // panel needs no message.
    if (saved) call(close);
  });
}

QString saveFailureText(const QString& reason) {
  // A reason made only of spaces counts as unknown and gives the general retry text.
  const QString trimmed = reason.trimmed();
  if (trimmed.isEmpty()) return app::localizedText(QString::fromUtf8(kSaveFailedText));
  return app::localizedFormattedText(QString::fromUtf8(kSaveFailedBecauseText), {trimmed});
}

void showCopiedToast(const CaptureOutputHooks& hooks) {
  if (hooks.showCopiedFeedback) hooks.showCopiedFeedback(app::localizedText(QString::fromUtf8(kCopiedToClipboardText)));
}

bool saveToFile(const CaptureOutputState& state, const CaptureOutputHooks& hooks) {
  const ArtifactPointer artifact = makeArtifact(hooks);
  if (!artifact) return failSave(hooks);

  const bool automation = !state.automationTargetPath.isEmpty();
  QString destination = state.automationTargetPath;
  if (!automation) {
    // A missing panel hook gives no path and is treated like a cancelled panel.
    const auto chosen = hooks.chooseSavePath
                            ? hooks.chooseSavePath(QString::fromStdString(defaultScreenshotFileName()))
                            : std::nullopt;
    if (!chosen || chosen->isEmpty()) {
      // A cancelled panel is no failure: the capture simply stays open.
      call(hooks.reshowOverlayWindows);
      return false;
    }
    destination = *chosen;
  }

  const QByteArray png = encodePng(artifact->image());
  CaptureOutputError error;
  bool written = false;
  // An empty result means the encoding failed; written stays false, so this joins the write errors
  // below with its own message.
  if (png.isEmpty()) {
    error = CaptureOutputError{QString::fromLatin1(kCaptureOutputErrorDomain), 6,
                               app::localizedText(QStringLiteral("PNG 编码失败"))};
  } else if (automation) {
    // No panel has asked the user about replacing a file here, so the automation path uses the
    // write that does not overwrite.
    written = writeFileWithoutOverwriting(destination, png, &error);
  } else {
    // The user confirmed replacing this file in the panel.
    written = writeFileReplacingAtomically(destination, png, &error);
  }
  if (!written) {
    if (automation) {
      platform::logLine(QStringLiteral("%1: %2").arg(state.automationSaveFailureText, error.message).toStdString());
    }
    return failSave(hooks, error.message);
  }
  // Submitted only once the file is written, so a failed save leaves no history entry. The result
  // is ignored because the save itself has succeeded.
  submit(hooks, artifact, {});
  return true;
}

bool generatePinAndClose(const CaptureOutputState& state, const CaptureOutputHooks& hooks) {
  // A GIF recording cannot be pinned.
  if (!state.recordedGIFPath.isEmpty()) return false;
  const ArtifactPointer artifact = makeArtifact(hooks);
  if (!artifact || hooks.pins == nullptr) {
    call(hooks.reshowOverlayWindows);
    return false;
  }
  if (state.editingPinnedArtifact) {
    // A refused edit leaves the editor open as it is.
    if (!hooks.pins->applyEditedArtifact(artifact)) return false;
    hooks.pins->finishPinning(true);
    return true;
  }
  // Unlike a refused edit above, a pin that could not be made brings the capture windows back.
  // finishPinning runs only after the pin has accepted the artifact.
  if (!hooks.pins->pinArtifact(artifact, state.pinFrame)) {
    call(hooks.reshowOverlayWindows);
    return false;
  }
  hooks.pins->finishPinning(false);
  return true;
}

void completeAutomationOutput(const CaptureOutputState& state, const CaptureOutputHooks& hooks) {
  switch (state.automationOutput) {
    case 0:
      call(hooks.showToolbar);
      return;
    case 1:
    case 2: {
      // Does nothing on failure, since the image copy and save have already brought the windows
      // back. It holds its own copy of the close hook for a GIF that ends later.
      const OutputDone closeWhenDelivered = [close = hooks.closeAllOverlayWindows](bool delivered) {
        if (delivered) call(close);
      };
      if (state.automationOutput == 1) {
        copyCapture(state, hooks, closeWhenDelivered);
      } else {
        saveCapture(state, hooks, closeWhenDelivered);
      }
      return;
    }
    case 3:
      // The result can be dropped: closing after success and the handling of a refusal both happen
      // inside.
      generatePinAndClose(state, hooks);
      return;
    case 4: {
      const ArtifactPointer artifact = makeArtifact(hooks);
      if (!artifact) {
        call(hooks.reshowOverlayWindows);
        return;
      }
      const auto close = hooks.closeAllOverlayWindows;
      const auto reshow = hooks.reshowOverlayWindows;
      // The windows wait for the write itself: acceptance alone does not close them. Both hooks
      // are copied into the completion, which may outlive this call.
      const bool accepted = submit(hooks, artifact, [close, reshow](bool written) {
        if (written) call(close); else call(reshow);
      });
      // A refused submission, or a history hook that is not set, ends here with the windows shown
      // again.
      if (!accepted) call(hooks.reshowOverlayWindows);
      return;
    }
    default:
      return;
  }
}

}  // namespace vex::capture
