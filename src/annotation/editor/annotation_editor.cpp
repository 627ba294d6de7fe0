/*
 * Sets up the annotation editor and carries out undo and redo, style changes, colour picking,
 * moves with the selection, and saving and restoring of state. The model, tools and edit session
 * are reached through references, so the same code serves an editor that owns them and one that
 * shares them. Changes to finished items go through recordModify, which updates the list and the
 * history together. Operations that may alter what the mosaic preview shows invalidate it first,
 * and then rebuild it or leave that to the caller.
 */
#include "annotation/editor/annotation_editor.h"

#include <QPainter>
#include <cmath>

#include "annotation/model/annotation_codec.h"
#include "annotation/model/toolbar_preferences_file.h"
#include "app/text/localized_text.h"

namespace vex::annotation {

// Members are initialised in declaration order, so the three owned objects exist before the
// references are bound to them, and the session exists before its parts are bound.
AnnotationEditor::AnnotationEditor(AnnotationHost& host)
    : ownModel_(std::make_unique<AnnotationModel>()), ownTools_(std::make_unique<ToolState>()),
      ownSession_(std::make_unique<EditSession>()), model(*ownModel_), tools(*ownTools_), session_(*ownSession_),
      interaction(session_.interaction_), live(session_.live_), watermark(session_.watermark_),
      cornerReadout(session_.cornerReadout_), host_(host) {
  configureTimers();
}

// The own pointers stay null here, so code must reach the model, tools and session through the
// references.
AnnotationEditor::AnnotationEditor(AnnotationHost& host, AnnotationModel& sharedModel, ToolState& sharedTools,
                                   EditSession& sharedSession)
    : model(sharedModel), tools(sharedTools), session_(sharedSession), interaction(session_.interaction_),
      live(session_.live_), watermark(session_.watermark_), cornerReadout(session_.cornerReadout_), host_(host) {
  configureTimers();
}

// The callbacks capture this. That holds because the timers are members and their connections end
// with them.
void AnnotationEditor::configureTimers() {
  cornerReadoutTimer_.setSingleShot(true);
  cornerReadoutTimer_.callOnTimeout([this] {
    if (cornerReadout.visible) hideCornerRadiusReadout();
  });
  debounceTimer_.setSingleShot(true);
  debounceTimer_.callOnTimeout([this] {
    // The window may have been hidden during the delay. No preview is then built for it.
    if (!host_.windowVisible()) return;
    ensureMosaicPreviewIfNeeded();
    host_.annotationCanvasNeedsDisplay();
  });
  transientRingTimer_.setSingleShot(true);
  transientRingTimer_.callOnTimeout([this] {
    // Takes the ring down only if the indicator generation is still the one noted for this timer
    // and the pointer is outside the selection. Otherwise the ring belongs to a newer showing or
    // is still in use.
    if (interaction.mosaicIndicatorGeneration == transientRingGeneration_ && !interaction.mosaicPointerInsideSelection) {
      host_.setBrushIndicatorCircle(std::nullopt);
    }
  });
}

// The export list is used only when the flag is set and a list is present. The result is a
// reference, so it must not be kept across changes to the items.
const QList<AnnotationItem>& AnnotationEditor::annotationsForRender() const {
  if (gifExportActive && gifExportAnnotations) return *gifExportAnnotations;
  return model.annotations;
}

void AnnotationEditor::showMessage(const QString& chinese) { host_.showModeIndicatorMessage(vex::app::localizedText(chinese)); }

// The index must be valid, as it is not checked here. Pass a copy as before: a reference into the
// list could already read as the new item by the time the record is made.
void AnnotationEditor::recordModify(qint64 index, const AnnotationItem& before, const AnnotationItem& after) {
  model.annotations[index] = after;
  model.recordTransaction(AnnotationModel::modifyRecord({AnnotationModel::changeEntry(index, before, after)}));
}

void AnnotationEditor::clearSelections() {
  interaction.selection.clear();
  interaction.frameDrag.reset();
  interaction.hoveredTextHandle = 0;
}

// One undo does one of three things: it drops the gesture in progress, leaves the tool when the
// history is empty, or takes back the last transaction. Dropping an unfinished stroke takes no
// step off the history, so the next undo reaches the last finished change.
void AnnotationEditor::undoLastAnnotation() {
  if (live.isAnnotating) {
    if (tools.activeTool == kToolEraser) model.restoreCurrentEraserTransaction();
    live.isAnnotating = false;
    interaction.lineDraw.reset();
    live.currentBrushPoints.clear();
    live.currentMosaicPoints.clear();
  } else if (model.undoHistory.isEmpty()) {
    // Undo with nothing left leaves the tool.
    tools.activeTool = kToolNone;
    host_.deactivateActiveTool();
    host_.setBrushIndicatorCircle(std::nullopt);
    invalidateMosaicPreview();
    host_.showInitialShortcutGuide();
  } else {
    model.undoLastTransaction();
  }
  if (!hasMosaicAnnotations() && tools.activeTool != kToolMosaic) invalidateMosaicPreview();
  // Selections are list indices, and undo can insert or remove items, so an old index could name a
  // different item.
  clearSelections();
  invalidateMosaicPreview();
  ensureMosaicPreviewIfNeeded();
  host_.selectionChromeNeedsDisplay();
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::finishEditsForOutput() {
  commitTextEditor();
  if (interaction.lineDrawing()) finishLineDrawing();
}

void AnnotationEditor::redoLastAnnotation() {
  // Redo does nothing during a gesture, whereas undo cancels it.
  if (live.isAnnotating || model.redoHistory.isEmpty()) return;
  model.redoLastTransaction();
  if (!hasMosaicAnnotations() && tools.activeTool != kToolMosaic) invalidateMosaicPreview();
  clearSelections();
  invalidateMosaicPreview();
  ensureMosaicPreviewIfNeeded();
  host_.selectionChromeNeedsDisplay();
  host_.annotationCanvasNeedsDisplay();
}

// --- styles and preferences ---

ToolbarPreferencesRecord AnnotationEditor::toolbarPreferencesRecord() const {
  ToolbarPreferencesRecord r;
  r.badgeShape = tools.stepBadgeShape;
  r.arrowStyle = tools.arrowStyle;
  r.lineStyle = tools.lineStyle;
  r.frameStyle = tools.frameStyle;
  r.ellipseStyle = tools.ellipseStyle;
  r.mosaicMode = tools.mosaicMode;
  r.mosaicPattern = tools.mosaicPattern;
  // The masks and colours are unsigned and the record's fields signed. The casts keep the bits:
  // 0xFF0000FF is stored as a negative number and becomes the same colour when applied.
  r.mosaicColorMask = static_cast<int32_t>(tools.mosaicColorMask);
  r.annotationColor = static_cast<int32_t>(tools.annotationColor);
  // The 64-bit index is limited before narrowing, so a negative one is written as 0 and a huge one
  // cannot wrap.
  r.stickerIndex = static_cast<int32_t>(std::clamp<qint64>(tools.preferredStickerIndex, 0, INT32_MAX));
  r.watermarkPresetIndex = static_cast<int32_t>(std::clamp<qint64>(watermark.presetIndex, 0, INT32_MAX));
  r.shellStyle = tools.shellStyle;
  return r;
}

void AnnotationEditor::applyToolbarPreferences(const std::optional<ToolbarPreferencesRecord>& record) {
  // No record leaves the current tool state as it is.
  if (!record) return;
  tools.stepBadgeShape = record->badgeShape;
  tools.arrowStyle = record->arrowStyle;
  tools.lineStyle = record->lineStyle;
  tools.frameStyle = record->frameStyle;
  tools.ellipseStyle = record->ellipseStyle;
  tools.mosaicMode = record->mosaicMode;
  tools.mosaicPattern = record->mosaicPattern;
  tools.mosaicColorMask = static_cast<uint32_t>(record->mosaicColorMask);
  tools.annotationColor = static_cast<uint32_t>(record->annotationColor);
  tools.preferredStickerIndex = record->stickerIndex;
  // 17 is kept, while 18 or more falls back to style 0.
  tools.shellStyle = record->shellStyle < 18 ? record->shellStyle : 0;
  // The saved index is limited to the presets present now: with three presets a saved 7 becomes 2,
  // and with none it becomes 0. The presets therefore have to be in place before this call.
  const qint64 last = watermark.presets.isEmpty() ? 0 : watermark.presets.size() - 1;
  watermark.presetIndex = std::min<qint64>(record->watermarkPresetIndex, last);
}

// Writes the whole record from the current state, so callers change the state first.
void AnnotationEditor::persistToolbarPreferences() { writeToolbarPreferencesFile(toolbarPreferencesRecord()); }

void AnnotationEditor::applyAnnotationColor(uint32_t c) {
  tools.annotationColor = c;
  host_.toolStateChanged();
  persistToolbarPreferences();
  // With the text editor open, the colour goes to the item being edited and nothing else. No
  // history record is made here.
  if (interaction.textEditing) {
    interaction.textEditing->item().common.color = c;
    host_.setEditorTextColor(c);
    host_.annotationCanvasNeedsDisplay();
    return;
  }
  // An index outside the list answers Other, which matches none of the kinds tested below.
  auto kind_at = [this](qint64 index) {
    return (index >= 0 && index < model.annotations.size()) ? model.annotations[index].kind : AnnotationKind::Other;
  };
  // The first match takes the colour: arrow, polyline (unless one is being drawn), frame family,
  // then text or badge. Other text-like kinds keep theirs.
  qint64 target = kNoIndex;
  if (kind_at(interaction.selection.arrow()) == AnnotationKind::Arrow) {
    target = interaction.selection.arrow();
  } else if (!interaction.lineDraw && kind_at(interaction.selection.line()) == AnnotationKind::Line) {
    target = interaction.selection.line();
  } else if (isFrameFamilyKind(kind_at(interaction.selection.frame()))) {
    target = interaction.selection.frame();
  } else if (const AnnotationKind k = kind_at(interaction.selection.text()); k == AnnotationKind::Text || k == AnnotationKind::Badge) {
    target = interaction.selection.text();
  }
  // An item that already has this colour is left alone, which avoids an undo step that changes
  // nothing.
  if (target != kNoIndex && colorValue(model.annotations[target]) != c) {
    const AnnotationItem before = model.annotations[target];
    AnnotationItem after = before;
    after.common.color = c;
    recordModify(target, before, after);
  }
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::applyTextFontFamily(const QString& familyOrNull, bool bold, bool italic) {
  const QString family = familyOrNull.isNull() ? QString(QLatin1String("")) : familyOrNull;
  // Qt compares null and empty strings as equal. When the tool's font is unchanged, neither the
  // edited nor the selected text is touched.
  if (family == tools.textFontFamily && bold == tools.textBold && italic == tools.textItalic) return;
  tools.textFontFamily = family;
  tools.textBold = bold;
  tools.textItalic = italic;
  if (interaction.textEditing) {
    BoxBody& edited = textBoxOf(interaction.textEditing->item());
    edited.fontFamily = family;
    edited.bold = bold;
    edited.italic = italic;
    host_.updateTextEditorFont();
    updateTextEditorHeight();  // the box fits the text in its new font
    return;
  }
  const qint64 index = interaction.selection.text();
  if (index < 0 || index >= model.annotations.size() || model.annotations[index].kind != AnnotationKind::Text) return;
  const AnnotationItem before = model.annotations[index];
  AnnotationItem after = before;
  BoxBody& text = *after.box();
  text.fontFamily = family;
  text.bold = bold;
  text.italic = italic;
  TextBox box = textBoxGeometry(after);
  const QSizeF measured = measureTextInItsRoom(after, box, box.fontSize);
  const double W = std::max(measured.width(), 48.0), H = std::max(measured.height(), 28.0);
  // Moves the centre by half the growth, turned into the box's own axes, so the corner that is top
  // left before rotation stays put. A box going from 100 to 140 wide at a quarter turn has dx = 20
  // and dy = 0, and its centre moves 20 along y.
  const double dx = (W - box.width) / 2, dy = (H - box.height) / 2;
  box.centerX += dx * std::cos(box.rotation) - dy * std::sin(box.rotation);
  box.centerY += dx * std::sin(box.rotation) + dy * std::cos(box.rotation);
  box.width = W;
  box.height = H;
  storeTextBoxGeometry(box, after);
  // A caption is placed against its owner after its new box is stored, so that the placement works
  // from the new size. Font, box and position then share one record.
  const qint64 owner = model.annotationIndexForID(captionOwnerOf(after));
  if (owner != kNoIndex) AnnotationModel::positionLinkedCaption(after, model.annotations[owner]);
  recordModify(index, before, after);
  host_.annotationCanvasNeedsDisplay();
}

bool AnnotationEditor::pickAnnotationColorAtPoint(QPointF point) {
  // The sampled square is one device pixel centred on the point: at scale 2 its side is 0.5,
  // reaching 0.25 to each side.
  const double s = std::max(host_.backingScaleFactor(), 1.0);
  const double side = 1.0 / s;
  const QImage image = host_.copyImageForViewRect(QRectF(point.x() - side / 2, point.y() - side / 2, side, side));
  if (image.isNull()) return false;
  // Drawing into a 1 by 1 image of known format gives the bytes in the order red, green, blue,
  // alpha, whatever format the host's image has.
  QImage sample(1, 1, QImage::Format_RGBA8888_Premultiplied);
  if (sample.isNull()) return false;
  sample.fill(Qt::transparent);
  {
    QPainter p(&sample);
    // Source mode copies the pixel with its alpha instead of blending it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(0, 0, 1, 1), image);
  }
  const uchar* px = sample.constBits();
  // Adding half the alpha rounds the division: a value of 64 at alpha 128 gives (16320 + 64) / 128
  // = 128.
  const int a = px[3];
  // Premultiplied samples are divided back out; a fully transparent sample gives opaque black.
  auto channel = [a](int v) { return a == 0 ? 0 : std::min(255, (v * 255 + a / 2) / a); };
  const uint32_t color = 0xFF000000u | static_cast<uint32_t>(channel(px[0])) << 16 |
                         static_cast<uint32_t>(channel(px[1])) << 8 | static_cast<uint32_t>(channel(px[2]));
  // The picked colour takes the same path as a chosen one, so it is also saved and given to the
  // edited or selected item.
  applyAnnotationColor(color);
  return true;
}

// --- moving with the selection ---

void AnnotationEditor::offsetAnnotationsByDelta(QPointF delta) {
  if (AnnotationModel::isNegligibleDelta(delta)) return;
  model.offsetAnnotationsByDelta(delta);
  // The stroke in progress is not yet among the items, so its points are shifted separately to
  // stay aligned with them.
  live.annotationStartPoint += delta;
  live.annotationCurrentPoint += delta;
  for (auto* points : {&live.currentBrushPoints, &live.currentMosaicPoints}) {
    for (QPointF& p : *points) p += delta;
  }
  if (interaction.lineDraw) interaction.lineDraw->offsetBy(delta);
  host_.annotationCanvasNeedsDisplay();
  invalidateMosaicPreview();
}

// --- editable state ---

std::optional<QByteArray> AnnotationEditor::serializeEditableState(const EditableCapture& capture) {
  // The qualified name is needed because the member of the same name hides the free function.
  return vex::annotation::serializeEditableState(model.annotations, watermark, capture);
}

bool AnnotationEditor::restoreEditableState(const QByteArray& data, const EditableCapture& capture,
                                            std::optional<RestoredCapture>& toApply) {
  // Reading goes into a copy, so a failed restore leaves the watermark settings untouched.
  WatermarkSettingsState state = watermark;
  if (!vex::annotation::restoreEditableState(data, model, state, capture, toApply)) return false;
  // The capture takes the state's shape before this turn ends: its border is drawn again after.
  if (toApply) host_.selectionChromeNeedsDisplay();
  // watermark is a reference, so this assignment writes into the session that others read.
  watermark = state;
  clearSelections();
  invalidateMosaicPreview();
  return true;
}

}  // namespace vex::annotation
