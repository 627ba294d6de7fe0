// Arrows, polylines and the frame family under the pointer: picking, drags
// and their undo records. Points are y up: the asymmetric cases below fail
// when an axis is flipped.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/fake_annotation_host.h"
#include "support/edit_session_test_access.h"

namespace item_interaction_test {

using namespace vex::annotation;

namespace {

class ItemInteractionTest : public testing::Test {
 protected:
  ItemInteractionTest() : editor(host) {
    host.tools = &editor.tools;
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    host.selection = QRectF(0, 0, 400, 300);
  }
  const AnnotationItem& item(qint64 i) { return editor.model.annotations[i]; }
  QPointF point(qint64 i, const char* key) { return *itemPoint(item(i), key); }
  void press(QPointF p) {
    ASSERT_TRUE(editor.handleItemMouseDownAtPoint(p)) << p.x() << "," << p.y();
  }
  QTemporaryDir home;
  FakeHost host;
  AnnotationEditor editor;
};

AnnotationItem arrow(QPointF s, QPointF e, std::optional<QPointF> anchor = std::nullopt) {
  AnnotationItem a = storedItem(QVariantMap{{"tool", "arrow"}, {"annotationId", 7u}, {"start", pointDictionary(s)}, {"end", pointDictionary(e)},
                   {"strokeWidth", 5.0}, {"arrowStyle", 4}, {"color", 0xFF00FF00u}});
  if (anchor) a = withStored(a, "curveAnchor", pointDictionary(*anchor));
  return a;
}

AnnotationItem frame(const char* kind, QPointF s, QPointF e, double rotation = 0) {
  return storedItem(QVariantMap{{"tool", kind}, {"start", pointDictionary(s)}, {"end", pointDictionary(e)}, {"rotationRadians", rotation},
          {"cornerRadii", QVariantList{20.0, 20.0, 20.0, 80.0}}, {"cornerRadius", 20.0}});
}

TEST_F(ItemInteractionTest, ArrowPickTakesOverItsStyleAndShaftOnlySelects) {
  editor.model.annotations = {arrow({50, 50}, {250, 150})};
  press({150, 100});  // on the shaft
  EXPECT_EQ(editor.session().interaction().selection.arrow(), 0);
  EXPECT_EQ(editor.session().interaction().activeArrowHandle(), 0);
  EXPECT_EQ(editor.tools.activeTool, kToolArrow);
  EXPECT_EQ(editor.tools.arrowStyle, 4);
  EXPECT_DOUBLE_EQ(editor.tools.arrowStrokeWidth, 5);
  EXPECT_EQ(editor.tools.annotationColor, 0xFF00FF00u);
  ASSERT_TRUE(host.toolbar);
  EXPECT_EQ(host.toolbar->activeAction, ToolbarActionId::Arrow);
  EXPECT_EQ(host.toolbar->arrowStyle, 4) << "the toolbar is told the picked arrow's style";
  editor.updateArrowInteractionAtPoint({10, 10});
  editor.finishArrowInteraction();
  EXPECT_EQ(point(0, "start"), QPointF(50, 50));
  EXPECT_TRUE(editor.model.undoHistory.isEmpty());
}

TEST_F(ItemInteractionTest, ArrowEndDragsMoveTheBendByHalfAndStopAtTheWorkingArea) {
  struct Case { QPointF grab; QPointF to; QPointF start, end, anchor; };
  const Case cases[] = {
      {{250, 150}, {270, 110}, {50, 50}, {270, 110}, {160, 80}},    // end: the bend follows by half
      {{50, 50}, {30, 90}, {30, 90}, {250, 150}, {140, 120}},       // start
      {{150, 100}, {150, 40}, {50, 50}, {250, 150}, {150, 40}},     // the bend itself (arrow selected)
      {{250, 150}, {500, 400}, {50, 50}, {400, 300}, {225, 175}},   // clamped into the selection
  };
  for (const Case& c : cases) {
    editor.model = AnnotationModel{};
    editor.model.annotations = {arrow({50, 50}, {250, 150}, QPointF(150, 100))};
    EditSessionTestAccess::interaction(editor) = InteractionState{};
    EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Arrow, 0);
    press(c.grab);
    editor.updateArrowInteractionAtPoint(c.to);
    editor.finishArrowInteraction();
    EXPECT_EQ(point(0, "start"), c.start);
    EXPECT_EQ(point(0, "end"), c.end);
    EXPECT_EQ(point(0, "curveAnchor"), c.anchor);
    EXPECT_EQ(editor.model.undoHistory.size(), 1);
    editor.undoLastAnnotation();
    EXPECT_EQ(point(0, "end"), QPointF(250, 150));
  }
}

TEST_F(ItemInteractionTest, ArrowCaptionMovesInTheSameRecordAndHoverDecidesTheBend) {
  editor.model.annotations = {arrow({50, 50}, {250, 50})};
  AnnotationItem caption = editor.model.createLinkedCaptionForOwner(item(0), editor.tools);
  editor.model.annotations.append(caption);
  // The bend of an unselected, unhovered arrow does not catch the press (the
  // shaft does, and only selects).
  press({150, 49});
  EXPECT_EQ(editor.session().interaction().activeArrowHandle(), 0);
  EditSessionTestAccess::interaction(editor).selection.clear(SelectedItem::Arrow);
  editor.updateArrowHoverAtPoint({150, 52});
  EXPECT_EQ(editor.session().interaction().hoveredArrowIndex, 0);
  press({150, 49});
  EXPECT_EQ(editor.session().interaction().activeArrowHandle(), 3);
  EditSessionTestAccess::interaction(editor).arrowDrag.emplace(0, 2, item(0));
  editor.updateArrowInteractionAtPoint({250, 250});
  editor.finishArrowInteraction();
  ASSERT_EQ(editor.model.undoHistory.size(), 1);
  EXPECT_EQ(editor.model.undoHistory[0].changes.size(), 2);
  editor.undoLastAnnotation();
  EXPECT_EQ(item(1), caption);
}

TEST_F(ItemInteractionTest, PolylineDrawnClickByClickAndEndedByFinish) {
  editor.tools.activeTool = kToolLine;
  editor.tools.lineStrokeWidth = 4;
  editor.beginOrAppendLineAtPoint({10, 10});
  editor.handleLineMouseDownAtPoint({10, 10});  // the same spot: no new vertex
  editor.handleLineMouseDownAtPoint({100, 20});
  editor.handleLineMouseDownAtPoint({500, 280});  // clamped
  EXPECT_TRUE(editor.isAnnotating());
  editor.finishLineDrawing();
  ASSERT_EQ(editor.model.annotations.size(), 1);
  EXPECT_EQ(itemPoints(item(0)), (std::vector<QPointF>{{10, 10}, {100, 20}, {400, 280}}));
  EXPECT_EQ(stored(item(0))["cornerRadii"].toList().size(), 3);
  EXPECT_EQ(editor.session().interaction().selection.line(), 0);
  EXPECT_FALSE(editor.isAnnotating());
  // A single vertex stores nothing.
  editor.beginOrAppendLineAtPoint({50, 200});
  editor.finishLineDrawing();
  EXPECT_EQ(editor.model.annotations.size(), 1);
  EXPECT_EQ(editor.model.undoHistory.size(), 1);
}

TEST_F(ItemInteractionTest, PolylineLastVertexResumesDrawingAndOtherDragsRecord) {
  editor.model.annotations = {storedItem(QVariantMap{{"tool", "line"},
                                             {"points", pointList({{10, 10}, {100, 20}, {200, 150}})},
                                             {"opacity", 0.5},
                                             {"strokeWidth", 2.0}})};
  editor.tools.lineStrokeWidth = 9;
  // A click on the last vertex released within 3 pt resumes drawing.
  press({201, 151});
  EXPECT_EQ(editor.session().interaction().activeLineAnchorIndex(), 2);
  editor.finishLineInteractionAtPoint({202, 152});
  EXPECT_TRUE(editor.session().interaction().lineDrawing());
  EXPECT_EQ(editor.session().interaction().lineContinuationIndex(), 0);
  editor.handleLineMouseDownAtPoint({300, 50});
  editor.finishLineDrawing();
  EXPECT_EQ(itemPoints(item(0)).size(), 4u);
  EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "strokeWidth", 0), 2);  // took over from the picked line
  EXPECT_DOUBLE_EQ(itemNumberOr(item(0), "opacity", 0), 0.5);
  ASSERT_EQ(editor.model.undoHistory.size(), 1);
  editor.undoLastAnnotation();
  // Undo gives back the line as it was when drawing resumed (the click's small shift stays).
  EXPECT_EQ(itemPoints(item(0)), (std::vector<QPointF>{{10, 10}, {100, 20}, {202, 152}}));

  // Dragging the middle vertex more than 3 pt only moves it.
  EditSessionTestAccess::interaction(editor) = InteractionState{};
  press({100, 20});
  editor.updateLineInteractionAtPoint({120, 60});
  editor.finishLineInteractionAtPoint({120, 60});
  EXPECT_FALSE(editor.session().interaction().lineDrawing());
  EXPECT_EQ(itemPoints(item(0))[1], QPointF(120, 60));
  EXPECT_EQ(editor.model.undoHistory.size(), 1);

  // On the whiteboard drawing never resumes.
  host.mode = 6;
  EditSessionTestAccess::interaction(editor) = InteractionState{};
  press({202, 152});
  editor.finishLineInteractionAtPoint({202, 152});
  EXPECT_FALSE(editor.session().interaction().lineDrawing());
}

