#pragma once
// The drags of a picked item, each an object that lives from the press to
// the release, and the inline text editor's edit, from its opening to its
// commit. A gesture keeps the item as it was at its start and, at its end,
// makes the one undo record of the whole gesture; dropping the object
// cancels it. Nothing of a gesture outlives it.

#include <QList>
#include <QPointF>
#include <optional>
#include <utility>
#include <vector>

#include "annotation/model/annotation_codec.h"
#include "annotation/model/annotation_item.h"
#include "annotation/model/annotation_model.h"
#include "annotation/model/annotation_transaction.h"

namespace vex::annotation {

// The one undo record of a drag of the item at `index`, which was `before` at
// the press: the item and, when `withCaption`, the caption that followed it.
// None when the item is gone from its place (or another kind stands there) or
// is back as it was.
inline std::optional<AnnotationTransaction> dragRecord(const AnnotationModel& model, qint64 index,
                                                       const AnnotationItem& before, bool withCaption) {
  const QList<AnnotationItem>& items = model.annotations;
  if (index < 0 || index >= items.size() || items[index].kind != before.kind) return std::nullopt;
  const AnnotationItem& current = items[index];
  if (current == before) return std::nullopt;
  QList<AnnotationChange> changes{AnnotationModel::changeEntry(index, before, current)};
  const qint64 caption = withCaption ? model.linkedCaptionIndexForOwner(current) : kNoIndex;
  if (caption != kNoIndex) {
    AnnotationItem placedBefore = items[caption];
    AnnotationModel::positionLinkedCaption(placedBefore, before);
    if (placedBefore != items[caption]) changes.append(AnnotationModel::changeEntry(caption, placedBefore, items[caption]));
  }
  return AnnotationModel::modifyRecord(changes);
}

// Moving, rotating or resizing a picked text, badge or sticker by one of its
// handles (kTextHandle*: rotate 1, move 2 and 3, resize 6) or, for badges and
// stickers, by the body (a move).
class TextItemDrag {
 public:
  TextItemDrag(qint64 index, int handle, AnnotationItem before, QPointF startPoint, double rotationPointerOffset = 0)
      : index_(index),
        handle_(handle),
        before_(std::move(before)),
        startPoint_(startPoint),
        rotationPointerOffset_(rotationPointerOffset) {}

  qint64 index() const { return index_; }
  int handle() const { return handle_; }
  const AnnotationItem& before() const { return before_; }
  QPointF startPoint() const { return startPoint_; }
  // The item's rotation less the pointer's angle around its centre at the
  // press, so a turn does not jump to where the knob was grabbed.
  double rotationPointerOffset() const { return rotationPointerOffset_; }

  // The drag's one undo record: the item and, for a badge, the caption that
  // followed it. None when the item is gone from its place or is back where
  // it was.
  std::optional<AnnotationTransaction> finish(const AnnotationModel& model) const {
    return dragRecord(model, index_, before_, before_.kind == AnnotationKind::Badge);
  }

 private:
  qint64 index_;
  int handle_;
  AnnotationItem before_;
  QPointF startPoint_;
  double rotationPointerOffset_;
};

// Dragging one vertex of a picked polyline.
class LineAnchorDrag {
 public:
  LineAnchorDrag(qint64 index, qint64 vertex, AnnotationItem before, QPointF startPoint)
      : index_(index), vertex_(vertex), before_(std::move(before)), startPoint_(startPoint) {}

  qint64 index() const { return index_; }
  qint64 vertex() const { return vertex_; }
  const AnnotationItem& before() const { return before_; }

  // Whether the pointer has gone more than 3 pt from the press: a press
  // released closer than that is a click on the vertex.
  bool moved() const { return moved_; }
  void pointerAt(QPointF p) {
    const QPointF d = p - startPoint_;
    if (d.x() * d.x() + d.y() * d.y() > 9) moved_ = true;
  }

  // The drag's one undo record; none when the polyline is gone from its place
  // or is back where it was.
  std::optional<AnnotationTransaction> finish(const AnnotationModel& model) const {
    return dragRecord(model, index_, before_, false);
  }

