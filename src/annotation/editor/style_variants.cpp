// The variants of badges, arrows, lines and the frame family: chosen in the
// toolbar or stepped with X, applied to the picked item of the kind as one
// undo record, kept in the toolbar-preferences file and named in the mode
// indicator; and the badge size the wheel changes.
#include <algorithm>
#include <array>
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/editor/annotation_editor_helpers.h"
#include "annotation/model/annotation_codec.h"
#include "app/text/localized_text.h"

namespace vex::annotation {

namespace {

// Changes the variant of badges, arrows, lines and frames, in the toolbar and on the picked item
// together. The adjust methods work out the next value and pass it to the select methods, which
// ignore values out of range or already set in the toolbar, then save the preference and alter the
// picked item only if its kind matches. Badge shape and size changes also move the linked caption.
// The badge order here sets each shape beside its hollow form, so it differs from the numeric
// order.
constexpr std::array<int, 9> kBadgeCycle = {0, 4, 1, 5, 2, 6, 3, 7, 8};

// Indexed by the shape's number, not by its place in kBadgeCycle; a new shape needs an entry in
// both and a wider range check in selectStepBadgeShape.
const char* const kBadgeShapeNames[9] = {"圆形",     "菱形",     "正方形",     "标签",  "镂空圆形",
                                         "镂空菱形", "镂空正方形", "镂空标签", "纯数字"};
const char* const kArrowStyleNames[12] = {"实心箭头",         "空心箭头",         "渐宽梯形箭头",
                                          "虚线实心箭头",     "实线双向箭头",     "虚线双向箭头",
                                          "实线分离双箭头",   "虚线分离双箭头",   "实线挡板双向箭头",
                                          "虚线挡板双向箭头", "实线映射箭头",     "虚线映射箭头"};
const char* const kLineStyleNames[5] = {"实线", "虚线", "圆点线", "虚线 + 圆点", "连续折角箭头纹"};

}  // namespace

void AnnotationEditor::selectStepBadgeShape(qint64 shape) {
  if (shape < 0 || shape > 8 || shape == tools.stepBadgeShape) return;
  tools.stepBadgeShape = static_cast<int>(shape);
  host_.toolStateChanged();
  persistToolbarPreferences();
  // Badges share the text selection, so the index may point to a text item; the kind check sorts
  // that out.
  const qint64 index = interaction.selection.text();
  if (validIndexOfKind(index, AnnotationKind::Badge)) {
    const AnnotationItem before = model.annotations[index];
    AnnotationValue badge = (before);
    BoxBody& box = *badge.box();
    const qint64 old = box.badgeShape.value_or(0);
    const double height = box.height.value_or(0);
    // A label is 1.24 times as wide as its size, so its size is read from the height. A label of
    // size 50 is 62 by 50 and becomes a circle of 50; reading the width would give 62 and make the
    // badge grow with each round of shapes.
    const double size = (isLabelShape(old) && height > 0) ? height : box.width.value_or(0);
    tools.stepBadgeSize = size;
    box.badgeShape = shape;
    box.height = size;
    box.width = isLabelShape(shape) ? size * 1.24 : size;
    const AnnotationItem after = (badge);
    model.annotations[index] = after;
    QList<AnnotationChange> changes{AnnotationModel::changeEntry(index, before, after)};
    // The same list is handed on so that the caption's move joins the badge's change, and one undo
    // restores both.
    model.updateLinkedCaptionPositionForOwner(after, &changes);
    model.recordTransaction(AnnotationModel::modifyRecord(changes));
  }
  showMessage(QString::fromUtf8(kBadgeShapeNames[shape]));
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::selectArrowStyle(qint64 style) {
  if (style < 0 || style > 11 || style == tools.arrowStyle) return;
  tools.arrowStyle = static_cast<int>(style);
  host_.toolStateChanged();
  persistToolbarPreferences();
  const qint64 index = interaction.selection.arrow();
  if (validIndexOfKind(index, AnnotationKind::Arrow)) {
    const AnnotationItem before = model.annotations[index];
    AnnotationValue arrow = (before);
    arrow.arrow()->arrowStyle = style;
    recordModify(index, before, (arrow));
  }
  showMessage(QString::fromUtf8(kArrowStyleNames[style]));
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::selectLineStyle(qint64 style) {
  if (style < 0 || style > 4 || style == tools.lineStyle) return;
  tools.lineStyle = static_cast<int>(style);
  host_.toolStateChanged();
  persistToolbarPreferences();
  const qint64 index = interaction.selection.line();
  // While a line is being drawn, the picked one is left alone: the new style is meant for the line
  // in progress, which reads it from the toolbar in finishLineDrawing.
  if (!interaction.lineDraw && validIndexOfKind(index, AnnotationKind::Line)) {
    const AnnotationItem before = model.annotations[index];
    AnnotationValue line = (before);
    line.line()->lineStyle = style;
    recordModify(index, before, (line));
  }
  showMessage(QString::fromUtf8(kLineStyleNames[style]));
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::selectFrameStyle(qint64 style) {
  const bool ellipse = tools.activeTool == kToolEllipse;
  // A reference, so the assignment below writes to the toolbar's own field. The active tool
  // decides both which field that is and which kind of picked item may change.
  int& current = ellipse ? tools.ellipseStyle : tools.frameStyle;
  if (style < 0 || style > 1 || style == current) return;
  current = static_cast<int>(style);
  host_.toolStateChanged();
  persistToolbarPreferences();
  const qint64 index = interaction.selection.frame();
  if (validIndexOfKind(index, ellipse ? AnnotationKind::Ellipse : AnnotationKind::Frame)) {
    const AnnotationItem before = model.annotations[index];
    AnnotationValue frame = (before);
    frame.frame()->frameStyle = style;
    recordModify(index, before, (frame));
  }
  if (ellipse)
    showMessage(style == 1 ? QStringLiteral("虚线圆形框") : QStringLiteral("实线圆形框"));
  else
    showMessage(style == 1 ? QStringLiteral("虚线矩形框") : QStringLiteral("实线矩形框"));
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::adjustStepBadgeShapeForDirection(int direction) {
  const auto found = std::find(kBadgeCycle.begin(), kBadgeCycle.end(), tools.stepBadgeShape);
  if (found == kBadgeCycle.end()) {
    selectStepBadgeShape(0);
    return;
  }
  const int n = static_cast<int>(kBadgeCycle.size());
  const int position = static_cast<int>(found - kBadgeCycle.begin());
  // Steps by place in the cycle. Shape 5 is at place 3: forward leads to place 4, shape 2, and
  // backward to (3 + 8) % 9 = 2, shape 1. Adding n - 1 instead of subtracting 1 avoids the
  // negative remainder C++ would give at place 0.
  selectStepBadgeShape(kBadgeCycle[(position + (direction >= 0 ? 1 : n - 1)) % n]);
}

void AnnotationEditor::adjustArrowStyleForDirection(int direction) {
  // An unknown style counts as 0, so a step forward from it gives 1. Backward from 0, (0 + 11) %
  // 12 wraps to 11.
  const int style = (tools.arrowStyle >= 0 && tools.arrowStyle < 12) ? tools.arrowStyle : 0;
  selectArrowStyle(direction >= 0 ? (style + 1) % 12 : (style + 11) % 12);
}

void AnnotationEditor::adjustLineStyleForDirection(int direction) {
  const int style = (tools.lineStyle >= 0 && tools.lineStyle < 5) ? tools.lineStyle : 0;
  selectLineStyle(direction >= 0 ? (style + 1) % 5 : (style + 4) % 5);
}

// Runs through six places: 0 and 1 are the solid and dashed rectangle, 2 and 3 the solid and
// dashed ellipse, 4 and 5 the two spotlights. Any other active tool starts from the rectangle's
// style.
void AnnotationEditor::adjustFrameStyleForDirection(int direction) {
  const int tool = tools.activeTool;
  int current = tools.frameStyle;
  if (tool == kToolSpotlightRect)
    current = 4;
  else if (tool == kToolSpotlightEllipse)
    current = 5;
  else if (tool == kToolEllipse)
    current = 2 + tools.ellipseStyle;
  current = std::clamp(current, 0, 5);
  const int next = direction >= 0 ? (current + 1) % 6 : (current + 5) % 6;
  if (next < 4) {
    const bool wasSpotlight = tool == kToolSpotlightRect || tool == kToolSpotlightEllipse;
    // The tool has to change before the style, because selectFrameStyle looks at the active tool
    // to choose the field. From the dashed rectangle, 1, a step forward gives 2: the ellipse tool
    // is activated, then style 2 % 2 = 0 is set.
    if (wasSpotlight || (current < 2) != (next < 2)) host_.activateAnnotationTool(next < 2 ? kToolFrame : kToolEllipse);
    selectFrameStyle(next % 2);
  } else {
    host_.activateAnnotationTool(next == 4 ? kToolSpotlightRect : kToolSpotlightEllipse);
  }
  // Needed even after selectFrameStyle, which returns without telling the host when the new tool
  // already has that style.
  host_.toolStateChanged();
}

void AnnotationEditor::adjustStepBadgeSizeBySteps(int steps) {
  // Four points a step, held between 16 and 96: one step up from 94 gives 96. At a limit the size
  // no longer changes and the method ends without a message.
  const double size = std::clamp(tools.stepBadgeSize + 4.0 * steps, 16.0, 96.0);
  if (std::abs(size - tools.stepBadgeSize) < 0.0001) return;
  tools.stepBadgeSize = size;
  const qint64 index = interaction.selection.text();
  if (validIndexOfKind(index, AnnotationKind::Badge)) {
    const AnnotationItem before = model.annotations[index];
    AnnotationValue badge = (before);
    BoxBody& box = *badge.box();
    // A label of size 50 becomes 62 by 50 with a font of 25; other shapes stay square.
    box.width = isLabelShape(box.badgeShape.value_or(0)) ? size * 1.24 : size;
    box.height = size;
    box.fontSize = std::max(size * 0.5, 8.0);
    const AnnotationItem after = (badge);
    // The new size comes from the toolbar, so the picked badge may already have it; no undo record
    // is then made.
    if (after != before) {
      model.annotations[index] = after;
      QList<AnnotationChange> changes{AnnotationModel::changeEntry(index, before, after)};
      model.updateLinkedCaptionPositionForOwner(after, &changes);
      model.recordTransaction(AnnotationModel::modifyRecord(changes));
    }
  }
  // The translated text serves as the printf format, so each translation must keep exactly one
  // %.0f-style placeholder for the double.
  host_.showModeIndicatorMessage(
      QString::asprintf(vex::app::localizedText(QStringLiteral("徽章大小 %.0f pt")).toUtf8().constData(), size));
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