TEST_F(ItemInteractionTest, FramesArePickedByOutlineOnlyAndTheSelectedFirst) {
  editor.model.annotations = {frame("frame", {50, 50}, {250, 150}), frame("spotlightRect", {60, 60}, {240, 140})};
  EXPECT_FALSE(editor.handleFrameMouseDownAtPoint({150, 100}));  // the inside
  press({150, 61});                                              // the later item's outline
  EXPECT_EQ(editor.session().interaction().selection.frame(), 1);
  EXPECT_EQ(editor.tools.activeTool, kToolSpotlightRect);
  EXPECT_DOUBLE_EQ(editor.tools.spotlightOpacity, 0.7);  // missing opacity
  EXPECT_DOUBLE_EQ(editor.tools.frameStrokeWidth, 3);   // missing stroke width
  EXPECT_TRUE(editor.session().interaction().frameMoving());
  editor.finishFrameInteraction();
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Frame, 0);
  press({150, 55});  // within 6 pt of both outlines: the selected item is tested first
  EXPECT_EQ(editor.session().interaction().selection.frame(), 0);
}

TEST_F(ItemInteractionTest, FrameCornerDragsKeepTwoPointsAndClampRadii) {
  struct Case { int corner; QPointF to; QPointF start, end; double radius; };
  const Case cases[] = {
      {2, {0, 0}, {50, 50}, {52, 52}, 1},         // beyond corner 0: a 2 x 2 pt frame
      {2, {80, 80}, {50, 50}, {80, 80}, 15},      // 30 x 30: radii clamp to 15
      {0, {10, 20}, {10, 20}, {150, 100}, 20},    // corner 0 is (minX, minY), the bottom-left
      {3, {30, 130}, {30, 50}, {150, 130}, 20},   // corner 3 is (minX, maxY), the top-left
  };
  for (const Case& c : cases) {
    editor.model = AnnotationModel{};
    editor.model.annotations = {frame("frame", {50, 50}, {150, 100})};
    EditSessionTestAccess::interaction(editor) = InteractionState{};
    const QPointF corners[4] = {{50, 50}, {150, 50}, {150, 100}, {50, 100}};
    press(corners[c.corner]);
    ASSERT_EQ(editor.session().interaction().activeFrameCorner(), c.corner);
    editor.updateFrameInteractionAtPoint(corners[c.corner] + QPointF(1, 1));  // inside the dead zone
    EXPECT_EQ(point(0, "end"), QPointF(150, 100));
    editor.updateFrameInteractionAtPoint(c.to);
    editor.finishFrameInteraction();
    EXPECT_EQ(point(0, "start"), c.start);
    EXPECT_EQ(point(0, "end"), c.end);
    const QVariantList radii = stored(item(0))["cornerRadii"].toList();
    EXPECT_DOUBLE_EQ(radii[0].toDouble(), c.radius);
    EXPECT_LE(radii[3].toDouble(), 64);  // 80 never survives a resize
  }
}

