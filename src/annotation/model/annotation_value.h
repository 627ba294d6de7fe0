#pragma once
// An annotation item as a plain typed value: its kind, the fields every item
// may carry, one body per family of kinds, and the dictionary it was read
// from. Fields whose key may be absent are optional, so that writing the value
// back (annotation_codec.h) leaves an absent key absent and a key of an
// unexpected type as it was. The model stores these values; the dictionaries
// are only the stored form.

#include <QImage>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace vex::annotation {

enum class AnnotationKind {
  Other,  // a "tool" this build does not know (or not a string): carried, never drawn
  Arrow,
  Line,
  Brush,
  Frame,
  Ellipse,
  SpotlightRect,
  SpotlightEllipse,
  Mosaic,
  SmartRemoval,
  Text,
  Badge,
  Sticker,
};

using PointList = std::vector<QPointF>;

struct ArrowBody {
  std::optional<QPointF> start;
  std::optional<QPointF> end;
  std::optional<QPointF> curveAnchor;
  std::optional<qint64> arrowStyle;
  bool operator==(const ArrowBody&) const = default;
};

struct LineBody {
  std::optional<PointList> points;
  std::optional<std::vector<double>> cornerRadii;  // one per vertex
  std::optional<qint64> lineStyle;
  bool operator==(const LineBody&) const = default;
};

struct BrushBody {
  std::optional<PointList> points;
  std::optional<std::vector<PointList>> segments;  // after the eraser: the strokes left
  bool operator==(const BrushBody&) const = default;
};

// Frames, ellipses and both spotlights.
struct FrameBody {
  std::optional<QPointF> start;
  std::optional<QPointF> end;
  std::optional<qint64> frameStyle;
  std::optional<double> cornerRadius;
  std::optional<std::vector<double>> cornerRadii;
  bool operator==(const FrameBody&) const = default;
};

// Mosaics and smart removals.
struct MosaicBody {
  std::optional<QString> mode;  // "rect" or "smear"
  std::optional<PointList> points;
  std::optional<QPointF> start;
  std::optional<QPointF> end;
  std::optional<qint64> mosaicPattern;
  std::optional<quint64> mosaicColorMask;
  std::optional<quint64> mosaicSeed;
  std::optional<double> brushDiameter;
  bool operator==(const MosaicBody&) const = default;
};

// Text, badges and stickers: a box around a centre.
struct BoxBody {
  std::optional<QPointF> center;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<double> fontSize;
  std::optional<QString> text;
  std::optional<QString> fontFamily;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> captionManuallyPositioned;
  std::optional<qint64> badgeShape;
  std::optional<QImage> stickerImage;  // in memory only
  bool operator==(const BoxBody&) const = default;
};

using AnnotationBody = std::variant<std::monostate, ArrowBody, LineBody, BrushBody, FrameBody, MosaicBody, BoxBody>;

struct AnnotationCommon {
  std::optional<quint64> annotationId;
  std::optional<uint32_t> color;  // ARGB
  std::optional<double> opacity;
  std::optional<double> strokeWidth;
  std::optional<double> rotationRadians;
  std::optional<quint64> captionOwnerId;
  bool operator==(const AnnotationCommon&) const = default;
};

struct AnnotationValue {
  AnnotationKind kind = AnnotationKind::Other;
  AnnotationCommon common;
  AnnotationBody body;
  // The dictionary this value was read from; writing the value back starts
  // from it, so keys this value does not model go out as they came in.
  QVariantMap source;

  const ArrowBody* arrow() const { return std::get_if<ArrowBody>(&body); }
  const LineBody* line() const { return std::get_if<LineBody>(&body); }
  const BrushBody* brush() const { return std::get_if<BrushBody>(&body); }
  const FrameBody* frame() const { return std::get_if<FrameBody>(&body); }
  const MosaicBody* mosaic() const { return std::get_if<MosaicBody>(&body); }
  const BoxBody* box() const { return std::get_if<BoxBody>(&body); }
  ArrowBody* arrow() { return std::get_if<ArrowBody>(&body); }
  LineBody* line() { return std::get_if<LineBody>(&body); }
  BrushBody* brush() { return std::get_if<BrushBody>(&body); }
  FrameBody* frame() { return std::get_if<FrameBody>(&body); }
  MosaicBody* mosaic() { return std::get_if<MosaicBody>(&body); }
  BoxBody* box() { return std::get_if<BoxBody>(&body); }

  bool operator==(const AnnotationValue&) const = default;
};

// A new item of `kind` with an empty body of its family.
AnnotationValue newAnnotation(AnnotationKind kind);

// The body a kind carries (monostate for Other).
AnnotationBody emptyBodyFor(AnnotationKind kind);

bool isSpotlightKind(AnnotationKind kind);
bool isFrameFamilyKind(AnnotationKind kind);  // frame, ellipse, both spotlights
bool isTextLikeKind(AnnotationKind kind);     // text, badge, sticker

// Calls `fn(QPointF&)` on every point the item holds (ends, anchors, centres,
// point lists and erased strokes), for moves and changes of space.
template <typename Fn>
void forEachPointOf(AnnotationValue& item, Fn&& fn) {
  auto one = [&fn](std::optional<QPointF>& p) {
    if (p) fn(*p);
  };
  auto list = [&fn](std::optional<PointList>& points) {
    if (points) {
      for (QPointF& p : *points) fn(p);
    }
  };
  if (ArrowBody* arrow = item.arrow()) {
    one(arrow->start);
    one(arrow->end);
    one(arrow->curveAnchor);
  } else if (LineBody* line = item.line()) {
    list(line->points);
  } else if (BrushBody* brush = item.brush()) {
    list(brush->points);
    if (brush->segments) {
      for (PointList& segment : *brush->segments) {
        for (QPointF& p : segment) fn(p);
      }
    }
  } else if (FrameBody* frame = item.frame()) {
    one(frame->start);
    one(frame->end);
  } else if (MosaicBody* mosaic = item.mosaic()) {
    list(mosaic->points);
    one(mosaic->start);
    one(mosaic->end);
  } else if (BoxBody* box = item.box()) {
    one(box->center);
  }
}

// --- readings with the defaults every reader uses ---
quint64 identifierOf(const AnnotationValue& item);        // 0 when absent
quint64 captionOwnerOf(const AnnotationValue& item);      // 0 when absent
uint32_t colorValue(const AnnotationValue& item);         // 0xFFFF2E1F when absent
double renderOpacity(const AnnotationValue& item);        // clamped as drawn
double strokeWidthOr(const AnnotationValue& item, double fallback);
double rotationOf(const AnnotationValue& item);           // 0 when absent
QPointF arrowControlPoint(const ArrowBody& arrow);        // the anchor, else the midpoint
// Four radii: the list when it has four entries, else "cornerRadius" (8 when absent) four times.
std::array<double, 4> normalizedCornerRadii(const FrameBody& frame);

}  // namespace vex::annotation
