#pragma once
// Mosaic and smart-removal items in Qt: the screen shows them from preview
// images clipped to each item's shape; the output rewrites the bitmap's pixels.

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <optional>

#include "annotation/model/annotation_value.h"
#include "annotation/render/render_snapshot.h"

namespace vex::annotation {

// The item's shape in render units; none when it has too few points.
// `forSmartRemovalCover` grows it the way the smart-removal preview covers.
std::optional<QPainterPath> mosaicItemShape(const AnnotationValue& item, const RenderMapping& m,
                                            bool forSmartRemovalCover);
// The area a pattern covers (item coordinates): the box, or the stroke's grown bounds.
std::optional<QRectF> mosaicPatternArea(const AnnotationValue& item);

void drawMosaicItem(QPainter& p, const RenderMapping& m, const AnnotationValue& item, const PreviewImages& previews,
                    const QRectF& selectedRect);
void drawPatternMosaicItem(QPainter& p, const RenderMapping& m, const AnnotationValue& item,
                           PatternMosaicCache* cache = nullptr);
// Pixelates the pixel mosaics of `items` (only `applyOnly` when given) into
// `bitmap`: the blocks are averaged over `source` (the bitmap's captured
// pixels before anything was drawn, same size and format) when given, else
// over the bitmap itself.
void applyMosaicAnnotations(QImage& bitmap, const RenderMapping& m, const QList<AnnotationItem>& items,
                            const AnnotationValue* applyOnly, const QImage* source = nullptr);
// Removes in list order the smart-removal items of `items` (only `applyOnly` when given).
// `results`, when given, replays fills already computed for the same hole over the same pixels.
// `work`, when given (same size and format as the bitmap), is where the hole
// is filled; the filled hole is then copied into the bitmap.
void applySmartRemovalAnnotations(QImage& bitmap, const RenderMapping& m, const QList<AnnotationItem>& items,
                                  const AnnotationValue* applyOnly, RenderReport* report,
                                  SmartRemovalResults* results = nullptr, QImage* work = nullptr);

// Messages of smart removal.
QString smartRemovalRegionTooLargeMessage();
QString smartRemovalMaskTooLargeMessage();
QString smartRemovalNoSurroundingsMessage();

}  // namespace vex::annotation
