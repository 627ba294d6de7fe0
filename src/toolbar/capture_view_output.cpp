// A capture view's outputs: the final artifact built from what the view and
// its window hold, and the hooks that copy, save, pin and record it.
#include "toolbar/capture_toolbar_controller.h"

#include "annotation/editor/annotation_editor.h"
#include "app/text/localized_text.h"
#include "capture/live/gif_export.h"
#include "capture/output/capture_output_panel.h"
#include "capture/output/final_image.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_view_resources.h"
#include "capture/overlay/overlay_window.h"
#include "toolbar/toolbar_window.h"

#include <QGuiApplication>
#include <QPointer>

namespace vex::toolbar {

using capture::OverlayView;
using capture::OverlayWindow;

namespace {

// What the output draws over the pixels: the items, smart-removal results and
// the watermark, drawn as the screen draws them without its chrome.
annotation::RenderSnapshot outputRenderSnapshot(OverlayView& view, double scale) {
  const auto& s = view.state();
  // The Output target and the caller's scale make this differ from the on-screen drawing. The edit
  // state goes in too, alongside the stored items.
  annotation::RenderSnapshot a = annotation::editSessionSnapshot(
      s.model.annotations, s.tools, s.edit, view.snapshotOptions(annotation::SnapshotTarget::Output, scale));
  // These results are kept by the view's editor, not in the state passed above, so they are added
  // by hand. Without them the removals would be missing from the output.
  a.smartRemovalResults = capture::annotationEditorForView(view).smartRemovalResults;
  return a;
}

// The GIF export's snapshot, taken on the main thread before the worker starts.
bool renderGIFForView(OverlayView& view, capture::RenderedGifDone done) {
  OverlayWindow* window = view.parentWindow();
  // With nothing recorded, done is answered at once with no result. The return is still true,
  // because the callback has been dealt with.
  if (!window || window->state().recordedGIFPath.isEmpty()) {
    done(std::nullopt);
    return true;
  }
  capture::GifExportSnapshot snapshot;
  QScreen* screen = window->targetScreen() ? window->targetScreen() : QGuiApplication::primaryScreen();
  // The ratio of the window's screen sets the drawing scale; 1.0 stands in when there is no screen
  // at all.
  snapshot.annotations = outputRenderSnapshot(view, screen ? screen->devicePixelRatio() : 1.0);
  snapshot.shape = view.shapeState();
  return capture::startRenderedGIF(window->state().recordedGIFPath, snapshot, window, std::move(done));
}

// A long image not yet in the editor (an automated scrolling capture) is
// passed in; in the long-image editor the view's own image is the document.
capture::ArtifactPointer createFinalArtifactForView(OverlayView& view, const QImage& pendingLongImage = QImage()) {
  OverlayWindow* window = view.parentWindow();
  if (!window) return nullptr;
  const auto& s = view.state();
  const auto& ws = window->state();
  // Cut from the frozen screen, the capture leaves the screen at once, before
  // the image is composed: Copy feels immediate even for a 4K selection, and
  // a failed output brings the windows back.
  if (capture::selectionIsUsable(ws.selectedRect()) && !s.live.longEditingActive && !s.whiteboard.configured) {
    // The long-image editor and the whiteboard are left on screen, as their pixels do not come
    // from the desktop under the windows.
    capture::hideOverlayWindows();
  }
  capture::FinalImageInputs inputs;
  inputs.shape = view.shapeState();
  inputs.desktopSnapshot = window->desktopSnapshot();
  const QRectF frame = window->frameInScreenPoints();
  // Pixels per point, from the snapshot's width: 3840 pixels over a 1920-point frame give 2. An
  // empty frame would mean a division by zero, so the default scale is kept then.
  if (!inputs.desktopSnapshot.isNull() && frame.width() > 0)
    inputs.snapshotScale = inputs.desktopSnapshot.width() / frame.width();

  // Must come after the scale is worked out, as the items are prepared for that pixel density.
  inputs.annotations = outputRenderSnapshot(view, inputs.snapshotScale);
  if (s.whiteboard.configured) {
    // The whiteboard's pixels are its background and source image, not the desktop.
    inputs.selectionImage = view.copyWhiteboardImageForViewRect(ws.selectedRect());
    // Zoom and offset go along with the image, so the items can be placed where the whiteboard
    // shows them.
    annotation::WhiteboardViewport viewport;
    viewport.scale = s.whiteboard.scale;
    viewport.offset = {s.whiteboard.viewportOffset.x(), s.whiteboard.viewportOffset.y()};
    inputs.whiteboard = viewport;
  }
  // The editor's own image comes first; a pending image is used just when no long image is being
  // edited.
  if (s.live.longEditingActive && !view.resources().longEditingImage.isNull()) {
    capture::LongEditingInputs longEditing;
    longEditing.image = view.resources().longEditingImage;
    longEditing.pixelsPerPoint = s.live.longEditingPixelsPerPoint;
    longEditing.scrollOffset = s.live.longEditingScrollOffset;
    longEditing.documentSize = s.live.longEditingDocumentSize;
    longEditing.horizontal = s.live.longScrollHorizontal;
    inputs.longEditing = longEditing;
  } else if (!pendingLongImage.isNull()) {
    // The whole image over the selection, at the selection's pixel density across the scroll axis.
    const QSizeF selection = ws.selectedRect().size();
    capture::LongEditingInputs longEditing;
    longEditing.image = pendingLongImage;
    longEditing.horizontal = s.live.longScrollHorizontal;
    // The axis across the scroll is the one the selection and the long image share, so it alone
    // gives the density. For a vertical scroll, an 800-point wide selection and a 1600 by 9000
    // image give 2 pixels per point and a document of 800 by 4500 points. An extent under one
    // point falls back to 1.0.
    const double extent = longEditing.horizontal ? selection.height() : selection.width();
    const double pixels = longEditing.horizontal ? pendingLongImage.height() : pendingLongImage.width();
    longEditing.pixelsPerPoint = extent >= 1 ? pixels / extent : 1.0;
    longEditing.documentSize = QSizeF(pendingLongImage.size()) / longEditing.pixelsPerPoint;
    inputs.longEditing = longEditing;
  } else if (!s.whiteboard.configured && inputs.desktopSnapshot.isNull() &&
             capture::selectionIsUsable(ws.selectedRect())) {
    // No frozen screen (the timed capture): the selection is read live.
    inputs.selectionImage = view.captureLiveSelectionImage();
    // A failed live read ends the output here, with no artifact, instead of composing an empty
    // image.
    if (inputs.selectionImage.isNull()) return nullptr;
  }
  inputs.editingPinnedArtifact = s.pinned.editingPinnedArtifact;
  inputs.editableOriginalCaptureMode = s.pinned.editableOriginalCaptureMode;
  inputs.shellStyle = s.tools.shellStyle;
  // The message callback is stored in the inputs, so it holds the window weakly and does nothing
  // once the window is gone or hidden.
  QPointer<OverlayWindow> weakWindow(window);
  inputs.showDrawingMessage = [weakWindow](const QString& message) {
    if (weakWindow && weakWindow->isVisible()) weakWindow->modeIndicator()->showText(app::localizedText(message));
  };

  capture::FinalArtifactInputs artifactInputs;
  artifactInputs.windowOrigin = frame.topLeft();
  artifactInputs.automationOutput = ws.automationOutput;
  // The editable state is stored beside the flat image, so the artifact carries the items as well
  // as their pixels.
  artifactInputs.editableState = capture::serializeEditableState(view);
  return capture::createFinalArtifact(inputs, artifactInputs);
}

void showCopiedMessageOnScreen(const QString& text, QScreen* screen) {
  // One slot for the whole process: a newer message replaces the older at once.
  static QPointer<capture::ModeIndicatorWindow> latest;
  // The weak pointer turns null when an indicator is destroyed elsewhere, so a stale one is not
  // touched. deleteLater leaves the deletion to the event loop.
  if (latest) {
    latest->hideImmediately();
    latest->deleteLater();
  }
  latest = new capture::ModeIndicatorWindow(screen ? screen : QGuiApplication::primaryScreen());
  latest->showText(text);
}

}  // namespace

// Returns a copy of the values at this moment; later changes to the view do not reach it. A view
// without a window gives the default state.
capture::CaptureOutputState CaptureToolbarController::outputState(const OverlayView& view) const {
  capture::CaptureOutputState state;
  const OverlayWindow* window = view.parentWindow();
  if (!window) return state;
  state.automationTargetPath = window->state().automationTargetPath;
  state.automationOutput = window->state().automationOutput;
  state.ocrSourceText = view.state().ocr.ocrSourceText;
  state.pinFrame = view.selectedRectInScreenCoordinates();
  state.editingPinnedArtifact = view.state().pinned.editingPinnedArtifact;
  state.recordedGIFPath = window->state().recordedGIFPath;
  return state;
}

// Hooks may run after the view or window has closed, so both are held weakly. The controller is
// captured as a plain pointer and must outlive the hooks.
capture::CaptureOutputHooks CaptureToolbarController::outputHooks(OverlayView& view) {
  capture::CaptureOutputHooks hooks;
  QPointer<OverlayView> weakView(&view);
  QPointer<OverlayWindow> weakWindow(view.parentWindow());
  // Looked up now, so the copied message still has a screen after the overlay window is gone.
  QScreen* screen = view.parentWindow() ? view.parentWindow()->targetScreen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();

  hooks.createFinalArtifact = [this, weakView]() -> capture::ArtifactPointer {
    return weakView ? createFinalArtifactForView(*weakView) : nullptr;
  };
  hooks.reshowOverlayWindows = [this] {
    capture::reshowOverlayWindowsAfterCapture();
    // Toolbars are raised after the overlay windows return, which puts them in front.
    setToolbarsVisible(true);
  };
  hooks.closeAllOverlayWindows = [] { capture::closeAllOverlayWindows(); };
  hooks.showToolbar = [this, weakView] {
    if (weakView) showToolbar(*weakView);
  };
  hooks.showModeIndicatorText = [weakWindow](const QString& text) {
    if (weakWindow) weakWindow->modeIndicator()->showText(text);
  };
  hooks.showModeIndicatorNotice = [weakWindow](const QString& text) {
    if (weakWindow) weakWindow->modeIndicator()->showNotice(text);
  };
  // Copied out of the services, so the hook keeps its own callback. The built-in message is used
  // when none is installed.
  const auto feedback = services_.showCopiedFeedback;
  hooks.showCopiedFeedback = [feedback, screen](const QString& text) {
    if (feedback) {
      feedback(text, screen);
    } else {
      showCopiedMessageOnScreen(text, screen);
    }
  };
  // Passed on as they are, possibly empty; deliverLongCapture tests this one before it submits.
  hooks.submitToHistory = services_.submitToHistory;
  hooks.attachSearchText = services_.attachSearchText;
  hooks.noteOwnClipboardWrite = services_.noteOwnClipboardWrite;
  const auto choose = services_.chooseSavePath;
  hooks.chooseSavePath = [this, choose](const QString& proposed) -> std::optional<QString> {
    // The stay-on-top toolbars would cover the dialog; the reshow brings them back.
    setToolbarsVisible(false);
    // An installed chooser is called with just the toolbars hidden. The overlay windows are hidden
    // for the built-in panel alone.
    if (choose) return choose(proposed);
    capture::hideOverlayWindows();
    return capture::runScreenshotSavePanel(proposed);
  };
  hooks.writeClipboardImage = services_.writeClipboardImage;
  // A borrowed pointer: the services keep ownership of the pins.
  hooks.pins = services_.pins.get();
  hooks.renderGIF = [this, weakView](capture::RenderedGifDone done) {
    // Keeps the rule of renderGIFForView: a closed view still answers done, with no result, and
    // returns true.
    if (weakView) return renderGIFForView(*weakView, std::move(done));
    done(std::nullopt);
    return true;
  };
  hooks.chooseGifSavePath = [this](const QString& proposed) -> std::optional<QString> {
    // Here the toolbars alone are hidden, and the overlay windows stay as they are.
    setToolbarsVisible(false);
    return capture::runGifSavePanel(proposed);
  };
  hooks.hideOverlayWindows = [this] {
    setToolbarsVisible(false);
    capture::hideOverlayWindows();
  };
  hooks.showWarningAlert = [](const QString& title, const QString& text) {
    auto alert = capture::makeOverlayAlert(title, text, {app::localizedText(QStringLiteral("好"))});
    capture::runOverlayAlert(alert.get());
  };
  return hooks;
}

// Acts on the toolbars of all open overlay windows, not just the one being output, since a capture
// can span several. Windows without a toolbar are passed over.
void CaptureToolbarController::setToolbarsVisible(bool visible) {
  for (capture::OverlayWindow* window : capture::OverlayWindow::openWindows()) {
    ToolbarWindow* toolbar = toolbarWindow(*window);
    if (!toolbar) continue;
    if (visible) {
      toolbar->orderFront();
    } else {
      toolbar->orderOut();
    }
  }
}

// Shares ownership of the controller, which keeps alive the object that the hooks point to.
CaptureOutputController::CaptureOutputController(std::shared_ptr<CaptureToolbarController> toolbar)
    : toolbar_(std::move(toolbar)) {}

void CaptureOutputController::completeAutomationOutput(OverlayView& view) {
  capture::completeAutomationOutput(toolbar_->outputState(view), toolbar_->outputHooks(view));
}

// Delivers a finished scrolling capture by code: 1 clipboard, 2 file, 3 pin, 4 history. Other
// codes report failure. Codes 1 to 3 report before returning, while 4 may report later.
void CaptureOutputController::deliverLongCapture(OverlayView& view, const QImage& image, int64_t output,
                                                 std::function<void(bool)> done) {
  // Lets the paths below report without testing whether the caller gave a callback.
  const auto finish = [done](bool delivered) {
    if (done) done(delivered);
  };
  capture::CaptureOutputState state = toolbar_->outputState(view);
  // The window's own values describe the normal selection, so the requested output and the live
  // capture area replace them.
  state.automationOutput = output;
  state.pinFrame = view.state().live.liveCaptureRect;
  state.automationSaveFailureText = QStringLiteral("长截图自动保存失败");
  capture::CaptureOutputHooks hooks = toolbar_->outputHooks(view);
  QPointer<OverlayView> weakView(&view);
  // Replaces the standard hook, which has no image to pass on. The closure holds its own QImage,
  // so the caller's may go away.
  hooks.createFinalArtifact = [weakView, image]() -> capture::ArtifactPointer {
    return weakView ? createFinalArtifactForView(*weakView, image) : nullptr;
  };
  switch (output) {
    case 1:
    case 2: {
      const bool delivered = output == 1 ? capture::copyToClipboard(state, hooks) : capture::saveToFile(state, hooks);
      // The windows close on success alone, so a failed copy or save leaves the capture there to
      // try again.
      if (delivered) capture::closeAllOverlayWindows();
      finish(delivered);
      return;
    }
    case 3: finish(capture::generatePinAndClose(state, hooks)); return;
    case 4: {
      const capture::ArtifactPointer artifact = hooks.createFinalArtifact();
      // Without an artifact or a history service there is nothing to wait for, so failure is
      // reported at once.
      if (!artifact || !hooks.submitToHistory) {
        finish(false);
        return;
      }
      // The return value tells whether the job was taken on, and the callback tells whether it was
      // written. The windows stay open until the write succeeds.
      const bool accepted = hooks.submitToHistory(artifact, QString::fromUtf8(capture::kImageTypeLabel),
                                                  [finish](bool written) {
                                                    if (written) capture::closeAllOverlayWindows();
                                                    finish(written);
                                                  });
      // A refused job is reported here; an accepted one leaves the report to the callback.
      if (!accepted) finish(false);
      return;
    }
    default: finish(false); return;
  }
}

std::shared_ptr<CaptureToolbarController> addCaptureToolbar(capture::OverlayCollaborators& seams,
                                                            CaptureToolbarServices services) {
  // One controller serves both the toolbar and the output collaborator, so they share the same
  // services. The caller gets a further share of it.
  auto toolbar = std::make_shared<CaptureToolbarController>(std::move(services));
  seams.toolbar = toolbar;
  seams.output = std::make_shared<CaptureOutputController>(toolbar);
  return toolbar;
}

}  // namespace vex::toolbar
