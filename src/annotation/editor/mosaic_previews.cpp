// The pixelated and smart-removal previews the screen draws mosaic and
// smart-removal items from, the brush rings, and the mosaic and eraser modes.
#include <QPainter>
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/geometry/mosaic_pixels.h"
#include "annotation/render/mosaic_drawing.h"
#include "app/text/localized_text.h"
#include "platform/base/system_log.h"

namespace vex::annotation {

// Keeps two cached images for the screen, a pixelated copy of the capture and a copy with smart
// removals applied, and handles the brush ring and the mode choices. Both images are checked
// against the same mosaicPreviewSelectionRect, so clearing it here makes both stale at once. The
// clearing also empties smartRemovalCache_, after which the next removal preview starts from a new
// capture instead of extending the old result. The mode selectors change the tool state, tell the
// host, and show or hide the ring to suit.
void AnnotationEditor::invalidateMosaicPreview() {
  previews.mosaicPreviewImage = QImage();
  previews.smartRemovalPreviewImage = QImage();
  previews.mosaicPreviewSelectionRect = QRectF();
  previews.mosaicPreviewContentOffset = QPointF();
  previews.smartRemovalPreviewContentOffset = QPointF();
  smartRemovalCache_ = {};
}

bool AnnotationEditor::hasMosaicAnnotations() const {
  for (const AnnotationItem& item : annotationsForRender()) {
    if (item.kind == AnnotationKind::Mosaic) return true;
  }
  return false;
}

bool AnnotationEditor::ensureMosaicPreview() {
  const QRectF r = host_.annotationWorkingRect();
  if (r.width() < 2 || r.height() < 2) {
    invalidateMosaicPreview();
    return false;
  }
  // Only the rectangle is compared. When the pixels under an unchanged rectangle differ, the old
  // image is still returned until invalidateMosaicPreview has been called.
  if (!previews.mosaicPreviewImage.isNull() && previews.mosaicPreviewSelectionRect == r) return true;
  invalidateMosaicPreview();
  const QImage image = host_.captureCurrentSelectionImage();
  if (image.isNull()) {
    vex::platform::logLine("马赛克预览选区截屏失败");
    return false;
  }
  const double w = image.width(), h = image.height();
  double scale = 1.0;
  // Caps the working copy at 33554432 bytes, counting 4 bytes a pixel. The square root spreads the
  // reduction over both sides: 8192 by 4096 pixels need 134217728 bytes, four times the cap, so
  // scale is 0.5 and the copy is 4096 by 2048.
  if (w * h * 4 > 33554432.0) scale = std::sqrt(33554432.0 / (w * h * 4));
  const int ww = std::max(1, static_cast<int>(std::floor(scale * w)));
  const int wh = std::max(1, static_cast<int>(std::floor(scale * h)));
  QImage bitmap = (ww == image.width() && wh == image.height())
                      ? image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                      : image.scaled(ww, wh, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (bitmap.isNull()) return false;
  // A cell covers 10 units of the working rectangle, whatever the image's resolution. An image
  // 1600 pixels wide over a rectangle 800 wide gets cells of 1600 * 10 / 800 = 20 pixels, and a
  // copy halved to 800 gets 10, which look the same size on screen. The lower bound of 1 keeps a
  // strongly reduced copy from getting a cell of zero.
  const int cw = std::max(1, static_cast<int>(std::lround(ww * 10.0 / r.width())));
  const int ch = std::max(1, static_cast<int>(std::lround(wh * 10.0 / r.height())));
  pixelateCells(bitmap.bits(), ww, wh, static_cast<int>(bitmap.bytesPerLine()), cw, ch);
  previews.mosaicPreviewImage = bitmap;
  previews.mosaicPreviewSelectionRect = r;
  previews.mosaicPreviewContentOffset = QPointF();
  return true;
}

bool AnnotationEditor::ensureSmartRemovalPreview() {
  QList<AnnotationItem> removals;
  for (const AnnotationItem& item : model.annotations) {
    if (item.kind == AnnotationKind::SmartRemoval) removals.append(item);
  }
  if (removals.isEmpty()) return false;
  const QRectF r = host_.annotationWorkingRect();
  // The items are not compared here: a changed list is taken up once smartRemovalPreviewImage has
  // been cleared or the rectangle differs.
  if (!previews.smartRemovalPreviewImage.isNull() && previews.mosaicPreviewSelectionRect == r) return true;
  if (r.width() < 2 || r.height() < 2) return false;
  previews.smartRemovalPreviewImage = QImage();
  // Removals apply in list order, each on the pixels the earlier ones left, so a
  // preview whose items are a prefix of today's only needs the new ones applied:
  // the result is the same as a full rebuild without redoing the earlier fills.
  const bool prefix = !smartRemovalCache_.image.isNull() && smartRemovalCache_.rect == r &&
                      smartRemovalCache_.applied.size() <= removals.size() &&
                      std::equal(smartRemovalCache_.applied.begin(), smartRemovalCache_.applied.end(), removals.begin());
  QImage bitmap;
  qsizetype first = 0;
  if (prefix) {
    bitmap = smartRemovalCache_.image;
    first = smartRemovalCache_.applied.size();
  } else {
    const QImage image = host_.captureCurrentSelectionImage();
    if (image.isNull()) return false;
    bitmap = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  }
  // Bitmap pixels per unit of the rectangle, taken for each axis: 1600 pixels over a width of 800
  // give 2.
  const RenderMapping mapping{r.topLeft(), bitmap.width() / r.width(), bitmap.height() / r.height()};
  RenderReport report;
  for (qsizetype i = first; i < removals.size(); ++i) applySmartRemovalAnnotations(bitmap, mapping, removals, &removals[i], &report, smartRemovalResults.get());
  for (const QString& line : report.logLines) vex::platform::logLine(line.toStdString());
  if (host_.windowVisible()) {
    for (const QString& message : report.messages) host_.showModeIndicatorMessage(vex::app::localizedText(message));
  }
  // The items are stored with the image they produced, since the prefix test needs both to tell
  // what the pixels already contain.
  smartRemovalCache_ = {bitmap, r, removals};
  previews.smartRemovalPreviewImage = bitmap;
  previews.mosaicPreviewSelectionRect = r;
  previews.smartRemovalPreviewContentOffset = QPointF();
  return !bitmap.isNull();
}

// The mosaic preview has to come first. When it rebuilds, it calls invalidateMosaicPreview, which
// would throw away a removal preview made just before. The removal call needs no condition, as it
// returns at once when the list holds no removals.
void AnnotationEditor::ensureMosaicPreviewIfNeeded() {
  if (tools.activeTool == kToolMosaic || hasMosaicAnnotations()) ensureMosaicPreview();
  ensureSmartRemovalPreview();
}

void AnnotationEditor::scheduleDebouncedMosaicPreview() { debounceTimer_.start(150); }

// A transient ring appears even while another tool is active; otherwise the mosaic tool must be
// on. A point outside the selection takes the ring away. On the whiteboard both centre and
// diameter are converted to the view, so a brush of 20 at scale 1.5 gives a ring 30 wide.
void AnnotationEditor::showMosaicBrushIndicatorAtDocumentPoint(QPointF p, bool transient) {
  if ((transient || tools.activeTool == kToolMosaic) && host_.selectionContainsPoint(p)) {
    const bool whiteboard = host_.whiteboardConfigured();
    const double d = tools.mosaicBrushDiameter * (whiteboard ? host_.whiteboardScale() : 1.0);
    const QPointF centre = whiteboard ? host_.whiteboardViewPointForDocumentPoint(p) : p;
    host_.setBrushIndicatorCircle(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d));
    // Stored as the document point, not the converted centre, because selectMosaicMode passes it
    // back to this method, which converts it again.
    interaction.lastMosaicPoint = p;
    ++interaction.mosaicIndicatorGeneration;
    if (transient) {
      // Every newer ring raises the counter, so the remembered number tells whether this transient
      // ring is still the latest one.
      transientRingGeneration_ = interaction.mosaicIndicatorGeneration;
      transientRingTimer_.start(800);
    }
    return;
  }
  host_.setBrushIndicatorCircle(std::nullopt);
}

void AnnotationEditor::showEraserIndicatorAtPoint(QPointF p) {
  // The eraser shares the counter with the mosaic ring and raises it even when it ends up hiding
  // the circle, so an earlier transient ring no longer counts as current.
  ++interaction.mosaicIndicatorGeneration;
  if (tools.activeTool == kToolEraser && host_.selectionContainsPoint(p)) {
    const bool whiteboard = host_.whiteboardConfigured();
    const double d = tools.eraserDiameter * (whiteboard ? host_.whiteboardScale() : 1.0);
    const QPointF centre = whiteboard ? host_.whiteboardViewPointForDocumentPoint(p) : p;
    host_.setBrushIndicatorCircle(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d));
    interaction.lastEraserPoint = p;
    interaction.eraserPointerInsideSelection = true;
    return;
  }
  host_.setBrushIndicatorCircle(std::nullopt);
}

