// Drawing annotations in a real capture window (offscreen): a tool set in the
// view's tool state plus a drag inside the selection adds the item to the
// view's own list, with the live preview shown while dragging; undo and redo
// go through the same editor; presses outside the selection draw nothing; the
// final image carries the drawn stroke; a closed capture frees its editor.
#include "annotation/stored_item.h"
#include "annotation/editor/annotation_editor.h"
#include "annotation/model/annotation_item.h"
#include "capture/output/final_image.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_canvas.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/capture_window_fixture.h"
#include "capture/overlay/editable_capture.h"
#include "capture/selection/pen_path_selection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include "support/edit_session_test_access.h"

namespace vex::capture {
namespace annotation_bridge_test {
namespace {

using annotation::itemKind;
using annotation::itemPoint;
using annotation::itemPoints;

constexpr QRgb kSnapshotColor = 0xFF285AA0;
class AnnotationBridgeTest : public fixture::CaptureWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(usePrivateHome());
    addOverlayAnnotationBridge(seams_);
    ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor::fromRgba(kSnapshotColor))));
  }
  void TearDown() override {
    closeAllOverlayWindows();
  }
};

TEST_F(AnnotationBridgeTest, ADragWithTheActiveToolAddsOneItemWithTheDraggedGeometry) {
  struct Case {
    int tool;
    const char* kind;
    QPointF from, to;
    // Expected "start" and "end" (none for strokes, which keep their points).
    std::optional<QPointF> start, end;
  };
  const Case cases[] = {
      // Boxes are stored normalised, whichever way they were dragged.
      {annotation::kToolFrame, "frame", {350, 200}, {200, 350}, QPointF(200, 200), QPointF(350, 350)},
      {annotation::kToolEllipse, "ellipse", {150, 150}, {300, 250}, QPointF(150, 150), QPointF(300, 250)},
      // Arrows keep their direction.
      {annotation::kToolArrow, "arrow", {400, 350}, {150, 120}, QPointF(400, 350), QPointF(150, 120)},
      // A drag that leaves the selection ends on its edge.
      {annotation::kToolFrame, "frame", {300, 300}, {700, 50}, QPointF(300, 100), QPointF(500, 300)},
      {annotation::kToolBrush, "brush", {120, 120}, {480, 380}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    view_->state().model.annotations.clear();
    view_->state().model.clearAnnotationHistory();
    view_->state().tools.activeTool = c.tool;
    drag(c.from, c.to);
    ASSERT_FALSE(items().isEmpty());
    const annotation::AnnotationItem& item = items().first();
    EXPECT_EQ(itemKind(item), QString::fromLatin1(c.kind));
    EXPECT_FALSE(view_->state().edit.live().isAnnotating);
    EXPECT_EQ(view_->state().model.undoHistory.size(), 1);
    if (c.start) {
      EXPECT_EQ(itemPoint(item, "start"), c.start);
      EXPECT_EQ(itemPoint(item, "end"), c.end);
    } else {
      const auto points = itemPoints(item);
      ASSERT_GE(points.size(), 2u);
      EXPECT_EQ(points.front(), c.from);
      EXPECT_EQ(points.back(), c.to);
    }
    if (c.tool == annotation::kToolArrow) {
      // The arrow comes with its (still empty) linked caption, picked as the new arrow.
      ASSERT_EQ(items().size(), 2);
      EXPECT_EQ(itemKind(items()[1]), QStringLiteral("text"));
      EXPECT_EQ(view_->state().edit.interaction().selection.arrow(), 0);
    } else {
      EXPECT_EQ(items().size(), 1);
    }
  }
}

TEST_F(AnnotationBridgeTest, TheItemBeingDrawnIsShownWhileDragging) {
  view_->state().tools.activeTool = annotation::kToolFrame;
  ASSERT_TRUE(view_->annotationCanvas()->viewFrame().isEmpty());  // nothing to draw yet
  press({150, 150});
  dragTo({250, 220});
  turnEventLoop();
  const OverlayViewState& s = view_->state();
  EXPECT_TRUE(s.edit.live().isAnnotating);
  EXPECT_EQ(s.edit.live().annotationStartPoint, QPointF(150, 150));
  EXPECT_EQ(s.edit.live().annotationCurrentPoint, QPointF(250, 220));
  // The canvas covers the selection as soon as there is a stroke in progress.
  EXPECT_TRUE(view_->annotationCanvas()->viewFrame().contains(kSelection));
  EXPECT_TRUE(items().isEmpty());
  release({260, 230});
  EXPECT_EQ(items().size(), 1);
  EXPECT_EQ(s.edit.interaction().selection.frame(), 0);
}

// A toolbar with a sticker chosen in its grid.
class StickerChosen final : public CaptureToolbar {
 public:
  QImage selectedStickerImage(const OverlayView&) const override {
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(30, 200, 60));
    return picture;
  }
};

