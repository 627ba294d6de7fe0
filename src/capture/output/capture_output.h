#pragma once
// The ways a finished capture leaves the capture window: copy to the
// clipboard, save as a PNG, pin, or record only in the history. The capture
// view calls these on the main thread with CaptureOutputHooks, the small
// callbacks that reach its own state and the services around it (windows,
// mode indicator, history, pins, save panel). Each returns whether it
// succeeded; on failure it has brought the capture windows back itself, on
// success the caller closes the capture.

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

#include "capture/output/capture_artifact.h"

namespace vex::capture {

using ArtifactPointer = VexmoraCaptureArtifact::Pointer;

inline constexpr char kCopyFailedText[] = "复制失败，请重试";
inline constexpr char kSaveFailedText[] = "保存失败，请重试";
// A save that failed for a reason the user can act on names it.
inline constexpr char kSaveFailedBecauseText[] = "保存失败：%@";
inline constexpr char kCopiedToClipboardText[] = "已复制到剪贴板";
inline constexpr char kImageTypeLabel[] = "图片";

// Where an artifact goes when it is pinned.
class PinHandOff {
 public:
  virtual ~PinHandOff() = default;
  // Re-editing a pin: hands the edited artifact to the pin it came from;
  // false when the pin refuses it (the editor stays open).
  virtual bool applyEditedArtifact(const ArtifactPointer& artifact) = 0;
  // A new pin at a frame in global screen points; false when none was made.
  virtual bool pinArtifact(const ArtifactPointer& artifact, const QRectF& frame) = 0;
  // After a pin took the artifact: clear originatingPin and editingPinnedArtifact,
  // end the pin's editing, close the capture windows, bring the pin forward.
  virtual void finishPinning(bool editedExistingPin) = 0;
};

struct CaptureOutputHooks {
  std::function<ArtifactPointer()> createFinalArtifact;
  std::function<void()> reshowOverlayWindows;
  std::function<void()> closeAllOverlayWindows;
  std::function<void()> showToolbar;
  // Texts arrive localised.
  std::function<void(const QString& text)> showModeIndicatorText;
  // A message the user must read, such as why a save failed: kept longer and
  // as wide as it needs (showModeIndicatorText when not set).
  std::function<void(const QString& text)> showModeIndicatorNotice;
  std::function<void(const QString& text)> showCopiedFeedback;
  // Capture history: submission (the completion reports the write) and search text.
  std::function<bool(const ArtifactPointer&, const QString& typeLabel, std::function<void(bool)> completion)>
      submitToHistory;
  std::function<void(const QString& text, const QString& identifier)> attachSearchText;
  // Tells the clipboard recorder the next clipboard change is our own.
  std::function<void()> noteOwnClipboardWrite;
  // The save panel: the confirmed path, or none when cancelled.
  std::function<std::optional<QString>(const QString& proposedFileName)> chooseSavePath;
  // The clipboard write (writeImageToClipboard unless replaced).
  std::function<bool(const QImage&)> writeClipboardImage;
  PinHandOff* pins = nullptr;
  // A GIF recording: the file with the annotations drawn in, handed to the
  // callback when it is ready (the recording itself when there is nothing to
  // draw; none on failure or cancel); false, and the callback never runs,
  // when an export already runs. Then the GIF save panel, hiding the capture
  // windows, and the alert of a failed save.
  std::function<bool(std::function<void(std::optional<QString> file)>)> renderGIF;
  std::function<std::optional<QString>(const QString& proposedFileName)> chooseGifSavePath;
  std::function<void()> hideOverlayWindows;
  std::function<void(const QString& title, const QString& text)> showWarningAlert;
  // The clipboard write of a GIF (writeGifToClipboard unless replaced).
  std::function<bool(const QByteArray& gif, const QString& filePath)> writeClipboardGif;
};

struct CaptureOutputState {
  QString automationTargetPath;   // the window's automationTargetPath
  QString ocrSourceText;          // recognised text of the capture view
  int64_t automationOutput = 0;   // the window's AutomationOutput
  QRectF pinFrame;                // window origin + selection, global screen points
  bool editingPinnedArtifact = false;  // re-editing a pin that has an originating pin
  QString recordedGIFPath;             // the window's recorded GIF, if any
  // The log line's words when an automation save fails (a scrolling capture
  // names itself).
  QString automationSaveFailureText = QStringLiteral("自动保存失败");
};

// The outcome of a copy or save that may end later: a GIF recording's ends
// once its export is ready, an image's at once.
using OutputDone = std::function<void(bool delivered)>;

// Copy and save of an image capture (a GIF recording goes through copyCapture
// and saveCapture).
bool copyToClipboard(const CaptureOutputState& state, const CaptureOutputHooks& hooks);
bool saveToFile(const CaptureOutputState& state, const CaptureOutputHooks& hooks);
// Copy and save of any capture: `done` gets the outcome, at once for an image,
// after the export for a GIF recording, and never when the request was
// dropped because an export already runs.
void copyCapture(const CaptureOutputState& state, const CaptureOutputHooks& hooks, OutputDone done);
void saveCapture(const CaptureOutputState& state, const CaptureOutputHooks& hooks, OutputDone done);
bool generatePinAndClose(const CaptureOutputState& state, const CaptureOutputHooks& hooks);
void completeAutomationOutput(const CaptureOutputState& state, const CaptureOutputHooks& hooks);

// The toolbar's copy: copies, and on success closes the capture and shows
// "已复制到剪贴板"; on failure shows "复制失败，请重试" in the mode indicator.
void copyFromToolbar(const CaptureOutputState& state, const CaptureOutputHooks& hooks);
// The toolbar's save: saves, and on success closes the capture.
void saveFromToolbar(const CaptureOutputState& state, const CaptureOutputHooks& hooks);
// What a failed save tells the user, in the UI language: why it failed when
// the reason is known (it arrives in the UI language), else to try again.
QString saveFailureText(const QString& reason);
// Shows "已复制到剪贴板" through the feedback hook.
void showCopiedToast(const CaptureOutputHooks& hooks);

}  // namespace vex::capture
