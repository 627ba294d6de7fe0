#include "annotation/model/annotation_item.h"

#include <algorithm>
#include <cmath>

namespace vex::annotation {

bool isNumber(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

std::optional<double> numberValue(const QVariant& value) {
  if (!isNumber(value)) return std::nullopt;
  if (value.metaType().id() == QMetaType::ULongLong) return static_cast<double>(value.toULongLong());
  return value.toDouble();
}

std::optional<qint64> integerValue(const QVariant& value) {
  if (!isNumber(value)) return std::nullopt;
  const int id = value.metaType().id();
  if (id == QMetaType::Double || id == QMetaType::Float) {
    const double d = value.toDouble();
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return std::nullopt;
    return static_cast<qint64>(d);
  }
  if (id == QMetaType::ULongLong) return static_cast<qint64>(value.toULongLong());
  return value.toLongLong();
}

std::optional<quint64> unsignedValue(const QVariant& value) {
  if (!isNumber(value)) return std::nullopt;
  const int id = value.metaType().id();
  if (id == QMetaType::Double || id == QMetaType::Float) {
    const double d = value.toDouble();
    if (!std::isfinite(d) || d < 0 || d >= 1.8e19) return std::nullopt;
    return static_cast<quint64>(d);
  }
  if (id == QMetaType::ULongLong) return value.toULongLong();
  // Signed storage of an unsigned value reads back through two's complement.
  return static_cast<quint64>(value.toLongLong());
}

std::optional<QString> stringValue(const QVariant& value) {
  if (value.metaType().id() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

std::optional<bool> boolValue(const QVariant& value) {
  if (!isNumber(value)) return std::nullopt;
  return value.toDouble() != 0.0;
}

std::optional<QPointF> pointValue(const QVariant& value) {
  if (value.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = value.toMap();
  return QPointF(numberValue(map.value(QStringLiteral("x"))).value_or(0.0),
                 numberValue(map.value(QStringLiteral("y"))).value_or(0.0));
}

std::optional<std::vector<QPointF>> pointListValue(const QVariant& value) {
  if (value.metaType().id() != QMetaType::QVariantList) return std::nullopt;
  const QVariantList list = value.toList();
  std::vector<QPointF> points;
  points.reserve(list.size());
  for (const QVariant& entry : list) {
    if (auto p = pointValue(entry)) points.push_back(*p);
  }
  return points;
}

QVariantMap pointDictionary(QPointF point) {
  return QVariantMap{{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}};
}

QPointF pointFromDictionary(const QVariant& value) { return pointValue(value).value_or(QPointF()); }

QVariantList pointList(const std::vector<QPointF>& points) {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(points.size()));
  for (const QPointF& p : points) list.append(pointDictionary(p));
  return list;
}

QString itemKind(const AnnotationItem& item) {
  return stringValue(item.value(QStringLiteral("tool"))).value_or(QString());
}

std::optional<double> itemNumber(const AnnotationItem& item, const QString& key) {
  return numberValue(item.value(key));
}

double itemNumberOr(const AnnotationItem& item, const QString& key, double fallback) {
  return itemNumber(item, key).value_or(fallback);
}

std::optional<qint64> itemInteger(const AnnotationItem& item, const QString& key) {
  return integerValue(item.value(key));
}

std::optional<QPointF> itemPoint(const AnnotationItem& item, const QString& key) {
  return pointValue(item.value(key));
}

std::vector<QPointF> itemPoints(const AnnotationItem& item, const QString& key) {
  return pointListValue(item.value(key)).value_or(std::vector<QPointF>{});
}

std::optional<std::vector<std::vector<QPointF>>> itemSegments(const AnnotationItem& item) {
  const QVariant value = item.value(QStringLiteral("segments"));
  if (value.metaType().id() != QMetaType::QVariantList) return std::nullopt;
  std::vector<std::vector<QPointF>> segments;
  for (const QVariant& entry : value.toList()) {
    segments.push_back(pointListValue(entry).value_or(std::vector<QPointF>{}));
  }
  return segments;
}

QString itemString(const AnnotationItem& item, const QString& key) {
  return stringValue(item.value(key)).value_or(QString());
}

bool itemBool(const AnnotationItem& item, const QString& key) {
  return boolValue(item.value(key)).value_or(false);
}

quint64 itemIdentifier(const AnnotationItem& item, const QString& key) {
  return unsignedValue(item.value(key)).value_or(0);
}

uint32_t annotationColorValue(const AnnotationItem& item) {
  if (auto v = unsignedValue(item.value(QStringLiteral("color")))) return static_cast<uint32_t>(*v);
  return kDefaultAnnotationColor;
}

QPointF arrowControlPoint(const AnnotationItem& item) {
  if (auto anchor = itemPoint(item, QStringLiteral("curveAnchor"))) return *anchor;
  const QPointF s = itemPoint(item, QStringLiteral("start")).value_or(QPointF());
  const QPointF e = itemPoint(item, QStringLiteral("end")).value_or(QPointF());
  return (s + e) / 2.0;
}

std::array<double, 4> normalizedCornerRadii(const AnnotationItem& item) {
  const QVariant radii = item.value(QStringLiteral("cornerRadii"));
  if (radii.metaType().id() == QMetaType::QVariantList) {
    const QVariantList list = radii.toList();
    if (list.size() == 4) {
      std::array<double, 4> result{};
      for (int i = 0; i < 4; ++i) result[i] = numberValue(list[i]).value_or(0.0);
      return result;
    }
  }
  const double r = itemNumberOr(item, QStringLiteral("cornerRadius"), 8.0);
  return {r, r, r, r};
}

QString annotationFontFamily(const AnnotationItem& item) {
  return itemString(item, QStringLiteral("fontFamily"));
}

bool isSpotlightKind(const QString& k) { return k == kind::kSpotlightRect || k == kind::kSpotlightEllipse; }

bool isFrameFamilyKind(const QString& k) {
  return k == kind::kFrame || k == kind::kEllipse || isSpotlightKind(k);
}

bool isTextLikeKind(const QString& k) { return k == kind::kText || k == kind::kBadge || k == kind::kSticker; }

double renderOpacityForItem(const AnnotationItem& item) {
  const auto opacity = itemNumber(item, QStringLiteral("opacity"));
  if (isSpotlightKind(itemKind(item))) return std::clamp(opacity.value_or(0.7), 0.1, 0.9);
  return std::clamp(opacity.value_or(1.0), 0.3, 1.0);
}

QRectF rectFromPoints(QPointF a, QPointF b) {
  return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

}  // namespace vex::annotation
