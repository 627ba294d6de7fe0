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

// Builds a square item through the same stored form for each tool, so stickers and badges in these
// tests differ only in tool, place and size.
AnnotationItem boxItem(const QString& tool, QPointF centre, double side) {
  return storedItem(QVariantMap{{"tool", tool}, {"center", pointDictionary(centre)}, {"width", side},
                                {"height", side}, {"fontSize", 12.0}, {"text", "7"}});
}

// Three points and a stroke width of 3. The drawing test further down relies on that width: a tool
// set to 3 leaves this line as it was, and one set to 7 restyles it.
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
  // The badge already has identifier 1, so the scratch model starts counting at 2 to keep the
  // caption's identifier apart from it.
  scratch.nextAnnotationID = 2;
  AnnotationItem caption = scratch.createLinkedCaptionForOwner(badge, ToolState{});
  // Moving the caption is not enough; the flag is what keeps it in place when the badge moves.
  if (captionPlacedByHand) caption = withStored(movedTo(caption, {300, 300}), "captionManuallyPositioned", true);
  return {badge, caption};
}

// Expects the badge first in the list. It asks for the caption update in both badge cases, so
// whether one or two items change depends on the caption's flag alone.
void moveBadgeAndItsCaption(AnnotationModel& m) {
  m.annotations[0] = movedTo(m.annotations[0], {140, 120});
  m.updateLinkedCaptionPositionForOwner(m.annotations[0], nullptr);
}

// Chooses the gesture class that finishes the case: TextItemDrag or LineAnchorDrag.
enum class Drag { Text, LineVertex };

struct Case {
  const char* name;
  Drag drag;
  // Also the list that undo has to bring back, compared as a whole.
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
         // Two real moves that end at the start. The outcome is judged by comparing the item with
         // its state at the press, not by whether it ever moved.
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
    // Copied before the drag runs, because some cases remove the item or empty the list, and the
    // index would then point at another item or past the end.
    const AnnotationItem pressed = model.annotations[c.index];
    // The list is changed directly and the gesture object is made only afterwards, so finish has
    // just the pressed item and the present list to work from. It must cope with an index that is
    // now out of range or holds another kind of item.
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
    // Kept before undo changes the list, as the state that redo must reach.
    const QList<AnnotationItem> dragged = model.annotations;
    // These gestures only return their record. The caller has to store it before undo can find it,
    // unlike LineDraw below, whose finish fills the history itself.
    model.recordTransaction(*record);
    ASSERT_TRUE(model.undoLastTransaction()) << c.name;
    EXPECT_TRUE(model.annotations == c.atPress) << c.name << ": undo does not bring back the press";
    ASSERT_TRUE(model.redoLastTransaction()) << c.name;
    EXPECT_TRUE(model.annotations == dragged) << c.name << ": redo does not bring back the drag";
  }
}

// The distance is measured straight, not per axis: (13, 10) is exactly 3 away and (12, 12) about
// 2.83, both clicks, while (13, 11) is about 3.16 and counts as a move.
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
    // The press at (10, 10) lies on none of the polyline's points, so the distance has to be taken
    // from the press itself.
    LineAnchorDrag drag(0, 2, polyline(), {10, 10});
    for (QPointF p : c.pointer) drag.pointerAt(p);
    // Read only after the last pointer position. In the case that returns to (10, 10) the answer
    // must still be true, so once moved, a drag stays moved.
    EXPECT_EQ(drag.moved(), c.moved) << c.name;
  }
}

