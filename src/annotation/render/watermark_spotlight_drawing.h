#pragma once
// The two overlays that cover the whole selection: the active personal
// watermark and the spotlight mask with its borders.

#include <QPainter>
#include <QPainterPath>
#include <QList>

#include <vector>

#include "annotation/model/annotation_value.h"
#include "annotation/render/render_snapshot.h"

namespace vex::annotation {

// Grid cells of a positions mask, bit order; 511 = tiled; anything outside 1..511 = 256.
uint32_t effectiveWatermarkPositions(uint64_t positions);

struct WatermarkBoxLayout {
  QList<QPointF> origins;  // box origins (bottom-left, render units)
};
// Places boxes of bw x bh over an area W x H (render units) with margin m.
WatermarkBoxLayout layoutWatermarkBoxes(uint32_t positions, double W, double H, double bw, double bh, double k,
                                        bool image);

// The preset the watermark draws (an index out of range is clamped); none when it draws nothing.
const VexmoraWatermarkPreset* drawnWatermarkPreset(const WatermarkRenderState& watermark);
void drawActiveWatermark(QPainter& p, const RenderMapping& m, const WatermarkRenderState& watermark);

// One spotlight hole: from an item, or from the spotlight being dragged.
struct SpotlightShape {
  bool ellipse = false;
  QPointF start, end;
  std::array<double, 4> radii{};
  double strokeWidth = 3;
  uint32_t color = kDefaultAnnotationColor;
};
// `items`: the snapshot's items as typed values.
QList<SpotlightShape> spotlightShapes(const RenderSnapshot& snapshot, const QList<AnnotationItem>& items,
                                     bool includeActive);

void drawSpotlightMask(QPainter& p, const RenderMapping& m, const RenderSnapshot& snapshot,
                       const QList<AnnotationItem>& items, double opacity, bool includeActive);
void drawSpotlightOuterBorder(QPainter& p, const RenderMapping& m, const RenderSnapshot& snapshot,
                              const QList<AnnotationItem>& items, bool includeActive);

// Adds the outline of `source` stroked at `width` (butt caps, round joins) to `target`.
bool addStrokedOutline(QPainterPath& target, const QPainterPath& source, double width);

}  // namespace vex::annotation
