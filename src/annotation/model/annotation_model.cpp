#include "annotation/model/annotation_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vex::annotation {

namespace {
const QString kAnnotationId = QStringLiteral("annotationId");
const QString kCaptionOwnerId = QStringLiteral("captionOwnerId");
const QString kKind = QStringLiteral("kind");
const QString kIndex = QStringLiteral("index");
const QString kBefore = QStringLiteral("before");
const QString kAfter = QStringLiteral("after");
}  // namespace

quint64 AnnotationModel::allocateAnnotationID() {
  if (nextAnnotationID == 0) nextAnnotationID = 1;
  return nextAnnotationID++;
}

qint64 AnnotationModel::annotationIndexForID(quint64 identifier) const {
  if (identifier == 0) return kNoIndex;
  for (qsizetype i = 0; i < annotations.size(); ++i) {
    if (itemIdentifier(annotations[i]) == identifier) return i;
  }
  return kNoIndex;
}

qint64 AnnotationModel::linkedCaptionIndexForOwner(const AnnotationItem& owner) const {
  const quint64 owner_id = itemIdentifier(owner);
  if (owner_id == 0) return kNoIndex;
  for (qsizetype i = 0; i < annotations.size(); ++i) {
    const AnnotationItem& item = annotations[i];
    if (itemKind(item) == kind::kText && itemIdentifier(item, kCaptionOwnerId) == owner_id) return i;
  }
  return kNoIndex;
}

AnnotationItem AnnotationModel::createLinkedCaptionForOwner(const AnnotationItem& owner, const ToolState& tools) {
  AnnotationItem caption{
      {QStringLiteral("tool"), kind::kText},
      {kAnnotationId, allocateAnnotationID()},
      {kCaptionOwnerId, itemIdentifier(owner)},
      {QStringLiteral("text"), QString()},
      {QStringLiteral("center"), pointDictionary(QPointF())},
      {QStringLiteral("width"), 200.0},
      {QStringLiteral("height"), 56.0},
      {QStringLiteral("rotationRadians"), 0.0},
      {QStringLiteral("fontSize"), tools.textFontSize},
      {QStringLiteral("fontFamily"), tools.textFontFamily.isNull() ? QString(QLatin1String("")) : tools.textFontFamily},
      {QStringLiteral("bold"), tools.textBold},
      {QStringLiteral("italic"), tools.textItalic},
      {QStringLiteral("opacity"), itemNumberOr(owner, QStringLiteral("opacity"), 1.0)},
      {QStringLiteral("color"), static_cast<quint64>(annotationColorValue(owner))},
  };
  positionLinkedCaption(caption, owner);
  return caption;
}

void AnnotationModel::positionLinkedCaption(AnnotationItem& caption, const AnnotationItem& owner) {
  if (itemKind(caption) != kind::kText) return;
  if (itemBool(caption, QStringLiteral("captionManuallyPositioned"))) return;
  const QString owner_kind = itemKind(owner);
  const double w = itemNumberOr(caption, QStringLiteral("width"), 0.0);
  const double h = itemNumberOr(caption, QStringLiteral("height"), 0.0);
  if (owner_kind == kind::kArrow) {
    const QPointF s = itemPoint(owner, QStringLiteral("start")).value_or(QPointF());
    const QPointF e = itemPoint(owner, QStringLiteral("end")).value_or(QPointF());
    const QPointF c = arrowControlPoint(owner);
    double a = std::atan2(s.y() - e.y(), e.x() - s.x());
    if (a > std::numbers::pi / 2) a -= std::numbers::pi;
    if (a < -std::numbers::pi / 2) a += std::numbers::pi;
    caption.insert(QStringLiteral("center"),
                   pointDictionary({c.x() + h / 2 * std::sin(a), c.y() + h / 2 * std::cos(a)}));
    caption.insert(QStringLiteral("rotationRadians"), -a);
  } else if (owner_kind == kind::kBadge) {
    const double r = itemNumberOr(owner, QStringLiteral("rotationRadians"), 0.0);
    const double d = w / 2 + itemNumberOr(owner, QStringLiteral("width"), 0.0) / 2 + 3;
    const QPointF centre = itemPoint(owner, QStringLiteral("center")).value_or(QPointF());
    caption.insert(QStringLiteral("center"),
                   pointDictionary({centre.x() - d * std::cos(r), centre.y() - d * std::sin(r)}));
  }
}

bool AnnotationModel::updateLinkedCaptionPositionForOwner(const AnnotationItem& owner, QVariantList* changes) {
  const qint64 index = linkedCaptionIndexForOwner(owner);
  if (index == kNoIndex) return false;
  const AnnotationItem before = annotations[index];
  AnnotationItem placed = before;
  positionLinkedCaption(placed, owner);
  if (placed == before) return false;
  annotations[index] = placed;
  if (changes) changes->append(changeEntry(index, before, placed));
  return true;
}

