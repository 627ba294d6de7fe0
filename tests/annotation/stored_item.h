#pragma once
// Items in tests, in the stored form: a test writes an item as the editable
// state holds it (a keyed dictionary) and reads back what a save would write
// for it. The model itself only ever holds typed values.

#include <QRectF>
#include <algorithm>
#include <QVariantMap>
#include <array>
#include <optional>
#include <vector>

#include "annotation/model/annotation_codec.h"
#include "annotation/model/annotation_item.h"

namespace vex::annotation {

// The stored names of the kinds ("tool").
namespace kind {
inline const QString kArrow = QStringLiteral("arrow");
inline const QString kLine = QStringLiteral("line");
inline const QString kBrush = QStringLiteral("brush");
inline const QString kFrame = QStringLiteral("frame");
inline const QString kEllipse = QStringLiteral("ellipse");
inline const QString kSpotlightRect = QStringLiteral("spotlightRect");
inline const QString kSpotlightEllipse = QStringLiteral("spotlightEllipse");
inline const QString kMosaic = QStringLiteral("mosaic");
inline const QString kSmartRemoval = QStringLiteral("smartRemoval");
inline const QString kText = QStringLiteral("text");
inline const QString kBadge = QStringLiteral("badge");
inline const QString kSticker = QStringLiteral("sticker");
}  // namespace kind

// The typed item a stored dictionary reads as.
inline AnnotationItem storedItem(const QVariantMap& map) { return decodeAnnotation(map); }
// The dictionary a save writes for the item.
inline QVariantMap stored(const AnnotationItem& item) { return encodeAnnotation(item); }

// The item with one stored key set as a save would hold it, read back.
inline AnnotationItem withStored(const AnnotationItem& item, const QString& key, const QVariant& value) {
  QVariantMap map = stored(item);
  map.insert(key, value);
  return storedItem(map);
}

// --- keyed readers of a stored dictionary (wrong type = absent) ---
inline QString itemKind(const QVariantMap& item) { return stringValue(item.value(QStringLiteral("tool"))).value_or(QString()); }
inline std::optional<double> itemNumber(const QVariantMap& item, const QString& key) { return numberValue(item.value(key)); }
inline double itemNumberOr(const QVariantMap& item, const QString& key, double fallback) {
  return itemNumber(item, key).value_or(fallback);
}
inline std::optional<qint64> itemInteger(const QVariantMap& item, const QString& key) { return integerValue(item.value(key)); }
inline std::optional<QPointF> itemPoint(const QVariantMap& item, const QString& key) { return pointValue(item.value(key)); }
inline std::vector<QPointF> itemPoints(const QVariantMap& item, const QString& key = QStringLiteral("points")) {
  return pointListValue(item.value(key)).value_or(std::vector<QPointF>{});
}
inline std::optional<std::vector<std::vector<QPointF>>> itemSegments(const QVariantMap& item) {
  const QVariant value = item.value(QStringLiteral("segments"));
  if (value.metaType().id() != QMetaType::QVariantList) return std::nullopt;
  std::vector<std::vector<QPointF>> segments;
  for (const QVariant& entry : value.toList()) segments.push_back(pointListValue(entry).value_or(std::vector<QPointF>{}));
  return segments;
}
inline QString itemString(const QVariantMap& item, const QString& key) {
  return stringValue(item.value(key)).value_or(QString());
}
inline bool itemBool(const QVariantMap& item, const QString& key) { return boolValue(item.value(key)).value_or(false); }
inline quint64 itemIdentifier(const QVariantMap& item, const QString& key = QStringLiteral("annotationId")) {
  return unsignedValue(item.value(key)).value_or(0);
}

// What a stored dictionary means to a reader of the format, defaults included,
// written out from the keys so that the typed readings can be held against it.
inline uint32_t annotationColorValue(const QVariantMap& item) {
  if (auto v = unsignedValue(item.value(QStringLiteral("color")))) return static_cast<uint32_t>(*v);
  return kDefaultAnnotationColor;
}
inline double renderOpacityForItem(const QVariantMap& item) {
  const auto opacity = itemNumber(item, QStringLiteral("opacity"));
  const QString k = itemKind(item);
  if (k == QLatin1String("spotlightRect") || k == QLatin1String("spotlightEllipse")) {
    return std::clamp(opacity.value_or(0.7), 0.1, 0.9);
  }
  return std::clamp(opacity.value_or(1.0), 0.3, 1.0);
}
inline QPointF arrowControlPoint(const QVariantMap& item) {
  if (auto anchor = itemPoint(item, QStringLiteral("curveAnchor"))) return *anchor;
  return (itemPoint(item, QStringLiteral("start")).value_or(QPointF()) +
          itemPoint(item, QStringLiteral("end")).value_or(QPointF())) / 2.0;
}
inline std::array<double, 4> normalizedCornerRadii(const QVariantMap& item) {
  const QVariant radii = item.value(QStringLiteral("cornerRadii"));
  if (radii.metaType().id() == QMetaType::QVariantList && radii.toList().size() == 4) {
    const QVariantList list = radii.toList();
    return {numberValue(list[0]).value_or(0.0), numberValue(list[1]).value_or(0.0), numberValue(list[2]).value_or(0.0),
            numberValue(list[3]).value_or(0.0)};
  }
  const double r = itemNumberOr(item, QStringLiteral("cornerRadius"), 8.0);
  return {r, r, r, r};
}

// The same readers over a typed item, through what a save writes for it.
inline QString itemKind(const AnnotationItem& item) { return itemKind(stored(item)); }
inline std::optional<double> itemNumber(const AnnotationItem& item, const QString& key) {
  return itemNumber(stored(item), key);
}
inline double itemNumberOr(const AnnotationItem& item, const QString& key, double fallback) {
  return itemNumberOr(stored(item), key, fallback);
}
inline std::optional<qint64> itemInteger(const AnnotationItem& item, const QString& key) {
  return itemInteger(stored(item), key);
}
inline std::optional<QPointF> itemPoint(const AnnotationItem& item, const QString& key) {
  return itemPoint(stored(item), key);
}
inline std::vector<QPointF> itemPoints(const AnnotationItem& item, const QString& key = QStringLiteral("points")) {
  return itemPoints(stored(item), key);
}
inline std::optional<std::vector<std::vector<QPointF>>> itemSegments(const AnnotationItem& item) {
  return itemSegments(stored(item));
}
inline QString itemString(const AnnotationItem& item, const QString& key) { return itemString(stored(item), key); }
inline bool itemBool(const AnnotationItem& item, const QString& key) { return itemBool(stored(item), key); }
inline uint32_t annotationColorValue(const AnnotationItem& item) { return annotationColorValue(stored(item)); }
inline double renderOpacityForItem(const AnnotationItem& item) { return renderOpacityForItem(stored(item)); }
inline quint64 itemIdentifier(const AnnotationItem& item, const QString& key = QStringLiteral("annotationId")) {
  return itemIdentifier(stored(item), key);
}

}  // namespace vex::annotation
