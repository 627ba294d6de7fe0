/*
 * Drives an annotation editor through press, move, release, wheel, undo and redo calls against a
 * fake host, then checks the model's items, the number of undo records and what the host was told.
 * Some tests draw with the real tools; others append ready-made items and plant a selection or an
 * open drag through the test access, so they need no hit testing to get there. Points are in the
 * view's y-up frame, while captured images have y down. The counts of undo records matter as much
 * as the items, since a gesture should be undone in one step and a gesture without effect should
 * leave none.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "annotation/editor/annotation_editor.h"
#include "annotation/fake_annotation_host.h"
#include "annotation/geometry/mosaic_pixels.h"
#include "platform/base/system_log.h"
#include "support/edit_session_test_access.h"

namespace editor_test {

using namespace vex::annotation;

namespace {

class EditorTest : public testing::Test {
 protected:
  // The host is built before the editor, so it can be given the editor's tool state only here in
  // the body; without that pointer the fake never fills `toolbar`. The cache directory is moved
  // into the temporary folder so that saved preferences stay out of the user's own cache.
  EditorTest() : editor(host) {
    host.tools = &editor.tools;
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qunsetenv("VEXMORA_SELF_TEST");
  }
  // One whole gesture: press, a single move to the midpoint, release. Equal ends make it a click,
  // since the midpoint is then the same point. The tool is set directly, so none of the editor's
  // tool switching runs first.
  void drag(int tool, QPointF from, QPointF to) {
    editor.tools.activeTool = tool;
    editor.beginAnnotationAtPoint(from);
    editor.updateAnnotationAtPoint((from + to) / 2);
    editor.finishAnnotationAtPoint(to);
  }
  // The order of these members matters: the editor is constructed with the host, and members are
  // destroyed in reverse, so the editor goes before the host it uses and the folder goes last.
  QTemporaryDir home;
  FakeHost host;
  AnnotationEditor editor;
};

// Builds an item stored as a centred box, the form shared by text, badges and stickers. It has no
// identifier, so a test that links a caption to it has to add one first.
AnnotationItem textLike(const char* tool, QPointF centre, double w, double h, double rotation = 0, double font = 18) {
  return storedItem(QVariantMap{{"tool", tool}, {"center", pointDictionary(centre)}, {"width", w}, {"height", h},
          {"rotationRadians", rotation}, {"fontSize", font}, {"text", "hi"}});
}

// Both items come from one click, so they must share a single undo record; two records would let
// undo remove the caption and leave its arrow behind.
TEST_F(EditorTest, ArrowClickMakesArrowWithCaptionAndOpensTheEditor) {
  drag(kToolArrow, {50, 50}, {50, 50});
  ASSERT_EQ(editor.model.annotations.size(), 2);
  EXPECT_EQ(editor.model.undoHistory.size(), 1);
  const AnnotationItem& arrow = editor.model.annotations[0];
  // Pins the exact number of keys a new arrow is stored with, so adding or dropping one in the
  // stored form fails here.
  EXPECT_EQ(stored(arrow).size(), 9);
  EXPECT_EQ(itemIdentifier(editor.model.annotations[1], "captionOwnerId"), itemIdentifier(arrow));
  // The arrow stays picked beside its caption, picked for typing, and after
  // the caption is committed.
  EXPECT_EQ(editor.session().interaction().selection.arrow(), 0);
  EXPECT_EQ(editor.session().interaction().selection.text(), 1);
  ASSERT_TRUE(host.openedEditor);
  EXPECT_TRUE(editor.session().interaction().textEditorOpen());
  EXPECT_EQ(editor.session().interaction().editingTextIndex(), 1);
  editor.commitTextEditor();
  EXPECT_EQ(editor.session().interaction().selection.arrow(), 0);
  EXPECT_EQ(editor.session().interaction().selection.text(), 1);
}

// A click means different things by tool: a brush click leaves nothing, while a mosaic click
// leaves a stroke of one point.
TEST_F(EditorTest, BrushAndMosaicClicksAndClippedFrames) {
  drag(kToolBrush, {50, 50}, {50, 50});
  EXPECT_TRUE(editor.model.annotations.isEmpty());
  editor.tools.mosaicPattern = 2;  // pattern mosaics need no preview
  editor.tools.mosaicMode = 0;
  drag(kToolMosaic, {30, 30}, {30, 30});
  ASSERT_EQ(editor.model.annotations.size(), 1);
  EXPECT_EQ(itemPoints(editor.model.annotations[0]).size(), 1u);
  // The seed can be computed again from the starting point (30, 30), mode 0 and pattern 2, so the
  // stored stroke does not depend on a random draw.
  EXPECT_EQ(unsignedValue(stored(editor.model.annotations[0])["mosaicSeed"]),
            mosaicStrokeSeed(30, 30, 0, 2));
  // The selection is 200 x 200, so a release at (260, 240) is clipped to (200, 200) on both axes.
  drag(kToolFrame, {150, 150}, {260, 240});
  ASSERT_EQ(editor.model.annotations.size(), 2);
  EXPECT_EQ(*itemPoint(editor.model.annotations[1], "end"), QPointF(200, 200));
  EXPECT_EQ(stored(editor.model.annotations[1])["cornerRadii"].toList().size(), 4);
  EXPECT_EQ(editor.session().interaction().selection.frame(), 1);
  // The box is 1 wide and 30 high: one side that is too small is enough to drop it, and the item
  // count stays at 2.
  drag(kToolSpotlightEllipse, {10, 10}, {11, 40});  // narrower than 2 points
  EXPECT_EQ(editor.model.annotations.size(), 2);
  drag(kToolSpotlightRect, {10, 10}, {40, 40});
  EXPECT_EQ(itemKind(editor.model.annotations[2]), "spotlightRect");
  EXPECT_DOUBLE_EQ(itemNumberOr(editor.model.annotations[2], "opacity", 0), 0.7);
}

// The host's selection image is null by default, so no preview can be made. The press must then be
// refused with a message instead of opening a stroke that has nothing to draw with.
TEST_F(EditorTest, PixelMosaicWithoutPreviewStartsNothing) {
  editor.tools.mosaicPattern = 0;
  editor.tools.activeTool = kToolMosaic;
  editor.beginAnnotationAtPoint({10, 10});
  EXPECT_FALSE(editor.isAnnotating());
  ASSERT_EQ(host.messages.size(), 1);
  EXPECT_EQ(host.messages[0], QStringLiteral("无法生成马赛克预览"));
}

// The stroke runs from x = 10 to x = 190 at y = 100, and the eraser crosses it vertically at x =
// 100. That leaves one piece on each side, stored under "segments" in place of "points". The
// append and the whole eraser drag make two records, however many moves the drag had.
TEST_F(EditorTest, EraserCutsStrokesAsOneRecordAndUndoRestores) {
  editor.model.appendAnnotationAndRecord(
      storedItem(QVariantMap{{"tool", "brush"}, {"points", pointList({{10, 100}, {190, 100}})}, {"strokeWidth", 2.0}}));
  const AnnotationItem original = editor.model.annotations[0];
  editor.tools.eraserDiameter = 10;
  drag(kToolEraser, {100, 130}, {100, 70});
  const auto segments = itemSegments(editor.model.annotations[0]);
  ASSERT_TRUE(segments);
  EXPECT_EQ(segments->size(), 2u);
  EXPECT_FALSE(stored(editor.model.annotations[0]).contains("points"));
  EXPECT_EQ(editor.model.undoHistory.size(), 2);
  editor.undoLastAnnotation();
  EXPECT_EQ(editor.model.annotations[0], original);
  editor.redoLastAnnotation();
  EXPECT_EQ(itemSegments(editor.model.annotations[0])->size(), 2u);

  // Erasing a whole stroke leaves an empty "segments" item in the list.
  editor.model.appendAnnotationAndRecord(storedItem(QVariantMap{{"tool", "brush"}, {"points", pointList({{20, 20}, {24, 20}})}}));
  // With a diameter of 10 the eraser at x = 22 reaches from 17 to 27 and covers the stroke from 20
  // to 24 completely. The emptied item keeps its place, so the indexes of the other items do not
  // shift.
  drag(kToolEraser, {22, 20}, {22, 20});
  ASSERT_EQ(editor.model.annotations.size(), 2);
  EXPECT_TRUE(itemSegments(editor.model.annotations[1])->empty());
}

// Undo during an open stroke is spent on that stroke and must not also take back the record before
// it. Only when there is neither a stroke nor a record does it drop the tool.
TEST_F(EditorTest, UndoDuringStrokesCancelsThem) {
  editor.tools.activeTool = kToolBrush;
  editor.beginAnnotationAtPoint({10, 10});
  editor.updateAnnotationAtPoint({50, 50});
  editor.undoLastAnnotation();
  EXPECT_FALSE(editor.isAnnotating());
  EXPECT_TRUE(editor.model.annotations.isEmpty());
  EXPECT_TRUE(editor.model.undoHistory.isEmpty());
  EXPECT_EQ(editor.tools.activeTool, kToolBrush);  // a cancelled stroke keeps the tool

  editor.model.appendAnnotationAndRecord(storedItem(QVariantMap{{"tool", "brush"}, {"points", pointList({{10, 100}, {190, 100}})}}));
  const AnnotationItem original = editor.model.annotations[0];
  editor.tools.activeTool = kToolEraser;
  // The eraser changes the item in the model already on the press, unlike a brush stroke that has
  // yet to be added. Cancelling therefore has to put the original item back, and the history keeps
  // just the append's record.
  editor.beginAnnotationAtPoint({100, 100});
  ASSERT_NE(editor.model.annotations[0], original);
  editor.undoLastAnnotation();
  EXPECT_EQ(editor.model.annotations[0], original);
  EXPECT_EQ(editor.model.undoHistory.size(), 1);

  editor.model.clearAnnotationHistory();
  editor.undoLastAnnotation();  // nothing to undo: leave the tool
  EXPECT_EQ(editor.tools.activeTool, kToolNone);
}

TEST_F(EditorTest, MovingTextLikeItemsFollowsThePointerWhateverTheRotation) {
  editor.model.appendAnnotationAndRecord(textLike("sticker", {100, 100}, 40, 40, 0.7, 1));
  EditSessionTestAccess::interaction(editor).selection.selectText(0);
  // Opens a drag by hand from the item as it was and the press point (10, 10). The pointer at (35,
  // 0) is then a move of (25, -10), which takes the centre from (100, 100) to (125, 90). If the
  // move were turned by the item's 0.7 radians, the centre would land elsewhere.
  EditSessionTestAccess::interaction(editor).textDrag.emplace(0, 2, editor.model.annotations[0], QPointF(10, 10));
  editor.updateTextInteractionAtPoint({35, 0});
  EXPECT_EQ(*itemPoint(editor.model.annotations[0], "center"), QPointF(125, 90));
  editor.finishTextInteraction();
  EXPECT_EQ(editor.model.undoHistory.size(), 2);
  // A drag that ends where it began records nothing.
  EditSessionTestAccess::interaction(editor).textDrag.emplace(0, 2, editor.model.annotations[0], QPointF(10, 10));
  editor.updateTextInteractionAtPoint({10, 10});
  editor.finishTextInteraction();
  EXPECT_EQ(editor.model.undoHistory.size(), 2);
}

TEST_F(EditorTest, ResizeLimitsByKind) {
  // In a row, `minSide` 0 means that no lower limit is checked. The first pointer lies on the
  // box's centre, which asks for half of the 24-point side: 12, below the limit of 16.
  struct Case { const char* tool; double w, h, font; QPointF pointer; double minSide; double maxFont; };
  // The fixed corner is the box's lower-left in the y-up view (top-left in the y-down frame).
  const Case cases[] = {
      {"badge", 24, 24, 12, {100, 100}, 16, 96},   // shrinking hits 16 x 16
      {"badge", 24, 24, 12, {5000, -5000}, 0, 96},  // growing hits font 96
      {"sticker", 40, 40, 1, {5000, -5000}, 0, 1},  // no upper limit, font stays 1
  };
  for (const Case& c : cases) {
    // A fresh model for each row keeps the item at index 0, which the selection and the drag below
    // both refer to.
    editor.model = AnnotationModel();
    editor.model.appendAnnotationAndRecord(textLike(c.tool, {100, 100}, c.w, c.h, 0, c.font));
    EditSessionTestAccess::interaction(editor).selection.selectText(0);
    EditSessionTestAccess::interaction(editor).textDrag.emplace(0, 6, editor.model.annotations[0], QPointF());
    editor.updateTextInteractionAtPoint(c.pointer);
    // The limits are checked before the drag is finished, so they have to hold on every move and
    // not just in the final record.
    const AnnotationItem& item = editor.model.annotations[0];
    EXPECT_GE(itemNumberOr(item, "width", 0), c.minSide - 1e-9) << c.tool;
    EXPECT_LE(itemNumberOr(item, "fontSize", 0), c.maxFont + 1e-9) << c.tool;
    if (std::string(c.tool) == "sticker") {
      EXPECT_GT(itemNumberOr(item, "width", 0), 1000);
      EXPECT_EQ(itemNumberOr(item, "fontSize", 0), 1);
    }
    editor.finishTextInteraction();
  }
  EXPECT_GT(editor.tools.stepBadgeSize, 0);
}

// Resizing text picks a font size, and the box is then fitted to the text in that size, not to the
// pointer. It is never smaller than 48 x 28, which a text as short as "hi" can fall below. The new
// size also becomes the tool's own.
TEST_F(EditorTest, TextResizeSetsToolFontAndFitsBox) {
  editor.model.appendAnnotationAndRecord(textLike("text", {100, 100}, 60, 30, 0, 18));
  EditSessionTestAccess::interaction(editor).selection.selectText(0);
  EditSessionTestAccess::interaction(editor).textDrag.emplace(0, 6, editor.model.annotations[0], QPointF());
  editor.updateTextInteractionAtPoint({250, -50});
  const AnnotationItem& item = editor.model.annotations[0];
  EXPECT_DOUBLE_EQ(editor.tools.textFontSize, itemNumberOr(item, "fontSize", 0));
  const QSizeF measured = measureTextBlock("hi", "", false, false, itemNumberOr(item, "fontSize", 0));
  EXPECT_DOUBLE_EQ(itemNumberOr(item, "width", 0), std::max(measured.width(), 48.0));
  EXPECT_DOUBLE_EQ(itemNumberOr(item, "height", 0), std::max(measured.height(), 28.0));
}

TEST_F(EditorTest, BadgeDragRecordsCaptionChangeAndCaptionsMovedByHandStayPut) {
  AnnotationItem badge = textLike("badge", {100, 100}, 24, 24, 0, 12);
  // The identifier must be in place before the caption is made, because the caption stores its
  // owner's identifier as the link between them.
  badge = withStored(badge, "annotationId", QVariant::fromValue<quint64>(editor.model.allocateAnnotationID()));
  badge = withStored(badge, "badgeShape", 3);
  const AnnotationItem caption = editor.model.createLinkedCaptionForOwner(badge, editor.tools);
  editor.model.appendAnnotationsAndRecord({badge, caption});
  EditSessionTestAccess::interaction(editor).selection.selectText(0);
  EditSessionTestAccess::interaction(editor).textDrag.emplace(0, 3, editor.model.annotations[0], QPointF(0, 0));
  editor.updateTextInteractionAtPoint({20, 0});
  EXPECT_EQ(itemPoint(editor.model.annotations[1], "center")->x(), itemPoint(caption, "center")->x() + 20);
  editor.finishTextInteraction();
  // The append is one record and the drag is the second. That one holds two changes, badge and
  // caption, so a single undo takes both back together.
  ASSERT_EQ(editor.model.undoHistory.size(), 2);
  EXPECT_EQ(editor.model.undoHistory.last().changes.size(), 2);
  EXPECT_DOUBLE_EQ(editor.tools.stepBadgeSize, 24);  // label shape: its height

  // The caption moved with its own handle is marked and no longer follows.
  EditSessionTestAccess::interaction(editor).selection.selectText(1);
  EditSessionTestAccess::interaction(editor).textDrag.emplace(1, 2, editor.model.annotations[1], QPointF(0, 0));
  editor.updateTextInteractionAtPoint({20, 30});
  editor.finishTextInteraction();
  EXPECT_TRUE(itemBool(editor.model.annotations[1], "captionManuallyPositioned"));
  const QPointF fixed = *itemPoint(editor.model.annotations[1], "center");
  // False means that no caption was moved: the mark set by the hand drag shuts this caption out
  // even though its link to the badge is still there.
  EXPECT_FALSE(editor.model.updateLinkedCaptionPositionForOwner(editor.model.annotations[0], nullptr));
  EXPECT_EQ(*itemPoint(editor.model.annotations[1], "center"), fixed);
}

TEST_F(EditorTest, WheelRoundsFrameCornersWithinLimits) {
  AnnotationItem frame = storedItem(QVariantMap{{"tool", "frame"}, {"start", pointDictionary({0, 0})}, {"end", pointDictionary({10, 80})},
                       {"cornerRadius", 0.0}, {"cornerRadii", QVariantList{0.0, 0.0, 0.0, 0.0}}});
  editor.model.appendAnnotationAndRecord(frame);
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Frame, 0);
  // A wheel notch adds 2 points, so ten would ask for 20, but a frame 10 wide allows only half its
  // shorter side, 5. The call still returns true at the limit. At the frame's middle all four
  // corners change together.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(editor.adjustSelectedFrameCornerRadiusAtPoint({5, 40}, 1, false, 0));
  EXPECT_EQ(normalizedCornerRadii(*editor.model.annotations[0].frame()), (std::array<double, 4>{5, 5, 5, 5}));
  EXPECT_EQ(editor.session().cornerReadout().origin, QPointF(5, 40));

  AnnotationItem big = frame;
  big = withStored(big, "end", pointDictionary({300, 300}));
  // Replacing the item in the list directly adds no record and keeps index 0 selected, so the
  // count taken next measures the wheel alone.
  editor.model.annotations[0] = big;
  const qsizetype records = editor.model.undoHistory.size();
  EXPECT_TRUE(editor.adjustSelectedFrameCornerRadiusAtPoint({2, 2}, 1, false, 0));  // near corner 0
  EXPECT_EQ(normalizedCornerRadii(*editor.model.annotations[0].frame()), (std::array<double, 4>{2, 0, 0, 0}));
  EXPECT_EQ(editor.session().cornerReadout().label, "2px");
  EXPECT_TRUE(editor.session().cornerReadout().visible);
  EXPECT_TRUE(editor.cornerReadoutTimerActive());
  // The readout sits 22 points out from the corner at (0, 0) along the diagonal, which is 22 / √2,
  // about 15.6, to the left of it.
  EXPECT_NEAR(editor.session().cornerReadout().origin.x(), -22 / std::sqrt(2.0), 1e-9);
  EXPECT_EQ(editor.model.undoHistory.size(), records + 1);
  // Seven trackpad events complete one group of four, so they give one step of 2 and the radius
  // goes from 2 to 4; the other three events change nothing yet.
  for (int i = 0; i < 7; ++i) editor.adjustSelectedFrameCornerRadiusAtPoint({2, 2}, 1.0, true, 0);
  EXPECT_DOUBLE_EQ(normalizedCornerRadii(*editor.model.annotations[0].frame())[0], 2 + 2);  // every fourth trackpad event
  // Sixty notches ask for 120 more. Half the side would allow 150 here, so it is the fixed limit
  // of 64 that stops them.
  for (int i = 0; i < 60; ++i) editor.adjustSelectedFrameCornerRadiusAtPoint({150, 150}, 1, false, 0);
  EXPECT_EQ(normalizedCornerRadii(*editor.model.annotations[0].frame()), (std::array<double, 4>{64, 64, 64, 64}));
  EXPECT_DOUBLE_EQ(editor.tools.frameCornerRadius, 64);
  // A selected frame is not enough: the pointer at y = 400 is outside the 300-point frame, so the
  // wheel is not taken. Below, an ellipse refuses it even with the pointer inside.
  EXPECT_FALSE(editor.adjustSelectedFrameCornerRadiusAtPoint({250, 400}, 1, false, 0));

  editor.model.annotations[0] = withStored(editor.model.annotations[0], "tool", "ellipse");
  EXPECT_FALSE(editor.adjustSelectedFrameCornerRadiusAtPoint({150, 150}, 1, false, 0));
  editor.hideCornerRadiusReadout();
  EXPECT_FALSE(editor.session().cornerReadout().visible);
}

TEST_F(EditorTest, WheelRoundsPolylineVertexAndRecordsEveryNotch) {
  // There are three vertices but only two radii, so the list must be filled up to {0, 96, 0} when
  // it is written back. The pointer (101, 2) is about 2.2 points from the middle vertex, while
  // (50, 50) is about 71 from each of the three.
  editor.model.appendAnnotationAndRecord(
      storedItem(QVariantMap{{"tool", "line"}, {"points", pointList({{0, 0}, {100, 0}, {100, 100}})}, {"cornerRadii", QVariantList{0.0, 96.0}}}));
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Line, 0);
  EXPECT_FALSE(editor.adjustSelectedLineCornerRadiusAtPoint({50, 50}, 1, false, 0));
  const qsizetype records = editor.model.undoHistory.size();
  EXPECT_TRUE(editor.adjustSelectedLineCornerRadiusAtPoint({101, 2}, 1, false, 0));
  EXPECT_TRUE(editor.adjustSelectedLineCornerRadiusAtPoint({101, 2}, 1, false, 0));
  // The radius is already at its limit of 96 and does not change, yet each notch adds a record,
  // unlike the rotation and drag tests where no change means no record.
  EXPECT_EQ(editor.model.undoHistory.size(), records + 2);
  EXPECT_EQ(stored(editor.model.annotations[0])["cornerRadii"].toList(), (QVariantList{0.0, 96.0, 0.0}));
  EXPECT_EQ(host.messages.last(), QStringLiteral("节点弧度 96 pt"));
}

TEST_F(EditorTest, RotationKnobDragRecordsOnlyRealTurns) {
  editor.model.appendAnnotationAndRecord(storedItem(QVariantMap{{"tool", "frame"}, {"start", pointDictionary({100, 100})},
                                          {"end", pointDictionary({200, 150})}}));
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Frame, 0);
  // The knob lies 20 points out from the corner along the diagonal. Presses at 17 and 23 points
  // both miss, so it is hit only within less than 3 points of its centre.
  const double diagonal = 1 / std::sqrt(2.0);
  EXPECT_FALSE(editor.beginFrameRotateAtPoint({100 - 17 * diagonal, 100 - 17 * diagonal}));
  EXPECT_FALSE(editor.beginFrameRotateAtPoint({100 - 23 * diagonal, 100 - 23 * diagonal}));
  ASSERT_TRUE(editor.beginFrameRotateAtPoint({100 - 20 * diagonal, 100 - 20 * diagonal}));
  EXPECT_EQ(editor.session().interaction().activeFrameRotateCorner(), 0);
  editor.finishFrameRotate();
  EXPECT_EQ(editor.model.undoHistory.size(), 1);  // pressed and released: no record
  ASSERT_TRUE(editor.beginFrameRotateAtPoint({100 - 20 * diagonal, 100 - 20 * diagonal}));
  // From the knob near (86, 86) to this point the pointer swings about 124 degrees round the
  // centre (150, 125), or 2.2 radians, so the threshold of 1.0 leaves ample room.
  editor.updateFrameRotateAtPoint({150 + 10, 125 + 200});  // pointer straight above the centre
  editor.finishFrameRotate();
  EXPECT_EQ(editor.model.undoHistory.size(), 2);
  EXPECT_GT(itemNumberOr(editor.model.annotations[0], "rotationRadians", 0), 1.0);
}

TEST_F(EditorTest, ColourChangesOnlyWhatIsSelectedAndDiffers) {
  editor.model.appendAnnotationAndRecord(storedItem(QVariantMap{{"tool", "arrow"}, {"color", QVariant::fromValue<quint64>(0xFF00FF00u)}}));
  editor.model.appendAnnotationAndRecord(storedItem(QVariantMap{{"tool", "sticker"}}));
  EditSessionTestAccess::interaction(editor).selection.select(SelectedItem::Arrow, 0);
  editor.applyAnnotationColor(0xFF00FF00u);
  EXPECT_EQ(editor.model.undoHistory.size(), 2);  // same colour: nothing recorded
  editor.applyAnnotationColor(0xFF0000FFu);
  EXPECT_EQ(colorValue(editor.model.annotations[0]), 0xFF0000FFu);
  EXPECT_EQ(editor.model.undoHistory.size(), 3);
  // An arrow and a text-like item can be selected at the same time, so the arrow is cleared first;
  // otherwise the next colour would change it and add a record. The sticker takes no colour, but
  // the tool still does.
  EditSessionTestAccess::interaction(editor).selection.clear(SelectedItem::Arrow);
  EditSessionTestAccess::interaction(editor).selection.selectText(1);
  editor.applyAnnotationColor(0xFF123456u);
  EXPECT_EQ(editor.model.undoHistory.size(), 3);
  EXPECT_EQ(editor.tools.annotationColor, 0xFF123456u);
  ASSERT_TRUE(host.toolbar);
  EXPECT_EQ(host.toolbar->annotationColor, 0xFF123456u) << "the toolbar is told the new colour";
}

// The picked colour comes out opaque whatever the pixel's alpha. The tolerance of 2 allows for
// rounding: at alpha 128, a red of 200 is premultiplied to 100 and comes back as about 199. At
// alpha 0 there is nothing to divide by, and the result is black.
TEST_F(EditorTest, EyedropperUnpremultipliesAndMakesTransparentBlack) {
  host.pickImage = QImage(1, 1, QImage::Format_ARGB32);
  host.pickImage.setPixelColor(0, 0, QColor(200, 100, 50, 128));
  ASSERT_TRUE(editor.pickAnnotationColorAtPoint({5, 5}));
  const uint32_t c = editor.tools.annotationColor;
  EXPECT_EQ(c >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 200, 2);
  EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 100, 2);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 50, 2);
  host.pickImage.setPixelColor(0, 0, QColor(200, 100, 50, 0));
  ASSERT_TRUE(editor.pickAnnotationColorAtPoint({5, 5}));
  EXPECT_EQ(editor.tools.annotationColor, 0xFF000000u);
  host.pickImage = QImage();
  EXPECT_FALSE(editor.pickAnnotationColorAtPoint({5, 5}));
}

TEST_F(EditorTest, PreferencesApplyWithShellAndWatermarkLimits) {
  // Three presets make 2 the last valid index, so the stored 7 is brought down to 2. The shell
  // style is handled differently: 40 falls back to 0 and not to the nearest valid style.
  EditSessionTestAccess::watermark(editor).presets = {{}, {}, {}};
  ToolbarPreferencesRecord record;
  record.shellStyle = 40;
  record.watermarkPresetIndex = 7;
  record.arrowStyle = 5;
  editor.applyToolbarPreferences(record);
  EXPECT_EQ(editor.tools.shellStyle, 0);
  EXPECT_EQ(editor.session().watermark().presetIndex, 2);
  EXPECT_EQ(editor.tools.arrowStyle, 5);
  editor.persistToolbarPreferences();
  EXPECT_TRUE(QFile::exists(home.path() + "/cache/com.vexmora.Vexmora/toolbar-preferences.bin"));
}

TEST_F(EditorTest, PixelatedPreviewCellsAreTenPointsOfTheSelection) {
  // A selection of 25 x 10 points captured as 50 x 20 pixels has 2 pixels to a point, so a cell of
  // 10 points is 20 pixels. The columns are 0-19, 20-39 and the shorter 40-49, whose mean red is
  // 89 * 5 / 2 = 222 in whole numbers.
  host.selection = QRectF(0, 0, 25, 10);
  host.selectionImage = QImage(50, 20, QImage::Format_RGBA8888_Premultiplied);
  for (int x = 0; x < 50; ++x)
    for (int y = 0; y < 20; ++y) host.selectionImage.setPixelColor(x, y, QColor(x * 5, 0, 0));
  ASSERT_TRUE(editor.ensureMosaicPreview());
  const QImage& preview = editor.previews.mosaicPreviewImage;
  EXPECT_EQ(preview.pixelColor(0, 0), preview.pixelColor(19, 19));   // a 20-pixel cell
  EXPECT_NE(preview.pixelColor(19, 0), preview.pixelColor(20, 0));
  EXPECT_EQ(preview.pixelColor(40, 0).red(), (40 + 49) * 5 / 2);     // the last column is 10 pixels
  EXPECT_TRUE(editor.ensureMosaicPreview());
  EXPECT_EQ(host.captures, 1);  // reused while the rectangle holds
  // A failed rebuild must also clear the old preview, or a mosaic would be drawn with the picture
  // of another rectangle.
  host.selection = QRectF(0, 0, 1, 1);
  EXPECT_FALSE(editor.ensureMosaicPreview());
  EXPECT_TRUE(editor.previews.mosaicPreviewImage.isNull());
}

TEST_F(EditorTest, LargeSelectionPreviewIsScaledUnder32MiB) {
  // At 4 bytes a pixel this is 48,000,000 bytes against a limit of 33,554,432. Both sides shrink
  // by the square root of that ratio, about 0.836, which gives 3344 x 2508.
  host.selection = QRectF(0, 0, 4000, 3000);
  host.selectionImage = QImage(4000, 3000, QImage::Format_RGBA8888_Premultiplied);
  host.selectionImage.fill(Qt::gray);
  ASSERT_TRUE(editor.ensureMosaicPreview());
  EXPECT_NEAR(editor.previews.mosaicPreviewImage.width(), 3344, 1);
  EXPECT_NEAR(editor.previews.mosaicPreviewImage.height(), 2508, 1);
}

TEST_F(EditorTest, SmartRemovalPreviewAppliesItemsAndReusesEarlierFills) {
  host.selectionImage = QImage(200, 200, QImage::Format_RGBA8888_Premultiplied);
  host.selectionImage.fill(QColor(10, 20, 30));
  // The painter is a temporary that ends with this statement, so the square is fully painted
  // before the image is used.
  QPainter(&host.selectionImage).fillRect(QRect(50, 50, 10, 10), Qt::white);
  EXPECT_FALSE(editor.ensureSmartRemovalPreview());
  editor.tools.mosaicMode = 3;
  editor.tools.mosaicPattern = 1;
  // Image rows 50 to 59 are y 140 to 150 in the y-up view, so this box covers the square with 2
  // points to spare. The surroundings are one flat colour, which is why the filled pixel can be
  // compared exactly.
  drag(kToolMosaic, {48, 138}, {62, 152});  // covers the white square (y up)
  ASSERT_FALSE(editor.previews.smartRemovalPreviewImage.isNull());
  EXPECT_EQ(editor.previews.smartRemovalPreviewImage.pixelColor(55, 55), QColor(10, 20, 30));
  EXPECT_EQ(host.captures, 1);
  drag(kToolMosaic, {100, 100}, {110, 110});
  EXPECT_EQ(host.captures, 1);  // the first fill is kept, only the new item is applied
  editor.undoLastAnnotation();
  EXPECT_GT(host.captures, 1);  // undo drops the previews: a full rebuild
}

TEST_F(EditorTest, UndoAndRedoRebuildTheSmartRemovalPreviewFromKeptFills) {
  // A textured capture: each removal runs the patch search.
  host.selectionImage = QImage(200, 200, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) host.selectionImage.setPixelColor(x, y, QColor((x * 3 + y) & 0xFF, (x * y >> 4) & 0xFF, (y * 5) & 0xFF));
  editor.tools.mosaicMode = 3;
  drag(kToolMosaic, {40, 140}, {60, 160});
  drag(kToolMosaic, {120, 40}, {150, 70});
  ASSERT_TRUE(editor.ensureSmartRemovalPreview());
  const QImage both = editor.previews.smartRemovalPreviewImage;
  const auto& results = *editor.smartRemovalResults;
  ASSERT_EQ(results.entryCount(), 2u);
  // Undo rebuilds with one item and redo with two, so the running count of replays goes 1, 3, 4,
  // 6. The entry count stays at 2 because undo keeps the fill of the removed item for a later
  // redo.
  struct Step {
    const char* what;
    bool undo;
    uint64_t replays;  // fills replayed so far: none is computed again
  } const steps[] = {{"undo", true, 1}, {"redo", false, 3}, {"undo again", true, 4}, {"redo again", false, 6}};
  for (const Step& step : steps) {
    if (step.undo) {
      editor.undoLastAnnotation();
    } else {
      editor.redoLastAnnotation();
    }
    ASSERT_TRUE(editor.ensureSmartRemovalPreview()) << step.what;
    EXPECT_EQ(results.entryCount(), 2u) << step.what;
    EXPECT_EQ(results.replayCount(), step.replays) << step.what;
    if (!step.undo) { EXPECT_EQ(editor.previews.smartRemovalPreviewImage, both) << step.what; }
  }
}

// Mosaic and smart removal share one mode number: 0 and 1 are the mosaic's brush and box, 2 and 3
// those of smart removal. So a mosaic mode of 2 falls back to 0, while eraser mode 2 becomes 3.
// Smart removal runs on the mosaic tool although the toolbar shows the eraser as active.
TEST_F(EditorTest, MosaicAndEraserModeSwitches) {
  editor.tools.activeTool = kToolMosaic;
  editor.tools.activeAction = ToolbarActionId::Mosaic;
  editor.selectMosaicMode(2);
  EXPECT_EQ(editor.tools.mosaicMode, 0);
  editor.toggleMosaicMode();
  EXPECT_EQ(editor.tools.mosaicMode, 1);
  EXPECT_EQ(host.messages.last(), QStringLiteral("马赛克（框选）"));
  editor.selectEraserMode(2);
  EXPECT_EQ(editor.tools.mosaicMode, 3);
  ASSERT_TRUE(host.toolbar);
  EXPECT_EQ(host.toolbar->activeAction, ToolbarActionId::Eraser);
  EXPECT_EQ(host.toolbar->mosaicMode, 3);
  EXPECT_EQ(host.messages.last(), QStringLiteral("智能擦除（框选）"));
  editor.toggleMosaicMode();  // smart-removal box -> plain eraser
  EXPECT_EQ(editor.tools.activeTool, kToolEraser);
  editor.toggleMosaicMode();  // plain eraser -> smart-removal brush
  EXPECT_EQ(editor.tools.activeTool, kToolMosaic);
  EXPECT_EQ(editor.tools.mosaicMode, 2);
  editor.selectMosaicPattern(6);
  EXPECT_EQ(editor.tools.mosaicPattern, 0);
}

TEST_F(EditorTest, ItemsFollowTheSelectionWithTheirHistory) {
  host.selection = QRectF(0, 0, 100, 100);
  drag(kToolFrame, {10, 10}, {50, 50});
  editor.undoLastAnnotation();
  drag(kToolBrush, {10, 10}, {50, 50});
  // The records must shift along with the items. If only the list moved, the redo below would
  // bring the stroke back at (10, 10) instead of (20, 14).
  editor.offsetAnnotationsByDelta({10, 4});
  EXPECT_EQ(itemPoints(editor.model.annotations[0])[0], QPointF(20, 14));
  editor.undoLastAnnotation();
  editor.redoLastAnnotation();
  EXPECT_EQ(itemPoints(editor.model.annotations[0])[0], QPointF(20, 14));
}

TEST_F(EditorTest, DoubleClickCopiesOnlyWhenIdle) {
  EXPECT_TRUE(editor.shouldCopyOnDoubleClickAtPoint({50, 50}));
  EXPECT_FALSE(editor.shouldCopyOnDoubleClickAtPoint({500, 50}));
  // The model is empty, so index 0 names no item; the selection alone is enough to refuse the
  // copy. It is cleared again so that the last check depends on the brush tool only.
  EditSessionTestAccess::interaction(editor).selection.selectText(0);
  EXPECT_FALSE(editor.shouldCopyOnDoubleClickAtPoint({50, 50}));
  EditSessionTestAccess::interaction(editor).selection.clear(SelectedItem::Text);
  editor.tools.activeTool = kToolBrush;
  EXPECT_FALSE(editor.shouldCopyOnDoubleClickAtPoint({50, 50}));
}

}  // namespace
}  // namespace editor_test
