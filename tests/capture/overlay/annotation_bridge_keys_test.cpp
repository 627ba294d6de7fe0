// The keyboard map's annotation keys and the brush ring in a real capture
// window (offscreen): X cycles the mosaic and eraser modes of the view's own
// tools; the ring the editor places is stored on the view and drawn over the
// snapshot, and goes away when cleared; a copied corner-radius readout stays
// for the hold after the copy key and then hides, on the view as well.
#include "annotation/editor/annotation_editor.h"
#include "capture/recognition/hover_recognition_collaborator.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/capture_window_fixture.h"
#include "support/slowness.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vex::capture {

namespace annotation_bridge_keys_test {
namespace {

using namespace std::chrono_literals;

constexpr QRgb kSnapshotColor = 0xFF285AA0;

// A toolbar whose active item the test sets.
class ToolbarWithAction final : public CaptureToolbar {
 public:
  annotation::ToolbarActionId action = annotation::ToolbarActionId::None;
  annotation::ToolbarActionId activeAction(const OverlayView&) const override { return action; }
  bool hasActiveToolbarTool(const OverlayView&) const override { return action != annotation::ToolbarActionId::None; }
};

class AnnotationBridgeKeysTest : public fixture::CaptureWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(usePrivateHome());
    seams_.toolbar = toolbar_;
    // A short readout hold keeps the test quick; the default is 3 s.
    seams_.annotations = std::make_shared<OverlayAnnotationBridge>(kHold);
    ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor::fromRgba(kSnapshotColor))));
  }
  void TearDown() override {
    closeAllOverlayWindows();
  }

  void pressKey(int key, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(view_, &event);
  }
  // Whether the grabbed view shows a near-white pixel within 2 px of a widget point.
  static bool whiteNear(const QImage& image, QPoint at) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const QPoint p = at + QPoint(dx, dy);
        if (!image.rect().contains(p)) continue;
        const QColor c = image.pixelColor(p);
        if (c.red() > 200 && c.green() > 200 && c.blue() > 200) return true;
      }
    return false;
  }

  static constexpr std::chrono::milliseconds kHold = 40ms;
  std::shared_ptr<ToolbarWithAction> toolbar_ = std::make_shared<ToolbarWithAction>();
};

