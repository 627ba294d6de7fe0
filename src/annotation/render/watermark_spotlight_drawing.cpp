/*
 * Paints the active watermark and the spotlight's mask and borders in render units whose y axis
 * points up, so text and images are flipped before they are drawn. The watermark path picks a
 * preset, measures one box and repeats it at each origin the layout returns. Both spotlight passes
 * take their holes from the same shape list, so mask and borders agree on the geometry. Only the
 * border pass needs a scratch image; it borrows the snapshot's when that is free and makes its own
 * otherwise.
 */
#include "annotation/render/watermark_spotlight_drawing.h"

#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <cmath>
#include <cstring>
#include <mutex>

#include "annotation/render/shape_primitives.h"
#include "annotation/render/text_fonts.h"
#include "annotation/render/vector_path_painter.h"

namespace vex::annotation {

// Bits above the low 16 are dropped before the range test: 0x10001 gives 1, while 0 and 512 both
// give 256, the bottom-right cell alone.
uint32_t effectiveWatermarkPositions(uint64_t positions) {
  const uint32_t low = static_cast<uint32_t>(positions & 0xFFFF);
  return (low >= 1 && low <= 511) ? low : 256;
}

WatermarkBoxLayout layoutWatermarkBoxes(uint32_t positions, double W, double H, double bw, double bh, double k,
                                        bool image) {
  WatermarkBoxLayout layout;
  const double m = 16 * k;
  if (positions == 511) {
    // A tile steps by its own size plus a gap, and the floor of 1 keeps both loops advancing. Only
    // a tile's origin is tested against W and H, so the last column and row may run over the edge.
    const double sx = std::max(bw + 72 * k, 1.0);
    const double sy = std::max(bh + (image ? 56 : 54) * k, 1.0);
    for (double y = m; y < H; y += sy) {
      for (double x = m; x < W; x += sx) {
        // Bounds the drawing work; tiles are laid row by row from the bottom, so the cap cuts off
        // upper rows first.
        if (layout.origins.size() >= 300) return layout;
        layout.origins.append({x, y});
      }
    }
    return layout;
  }
  // Bits run left to right from the top row: bit 5 is row 1, column 2, the middle right. With W =
  // 400, bw = 100 and k = 1 its x is 400 - 16 - 100 = 284.
  for (int i = 0; i < 9; ++i) {
    if (!(positions & (1u << i))) continue;
    const int row = i / 3, column = i % 3;
    // The lower bound m holds a box that is too large at the left and bottom margins, so it spills
    // over to the right and top instead.
    const double x = column == 0 ? m : column == 1 ? std::max(m, (W - bw) / 2) : std::max(m, W - m - bw);
    const double y = row == 0 ? std::max(m, H - m - bh) : row == 1 ? std::max(m, (H - bh) / 2) : m;
    layout.origins.append({x, y});
  }
  return layout;
}

// The result points into wm.presets, so it is valid only while that list lives unchanged. The
// emptiness test must come first, since the clamp needs size() - 1 to be at least 0.
const VexmoraWatermarkPreset* drawnWatermarkPreset(const WatermarkRenderState& wm) {
  if (!wm.enabled || wm.presets.isEmpty()) return nullptr;
  return &wm.presets[std::clamp<qint64>(wm.activeIndex, 0, wm.presets.size() - 1)];
}

void drawActiveWatermark(QPainter& p, const RenderMapping& m, const WatermarkRenderState& wm) {
  const VexmoraWatermarkPreset* drawn = drawnWatermarkPreset(wm);
  if (!drawn || wm.area.width() < 2 || wm.area.height() < 2) return;
  const VexmoraWatermarkPreset& preset = *drawn;
  const double W = wm.area.width() * m.scaleX;
  const double H = wm.area.height() * m.scaleY;
  if (W <= 1 || H <= 1) return;
  // The smaller axis scale sizes both directions, so boxes keep their proportions when scaleX and
  // scaleY differ.
  const double k = std::max(std::min(m.scaleX, m.scaleY), 0.1);
  const double margin = 16 * k;
  const QPointF origin = m.renderPoint(wm.area.topLeft());
  const uint32_t positions = effectiveWatermarkPositions(preset.positions);
  p.save();
  // Multiplies the painter's current opacity rather than replacing it. A preset value outside
  // 0..1, or NaN, fails the test and counts as 0.35.
  p.setOpacity(p.opacity() * ((preset.opacity >= 0 && preset.opacity <= 1) ? preset.opacity : 0.35));
  if (preset.kind == vex::annotation::kWatermarkKindImage) {
    const QImage image = wm.images.value(preset.identifier);
    if (!image.isNull() && image.width() > 0 && image.height() > 0) {
      // The image box is a square capped at 42% of the shorter side: with k and scale 1 on a 400 x
      // 100 area, min(64, 42) gives 42.
      const double d = std::max(std::min(64 * k * wm.scale, 0.42 * std::min(W, H)), 1.0);
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      for (const QPointF& at : layoutWatermarkBoxes(positions, W, H, d, d, k, true).origins) {
        p.save();
        // Moves to the box's top edge before the flip, so that the image, drawn downwards from
        // there, fills the box upright.
        p.translate(origin + at + QPointF(0, d));
        p.scale(1, -1);
        p.drawImage(QRectF(0, 0, d, d), image);
        p.restore();
      }
    }
  } else {
    const QString text = preset.text.isEmpty() ? QStringLiteral("Vexmora") : preset.text;
    QFont font = emphasizedSystemFont(std::max(10 * k * wm.scale, 1.0));
    QFontMetricsF metrics(font, const_cast<QPaintDevice*>(referenceTextDevice()));
    double w = metrics.horizontalAdvance(text);
    // Text wider than the area less both margins is shrunk in proportion: 336 wide with 168
    // available halves the font size, though never below 1. It is then measured again, because the
    // layout needs the real width and height at the new size.
    if (W > 2 * margin && w > W - 2 * margin) {
      const double size = std::max(std::max(10 * k * wm.scale, 1.0) * (W - 2 * margin) / w, 1.0);
      font = emphasizedSystemFont(size);
      metrics = QFontMetricsF(font, const_cast<QPaintDevice*>(referenceTextDevice()));
      w = metrics.horizontalAdvance(text);
    }
    const double t = std::max(metrics.ascent() + metrics.descent() + metrics.leading(), 1.0);
    const QFont device_font = fontForDevice(font, p.device());
    p.setFont(device_font);
    p.setPen(Qt::white);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const QPointF& at : layoutWatermarkBoxes(positions, W, H, w, t, k, false).origins) {
      p.save();
      p.translate(origin + at);
      p.scale(1, -1);
      // The flip makes negative y point up, so the baseline sits one descent above the box's
      // bottom and descenders stay inside the box.
      p.drawText(QPointF(0, -metrics.descent()), text);
      p.restore();
    }
  }
  p.restore();
}

