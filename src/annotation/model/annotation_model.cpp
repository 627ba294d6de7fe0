/*
 * Keeps the ordered annotation list together with two stacks of transactions that replay edits on
 * it by index. An edit changes the list and hands its record to recordTransaction; undo applies a
 * record's old side and moves it to the redo stack, and redo does the reverse. Since records hold
 * positions, they fit only when replayed in order, and an insertion or removal made without a
 * record would misplace later steps. Captions are tied to their owners by identifier instead, so
 * that link survives changes of position.
 */
#include "annotation/model/annotation_model.h"

#include "annotation/model/annotation_codec.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vex::annotation {

quint64 AnnotationModel::allocateAnnotationID() {
  // 0 stands for "no identifier" throughout the model, so the counter steps over it, also after
  // wrapping round.
  if (nextAnnotationID == 0) nextAnnotationID = 1;
  return nextAnnotationID++;
}

qint64 AnnotationModel::annotationIndexForID(quint64 identifier) const {
  // Items without an identifier read as 0, so a search for 0 would wrongly match the first of
  // them.
  if (identifier == 0) return kNoIndex;
  for (qsizetype i = 0; i < annotations.size(); ++i) {
    if (identifierOf(annotations[i]) == identifier) return i;
  }
  return kNoIndex;
}

qint64 AnnotationModel::linkedCaptionIndexForOwner(const AnnotationItem& owner) const {
  const quint64 owner_id = identifierOf(owner);
  if (owner_id == 0) return kNoIndex;
  for (qsizetype i = 0; i < annotations.size(); ++i) {
    const AnnotationItem& item = annotations[i];
    if (item.kind == AnnotationKind::Text && captionOwnerOf(item) == owner_id) return i;
  }
  return kNoIndex;
}

// The caption is only returned, not put in the list; the caller has to add it. The owner needs its
// identifier before this call, or the caption gets owner 0 and linkedCaptionIndexForOwner cannot
// find it.
AnnotationItem AnnotationModel::createLinkedCaptionForOwner(const AnnotationItem& owner, const ToolState& tools) {
  AnnotationItem caption = newAnnotation(AnnotationKind::Text);
  caption.common.annotationId = allocateAnnotationID();
  caption.common.captionOwnerId = identifierOf(owner);
  caption.common.rotationRadians = 0.0;
  caption.common.opacity = owner.common.opacity.value_or(1.0);
  caption.common.color = colorValue(owner);
  BoxBody& box = *caption.box();
  box.text = QString();
  box.center = QPointF();
  box.width = 200.0;
  box.height = 56.0;
  box.fontSize = tools.textFontSize;
  box.fontFamily = tools.textFontFamily.isNull() ? QString(QLatin1String("")) : tools.textFontFamily;
  box.bold = tools.textBold;
  box.italic = tools.textItalic;
  // Placement reads the width and height set above, so it has to come after them.
  positionLinkedCaption(caption, owner);
  return caption;
}

void AnnotationModel::positionLinkedCaption(AnnotationItem& caption, const AnnotationItem& owner) {
  if (caption.kind != AnnotationKind::Text) return;
  BoxBody& box = *caption.box();
  // Once the user has placed a caption by hand, it no longer follows its owner.
  if (box.captionManuallyPositioned.value_or(false)) return;
  const double w = box.width.value_or(0.0);
  const double h = box.height.value_or(0.0);
  if (const ArrowBody* arrow = owner.kind == AnnotationKind::Arrow ? owner.arrow() : nullptr) {
    const QPointF s = arrow->start.value_or(QPointF());
    const QPointF e = arrow->end.value_or(QPointF());
    const QPointF c = arrowControlPoint(*arrow);
    // The y difference is taken start minus end, so the angle is measured with y pointing up while
    // the points have y growing downwards. The final rotation is negated to return to the item's
    // own direction.
    double a = std::atan2(s.y() - e.y(), e.x() - s.x());
    // Folding the angle into -90 to 90 degrees keeps the text from standing on its head. An arrow
    // from (100, 0) to (0, 0) has the angle pi, which becomes 0, the same as the arrow drawn the
    // other way.
    if (a > std::numbers::pi / 2) a -= std::numbers::pi;
    if (a < -std::numbers::pi / 2) a += std::numbers::pi;
    // The offset is perpendicular to the line from start to end and half the caption's height
    // long, so the box touches the control point with its edge. For a level arrow and a height of
    // 56 the centre lies 28 below that point.
    box.center = QPointF(c.x() + h / 2 * std::sin(a), c.y() + h / 2 * std::cos(a));
    caption.common.rotationRadians = -a;
  } else if (const BoxBody* badge = owner.kind == AnnotationKind::Badge ? owner.box() : nullptr) {
    const double r = rotationOf(owner);
    // Centre distance is both half widths plus a gap of 3: a caption 200 wide beside a badge 40
    // wide sits 100 + 20 + 3 = 123 away. With no rotation that is straight to the left, and the
    // direction turns with the badge.
    const double d = w / 2 + badge->width.value_or(0.0) / 2 + 3;
    const QPointF centre = badge->center.value_or(QPointF());
    box.center = QPointF(centre.x() - d * std::cos(r), centre.y() - d * std::sin(r));
  }
}

