#include "annotation/render/edit_session_snapshot.h"

namespace vex::annotation {

RenderSnapshot editSessionSnapshot(const QList<AnnotationItem>& items, const ToolState& tools,
                                   const EditSession& session) {
  RenderSnapshot s;
  s.items = items;
  s.tools = tools;
  const InteractionState& in = session.interaction;
  RenderChrome& c = s.chrome;
  c.selectedArrowIndex = in.selection.arrow();
  c.hoveredArrowIndex = in.hoveredArrowIndex;
  c.activeArrowHandle = in.activeArrowHandle();
  c.selectedLineIndex = in.selection.line();
  c.selectedFrameIndex = in.selection.frame();
  c.selectedTextIndex = in.selection.text();
  c.activeTextHandle = in.activeTextHandle;
  c.hoveredTextHandle = in.hoveredTextHandle;
  c.activeFrameRotateCorner = in.activeFrameRotateCorner;
  c.hoveredFrameRotateCorner = in.hoveredFrameRotateCorner;
  c.textEditorOpen = in.textEditorOpen;
  c.editingTextIndex = in.editingTextIndex;
  c.editingTextAnnotation = in.editingTextAnnotation;
  c.lineDrawing = in.lineDrawing;
  c.lineContinuationIndex = in.lineContinuationIndex;
  s.live = session.live;
  const WatermarkSettingsState& w = session.watermark;
  s.watermark.enabled = w.enabled;
  s.watermark.presets = w.presets;
  s.watermark.activeIndex = w.presetIndex;
  s.watermark.scale = w.scale;
  const CornerReadoutState& r = session.cornerReadout;
  s.cornerReadout = CornerReadout{r.visible, r.label, r.origin};
  return s;
}

}  // namespace vex::annotation
