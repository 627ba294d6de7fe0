// The toolbar's calls into the capture view's annotation editor: mosaic and
// eraser modes, colours, text styles, the toolbar-preferences file and the
// mosaic previews. The editor works on the view's own items and tools; what
// it would tell the toolbar window is set here, since the toolbar is ours.
#include "toolbar/capture_toolbar_editor.h"

#include "annotation/editor/annotation_editor.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_view.h"
#include "toolbar/capture_toolbar_controller.h"
#include "toolbar/toolbar_window.h"

namespace vex::toolbar {

using capture::annotationEditorForView;
using capture::OverlayView;
namespace ann = vex::annotation;

AnnotationEditorOperations::AnnotationEditorOperations(CaptureToolbarController& toolbar) : toolbar_(toolbar) {}

// Resolves the toolbar through the view's window and gives null when the view has no window. The
// lookup itself can also come back null, so callers test the result before use.
ToolbarWindow* AnnotationEditorOperations::toolbarOf(OverlayView& view) const {
  return view.parentWindow() ? toolbar_.toolbarWindow(*view.parentWindow()) : nullptr;
}

void AnnotationEditorOperations::selectMosaicMode(OverlayView& view, int64_t mode) {
  // The editor changes the state first and the toolbar is then told what the state holds, not what
  // was asked for. The buttons so follow a request that the editor altered or ignored.
  annotationEditorForView(view).selectMosaicMode(int(mode));
  // Modes come in pairs: 0 and 1 for mosaic, 2 and 3 for smart removal. The remainder keeps the
  // position within the pair, so 3 shows as 1 and 2 shows as 0.
  if (ToolbarWindow* toolbar = toolbarOf(view)) toolbar->setMosaicMode(view.state().tools.mosaicMode % 2);
}

void AnnotationEditorOperations::selectMosaicPattern(OverlayView& view, int64_t pattern) {
  annotationEditorForView(view).selectMosaicPattern(int(pattern));
  if (ToolbarWindow* toolbar = toolbarOf(view)) {
    // Pattern and colour mask are both read back after the editor call, since picking a pattern
    // may change either.
    toolbar->setMosaicPattern(view.state().tools.mosaicPattern);
    toolbar->setMosaicColorMask(view.state().tools.mosaicColorMask);
    // Colours apply to patterns above 0, so pattern 0 hides the palette.
    toolbar->setColorPaletteVisible(view.state().tools.mosaicPattern > 0);
  }
}

// Smart removal runs on the mosaic tool while the toolbar keeps the Eraser action lit. The pair
// activeTool and activeAction therefore tells ordinary mosaic from smart removal, and both must be
// set together.
void AnnotationEditorOperations::selectEraserMode(OverlayView& view, int64_t mode) {
  // 0 is the plain eraser, 1 and 2 smart removal by smear or box (mosaic modes 2 and 3).
  if (mode < 0 || mode > 2) return;
  // A reference to the live state, so the checks below see what deactivateActiveTool and
  // activateAnnotationTool have just changed.
  auto& tools = view.state().tools;
  ToolbarWindow* toolbar = toolbarOf(view);
  toolbar_.setEraserMode(view, static_cast<int>(mode));
  if (mode == 0) {
    // Already the plain eraser under its own action: switching it off and on again would only
    // disturb the active tool.
    if (tools.activeTool == ann::kToolEraser && tools.activeAction == ToolbarActionId::Eraser)
      return;
    // The eraser is running under another action, so it is stopped first and then started afresh.
    if (tools.activeTool == ann::kToolEraser) toolbar_.deactivateActiveTool(view);
    toolbar_.activateAnnotationTool(view, ann::kToolEraser);
    return;
  }
  // Eraser mode 1 becomes mosaic mode 2, and eraser mode 2 becomes mosaic mode 3.
  const int wanted = mode == 1 ? 2 : 3;
  // Preferences are written just when the mode really changes, so pressing the same button again
  // causes no file write.
  if (tools.mosaicMode != wanted) {
    tools.mosaicMode = wanted;
    persistToolbarPreferences(view);
  }
  // The mosaic tool is on as ordinary mosaic. It is stopped here so that the next line can start
  // it again for removal. If it already runs under Eraser, both lines are skipped and just the
  // mode changes.
  if (tools.activeTool == ann::kToolMosaic && tools.activeAction != ToolbarActionId::Eraser)
    toolbar_.deactivateActiveTool(view);
  if (tools.activeTool != ann::kToolMosaic) toolbar_.activateAnnotationTool(view, ann::kToolMosaic);
  // Must follow the activation, which is given a tool but no action. Without it the tool would not
  // be marked as an eraser, and the check above would take it for ordinary mosaic next time.
  toolbar_.setActiveAction(view, ToolbarActionId::Eraser);
  // Repeated after the tool switch, so the mode chosen here is the last one set.
  toolbar_.setEraserMode(view, static_cast<int>(mode));
  if (toolbar) toolbar->setColorPaletteVisible(false);
}

void AnnotationEditorOperations::applyAnnotationColor(OverlayView& view, uint32_t argb) {
  annotationEditorForView(view).applyAnnotationColor(argb);
  // Shows the colour held in the state, which is what the editor settled on.
  if (ToolbarWindow* toolbar = toolbarOf(view)) toolbar->setAnnotationColor(view.state().tools.annotationColor);
}

void AnnotationEditorOperations::applyTextFontFamily(OverlayView& view, const QString& family, bool bold,
                                                     bool italic) {
  annotationEditorForView(view).applyTextFontFamily(family, bold, italic);
}

void AnnotationEditorOperations::persistToolbarPreferences(OverlayView& view) {
  annotationEditorForView(view).persistToolbarPreferences();
}

void AnnotationEditorOperations::invalidateMosaicPreview(OverlayView& view) {
  // Goes through the shared annotations collaborator, not the view's editor, so that collaborator
  // must be installed before this is called.
  capture::overlayCollaborators().annotations->invalidateMosaicPreview(view);
}

bool AnnotationEditorOperations::ensureMosaicPreview(OverlayView& view) {
  return annotationEditorForView(view).ensureMosaicPreview();
}

bool AnnotationEditorOperations::hasMosaicAnnotations(const OverlayView& view) const {
  // Smart removal counts as mosaic here. The scan stops at the first match, and an empty list
  // gives false.
  for (const ann::AnnotationItem& item : view.state().model.annotations) {
    if (item.kind == ann::AnnotationKind::Mosaic || item.kind == ann::AnnotationKind::SmartRemoval) return true;
  }
  return false;
}

void AnnotationEditorOperations::showEraserIndicatorAtPoint(OverlayView& view, QPointF viewPoint) {
  capture::overlayCollaborators().annotations->showBrushIndicator(view, viewPoint, true);
}

void AnnotationEditorOperations::adjustOpacityForAction(OverlayView& view, ToolbarActionId action, double delta,
                                                        bool precise, unsigned phase) {
  capture::overlayCollaborators().annotations->adjustOpacityForAction(view, action, delta, precise, int(phase));
}

void AnnotationEditorOperations::commitTextEditor(OverlayView& view) {
  // Text editing has its own collaborator, apart from the annotation editor used by the style
  // calls.
  capture::overlayCollaborators().textEditor->commitTextEditor(view);
}

void AnnotationEditorOperations::selectStepBadgeShape(OverlayView& view, int64_t shape) {
  annotationEditorForView(view).selectStepBadgeShape(shape);
}

void AnnotationEditorOperations::selectArrowStyle(OverlayView& view, int64_t style) {
  annotationEditorForView(view).selectArrowStyle(style);
}

void AnnotationEditorOperations::selectLineStyle(OverlayView& view, int64_t style) {
  annotationEditorForView(view).selectLineStyle(style);
}

void AnnotationEditorOperations::selectFrameStyle(OverlayView& view, int64_t style) {
  annotationEditorForView(view).selectFrameStyle(style);
}

void AnnotationEditorOperations::resetAnnotationScrollAccumulators(OverlayView& view) {
  annotationEditorForView(view).resetAnnotationScrollAccumulators();
}

void AnnotationEditorOperations::adjustStrokeSizeForAction(OverlayView& view, ToolbarActionId action, double delta,
                                                           bool precise, unsigned phase) {
  capture::overlayCollaborators().annotations->adjustStrokeSizeForAction(view, action, delta, precise, int(phase));
}

// The capture:: prefix is needed: the bare name would find this method and call itself without
// end. The same holds for redo below.
void AnnotationEditorOperations::undoLastAnnotation(OverlayView& view) { capture::undoLastAnnotation(view); }

void AnnotationEditorOperations::redoLastAnnotation(OverlayView& view) { capture::redoLastAnnotation(view); }

}  // namespace vex::toolbar