// A sticker placed by a click is the first thing the canvas has to show and
// changes nothing of the selection's chrome: it shows at once where it was
// clicked.
TEST_F(AnnotationBridgeTest, AStickerPlacedByAClickShowsWhereItWasClicked) {
  seams_.toolbar = std::make_shared<StickerChosen>();
  ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor::fromRgba(kSnapshotColor))));
  view_->state().tools.activeTool = annotation::kToolSticker;
  const QPointF at(300, 250);
  click(at);
  turnEventLoop();
  ASSERT_EQ(items().size(), 1);
  EXPECT_TRUE(view_->annotationCanvas()->viewFrame().contains(kSelection));
  const QImage shown = view_->grab().toImage();
  const QPoint pixel = (QPointF(at.x(), view_->height() - at.y()) * shown.devicePixelRatio()).toPoint();
  EXPECT_EQ(QColor(shown.pixel(pixel)), QColor(30, 200, 60)) << "the sticker does not show where it was clicked";
}

TEST_F(AnnotationBridgeTest, UndoAndRedoGoThroughTheSameEditor) {
  view_->state().tools.activeTool = annotation::kToolFrame;
  drag({150, 150}, {300, 300});
  view_->state().tools.activeTool = annotation::kToolArrow;
  drag({400, 160}, {450, 350});
  ASSERT_EQ(items().size(), 3);  // frame, arrow, caption

  annotationEditorForView(*view_).undoLastAnnotation();  // the arrow and its caption were one step
  ASSERT_EQ(items().size(), 1);
  EXPECT_EQ(itemKind(items()[0]), QStringLiteral("frame"));
  EXPECT_EQ(view_->state().edit.interaction().selection.arrow(), annotation::kNoIndex);
  annotationEditorForView(*view_).undoLastAnnotation();
  EXPECT_TRUE(items().isEmpty());
  EXPECT_EQ(view_->state().tools.activeTool, annotation::kToolArrow);  // the tool stays while there was something to undo

  annotationEditorForView(*view_).redoLastAnnotation();
  ASSERT_EQ(items().size(), 1);
  EXPECT_EQ(itemPoint(items()[0], "start"), QPointF(150, 150));
  EXPECT_EQ(itemPoint(items()[0], "end"), QPointF(300, 300));
  annotationEditorForView(*view_).redoLastAnnotation();
  EXPECT_EQ(items().size(), 3);
  annotationEditorForView(*view_).redoLastAnnotation();  // nothing more to redo
  EXPECT_EQ(items().size(), 3);

  // With nothing left to undo, undo leaves the tool.
  annotationEditorForView(*view_).undoLastAnnotation();
  annotationEditorForView(*view_).undoLastAnnotation();
  EXPECT_TRUE(items().isEmpty());
  annotationEditorForView(*view_).undoLastAnnotation();
  EXPECT_EQ(view_->state().tools.activeTool, annotation::kToolNone);
}

TEST_F(AnnotationBridgeTest, TheRingOutsideAPickedFrameCornerRotatesItInsteadOfDrawing) {
  view_->state().tools.activeTool = annotation::kToolFrame;
  drag({150, 150}, {300, 300});
  ASSERT_EQ(view_->state().edit.interaction().selection.frame(), 0);
  // 20 pt right of the corner (300, 150): on the ring, 18 to 22 pt out.
  press({320, 150});
  EXPECT_TRUE(view_->state().edit.interaction().frameRotating());
  EXPECT_FALSE(view_->state().edit.live().isAnnotating);
  dragTo({300, 120});
  release({300, 120});
  EXPECT_FALSE(view_->state().edit.interaction().frameRotating());
  ASSERT_EQ(items().size(), 1);  // no second frame was drawn
  EXPECT_NE(annotation::itemNumberOr(items()[0], QStringLiteral("rotationRadians"), 0.0), 0.0);
  EXPECT_EQ(view_->state().model.undoHistory.size(), 2);
  annotationEditorForView(*view_).undoLastAnnotation();
  EXPECT_EQ(annotation::itemNumberOr(items()[0], QStringLiteral("rotationRadians"), 0.0), 0.0);
}