// Accepts only 0 (brush) and 1 (box); the values 2 and 3 of the same field are set by
// selectEraserMode. Box mode has no ring, and going back to the brush restores it at the last
// known point if the selection still contains that.
void AnnotationEditor::selectMosaicMode(int mode) {
  if ((mode != 0 && mode != 1) || tools.activeTool != kToolMosaic || mode == tools.mosaicMode) return;
  tools.mosaicMode = mode;
  host_.toolStateChanged();
  persistToolbarPreferences();
  if (mode == 1) {
    interaction.mosaicPointerInsideSelection = false;
    host_.setBrushIndicatorCircle(std::nullopt);
    showMessage(QStringLiteral("马赛克（框选）"));
  } else {
    if (interaction.lastMosaicPoint && host_.selectionContainsPoint(*interaction.lastMosaicPoint)) {
      showMosaicBrushIndicatorAtDocumentPoint(*interaction.lastMosaicPoint, false);
    }
    showMessage(QStringLiteral("马赛克（涂抹）"));
  }
}

void AnnotationEditor::selectMosaicPattern(int pattern) {
  if (pattern < 0 || pattern > 5) return;
  tools.mosaicPattern = pattern;
  host_.toolStateChanged();
  host_.setColorPaletteVisible(pattern > 0);
  persistToolbarPreferences();
  host_.annotationCanvasNeedsDisplay();
}

