#pragma once
// Drawing of texts, numbered badges and stickers: boxes with a centre, a size
// and a rotation, drawn upright in their own rotated frame, plus the shared
// control box with six handles when selected on screen.

#include <QColor>
#include <QImage>
#include <QPainter>

#include "annotation/model/annotation_item.h"
#include "annotation/model/annotation_value.h"
#include "annotation/render/render_mapping.h"

namespace vex::annotation {

struct TextControls {
  bool show = false;
  int hoveredHandle = 0;
  int activeHandle = 0;
};

// skipText: the item is the copy being edited inline, whose text the editor shows.
void drawTextAnnotation(QPainter& p, const RenderMapping& m, const AnnotationValue& item, const TextControls& controls,
                        bool skipText = false);
void drawStepBadgeAnnotation(QPainter& p, const RenderMapping& m, const AnnotationValue& item, qint64 displayNumber,
                             const TextControls& controls);
void drawStickerAnnotation(QPainter& p, const RenderMapping& m, const AnnotationValue& item,
                           const TextControls& controls);

// White or near-black digits on a filled badge of this colour.
QColor badgeNumberColor(uint32_t argb, int shape);
double badgeLineWidth(double w, double h);
QImage stickerImageOf(const AnnotationValue& item);

}  // namespace vex::annotation
