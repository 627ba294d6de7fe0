#include "capture/overlay/annotation_bridge/overlay_inline_text_editor.h"

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/inline_text_editor_widget.h"
#include "annotation/render/text_fonts.h"
#include "annotation/render/render_mapping.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace vex::capture {

namespace {

using annotation::InlineTextEditorWidget;

const QString kEditorName = QStringLiteral("inlineTextEditor");

// The editor's font and the slant the renderer gives a face-less italic.
// The edited item's text box (empty for an item without one).
const annotation::BoxBody& textOf(const annotation::AnnotationItem& item) {
  static const annotation::BoxBody none;
  return item.box() ? *item.box() : none;
}

annotation::TextAnnotationFont editorFont(const annotation::AnnotationItem& item, double scale,
                                          const QPaintDevice* device) {
  const annotation::BoxBody& text = textOf(item);
  annotation::TextAnnotationFont resolved = annotation::resolveTextAnnotationFont(
      text.fontFamily.value_or(QString()), text.bold.value_or(false), text.italic.value_or(false),
      text.fontSize.value_or(18) * scale);
  resolved.font = annotation::fontForDevice(resolved.font, device);
  return resolved;
}

}  // namespace

InlineTextEditorWidget* inlineTextEditorWidget(const OverlayView& view) {
  // An editor dismissed within this turn of the event loop is still a child.
  for (auto* widget : view.findChildren<InlineTextEditorWidget*>(kEditorName, Qt::FindDirectChildrenOnly))
    if (!widget->property("vexDismissed").toBool()) return widget;
  return nullptr;
}

void presentInlineTextEditor(OverlayView& view, const annotation::AnnotationItem& workingCopy) {
  dismissInlineTextEditor(view);
  auto* widget = new InlineTextEditorWidget(&view);
  widget->setText(textOf(workingCopy).text.value_or(QString()));
  widget->setTextColor(annotation::colorFromARGB(annotation::colorValue(workingCopy)));
  QPointer<OverlayView> guarded(&view);
  widget->onTextEdited = [guarded](const QString& text) {
    if (!guarded) return;
    const QString kept = annotationEditorForView(*guarded).textDidChange(text);
    if (kept != text) {
      if (InlineTextEditorWidget* w = inlineTextEditorWidget(*guarded)) w->setText(kept);
    }
  };
  widget->onCancel = [guarded] {
    if (!guarded) return;
    annotationEditorForView(*guarded).cancelTextEditor();
  };
  // Copy, save, undo and redo of the capture reach it from the text (a
  // caption opened by a new arrow or badge, empty) unless the text has a use
  // for them.
  widget->isHostShortcut = [](const QKeyEvent& event) { return captureShortcutSlotForKey(event) >= 0; };
  widget->show();
  widget->focusAtEnd();
}

void layoutInlineTextEditor(OverlayView& view, const annotation::AnnotationItem& workingCopy,
                            const annotation::InlineEditorLayout& layout, double scale) {
  InlineTextEditorWidget* widget = inlineTextEditorWidget(view);
  if (!widget) return;
  const annotation::TextAnnotationFont font = editorFont(workingCopy, scale, widget);
  widget->setTextFont(font.font);
  widget->setTextShear(font.shear);
  // The lines the finished item will show, broken where its box breaks them.
  const annotation::BoxBody& text = textOf(workingCopy);
  widget->setLineBreaker([family = text.fontFamily.value_or(QString()), bold = text.bold.value_or(false),
                          italic = text.italic.value_or(false), size = text.fontSize.value_or(18),
                          width = text.width.value_or(0)](const QString& paragraph) {
    return annotation::textBoxLines(paragraph, family, bold, italic, size, width);
  });
  QColor color = annotation::colorFromARGB(annotation::colorValue(workingCopy));
  color.setAlphaF(color.alphaF() * annotation::renderOpacity(workingCopy));
  widget->setTextColor(color);
  widget->applyLayout(layout, view.height(), scale);
}

void dismissInlineTextEditor(OverlayView& view) {
  InlineTextEditorWidget* widget = inlineTextEditorWidget(view);
  if (!widget) return;
  // The widget may be the one handling the event that ends the edit (Esc):
  // it goes off screen now and is freed once that event is over.
  widget->setProperty("vexDismissed", true);
  widget->onTextEdited = nullptr;
  widget->onCancel = nullptr;
  const bool hadFocus = widget->hasFocus();
  widget->hide();
  widget->deleteLater();
  if (hadFocus || !view.focusWidget() || view.focusWidget() == widget) view.setFocus(Qt::OtherFocusReason);
}

std::optional<QString> inlineTextEditorText(const OverlayView& view) {
  const InlineTextEditorWidget* widget = inlineTextEditorWidget(view);
  if (!widget) return std::nullopt;
  return widget->text();
}

bool OverlayInlineTextEditor::isOpen(const OverlayView& view) const { return view.state().edit.interaction().textEditorOpen(); }

void OverlayInlineTextEditor::cancelTextEditor(OverlayView& view) {
  annotationEditorForView(view).cancelTextEditor();
}

void OverlayInlineTextEditor::commitTextEditor(OverlayView& view) {
  if (!view.state().edit.interaction().textEditorOpen()) return;
  annotationEditorForView(view).commitTextEditor();
}

void OverlayInlineTextEditor::updateTextEditorHeight(OverlayView& view) {
  if (!view.state().edit.interaction().textEditorOpen()) return;
  annotationEditorForView(view).updateTextEditorHeight();
}

bool OverlayInlineTextEditor::isComposing(const OverlayView& view) const {
  const InlineTextEditorWidget* widget = inlineTextEditorWidget(view);
  return widget && widget->isComposing();
}

}  // namespace vex::capture

namespace vex::capture {

bool OverlayInlineTextEditor::forwardKeyEvent(OverlayView& view, QKeyEvent* event) {
  // A key the editor leaves goes up to the view again: it is not sent twice.
  static bool forwarding = false;
  InlineTextEditorWidget* widget = inlineTextEditorWidget(view);
  if (forwarding || !widget || !view.state().edit.interaction().textEditorOpen()) return false;
  QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
                 event->nativeModifiers(), event->text(), event->isAutoRepeat(), event->count());
  forwarding = true;
  QApplication::sendEvent(widget, &copy);
  forwarding = false;
  event->accept();
  return true;
}

bool OverlayInlineTextEditor::usesKey(const OverlayView& view, const QKeyEvent& event) const {
  const InlineTextEditorWidget* widget = inlineTextEditorWidget(view);
  return widget && view.state().edit.interaction().textEditorOpen() && widget->usesKey(event);
}

}  // namespace vex::capture
