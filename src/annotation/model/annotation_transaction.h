#pragma once
// One undo record: items added at the end of the list, items removed from
// their places, or items changed in place (each with its old and new value).

#include <QList>

#include "annotation/model/annotation_item.h"

namespace vex::annotation {

// An item at `index` that was `before` and is now `after`.
struct AnnotationChange {
  qint64 index = -1;
  AnnotationItem before;
  AnnotationItem after;
  bool operator==(const AnnotationChange&) const = default;
};

// An item taken out of the list from `index`.
struct RemovedAnnotation {
  qint64 index = -1;
  AnnotationItem annotation;
  bool operator==(const RemovedAnnotation&) const = default;
};

enum class TransactionKind { Add, Delete, Modify };

struct AnnotationTransaction {
  TransactionKind kind = TransactionKind::Modify;
  QList<AnnotationItem> added;       // Add: appended in this order
  QList<RemovedAnnotation> removed;  // Delete: in the order they were taken out (highest index first)
  QList<AnnotationChange> changes;   // Modify
  bool operator==(const AnnotationTransaction&) const = default;

  static AnnotationTransaction addition(QList<AnnotationItem> items) {
    return {TransactionKind::Add, std::move(items), {}, {}};
  }
  static AnnotationTransaction deletion(QList<RemovedAnnotation> items) {
    return {TransactionKind::Delete, {}, std::move(items), {}};
  }
  static AnnotationTransaction modification(QList<AnnotationChange> changes) {
    return {TransactionKind::Modify, {}, {}, std::move(changes)};
  }
};

}  // namespace vex::annotation