TEST_F(AnnotationBridgeKeysTest, XCyclesTheModeOfTheMosaicAndEraserTools) {
  struct Case {
    const char* name;
    int tool;
    int mosaicMode;
    annotation::ToolbarActionId toolbarAction;
    int wantTool, wantMosaicMode;
  };
  const Case cases[] = {
      {"mosaic brush to region", annotation::kToolMosaic, 0, annotation::ToolbarActionId::Mosaic, annotation::kToolMosaic, 1},
      {"mosaic region to brush", annotation::kToolMosaic, 1, annotation::ToolbarActionId::Mosaic, annotation::kToolMosaic, 0},
      // The plain eraser goes on to the smart-removal brush (the mosaic tool in mode 2).
      {"plain eraser to smart brush", annotation::kToolEraser, 0, annotation::ToolbarActionId::Eraser, annotation::kToolMosaic, 2},
      // Other tools keep their mosaic mode.
      {"pen", annotation::kToolBrush, 0, annotation::ToolbarActionId::Brush, annotation::kToolBrush, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view_->state().tools.activeTool = c.tool;
    view_->state().tools.mosaicMode = c.mosaicMode;
    view_->state().tools.activeAction = c.toolbarAction;
    toolbar_->action = view_->state().tools.activeAction;
    pressKey(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(view_->state().tools.activeTool, c.wantTool);
    EXPECT_EQ(view_->state().tools.mosaicMode, c.wantMosaicMode);
  }
}

TEST_F(AnnotationBridgeKeysTest, TheBrushRingIsDrawnWhereTheEditorPutsItAndCleared) {
  auto& annotations = *seams_.annotations;
  const QPointF inside(300, 250);  // view points, y up
  struct Case {
    const char* name;
    int tool;
    bool eraser;
    double diameter;
  };
  const Case cases[] = {
      {"eraser", annotation::kToolEraser, true, view_->state().tools.eraserDiameter},
      {"mosaic brush", annotation::kToolMosaic, false, view_->state().tools.mosaicBrushDiameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view_->state().tools.activeTool = c.tool;
    view_->state().tools.mosaicMode = 0;
    annotations.showBrushIndicator(*view_, inside, c.eraser);
    const auto circle = view_->state().mosaic.brushIndicatorCircle;
    ASSERT_TRUE(circle.has_value());
    EXPECT_EQ(circle->center(), inside);
    EXPECT_DOUBLE_EQ(circle->width(), c.diameter);

    // The ring's right and top points are drawn; its centre keeps the snapshot.
    const QImage shown = view_->grab().toImage();
    const double r = c.diameter / 2;
    const double widgetY = view_->height() - inside.y();
    EXPECT_TRUE(whiteNear(shown, QPoint(qRound(inside.x() + r), qRound(widgetY))));
    EXPECT_TRUE(whiteNear(shown, QPoint(qRound(inside.x()), qRound(widgetY - r))));
    EXPECT_EQ(shown.pixel(qRound(inside.x()), qRound(widgetY)), kSnapshotColor);

    annotations.clearBrushIndicator(*view_);
    EXPECT_FALSE(view_->state().mosaic.brushIndicatorCircle.has_value());
    const QImage cleared = view_->grab().toImage();
    EXPECT_FALSE(whiteNear(cleared, QPoint(qRound(inside.x() + r), qRound(widgetY))));
  }

  // A tool dropped without the editor (a new selection resets the tool) takes its ring along.
  view_->state().tools.activeTool = annotation::kToolEraser;
  annotations.showBrushIndicator(*view_, inside, true);
  ASSERT_TRUE(view_->state().mosaic.brushIndicatorCircle.has_value());
  view_->state().tools.activeTool = annotation::kToolNone;
  EXPECT_FALSE(whiteNear(view_->grab().toImage(),
                         QPoint(qRound(inside.x() + view_->state().tools.eraserDiameter / 2),
                                qRound(view_->height() - inside.y()))));
  annotations.clearBrushIndicator(*view_);

  // Outside the selection the editor shows no ring.
  view_->state().tools.activeTool = annotation::kToolEraser;
  annotations.showBrushIndicator(*view_, QPointF(50, 50), true);
  EXPECT_FALSE(view_->state().mosaic.brushIndicatorCircle.has_value());
}

TEST_F(AnnotationBridgeKeysTest, PointerMovesWithTheEraserShowTheRingInsideTheSelectionOnly) {
  // Pointer moves reach the cursor code through the hover collaborator once a
  // selection exists; no window is ever under the pointer here.
  OverlayHoverRecognition::Sources sources;
  sources.windowList = [] { return std::optional<std::vector<WindowListItem>>(std::vector<WindowListItem>{}); };
  sources.now = [] { return 0.0; };
  seams_.hover = std::make_shared<OverlayHoverRecognition>(sources);  // the others stay as they are
  // A capture takes the seams it is opened with.
  ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor::fromRgba(kSnapshotColor))));
  view_->state().tools.activeTool = annotation::kToolEraser;
  auto moveTo = [&](QPointF viewPoint) {
    const QPointF widget(viewPoint.x(), view_->height() - viewPoint.y());
    QMouseEvent event(QEvent::MouseMove, widget, view_->mapToGlobal(widget), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view_, &event);
  };
  moveTo({200, 200});
  moveTo({260, 220});
  const auto circle = view_->state().mosaic.brushIndicatorCircle;
  ASSERT_TRUE(circle.has_value());
  EXPECT_EQ(circle->center(), QPointF(260, 220));  // follows the pointer
  const double r = view_->state().tools.eraserDiameter / 2;
  EXPECT_TRUE(whiteNear(view_->grab().toImage(), QPoint(qRound(260 + r), view_->height() - 220)));

  moveTo({50, 50});  // outside the selection
  EXPECT_FALSE(view_->state().mosaic.brushIndicatorCircle.has_value());
  EXPECT_FALSE(view_->state().edit.interaction().eraserPointerInsideSelection);
  EXPECT_FALSE(whiteNear(view_->grab().toImage(), QPoint(qRound(260 + r), view_->height() - 220)));

  // Leaving the window straight from inside the selection takes the ring along.
  moveTo({260, 220});
  ASSERT_TRUE(view_->state().mosaic.brushIndicatorCircle.has_value());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(view_, &leave);
  EXPECT_FALSE(view_->state().mosaic.brushIndicatorCircle.has_value());
}

TEST_F(AnnotationBridgeKeysTest, TheCopiedCornerReadoutHidesAfterItsHold) {
  annotationEditorForView(*view_).showCornerRadiusReadoutAtCorner(0, 12.4, QPointF(150, 150), QPointF(300, 300));
  // The view shows the editor's readout, which the copy key reads.
  ASSERT_TRUE(view_->state().edit.cornerReadout().visible);
  EXPECT_EQ(view_->state().edit.cornerReadout().label, QStringLiteral("12px"));

  // Left alone, the readout's own hold is far longer than this wait.
  QTest::qWait(int(kHold.count()) * 4);
  EXPECT_TRUE(annotationEditorForView(*view_).session().cornerReadout().visible);

  pressKey(Qt::Key_C, QStringLiteral("c"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12px"));
  EXPECT_TRUE(annotationEditorForView(*view_).cornerReadoutTimerActive());
  QTRY_VERIFY_WITH_TIMEOUT(!annotationEditorForView(*view_).session().cornerReadout().visible, vex::test::scaledDeadline(2000));
  EXPECT_FALSE(view_->state().edit.cornerReadout().visible);
}

}  // namespace
}  // namespace annotation_bridge_keys_test

}  // namespace vex::capture