TEST_F(ItemInteractionTest, FrameMoveStaysInsideTheSelection) {
  editor.model.annotations = {frame("ellipse", {50, 50}, {150, 100})};
  press({100, 100});  // top of the ellipse's outline
  editor.updateFrameInteractionAtPoint({500, 500});
  editor.finishFrameInteraction();
  EXPECT_EQ(point(0, "start"), QPointF(300, 250));
  EXPECT_EQ(point(0, "end"), QPointF(400, 300));
  // A press that moves less than 4 pt changes nothing and records nothing.
  const int records = editor.model.undoHistory.size();
  press({350, 300});
  editor.updateFrameInteractionAtPoint({352, 302});
  editor.finishFrameInteraction();
  EXPECT_EQ(editor.model.undoHistory.size(), records);
}

TEST_F(ItemInteractionTest, RotatedFramesArePickedAndResizedWhereTheyAreDrawn) {
  // A 200 x 100 frame turned a quarter turn counter-clockwise about (150, 100):
  // drawn as a 100 x 200 box from (100, 0) to (200, 200).
  editor.model.annotations = {frame("frame", {50, 50}, {250, 150}, M_PI / 2)};
  EXPECT_FALSE(editor.handleFrameMouseDownAtPoint({150, 51}));  // the stored box's bottom edge is inside now
  press({150, 199});                                           // the drawn top edge
  EXPECT_TRUE(editor.session().interaction().frameMoving());
  editor.finishFrameInteraction();
  // Stored corner 2 (250, 150) is drawn at (100, 200); corner 0 at (200, 0).
  press({100, 200});
  ASSERT_EQ(editor.session().interaction().activeFrameCorner(), 2);
  editor.updateFrameInteractionAtPoint({80, 230});
  editor.finishFrameInteraction();
  const QPointF s = point(0, "start"), e = point(0, "end");
  const QPointF c = (s + e) / 2;
  auto drawn = [&](QPointF p) {  // rotate a stored point a quarter turn about the new centre
    const QPointF d = p - c;
    return QPointF(c.x() - d.y(), c.y() + d.x());
  };
  const QPointF grabbed = drawn(e), opposite = drawn(s);
  EXPECT_NEAR(grabbed.x(), 80, 1e-9);
  EXPECT_NEAR(grabbed.y(), 230, 1e-9);
  EXPECT_NEAR(opposite.x(), 200, 1e-9);  // the opposite corner stays put on the screen
  EXPECT_NEAR(opposite.y(), 0, 1e-9);
}