void AnnotationModel::appendAnnotationAndRecord(const AnnotationItem& item) { appendAnnotationsAndRecord({item}); }

void AnnotationModel::appendAnnotationsAndRecord(const QList<AnnotationItem>& items) {
  if (items.isEmpty()) return;
  QVariantList added;
  for (AnnotationItem item : items) {
    if (itemIdentifier(item) == 0) item.insert(kAnnotationId, allocateAnnotationID());
    annotations.append(item);
    added.append(item);
  }
  recordTransaction({{kKind, QStringLiteral("add")}, {QStringLiteral("added"), added}});
}

void AnnotationModel::recordTransaction(const AnnotationTransaction& record) {
  redoHistory.clear();
  undoHistory.append(record);
}

bool AnnotationModel::replaceAndRecord(qint64 index, const AnnotationItem& after) {
  if (index < 0 || index >= annotations.size()) return false;
  const AnnotationItem before = annotations[index];
  annotations[index] = after;
  recordTransaction(modifyRecord({changeEntry(index, before, after)}));
  return true;
}

QVariantMap AnnotationModel::changeEntry(qint64 index, const AnnotationItem& before, const AnnotationItem& after) {
  return {{kIndex, index}, {kBefore, before}, {kAfter, after}};
}

AnnotationTransaction AnnotationModel::modifyRecord(const QVariantList& changes) {
  return {{kKind, QStringLiteral("modify")}, {QStringLiteral("changes"), changes}};
}

namespace {
qint64 entryIndex(const QVariantMap& entry) { return integerValue(entry.value(kIndex)).value_or(-1); }
}  // namespace

bool AnnotationModel::undoLastTransaction() {
  if (undoHistory.isEmpty()) return false;
  const AnnotationTransaction record = undoHistory.takeLast();
  const QString record_kind = stringValue(record.value(kKind)).value_or(QString());
  if (record_kind == QLatin1String("add")) {
    const qsizetype n = record.value(QStringLiteral("added")).toList().size();
    if (annotations.size() >= n) annotations.remove(annotations.size() - n, n);
  } else if (record_kind == QLatin1String("delete")) {
    const QVariantList removed = record.value(QStringLiteral("removed")).toList();
    for (qsizetype i = removed.size() - 1; i >= 0; --i) {
      const QVariantMap entry = removed[i].toMap();
      const qint64 index = entryIndex(entry);
      const AnnotationItem item = entry.value(QStringLiteral("annotation")).toMap();
      if (index >= 0 && index <= annotations.size()) {
        annotations.insert(index, item);
      } else {
        annotations.append(item);
      }
    }
  } else if (record_kind == QLatin1String("modify")) {
    for (const QVariant& change : record.value(QStringLiteral("changes")).toList()) {
      const QVariantMap entry = change.toMap();
      const qint64 index = entryIndex(entry);
      if (index >= 0 && index < annotations.size()) annotations[index] = entry.value(kBefore).toMap();
    }
  }
  redoHistory.append(record);
  return true;
}

bool AnnotationModel::redoLastTransaction() {
  if (redoHistory.isEmpty()) return false;
  const AnnotationTransaction record = redoHistory.takeLast();
  const QString record_kind = stringValue(record.value(kKind)).value_or(QString());
  if (record_kind == QLatin1String("add")) {
    for (const QVariant& item : record.value(QStringLiteral("added")).toList()) annotations.append(item.toMap());
  } else if (record_kind == QLatin1String("delete")) {
    for (const QVariant& e : record.value(QStringLiteral("removed")).toList()) {
      const qint64 index = entryIndex(e.toMap());
      if (index >= 0 && index < annotations.size()) annotations.removeAt(index);
    }
  } else if (record_kind == QLatin1String("modify")) {
    for (const QVariant& change : record.value(QStringLiteral("changes")).toList()) {
      const QVariantMap entry = change.toMap();
      const qint64 index = entryIndex(entry);
      if (index >= 0 && index < annotations.size()) annotations[index] = entry.value(kAfter).toMap();
    }
  }
  undoHistory.append(record);
  return true;
}

void AnnotationModel::restoreCurrentEraserTransaction() {
  for (const QVariantMap& entry : currentEraserChanges) {
    const qint64 index = entryIndex(entry);
    if (index >= 0 && index < annotations.size()) annotations[index] = entry.value(kBefore).toMap();
  }
  currentEraserChanges.clear();
}

void AnnotationModel::clearAnnotationHistory() {
  currentEraserChanges.clear();
  undoHistory.clear();
  redoHistory.clear();
}

bool AnnotationModel::isNegligibleDelta(QPointF delta) {
  return std::abs(delta.x()) < 0.0001 && std::abs(delta.y()) < 0.0001;
}

