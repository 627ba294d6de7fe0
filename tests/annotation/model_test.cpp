/*
 * Checks the annotation model without an editor or a pointer: how stored items are read, how
 * changes to the list become undo records, and how drags, text edits and tool changes end. Items
 * are built from stored key maps by small helpers, put into an AnnotationModel, changed, and then
 * compared after undo and redo. FrameDrag and TextEditing keep their own copy of the item they
 * opened on, so their tests can change the list underneath them before calling finish. The session
 * tests fill an EditSession through the test access and check what is left after one operation.
 * Many tests are tables of cases, with a fresh model or session for each row so that no history
 * carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "annotation/stored_item.h"
#include "annotation/model/annotation_model.h"
#include "annotation/model/edit_gestures.h"
#include "annotation/model/edit_session.h"
#include "support/edit_session_test_access.h"

namespace model_test {

using namespace vex::annotation;

namespace {
// Carries neither an identifier nor a bend, so tests that need either add it with withStored. The
// width of 3 is read back by the offset test to show that moving an item leaves its other keys
// alone.
AnnotationItem arrow(QPointF s, QPointF e) {
  return storedItem(QVariantMap{{"tool", "arrow"}, {"start", pointDictionary(s)}, {"end", pointDictionary(e)}, {"strokeWidth", 3.0}});
}
AnnotationItem frame(QPointF s, QPointF e) {
  return storedItem(QVariantMap{{"tool", "frame"}, {"start", pointDictionary(s)}, {"end", pointDictionary(e)}});
}
// The width of 4 is the value the modify test expects back after undo. With no identifier stored,
// several brushes made here compare equal, so tests about order have to number them.
AnnotationItem brush() {
  return storedItem(QVariantMap{{"tool", "brush"}, {"points", pointList({{0, 0}, {10, 0}})}, {"strokeWidth", 4.0}});
}
}  // namespace

// Each key but "opacity", "color" and "bold" holds something of the wrong type or incomplete.
// Readers must fall back to absent, empty or a default rather than convert, because a converted 5
// would become a tool named "5".
TEST(AnnotationItemAccessors, WrongTypesReadAsAbsent) {
  const AnnotationItem item = storedItem(QVariantMap{{"tool", 5},
                            {"strokeWidth", "wide"},
                            {"opacity", 0.5},
                            {"color", QVariant::fromValue<quint64>(0xFF00FF00u)},
                            {"start", "not a point"},
                            {"end", QVariantMap{{"x", 4.0}}},
                            {"fontFamily", 7},
                            {"bold", true}});
  EXPECT_EQ(itemKind(item), QString());
  EXPECT_FALSE(itemNumber(item, "strokeWidth").has_value());
  EXPECT_DOUBLE_EQ(*itemNumber(item, "opacity"), 0.5);
  // The colour is stored as a 64-bit number here, which still has to read as the same 32-bit
  // value.
  EXPECT_EQ(colorValue(item), 0xFF00FF00u);
  EXPECT_FALSE(itemPoint(item, "start").has_value());
  EXPECT_EQ(*itemPoint(item, "end"), QPointF(4, 0));  // missing y reads as 0
  EXPECT_EQ(itemString(item, "fontFamily"), QString());
  EXPECT_TRUE(itemBool(item, "bold"));
  // A missing colour and one of the wrong type both end at the default, so a caller gets a
  // drawable colour without checking first.
  EXPECT_EQ(colorValue(AnnotationItem{}), kDefaultAnnotationColor);
  EXPECT_EQ(colorValue(storedItem(QVariantMap{{"color", "red"}})), kDefaultAnnotationColor);
}

TEST(AnnotationItemAccessors, CornerRadiiAndControlPoint) {
  // Hides the helper of the same name, since these cases vary the keys and need no points. It
  // returns the frame part by value because the item it is read from is a temporary that dies with
  // the statement.
  auto frame = [](const QVariantMap& keys) {
    QVariantMap map = keys;
    map.insert("tool", "frame");
    return *storedItem(map).frame();
  };
  // With neither key present, each corner gets 8.
  EXPECT_EQ(normalizedCornerRadii(frame({})), (std::array<double, 4>{8, 8, 8, 8}));
  // A list of two is not used in part: the single "cornerRadius" of 5 replaces it for all four
  // corners.
  EXPECT_EQ(normalizedCornerRadii(frame({{"cornerRadius", 5.0}, {"cornerRadii", QVariantList{1.0, 2.0}}})),
            (std::array<double, 4>{5, 5, 5, 5}));
  EXPECT_EQ(normalizedCornerRadii(frame({{"cornerRadii", QVariantList{1.0, 2.0, 3.0, 4.0}}})),
            (std::array<double, 4>{1, 2, 3, 4}));
  // Without a stored bend the control point is the midpoint of the ends, (0+10)/2 and (0+20)/2. A
  // stored bend, as below, is taken as it stands.
  EXPECT_EQ(arrowControlPoint(*arrow({0, 0}, {10, 20}).arrow()), QPointF(5, 10));
  AnnotationItem curved = arrow({0, 0}, {10, 20});
  curved = withStored(curved, "curveAnchor", pointDictionary({7, 1}));
  EXPECT_EQ(arrowControlPoint(*curved.arrow()), QPointF(7, 1));
}

// The range and the default depend on the kind. An arrow is held at 0.3 or more and is opaque when
// nothing is stored; a spotlight is held within 0.1 to 0.9 and falls back to 0.7.
TEST(AnnotationItemAccessors, RenderOpacityClampsAndDefaults) {
  struct Case { const char* tool; QVariant opacity; double expected; };
  const Case cases[] = {
      {"arrow", 0.1, 0.3}, {"arrow", QVariant(), 1.0}, {"arrow", 0.6, 0.6},
      {"spotlightRect", 0.95, 0.9}, {"spotlightEllipse", QVariant(), 0.7}, {"spotlightRect", 0.05, 0.1},
  };
  for (const Case& c : cases) {
    QVariantMap map{{"tool", c.tool}};
    // An invalid QVariant in the table means that the key is left out, so those rows test the
    // default and not an unreadable value.
    if (c.opacity.isValid()) map.insert("opacity", c.opacity);
    const AnnotationItem item = storedItem(map);
    EXPECT_DOUBLE_EQ(renderOpacity(item), c.expected) << c.tool;
  }
}

TEST(AnnotationModelTest, IdentifiersNeverZeroAndKeptWhenGiven) {
  AnnotationModel model;
  // Starting the counter at 0 shows that allocation steps over it: zero means "no identifier" and
  // is never handed out.
  model.nextAnnotationID = 0;
  EXPECT_EQ(model.allocateAnnotationID(), 1u);
  EXPECT_EQ(model.allocateAnnotationID(), 2u);
  AnnotationItem given = brush();
  given = withStored(given, "annotationId", QVariant::fromValue<quint64>(77));
  AnnotationItem zero = brush();
  zero = withStored(zero, "annotationId", 0);
  model.appendAnnotationsAndRecord({given, zero});
  EXPECT_EQ(itemIdentifier(model.annotations[0]), 77u);
  // The two calls above used up 1 and 2, so the item stored with 0 gets 3. The 77 kept by the item
  // before it did not move the counter on, or this would be 78.
  EXPECT_EQ(itemIdentifier(model.annotations[1]), 3u);
  EXPECT_EQ(model.annotationIndexForID(77), 0);
  EXPECT_EQ(model.annotationIndexForID(0), kNoIndex);
  EXPECT_EQ(model.annotationIndexForID(5), kNoIndex);
}

TEST(AnnotationModelTest, ZeroIdentifierIsNeverFound) {
  AnnotationModel model;
  // Appended straight to the list, past the numbering that appendAnnotationsAndRecord does, so an
  // item with identifier 0 really is there to be matched by mistake.
  model.annotations.append(storedItem(QVariantMap{{"tool", "brush"}, {"annotationId", 0}}));
  EXPECT_EQ(model.annotationIndexForID(0), kNoIndex);
}

TEST(AnnotationModelTest, OwnerAndCaptionAreOneRecord) {
  AnnotationModel model;
  ToolState tools;
  AnnotationItem owner = arrow({0, 0}, {100, 0});
  // The owner is numbered before its caption is made, so that the caption and the lookup further
  // down are both given an owner with the same identifier, 1.
  owner = withStored(owner, "annotationId", QVariant::fromValue(model.allocateAnnotationID()));
  const AnnotationItem caption = model.createLinkedCaptionForOwner(owner, tools);
  // Counts the keys a new caption is stored with, so adding or dropping one fails here and has to
  // be a deliberate change of the stored form.
  EXPECT_EQ(stored(caption).size(), 14);
  model.appendAnnotationsAndRecord({owner, caption});
  ASSERT_EQ(model.undoHistory.size(), 1);
  EXPECT_EQ(model.linkedCaptionIndexForOwner(owner), 1);
  // Read from the list and not from the local caption, because appending may give an item its
  // identifier.
  const quint64 caption_id = itemIdentifier(model.annotations[1]);

  EXPECT_TRUE(model.undoLastTransaction());
  EXPECT_TRUE(model.annotations.isEmpty());
  EXPECT_TRUE(model.redoLastTransaction());
  ASSERT_EQ(model.annotations.size(), 2);
  EXPECT_EQ(itemIdentifier(model.annotations[0]), 1u);
  // Redo must bring back the same identifiers and not allot new ones; with a new number on either
  // item, whatever refers to it by the old one would no longer find it.
  EXPECT_EQ(itemIdentifier(model.annotations[1]), caption_id);
}

TEST(AnnotationModelTest, DeleteRecordUndoesLowestIndexFirst) {
  AnnotationModel model;
  // Numbers the items 1 to 7 so that their order can be checked; index i holds identifier i + 1.
  for (int i = 0; i < 7; ++i) {
    AnnotationItem item = brush();
    item = withStored(item, "annotationId", i + 1);
    model.annotations.append(item);
  }
  const QList<AnnotationItem> original = model.annotations;
  // Removing index 5 then index 2 (highest first), as the delete operation records it.
  QList<RemovedAnnotation> removed{{5, model.annotations[5]}, {2, model.annotations[2]}};
  // Taking out index 5 first leaves index 2 pointing at the item that was recorded for it.
  model.annotations.removeAt(5);
  model.annotations.removeAt(2);
  model.recordTransaction(AnnotationTransaction::deletion(removed));
  // The removals leave 1, 2, 4, 5, 7. Putting 3 back at index 2 and then 6 at index 5 restores the
  // order. The other way round, 6 would go in after 7 and the list would end in 7, 6.
  model.undoLastTransaction();
  EXPECT_EQ(model.annotations, original);
  model.redoLastTransaction();
  ASSERT_EQ(model.annotations.size(), 5);
  // Redo leaves 1, 2, 4, 5, 7 again, so index 2 holds 4 and index 4 holds 7.
  EXPECT_EQ(itemIdentifier(model.annotations[2]), 4u);
  EXPECT_EQ(itemIdentifier(model.annotations[4]), 7u);
}

TEST(AnnotationModelTest, NewRecordEmptiesRedoAndOutOfRangeRecordsApplyPartly) {
  AnnotationModel model;
  model.appendAnnotationAndRecord(brush());
  model.appendAnnotationAndRecord(brush());
  model.undoLastTransaction();
  EXPECT_EQ(model.redoHistory.size(), 1);
  model.appendAnnotationAndRecord(brush());
  EXPECT_TRUE(model.redoHistory.isEmpty());
  // Two appends, one undone, then one more: the undone record is gone for good, so the count is
  // two and not three.
  EXPECT_EQ(model.undoHistory.size(), 2);

  // An "add" of more items than the list holds is not undone; the record still moves.
  model.annotations.clear();
  // The result tells whether a record was moved, not whether the list changed, so it is true even
  // though the list was empty.
  EXPECT_TRUE(model.undoLastTransaction());
  EXPECT_EQ(model.redoHistory.size(), 1);
  // A delete whose index lies beyond the list is put back at the end.
  model.recordTransaction(AnnotationTransaction::deletion({{40, brush()}}));
  model.undoLastTransaction();
  EXPECT_EQ(model.annotations.size(), 1);
  // With no record to move, undo reports false and does nothing else.
  EXPECT_FALSE(AnnotationModel().undoLastTransaction());
}

TEST(AnnotationModelTest, ModifyRecordSwapsBeforeAndAfter) {
  AnnotationModel model;
  model.appendAnnotationAndRecord(brush());
  AnnotationItem changed = model.annotations[0];
  changed = withStored(changed, "strokeWidth", 9.0);
  ASSERT_TRUE(model.replaceAndRecord(0, changed));
  // An index past the list is refused without a record. Had one been made, the undo below would
  // use it up and the width would still read 9.
  EXPECT_FALSE(model.replaceAndRecord(3, changed));
  model.undoLastTransaction();
  EXPECT_EQ(itemNumberOr(model.annotations[0], "strokeWidth", 0), 4.0);
  model.redoLastTransaction();
  EXPECT_EQ(itemNumberOr(model.annotations[0], "strokeWidth", 0), 9.0);
}

TEST(AnnotationModelTest, ArrowCaptionReadsLeftToRight) {
  // The rotation column holds the opposite of the stored angle. Going up and to the right stores
  // +pi/4, so the row says -pi/4 and the two must add up to zero.
  struct Case { QPointF start, end; double rotation; };
  const Case cases[] = {
      {{0, 0}, {100, 0}, 0.0},
      {{100, 0}, {0, 0}, 0.0},                   // right to left folds to upright text
      {{0, 0}, {100, 100}, -std::numbers::pi / 4},  // y up: going up-right turns counter-clockwise
      {{100, 100}, {0, 0}, -std::numbers::pi / 4},
  };
  for (const Case& c : cases) {
    AnnotationItem caption = storedItem(QVariantMap{{"tool", "text"}, {"width", 200.0}, {"height", 56.0}});
    AnnotationModel::positionLinkedCaption(caption, arrow(c.start, c.end));
    // The fallback of 99 is not near a whole turn from any expected angle, so a caption left
    // without a rotation fails instead of passing as 0.
    const double rotation = itemNumberOr(caption, "rotationRadians", 99);
    // The remainder folds the sum to within half a turn of zero, so an angle that differs by full
    // turns still counts as equal.
    EXPECT_NEAR(std::abs(std::remainder(rotation + c.rotation, 2 * std::numbers::pi)), 0.0, 1e-9)
        << c.start.x() << "," << c.end.x() << " got " << rotation;
  }
  AnnotationItem caption = storedItem(QVariantMap{{"tool", "text"}, {"width", 200.0}, {"height", 56.0}});
  AnnotationModel::positionLinkedCaption(caption, arrow({0, 0}, {100, 0}));
  // The control point is (50, 0) and the caption is 56 high, so its centre lies 28 above it.
  EXPECT_EQ(*itemPoint(caption, "center"), QPointF(50, 28));  // lower edge on the control point
}

TEST(AnnotationModelTest, BadgeCaptionSitsOnNegativeXSide) {
  AnnotationModel model;
  ToolState tools;
  AnnotationItem badge = storedItem(QVariantMap{{"tool", "badge"}, {"annotationId", 4}, {"center", pointDictionary({100, 50})},
                       {"width", 24.0}, {"height", 24.0}, {"rotationRadians", 0.0}});
  AnnotationItem caption = model.createLinkedCaptionForOwner(badge, tools);
  // The centre comes out at x = -15. The 12 is half of the badge's width of 24, so a wider badge
  // pushes its caption further away.
  EXPECT_EQ(*itemPoint(caption, "center"), QPointF(100 - (100 + 12 + 3), 50));
  model.annotations = {badge, caption};
  badge = withStored(badge, "center", pointDictionary({200, 50}));
  // The update moves the caption and not its owner, so the moved badge has to be written to the
  // list separately.
  model.annotations[0] = badge;
  QList<AnnotationChange> changes;
  EXPECT_TRUE(model.updateLinkedCaptionPositionForOwner(badge, &changes));
  EXPECT_EQ(changes.size(), 1);
  // The caption already sits where this badge wants it, so nothing changes and the result is
  // false. The list of changes is optional and may be null.
  EXPECT_FALSE(model.updateLinkedCaptionPositionForOwner(badge, nullptr));
  // A manually positioned caption stays where the user put it.
  model.annotations[1] = withStored(model.annotations[1], "captionManuallyPositioned", true);
  badge = withStored(badge, "center", pointDictionary({300, 50}));
  EXPECT_FALSE(model.updateLinkedCaptionPositionForOwner(badge, nullptr));
}

TEST(AnnotationModelTest, BoundsByKind) {
  struct Case { AnnotationItem item; QRectF expected; };
  // The margin around the points depends on the kind: 4.5 for a frame with no stored width, 20 for
  // an arrow of width 8, 1 for a mosaic rectangle. The smear's 12 is 2 more than half its diameter
  // of 20. Text gives an empty rectangle here even though it has a centre.
  const Case cases[] = {
      {storedItem(QVariantMap{{"tool", "frame"}, {"start", pointDictionary({10, 10})}, {"end", pointDictionary({20, 30})}}),
       QRectF(QPointF(5.5, 5.5), QPointF(24.5, 34.5))},
      {storedItem(QVariantMap{{"tool", "arrow"}, {"start", pointDictionary({10, 10})}, {"end", pointDictionary({20, 30})}, {"strokeWidth", 8.0}}),
       QRectF(QPointF(-10, -10), QPointF(40, 50))},
      {storedItem(QVariantMap{{"tool", "mosaic"}, {"mode", "rect"}, {"points", pointList({{0, 0}, {10, 10}})}}),
       QRectF(QPointF(-1, -1), QPointF(11, 11))},
      {storedItem(QVariantMap{{"tool", "mosaic"}, {"mode", "smear"}, {"points", pointList({{0, 0}})}, {"brushDiameter", 20.0}}),
       QRectF(QPointF(-12, -12), QPointF(12, 12))},
      {storedItem(QVariantMap{{"tool", "brush"}, {"points", pointList({{0, 0}, {10, 0}})}}), QRectF(QPointF(-5, -5), QPointF(15, 5))},
      {storedItem(QVariantMap{{"tool", "text"}, {"center", pointDictionary({5, 5})}}), QRectF()},
  };
  for (const Case& c : cases) EXPECT_EQ(AnnotationModel::boundsForAnnotation(c.item), c.expected) << itemKind(c.item).toStdString();
}

TEST(AnnotationModelTest, OffsetMovesListHistoriesAndEraserChanges) {
  AnnotationModel model;
  AnnotationItem a = arrow({0, 0}, {10, 0});
  a = withStored(a, "curveAnchor", pointDictionary({5, 5}));
  model.appendAnnotationAndRecord(a);
  AnnotationItem erased = storedItem(QVariantMap{{"tool", "brush"}, {"segments", QVariantList{pointList({{0, 0}, {1, 1}}), pointList({{2, 2}, {3, 3}})}}});
  model.appendAnnotationAndRecord(erased);
  // Moves the brush into the redo history, so that the offset has to reach an item that is not in
  // the list at that moment.
  model.undoLastTransaction();
  // Stands for an eraser stroke still in progress, whose changes are in neither history yet. If
  // they stayed behind, undoing the stroke would put the item back at its old place.
  model.currentEraserChanges.append(AnnotationModel::changeEntry(0, a, a));
  model.offsetAnnotationsByDelta({10, -2});
  EXPECT_EQ(*itemPoint(model.annotations[0], "curveAnchor"), QPointF(15, 3));
  EXPECT_EQ(itemNumberOr(model.annotations[0], "strokeWidth", 0), 3.0);
  const AnnotationItem redo_item = model.redoHistory[0].added[0];
  // The last point of the second segment, (3, 3), moves by (10, -2) to (13, 1), so the shift goes
  // through every level of the nested lists.
  EXPECT_EQ((*itemSegments(redo_item))[1][1], QPointF(13, 1));
  EXPECT_EQ(*itemPoint(model.currentEraserChanges[0].before, "start"), QPointF(10, -2));
  // The brush returns at its shifted place, in line with the arrow that was moved while in the
  // list.
  model.redoLastTransaction();
  EXPECT_EQ((*itemSegments(model.annotations[1]))[0][0], QPointF(10, -2));
  const auto before = model.annotations;
  // A shift this small on both axes is dropped, so the items stay equal to what they were.
  model.offsetAnnotationsByDelta({0.00005, -0.00005});
  EXPECT_EQ(model.annotations, before);
}

// A frame drag ends in one record that undoes the whole drag, or in none when
// there is nothing to undo or the item is no longer where the drag left it.
TEST(FrameDragTest, FinishesIntoOneRecordOfTheWholeDrag) {
  // The item as it was at the press. Each drag below is given it, and finish compares it with what
  // the list holds at the drag's index.
  const AnnotationItem before = frame({10, 10}, {60, 40});
  struct Case {
    const char* name;
    FrameDrag drag;
    std::function<void(QList<AnnotationItem>&)> during;  // what the drag did to the list
    bool recorded;
  };
  // The last three rows cover an index that no longer means the same item. After removeAt(1) the
  // brush from index 2 sits at index 1, so a valid index is not enough and the kind has to match
  // too.
  const Case cases[] = {
      {"moved", FrameDrag::move(1, before, {10, 25}),
       [&](auto& items) { items[1] = frame({30, 20}, {80, 50}); }, true},
      {"resized by a corner", FrameDrag::resize(1, 2, before, {60, 40}),
       [&](auto& items) { items[1] = frame({10, 10}, {90, 70}); }, true},
      {"turned", FrameDrag::rotate(1, 0, before, 0.5),
       [&](auto& items) { items[1] = withStored(before, "rotationRadians", 1.2); }, true},
      {"moved away and back", FrameDrag::move(1, before, {10, 25}),
       [&](auto& items) { items[1] = before; }, false},
      {"a click without a drag", FrameDrag::resize(1, 0, before, {10, 10}), [](auto&) {}, false},
      {"the item is gone", FrameDrag::move(1, before, {10, 25}), [](auto& items) { items.removeAt(1); }, false},
      {"another kind slid into its place", FrameDrag::move(1, before, {10, 25}),
       [](auto& items) { items[1] = brush(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotationModel model;
    model.annotations = {arrow({0, 0}, {5, 5}), before, brush()};
    // Writes the result of the drag straight into the list in place of pointer moves, so finish
    // can rely on nothing but its own copy and the list.
    c.during(model.annotations);
    const QList<AnnotationItem> after = model.annotations;
    // The finish of a frame drag only returns the record; putting it in the history is left to the
    // caller, as done below.
    const std::optional<AnnotationTransaction> record = c.drag.finish(model);
    ASSERT_EQ(record.has_value(), c.recorded);
    if (!record) continue;
    model.recordTransaction(*record);
    ASSERT_TRUE(model.undoLastTransaction());
    EXPECT_EQ(model.annotations, (QList<AnnotationItem>{arrow({0, 0}, {5, 5}), before, brush()}));
    ASSERT_TRUE(model.redoLastTransaction());
    // Redo must give the list as the drag left it, so the record has to hold both ends of the
    // drag.
    EXPECT_EQ(model.annotations, after);
  }
}

TEST(FrameDragTest, AMoveOrResizeBeginsOnceThePointerLeavesThePressAndStaysBegun) {
  // The drag remembers whether it has begun, so the order of the three calls matters: the last
  // point is the press itself and would be refused if asked first.
  FrameDrag drag = FrameDrag::move(0, frame({10, 10}, {60, 40}), {100, 100});
  EXPECT_FALSE(drag.beginsAt({102, 103}));  // 3.6 pt out
  // Exactly 4 pt from the press is already far enough.
  EXPECT_TRUE(drag.beginsAt({100, 104}));
  EXPECT_TRUE(drag.beginsAt({100, 100}));  // back on the press: still begun
}

namespace {
// An owner of 0 leaves the key out, which makes a plain text and not a caption. The two differ
// when they are emptied.
AnnotationItem text(const QString& words, qint64 id, qint64 captionOwner = 0) {
  QVariantMap map{{"tool", "text"}, {"text", words}, {"annotationId", id}};
  if (captionOwner != 0) map.insert("captionOwnerId", captionOwner);
  return storedItem(map);
}
// The list read as words: a text's own, else the kind's stored name.
QStringList words(const AnnotationModel& model) {
  // A box without any text reads as "?", so it can't be mistaken for an emptied caption, which
  // reads as an empty string.
  QStringList out;
  for (const AnnotationItem& item : model.annotations)
    out << (item.box() ? item.box()->text.value_or("?") : itemKind(stored(item)));
  return out;
}
}  // namespace

// The inline editor's edit ends in one record, or in none when there is
// nothing to undo or the item is no longer in the list. An item already in
// the list is found again by its identifier wherever it went meanwhile.
TEST(TextEditingTest, FinishesIntoOneRecordOfTheEdit) {
  // The plain text is number 7 and the caption number 8. The arrow and the brush have no
  // identifier, so a search by identifier must not stop at them.
  const QList<AnnotationItem> start{arrow({0, 0}, {5, 5}), text("hello", 7), text("note", 8, 9), brush()};
  struct Case {
    const char* name;
    qint64 index;  // where the editor opened, kNoIndex for a new text
    QString typed;
    std::function<void(QList<AnnotationItem>&)> meanwhile;  // a change of the list under the open editor
    qint64 at;                                              // where the text is after the commit
    bool recorded;
    QStringList after;
  };
  const auto nothing = [](QList<AnnotationItem>&) {};
  // An emptied plain text is treated as a cancelled edit, while an emptied caption is stored empty
  // and recorded. In the row where a brush is put in front, the text opened at 1 is found at 2 by
  // its identifier 7; going by index would overwrite the arrow.
  const Case cases[] = {
      {"typed over", 1, "world", nothing, 1, true, {"arrow", "world", "note", "brush"}},
      {"left as it was", 1, "hello", nothing, 1, false, {"arrow", "hello", "note", "brush"}},
      {"emptied: the text keeps its words", 1, "", nothing, 1, false, {"arrow", "hello", "note", "brush"}},
      {"an emptied caption", 2, "", nothing, 2, true, {"arrow", "hello", "", "brush"}},
      {"the item is gone", 1, "world", [](auto& items) { items.removeAt(1); }, kNoIndex, false,
       {"arrow", "note", "brush"}},
      {"the item moved along", 1, "world", [](auto& items) { items.prepend(brush()); }, 2, true,
       {"brush", "arrow", "world", "note", "brush"}},
      {"a new text", kNoIndex, "new", nothing, 4, true, {"arrow", "hello", "note", "brush", "new"}},
      {"a new text left empty", kNoIndex, "", nothing, kNoIndex, false, {"arrow", "hello", "note", "brush"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotationModel model;
    model.annotations = start;
    // The edit gets a copy and no model, so what is typed stays out of the list until finish. A
    // new text starts with identifier 0, as nothing in the list stands for it yet.
    TextEditing edit(c.index, c.index == kNoIndex ? text("", 0) : start[c.index]);
    textBoxOf(edit.item()).text = c.typed;
    c.meanwhile(model.annotations);
    // Taken after the change made meanwhile, because undo must give back the list as it was just
    // before the commit and not as it was when the editor opened.
    const QList<AnnotationItem> opened = model.annotations;
    // Unlike the finish of a frame drag, this one puts its record in the history itself and
    // returns the index where the text ended up, or kNoIndex.
    EXPECT_EQ(edit.finish(model), c.at);
    EXPECT_EQ(words(model), c.after);
    ASSERT_EQ(model.undoHistory.size(), c.recorded ? 1 : 0);
    if (!c.recorded) {
      // Without a record the list must be untouched as well, or there would be a change that undo
      // can't reach.
      EXPECT_EQ(model.annotations, opened);
      continue;
    }
    const QList<AnnotationItem> committed = model.annotations;
    ASSERT_TRUE(model.undoLastTransaction());
    EXPECT_EQ(model.annotations, opened);
    ASSERT_TRUE(model.redoLastTransaction());
    EXPECT_EQ(model.annotations, committed);
  }
}

namespace {
// A session holding everything a change of tool may let go of: an item picked
// (at 2) with an arrow drag, a line being drawn, a line-anchor and a frame
// gesture, and both brush rings.
EditSession busySession(SelectedItem picked) {
  EditSession s;
  // The session hands out its state read-only, so the tests write through the access helper.
  InteractionState& in = EditSessionTestAccess::interaction(s);
  in.selection.select(picked, 2);
  in.arrowDrag.emplace(2, 1, arrow({0, 0}, {9, 9}));
  // Continues the line at index 1, not the picked index 2, so a test can tell the continuation
  // index from the selection.
  in.lineDraw = LineDraw::continuing(1, brush());
  in.lineDraw->append({5, 5});
  in.lineAnchorDrag.emplace(2, 0, brush(), QPointF(0, 0));
  in.frameDrag = FrameDrag::resize(2, 2, frame({10, 10}, {60, 40}), {60, 40});
  in.mosaicPointerInsideSelection = in.eraserPointerInsideSelection = true;
  return s;
}
}  // namespace

TEST(EditSessionOperations, ChoosingAToolKeepsOnlyWhatThatToolHolds) {
  // The flags after keepPickedFrame are the expected results, in the order in which they are
  // checked below.
  struct Case {
    const char* name;
    int tool;
    SelectedItem picked;
    bool keepPickedFrame;
    bool pickKept, arrowDragKept, lineKept, frameGestureKept, mosaicRing, eraserRing, pendingRingHideVoided;
  };
  // Arrow and line keep their own pick and gestures even with keepPickedFrame false, since that
  // flag decides for frames alone. The two frame rows differ in it: without it, the pick and the
  // corner gesture both go.
  const Case cases[] = {
      {"arrow", kToolArrow, SelectedItem::Arrow, false, true, true, false, false, false, false, true},
      {"line", kToolLine, SelectedItem::Line, false, true, false, true, false, false, false, true},
      {"frame of the picked kind", kToolFrame, SelectedItem::Frame, true, true, false, false, true, false, false, true},
      {"frame of another kind", kToolEllipse, SelectedItem::Frame, false, false, false, false, false, false, false, true},
      {"mosaic", kToolMosaic, SelectedItem::Arrow, false, false, false, false, false, true, false, false},
      {"eraser", kToolEraser, SelectedItem::Line, false, false, false, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditSession s = busySession(c.picked);
    // Read before the call because the counter means nothing by itself; only a change of it
    // matters. Choosing the mosaic tool is the one row that leaves it as it was, along with the
    // ring.
    const quint64 generation = s.interaction().mosaicIndicatorGeneration;
    s.letGoOfOtherTools(c.tool, c.keepPickedFrame);
    const InteractionState& in = s.interaction();
    EXPECT_EQ(in.selection.kind(), c.pickKept ? c.picked : SelectedItem::None);
    EXPECT_EQ(in.arrowDrag.has_value(), c.arrowDragKept);
    EXPECT_EQ(in.lineDrawing(), c.lineKept);
    // The 1 is the line that busySession continues. Once the drawing is dropped there is no index
    // left to continue.
    EXPECT_EQ(in.lineContinuationIndex(), c.lineKept ? 1 : kNoIndex);
    EXPECT_EQ(in.lineAnchorDrag.has_value(), c.lineKept);
    EXPECT_EQ(in.frameDrag.has_value(), c.frameGestureKept);
    // Corner 2 is the one busySession resizes by; -1 means that no corner is held.
    EXPECT_EQ(in.activeFrameCorner(), c.frameGestureKept ? 2 : -1);
    EXPECT_EQ(in.mosaicPointerInsideSelection, c.mosaicRing);
    EXPECT_EQ(in.eraserPointerInsideSelection, c.eraserRing);
    EXPECT_EQ(in.mosaicIndicatorGeneration != generation, c.pendingRingHideVoided);
  }
}

TEST(EditSessionOperations, PuttingTheToolAwayLeavesNothingToActOnButTheHoverOfArrows) {
  EditSession s = busySession(SelectedItem::Arrow);
  InteractionState& busy = EditSessionTestAccess::interaction(s);
  // The text index is held beside the picked item and doesn't replace it, so putting the tool away
  // has two things to clear.
  busy.selection.selectText(4);  // the arrow's caption being typed
  EditSessionTestAccess::live(s).isAnnotating = true;
  s.startPickingColor();
  busy.textDrag.emplace(4, 3, brush(), QPointF(0, 0));
  busy.hoveredTextHandle = 2;
  busy.hoveredArrowIndex = 2;
  const quint64 generation = s.interaction().mosaicIndicatorGeneration;
  s.putToolAway();
  const InteractionState& in = s.interaction();
  EXPECT_TRUE(in.selection.empty());
  EXPECT_EQ(in.selection.text(), kNoIndex);
  // Joined with "or", so a single leftover is enough to fail.
  EXPECT_FALSE(s.live().isAnnotating || in.annotationColorPicking || in.lineDraw || in.frameDrag);
  EXPECT_FALSE(in.arrowDrag || in.lineAnchorDrag);
  // Handle 0 means none, for the held handle and the hovered one alike.
  EXPECT_EQ(in.activeTextHandle(), 0);
  EXPECT_EQ(in.hoveredTextHandle, 0);
  EXPECT_FALSE(s.brushRingShown());
  // The counter must move here too, as both rings have just been taken away.
  EXPECT_NE(in.mosaicIndicatorGeneration, generation);
  // The arrow under the pointer is still under it; the next move says otherwise.
  EXPECT_EQ(in.hoveredArrowIndex, 2);
}

TEST(EditSessionOperations, WatermarkPresetStaysWithinThePresets) {
  const QList<VexmoraWatermarkPreset> three{{}, {}, {}};
  struct Restored {
    qsizetype presets;
    qint64 kept, expected;
  };
  // The kept index is held to the presets there are now: 7 and 3 both become 2 when there are
  // three, while 1 and 0 stay. With no presets the result is 0, so an index of 0 does not prove
  // that a preset exists.
  for (const Restored& c : {Restored{0, 4, 0}, Restored{3, 7, 2}, Restored{3, 3, 2}, Restored{3, 1, 1}, Restored{3, 0, 0}}) {
    EditSession s;
    // The presets go in first, since restoring needs their number to limit the kept index.
    s.setUpWatermark(true, three.mid(0, c.presets));
    s.restoreWatermarkPreset(c.kept);
    EXPECT_EQ(s.watermark().presetIndex, c.expected) << c.presets << " presets, kept " << c.kept;
  }

  EditSession s;
  s.setUpWatermark(true, three);
  s.restoreWatermarkPreset(1);
  // Below the range, just past its end, and the preset already in use. The last is refused because
  // nothing would change, so the result tells a caller whether there is something to update.
  for (const qint64 refused : {qint64(-1), qint64(3), qint64(1)}) {
    EXPECT_FALSE(s.pickWatermarkPreset(refused)) << refused;
    EXPECT_EQ(s.watermark().presetIndex, 1);
  }
  EXPECT_TRUE(s.pickWatermarkPreset(2));
  EXPECT_EQ(s.watermark().presetIndex, 2);
  // A new capture starts on the first preset again, at full scale.
  EditSessionTestAccess::watermark(s).scale = 3;
  // Setting up again must clear what the last use left behind, the picked preset 2 and the scale
  // of 3, even when the watermark is turned off.
  s.setUpWatermark(false, three);
  EXPECT_EQ(s.watermark().presetIndex, 0);
  EXPECT_EQ(s.watermark().scale, 1);
  EXPECT_FALSE(s.watermark().enabled);
}

}  // namespace model_test