TEST_F(ItemInteractionTest, UndoDuringATextOrVertexDragEndsTheDrag) {
  struct Case {
    const char* name;
    AnnotationItem item;
    QPointF grab;
    bool text;
  };
  const Case cases[] = {
      {"sticker body",
       storedItem(QVariantMap{{"tool", "sticker"}, {"center", pointDictionary({100, 100})}, {"width", 40.0}, {"height", 40.0}}),
       {100, 100}, true},
      {"polyline vertex", storedItem(QVariantMap{{"tool", "line"}, {"points", pointList({{10, 10}, {100, 20}, {200, 150}})}}),
       {100, 20}, false},
  };
  for (const Case& c : cases) {
    editor.model = AnnotationModel{};
    EditSessionTestAccess::interaction(editor) = InteractionState{};
    editor.model.annotations = {c.item};
    press(c.grab);
    auto dragTo = [&](QPointF p) {
      if (c.text)
        editor.updateTextInteractionAtPoint(p);
      else
        editor.updateLineInteractionAtPoint(p);
    };
    dragTo(c.grab + QPointF(20, 20));
    ASSERT_NE(item(0), c.item) << c.name;
    editor.undoLastAnnotation();  // Ctrl+Z with the button still down
    const AnnotationItem afterUndo = item(0);
    dragTo(c.grab + QPointF(60, 40));
    if (c.text)
      editor.finishTextInteraction();
    else
      editor.finishLineInteractionAtPoint(c.grab + QPointF(60, 40));
    EXPECT_EQ(item(0), afterUndo) << c.name << ": the drag went on after the undo";
    EXPECT_TRUE(editor.model.undoHistory.isEmpty()) << c.name;
    EXPECT_EQ(editor.session().interaction().activeTextHandle(), 0) << c.name;
    EXPECT_EQ(editor.session().interaction().activeLineAnchorIndex(), kNoIndex) << c.name;
  }
}

}  // namespace
}  // namespace item_interaction_test