bool AnnotationModel::updateLinkedCaptionPositionForOwner(const AnnotationItem& owner,
                                                         QList<AnnotationChange>* changes) {
  const qint64 index = linkedCaptionIndexForOwner(owner);
  if (index == kNoIndex) return false;
  const AnnotationItem before = annotations[index];
  AnnotationItem placed = before;
  positionLinkedCaption(placed, owner);
  // An unmoved caption yields no change entry, so it adds nothing to the caller's record. When it
  // does move, the list is changed here but the history is not; the caller has to record the
  // collected changes.
  if (placed == before) return false;
  annotations[index] = placed;
  if (changes) changes->append(changeEntry(index, before, placed));
  return true;
}

void AnnotationModel::appendAnnotationAndRecord(const AnnotationItem& item) { appendAnnotationsAndRecord({item}); }

void AnnotationModel::appendAnnotationsAndRecord(const QList<AnnotationItem>& items) {
  if (items.isEmpty()) return;
  QList<AnnotationItem> added;
  for (AnnotationItem item : items) {
    // The identifier is assigned before the item is copied to both lists, so a redo brings back
    // the same identifier and caption links still match.
    if (identifierOf(item) == 0) item.common.annotationId = allocateAnnotationID();
    annotations.append(item);
    added.append(item);
  }
  recordTransaction(AnnotationTransaction::addition(std::move(added)));
}

void AnnotationModel::recordTransaction(const AnnotationTransaction& record) {
  // Redo records describe positions in a list state that a new edit has just left behind, so they
  // cannot be replayed after it.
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

AnnotationChange AnnotationModel::changeEntry(qint64 index, const AnnotationItem& before, const AnnotationItem& after) {
  return {index, before, after};
}

AnnotationTransaction AnnotationModel::modifyRecord(QList<AnnotationChange> changes) {
  return AnnotationTransaction::modification(std::move(changes));
}

bool AnnotationModel::undoLastTransaction() {
  if (undoHistory.isEmpty()) return false;
  const AnnotationTransaction record = undoHistory.takeLast();
  switch (record.kind) {
    case TransactionKind::Add: {
      const qsizetype n = record.added.size();
      // Records are undone newest first, so the items this one added are the last n of the list
      // again by now.
      if (annotations.size() >= n) annotations.remove(annotations.size() - n, n);
      break;
    }
    case TransactionKind::Delete:
      // Removal went from the highest index down, so putting back runs the other way. Taking D and
      // then B from A B C D records 3:D, 1:B; undo inserts B at 1 first, which makes 3 the right
      // place for D. An index equal to the size is valid, as it inserts at the end.
      for (qsizetype i = record.removed.size() - 1; i >= 0; --i) {
        const RemovedAnnotation& entry = record.removed[i];
        if (entry.index >= 0 && entry.index <= annotations.size()) {
          annotations.insert(entry.index, entry.annotation);
        } else {
          annotations.append(entry.annotation);
        }
      }
      break;
    case TransactionKind::Modify:
      // Undo and redo both walk the changes forwards, which relies on a record holding one change
      // per index.
      for (const AnnotationChange& change : record.changes) {
        if (change.index >= 0 && change.index < annotations.size()) annotations[change.index] = change.before;
      }
      break;
  }
  redoHistory.append(record);
  return true;
}

bool AnnotationModel::redoLastTransaction() {
  if (redoHistory.isEmpty()) return false;
  const AnnotationTransaction record = redoHistory.takeLast();
  switch (record.kind) {
    case TransactionKind::Add:
      annotations.append(record.added);
      break;
    case TransactionKind::Delete:
      // The recorded order, highest index first, means no removal shifts an item still to be
      // removed.
      for (const RemovedAnnotation& entry : record.removed) {
        if (entry.index >= 0 && entry.index < annotations.size()) annotations.removeAt(entry.index);
      }
      break;
    case TransactionKind::Modify:
      for (const AnnotationChange& change : record.changes) {
        if (change.index >= 0 && change.index < annotations.size()) annotations[change.index] = change.after;
      }
      break;
  }
  undoHistory.append(record);
  return true;
}

// Cancels the running eraser stroke by putting the old items back. Neither history is touched, so
// the stroke leaves no undo step.
void AnnotationModel::restoreCurrentEraserTransaction() {
  for (const AnnotationChange& change : currentEraserChanges) {
    if (change.index >= 0 && change.index < annotations.size()) annotations[change.index] = change.before;
  }
  currentEraserChanges.clear();
}

// The items and the identifier counter stay as they are, so new items do not reuse identifiers
// handed out earlier.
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
  // Items of kind Other have an empty body, in which forEachPointOf would find nothing to move, so
  // their points go through the codec's helper.
  if (copy.kind == AnnotationKind::Other) {
    mapOtherItemPoints(copy, [&delta](QPointF p) { return p + delta; });
  } else {
    forEachPointOf(copy, [&delta](QPointF& p) { p += delta; });
  }
  return copy;
}