// Keeps the items' order and puts the spotlight being dragged last; the border pass relies on this
// order when it picks its colour.
QList<SpotlightShape> spotlightShapes(const RenderSnapshot& snapshot, const QList<AnnotationItem>& items,
                                     bool includeActive) {
  QList<SpotlightShape> shapes;
  for (const AnnotationValue& item : items) {
    if (!isSpotlightKind(item.kind)) continue;
    // Relies on every spotlight kind carrying a frame body.
    const FrameBody& frame = *item.frame();
    SpotlightShape shape;
    shape.ellipse = item.kind == AnnotationKind::SpotlightEllipse;
    shape.start = frame.start.value_or(QPointF());
    shape.end = frame.end.value_or(QPointF());
    shape.radii = normalizedCornerRadii(frame);
    shape.strokeWidth = strokeWidthOr(item, 3.0);
    shape.color = colorValue(item);
    shapes.append(shape);
  }
  const int tool = snapshot.tools.activeTool;
  // The dragged spotlight is not an item yet, so its corners, width and colour come from the
  // current tool settings, with one radius for all four corners.
  if (includeActive && snapshot.live.isAnnotating && (tool == kToolSpotlightRect || tool == kToolSpotlightEllipse)) {
    SpotlightShape shape;
    shape.ellipse = tool == kToolSpotlightEllipse;
    shape.start = snapshot.live.annotationStartPoint;
    shape.end = snapshot.live.annotationCurrentPoint;
    const double r = snapshot.tools.frameCornerRadius;
    shape.radii = {r, r, r, r};
    shape.strokeWidth = snapshot.tools.frameStrokeWidth;
    shape.color = snapshot.tools.annotationColor;
    shapes.append(shape);
  }
  return shapes;
}

