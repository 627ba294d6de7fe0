/*
 * Composes the finished picture of a capture and wraps it in an artifact. createFinalArtifact
 * reads the source pixels once, has createFinalImage turn them into the result, then adds flags,
 * mode and source rectangle. createFinalImage hands long captures to createFinalLongEditingImage;
 * both draw annotations and watermark first, clip to the selection's shape where needed and put
 * the device frame on last. Selections are in view points with y up, bitmaps in pixels with rows
 * running down, so each step converts between them. A null image means failure and is passed up to
 * the caller.
 */
#include "capture/output/final_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <limits>

#include "annotation/render/annotation_renderer.h"
#include "annotation/render/vector_path_painter.h"
#include "capture/output/capture_artifact_metadata.h"
#include "capture/output/device_shell.h"
#include "capture/grab/hdr_image.h"
#include "capture/selection/selection_geometry.h"
#include "platform/base/system_log.h"

namespace vex::capture {
namespace {

constexpr double kMinimumSelectionPoints = 2.0;

// The finite checks turn away infinite sizes, which would pass the minimum test. Callers pass a
// standardized rectangle, since a negative size fails here.
bool selectionUsable(const PlaneRect& rect) {
  return std::isfinite(rect.width) && std::isfinite(rect.height) && rect.width >= kMinimumSelectionPoints &&
         rect.height >= kMinimumSelectionPoints;
}

// Keeps a bitmap of 4 bytes per pixel within the int32 range. Dividing instead of multiplying
// avoids overflow in the check itself: at a height of 10000 the width may be at most 53687.
bool pixelSizeFits(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return false;
  return width <= std::numeric_limits<int32_t>::max() / 4 / height;
}

// An 8-bit sRGB premultiplied bitmap painted in pixels whatever the source's
// device pixel ratio, so drawing coordinates are output pixels.
QImage outputBitmap(const QImage& source) {
  QImage bitmap = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  bitmap.setDevicePixelRatio(1.0);
  // This labels the pixels as sRGB and does not convert their values.
  bitmap.setColorSpace(createSRGBColorSpace());
  return bitmap;
}

// A new QImage holds undefined pixels, so it has to be filled before anything is blended onto it.
// A failed allocation is returned as a null image for the caller to check.
QImage emptyOutputBitmap(int width, int height) {
  QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
  if (bitmap.isNull()) return bitmap;
  bitmap.fill(Qt::transparent);
  bitmap.setColorSpace(createSRGBColorSpace());
  return bitmap;
}

// An enabled watermark without presets draws nothing and so counts as inactive.
bool watermarkActive(const annotation::WatermarkRenderState& watermark) {
  return watermark.enabled && !watermark.presets.isEmpty();
}

// Presence alone decides. Long inputs with a null image still take the long path and end in a null
// result, with no fallback to the desktop snapshot.
bool longEditingActive(const FinalImageInputs& inputs) { return inputs.longEditing.has_value(); }

bool anyCornerRadius(const std::vector<double>& radii) {
  for (double r : radii) {
    if (r > 0) return true;
  }
  return false;
}

// The output shape is y up with its origin at the bitmap's bottom-left; a
// QImage's rows run downwards. This is the one place that flip happens.
std::optional<QPainterPath> outputClipPath(const SelectionShapeState& shape, int width, int height) {
  auto path = createOutputSelectionPath(shape, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (!path) return std::nullopt;
  // Maps y to height - y: in a bitmap 100 high, a point 30 above the bottom lands on row 70.
  const QTransform yUpToRows(1, 0, 0, -1, 0, height);
  QPainterPath clip = yUpToRows.map(annotation::toPainterPath(*path, Qt::OddEvenFill));
  clip.setFillRule(Qt::OddEvenFill);
  return clip;
}

// Draws the bitmap through the clip onto a transparent one of the same size, so pixels outside the
// shape end up transparent and edge pixels are partly covered.
QImage clipToShape(const QImage& bitmap, const QPainterPath& clip) {
  QImage masked = emptyOutputBitmap(bitmap.width(), bitmap.height());
  if (masked.isNull()) return {};
  QPainter p(&masked);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setClipPath(clip);
  p.drawImage(0, 0, bitmap);
  return masked;
}

// A removal that failed keeps the pixels it covers; the output is still made,
// and the user is told what was left in place.
void reportDrawing(const FinalImageInputs& inputs, const annotation::RenderReport& report) {
  for (const QString& line : report.logLines) vex::platform::logLine(line.toStdString());
  // The log lines are written in either case; messages for the user need a callback.
  if (!inputs.showDrawingMessage) return;
  for (const QString& message : report.messages) inputs.showDrawingMessage(message);
}

// Annotations with their own mapping, then the watermark with the
// selection's: they differ only on a whiteboard, whose items live in
// document points while the watermark belongs to the visible selection.
annotation::RenderReport drawOverlays(QImage& bitmap, const annotation::RenderSnapshot& snapshot,
                                      QPointF annotationOffset, double annotationScaleX, double annotationScaleY,
                                      QPointF watermarkOffset, double watermarkScaleX, double watermarkScaleY) {
  // With equal mappings a single pass draws items and watermark together.
  const bool sameMapping = annotationOffset == watermarkOffset && annotationScaleX == watermarkScaleX &&
                           annotationScaleY == watermarkScaleY;
  if (sameMapping) {
    return annotation::renderAnnotationsIntoImage(bitmap, snapshot, annotationOffset, annotationScaleX,
                                                  annotationScaleY);
  }
  // Otherwise two copies of the snapshot are drawn, one with the watermark off and one without
  // items. Items go first so the watermark lies over them, as the mapping is the sole difference
  // between the passes. The returned report is that of the item pass.
  annotation::RenderSnapshot itemsOnly = snapshot;
  itemsOnly.watermark.enabled = false;
  const annotation::RenderReport report =
      annotation::renderAnnotationsIntoImage(bitmap, itemsOnly, annotationOffset, annotationScaleX, annotationScaleY);
  if (watermarkActive(snapshot.watermark)) {
    annotation::RenderSnapshot watermarkOnly = snapshot;
    watermarkOnly.items.clear();
    annotation::renderAnnotationsIntoImage(bitmap, watermarkOnly, watermarkOffset, watermarkScaleX, watermarkScaleY);
  }
  return report;
}

// A stored path takes precedence; without one, the path is built from the shape. An open or
// degenerate path encloses no area to cut out.
bool irregularSelectionUsable(const SelectionShapeState& shape) {
  std::optional<VectorPath> path = shape.irregularPath;
  if (!path) path = createDisplayIrregularPath(shape);
  return path && pathIsClosedNonDegenerate(*path);
}

}  // namespace

// Cuts the selection out of the desktop snapshot without resampling. Parts beyond the snapshot are
// dropped, so the result can be smaller than the selection.
QImage copySelectionFromSnapshot(const QImage& snapshot, double snapshotScale, const PlaneRect& selectionViewRect,
                                 double viewHeight) {
  const PlaneRect rect = selectionViewRect.standardized();
  if (snapshot.isNull() || !selectionUsable(rect) || !(snapshotScale > 0) || !std::isfinite(snapshotScale)) return {};
  // An unknown view height is taken from the snapshot itself, assuming it covers the full height
  // of the view.
  if (!(viewHeight > 0)) viewHeight = snapshot.height() / snapshotScale;
  // View points are y up from the bottom of the view; snapshot rows start at the top.
  const double left = std::round(rect.x * snapshotScale);
  // With a view 100 high, scale 2 and a selection at y 10 of height 30, the rows run from 120 to
  // 180. Rounding the edges and not the size makes adjoining selections meet without a gap or
  // overlap.
  const double top = std::round((viewHeight - rect.y - rect.height) * snapshotScale);
  const double right = std::round((rect.x + rect.width) * snapshotScale);
  const double bottom = std::round((viewHeight - rect.y) * snapshotScale);
  const double x0 = std::max(0.0, left), y0 = std::max(0.0, top);
  const double x1 = std::min<double>(snapshot.width(), right), y1 = std::min<double>(snapshot.height(), bottom);
  // Written as negated comparisons so that NaN from odd coordinates is rejected along with areas
  // under one pixel.
  if (!(x1 - x0 >= 1) || !(y1 - y0 >= 1)) return {};
  QImage cut = snapshot.copy(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                             static_cast<int>(y1 - y0));
  cut.setDevicePixelRatio(1.0);
  return cut;
}

// Renders the part of the long document visible through viewRect. Areas the document does not
// reach stay transparent.
QImage copyLongEditingImageForViewRect(const LongEditingInputs& longEditing, const PlaneRect& selectionViewRect,
                                       const PlaneRect& viewRect) {
  const double p = longEditing.pixelsPerPoint;
  const PlaneRect r = viewRect.standardized();
  if (longEditing.image.isNull() || !(p > 0) || !std::isfinite(p) || !selectionUsable(r)) return {};
  // Rounded up so that a partly covered last pixel is kept: 100.3 points at 2 pixels per point
  // give 201.
  const double width = std::ceil(r.width * p), height = std::ceil(r.height * p);
  // The range is tested on the doubles first, because converting an oversized double to an integer
  // is undefined.
  if (!(width <= std::numeric_limits<int32_t>::max()) || !(height <= std::numeric_limits<int32_t>::max()) ||
      !pixelSizeFits(static_cast<int64_t>(width), static_cast<int64_t>(height))) {
    return {};
  }
  QImage bitmap = emptyOutputBitmap(static_cast<int>(width), static_cast<int>(height));
  if (bitmap.isNull()) return {};
  // The document's origin sits (r − selection + scroll) × p below-left of the
  // bitmap's origin, in y-up terms; rows run downwards, so its top edge is
  // measured from the bitmap's top.
  const double originX = -(r.x - selectionViewRect.x + longEditing.scrollOffset.x()) * p;
  // Example with p = 2, viewRect equal to the selection and a vertical scroll of 50: originYUp is
  // -100. A document 500 points high spans 1000 pixels, so in a bitmap 400 high its top edge lies
  // at 400 - (-100 + 1000) = -500.
  const double originYUp = -(r.y - selectionViewRect.y + longEditing.scrollOffset.y()) * p;
  const double documentWidth = longEditing.documentSize.width() * p;
  const double documentHeight = longEditing.documentSize.height() * p;
  const QRectF target(originX, height - (originYUp + documentHeight), documentWidth, documentHeight);
  QPainter painter(&bitmap);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The device pixel ratio is reset on a copy, leaving the caller's image as it was.
  QImage source = longEditing.image;
  source.setDevicePixelRatio(1.0);
  painter.drawImage(target, source);
  painter.end();
  return bitmap;
}

// Sources in order of preference: the visible part of a long document, an image already supplied
// for the selection, and finally a cut from the desktop snapshot. createFinalArtifact relies on
// the second to avoid cutting twice.
QImage captureCurrentSelectionImage(const FinalImageInputs& inputs) {
  const PlaneRect selection = inputs.shape.selectedRect.standardized();
  if (!selectionUsable(selection)) return {};
  if (inputs.longEditing && !inputs.longEditing->image.isNull() && inputs.longEditing->pixelsPerPoint > 0) {
    return copyLongEditingImageForViewRect(*inputs.longEditing, selection, selection);
  }
  if (!inputs.selectionImage.isNull()) return inputs.selectionImage;
  return copySelectionFromSnapshot(inputs.desktopSnapshot, inputs.snapshotScale, selection, inputs.shape.viewHeight);
}

// A supplied renderer replaces the built-in drawing. If framing yields a null image, the unframed
// one is returned, so a frame problem does not lose the capture.
QImage applyDeviceShell(const QImage& image, int64_t shellStyle, const DeviceShellRenderer& renderer) {
  if (image.isNull()) return {};
  if (shellStyle <= 0 || shellStyle >= kDeviceShellStyleCount || image.width() == 0 || image.height() == 0) {
    return image;
  }
  QImage framed = renderer ? renderer(image, shellStyle) : applyDeviceShell(image, shellStyle);
  return framed.isNull() ? image : framed;
}

QImage createFinalImage(const FinalImageInputs& inputs) {
  if (longEditingActive(inputs)) return createFinalLongEditingImage(inputs);
  const SelectionShapeState& shape = inputs.shape;
  const int64_t mode = shape.currentMode;
  if (mode == modeNumber(CaptureMode::Irregular) && !irregularSelectionUsable(shape)) return {};

  const QImage selectionImage = captureCurrentSelectionImage(inputs);
  if (selectionImage.isNull()) return {};

  const bool hasAnnotations = !inputs.annotations.items.isEmpty();
  const bool hasWatermark = watermarkActive(inputs.annotations.watermark);
  const bool shapedMode = mode == modeNumber(CaptureMode::Fixed) || mode == modeNumber(CaptureMode::Irregular);
  // Corner radii count just in the Rect and Delay modes here; Fixed and Irregular are clipped
  // regardless.
  const bool roundedRect = anyCornerRadius(shape.cornerRadii) &&
                           (mode == modeNumber(CaptureMode::Rect) || mode == modeNumber(CaptureMode::Delay));
  // Nothing to draw or clip, so the pixels skip the conversion to 8 bits and, without a frame, are
  // returned in their source format.
  if (!hasAnnotations && !hasWatermark && !shapedMode && !roundedRect) {
    return applyDeviceShell(selectionImage, inputs.shellStyle, inputs.deviceShell);
  }

  const PlaneRect selection = shape.selectedRect.standardized();
  const int w = selectionImage.width(), h = selectionImage.height();
  if (!pixelSizeFits(w, h)) return {};
  // Taken from the real pixel size, since rounding the cut can shift it from the nominal scale:
  // 201 pixels for 100.4 points give about 2.002. Drawing then still lines up with both edges.
  const double sx = w / selection.width, sy = h / selection.height;
  const QPointF selectionOrigin(selection.x, selection.y);

  QPointF annotationOffset = selectionOrigin;
  double annotationScaleX = sx, annotationScaleY = sy;
  // Whiteboard items are stored in document points, so their origin is converted and the zoom
  // multiplied in: sx = 2 at a whiteboard scale of 1.5 gives 3. The watermark keeps the plain
  // selection mapping.
  if (inputs.whiteboard) {
    const PlanePoint documentOrigin =
        annotation::whiteboardDocumentPointForViewPoint(*inputs.whiteboard, PlanePoint{selection.x, selection.y});
    annotationOffset = QPointF(documentOrigin.x, documentOrigin.y);
    annotationScaleX = sx * inputs.whiteboard->scale;
    annotationScaleY = sy * inputs.whiteboard->scale;
  }

  // A shape that gives no path fails the whole output, so an unclipped picture is not delivered in
  // its place.
  const auto clip = outputClipPath(shape, w, h);
  if (!clip) return {};

  QImage bitmap = outputBitmap(selectionImage);
  if (bitmap.isNull()) return {};
  if (hasAnnotations || hasWatermark) {
    // Works on a copy because the selected rectangle and watermark area are replaced with the
    // current selection.
    annotation::RenderSnapshot snapshot = inputs.annotations;
    snapshot.selectedRect = QRectF(selection.x, selection.y, selection.width, selection.height);
    snapshot.watermark.area = snapshot.selectedRect;
    reportDrawing(inputs, drawOverlays(bitmap, snapshot, annotationOffset, annotationScaleX, annotationScaleY,
                                       selectionOrigin, sx, sy));
  }
  QImage masked = clipToShape(bitmap, *clip);
  if (masked.isNull()) return {};
  // The frame comes after the clip; the other way round, the selection's shape would cut into the
  // frame.
  return applyDeviceShell(masked, inputs.shellStyle, inputs.deviceShell);
}

// Output covers the whole document at its own pixel size, not just the part scrolled into view.
QImage createFinalLongEditingImage(const FinalImageInputs& inputs) {
  if (!inputs.longEditing) return {};
  const LongEditingInputs& longEditing = *inputs.longEditing;
  const double p = longEditing.pixelsPerPoint;
  if (longEditing.image.isNull() || !(p > 0) || !std::isfinite(p)) return {};
  if (!pixelSizeFits(longEditing.image.width(), longEditing.image.height())) return {};

  QImage bitmap = outputBitmap(longEditing.image);
  if (bitmap.isNull()) return {};
  const PlaneRect selection = inputs.shape.selectedRect.standardized();
  // The view point where the document starts: a selection at x 100 scrolled by 30 puts it at 70.
  // Items are placed relative to it, so scrolling does not move them within the output.
  const QPointF offset(selection.x - longEditing.scrollOffset.x(), selection.y - longEditing.scrollOffset.y());
  annotation::RenderSnapshot snapshot = inputs.annotations;
  // The watermark spans the whole document, placed where the document starts.
  snapshot.selectedRect = QRectF(offset, longEditing.documentSize);
  snapshot.watermark.area = snapshot.selectedRect;
  if (!snapshot.items.isEmpty() || watermarkActive(snapshot.watermark)) {
    reportDrawing(inputs, annotation::renderAnnotationsIntoImage(bitmap, snapshot, offset, p, p));
  }

  // Ordinary long captures, and pinned ones that began as long captures, are rectangular and need
  // no clip.
  if (!inputs.editingPinnedArtifact || inputs.editableOriginalCaptureMode == modeNumber(CaptureMode::Long)) {
    return applyDeviceShell(bitmap, inputs.shellStyle, inputs.deviceShell);
  }
  // A re-edited rectangle, freehand or polygon capture keeps its shape.
  const auto clip = outputClipPath(inputs.shape, bitmap.width(), bitmap.height());
  if (!clip) return {};
  QImage masked = clipToShape(bitmap, *clip);
  if (masked.isNull()) return {};
  return applyDeviceShell(masked, inputs.shellStyle, inputs.deviceShell);
}

// A watermark alone does not set the annotation flag. Corner radii mark the selection as shaped in
// every mode here, whereas createFinalImage applies them by mode.
uint32_t finalArtifactFlags(const FinalImageInputs& inputs, int64_t automationOutput) {
  uint32_t flags = 0;
  if (inputs.longEditing) {
    if (inputs.longEditing->horizontal) flags |= kArtifactFlagHorizontalLongCapture;
  } else {
    flags |= kArtifactFlagRegionCapture;
  }
  if (!inputs.annotations.items.isEmpty()) flags |= kArtifactFlagHasAnnotations;
  const int64_t mode = inputs.shape.currentMode;
  if (mode == modeNumber(CaptureMode::Irregular) || mode == modeNumber(CaptureMode::Fixed) ||
      anyCornerRadius(inputs.shape.cornerRadii)) {
    flags |= kArtifactFlagShapedSelection;
  }
  if (automationOutput != 0) flags |= kArtifactFlagAutomationOutput;
  return flags;
}

// A re-edited pin keeps the mode it was first captured in, which takes precedence over long
// editing. A whiteboard is recorded as Rect, and a mode that does not fit into int8 becomes -1
// instead of wrapping to another mode's number.
int8_t finalArtifactCaptureMode(const FinalImageInputs& inputs) {
  if (inputs.editingPinnedArtifact) return inputs.editableOriginalCaptureMode;
  if (inputs.longEditing) return static_cast<int8_t>(modeNumber(CaptureMode::Long));
  const int64_t mode = inputs.shape.currentMode;
  if (mode == modeNumber(CaptureMode::Whiteboard)) return static_cast<int8_t>(modeNumber(CaptureMode::Rect));
  if (mode < std::numeric_limits<int8_t>::min() || mode > std::numeric_limits<int8_t>::max()) return -1;
  return static_cast<int8_t>(mode);
}

VexmoraCaptureArtifact::Pointer createFinalArtifact(const FinalImageInputs& inputs,
                                                    const FinalArtifactInputs& artifactInputs) {
  // The selection is read once: the finished image is composed from the same pixels.
  const QImage source = inputs.longEditing ? inputs.longEditing->image : captureCurrentSelectionImage(inputs);
  if (source.isNull()) return nullptr;

  QImage finished;
  if (inputs.longEditing) {
    finished = createFinalImage(inputs);
  } else {
    // Passing the cut back in through a copy of the inputs makes createFinalImage start from these
    // exact pixels.
    FinalImageInputs reuse = inputs;
    reuse.selectionImage = source;
    finished = createFinalImage(reuse);
  }
  if (finished.isNull()) return nullptr;

  const uint32_t flags = finalArtifactFlags(inputs, artifactInputs.automationOutput);
  const int8_t mode = finalArtifactCaptureMode(inputs);
  const uint8_t sourceKind = inputs.longEditing ? 2 : 1;
  const PlaneRect selection = inputs.shape.selectedRect.standardized();
  // Position and size are in points and describe the selection, so they do not grow with a device
  // frame or match the pixel size of the finished image.
  const QRectF sourceRect(artifactInputs.windowOrigin.x() + selection.x, artifactInputs.windowOrigin.y() + selection.y,
                          selection.width, selection.height);
  auto artifact = VexmoraCaptureArtifact::initWithImage(finished, sourceKind, mode, sourceRect, flags);
  if (!artifact) return nullptr;

  // Without an editable state (an item that does not serialise) the capture
  // is still delivered, just not re-editable later.
  if (artifactInputs.editableState) {
    const bool horizontal = inputs.longEditing && inputs.longEditing->horizontal;
    // Stores the source without annotations, watermark or frame, so a later edit can start from
    // plain pixels. If this step fails no artifact is returned, unlike the case without an
    // editable state.
    if (!artifact->configureEditableSourceImage(source, artifactInputs.editableState,
                                                QSizeF(selection.width, selection.height), mode, horizontal)) {
      return nullptr;
    }
  }
  return artifact;
}

}  // namespace vex::capture