// Shifts the histories along with the list, because they hold whole items: an undo after the shift
// would otherwise put an item back at its old coordinates. The shift itself is not recorded and
// cannot be undone.
void AnnotationModel::offsetAnnotationsByDelta(QPointF delta) {
  if (isNegligibleDelta(delta)) return;
  auto move = [&delta](AnnotationItem& item) { item = annotationOffsetByDelta(item, delta); };
  auto move_change = [&](AnnotationChange& change) {
    move(change.before);
    move(change.after);
  };
  auto move_record = [&](AnnotationTransaction& record) {
    for (AnnotationItem& item : record.added) move(item);
    for (RemovedAnnotation& entry : record.removed) move(entry.annotation);
    for (AnnotationChange& change : record.changes) move_change(change);
  };
  for (auto& item : annotations) move(item);
  for (auto& record : undoHistory) move_record(record);
  for (auto& record : redoHistory) move_record(record);
  for (auto& change : currentEraserChanges) move_change(change);
}

QRectF AnnotationModel::boundsForAnnotation(const AnnotationItem& item) {
  const auto stroke = item.common.strokeWidth;
  if (item.kind == AnnotationKind::Frame || item.kind == AnnotationKind::Ellipse) {
    // The body is dereferenced on the strength of the kind alone, so both have to be set together,
    // as newAnnotation does.
    const FrameBody& frame = *item.frame();
    const double grow = stroke.value_or(3.0) / 2 + 3;
    const QRectF r = rectFromPoints(frame.start.value_or(QPointF()), frame.end.value_or(QPointF()));
    return r.adjusted(-grow, -grow, grow, grow);
  }
  if (item.kind == AnnotationKind::Arrow) {
    const ArrowBody& arrow = *item.arrow();
    // Leaves room around the shaft, at least 16: a stroke of 4 or less gives 16, a stroke of 10
    // gives 22.
    const double grow = stroke ? std::max(*stroke + 12, 16.0) : 16.0;
    const QRectF r = rectFromPoints(arrow.start.value_or(QPointF()), arrow.end.value_or(QPointF()));
    return r.adjusted(-grow, -grow, grow, grow);
  }
  const PointList* listed = nullptr;
  const MosaicBody* mosaic = item.mosaic();
  // The body is a variant, so at most one of these three accessors is non-null and the assignments
  // cannot override each other.
  if (const LineBody* line = item.line(); line && line->points) listed = &*line->points;
  if (const BrushBody* brush = item.brush(); brush && brush->points) listed = &*brush->points;
  if (mosaic && mosaic->points) listed = &*mosaic->points;
  if (listed && !listed->empty()) {
    const PointList& points = *listed;
    double min_x = points[0].x(), max_x = min_x, min_y = points[0].y(), max_y = min_y;
    for (const QPointF& p : points) {
      min_x = std::min(min_x, p.x());
      max_x = std::max(max_x, p.x());
      min_y = std::min(min_y, p.y());
      max_y = std::max(max_y, p.y());
    }
    double grow;
    // Mode is tested before kind, so a rectangle mosaic gets a margin of 1 whatever its brush.
    // Otherwise a mosaic uses half its brush plus 2, so 30 gives 17; the remaining kinds use half
    // the stroke plus 3, but at least 5.
    if (mosaic && mosaic->mode == QLatin1String("rect")) {
      grow = 1;
    } else if (item.kind == AnnotationKind::Mosaic) {
      grow = mosaic->brushDiameter.value_or(0.0) / 2 + 2;
    } else {
      grow = stroke ? std::max(*stroke / 2 + 3, 5.0) : 5.0;
    }
    return QRectF(QPointF(min_x - grow, min_y - grow), QPointF(max_x + grow, max_y + grow));
  }
  // Reached by kinds without a point list, such as text and spotlights, and by empty lists.
  // Callers have to take the null rectangle as "no bounds computed".
  return QRectF();
}

}  // namespace vex::annotation
