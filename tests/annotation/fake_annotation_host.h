#pragma once
// A capture window stand-in for the annotation editor's tests: a selection,
// the mode indicator's messages, the toolbar's state and the inline editor
// widget's text, all readable by the test.

#include <QStringList>
#include <optional>

#include "annotation/editor/annotation_editor.h"
#include "annotation/stored_item.h"
#include "toolbar/toolbar_action_table.h"

namespace vex::annotation {

// The action a name stands for in the toolbar's table (None for none).
inline ToolbarActionId actionNamed(std::string_view name) {
  const auto command = vex::toolbar::toolbarCommandNamed(name);
  return command ? command->action : ToolbarActionId::None;
}
inline QString nameOf(ToolbarActionId action) {
  const std::string_view name = vex::toolbar::toolbarActionName(action);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

class FakeHost : public AnnotationHost {
 public:
  QRectF selection{0, 0, 200, 200};
  QStringList messages;
  QImage selectionImage;
  QImage pickImage;
  int captures = 0;
  std::optional<AnnotationItem> openedEditor;  // the working copy the editor widget shows
  std::optional<AnnotationItem> editorLayout;
  std::optional<QString> typed;  // what the editor widget holds
  QImage sticker;
  bool stickerPicker = false;
  // The editor's tool state, as the toolbar was last told it (set `tools` to
  // the editor's to record it).
  const ToolState* tools = nullptr;
  std::optional<ToolState> toolbar;
  QList<int> activated;
  std::optional<QRectF> ring;
  int mode = 0;
  int whiteboardControlShows = 0;

  QRectF selectedRect() const override { return selection; }
  void showModeIndicatorMessage(const QString& text) override { messages.append(text); }
  QImage captureCurrentSelectionImage() override { ++captures; return selectionImage; }
  QImage copyImageForViewRect(const QRectF&) override { return pickImage; }
  void presentInlineTextEditor(const AnnotationItem& item) override {
    openedEditor = item;
    typed = item.box() ? item.box()->text.value_or(QString()) : QString();
  }
  void layoutInlineTextEditor(const AnnotationItem& item) override { editorLayout = item; }
  void dismissInlineTextEditor() override { openedEditor.reset(); typed.reset(); }
  std::optional<QString> inlineTextEditorText() const override { return typed; }
  QImage selectedStickerImage() const override { return sticker; }
  void setStickerPickerVisible(bool visible) override { stickerPicker = visible; }
  void toolStateChanged() override {
    if (tools) toolbar = *tools;
  }
  void activateAnnotationTool(int tool) override { activated.append(tool); }
  void setBrushIndicatorCircle(std::optional<QRectF> c) override { ring = c; }
  int currentMode() const override { return mode; }
  void showWhiteboardControls() override { ++whiteboardControlShows; }
};


}  // namespace vex::annotation
