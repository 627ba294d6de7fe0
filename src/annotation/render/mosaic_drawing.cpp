/*
 * Draws mosaic and smart-removal items and applies them to 32-bit pixels. drawMosaicItem shows
 * part of a ready preview image through the item's shape, while drawPatternMosaicItem paints
 * generated cells and can keep the result in a PatternMosaicCache. applyMosaicAnnotations
 * pixelates the blocks of a bitmap under a coverage mask, and applySmartRemovalAnnotations fills
 * masked holes in it. Item points pass through RenderMapping into y-up render space, but image
 * rows run from the top down, so both pixel passes flip y with the bitmap's height.
 */
#include "annotation/render/mosaic_drawing.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <mutex>
#include <cmath>
#include <cstring>

#include "annotation/geometry/mosaic_pixels.h"
#include "annotation/geometry/smart_removal_engine.h"
#include "annotation/model/annotation_codec.h"

namespace vex::annotation {

// This message reports a bitmap that cannot be processed at all; the next two report a single item
// whose fill failed.
QString smartRemovalRegionTooLargeMessage() { return QStringLiteral("智能擦除失败：处理区域过大"); }
QString smartRemovalMaskTooLargeMessage() { return QStringLiteral("智能擦除失败：遮罩区域过大"); }
QString smartRemovalNoSurroundingsMessage() { return QStringLiteral("智能擦除失败：缺少有效周边像素"); }

namespace {
// Any mode other than "rect" is handled as a brush stroke.
bool isBox(const MosaicBody& body) { return body.mode == QStringLiteral("rect"); }

// A body without points yields a shared empty list, so callers need only one empty() test. The
// list is static because a reference to it is returned.
const PointList& pointsOf(const MosaicBody& body) {
  static const PointList none;
  return body.points ? *body.points : none;
}

// Needs at least one point. A single point has no segment to stroke, so it becomes an ellipse
// scaled separately on each axis; longer strokes use the one width factor m.s().
QPainterPath strokeShape(const std::vector<QPointF>& points, double d, const RenderMapping& m) {
  QPainterPath shape;
  if (points.size() == 1) {
    shape.addEllipse(m.renderPoint(points[0]), d * m.scaleX / 2, d * m.scaleY / 2);
    return shape;
  }
  QPainterPath line;
  line.moveTo(m.renderPoint(points[0]));
  for (size_t i = 1; i < points.size(); ++i) line.lineTo(m.renderPoint(points[i]));
  QPainterPathStroker stroker;
  stroker.setWidth(d * m.s());
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  shape = stroker.createStroke(line);
  // Winding fill keeps the places where a stroke crosses itself covered; the odd-even rule would
  // open holes there.
  shape.setFillRule(Qt::WindingFill);
  return shape;
}

// A box clips as a rectangle: the raster engine keeps rectangle clips cheap,
// while a path clip turns every later fill into masked spans.
void clipToShape(QPainter& p, const MosaicBody& body, const QPainterPath& shape, const RenderMapping& m, bool cover) {
  if (isBox(body)) {
    const PointList& points = pointsOf(body);
    // Both points are read unchecked. Callers must get a shape from mosaicItemShape first, which
    // returns nothing for a box with fewer than two points.
    QRectF rect = rectFromPoints(points[0], points[1]);
    // Must match the growth in mosaicItemShape, or the clip and the shape would disagree.
    if (cover) rect.adjust(-4, -4, 4, 4);
    p.setClipRect(m.renderRect(rect), Qt::IntersectClip);
  } else {
    p.setClipPath(shape, Qt::IntersectClip);
  }
}

// The painter is y-up, so a plain drawImage would turn the picture upside down. The origin moves
// to the edge with the largest y and the axis is flipped: for a rect with top 10 and height 50,
// the first image row lands at y 60 and the last ends at y 10.
void drawImageUpright(QPainter& p, const QRectF& rect, const QImage& image) {
  p.save();
  p.translate(rect.left(), rect.top() + rect.height());
  p.scale(1, -1);
  p.drawImage(QRectF(0, 0, rect.width(), rect.height()), image);
  p.restore();
}
}  // namespace

// Returns nothing for an item without a mosaic body, without points, or a box with a single point;
// callers then skip the item. `cover` asks for the enlarged shape that smart removal uses.
std::optional<QPainterPath> mosaicItemShape(const AnnotationValue& item, const RenderMapping& m, bool cover) {
  const MosaicBody* body = item.mosaic();
  if (!body) return std::nullopt;
  const PointList& points = pointsOf(*body);
  if (points.empty()) return std::nullopt;
  if (isBox(*body)) {
    if (points.size() < 2) return std::nullopt;
    QRectF rect = rectFromPoints(points[0], points[1]);
    if (cover) rect.adjust(-4, -4, 4, 4);
    QPainterPath shape;
    shape.addRect(m.renderRect(rect));
    return shape;
  }
  double d = body->brushDiameter.value_or(12);
  if (cover) {
    // The enlarged diameter never falls below 20: 11 gives 20, 12 gives 20 and 30 gives 38. A
    // missing diameter counts as 12 and so gives 20 too.
    d = d < 12 ? 20 : d + 8;
  } else {
    d = std::max(d, 12.0);
  }
  return strokeShape(points, d, m);
}

// The result stays in item coordinates, unmapped, because the pattern grid is derived from its
// size and must not change with the output scale.
std::optional<QRectF> mosaicPatternArea(const AnnotationValue& item) {
  const MosaicBody* body = item.mosaic();
  if (!body) return std::nullopt;
  const PointList& points = pointsOf(*body);
  if (points.empty()) return std::nullopt;
  if (isBox(*body)) {
    if (points.size() < 2) return std::nullopt;
    return rectFromPoints(points[0], points[1]);
  }
  const double d = std::max(body->brushDiameter.value_or(12), 12.0);
  QRectF bounds(points[0], points[0]);
  for (const QPointF& pt : points) bounds |= QRectF(pt, pt);
  return bounds.adjusted(-d / 2, -d / 2, d / 2, d / 2);
}

void drawMosaicItem(QPainter& p, const RenderMapping& m, const AnnotationValue& item, const PreviewImages& previews,
                    const QRectF& selectedRect) {
  const bool smart = item.kind == AnnotationKind::SmartRemoval;
  const QImage& image = smart ? previews.smartRemovalPreviewImage : previews.mosaicPreviewImage;
  // Without a preview image of the item's kind nothing is drawn.
  if (image.isNull()) return;
  const auto shape = mosaicItemShape(item, m, smart);
  if (!shape) return;
  const QRectF& preview_rect = previews.mosaicPreviewSelectionRect;
  // The preview's own rectangle places the image only when both sides are at least 2; a rectangle
  // of 1 by 300 falls back to the selection.
  const QRectF covered =
      (preview_rect.width() >= 2 && preview_rect.height() >= 2) ? preview_rect : selectedRect;
  const QPointF content_offset = smart ? previews.smartRemovalPreviewContentOffset : previews.mosaicPreviewContentOffset;
  const QRectF target = m.renderRect(covered).translated(content_offset.x() * m.scaleX, content_offset.y() * m.scaleY);
  p.save();
  // The whole preview is drawn, so this clip is what limits it to the item. The surrounding save
  // and restore keep it from affecting later items.
  clipToShape(p, *item.mosaic(), *shape, m, smart);
  // Without smoothing, neighbouring preview pixels are not blended when the image is scaled, and
  // mosaic blocks keep hard edges.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  drawImageUpright(p, target, image);
  p.restore();
}

namespace {

// Cells sit relative to the area's origin; the ground covers `ground` (at least the area).
void paintPatternCells(QPainter& p, const RenderMapping& m, const QRectF& area, const QRectF& ground, int pattern,
                       const std::vector<MosaicPatternCell>& cells) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.fillRect(m.renderRect(ground), QColor(kMosaicGroundColor.r, kMosaicGroundColor.g, kMosaicGroundColor.b));
  // Corner count of the regular polygons: 3, 4 and 5 for patterns 1, 2 and 3. The other patterns
  // do not use it.
  const int n = pattern == 1 ? 3 : pattern == 2 ? 4 : 5;
  for (const MosaicPatternCell& cell : cells) {
    const MosaicRgb rgb = mosaicPaletteColor(cell.colorIndex);
    p.setBrush(QColor(rgb.r, rgb.g, rgb.b));
    // The centre is a position and goes through renderPoint; the corner offsets below are
    // distances and are only scaled.
    const QPointF centre = m.renderPoint(QPointF(area.left() + cell.x, area.top() + cell.y));
    if (pattern <= 3) {
      QPolygonF polygon;
      for (int k = 0; k < n; ++k) {
        // The first corner sits at the cell's rotation minus 90 degrees and the others follow at
        // equal steps. Unrotated, pattern 2 has corners at -90, 0, 90 and 180 degrees.
        const double a = k * 2 * M_PI / n + cell.rotation - M_PI / 2;
        polygon << centre + QPointF(std::cos(a) * cell.w / 2 * m.scaleX, std::sin(a) * cell.h / 2 * m.scaleY);
      }
      p.drawPolygon(polygon);
    } else if (pattern == 4) {
      QPolygonF polygon;
      // Pattern 4 is a rectangle. Its corners are turned in item units and scaled afterwards, so
      // unequal axis scales stretch the turned shape as a whole.
      const double c = std::cos(cell.rotation), s = std::sin(cell.rotation);
      for (QPointF corner : {QPointF(-cell.w / 2, -cell.h / 2), QPointF(cell.w / 2, -cell.h / 2),
                             QPointF(cell.w / 2, cell.h / 2), QPointF(-cell.w / 2, cell.h / 2)}) {
        const QPointF turned(corner.x() * c - corner.y() * s, corner.x() * s + corner.y() * c);
        polygon << centre + QPointF(turned.x() * m.scaleX, turned.y() * m.scaleY);
      }
      p.drawPolygon(polygon);
    } else {
      // Ellipses ignore the cell's rotation.
      p.drawEllipse(centre, cell.w * m.scaleX / 2, cell.h * m.scaleY / 2);
    }
  }
}

}  // namespace

