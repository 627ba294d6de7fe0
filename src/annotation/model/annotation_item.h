#pragma once
// Annotation items stay property-list dictionaries (unknown keys and kinds pass
// through untouched); these accessors give them types. A value of the wrong
// type reads as absent, so a damaged item draws with defaults instead of
// misreading, say, a string as zero.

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

namespace vex::annotation {

using AnnotationItem = QVariantMap;
using AnnotationTransaction = QVariantMap;

// "No index" for every index property and lookup.
inline constexpr qint64 kNoIndex = std::numeric_limits<qint64>::max();
inline constexpr uint32_t kDefaultAnnotationColor = 0xFFFF2E1Fu;

// AnnotationTool codes (activeTool).
enum AnnotationTool : int {
  kToolNone = 0, kToolArrow = 1, kToolLine = 2, kToolBrush = 3, kToolMosaic = 4, kToolFrame = 5,
  kToolEllipse = 6, kToolEraser = 7, kToolText = 8, kToolSticker = 9, kToolBadge = 10,
  kToolSpotlightRect = 11, kToolSpotlightEllipse = 12,
};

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

// --- item accessors ---
QString itemKind(const AnnotationItem& item);  // "tool" when a string, else empty
std::optional<double> itemNumber(const AnnotationItem& item, const QString& key);
double itemNumberOr(const AnnotationItem& item, const QString& key, double fallback);
std::optional<qint64> itemInteger(const AnnotationItem& item, const QString& key);
std::optional<QPointF> itemPoint(const AnnotationItem& item, const QString& key);
std::vector<QPointF> itemPoints(const AnnotationItem& item, const QString& key = QStringLiteral("points"));
// "segments": an array of point arrays; absent when the key is not an array.
std::optional<std::vector<std::vector<QPointF>>> itemSegments(const AnnotationItem& item);
QString itemString(const AnnotationItem& item, const QString& key);
bool itemBool(const AnnotationItem& item, const QString& key);
quint64 itemIdentifier(const AnnotationItem& item, const QString& key = QStringLiteral("annotationId"));

uint32_t annotationColorValue(const AnnotationItem& item);
QPointF arrowControlPoint(const AnnotationItem& item);
std::array<double, 4> normalizedCornerRadii(const AnnotationItem& item);
QString annotationFontFamily(const AnnotationItem& item);

bool isSpotlightKind(const QString& kind);
bool isFrameFamilyKind(const QString& kind);   // frame, ellipse, both spotlights
bool isTextLikeKind(const QString& kind);      // text, badge, sticker

// Item opacity as drawn: spotlights 0.1..0.9 (0.7 missing), others 0.3..1.0 (1.0 missing).
double renderOpacityForItem(const AnnotationItem& item);

// Rectangle spanned by two points, normalised.
QRectF rectFromPoints(QPointF a, QPointF b);

}  // namespace vex::annotation