AnnotationItem AnnotationModel::annotationOffsetByDelta(const AnnotationItem& item, QPointF delta) {
  AnnotationItem copy = item;
  for (const QString& key : {QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("curveAnchor"),
                            QStringLiteral("center")}) {
    if (copy.contains(key)) copy.insert(key, pointDictionary(pointFromDictionary(copy.value(key)) + delta));
  }
  auto move_list = [&delta](const QVariant& value) {
    QVariantList moved;
    for (const QVariant& p : value.toList()) moved.append(pointDictionary(pointFromDictionary(p) + delta));
    return moved;
  };
  if (copy.contains(QStringLiteral("points"))) {
    copy.insert(QStringLiteral("points"), move_list(copy.value(QStringLiteral("points"))));
  }
  if (copy.contains(QStringLiteral("segments"))) {
    QVariantList segments;
    for (const QVariant& segment : copy.value(QStringLiteral("segments")).toList()) segments.append(QVariant(move_list(segment)));
    copy.insert(QStringLiteral("segments"), segments);
  }
  return copy;
}

void AnnotationModel::offsetAnnotationsByDelta(QPointF delta) {
  if (isNegligibleDelta(delta)) return;
  for (auto& item : annotations) item = annotationOffsetByDelta(item, delta);
  auto move_item = [&delta](const QVariant& v) { return QVariant(annotationOffsetByDelta(v.toMap(), delta)); };
  auto move_record = [&](AnnotationTransaction& record) {
    if (record.contains(QStringLiteral("added"))) {
      QVariantList added;
      for (const QVariant& v : record.value(QStringLiteral("added")).toList()) added.append(move_item(v));
      record.insert(QStringLiteral("added"), added);
    }
    if (record.contains(QStringLiteral("changes"))) {
      QVariantList changes;
      for (const QVariant& v : record.value(QStringLiteral("changes")).toList()) {
        QVariantMap entry = v.toMap();
        entry.insert(kBefore, move_item(entry.value(kBefore)));
        entry.insert(kAfter, move_item(entry.value(kAfter)));
        changes.append(entry);
      }
      record.insert(QStringLiteral("changes"), changes);
    }
    if (record.contains(QStringLiteral("removed"))) {
      QVariantList removed;
      for (const QVariant& v : record.value(QStringLiteral("removed")).toList()) {
        const QVariantMap entry = v.toMap();
        removed.append(QVariantMap{{kIndex, entry.value(kIndex)},
                                   {QStringLiteral("annotation"), move_item(entry.value(QStringLiteral("annotation")))}});
      }
      record.insert(QStringLiteral("removed"), removed);
    }
  };
  for (auto& record : undoHistory) move_record(record);
  for (auto& record : redoHistory) move_record(record);
  for (auto& entry : currentEraserChanges) {
    entry.insert(kBefore, move_item(entry.value(kBefore)));
    entry.insert(kAfter, move_item(entry.value(kAfter)));
  }
}

QRectF AnnotationModel::boundsForAnnotation(const AnnotationItem& item) {
  const QString k = itemKind(item);
  const auto stroke = itemNumber(item, QStringLiteral("strokeWidth"));
  if (k == kind::kFrame || k == kind::kEllipse) {
    const double grow = stroke.value_or(3.0) / 2 + 3;
    const QRectF r = rectFromPoints(itemPoint(item, QStringLiteral("start")).value_or(QPointF()),
                                    itemPoint(item, QStringLiteral("end")).value_or(QPointF()));
    return r.adjusted(-grow, -grow, grow, grow);
  }
  if (k == kind::kArrow) {
    const double grow = stroke ? std::max(*stroke + 12, 16.0) : 16.0;
    const QRectF r = rectFromPoints(itemPoint(item, QStringLiteral("start")).value_or(QPointF()),
                                    itemPoint(item, QStringLiteral("end")).value_or(QPointF()));
    return r.adjusted(-grow, -grow, grow, grow);
  }
  const std::vector<QPointF> points = itemPoints(item);
  if (!points.empty()) {
    double min_x = points[0].x(), max_x = min_x, min_y = points[0].y(), max_y = min_y;
    for (const QPointF& p : points) {
      min_x = std::min(min_x, p.x());
      max_x = std::max(max_x, p.x());
      min_y = std::min(min_y, p.y());
      max_y = std::max(max_y, p.y());
    }
    double grow;
    if (itemString(item, QStringLiteral("mode")) == QLatin1String("rect")) {
      grow = 1;
    } else if (k == kind::kMosaic) {
      grow = itemNumberOr(item, QStringLiteral("brushDiameter"), 0.0) / 2 + 2;
    } else {
      grow = stroke ? std::max(*stroke / 2 + 3, 5.0) : 5.0;
    }
    return QRectF(QPointF(min_x - grow, min_y - grow), QPointF(max_x + grow, max_y + grow));
  }
  return QRectF();
}

}  // namespace vex::annotation