// A hit moves the entry to the end, so the list runs from least to most recently used and insert
// can evict from the front. A null image means a miss. The lock is needed even for lookups because
// they reorder the list.
QImage PatternMosaicCache::find(const QString& key) {
  std::lock_guard lock(mutex_);
  for (qsizetype i = 0; i < entries_.size(); ++i) {
    if (entries_[i].key == key) {
      Entry entry = entries_.takeAt(i);
      entries_.append(entry);
      return entry.image;
    }
  }
  return {};
}

qsizetype PatternMosaicCache::entryCount() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// Evictions do not lower this count, and a redraw served from the cache leaves it unchanged.
quint64 PatternMosaicCache::insertCount() {
  std::lock_guard lock(mutex_);
  return inserts_;
}

void PatternMosaicCache::insert(const QString& family, const QString& key, const QImage& image) {
  std::lock_guard lock(mutex_);
  ++inserts_;
  // One image is kept per family, so a new grid, scale or sub-pixel phase of the same pattern,
  // mask and seed replaces the previous one instead of piling up while an item is resized.
  entries_.removeIf([&](const Entry& entry) { return entry.family == family; });
  entries_.append({family, key, image});
  qint64 bytes = 0;
  for (const Entry& entry : entries_) bytes += entry.image.sizeInBytes();
  // Evicts the least recently used entries until both limits hold, but keeps the newest even when
  // it alone exceeds the byte limit.
  while (entries_.size() > 1 && (entries_.size() > kMaxEntries || bytes > kMaxBytes)) {
    bytes -= entries_.first().image.sizeInBytes();
    entries_.removeFirst();
  }
}