namespace {

QPainterPath holePath(const SpotlightShape& shape, const RenderMapping& m) {
  const QRectF rect = m.renderRect(rectFromPoints(shape.start, shape.end));
  if (shape.ellipse) {
    QPainterPath path;
    path.addEllipse(rect);
    return path;
  }
  return toPainterPath(roundedRectPathWithRadii(shape.radii, rect, m.scaleX, m.scaleY));
}

// Clearing needs its own layer: clearing on the output itself would punch holes into the capture.
// The layer is the size of the target device; only the part under `content`
// (render units) is drawn, composited and cleared again afterwards, so a kept
// layer is transparent whenever it is not in use.
class OffscreenLayer {
 public:
  OffscreenLayer(QPainter& target, const QRectF& content, QImage* kept) : target_(target) {
    const QPaintDevice* device = target.device();
    const double ratio = device->devicePixelRatioF();
    const QSize size(static_cast<int>(device->width() * ratio), static_cast<int>(device->height() * ratio));
    image_ = kept ? kept : &own_;
    // A kept image that still fits is reused without clearing, which relies on composite() having
    // wiped what the previous drawing used.
    if (image_->size() != size || image_->format() != QImage::Format_ARGB32_Premultiplied) {
      *image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
      image_->fill(Qt::transparent);
    }
    image_->setDevicePixelRatio(ratio);
    const QRectF physical = target.worldTransform().mapRect(content);
    // The rectangle is in physical pixels, widened by 2 for antialiased edges and cropped to the
    // image: at ratio 2, logical 10..20 becomes 20..40 and then 18..42.
    used_ = QRectF(physical.topLeft() * ratio, physical.size() * ratio).toAlignedRect().adjusted(-2, -2, 2, 2) &
            image_->rect();
    ratio_ = ratio;
    painter_.begin(image_);
    // Set before the world transform because it is in device coordinates. It also keeps paint
    // inside used_, the only part composite() clears; paint outside would show up in a later
    // drawing.
    painter_.setClipRect(QRectF(QPointF(used_.topLeft()) / ratio, QSizeF(used_.size()) / ratio));
    painter_.setWorldTransform(target.worldTransform());
    painter_.setRenderHint(QPainter::Antialiasing, true);
  }
  QPainter& painter() { return painter_; }
  void composite() {
    // The painter has to let go of the image before its pixels are drawn and overwritten. After
    // this the layer can't be painted on again.
    painter_.end();
    if (used_.isEmpty()) return;
    target_.save();
    // The layer's pixels already include the world transform, so applying it again would misplace
    // them.
    target_.resetTransform();
    target_.setOpacity(1.0);
    target_.drawImage(QRectF(QPointF(used_.topLeft()) / ratio_, QSizeF(used_.size()) / ratio_), *image_,
                      QRectF(used_));
    target_.restore();
    if (image_ == &own_) return;
    // QRect's bottom() is the last row inside, hence <=. Each premultiplied ARGB pixel takes 4
    // bytes, and all zeros is transparent.
    for (int y = used_.top(); y <= used_.bottom(); ++y) {
      std::memset(image_->scanLine(y) + static_cast<size_t>(used_.left()) * 4, 0, static_cast<size_t>(used_.width()) * 4);
    }
  }