TEST_F(AnnotationBridgeTest, UndoDuringADragDropsTheStrokeInProgress) {
  view_->state().tools.activeTool = annotation::kToolBrush;
  press({150, 150});
  dragTo({200, 200});
  ASSERT_FALSE(view_->state().edit.live().currentBrushPoints.empty());
  annotationEditorForView(*view_).undoLastAnnotation();
  EXPECT_FALSE(view_->state().edit.live().isAnnotating);
  EXPECT_TRUE(view_->state().edit.live().currentBrushPoints.empty());
  release({250, 250});
  EXPECT_TRUE(items().isEmpty());
}

TEST_F(AnnotationBridgeTest, PressesOutsideTheSelectionDrawNothing) {
  struct Case {
    int tool;
    QPointF from, to;
  };
  const Case cases[] = {
      {annotation::kToolFrame, {50, 50}, {300, 300}},     // starts below-left of the selection
      {annotation::kToolArrow, {600, 450}, {200, 200}},   // starts above-right
      {annotation::kToolBrush, {700, 200}, {300, 200}},
      {annotation::kToolNone, {150, 150}, {300, 300}},    // no tool: the selection moves instead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    window_->state().setSelectedRect(kSelection);
    view_->state().tools.activeTool = c.tool;
    drag(c.from, c.to);
    EXPECT_TRUE(items().isEmpty());
    EXPECT_TRUE(view_->state().model.undoHistory.isEmpty());
    EXPECT_FALSE(view_->state().edit.live().isAnnotating);
    if (c.tool != annotation::kToolNone) {
      EXPECT_EQ(window_->state().selectedRect(), kSelection);
    }
  }
}

TEST_F(AnnotationBridgeTest, TheFinalImageCarriesTheDrawnFrame) {
  view_->state().tools.activeTool = annotation::kToolFrame;
  view_->state().tools.frameCornerRadius = 0;
  view_->state().tools.frameStrokeWidth = 4;
  drag({200, 200}, {350, 350});
  ASSERT_EQ(items().size(), 1);

  FinalImageInputs inputs;
  inputs.shape = view_->shapeState();
  inputs.desktopSnapshot = window_->desktopSnapshot();
  inputs.snapshotScale = double(inputs.desktopSnapshot.width()) / view_->width();
  inputs.annotations.items = view_->state().model.annotations;
  inputs.annotations.tools = view_->state().tools;
  inputs.annotations.selectedRect = window_->state().selectedRect();
  inputs.annotations.workingRect = window_->state().selectedRect();
  const QImage image = createFinalImage(inputs).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(image.isNull());
  const double s = inputs.snapshotScale;
  ASSERT_EQ(image.size(), (kSelection.size() * s).toSize());

  // Image pixels of a view point inside the selection (the image's top row is the selection's top).
  auto pixelAt = [&](QPointF viewPoint) {
    return image.pixel(int((viewPoint.x() - kSelection.left()) * s), int((kSelection.bottom() - viewPoint.y()) * s));
  };
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 && std::abs(qBlue(a) - qBlue(b)) <= 8;
  };
  const QRgb stroke = view_->state().tools.annotationColor;
  for (QPointF onEdge : {QPointF(200, 275), QPointF(350, 260), QPointF(280, 200), QPointF(270, 350)})
    EXPECT_TRUE(near(pixelAt(onEdge), stroke)) << onEdge.x() << "," << onEdge.y();
  for (QPointF clear : {QPointF(275, 275), QPointF(120, 380), QPointF(450, 120)})
    EXPECT_TRUE(near(pixelAt(clear), kSnapshotColor)) << clear.x() << "," << clear.y();
}

QImage stripesPicture() {
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage stripes(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < stripes.width(); ++x)
    for (int y = 0; y < stripes.height(); ++y) stripes.setPixel(x, y, x % 2 ? 0xFFFFFFFF : 0xFF000000);
  return stripes;
}

