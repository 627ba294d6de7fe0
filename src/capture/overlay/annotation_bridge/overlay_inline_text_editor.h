#pragma once
// The inline text editor widget hosted by a capture view: a child of the view
// (never a window of its own), shown over the edited text and fed back into
// the view's annotation editor as the user types. While it has the focus the
// capture's keys and input-method text go to it.

#include "annotation/model/annotation_item.h"
#include "annotation/editor/text_editing_rules.h"
#include "capture/overlay/overlay_seams.h"

#include <optional>

namespace vex::annotation {
class InlineTextEditorWidget;
}

namespace vex::capture {

void presentInlineTextEditor(OverlayView& view, const annotation::AnnotationItem& workingCopy);
void layoutInlineTextEditor(OverlayView& view, const annotation::AnnotationItem& workingCopy,
                            const annotation::InlineEditorLayout& layout, double scale);
void dismissInlineTextEditor(OverlayView& view);
std::optional<QString> inlineTextEditorText(const OverlayView& view);
// The view's editor widget, none when no text is being edited.
annotation::InlineTextEditorWidget* inlineTextEditorWidget(const OverlayView& view);

// The capture view's seam to the editor: open, composing, commit and cancel.
class OverlayInlineTextEditor final : public InlineTextEditor {
 public:
  bool isOpen(const OverlayView& view) const override;
  void cancelTextEditor(OverlayView& view) override;
  void commitTextEditor(OverlayView& view) override;
  void updateTextEditorHeight(OverlayView& view) override;
  bool isComposing(const OverlayView& view) const override;
  bool forwardKeyEvent(OverlayView& view, QKeyEvent* event) override;
  bool usesKey(const OverlayView& view, const QKeyEvent& event) const override;
};

}  // namespace vex::capture
