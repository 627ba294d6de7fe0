#pragma once
// The annotations of one capture: the ordered item list (list order is drawing
// order), the undo and redo histories of transactions, the eraser changes being
// collected, and the identifier counter. Items are never changed in place: a
// writer stores a changed copy and records the old and new items.

#include <QList>
#include <QRectF>

#include "annotation/model/annotation_item.h"
#include "annotation/model/annotation_transaction.h"
#include "annotation/model/tool_state.h"

namespace vex::annotation {

class AnnotationModel {
 public:
  QList<AnnotationItem> annotations;
  QList<AnnotationTransaction> undoHistory;  // oldest first, no size limit
  QList<AnnotationTransaction> redoHistory;
  QList<AnnotationChange> currentEraserChanges;  // of the running eraser stroke, one per item
  quint64 nextAnnotationID = 1;

  quint64 allocateAnnotationID();
  qint64 annotationIndexForID(quint64 identifier) const;
  qint64 linkedCaptionIndexForOwner(const AnnotationItem& owner) const;

  AnnotationItem createLinkedCaptionForOwner(const AnnotationItem& owner, const ToolState& tools);
  static void positionLinkedCaption(AnnotationItem& caption, const AnnotationItem& owner);
  // Re-places the owner's caption in the list; appends the change when `changes` is given.
  bool updateLinkedCaptionPositionForOwner(const AnnotationItem& owner, QList<AnnotationChange>* changes);

  void appendAnnotationAndRecord(const AnnotationItem& item);
  void appendAnnotationsAndRecord(const QList<AnnotationItem>& items);
  // Empties the redo history, then appends the record.
  void recordTransaction(const AnnotationTransaction& record);
  // Stores `after` at `index` and records one "modify" record; false for a bad index.
  bool replaceAndRecord(qint64 index, const AnnotationItem& after);

  // Pop and apply the last record; false when the history was empty.
  bool undoLastTransaction();
  bool redoLastTransaction();
  void restoreCurrentEraserTransaction();
  void clearAnnotationHistory();

  // Moves every item of the list, of both histories and of the eraser changes.
  void offsetAnnotationsByDelta(QPointF delta);

  static QRectF boundsForAnnotation(const AnnotationItem& item);
  static AnnotationItem annotationOffsetByDelta(const AnnotationItem& item, QPointF delta);
  static bool isNegligibleDelta(QPointF delta);

  static AnnotationChange changeEntry(qint64 index, const AnnotationItem& before, const AnnotationItem& after);
  static AnnotationTransaction modifyRecord(QList<AnnotationChange> changes);
};

}  // namespace vex::annotation
