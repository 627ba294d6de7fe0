/*
 * Turns loosely typed QVariant entries into numbers, strings and points, and points back into
 * variant maps and lists. The four numeric readers first ask isNumber, so the text "5" counts as
 * absent although QVariant itself could convert it. Lists are read through the point reader and
 * points through the number reader, and each level decides for itself whether a bad entry becomes
 * a default, is dropped or makes the result absent. No state is kept.
 */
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
    // Casting a non-finite or out-of-range double to an integer is undefined, so the limits sit
    // just inside the signed 64-bit range of about 9.22e18. The cast then drops the fraction: 2.9
    // reads as 2 and -2.9 as -2.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return std::nullopt;
    return static_cast<qint64>(d);
  }
  // Values above the signed maximum wrap: 2^64 - 1 reads as -1.
  if (id == QMetaType::ULongLong) return static_cast<qint64>(value.toULongLong());
  return value.toLongLong();
}

std::optional<quint64> unsignedValue(const QVariant& value) {
  if (!isNumber(value)) return std::nullopt;
  const int id = value.metaType().id();
  if (id == QMetaType::Double || id == QMetaType::Float) {
    const double d = value.toDouble();
    // The test comes before truncation, so -0.5 is absent rather than 0. The upper limit stays
    // below 2^64, about 1.84e19.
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
    // Entries that are not maps are dropped without a gap, so the result can be shorter than the
    // list and later points move up: map, 5, map gives two points.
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

QRectF rectFromPoints(QPointF a, QPointF b) {
  // QRectF takes top-left and bottom-right here, so the corners are sorted per axis: (5, 1) and
  // (2, 7) span from (2, 1) to (5, 7), never a negative size.
  return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

}  // namespace vex::annotation