// Mode 0 is the plain eraser with its own tool. Modes 1 and 2 run on the mosaic tool with
// mosaicMode 2 and 3, and activeAction set to Eraser is what sets them apart from ordinary mosaic,
// as toggleMosaicMode relies on.
void AnnotationEditor::selectEraserMode(int mode) {
  if (mode < 0 || mode > 2) return;
  tools.eraserMode = mode;
  host_.toolStateChanged();
  if (mode == 0) {
    if (tools.activeTool == kToolEraser && tools.activeAction == ToolbarActionId::Eraser) return;
    if (tools.activeTool == kToolEraser) {
      host_.deactivateActiveTool();
      tools.activeTool = kToolNone;
    }
    host_.activateAnnotationTool(kToolEraser);
    tools.activeTool = kToolEraser;
    return;
  }
  const int wanted = mode == 1 ? 2 : 3;
  if (tools.mosaicMode != wanted) {
    tools.mosaicMode = wanted;
    persistToolbarPreferences();
  }
  // Coming from ordinary mosaic, the tool is switched off and on again. Going between the two
  // smart modes does neither, as only mosaicMode differs.
  if (tools.activeTool == kToolMosaic && tools.activeAction != ToolbarActionId::Eraser) {
    host_.deactivateActiveTool();
    host_.activateAnnotationTool(kToolMosaic);
  } else if (tools.activeTool != kToolMosaic) {
    host_.activateAnnotationTool(kToolMosaic);
  }
  tools.activeTool = kToolMosaic;
  tools.activeAction = ToolbarActionId::Eraser;
  host_.toolStateChanged();
  host_.setColorPaletteVisible(false);
  showMessage(mode == 1 ? QStringLiteral("智能擦除（涂抹）") : QStringLiteral("智能擦除（框选）"));
  host_.annotationCanvasNeedsDisplay();
}

void AnnotationEditor::toggleMosaicMode() {
  if (tools.activeTool != kToolMosaic && tools.activeTool != kToolEraser) return;
  if (tools.activeAction == ToolbarActionId::Eraser) {
    selectEraserMode((tools.eraserMode + 1) % 3);
  } else {
    selectMosaicMode((tools.mosaicMode + 1) % 2);
  }
}

}  // namespace vex::annotation