// A polyline drawn click by click ends in one record: an addition for a new
// line, a change for a polyline it went on from (none when that is back as
// it was), nothing at all for a single click. When the polyline it went on
// from is gone from its place, what was drawn is still kept, as a new line.
TEST(ItemDrags, ALineBeingDrawnEndsInOneRecordOrNone) {
  const AnnotationItem sticker = boxItem("sticker", {100, 100}, 40);
  // One radius for each point, with only the middle corner rounded. Going on from this line must
  // keep the 4 in its place and add a 0 for each new point.
  const AnnotationItem rounded = withStored(polyline(), "cornerRadii", QVariantList{0.0, 4.0, 0.0});
  struct LineCase {
    const char* name;
    QList<AnnotationItem> atStart;
    qint64 continued;  // kNoIndex: a new line from (5, 5)
    // Points added after the first one, or after the end of the continued line. A click on the
    // current last point adds nothing: {40, 5} given twice is stored once.
    std::vector<QPointF> clicks;
    std::function<void(AnnotationModel&)> meanwhile;
    double strokeWidth;  // the tool's
    std::optional<TransactionKind> record;
    // What finish returns, which is not tied to a record: a polyline left as it was still gives
    // its own index, and only a discarded new line gives kNoIndex.
    qint64 storedAt;
    std::vector<QPointF> points;  // of the stored line
    std::vector<double> radii;
  };
  const auto nothing = [](AnnotationModel&) {};
  // When the continued polyline is gone, the drawing goes to the end of the list as an addition.
  // With a sticker now at index 0 the line is stored at 1, and the sticker is not overwritten.
  const LineCase cases[] = {
      {"a single click", {sticker}, kNoIndex, {}, nothing, 3, std::nullopt, kNoIndex, {}, {}},
      {"a second click on the first", {sticker}, kNoIndex, {{5, 5}}, nothing, 3, std::nullopt, kNoIndex, {}, {}},
      {"a new line", {sticker}, kNoIndex, {{40, 5}, {40, 5}, {40, 60}}, nothing, 7, TransactionKind::Add, 1,
       {{5, 5}, {40, 5}, {40, 60}}, {0, 0, 0}},
      {"a polyline went on from", {sticker, rounded}, 1, {{90, 50}}, nothing, 3, TransactionKind::Modify, 1,
       {{0, 0}, {50, 0}, {50, 50}, {90, 50}}, {0, 4, 0, 0}},
      {"a polyline restyled only", {rounded}, 0, {}, nothing, 7, TransactionKind::Modify, 0,
       {{0, 0}, {50, 0}, {50, 50}}, {0, 4, 0}},
      {"a polyline left as it was", {rounded}, 0, {{50, 50}}, nothing, 3, std::nullopt, 0,
       {{0, 0}, {50, 0}, {50, 50}}, {0, 4, 0}},
      {"the polyline went on from is gone", {rounded}, 0, {{90, 50}},
       [](AnnotationModel& m) { m.annotations.clear(); }, 3, TransactionKind::Add, 0,
       {{0, 0}, {50, 0}, {50, 50}, {90, 50}}, {0, 4, 0, 0}},
      {"a sticker now where the polyline was", {rounded, sticker}, 0, {{90, 50}},
       [](AnnotationModel& m) { m.annotations.removeAt(0); }, 3, TransactionKind::Add, 1,
       {{0, 0}, {50, 0}, {50, 50}, {90, 50}}, {0, 4, 0, 0}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotationModel model;
    model.annotations = c.atStart;
    LineDraw draw = c.continued == kNoIndex ? LineDraw::fresh({5, 5})
                                            : LineDraw::continuing(c.continued, model.annotations[c.continued]);
    for (QPointF p : c.clicks) draw.append(p);
    // Runs after the last click and before finish, so the index taken at the start may be stale by
    // the time it is used.
    c.meanwhile(model);
    // Taken after the interference, not at the start: undo takes back only the drawing, so a
    // polyline removed meanwhile stays removed.
    const QList<AnnotationItem> beforeEnd = model.annotations;
    // The callback gives the line the tool's style before finish decides whether anything changed.
    // That is why a width of 7 with no clicks makes a Modify record, while a width of 3 makes
    // none.
    const qint64 stored = draw.finish(model, storedItem(QVariantMap{{"tool", "line"}}), [&](AnnotationItem& line) {
      line.common.strokeWidth = c.strokeWidth;
    });
    EXPECT_EQ(stored, c.storedAt);
    // Without a record both the history and the list must be untouched, and the expected points
    // and radii of such a row are not looked at.
    if (!c.record) {
      EXPECT_TRUE(model.undoHistory.isEmpty());
      EXPECT_TRUE(model.annotations == beforeEnd);
      continue;
    }
    ASSERT_EQ(model.undoHistory.size(), 1);
    EXPECT_EQ(model.undoHistory.back().kind, *c.record);
    // Guards the indexing below. A failed ASSERT leaves the whole test, so the rows after it do
    // not run.
    ASSERT_TRUE(stored >= 0 && stored < model.annotations.size());
    // Points into the item held by the model, so it is read before the undo below changes the
    // list.
    const LineBody* body = model.annotations[stored].line();
    ASSERT_TRUE(body);
    // A missing list counts as empty, so it shows up as a mismatch instead of an access to an
    // empty optional.
    EXPECT_EQ(body->points.value_or(PointList{}), c.points);
    EXPECT_EQ(body->cornerRadii.value_or(std::vector<double>{}), c.radii);
    EXPECT_EQ(model.annotations[stored].common.strokeWidth, c.strokeWidth);
    const QList<AnnotationItem> drawn = model.annotations;
    ASSERT_TRUE(model.undoLastTransaction());
    EXPECT_TRUE(model.annotations == beforeEnd) << "undo does not bring back the list as it was";
    ASSERT_TRUE(model.redoLastTransaction());
    EXPECT_TRUE(model.annotations == drawn) << "redo does not bring back the line";
  }
}

}  // namespace item_drags_test
