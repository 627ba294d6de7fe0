#pragma once
// Draws a capture's annotations from an immutable snapshot: on screen with
// selection chrome, the item being drawn, the watermark and the corner-radius
// read-out; into the output bitmap without chrome, with mosaic and smart
// removal applied to the pixels already there.

#include <QImage>
#include <QPainter>
#include <optional>

#include "annotation/model/annotation_value.h"
#include "annotation/render/render_snapshot.h"
#include "annotation/geometry/vector_path.h"

namespace vex::annotation {

// Every item of the render list in list order. The painter is y-up.
void drawAnnotations(const RenderTarget& target, const RenderSnapshot& snapshot, bool inOutput,
                     RenderReport* report = nullptr);

// One redraw of the screen canvas. `clipPath` is the selection path (or the
// whiteboard canvas rectangle) in view coordinates; none draws nothing at all.
void drawAnnotationPreview(QPainter& p, QPointF offset, const RenderSnapshot& snapshot,
                           const std::optional<VectorPath>& clipPath);

// The output path: annotations, then the active watermark, into a bitmap that
// already holds the captured pixels (Format_RGBA8888_Premultiplied, top row first).
RenderReport renderAnnotationsIntoImage(QImage& bitmap, const RenderSnapshot& snapshot, QPointF offset, double scaleX,
                                        double scaleY);

void drawSelectionHandle(QPainter& p, QPointF renderPoint, double s);
void drawCurveHandleDiamond(QPainter& p, QPointF renderPoint, double s);
void drawFrameRotateAffordance(QPainter& p, const RenderMapping& m, const AnnotationValue& item, int corner);
void drawCornerRadiusReadout(QPainter& p, QPointF offset, const CornerReadout& readout);
// Colour of the dashed outline of a dragged box by capture mode.
QColor mosaicBoxOutlineColor(int captureMode);

}  // namespace vex::annotation