// What the capture window shows: the snapshot with the annotation canvas over it.
QImage shownPixels(OverlayView& view) { return view.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

bool isGrey(QRgb c) {
  return qRed(c) > 60 && qRed(c) < 195 && std::abs(qRed(c) - qGreen(c)) < 12 && std::abs(qRed(c) - qBlue(c)) < 12;
}

TEST_F(AnnotationBridgeTest, TheScreenShowsDrawnItemsAndTheMosaicPreview) {
  // Black and white columns one pixel wide: pixelated, they average to grey.
  openCapture(stripesPicture());
  view_->state().tools.activeTool = annotation::kToolMosaic;
  view_->state().tools.mosaicMode = 0;
  view_->state().tools.mosaicPattern = 0;
  drag({150, 250}, {450, 250});
  ASSERT_EQ(items().size(), 1);
  ASSERT_EQ(itemKind(items()[0]), QStringLiteral("mosaic"));
  view_->state().tools.activeTool = annotation::kToolFrame;
  view_->state().tools.frameCornerRadius = 0;
  view_->state().tools.frameStrokeWidth = 4;
  drag({200, 120}, {300, 200});
  ASSERT_EQ(items().size(), 2);

  turnEventLoop();
  const QImage shown = shownPixels(*view_);
  auto at = [&](QPointF viewPoint) { return shown.pixel(widgetPoint(viewPoint).toPoint()); };
  // Along the smear the stripes are pixelated; away from it they are untouched.
  for (double x : {160.0, 300.0, 440.0}) EXPECT_TRUE(isGrey(at({x, 250}))) << x;
  for (double x : {160.0, 161.0}) {
    const QRgb c = at({x, 350});
    EXPECT_TRUE(c == 0xFF000000 || c == 0xFFFFFFFF) << x;
  }
  // The frame's left edge in the annotation colour.
  const QRgb edge = at({200, 160});
  const QRgb colour = view_->state().tools.annotationColor;
  EXPECT_LE(std::abs(qRed(edge) - qRed(colour)), 8);
  EXPECT_LE(std::abs(qGreen(edge) - qGreen(colour)), 8);
  EXPECT_LE(std::abs(qBlue(edge) - qBlue(colour)), 8);
}

TEST_F(AnnotationBridgeTest, MovingTheSelectionCarriesItsAnnotationsAndTheirHistory) {
  openCapture(stripesPicture());
  view_->state().tools.activeTool = annotation::kToolMosaic;
  drag({150, 250}, {450, 250});
  view_->state().tools.activeTool = annotation::kToolFrame;
  drag({200, 120}, {300, 200});
  ASSERT_EQ(items().size(), 2);

  // Without a tool, a drag inside the selection moves it.
  view_->state().tools.activeTool = annotation::kToolNone;
  const QPointF delta(40, 30);
  drag({400, 350}, QPointF(400, 350) + delta);
  EXPECT_EQ(window_->state().selectedRect(), kSelection.translated(delta));
  // The moved selection stays picked for the arrow keys; the move itself is over.
  EXPECT_TRUE(view_->state().selection.selectionSelected);
  EXPECT_FALSE(view_->state().selection.isAdjustingSelection);
  EXPECT_EQ(view_->state().selection.activeHandle, -1);
  EXPECT_EQ(itemPoint(items()[1], "start"), QPointF(200, 120) + delta);
  EXPECT_EQ(itemPoint(items()[1], "end"), QPointF(300, 200) + delta);
  EXPECT_EQ(itemPoints(items()[0]).front(), QPointF(150, 250) + delta);

  // The mosaic is shown where it moved to.
  const QImage shown = shownPixels(*view_);
  auto at = [&](QPointF viewPoint) { return shown.pixel(widgetPoint(viewPoint).toPoint()); };
  EXPECT_TRUE(isGrey(at(QPointF(300, 250) + delta)));
  EXPECT_FALSE(isGrey(at(QPointF(300, 245))));

  // Undo and redo put the frame back at its moved place.
  annotationEditorForView(*view_).undoLastAnnotation();
  ASSERT_EQ(items().size(), 1);
  annotationEditorForView(*view_).redoLastAnnotation();
  ASSERT_EQ(items().size(), 2);
  EXPECT_EQ(itemPoint(items()[1], "start"), QPointF(200, 120) + delta);
}

TEST_F(AnnotationBridgeTest, AFreehandSelectionMovesItsPath) {
  window_->setCurrentMode(kModeIrregular);
  window_->setIrregularMode(kIrregularFreehand);
  // A triangle in the view's top-left coordinates inside the selection.
  annotation::VectorPath path;
  const double h = view_->height();
  path.moveTo({150, h - 150});
  path.lineTo({450, h - 150});
  path.lineTo({300, h - 350});
  path.closeSubpath();
  window_->state().shape.irregularPath = path;
  window_->state().shape.irregularPathClosed = true;
  view_->state().tools.activeTool = annotation::kToolBrush;
  drag({250, 200}, {350, 220});
  ASSERT_EQ(items().size(), 1);

  view_->state().tools.activeTool = annotation::kToolNone;
  const QPointF delta(-30, 20);
  drag({300, 200}, QPointF(300, 200) + delta);
  EXPECT_EQ(window_->state().selectedRect(), kSelection.translated(delta));
  // View y up, path y down: the path moves by (dx, -dy).
  EXPECT_EQ(window_->state().shape.irregularPath, path.translated(delta.x(), -delta.y()));
  EXPECT_EQ(itemPoints(items()[0]).front(), QPointF(250, 200) + delta);
}

TEST_F(AnnotationBridgeTest, APenSelectionMovesItsAnchorsAndFollowsThemWithItsPath) {
  window_->setCurrentMode(kModeIrregular);
  window_->setIrregularMode(kIrregularPen);
  // A closed pen path through three anchors (view points, y up) inside the selection.
  window_->state().shape.irregularAnchorPoints = {{150, 150}, {450, 150}, {300, 350}};
  window_->state().shape.irregularPathClosed = true;
  rebuildPenIrregularPath(window_->state().shape, view_->height());
  const std::optional<annotation::VectorPath> pathBefore = window_->state().shape.irregularPath;
  ASSERT_TRUE(pathBefore.has_value());
  view_->state().tools.activeTool = annotation::kToolBrush;
  drag({250, 200}, {350, 220});
  ASSERT_EQ(items().size(), 1);

  view_->state().tools.activeTool = annotation::kToolNone;
  const QPointF delta(25, -15);
  drag({300, 200}, QPointF(300, 200) + delta);
  EXPECT_EQ(window_->state().selectedRect(), kSelection.translated(delta));
  EXPECT_EQ(window_->state().shape.irregularAnchorPoints,
            (std::vector<annotation::PlanePoint>{annotation::toPlanePoint(QPointF(150, 150) + delta),
                                                 annotation::toPlanePoint(QPointF(450, 150) + delta),
                                                 annotation::toPlanePoint(QPointF(300, 350) + delta)}));
  // The path is made again from the moved anchors: the same path, moved
  // (view y up, path y down).
  EXPECT_EQ(window_->state().shape.irregularPath, pathBefore->translated(delta.x(), -delta.y()));
  EXPECT_EQ(itemPoints(items()[0]).front(), QPointF(250, 200) + delta);
}

TEST_F(AnnotationBridgeTest, ASelectionUnderTwoPointsDoesNotMove) {
  view_->state().tools.activeTool = annotation::kToolFrame;
  drag({150, 150}, {300, 300});
  ASSERT_EQ(items().size(), 1);
  const annotation::AnnotationItem drawn = items()[0];
  for (const QRectF thin : {QRectF(100, 100, 1.5, 300), QRectF(100, 100, 400, 1)}) {
    window_->state().setSelectedRect(thin);
    view_->moveCompletedSelectionBy({20, 10});
    EXPECT_EQ(window_->state().selectedRect(), thin);
    EXPECT_TRUE(items()[0] == drawn);
  }
}

TEST_F(AnnotationBridgeTest, APressInsideTheBoxButOutsideTheShapeDrawsNothing) {
  // A triangle (view top-left coordinates) whose box is the whole selection.
  const double h = view_->height();
  annotation::VectorPath path;
  path.moveTo({100, h - 100});
  path.lineTo({500, h - 100});
  path.lineTo({300, h - 400});
  path.closeSubpath();
  struct Case {
    int64_t irregularMode;
    QPointF press;  // view points, y up
    qsizetype itemsAfter;
  };
  const Case cases[] = {
      {kIrregularFreehand, {120, 380}, 0},  // the box's top-left corner, outside the triangle
      {kIrregularFreehand, {480, 380}, 0},
      {kIrregularFreehand, {300, 150}, 1},  // inside the triangle
      {kIrregularPen, {120, 380}, 0},
      {kIrregularPen, {300, 150}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.irregularMode << " at " << c.press.x() << "," << c.press.y());
    const QImage picture = window_->desktopSnapshot();
    openCapture(picture);
    window_->setCurrentMode(kModeIrregular);
    window_->setIrregularMode(c.irregularMode);
    window_->state().shape.irregularPath = path;
    window_->state().shape.irregularPathClosed = true;
    view_->state().tools.activeTool = annotation::kToolBrush;
    drag(c.press, c.press + QPointF(12, -6));
    EXPECT_EQ(items().size(), c.itemsAfter);
  }
}

TEST_F(AnnotationBridgeTest, TheEditableDocumentCarriesItemsAndShapeToAnotherCapture) {
  window_->state().shape.cornerRadii = {6, 6, 6, 6};
  view_->state().tools.activeTool = annotation::kToolFrame;
  drag({150, 150}, {300, 300});
  view_->state().tools.activeTool = annotation::kToolBrush;
  drag({320, 150}, {450, 350});
  const QList<annotation::AnnotationItem> drawn = items();
  const std::optional<QByteArray> document = serializeEditableState(*view_);
  ASSERT_TRUE(document.has_value());
  ASSERT_FALSE(document->isEmpty());

  QScreen* screen = QGuiApplication::primaryScreen();
  QImage picture(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  OverlayWindow* other = OverlayWindow::create(screen, kModeRect, seams_, picture);
  ASSERT_NE(other, nullptr);
  other->state().setSelectedRect(kSelection);
  OverlayView& target = *other->overlayView();
  // Through the capture view's own editor, as a re-edited capture restores it.
  ASSERT_TRUE(restoreEditableState(target, *document));
  ASSERT_EQ(target.state().model.annotations.size(), drawn.size());
  for (qsizetype i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(itemKind(target.state().model.annotations[i]), itemKind(drawn[i]));
    EXPECT_EQ(itemPoint(target.state().model.annotations[i], "start"), itemPoint(drawn[i], "start"));
    EXPECT_EQ(itemPoints(target.state().model.annotations[i]), itemPoints(drawn[i]));
  }
  EXPECT_EQ(other->state().shape.cornerRadii, (std::vector<double>{6, 6, 6, 6}));
  // A damaged document changes nothing.
  EXPECT_FALSE(restoreEditableState(target, document->left(document->size() / 2)));
  EXPECT_EQ(target.state().model.annotations.size(), drawn.size());
  other->closeCapture();
}

TEST_F(AnnotationBridgeTest, OnAZoomedWhiteboardItemsAreDrawnInDocumentPoints) {
  window_->setCurrentMode(kModeWhiteboard);
  window_->state().setSelectedRect(view_->viewBounds());
  auto& board = view_->state().whiteboard;
  board.configured = true;
  board.scale = 2;
  board.viewportOffset = QPointF(40, 20);
  view_->state().tools.activeTool = annotation::kToolFrame;
  // View = document x 2 + (40, 20).
  drag({140, 120}, {340, 220});
  ASSERT_EQ(items().size(), 1);
  EXPECT_EQ(itemPoint(items()[0], "start"), QPointF(50, 50));
  EXPECT_EQ(itemPoint(items()[0], "end"), QPointF(150, 100));
  // A drag past the view's edge stops at the edge of the document the view
  // shows (it starts inside the first frame: its corner would resize it).
  drag({160, 140}, {900, 120 + 200});
  ASSERT_EQ(items().size(), 2);
  EXPECT_EQ(itemPoint(items()[1], "end"), QPointF((view_->width() - 40) / 2.0, 150));
}

TEST_F(AnnotationBridgeTest, HoveringAPickedTextShowsTheHandleUnderThePointer) {
  // A 100 x 40 text box centred at (300, 250): resize handle (6) at its
  // bottom-right (350, 230), rotate handle (1) at its top-left (250, 270).
  view_->state().model.appendAnnotationAndRecord(vex::annotation::storedItem(QVariantMap{{"tool", "text"},
                                                  {"text", "hi"},
                                                  {"center", annotation::pointDictionary({300, 250})},
                                                  {"width", 100.0},
                                                  {"height", 40.0},
                                                  {"rotationRadians", 0.0},
                                                  {"fontSize", 18.0}}));
  auto hoverAt = [&](QPointF p) {
    mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    return view_->state().edit.interaction().hoveredTextHandle;
  };
  EXPECT_EQ(hoverAt({352, 228}), 0);  // not picked: no handles
  annotation::EditSessionTestAccess::interaction(view_->state().edit).selection.selectText(0);
  struct Case {
    QPointF point;
    int handle;
  } cases[] = {{{352, 228}, 6}, {{250, 282}, 1}, {{300, 250}, 0}, {{362, 230}, 6}, {{364, 230}, 0}};
  for (const Case& c : cases) EXPECT_EQ(hoverAt(c.point), c.handle) << c.point.x() << "," << c.point.y();
}

TEST_F(AnnotationBridgeTest, TheCaptureOwnsItsEditorFromMakingToClosing) {
  // The fixture's capture holds its editor from the start, not from its first use.
  ASSERT_NE(view_->editSession(), nullptr);
  turnEventLoop();  // the editors of the captures closed before are gone
  const size_t withCapture = liveAnnotationEditorCount();
  ASSERT_GE(withCapture, 1u);
  view_->state().tools.activeTool = annotation::kToolFrame;
  drag({150, 150}, {300, 300});
  EXPECT_EQ(liveAnnotationEditorCount(), withCapture);
  window_->closeCapture();
  EXPECT_EQ(view_->editSession(), nullptr);
  // A call into the editor may be what closed it: it is freed once this turn is over.
  EXPECT_EQ(liveAnnotationEditorCount(), withCapture);
  turnEventLoop();
  EXPECT_EQ(liveAnnotationEditorCount(), withCapture - 1);
  // A window deleted without being closed frees it at once.
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage picture(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  OverlayWindow* other = OverlayWindow::create(screen, kModeRect, seams_, picture);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(liveAnnotationEditorCount(), withCapture);
  delete other;
  EXPECT_EQ(liveAnnotationEditorCount(), withCapture - 1);
}

}  // namespace
}  // namespace annotation_bridge_test
}  // namespace vex::capture