 private:
  QPainter& target_;
  QImage own_;
  QImage* image_ = nullptr;
  QRect used_;
  double ratio_ = 1.0;
  // Declared after own_ so that it is destroyed first, while the image it paints on still exists.
  QPainter painter_;
};

// The kept layer when this drawing may use it.
class KeptBorderLayer {
 public:
  explicit KeptBorderLayer(const std::shared_ptr<SpotlightBorderLayer>& layer) : layer_(layer.get()) {
    // Never waits: if another drawing holds the mutex, border() returns null and the caller's
    // layer falls back to its own image.
    if (layer_) lock_ = std::unique_lock(layer_->mutex, std::try_to_lock);
  }
  QImage* border() { return lock_.owns_lock() ? &layer_->border : nullptr; }

 private:
  // Not owned; the snapshot's shared pointer must outlive this object.
  SpotlightBorderLayer* layer_;
  std::unique_lock<std::mutex> lock_;
};

}  // namespace

void drawSpotlightMask(QPainter& p, const RenderMapping& m, const RenderSnapshot& snapshot,
                       const QList<AnnotationItem>& items, double opacity,
                       bool includeActive) {
  // The working area less every hole, filled once: the same pixels as
  // darkening the area and clearing the holes in a layer of its own, without a
  // full-screen layer to fill, composite and clear on each redraw.
  QPainterPath holes;
  // Winding fill joins overlapping holes; with odd-even fill their overlap would be dark again.
  holes.setFillRule(Qt::WindingFill);
  for (const SpotlightShape& shape : spotlightShapes(snapshot, items, includeActive)) holes.addPath(holePath(shape, m));
  QPainterPath darkened;
  darkened.addRect(m.renderRect(snapshot.workingRect));
  if (!holes.isEmpty()) darkened = darkened.subtracted(holes);
  p.save();
  p.setOpacity(1.0);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The mask's strength is carried by the colour's alpha alone, as the painter's own opacity was
  // set to 1 above.
  p.fillPath(darkened, QColor::fromRgbF(0, 0, 0, opacity));
  p.restore();
}

// Returns false, with target untouched, when there is nothing to stroke, so callers can tell
// whether a border was added.
bool addStrokedOutline(QPainterPath& target, const QPainterPath& source, double width) {
  if (source.isEmpty() || width <= 0) return false;
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(Qt::FlatCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  stroker.setMiterLimit(10);
  const QPainterPath outline = stroker.createStroke(source);
  if (outline.isEmpty()) return false;
  target.addPath(outline);
  return true;
}

void drawSpotlightOuterBorder(QPainter& p, const RenderMapping& m, const RenderSnapshot& snapshot,
                              const QList<AnnotationItem>& items, bool includeActive) {
  QPainterPath holes, borders;
  holes.setFillRule(Qt::WindingFill);
  borders.setFillRule(Qt::WindingFill);
  uint32_t color = snapshot.tools.annotationColor;
  bool any = false;
  for (const SpotlightShape& shape : spotlightShapes(snapshot, items, includeActive)) {
    const QPainterPath hole = holePath(shape, m);
    holes.addPath(hole);
    // The stroke is centred on the hole's edge and its inner half is cleared later, so it is made
    // twice as wide: width 3 at scale 1 strokes 6 and leaves 3 outside.
    if (addStrokedOutline(borders, hole, 2 * m.s() * shape.strokeWidth)) {
      // All borders are filled in one go with one colour, that of the last shape that produced an
      // outline.
      color = shape.color;
      any = true;
    }
  }
  if (!any) return;
  // Must be declared before the layer, so that the lock is released only after the layer is done
  // with the kept image.
  KeptBorderLayer kept(snapshot.spotlightBorderLayer);
  OffscreenLayer layer(p, borders.boundingRect(), kept.border());
  QPainter& lp = layer.painter();
  lp.fillPath(borders, colorFromARGB(color));
  lp.setCompositionMode(QPainter::CompositionMode_Clear);
  // Clears every hole after all borders are painted, so a border that crosses a neighbouring hole
  // is removed there too and overlapping spotlights get one common outline.
  lp.fillPath(holes, Qt::black);
  layer.composite();
}

}  // namespace vex::annotation
