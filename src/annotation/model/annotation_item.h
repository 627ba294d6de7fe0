#pragma once
// Annotation items are typed values (annotation_value.h) read from and written
// to the property-list dictionaries of the stored state by the codec. The value
// readers here give a dictionary's entries types: a value of the wrong type
// reads as absent, so a damaged item draws with defaults instead of misreading,
// say, a string as zero.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "annotation/model/annotation_value.h"

namespace vex::annotation {

using AnnotationItem = AnnotationValue;

// "No index" for every index property and lookup.
inline constexpr qint64 kNoIndex = std::numeric_limits<qint64>::max();
inline constexpr uint32_t kDefaultAnnotationColor = 0xFFFF2E1Fu;

// AnnotationTool codes (activeTool).
enum AnnotationTool : int {
  kToolNone = 0, kToolArrow = 1, kToolLine = 2, kToolBrush = 3, kToolMosaic = 4, kToolFrame = 5,
  kToolEllipse = 6, kToolEraser = 7, kToolText = 8, kToolSticker = 9, kToolBadge = 10,
  kToolSpotlightRect = 11, kToolSpotlightEllipse = 12,
};


// --- plain value readers (wrong type = absent) ---
// Numbers are integer, real and boolean values, as property lists count them.
bool isNumber(const QVariant& value);
std::optional<double> numberValue(const QVariant& value);
std::optional<qint64> integerValue(const QVariant& value);
std::optional<quint64> unsignedValue(const QVariant& value);
std::optional<QString> stringValue(const QVariant& value);
std::optional<bool> boolValue(const QVariant& value);
// A point dictionary {"x", "y"}: missing numbers read as 0; not a dictionary: absent.
std::optional<QPointF> pointValue(const QVariant& value);
std::optional<std::vector<QPointF>> pointListValue(const QVariant& value);

QVariantMap pointDictionary(QPointF point);
QPointF pointFromDictionary(const QVariant& value);
QVariantList pointList(const std::vector<QPointF>& points);

// Rectangle spanned by two points, normalised.
QRectF rectFromPoints(QPointF a, QPointF b);

}  // namespace vex::annotation
