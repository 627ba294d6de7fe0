// What each reset of a capture's edit state clears, and what a keyboard and a
// pointer move of the selection carry along, recorded field by field on a
// real capture window (offscreen) with the real editor and toolbar. The three
// resets clear the same fields (the whiteboard's keeps the tool) and the two
// moves carry the same things: each row says what the program does, so that a
// change of any of them is made on purpose, in this table.
#include "annotation/stored_item.h"
#include "annotation/model/annotation_item.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/capture_window_fixture.h"
#include "support/edit_session_test_access.h"
#include "toolbar/capture_toolbar_controller.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vex::capture {
namespace edit_state_resets_test {
namespace {

using annotation::kNoIndex;

std::string index(int64_t i) { return i == kNoIndex ? "-" : std::to_string(i); }
std::string point(QPointF p) {
  std::ostringstream o;
  o << p.x() << "," << p.y();
  return o.str();
}

// The edit state a reset may leave behind.
std::string editState(const OverlayViewState& s) {
  const auto& i = s.edit.interaction();
  const auto& m = s.edit.interaction();
  std::ostringstream o;
  o << "items=" << s.model.annotations.size() << " undo=" << s.model.undoHistory.size()
    << " redo=" << s.model.redoHistory.size() << " tool=" << s.tools.activeTool << " annotating=" << s.edit.live().isAnnotating
    << " brush=" << !s.edit.live().currentBrushPoints.empty() << " mosaic=" << !s.edit.live().currentMosaicPoints.empty()
    << " | text=" << index(i.selection.text()) << " arrow=" << index(i.selection.arrow())
    << " hoveredArrow=" << index(i.hoveredArrowIndex) << " line=" << index(i.selection.line())
    << " frame=" << index(i.selection.frame()) << " frameCorner=" << i.activeFrameCorner()
    << " frameMoving=" << i.frameMoving() << " frameBefore=" << i.frameDrag.has_value()
    << " | editor=" << i.textEditorOpen() << " editing=" << index(i.editingTextIndex())
    << " editingItem=" << (i.editingTextAnnotation() != nullptr)
    << " editingBefore=" << (i.textEditing && i.textEditing->before().has_value())
    << " | lastMosaic=" << i.lastMosaicPoint.has_value() << " lastEraser=" << i.lastEraserPoint.has_value()
    << " mosaicInside=" << m.mosaicPointerInsideSelection << " eraserInside=" << m.eraserPointerInsideSelection;
  return o.str();
}

class EditStateResetsTest : public fixture::CaptureWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(usePrivateHome());
    controller_ = toolbar::addCaptureToolbar(seams_, {});
    addOverlayAnnotationBridge(seams_);
    ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor(90, 90, 90))));
    window_->resetCornerRadiiForCurrentMode();
    controller_->showToolbar(*view_);
  }
  void TearDown() override {
    closeAllOverlayWindows();
    QCoreApplication::processEvents();
  }

  // One frame drawn with the frame tool, then every field a reset may clear
  // set as a half-finished edit leaves it.
  void makeDirty(int activeTool) {
    view_->state().tools.activeTool = annotation::kToolFrame;
    drag({150, 150}, {250, 220});
    ASSERT_EQ(items().size(), 1);
    auto& s = view_->state();
    auto& i = annotation::EditSessionTestAccess::interaction(s.edit);
    auto& live = annotation::EditSessionTestAccess::live(s.edit);
    s.tools.activeTool = activeTool;
    live.isAnnotating = true;
    live.annotationStartPoint = live.annotationCurrentPoint = {300, 300};
    live.currentBrushPoints = std::vector<QPointF>{{300, 300}, {310, 305}};
    live.currentMosaicPoints = std::vector<QPointF>{{320, 320}};
    i.hoveredArrowIndex = 0;
    i.selection.select(annotation::SelectedItem::Frame, 0);
    i.frameDrag = annotation::FrameDrag::resize(0, 2, items()[0], {250, 220});
    i.textEditing.emplace(0, items()[0]);
    i.textEditing->markOpen();
    i.lastMosaicPoint = i.lastEraserPoint = QPointF(330, 330);
    i.mosaicPointerInsideSelection = i.eraserPointerInsideSelection = true;
  }

  bool keyDown(int qtKey, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    return window_->keyDown(event);
  }

  // Where the frame, its undo record, the stroke in progress and the
  // selection are after a move.
  std::string moved() const {
    const auto& s = view_->state();
    const annotation::AnnotationItem added = s.model.undoHistory.last().added.value(0);
    std::ostringstream o;
    o << "selection=" << point(window_->state().selectedRect().topLeft())
      << " frame=" << point(annotation::itemPoint(items()[0], "start").value_or(QPointF()))
      << " undoFrame=" << point(annotation::itemPoint(added, "start").value_or(QPointF()))
      << " brush=" << point(s.edit.live().currentBrushPoints.empty() ? QPointF() : s.edit.live().currentBrushPoints.front())
      << " start=" << point(s.edit.live().annotationStartPoint);
    return o.str();
  }

  std::shared_ptr<toolbar::CaptureToolbarController> controller_;
};

