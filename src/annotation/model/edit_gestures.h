#pragma once
// The drags of a picked item, each an object that lives from the press to
// the release. A drag keeps the item as it was at the press and, at the
// release, makes the one undo record of the whole drag; dropping the object
// cancels it. Nothing of a drag outlives it.

#include <QList>
#include <optional>
#include <utility>

#include "annotation/model/annotation_item.h"
#include "annotation/model/annotation_model.h"
#include "annotation/model/annotation_transaction.h"

namespace vex::annotation {

// Dragging a picked arrow's start, end or bend point (kArrowPart*: 1, 2, 3).
class ArrowHandleDrag {
 public:
  ArrowHandleDrag(qint64 index, int handle, AnnotationItem before)
      : index_(index), handle_(handle), before_(std::move(before)) {}

  qint64 index() const { return index_; }
  int handle() const { return handle_; }
  const AnnotationItem& before() const { return before_; }

  // The drag's one undo record: the arrow and, if it has one, the caption
  // that followed it. None when the arrow is gone from its place or is back
  // where it was.
  std::optional<AnnotationTransaction> finish(const AnnotationModel& model) const {
    const QList<AnnotationItem>& items = model.annotations;
    if (index_ < 0 || index_ >= items.size() || items[index_].kind != AnnotationKind::Arrow) return std::nullopt;
    const AnnotationItem& current = items[index_];
    if (current == before_) return std::nullopt;
    QList<AnnotationChange> changes{AnnotationModel::changeEntry(index_, before_, current)};
    const qint64 caption = model.linkedCaptionIndexForOwner(current);
    if (caption != kNoIndex) {
      AnnotationItem placedBefore = items[caption];
      AnnotationModel::positionLinkedCaption(placedBefore, before_);
      if (placedBefore != items[caption]) changes.append(AnnotationModel::changeEntry(caption, placedBefore, items[caption]));
    }
    return AnnotationModel::modifyRecord(changes);
  }

 private:
  qint64 index_;
  int handle_;
  AnnotationItem before_;
};

}  // namespace vex::annotation
