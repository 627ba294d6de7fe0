// A drag of a text-like item or of a polyline vertex ends in at most one undo
// record, and undoing that record brings back the items as they were at the
// press (a badge's caption included); redoing it brings back the drag.
#include <gtest/gtest.h>

#include <functional>

#include "annotation/model/annotation_model.h"
#include "annotation/model/edit_gestures.h"
#include "annotation/stored_item.h"

namespace item_drags_test {

using namespace vex::annotation;

namespace {

AnnotationItem boxItem(const QString& tool, QPointF centre, double side) {
  return storedItem(QVariantMap{{"tool", tool}, {"center", pointDictionary(centre)}, {"width", side},
                                {"height", side}, {"fontSize", 12.0}, {"text", "7"}});
}

AnnotationItem polyline() {
  return storedItem(QVariantMap{{"tool", "line"}, {"points", pointList({{0, 0}, {50, 0}, {50, 50}})}, {"strokeWidth", 3.0}});
}

AnnotationItem movedTo(const AnnotationItem& item, QPointF centre) {
  return withStored(item, "center", pointDictionary(centre));
}

AnnotationItem withMiddleVertexAt(const AnnotationItem& line, QPointF p) {
  return withStored(line, "points", pointList({{0, 0}, p, {50, 50}}));
}

// A badge (identifier 1) and its caption, which follows it unless placed by hand.
QList<AnnotationItem> badgeWithCaption(bool captionPlacedByHand) {
  const AnnotationItem badge = withStored(boxItem("badge", {100, 100}, 24), "annotationId", QVariant::fromValue<quint64>(1));
  AnnotationModel scratch;
  scratch.nextAnnotationID = 2;
  AnnotationItem caption = scratch.createLinkedCaptionForOwner(badge, ToolState{});
  if (captionPlacedByHand) caption = withStored(movedTo(caption, {300, 300}), "captionManuallyPositioned", true);
  return {badge, caption};
}

void moveBadgeAndItsCaption(AnnotationModel& m) {
  m.annotations[0] = movedTo(m.annotations[0], {140, 120});
  m.updateLinkedCaptionPositionForOwner(m.annotations[0], nullptr);
}

enum class Drag { Text, LineVertex };

struct Case {
  const char* name;
  Drag drag;
  QList<AnnotationItem> atPress;
  qint64 index;                                    // the dragged item's place at the press
  std::function<void(AnnotationModel&)> duringDrag;  // what the drag (or anything else) did to the list
  qsizetype changes;                               // in the drag's record; 0: no record at all
};

}  // namespace

TEST(ItemDrags, FinishMakesOneRecordOnlyForARealChange) {
  const AnnotationItem sticker = boxItem("sticker", {100, 100}, 40);
  const Case cases[] = {
      {"sticker moved", Drag::Text, {sticker}, 0,
       [](AnnotationModel& m) { m.annotations[0] = movedTo(m.annotations[0], {130, 90}); }, 1},
      {"sticker dragged back to where it was", Drag::Text, {sticker}, 0,
       [](AnnotationModel& m) {
         m.annotations[0] = movedTo(m.annotations[0], {130, 90});
         m.annotations[0] = movedTo(m.annotations[0], {100, 100});
       },
       0},
      {"sticker gone during the drag", Drag::Text, {sticker}, 0, [](AnnotationModel& m) { m.annotations.clear(); }, 0},
      {"a polyline now where the sticker was", Drag::Text, {sticker, polyline()}, 0,
       [](AnnotationModel& m) { m.annotations.removeAt(0); }, 0},
      {"badge moved, its caption followed", Drag::Text, badgeWithCaption(false), 0, moveBadgeAndItsCaption, 2},
      {"badge moved, its caption placed by hand stayed", Drag::Text, badgeWithCaption(true), 0, moveBadgeAndItsCaption, 1},
      {"badge's caption moved by its own handle", Drag::Text, badgeWithCaption(false), 1,
       [](AnnotationModel& m) { m.annotations[1] = movedTo(m.annotations[1], {10, 10}); }, 1},
      {"vertex moved", Drag::LineVertex, {sticker, polyline()}, 1,
       [](AnnotationModel& m) { m.annotations[1] = withMiddleVertexAt(m.annotations[1], {60, 10}); }, 1},
      {"vertex dragged back to where it was", Drag::LineVertex, {polyline()}, 0,
       [](AnnotationModel& m) {
         m.annotations[0] = withMiddleVertexAt(m.annotations[0], {60, 10});
         m.annotations[0] = withMiddleVertexAt(m.annotations[0], {50, 0});
       },
       0},
      {"polyline gone during the drag", Drag::LineVertex, {polyline()}, 0, [](AnnotationModel& m) { m.annotations.clear(); }, 0},
      {"a sticker now where the polyline was", Drag::LineVertex, {polyline(), sticker}, 0,
       [](AnnotationModel& m) { m.annotations.removeAt(0); }, 0},
  };
  for (const Case& c : cases) {
    AnnotationModel model;
    model.annotations = c.atPress;
    const AnnotationItem pressed = model.annotations[c.index];
    c.duringDrag(model);
    const std::optional<AnnotationTransaction> record =
        c.drag == Drag::Text ? TextItemDrag(c.index, 2, pressed, {}).finish(model)
                             : LineAnchorDrag(c.index, 1, pressed, {}).finish(model);
    if (c.changes == 0) {
      EXPECT_FALSE(record.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(record.has_value()) << c.name;
    EXPECT_EQ(record->kind, TransactionKind::Modify) << c.name;
    EXPECT_EQ(record->changes.size(), c.changes) << c.name;
    const QList<AnnotationItem> dragged = model.annotations;
    model.recordTransaction(*record);
    ASSERT_TRUE(model.undoLastTransaction()) << c.name;
    EXPECT_TRUE(model.annotations == c.atPress) << c.name << ": undo does not bring back the press";
    ASSERT_TRUE(model.redoLastTransaction()) << c.name;
    EXPECT_TRUE(model.annotations == dragged) << c.name << ": redo does not bring back the drag";
  }
}

TEST(ItemDrags, AVertexPressReleasedWithinThreePointsIsAClick) {
  struct PointerCase {
    const char* name;
    std::vector<QPointF> pointer;  // where the pointer went after the press at (10, 10)
    bool moved;
  };
  const PointerCase cases[] = {
      {"never moved", {}, false},
      {"3 pt along one axis", {{13, 10}}, false},
      {"within 3 pt on the diagonal", {{12, 12}}, false},
      {"just beyond 3 pt", {{13, 11}}, true},
      {"went away and came back", {{20, 10}, {10, 10}}, true},
  };
  for (const PointerCase& c : cases) {
    LineAnchorDrag drag(0, 2, polyline(), {10, 10});
    for (QPointF p : c.pointer) drag.pointerAt(p);
    EXPECT_EQ(drag.moved(), c.moved) << c.name;
  }
}

}  // namespace item_drags_test