 private:
  qint64 index_;
  qint64 vertex_;
  AnnotationItem before_;
  QPointF startPoint_;
  bool moved_ = false;
};

// A polyline drawn click by click, from its first click (or from the last
// vertex of a polyline it goes on from) to the right-click that ends it. It
// holds the vertices so far and, when it goes on from a polyline, which one
// and how it was; ending it stores the line and makes its one undo record,
// dropping it cancels.
class LineDraw {
 public:
  // A new polyline from its first point.
  static LineDraw fresh(QPointF first) { return LineDraw(kNoIndex, std::nullopt, {first}, {0}); }
  // Going on from the last vertex of the polyline at `index`, which is `before`.
  static LineDraw continuing(qint64 index, AnnotationItem before) {
    PointList points;
    std::vector<double> radii;
    if (const LineBody* body = before.line()) {
      points = body->points.value_or(PointList{});
      radii = body->cornerRadii.value_or(std::vector<double>{});
    }
    radii.resize(points.size(), 0.0);
    return LineDraw(index, std::move(before), std::move(points), std::move(radii));
  }

  // The polyline it goes on from, kNoIndex for a new one.
  qint64 continuedIndex() const { return index_; }
  const std::optional<AnnotationItem>& before() const { return before_; }
  const PointList& points() const { return points_; }
  const std::vector<double>& cornerRadii() const { return radii_; }

  // A click adds a vertex, unless it falls on the last one.
  void append(QPointF p) {
    if (!points_.empty() && points_.back() == p) return;
    points_.push_back(p);
    radii_.push_back(0);
  }
  void offsetBy(QPointF delta) {
    for (QPointF& p : points_) p += delta;
  }

  // Ends the drawing. With two vertices or more the line is stored, `dress`
  // giving it the tool's style: a continued polyline in its place (its undo
  // record a change, none when it is back as it was), otherwise `newLine` at
  // the end (its record an addition). Returns where the line is, kNoIndex
  // when nothing was stored.
  template <class Dress>
  qint64 finish(AnnotationModel& model, AnnotationItem newLine, Dress&& dress) const {
    if (points_.size() < 2) return kNoIndex;
    auto drawn = [&](AnnotationItem& line) {
      LineBody& body = *line.line();
      body.points = points_;
      body.cornerRadii = radii_;
      dress(line);
    };
    QList<AnnotationItem>& items = model.annotations;
    if (index_ >= 0 && index_ < items.size() && items[index_].kind == AnnotationKind::Line && before_ &&
        before_->line()) {
      AnnotationItem line = *before_;
      drawn(line);
      items[index_] = line;
      if (line != *before_) {
        model.recordTransaction(AnnotationModel::modifyRecord({AnnotationModel::changeEntry(index_, *before_, line)}));
      }
      return index_;
    }
    if (!newLine.line()) return kNoIndex;
    drawn(newLine);
    model.appendAnnotationAndRecord(newLine);
    return items.size() - 1;
  }

 private:
  LineDraw(qint64 index, std::optional<AnnotationItem> before, PointList points, std::vector<double> radii)
      : index_(index), before_(std::move(before)), points_(std::move(points)), radii_(std::move(radii)) {}

  qint64 index_;
  std::optional<AnnotationItem> before_;
  PointList points_;
  std::vector<double> radii_;
};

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
    return dragRecord(model, index_, before_, true);
  }

 private:
  qint64 index_;
  int handle_;
  AnnotationItem before_;
};

// Dragging a picked frame, ellipse or spotlight: by its outline (a move), by a
// corner (a resize in the item's own axes), or by the ring outside a corner
// (a turn). Corners are 0 to 3 from (minX, minY) on.
class FrameDrag {
 public:
  enum class Kind { Move, Resize, Rotate };

  static FrameDrag move(qint64 index, AnnotationItem before, QPointF pressPoint) {
    return FrameDrag(Kind::Move, index, -1, std::move(before), pressPoint, 0);
  }
  static FrameDrag resize(qint64 index, int corner, AnnotationItem before, QPointF pressPoint) {
    return FrameDrag(Kind::Resize, index, corner, std::move(before), pressPoint, 0);
  }
  // pointerOffset: the pointer's angle about the centre at the press less the
  // item's own turn, so that the item does not jump when the drag starts.
  static FrameDrag rotate(qint64 index, int corner, AnnotationItem before, double pointerOffset) {
    return FrameDrag(Kind::Rotate, index, corner, std::move(before), {}, pointerOffset);
  }

  Kind kind() const { return kind_; }
  qint64 index() const { return index_; }
  int corner() const { return corner_; }  // -1 for a move
  const AnnotationItem& before() const { return before_; }
  QPointF pressPoint() const { return pressPoint_; }
  double pointerOffset() const { return pointerOffset_; }

