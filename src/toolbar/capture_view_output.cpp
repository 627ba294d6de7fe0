// A capture view's outputs: the final artifact built from what the view and
// its window hold, and the hooks that copy, save, pin and record it.
#include "toolbar/capture_toolbar_controller.h"

#include "annotation/annotation_editor.h"
#include "app/localized_text.h"
#include "capture/output/capture_output_panel.h"
#include "capture/output/final_image.h"
#include "capture/overlay/mode_indicator_window.h"
#include "capture/overlay/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "history/capture_history.h"
#include "toolbar/toolbar_window.h"

#include <QGuiApplication>
#include <QPointer>

namespace vex::toolbar {

using capture::OverlayView;
using capture::OverlayWindow;

namespace {

capture::ArtifactPointer createFinalArtifactForView(OverlayView& view, CaptureToolbarController& toolbar) {
  OverlayWindow* window = view.parentWindow();
  if (!window) return nullptr;
  const auto& s = view.state();
  const auto& ws = window->state();
  // Cut from the frozen screen, the capture leaves the screen at once, before
  // the image is composed: Copy feels immediate even for a 4K selection, and
  // a failed output brings the windows back.
  if (capture::selectionIsUsable(ws.selectedRect) && !s.live.longEditingActive && !s.whiteboard.configured) {
    capture::hideOverlayWindows();
  }
  capture::FinalImageInputs inputs;
  inputs.shape = view.shapeState();
  inputs.desktopSnapshot = window->desktopSnapshot();
  const QRectF frame = window->frameInScreenPoints();
  if (!inputs.desktopSnapshot.isNull() && frame.width() > 0)
    inputs.snapshotScale = inputs.desktopSnapshot.width() / frame.width();

  auto& a = inputs.annotations;
  a.items = s.model.annotations;
  a.selectedRect = ws.selectedRect;
  a.workingRect = ws.selectedRect;
  a.tools = s.tools;
  a.captureMode = int(ws.currentMode);
  a.backingScale = inputs.snapshotScale;
  a.watermark.enabled = s.watermark.enabled;
  a.watermark.presets = s.watermark.presets;
  a.watermark.activeIndex = s.watermark.presetIndex;
  a.watermark.scale = s.watermark.scale;
  a.watermark.area = ws.selectedRect;
  {
    // Fills the screen's preview already computed for these pixels are replayed.
    capture::AnnotationEditorCall call(view);
    a.smartRemovalResults = call.editor().smartRemovalResults;
  }
  for (const auto& preset : s.watermark.presets) {
    if (preset.kind == kWatermarkKindText) continue;
    const QImage image = toolbar.cachedImageForWatermarkPreset(view, preset);
    if (!image.isNull()) a.watermark.images.insert(preset.identifier, image);
  }
  if (s.whiteboard.configured) {
    // The whiteboard's pixels are its background and source image, not the desktop.
    inputs.selectionImage = view.copyWhiteboardImageForViewRect(ws.selectedRect);
    annotation::WhiteboardViewport viewport;
    viewport.scale = s.whiteboard.scale;
    viewport.offset = {s.whiteboard.viewportOffset.x(), s.whiteboard.viewportOffset.y()};
    inputs.whiteboard = viewport;
  }
  if (s.live.longEditingActive) {
    // Long-image editing and a re-edited pin compose from the whole long image.
    inputs.longEditing = capture::LongEditingInputs{view.resources().longEditingImage, s.live.longEditingPixelsPerPoint,
                                                    s.live.longEditingScrollOffset, s.live.longEditingDocumentSize,
                                                    s.live.longScrollHorizontal};
  } else if (!s.whiteboard.configured && inputs.desktopSnapshot.isNull() &&
             capture::selectionIsUsable(ws.selectedRect)) {
    // No frozen screen (the timed capture): the selection is read live.
    inputs.selectionImage = view.captureLiveSelectionImage();
    if (inputs.selectionImage.isNull()) return nullptr;
  }
  inputs.editingPinnedArtifact = s.pinned.editingPinnedArtifact;
  inputs.editableOriginalCaptureMode = s.pinned.editableOriginalCaptureMode;
  inputs.shellStyle = s.tools.shellStyle;
  QPointer<OverlayWindow> weakWindow(window);
  inputs.showDrawingMessage = [weakWindow](const QString& message) {
    if (weakWindow && weakWindow->isVisible()) weakWindow->modeIndicator()->showText(app::localizedText(message));
  };

  capture::FinalArtifactInputs artifactInputs;
  artifactInputs.windowOrigin = frame.topLeft();
  artifactInputs.automationOutput = ws.automationOutput;
  artifactInputs.editableState = capture::editableStateForView(view);
  return capture::createFinalArtifact(inputs, artifactInputs);
}

void showCopiedMessageOnScreen(const QString& text, QScreen* screen) {
  // One slot for the whole process: a newer message replaces the older at once.
  static QPointer<capture::ModeIndicatorWindow> latest;
  if (latest) {
    latest->hideImmediately();
    latest->deleteLater();
  }
  latest = new capture::ModeIndicatorWindow(screen ? screen : QGuiApplication::primaryScreen());
  latest->showText(text);
}

}  // namespace

capture::CaptureOutputState CaptureToolbarController::outputState(const OverlayView& view) const {
  capture::CaptureOutputState state;
  const OverlayWindow* window = view.parentWindow();
  if (!window) return state;
  state.automationTargetPath = window->state().automationTargetPath;
  state.automationOutput = window->state().automationOutput;
  state.ocrSourceText = view.state().ocr.ocrSourceText;
  state.pinFrame = view.selectedRectInScreenCoordinates();
  state.editingPinnedArtifact = view.state().pinned.editingPinnedArtifact;
  return state;
}

capture::CaptureOutputHooks CaptureToolbarController::outputHooks(OverlayView& view) {
  capture::CaptureOutputHooks hooks;
  QPointer<OverlayView> weakView(&view);
  QPointer<OverlayWindow> weakWindow(view.parentWindow());
  QScreen* screen = view.parentWindow() ? view.parentWindow()->targetScreen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();

  hooks.createFinalArtifact = [this, weakView]() -> capture::ArtifactPointer {
    return weakView ? createFinalArtifactForView(*weakView, *this) : nullptr;
  };
  hooks.reshowOverlayWindows = [this] {
    capture::reshowOverlayWindowsAfterCapture();
    setToolbarsVisible(true);
  };
  hooks.closeAllOverlayWindows = [] { capture::closeAllOverlayWindows(); };
  hooks.showToolbar = [this, weakView] {
    if (weakView) showToolbar(*weakView);
  };
  hooks.showModeIndicatorText = [weakWindow](const QString& text) {
    if (weakWindow) weakWindow->modeIndicator()->showText(text);
  };
  const auto feedback = services_.showCopiedFeedback;
  hooks.showCopiedFeedback = [feedback, screen](const QString& text) {
    if (feedback) {
      feedback(text, screen);
    } else {
      showCopiedMessageOnScreen(text, screen);
    }
  };
  hooks.submitToHistory = services_.submitToHistory ? services_.submitToHistory : capture::submitToSharedHistory;
  hooks.attachSearchText = services_.attachSearchText ? services_.attachSearchText
                                                      : [](const QString& text, const QString& identifier) {
                                                          history::VexmoraCaptureHistory::sharedHistory()
                                                              .attachSearchText(text, identifier);
                                                        };
  hooks.noteOwnClipboardWrite = services_.noteOwnClipboardWrite;
  const auto choose = services_.chooseSavePath;
  hooks.chooseSavePath = [this, choose](const QString& proposed) -> std::optional<QString> {
    // The stay-on-top toolbars would cover the dialog; the reshow brings them back.
    setToolbarsVisible(false);
    if (choose) return choose(proposed);
    capture::hideOverlayWindows();
    return capture::runScreenshotSavePanel(proposed);
  };
  hooks.writeClipboardImage = services_.writeClipboardImage;
  hooks.pins = services_.pins.get();
  return hooks;
}

void CaptureToolbarController::setToolbarsVisible(bool visible) {
  for (auto& [window, rec] : windows_) {
    if (!rec.toolbar) continue;
    if (visible) {
      rec.toolbar->orderFront();
    } else {
      rec.toolbar->orderOut();
    }
  }
}

CaptureOutputController::CaptureOutputController(std::shared_ptr<CaptureToolbarController> toolbar)
    : toolbar_(std::move(toolbar)) {}

void CaptureOutputController::completeAutomationOutput(OverlayView& view) {
  capture::completeAutomationOutput(toolbar_->outputState(view), toolbar_->outputHooks(view));
}

std::shared_ptr<CaptureToolbarController> installCaptureToolbar(CaptureToolbarServices services) {
  auto toolbar = std::make_shared<CaptureToolbarController>(std::move(services));
  capture::OverlayCollaborators collaborators = capture::keepingOverlayCollaborators();
  collaborators.toolbar = toolbar;
  collaborators.output = std::make_shared<CaptureOutputController>(toolbar);
  capture::setOverlayCollaborators(collaborators);
  return toolbar;
}

}  // namespace vex::toolbar