namespace vex::capture {
namespace annotation_bridge_test {
namespace {

TEST_F(AnnotationBridgeTest, TheWheelOverAPickedFrameRoundsItsCornersNotTheSelection) {
  view_->state().tools.activeTool = annotation::kToolFrame;
  drag({200, 150}, {350, 300});
  ASSERT_EQ(items().size(), 1);
  annotation::EditSessionTestAccess::interaction(view_->state().edit).selection.select(annotation::SelectedItem::Frame, 0);
  const std::vector<double> selectionRadii = window_->state().shape.cornerRadii;

  // Two notches up with the pointer inside the frame: every corner grows by 2 pt a notch.
  const QPointF inside = widgetPoint({275, 225});
  for (int notch = 0; notch < 2; ++notch) {
    QWheelEvent wheel(inside, view_->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view_, &wheel);
  }
  const QVariantList radii = vex::annotation::stored(items()[0]).value(QStringLiteral("cornerRadii")).toList();
  ASSERT_EQ(radii.size(), 4);
  const double before = view_->state().tools.frameCornerRadius;
  EXPECT_GT(radii[0].toDouble(), 0);
  EXPECT_DOUBLE_EQ(radii[0].toDouble(), before);
  EXPECT_DOUBLE_EQ(radii[0].toDouble(), radii[3].toDouble());
  // The change is one undoable record each notch, and the selection's own corners stay.
  EXPECT_EQ(window_->state().shape.cornerRadii, selectionRadii);
  annotationEditorForView(*view_).undoLastAnnotation();
  EXPECT_LT(vex::annotation::stored(items()[0]).value(QStringLiteral("cornerRadii")).toList().value(0).toDouble(), radii[0].toDouble());
}

}  // namespace
}  // namespace annotation_bridge_test
}  // namespace vex::capture