void drawPatternMosaicItem(QPainter& p, const RenderMapping& m, const AnnotationValue& item, PatternMosaicCache* cache) {
  const MosaicBody* body = item.mosaic();
  if (!body) return;
  const qint64 pattern = body->mosaicPattern.value_or(0);
  // A missing pattern counts as 0, so only items with a pattern from 1 to 5 are drawn here.
  if (pattern < 1 || pattern > 5) return;
  const auto shape = mosaicItemShape(item, m, false);
  const auto area = mosaicPatternArea(item);
  if (!shape || !area) return;
  const uint32_t mask = static_cast<uint32_t>(body->mosaicColorMask.value_or(511));
  const uint32_t seed = static_cast<uint32_t>(body->mosaicSeed.value_or(1));
  // Called only on a cache miss, so a hit skips generating the cells as well as painting them.
  const auto generate = [&] {
    return generateMosaicPatternCells(static_cast<int>(pattern), mask, seed, static_cast<float>(area->width()),
                                      static_cast<float>(area->height()));
  };
  p.save();
  // Must come before the transform is reset for the final blit: Qt keeps a clip where the
  // transform in force at this moment puts it.
  clipToShape(p, *body, *shape, m, false);
  // The cells are painted into an image of their own in Qt's native format
  // (painting tens of thousands of small shapes straight into an RGBA output
  // is many times slower) and the image is drawn once. The screen keeps the
  // painted image and replays it on later redraws.
  //
  // Cells depend only on the grid (cell size, columns, rows), not on the exact
  // size of the area, and sit relative to the area's origin. So the image
  // covers the largest area with this grid and is keyed without its place on
  // the device: the same item moved by whole device pixels, or a box being
  // dragged within the same grid, is drawn from the same image, clipped to the
  // item's shape.
  const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const QTransform world = p.worldTransform();
  if (world.mapRect(m.renderRect(*area)).toAlignedRect().isEmpty()) {
    p.restore();
    return;
  }
  const MosaicGrid grid = mosaicPatternGrid(static_cast<float>(area->width()), static_cast<float>(area->height()));
  // The side is one less than the cell count times the cell size: 11 columns of 8 units give 80. A
  // single column still gets one full cell.
  const QRectF region(area->topLeft(), QSizeF(std::max(grid.cols - 1, 1) * double(grid.cell),
                                              std::max(grid.rows - 1, 1) * double(grid.cell)));
  const QRectF physical = world.mapRect(m.renderRect(region));
  const QPointF anchor = physical.topLeft() * ratio;
  // Splits the device position into whole pixels, which stay out of the key, and a fraction, which
  // goes into it: 120.25 becomes 120 and 0.25. Using floor instead of a cast keeps the fraction
  // from going negative, so -0.25 becomes -1 and 0.75.
  const QPoint whole(static_cast<int>(std::floor(anchor.x())), static_cast<int>(std::floor(anchor.y())));
  const QPointF fraction = anchor - QPointF(whole);
  // Seventeen significant digits tell any two different doubles apart, so different scales cannot
  // share a key.
  auto fixed = [](double v) { return QString::number(v, 'g', 17); };
  // The sub-pixel phase in thousandths of a pixel: finer steps cannot be seen.
  auto phase = [](double v) { return QString::number(std::lround(v * 1000)); };
  const QString family = QStringList{QString::number(pattern), QString::number(mask), QString::number(seed)}
                             .join(QLatin1Char('/'));
  const QString key = QStringList{family, fixed(grid.cell), QString::number(grid.cols), QString::number(grid.rows),
                                  fixed(m.scaleX), fixed(m.scaleY), fixed(world.m11()), fixed(world.m12()),
                                  fixed(world.m21()), fixed(world.m22()), fixed(ratio), phase(fraction.x()),
                                  phase(fraction.y())}
                          .join(QLatin1Char('/'));
  QImage image = cache ? cache->find(key) : QImage();
  if (image.isNull()) {
    // The fraction is added because the content starts that far into the first pixel: a width of
    // 100.5 at fraction 0.75 needs 102 pixels.
    image = QImage(std::max(1, static_cast<int>(std::ceil(physical.width() * ratio + fraction.x()))),
                   std::max(1, static_cast<int>(std::ceil(physical.height() * ratio + fraction.y()))),
                   QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter ip(&image);
    // These calls apply to a point in reverse: the world transform, then the device ratio, then
    // the shift that brings the region's first whole pixel to the image origin.
    ip.translate(-QPointF(whole));
    ip.scale(ratio, ratio);
    ip.setWorldTransform(world, true);
    paintPatternCells(ip, m, *area, region, static_cast<int>(pattern), generate());
    ip.end();
    if (cache) cache->insert(family, key, image);
  }
  // Set only after painting, which worked in raw pixels. QImage copies on write, so the cached
  // image keeps its own ratio.
  image.setDevicePixelRatio(ratio);
  // Drawn at device position without any transform: a plain blit.
  p.resetTransform();
  // Dividing by the ratio turns the device pixel back into the painter's logical units, so the
  // image lands exactly on `whole`.
  p.drawImage(QPointF(whole) / ratio, image);
  p.restore();
}

void applyMosaicAnnotations(QImage& bitmap, const RenderMapping& m, const QList<AnnotationItem>& items,
                            const AnnotationValue* applyOnly, const QImage* source) {
  // The byte offsets below assume four bytes per pixel.
  if (bitmap.isNull() || bitmap.depth() != 32) return;
  bool any = false;
  for (const AnnotationValue& item : items) any = any || item.kind == AnnotationKind::Mosaic;
  if (!any) return;
  QList<QPainterPath> shapes;
  auto add = [&](const AnnotationValue& item) {
    if (item.kind != AnnotationKind::Mosaic) return;
    // Items with a pattern are painted by drawPatternMosaicItem and must not be pixelated as well.
    if (item.mosaic()->mosaicPattern.value_or(0) > 0) return;
    if (const auto shape = mosaicItemShape(item, m, false)) shapes.append(*shape);
  };
  if (applyOnly) {
    add(*applyOnly);
  } else {
    for (const AnnotationValue& item : items) add(item);
  }
  if (shapes.isEmpty()) return;
  const int W = bitmap.width(), H = bitmap.height();
  // A block is ten units per side, rounded to whole pixels on each axis and never below one: a
  // scale of 1.25 gives 13, a scale of 0.04 gives 1.
  const int bx = std::max(1, static_cast<int>(std::lround(10 * m.scaleX)));
  const int by = std::max(1, static_cast<int>(std::lround(10 * m.scaleY)));
  // The coverage mask only spans the blocks the shapes can reach, starting on a
  // block boundary so that its blocks are the image's blocks.
  const QTransform flip(1, 0, 0, -1, 0, H);
  QRectF reach;
  for (const QPainterPath& shape : shapes) reach |= flip.mapRect(shape.boundingRect());
  // The extra pixel on each side leaves room for antialiased edges; the intersection then keeps
  // the range inside the bitmap.
  const QRect bounds = reach.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(0, 0, W, H);
  if (bounds.isEmpty()) return;
  const int x0 = bounds.left() / bx * bx, y0 = bounds.top() / by * by;
  // right() is inclusive, hence the added one before rounding up to a block boundary. With blocks
  // of 10, bounds from 37 to 52 give x0 = 30 and x1 = 60. The last block may be cut short by the
  // bitmap's edge.
  const int x1 = std::min((bounds.right() + 1 + bx - 1) / bx * bx, W);
  const int y1 = std::min((bounds.bottom() + 1 + by - 1) / by * by, H);
  QImage mask(x1 - x0, y1 - y0, QImage::Format_Alpha8);
  mask.fill(0);
  {
    // This painter ends with the enclosing block, before the mask's bytes are read.
    QPainter mp(&mask);
    mp.translate(-x0, -y0);
    mp.setWorldTransform(flip, true);
    mp.setRenderHint(QPainter::Antialiasing, true);
    mp.setPen(Qt::NoPen);
    for (const QPainterPath& shape : shapes) mp.fillPath(shape, Qt::black);
  }
  // The source is read with the bitmap's offsets and pixel layout, so one of another size or
  // format is ignored.
  const bool fromSource = source && source->size() == bitmap.size() && source->format() == bitmap.format();
  const uint8_t* sourceOrigin =
      fromSource ? source->constBits() + static_cast<size_t>(y0) * source->bytesPerLine() + static_cast<size_t>(x0) * 4
                 : nullptr;
  // The pointer starts at the block corner (x0, y0), but the stride remains that of the full
  // bitmap so that each step still reaches the next row.
  pixelateMaskedBlocks(bitmap.bits() + static_cast<size_t>(y0) * bitmap.bytesPerLine() + static_cast<size_t>(x0) * 4,
                       x1 - x0, y1 - y0, static_cast<int>(bitmap.bytesPerLine()), mask.constBits(),
                       static_cast<int>(mask.bytesPerLine()), bx, by, sourceOrigin,
                       fromSource ? static_cast<int>(source->bytesPerLine()) : 0);
}

void applySmartRemovalAnnotations(QImage& bitmap, const RenderMapping& m, const QList<AnnotationItem>& items,
                                  const AnnotationValue* applyOnly, RenderReport* report, SmartRemovalResults* results,
                                  QImage* work) {
  // A work image that does not match the bitmap in size and format is dropped, and filling then
  // happens in the bitmap itself.
  if (work && (work->size() != bitmap.size() || work->format() != bitmap.format())) work = nullptr;
  // Each item is filled in this one image, so a later item works on pixels that earlier fills have
  // already changed.
  QImage& filled = work ? *work : bitmap;
  const qint64 W = bitmap.width(), H = bitmap.height();
  if (bitmap.isNull() || W == 0 || H == 0 || W >= (1LL << 31) || H >= (1LL << 31) || bitmap.depth() != 32) {
    if (report) report->messages.append(smartRemovalRegionTooLargeMessage());
    return;
  }
  const SmartRemovalParameters parameters;
  // Qt's native 32-bit format lies in memory as B, G, R, A on little-endian machines.
  const bool swap_red_blue = bitmap.format() == QImage::Format_ARGB32_Premultiplied ||
                             bitmap.format() == QImage::Format_ARGB32 || bitmap.format() == QImage::Format_RGB32;
  auto remove = [&](const AnnotationValue& item) {
    if (item.kind != AnnotationKind::SmartRemoval) return;
    const MosaicBody& body = *item.mosaic();
    const PointList& points = pointsOf(body);
    RemovalMask mask;
    if (isBox(body)) {
      if (points.size() < 2) return;
      // Grown by 4 units on each side, like the enlarged box of mosaicItemShape, so that the
      // preview and the output cover the same area.
      const QRectF r = m.renderRect(rectFromPoints(points[0], points[1]).adjusted(-4, -4, 4, 4));
      const double x0 = std::max(std::floor(r.left()), 0.0);
      // Flips to rows from the top, rounds outwards and clamps to the bitmap. With H = 100, a box
      // from y 20.5 to 40.2 covers rows 59 up to, but not including, 80.
      const double y0 = std::max(std::floor(H - r.bottom()), 0.0);
      const double x1 = std::min(std::ceil(r.right()), static_cast<double>(W));
      const double y1 = std::min(std::ceil(H - r.top()), static_cast<double>(H));
      // A box entirely outside the bitmap is skipped without a message. Written as negations, the
      // tests also reject NaN.
      if (!(x1 > x0) || !(y1 > y0)) return;
      mask.x0 = static_cast<int>(x0);
      mask.y0 = static_cast<int>(y0);
      mask.width = static_cast<int>(x1 - x0);
      mask.height = static_cast<int>(y1 - y0);
      // One byte per pixel, nonzero meaning the pixel is to be replaced; a box marks its whole
      // rectangle.
      mask.bytes.assign(static_cast<size_t>(mask.width) * mask.height, 1);
    } else {
      if (points.empty()) return;
      const double bd = body.brushDiameter.value_or(0);
      // Follows the enlarged diameter of mosaicItemShape and must change with it. At scale 2, a
      // diameter of 30 gives a radius of 38 pixels; a missing one counts as 0 and gives 20.
      const double radius = m.s() * (bd < 12 ? 20 : bd + 8) / 2;
      std::vector<PathPoint> mapped;
      for (const QPointF& pt : points) {
        const QPointF r = m.renderPoint(pt);
        mapped.push_back({r.x(), static_cast<double>(H) - r.y()});
      }
      mask = rasterizeRemovalMask(static_cast<int>(W), static_cast<int>(H), mapped, radius);
      if (mask.isEmpty()) return;
    }
    // Both routes take the same arguments; `results`, when given, stands between this function and
    // the inpainting.
    const int result =
        results ? results->inpaint(filled.bits(), static_cast<int>(W), static_cast<int>(H),
                                   static_cast<int>(filled.bytesPerLine()), mask, parameters, swap_red_blue)
                : inpaintMaskedRegion(filled.bits(), static_cast<int>(W), static_cast<int>(H),
                                      static_cast<int>(filled.bytesPerLine()), mask, parameters, swap_red_blue);
    // With a work image the fill has not reached the bitmap yet, so a successful one is copied
    // over here, mask pixels only.
    if (result == kSmartRemovalFilled && work) {
      // The hole shows the filled pixels, over whatever was drawn there.
      for (int y = 0; y < mask.height; ++y) {
        const uint8_t* mrow = mask.bytes.data() + static_cast<size_t>(y) * mask.width;
        const uint8_t* from = work->constScanLine(mask.y0 + y) + static_cast<size_t>(mask.x0) * 4;
        uint8_t* to = bitmap.scanLine(mask.y0 + y) + static_cast<size_t>(mask.x0) * 4;
        for (int x = 0; x < mask.width; ++x)
          if (mrow[x]) std::memcpy(to + x * 4, from + x * 4, 4);
      }
    }
    if (result != kSmartRemovalFilled && report) {
      report->logLines.append(QStringLiteral("智能擦除计算失败，保留原图"));
      // Any failure other than too large gets the no-surroundings message. Remaining items are
      // still processed.
      report->messages.append(result == kSmartRemovalTooLarge ? smartRemovalMaskTooLargeMessage()
                                                              : smartRemovalNoSurroundingsMessage());
    }
  };
  if (applyOnly) {
    remove(*applyOnly);
  } else {
    for (const AnnotationValue& item : items) remove(item);
  }
}

}  // namespace vex::annotation
