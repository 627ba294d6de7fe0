/*
 * Builds items whose body matches their kind and reads their optional fields with fallbacks.
 * newAnnotation sets the kind and takes the body from emptyBodyFor in one step, which lets other
 * code use frame() or box() after checking only the kind. The readers return a fallback without
 * storing it, so an absent field stays absent in the item.
 */
#include "annotation/model/annotation_value.h"

#include <algorithm>

namespace vex::annotation {

AnnotationBody emptyBodyFor(AnnotationKind kind) {
  switch (kind) {
    case AnnotationKind::Arrow: return ArrowBody{};
    case AnnotationKind::Line: return LineBody{};
    case AnnotationKind::Brush: return BrushBody{};
    case AnnotationKind::Frame:
    case AnnotationKind::Ellipse:
    case AnnotationKind::SpotlightRect:
    case AnnotationKind::SpotlightEllipse: return FrameBody{};
    case AnnotationKind::Mosaic:
    case AnnotationKind::SmartRemoval: return MosaicBody{};
    case AnnotationKind::Text:
    case AnnotationKind::Badge:
    case AnnotationKind::Sticker: return BoxBody{};
    case AnnotationKind::Other: break;
  }
  return std::monostate{};
}

AnnotationValue newAnnotation(AnnotationKind kind) {
  AnnotationValue value;
  value.kind = kind;
  value.body = emptyBodyFor(kind);
  return value;
}

bool isSpotlightKind(AnnotationKind kind) {
  return kind == AnnotationKind::SpotlightRect || kind == AnnotationKind::SpotlightEllipse;
}

bool isFrameFamilyKind(AnnotationKind kind) {
  return kind == AnnotationKind::Frame || kind == AnnotationKind::Ellipse || isSpotlightKind(kind);
}

bool isTextLikeKind(AnnotationKind kind) {
  return kind == AnnotationKind::Text || kind == AnnotationKind::Badge || kind == AnnotationKind::Sticker;
}

quint64 identifierOf(const AnnotationValue& item) { return item.common.annotationId.value_or(0); }

quint64 captionOwnerOf(const AnnotationValue& item) { return item.common.captionOwnerId.value_or(0); }

// Has to stay equal to kDefaultAnnotationColor.
uint32_t colorValue(const AnnotationValue& item) { return item.common.color.value_or(0xFFFF2E1Fu); }

// The fallback is applied before clamping, and the limits depend on the kind: a stored 0 draws at
// 0.1 for a spotlight and at 0.3 for other items, so nothing becomes fully invisible.
double renderOpacity(const AnnotationValue& item) {
  if (isSpotlightKind(item.kind)) return std::clamp(item.common.opacity.value_or(0.7), 0.1, 0.9);
  return std::clamp(item.common.opacity.value_or(1.0), 0.3, 1.0);
}

double strokeWidthOr(const AnnotationValue& item, double fallback) {
  return item.common.strokeWidth.value_or(fallback);
}

double rotationOf(const AnnotationValue& item) { return item.common.rotationRadians.value_or(0.0); }

QPointF arrowControlPoint(const ArrowBody& arrow) {
  if (arrow.curveAnchor) return *arrow.curveAnchor;
  // Without an anchor the arrow is straight: ends (0, 0) and (10, 4) give (5, 2).
  return (arrow.start.value_or(QPointF()) + arrow.end.value_or(QPointF())) / 2.0;
}

std::array<double, 4> normalizedCornerRadii(const FrameBody& frame) {
  // A list of another length is ignored as a whole: three entries with a cornerRadius of 12 give
  // 12 at all four corners.
  if (frame.cornerRadii && frame.cornerRadii->size() == 4) {
    const auto& r = *frame.cornerRadii;
    return {r[0], r[1], r[2], r[3]};
  }
  const double r = frame.cornerRadius.value_or(8.0);
  return {r, r, r, r};
}

}  // namespace vex::annotation