  // Whether a move or resize has begun: the pointer has to leave a 4 pt
  // circle around the press first, so that a click only picks the item.
  // Once begun it stays begun.
  bool beginsAt(QPointF point) {
    if (!begun_) {
      const QPointF d = point - pressPoint_;
      begun_ = d.x() * d.x() + d.y() * d.y() >= 16;
    }
    return begun_;
  }

  // The drag's one undo record. None when the item is gone from its place or
  // is back as it was.
  std::optional<AnnotationTransaction> finish(const AnnotationModel& model) const {
    return dragRecord(model, index_, before_, false);
  }

 private:
  FrameDrag(Kind kind, qint64 index, int corner, AnnotationItem before, QPointF pressPoint, double pointerOffset)
      : kind_(kind), index_(index), corner_(corner), before_(std::move(before)), pressPoint_(pressPoint),
        pointerOffset_(pointerOffset) {}

  Kind kind_;
  qint64 index_;
  int corner_;
  AnnotationItem before_;
  QPointF pressPoint_;
  double pointerOffset_;
  bool begun_ = false;
};

// The inline text editor's edit of one text: a new one, or the text or
// caption at `index` of the list. It holds the working copy the editor grows
// with the typing and, for an item already in the list, the item as it was.
// Committing writes the copy into the list with the edit's one undo record;
// dropping the object cancels the edit.
class TextEditing {
 public:
  TextEditing(qint64 index, AnnotationItem item)
      : index_(index),
        before_(index == kNoIndex ? std::nullopt : std::optional<AnnotationItem>(item)),
        item_(std::move(item)) {}

  qint64 index() const { return index_; }  // kNoIndex for a new text
  const AnnotationItem& item() const { return item_; }
  AnnotationItem& item() { return item_; }
  const std::optional<AnnotationItem>& before() const { return before_; }

  // Whether the editor is open: the host hears of the tool's new style first,
  // with the item already set, and only then is the editor open.
  bool isOpen() const { return open_; }
  void markOpen() { open_ = true; }

  // Commits the edit into `model`. An item already in the list is found again
  // by its identifier, as the list may have changed under the open editor: it
  // takes the typed text unless that is empty (a caption keeps an empty
  // text), with an undo record when it changed. A caption whose text was not
  // changed, committed right after the arrow or badge it came with was added,
  // goes into that addition's record instead (the editor fitted its box to
  // the text): one undo takes back the item and its caption. A new text is
  // added with its record unless it is empty. Returns where the text is,
  // kNoIndex when the item is gone or a new text was left empty.
  qint64 finish(AnnotationModel& model) const {
    AnnotationValue value = withBodyFamily(item_, AnnotationKind::Text);
    const QString text = value.box()->text.value_or(QString());
    value.box()->text = text;
    const AnnotationItem committed = value;
    QList<AnnotationItem>& items = model.annotations;
    if (!before_) {
      if (text.isEmpty()) return kNoIndex;
      model.appendAnnotationAndRecord(committed);
      return items.size() - 1;
    }
    const quint64 id = value.common.annotationId.value_or(0);
    const qint64 index = id == 0 ? kNoIndex : model.annotationIndexForID(id);
    if (index == kNoIndex) return kNoIndex;
    if (!text.isEmpty() || value.common.captionOwnerId.value_or(0) != 0) {
      items[index] = committed;
      if (*before_ != committed && !amendedAddition(model, text, committed)) {
        model.recordTransaction(AnnotationModel::modifyRecord({AnnotationModel::changeEntry(index, *before_, committed)}));
      }
    }
    return index;
  }

 private:
  // Puts `committed` in place of the item as it was added, when the last
  // record added it and its text is the one it was added with.
  bool amendedAddition(AnnotationModel& model, const QString& text, const AnnotationItem& committed) const {
    if (model.undoHistory.isEmpty()) return false;
    AnnotationTransaction& last = model.undoHistory.last();
    if (last.kind != TransactionKind::Add || before_->box() == nullptr) return false;
    if (before_->box()->text.value_or(QString()) != text) return false;
    for (AnnotationItem& added : last.added) {
      if (added == *before_) {
        added = committed;
        return true;
      }
    }
    return false;
  }

  qint64 index_;
  std::optional<AnnotationItem> before_;
  AnnotationItem item_;
  bool open_ = false;
};

}  // namespace vex::annotation
