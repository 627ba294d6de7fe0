// The wheel over a capture: the size of the tool in use (or of the picked
// item of its kind) and, with Alt, its opacity, each change of an item one
// undo record, with the new value in the mode indicator.
#include <algorithm>
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/model/annotation_codec.h"
#include "app/text/localized_text.h"

namespace vex::annotation {

// Turns raw wheel movement into whole signed steps. The caller owns the accumulator, which carries
// the unused fraction from one event to the next, so each subject needs its own to keep fractions
// apart.
int annotationWheelSteps(double& accumulator, double delta, bool precise, int phase, bool clearOnNotch) {
  // The end of a gesture discards the fraction, so the next gesture starts clean.
  if (phase & (kScrollPhaseEnded | kScrollPhaseCancelled)) {
    accumulator = 0;
    return 0;
  }
  // A movement this small leaves the fraction as it is.
  if (std::abs(delta) < 0.0001) return 0;
  // A notched wheel gives one step for each event, however large its delta. The flag decides
  // whether a fraction left by a precise device is dropped.
  if (!precise) {
    if (clearOnNotch) accumulator = 0;
    return delta > 0 ? 1 : -1;
  }
  // A new gesture or a change of direction starts from zero. With 0.75 gathered and a delta of -4,
  // this gives -1 and a step at once; otherwise the leftover would swallow it.
  if ((phase & kScrollPhaseBegan) || (delta < 0 && accumulator > 0) || (delta > 0 && accumulator < 0)) accumulator = 0;
  accumulator += delta * 0.25;
  // Cutting towards zero works alike in both directions: two deltas of 3 reach 1.5, giving 1 step
  // and leaving 0.5, and -1.5 gives -1 and leaves -0.5.
  const int steps = static_cast<int>(std::trunc(accumulator));
  accumulator -= steps;
  return steps;
}

namespace {

// The wheel's subject as the item kinds name it; the frame button's subject
// turns into "ellipse" or "spotlight" by what is selected or drawn.
QString wheelSubjectName(ToolbarActionId action) {
  // The names are matched against the size table, the opacity list and annotationKindName, so the
  // spellings must agree. An action without a name matches nothing and the wheel has no effect.
  switch (action) {
    case ToolbarActionId::Badge: return QStringLiteral("badge");
    case ToolbarActionId::Arrow: return QStringLiteral("arrow");
    case ToolbarActionId::Line: return QStringLiteral("line");
    case ToolbarActionId::Brush: return QStringLiteral("brush");
    case ToolbarActionId::Frame: return QStringLiteral("frame");
    case ToolbarActionId::Mosaic: return QStringLiteral("mosaic");
    case ToolbarActionId::Eraser: return QStringLiteral("eraser");
    case ToolbarActionId::Text: return QStringLiteral("text");
    case ToolbarActionId::Sticker: return QStringLiteral("sticker");
    case ToolbarActionId::Watermark: return QStringLiteral("watermark");
    default: return {};
  }
}


QString formatted(const QString& chineseFormat, double value) {
  // The translated text itself is the printf format, so each translation must keep one conversion
  // for a double, such as %.0f, and write a percent sign as %%.
  return QString::asprintf(vex::app::localizedText(chineseFormat).toUtf8().constData(), value);
}

// The kind of the item at `i`, Other where there is none.
AnnotationKind kindAtIndex(const QList<AnnotationItem>& items, qint64 i) {
  // The range test lets callers pass a selection index without checking whether something is
  // selected.
  return (i >= 0 && i < items.size()) ? items[i].kind : AnnotationKind::Other;
}

}  // namespace

// A picked item decides before the active tool does, so with an arrow picked while the brush is
// active the wheel sizes the arrow. Frames are asked first, then arrows, lines and text-like
// items.
ToolbarActionId AnnotationEditor::activeAnnotationWheelAction() const {
  using A = ToolbarActionId;
  auto kindAt = [this](qint64 i) { return kindAtIndex(model.annotations, i); };
  // A picked ellipse is sized as the frame button's ellipse (the frame wheel
  // tells the two apart by what is picked).
  if (isFrameFamilyKind(kindAt(interaction.selection.frame()))) return A::Frame;
  if (kindAt(interaction.selection.arrow()) == AnnotationKind::Arrow) return A::Arrow;
  if (kindAt(interaction.selection.line()) == AnnotationKind::Line) return A::Line;
  switch (kindAt(interaction.selection.text())) {
    case AnnotationKind::Text: return A::Text;
    case AnnotationKind::Badge: return A::Badge;
    case AnnotationKind::Sticker: return A::Sticker;
    default: break;
  }
  switch (tools.activeTool) {
    case kToolArrow: return A::Arrow;
    case kToolLine: return A::Line;
    case kToolBrush: return A::Brush;
    case kToolMosaic: return A::Mosaic;
    case kToolFrame:
    case kToolEllipse:
    case kToolSpotlightRect:
    case kToolSpotlightEllipse: return A::Frame;
    case kToolEraser: return A::Eraser;
    case kToolText: return A::Text;
    case kToolSticker: return A::Sticker;
    case kToolBadge: return A::Badge;
    default: return A::None;
  }
}

void AnnotationEditor::resetAnnotationScrollAccumulators() {
  // Clears the part steps of the sizes but carries the opacity's over.
  const double opacity = interaction.wheel.opacity;
  interaction.wheel = WheelAccumulators{};
  interaction.wheel.opacity = opacity;
}

// Measures the text at the new font size and makes the box fit it, then records the change as one
// modification. The index must be valid, as it is used unchecked.
void AnnotationEditor::resizeTextItemToFontSize(qint64 index, double fontSize) {
  const AnnotationItem before = model.annotations[index];
  AnnotationValue value = withBodyFamily(before, AnnotationKind::Text);
  TextBox box = textBoxGeometry(value);
  const QSizeF measured = measureTextInItsRoom(value, box, fontSize);
  // The corner where the text starts stays put.
  const double a = (measured.width() - box.width) / 2, b = (measured.height() - box.height) / 2;
  const double c = std::cos(box.rotation), s = std::sin(box.rotation);
  box.centerX += a * c - b * s;
  box.centerY += a * s + b * c;
  box.width = measured.width();
  box.height = measured.height();
  box.fontSize = fontSize;
  storeTextBoxGeometry(box, value);
  AnnotationItem after = (value);
  const qint64 owner = model.annotationIndexForID(value.common.captionOwnerId.value_or(0));
  // A caption is placed against its owner once its new size is known, since the position has to
  // fit that size.
  if (owner != kNoIndex) AnnotationModel::positionLinkedCaption(after, model.annotations[owner]);
  // Comparing first keeps a change without effect out of the undo history.
  if (after != before) recordModify(index, before, after);
}

// Finds the subject's row in a table, counts steps in that row's accumulator and writes the
// clamped value to the tool settings. The same value then goes to the open editor or to a picked
// item of the matching kind. Badges leave early for their own method.
void AnnotationEditor::adjustStrokeSizeForAction(ToolbarActionId requested, double delta, bool precise, int phase) {
  QString action = wheelSubjectName(requested);
  WheelAccumulators& acc = interaction.wheel;
  // The watermark is sized only while its toolbar action is active; otherwise the gathered
  // fraction is dropped as well.
  if (requested == ToolbarActionId::Watermark && tools.activeAction != ToolbarActionId::Watermark) {
    acc.watermark = 0;
    return;
  }
  const qint64 frameIndex = interaction.selection.frame();
  AnnotationKind frameKind = kindAtIndex(model.annotations, frameIndex);
  // Folds an empty selection and a foreign kind into Other, so that noFrame covers both below.
  if (!isFrameFamilyKind(frameKind)) frameKind = AnnotationKind::Other;
  const bool noFrame = frameKind == AnnotationKind::Other;
  double frameMinimum = 1;
  if (action == QLatin1String("frame")) {
    if (frameKind == AnnotationKind::Ellipse || (noFrame && tools.activeTool == kToolEllipse))
      action = QStringLiteral("ellipse");
  }
  // A spotlight's stroke may go down to 0, while frames and ellipses keep at least 1.
  if (isSpotlightKind(frameKind) ||
      (noFrame && (tools.activeTool == kToolSpotlightRect || tools.activeTool == kToolSpotlightEllipse)))
    frameMinimum = 0;
  if (action == QLatin1String("badge")) {
    const int steps = annotationWheelSteps(acc.badge, delta, precise, phase, false);
    if (steps != 0) adjustStepBadgeSizeBySteps(steps);
    return;
  }
  // The rows point at the live setting and its accumulator, so writing through a row changes the
  // tool directly. Frame and ellipse share one width and one accumulator and differ only in the
  // items they match.
  struct Row {
    const char* action;
    double* value;
    double minimum, maximum, step;
    double* accumulator;
    const char* format;
    double shownScale;
  };
  const Row rows[] = {
      {"arrow", &tools.arrowStrokeWidth, 1, 24, 1, &acc.arrow, "笔触大小 %.0f pt", 1},
      {"line", &tools.lineStrokeWidth, 1, 24, 1, &acc.line, "笔触大小 %.0f pt", 1},
      {"brush", &tools.brushStrokeWidth, 1, 24, 1, &acc.brush, "笔触大小 %.0f pt", 1},
      {"frame", &tools.frameStrokeWidth, frameMinimum, 24, 1, &acc.frame, "笔触大小 %.0f pt", 1},
      {"ellipse", &tools.frameStrokeWidth, frameMinimum, 24, 1, &acc.frame, "笔触大小 %.0f pt", 1},
      {"mosaic", &tools.mosaicBrushDiameter, 12, 80, 4, &acc.mosaic, "笔触大小 %.0f pt", 1},
      {"eraser", &tools.eraserDiameter, 8, 80, 4, &acc.eraser, "笔触大小 %.0f pt", 1},
      {"text", &tools.textFontSize, 8, 96, 1, &acc.text, "字号 %.0f pt", 1},
      {"sticker", &tools.stickerOpacity, 0.3, 1, 0.1, &acc.sticker, "贴纸透明度 %.0f%%", 100},
      {"watermark", &watermark.scale, 1, 4, 0.1, &acc.watermark, "水印大小 %.0f%%", 100},
  };
  const Row* row = nullptr;
  for (const Row& r : rows) {
    if (action == QLatin1String(r.action)) row = &r;
  }
  if (!row) return;
  // Here a notch clears the leftover fraction, unlike for badges and opacity.
  const int steps = annotationWheelSteps(*row->accumulator, delta, precise, phase, true);
  if (steps == 0) return;
  // The step is scaled before the clamp: a mosaic brush at 78 with one step of 4 reaches 82 and is
  // held at 80.
  const double value = std::clamp(*row->value + steps * row->step, row->minimum, row->maximum);
  *row->value = value;
  auto kindAt = [this](qint64 i) { return kindAtIndex(model.annotations, i); };
  // A value already at its clamp leaves an item as it is, and an unchanged
  // item is not recorded (the redo history stays).
  auto setField = [this](qint64 index, std::optional<double> AnnotationCommon::*field, double v) {
    const AnnotationItem before = model.annotations[index];
    AnnotationValue value = (before);
    value.common.*field = v;
    const AnnotationItem after = (value);
    if (after != before) recordModify(index, before, after);
  };
  const QString a = action;
  if (a == QLatin1String("arrow")) {
    // The tool's width has already changed; the item follows only when an arrow is really picked.
    if (kindAt(interaction.selection.arrow()) == AnnotationKind::Arrow)
      setField(interaction.selection.arrow(), &AnnotationCommon::strokeWidth, value);
  } else if (a == QLatin1String("line")) {
    // While a line is still being drawn, the wheel changes the tool's width and leaves the picked
    // line alone.
    if (!interaction.lineDraw && kindAt(interaction.selection.line()) == AnnotationKind::Line)
      setField(interaction.selection.line(), &AnnotationCommon::strokeWidth, value);
  } else if (a == QLatin1String("frame") || a == QLatin1String("ellipse")) {
    // The name comparison keeps frames and ellipses apart. Spotlights have no name of their own in
    // the size table, so they are let in under "frame".
    if (!noFrame && (annotationKindName(frameKind) == a || (a == QLatin1String("frame") && isSpotlightKind(frameKind))))
      setField(frameIndex, &AnnotationCommon::strokeWidth, value);
  } else if (a == QLatin1String("mosaic")) {
    // The ring appears at the last brush position while that is still inside the selection,
    // otherwise at the selection's centre, converted to document coordinates.
    const QPointF ringAt = (interaction.lastMosaicPoint && host_.selectionContainsPoint(*interaction.lastMosaicPoint))
                               ? *interaction.lastMosaicPoint
                               : host_.whiteboardDocumentPointForViewPoint(host_.selectedRect().center());
    showMosaicBrushIndicatorAtDocumentPoint(ringAt, true);
    interaction.mosaicPointerInsideSelection = false;
  } else if (a == QLatin1String("eraser")) {
    const QPointF ringAt = (interaction.lastEraserPoint && host_.selectionContainsPoint(*interaction.lastEraserPoint))
                               ? *interaction.lastEraserPoint
                               : host_.whiteboardDocumentPointForViewPoint(host_.selectedRect().center());
    showEraserIndicatorAtPoint(ringAt);
  } else if (a == QLatin1String("text")) {
    // An open editor comes before the picked text. Its own item takes the size, and no undo record
    // is made here.
    if (interaction.textEditorOpen()) {
      AnnotationValue editing = withBodyFamily(interaction.textEditing->item(), AnnotationKind::Text);
      editing.box()->fontSize = value;
      interaction.textEditing->item() = (editing);
      host_.updateTextEditorFont();
      updateTextEditorHeight();
    } else if (kindAt(interaction.selection.text()) == AnnotationKind::Text) {
      // Text needs more than a new number: its box has to be measured again, so setField is not
      // enough.
      resizeTextItemToFontSize(interaction.selection.text(), value);
    }
  } else if (a == QLatin1String("sticker")) {
    // The sticker row steps the opacity, so this wheel fades a sticker and leaves its size alone.
    if (kindAt(interaction.selection.text()) == AnnotationKind::Sticker)
      setField(interaction.selection.text(), &AnnotationCommon::opacity, value);
  } else if (a == QLatin1String("watermark")) {
    host_.selectionChromeNeedsDisplay();
  }
  host_.annotationCanvasNeedsDisplay();
  // The factor turns stored fractions into percentages: an opacity of 0.3 is shown as 30.
  host_.showModeIndicatorMessage(formatted(QString::fromUtf8(row->format), value * row->shownScale));
}

// Steps the opacity from the value of the subject in hand, stores it as the tool's setting too and
// applies it to the items concerned, all within one undo record.
void AnnotationEditor::adjustOpacityForAction(ToolbarActionId requested, double delta, bool precise, int phase) {
  QString action = wheelSubjectName(requested);
  auto kindAt = [this](qint64 i) { return kindAtIndex(model.annotations, i); };
  AnnotationKind frameKind = kindAt(interaction.selection.frame());
  if (!isFrameFamilyKind(frameKind)) frameKind = AnnotationKind::Other;
  const bool noFrame = frameKind == AnnotationKind::Other;
  // Unlike the size wheel, this one gives spotlights a subject of their own, because their opacity
  // is a separate setting with other limits.
  if (action == QLatin1String("frame")) {
    if (frameKind == AnnotationKind::Ellipse || (noFrame && tools.activeTool == kToolEllipse))
      action = QStringLiteral("ellipse");
    else if (isSpotlightKind(frameKind) ||
             (noFrame && (tools.activeTool == kToolSpotlightRect || tools.activeTool == kToolSpotlightEllipse)))
      action = QStringLiteral("spotlight");
  }
  static const QStringList adjusted{"badge", "arrow", "line", "brush", "frame", "ellipse",
                                    "spotlight", "text", "sticker", "watermark"};
  // Mosaic and eraser are not in the list, so the wheel changes no opacity for them.
  if (!adjusted.contains(action)) return;
  // One accumulator serves all subjects here, whereas each size has its own.
  const int steps = annotationWheelSteps(interaction.wheel.opacity, delta, precise, phase, false);
  if (steps == 0) return;
  if (action == QLatin1String("watermark")) {
    // The opacity belongs to the chosen preset, so no item changes and nothing is recorded.
    // Without a valid preset the wheel does nothing.
    const qint64 i = watermark.presetIndex;
    if (i < 0 || i >= watermark.presets.size()) return;
    auto& preset = watermark.presets[i];
    preset.opacity = std::clamp(preset.opacity + steps * 0.1, 0.3, 1.0);
    host_.showModeIndicatorMessage(formatted(QStringLiteral("水印透明度 %.0f%%"), preset.opacity * 100));
    host_.selectionChromeNeedsDisplay();
    host_.annotationCanvasNeedsDisplay();
    return;
  }
  // Stays at kNoIndex unless the picked item is of the wheel's kind; then only the tool setting
  // changes, apart from an open text or the spotlights.
  qint64 selected = kNoIndex;
  if (action == QLatin1String("arrow") && kindAt(interaction.selection.arrow()) == AnnotationKind::Arrow) {
    selected = interaction.selection.arrow();
  } else if (action == QLatin1String("line") && kindAt(interaction.selection.line()) == AnnotationKind::Line) {
    selected = interaction.selection.line();
  } else if ((action == QLatin1String("frame") || action == QLatin1String("ellipse")) && !noFrame &&
             annotationKindName(frameKind) == action) {
    selected = interaction.selection.frame();
  } else if (action == QLatin1String("spotlight") && isSpotlightKind(frameKind)) {
    selected = interaction.selection.frame();
  } else if ((action == QLatin1String("text") || action == QLatin1String("sticker") ||
              action == QLatin1String("badge")) &&
             annotationKindName(kindAt(interaction.selection.text())) == action) {
    selected = interaction.selection.text();
  }
  const bool editingText = action == QLatin1String("text") && interaction.textEditorOpen();
  // The step counts from what is being changed, not from the tool: with the tool at 1.0 and a
  // picked arrow at 0.5, one step up makes both 0.6.
  double base = tools.annotationOpacity;
  if (action == QLatin1String("spotlight"))
    base = tools.spotlightOpacity;
  else if (editingText)
    base = interaction.editingTextAnnotation()->common.opacity.value_or(1);
  else if (selected != kNoIndex)
    base = (model.annotations[selected]).common.opacity.value_or(1);
  const bool spotlight = action == QLatin1String("spotlight");
  // Spotlight opacity stays on whole tenths (rounded half away from zero).
  const double value = spotlight ? std::round(std::clamp(base + steps * 0.1, 0.1, 0.9) * 10) / 10
                                 : std::clamp(base + steps * 0.1, 0.3, 1.0);
  if (spotlight) {
    tools.spotlightOpacity = value;
  } else {
    // New items start from the value last set, even when it came from a picked item.
    tools.annotationOpacity = value;
    if (action == QLatin1String("sticker")) tools.stickerOpacity = value;
  }
  // Gathers the changed items so that they go into one record and are undone together.
  QList<AnnotationChange> changes;
  auto withOpacity = [value](const AnnotationItem& item) {
    AnnotationValue typed = (item);
    typed.common.opacity = value;
    return (typed);
  };
  auto change = [&](qint64 index) {
    // Copied because the slot in the model is overwritten below, and the record needs both states.
    const AnnotationItem before = model.annotations[index];
    const AnnotationItem after = withOpacity(before);
    if (after == before) return;
    model.annotations[index] = after;
    changes.append(AnnotationModel::changeEntry(index, before, after));
  };
  if (spotlight) {
    // Spotlights share one opacity, so each of them takes the new value, picked or not.
    for (qint64 i = 0; i < model.annotations.size(); ++i) {
      if (isSpotlightKind(model.annotations[i].kind)) change(i);
    }
  } else if (editingText) {
    // The open text changes in the editing session alone, so it adds nothing to the list of
    // changes.
    interaction.textEditing->item() = withOpacity(interaction.textEditing->item());
    updateTextEditorHeight();  // the editor shows the text at its new opacity
  } else if (selected != kNoIndex) {
    change(selected);
    if (action == QLatin1String("arrow") || action == QLatin1String("badge")) {
      // The caption takes the same value instead of its own step: a badge at 0.8 with a caption at
      // 0.5 puts both at 0.9 after one step up.
      const qint64 caption = model.linkedCaptionIndexForOwner(model.annotations[selected]);
      if (caption != kNoIndex) change(caption);
    }
  }
  // At the limit nothing differs, so no empty record is made. The indicator below still shows the
  // value.
  if (!changes.isEmpty()) model.recordTransaction(AnnotationModel::modifyRecord(changes));
  host_.showModeIndicatorMessage(formatted(spotlight ? QStringLiteral("遮罩透明度 %.0f%%") : QStringLiteral("标注透明度 %.0f%%"),
                                           value * 100));
  host_.annotationCanvasNeedsDisplay();
}

}  // namespace vex::annotation