TEST_F(EditStateResetsTest, WhatEachResetClears) {
  const std::string dirty =
      "items=1 undo=1 redo=0 tool=5 annotating=1 brush=1 mosaic=1 | text=- arrow=- hoveredArrow=0 line=- frame=0 "
      "frameCorner=2 frameMoving=0 frameBefore=1 | editor=1 editing=0 editingItem=1 editingBefore=1 | lastMosaic=1 "
      "lastEraser=1 mosaicInside=1 eraserInside=1";
  struct Row {
    const char* reset;
    int tool;  // the tool active when the reset is reachable
    std::function<void()> run;
    std::string after;
  };
  const Row rows[] = {
      // Every reset clears the items and whatever of the edit refers to them:
      // picked items, the text being edited, the gesture and the stroke in
      // progress, the brush rings' last points.
      {"new selection", annotation::kToolFrame,
       [this] { clearAnnotationsForNewSelection(view_->state()); },
       "items=0 undo=0 redo=0 tool=0 annotating=0 brush=0 mosaic=0 | text=- arrow=- hoveredArrow=- line=- frame=- "
       "frameCorner=-1 frameMoving=0 frameBefore=0 | editor=0 editing=- editingItem=0 editingBefore=0 | lastMosaic=0 "
       "lastEraser=0 mosaicInside=0 eraserInside=0"},
      // X in an irregular capture without a tool: the new shape starts empty.
      {"irregular sub-mode (X)", annotation::kToolNone,
       [this] {
         window_->setCurrentMode(kModeIrregular);
         keyDown(Qt::Key_X, QStringLiteral("x"));
       },
       "items=0 undo=0 redo=0 tool=0 annotating=0 brush=0 mosaic=0 | text=- arrow=- hoveredArrow=- line=- frame=- "
       "frameCorner=-1 frameMoving=0 frameBefore=0 | editor=0 editing=- editingItem=0 editingBefore=0 | lastMosaic=0 "
       "lastEraser=0 mosaicInside=0 eraserInside=0"},
      // The whiteboard's clear button is the same reset but keeps the tool; the
      // open text is committed and closed by the toolbar click itself, before
      // the action runs.
      {"whiteboard-clear", annotation::kToolFrame,
       [this] {
         controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("whiteboard-clear"));
         QCoreApplication::processEvents();
       },
       "items=0 undo=0 redo=0 tool=5 annotating=0 brush=0 mosaic=0 | text=- arrow=- hoveredArrow=- line=- frame=- "
       "frameCorner=-1 frameMoving=0 frameBefore=0 | editor=0 editing=- editingItem=0 editingBefore=0 | lastMosaic=0 "
       "lastEraser=0 mosaicInside=0 eraserInside=0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reset);
    ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor(90, 90, 90))));
    ASSERT_NO_FATAL_FAILURE(makeDirty(row.tool));
    if (row.tool == annotation::kToolFrame) { EXPECT_EQ(editState(view_->state()), dirty); }
    row.run();
    EXPECT_EQ(editState(view_->state()), row.after);
  }
}

TEST_F(EditStateResetsTest, WhatAKeyboardAndAPointerMoveOfTheSelectionCarry) {
  // The frame sits at (150, 150); its undo record too; the stroke in
  // progress starts at (300, 300); the selection at (100, 100).
  struct Row {
    const char* move;
    std::function<void()> run;
    std::string after;
  };
  const Row rows[] = {
      // The arrow key moves what a drag moves: the items, their records and
      // the stroke in progress.
      {"right arrow key",
       [this] {
         view_->state().selection.selectionSelected = true;
         keyDown(Qt::Key_Right);
       },
       "selection=101,100 frame=151,150 undoFrame=151,150 brush=301,300 start=301,300"},
      // A drag inside the selection moves the stroke in progress along too.
      {"pointer drag",
       [this] {
         const auto& s = view_->state();
         ASSERT_EQ(s.tools.activeTool, annotation::kToolNone);
         drag({400, 350}, {440, 330});
       },
       "selection=140,80 frame=190,130 undoFrame=190,130 brush=340,280 start=340,280"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.move);
    ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor(90, 90, 90))));
    view_->state().tools.activeTool = annotation::kToolFrame;
    drag({150, 150}, {250, 220});
    ASSERT_EQ(items().size(), 1);
    auto& s = view_->state();
    s.tools.activeTool = annotation::kToolNone;
    auto& live = annotation::EditSessionTestAccess::live(s.edit);
    live.annotationStartPoint = live.annotationCurrentPoint = {300, 300};
    live.currentBrushPoints = std::vector<QPointF>{{300, 300}};
    row.run();
    EXPECT_EQ(moved(), row.after);
  }
}

}  // namespace
}  // namespace edit_state_resets_test
}  // namespace vex::capture
