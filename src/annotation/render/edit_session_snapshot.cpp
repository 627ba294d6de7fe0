/*
 * Builds a RenderSnapshot in two layers. documentSnapshot fills in what both targets share: items,
 * tools, selection, scale and the watermark with its decoded picture. editSessionSnapshot starts
 * from that and, for the screen target alone, adds the chrome, the live item and the corner
 * read-out, so an output snapshot keeps those fields at their defaults.
 */
#include "annotation/render/edit_session_snapshot.h"

#include "annotation/render/watermark_spotlight_drawing.h"

namespace vex::annotation {

namespace {

RenderChrome chromeOf(const InteractionState& in) {
  RenderChrome c;
  c.selectedArrowIndex = in.selection.arrow();
  c.hoveredArrowIndex = in.hoveredArrowIndex;
  c.activeArrowHandle = in.activeArrowHandle();
  c.selectedLineIndex = in.selection.line();
  c.selectedFrameIndex = in.selection.frame();
  c.selectedTextIndex = in.selection.text();
  c.activeTextHandle = in.activeTextHandle();
  c.hoveredTextHandle = in.hoveredTextHandle;
  c.activeFrameRotateCorner = in.activeFrameRotateCorner();
  c.hoveredFrameRotateCorner = in.hoveredFrameRotateCorner;
  c.textEditorOpen = in.textEditorOpen();
  c.editingTextIndex = in.editingTextIndex();
  // With no text being edited the pointer is null and the field keeps its default.
  if (const AnnotationItem* editing = in.editingTextAnnotation()) c.editingTextAnnotation = *editing;
  c.lineDrawing = in.lineDrawing();
  c.lineContinuationIndex = in.lineContinuationIndex();
  // lineDraw exists only while a line is in progress, so it is tested before its points and radii
  // are read.
  if (in.lineDraw) {
    c.linePoints = in.lineDraw->points();
    c.lineCornerRadii = in.lineDraw->cornerRadii();
  }
  return c;
}

}  // namespace

RenderSnapshot documentSnapshot(const QList<AnnotationItem>& items, const ToolState& tools,
                                const WatermarkSettingsState& w, const SnapshotOptions& options) {
  RenderSnapshot s;
  s.items = items;
  s.tools = tools;
  s.selectedRect = options.selectedRect;
  s.workingRect = options.selectedRect;
  s.captureMode = options.captureMode;
  s.backingScale = options.backingScale;
  s.watermark.enabled = w.enabled;
  s.watermark.presets = w.presets;
  s.watermark.activeIndex = w.presetIndex;
  s.watermark.scale = w.scale;
  s.watermark.area = options.selectedRect;
  // The watermark fields above must be set first, because the preset to draw is picked from them.
  const VexmoraWatermarkPreset* preset = drawnWatermarkPreset(s.watermark);
  if (preset && preset->kind == kWatermarkKindImage && options.watermarkImage) {
    const QImage image = options.watermarkImage(*preset);
    // A picture that failed to load is left out of the map, which is keyed by preset identifier.
    if (!image.isNull()) s.watermark.images.insert(preset->identifier, image);
  }
  return s;
}

RenderSnapshot editSessionSnapshot(const QList<AnnotationItem>& items, const ToolState& tools,
                                   const EditSession& session, const SnapshotOptions& options) {
  RenderSnapshot s = documentSnapshot(items, tools, session.watermark(), options);
  if (options.target == SnapshotTarget::Screen) {
    s.chrome = chromeOf(session.interaction());
    s.live = session.live();
    const CornerReadoutState& r = session.cornerReadout();
    s.cornerReadout = CornerReadout{r.visible, r.label, r.origin};
  }
  return s;
}

}  // namespace vex::annotation
