/*
 * Drives the toolbar window and its view: the tests send a tool state and a capture view, then
 * read back size, buttons, pickers and tips. Steps within a test build on each other, since the
 * window keeps what it was last told. Mouse and wheel input goes in at the view or the native
 * window, and clicks come back through callbacks. Toolbar screen frames have y pointing up, while
 * the view's own coordinates and the tip's placement have y pointing down. Tips and clicks depend
 * on timers or later loop turns, so the waits matter.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QMouseEvent>
#include <QWheelEvent>

#include "app/text/localized_text.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/temporary_home.h"
#include "platform/data/user_defaults.h"
#include "support/qt_app_fixture.h"
#include "toolbar/pickers/color_palette_window.h"
#include "toolbar/toolbar_geometry.h"
#include "toolbar/toolbar_tip_window.h"
#include "toolbar/toolbar_view.h"
#include "toolbar/toolbar_window.h"

namespace vex::toolbar {

namespace toolbar_window_test {

// Actions by the names the toolbar's table gives them.
inline ToolbarActionId named(std::string_view name) {
  const auto command = toolbarCommandNamed(name);
  return command ? command->action : ToolbarActionId::None;
}
inline QString nameOf(ToolbarActionId action) {
  const std::string_view name = toolbarActionName(action);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}
namespace {

// The toolbar told its tool state with another highlighted action.
void showAction(ToolbarWindow& w, ToolbarActionId action) {
  // The window takes whole states, so the other fields are copied from what it shows now; a fresh
  // ToolState would set them back to their defaults.
  annotation::ToolState tools = w.toolState();
  tools.activeAction = action;
  w.showToolState(tools, w.captureView());
}

// The toolbar told the rest of what it shows of its capture, changed.
template <class Change>
void showCapture(ToolbarWindow& w, Change change) {
  ToolbarCaptureView capture = w.captureView();
  change(capture);
  w.showToolState(w.toolState(), capture);
}

// Gives each test an application, a temporary home and cleared user defaults. home_ is a member,
// so it is made before SetUp and removed after TearDown, and both resets run while it is in place.
class ToolbarWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    platform::UserDefaults::resetStandard();
  }
  void TearDown() override { platform::UserDefaults::resetStandard(); }

  // Runs the event loop for a stretch of real time, so timers and queued calls fire; a plain sleep
  // would hold them back.
  static void spin(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Looks the button up by id in the view's present list, since its index changes with the visible
  // set. An id that is not shown is recorded as a failure, and the returned (0, 0) lies on the
  // first button.
  static QPointF centreOf(ToolbarView* view, const char* id) {
    for (int i = 0; i < int(view->actions().size()); ++i)
      if (view->actions()[i].id == id) return view->itemRectAtIndex(i).center();
    ADD_FAILURE() << id;
    return {};
  }
  // Delivers the event straight to the view and returns when it is handled. The last argument is
  // what is still held afterwards: the left button on a press, none on a release. A move names no
  // button as its cause, as Qt expects.
  static void mouse(ToolbarView* view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
  }

  test::TemporaryHome home_;
};

TEST_F(ToolbarWindowTest, SizeFollowsTheVisibleItemsAndTheTopRightCornerStartsBelowThePoint) {
  EXPECT_EQ(ToolbarWindow::preferredSize(), QSizeF(684, 36));
  EXPECT_EQ(ToolbarWindow::preferredSizeForVertical(true), QSizeF(36, 684));
  // A stored 0 still shows delete and copy, so the width is 2 x 36 = 72.
  platform::UserDefaults::standard().setInteger("ToolbarVisibleItems", 0);
  EXPECT_EQ(ToolbarWindow::preferredSize(), QSizeF(72, 36));
  platform::UserDefaults::standard().removeObject("ToolbarVisibleItems");

  // The point anchors the top right corner, with a gap of 10: 400 - 10 = 390 for the top edge, and
  // x 500 for the right one.
  ToolbarWindow window(QPointF(500, 400));
  const QRectF frame = window.screenFrame();
  EXPECT_DOUBLE_EQ(frame.right(), 500);
  EXPECT_DOUBLE_EQ(frame.bottom(), 390);  // y up: the top edge
  EXPECT_EQ(frame.size(), QSizeF(684, 36));
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

TEST_F(ToolbarWindowTest, PlacementUnderTheSelectionStaysInsideTheVisibleFrame) {
  const QSizeF size(684, 36);
  const QRectF visible(0, 0, 1920, 1050);
  struct Case { QRectF selection; bool whiteboard; QRectF frame; };
  // The right edge follows the selection's, 800 + 400 - 684 = 516, and the toolbar sits 10 under
  // it, 500 - 10 - 36 = 454. With the selection at y 20 that would be -26, so it is held at 0. On
  // a whiteboard the selection does not count: (1920 - 684) / 2 = 618 centres the toolbar, 10
  // above the bottom.
  const Case cases[] = {
      {{800, 500, 400, 300}, false, {516, 454, 684, 36}},
      {{800, 20, 400, 300}, false, {516, 0, 684, 36}},    // no room below: lies over the selection
      {{10, 500, 100, 100}, false, {0, 454, 684, 36}},     // pushed right into the frame
      {{1800, 500, 400, 100}, false, {1236, 454, 684, 36}},  // pushed left
      {{800, 500, 400, 300}, true, {618, 10, 684, 36}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(toolbarScreenFrameForSelection(c.selection, size, visible, c.whiteboard), c.frame) << c.selection.x();
}

TEST_F(ToolbarWindowTest, PlacementUsesTheScreenUnderTheSelection) {
  ToolbarWindow w(QPointF(500, 400));
  const QRectF visible = platform::qtGlobalToScreenRect(QRectF(QGuiApplication::primaryScreen()->availableGeometry()));
  const QRectF selection(visible.x() + 300, visible.y() + 200, 400, 100);
  w.placeBelowSelection(selection);
  EXPECT_EQ(w.screenFrame(), toolbarScreenFrameForSelection(selection, QSizeF(684, 36), visible, false));
  w.orderFront();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.isActiveWindow());
}

TEST_F(ToolbarWindowTest, SettersStoreOutOfRangeValuesAsZero) {
  ToolbarWindow w(QPointF(800, 500));
  annotation::ToolState tools;
  const auto show = [&](auto change) {
    change(tools);
    w.showToolState(tools, w.captureView());
  };
  show([](annotation::ToolState& t) { t.arrowStyle = 12; });
  EXPECT_EQ(w.arrowStyle(), 0);
  show([](annotation::ToolState& t) { t.arrowStyle = 11; });
  EXPECT_EQ(w.arrowStyle(), 11);
  show([](annotation::ToolState& t) { t.frameStyle = 2; });
  EXPECT_EQ(w.frameStyle(), 0);
  show([](annotation::ToolState& t) { t.stepBadgeShape = 8; });
  EXPECT_EQ(w.badgeShape(), 8);
  show([](annotation::ToolState& t) { t.stepBadgeShape = -1; });
  EXPECT_EQ(w.badgeShape(), 0);
  // Nine colours take bits 0 to 8. 0x200 is bit 9, which leaves no colour at all, and an empty
  // mask turns into the full 0x1FF; in 0x203 bit 9 is dropped and 3 remains.
  show([](annotation::ToolState& t) { t.mosaicColorMask = 0x200; });
  EXPECT_EQ(w.mosaicColorMask(), 0x1FFu);
  show([](annotation::ToolState& t) { t.mosaicColorMask = 0x203; });
  EXPECT_EQ(w.mosaicColorMask(), 0x3u);
  showCapture(w, [](ToolbarCaptureView& c) { c.markedStickerIndex = -3; });
  EXPECT_EQ(w.selectedStickerIndex(), 0);
  show([](annotation::ToolState& t) { t.textFontFamily = QString(); });
  EXPECT_TRUE(w.textFontFamily().isEmpty());
  EXPECT_FALSE(w.textFontFamily().isNull());
  // Unlike the styles, these go to the nearest end: 9 presets become 6, and index 7 becomes the
  // last one, 5. With no presets the index is 0.
  showCapture(w, [](ToolbarCaptureView& c) { c.watermarkPresetCount = 9, c.watermarkPresetIndex = 7; });
  EXPECT_EQ(w.watermarkVariantCount(), 6);
  EXPECT_EQ(w.watermarkVariantIndex(), 5);
  showCapture(w, [](ToolbarCaptureView& c) { c.watermarkPresetCount = 0, c.watermarkPresetIndex = 3; });
  EXPECT_EQ(w.watermarkVariantIndex(), 0);
}

TEST_F(ToolbarWindowTest, TheMosaicButtonShowsTheToolStatesModeLessSmartRemoval) {
  // Smart removal (modes 2 and 3) is the mosaic tool by smear or box: the
  // mosaic button, its icon and its strip show that smear or box.
  ToolbarWindow w(QPointF(800, 500));
  annotation::ToolState tools;
  tools.activeAction = named("mosaic");
  struct Case { int mosaicMode; int64_t shown; };
  // Modes 3 and 2 show as 1 and 0, while 5 and -1 are out of range and show 0, so the mode cannot
  // just be cut to its low bit: 5 would then show 1.
  const Case cases[] = {{1, 1}, {0, 0}, {3, 1}, {2, 0}, {1, 1}, {5, 0}, {-1, 0}};
  for (const Case& c : cases) {
    tools.mosaicMode = c.mosaicMode;
    w.showToolState(tools, w.captureView());
    EXPECT_EQ(w.mosaicMode(), c.shown) << c.mosaicMode;
    EXPECT_EQ(w.iconState().mosaicMode, c.shown) << c.mosaicMode;
    EXPECT_EQ(w.selectedVariant(), c.shown) << c.mosaicMode;
  }
}

TEST_F(ToolbarWindowTest, VariantModelFollowsTheActiveAction) {
  ToolbarWindow w(QPointF(800, 500));
  struct Case { const char* action; int64_t count; int64_t index; int64_t value; };
  // A place in the strip is not the value it stands for: place 2 of the badges holds shape 1, and
  // place 1 of the shells holds style 13. A place equal to the count is past the end and gives -1.
  // No watermark presets have been sent, and that count is 0.
  const Case cases[] = {
      {"badge", 9, 2, 1}, {"badge", 9, 8, 8}, {"arrow", 12, 11, 11}, {"line", 5, 5, -1}, {"frame", 6, 5, 5},
      {"mosaic", 9, 3, 3}, {"eraser", 3, 2, 2}, {"shell", 18, 1, 13}, {"shell", 18, 17, 17}, {"shell", 18, 18, -1},
      {"undo", 0, 0, -1},  {"watermark", 0, 0, -1},
  };
  for (const auto& c : cases) {
    showAction(w, named(c.action));
    EXPECT_EQ(w.variantCount(), c.count) << c.action;
    EXPECT_EQ(w.variantValueAtIndex(c.index), c.value) << c.action << c.index;
  }
  annotation::ToolState tools;
  tools.activeAction = named("frame");
  // The action stays on the frame button while the tool under it changes. The spotlight ellipse is
  // variant 5, and ellipse style 1 is variant 3. The arrow tool comes last because the window has
  // to have a frame shape to remember.
  tools.activeTool = annotation::kToolSpotlightEllipse;
  w.showToolState(tools, w.captureView());
  EXPECT_EQ(w.selectedVariant(), 5);
  tools.activeTool = annotation::kToolEllipse;
  tools.ellipseStyle = 1;
  w.showToolState(tools, w.captureView());
  EXPECT_EQ(w.selectedVariant(), 3);
  tools.activeTool = annotation::kToolArrow;
  w.showToolState(tools, w.captureView());
  EXPECT_EQ(w.selectedVariant(), 3) << "the frame button keeps the last frame-family shape";
  showAction(w, ToolbarActionId::None);
  EXPECT_EQ(w.selectedVariant(), -1);
}

TEST_F(ToolbarWindowTest, PickerRequestsAndActionEnablement) {
  ToolbarWindow w(QPointF(800, 500));
  showAction(w, named("text"));
  w.setColorPaletteVisible(true);
  EXPECT_EQ(w.colorSectionHeight(), 72);
  w.setFontPickerVisible(true);
  EXPECT_TRUE(w.isFontPickerVisible());
  showAction(w, named("arrow"));  // the font picker belongs to the text tool only
  EXPECT_FALSE(w.isFontPickerVisible());
  EXPECT_EQ(w.colorSectionHeight(), 34);
  w.setVariantPickerVisible(true);
  EXPECT_TRUE(w.isVariantPickerVisible());
  showAction(w, named("undo"));
  EXPECT_FALSE(w.isVariantPickerVisible());
  showAction(w, named("watermark"));
  showCapture(w, [](ToolbarCaptureView& c) { c.watermarkPresetCount = 1, c.watermarkPresetIndex = 0; });
  w.setVariantPickerVisible(true);  // fewer than 2 presets: nothing to pick
  EXPECT_FALSE(w.isVariantPickerVisible());
  showAction(w, ToolbarActionId::None);
  EXPECT_FALSE(w.showsColorSection());
  // The palette window outlives the section it shows, and the next line reads through the pointer,
  // so the test stops here if it is missing.
  ASSERT_NE(w.colorPaletteWindow(), nullptr);
  EXPECT_EQ(w.fontPickerAnchorFrame(), w.colorPaletteWindow()->screenFrame()) << "the font picker hangs under the palette";
  EXPECT_EQ(ToolbarWindow(QPointF(800, 500)).fontPickerAnchorFrame(), w.screenFrame()) << "no palette yet";

  showAction(w, named("watermark"));
  // Turning the feature off also drops the highlight from the watermark button, which was active.
  showCapture(w, [](ToolbarCaptureView& c) { c.watermarkEnabled = false; });
  EXPECT_EQ(w.activeAction(), ToolbarActionId::None);
  EXPECT_FALSE(w.isActionEnabled(ToolbarActionId::Watermark));
  showCapture(w, [](ToolbarCaptureView& c) { c.watermarkEnabled = false; });
  EXPECT_EQ(w.disabledActions().size(), 1);
  EXPECT_FALSE(w.isActionEnabled(ToolbarActionId::None));
  showCapture(w, [](ToolbarCaptureView& c) { c.watermarkEnabled = true; });
  EXPECT_TRUE(w.isActionEnabled(ToolbarActionId::Watermark));

  showAction(w, named("copy"));
  EXPECT_EQ(w.activeToolIndex(), 18);
  EXPECT_DOUBLE_EQ(w.activeButtonLeft(), w.screenFrame().x() + 18 * 36);
}

TEST_F(ToolbarWindowTest, WhiteboardControlsKeepTheTopRightCorner) {
  ToolbarWindow w(QPointF(1000, 500));
  const QRectF before = w.screenFrame();
  w.setWhiteboardControlsVisible(true);
  // The view stays while its buttons are replaced, so one pointer serves both halves. Both sets
  // have 19 buttons, so ids at fixed places tell them apart: ocr at place 10 shows that the
  // ordinary row is back.
  auto* view = w.toolbarView();
  ASSERT_EQ(view->actions().size(), 19u);
  EXPECT_EQ(view->actions()[0].id, "whiteboard-clear");
  EXPECT_EQ(w.screenFrame().topRight(), before.topRight());
  w.setWhiteboardControlsVisible(false);
  EXPECT_EQ(view->actions().size(), 19u);
  EXPECT_EQ(view->actions()[10].id, "ocr");
}

TEST_F(ToolbarWindowTest, HitTestsAndItemRects) {
  ToolbarWindow w(QPointF(1000, 500));
  auto* view = w.toolbarView();
  EXPECT_EQ(view->itemIndexAtPoint({0, 0}), 0);
  // Each button covers its left edge but not its right: 35.9 is button 0, 36 is button 1 and 684
  // is past the last. Misses give -1, or an empty rectangle when asked by index.
  EXPECT_EQ(view->itemIndexAtPoint({35.9, 20}), 0);
  EXPECT_EQ(view->itemIndexAtPoint({36, 20}), 1);
  EXPECT_EQ(view->itemIndexAtPoint({684, 20}), -1);
  EXPECT_EQ(view->itemIndexAtPoint({-1, 20}), -1);
  EXPECT_EQ(view->itemRectAtIndex(19), QRectF());
  EXPECT_EQ(toolbarItemRect(2, 3, {36, 108}, true), QRectF(0, 72, 36, 36));
  EXPECT_EQ(toolbarItemIndexAtPoint({10, 80}, 3, {36, 108}, true), 2);
  EXPECT_EQ(toolbarItemIndexAtPoint({10, 108}, 3, {36, 108}, true), -1);
  // A button found by its action, where the view draws and hit-tests it.
  const std::vector<ToolbarAction> items = view->actions();
  for (const ToolbarAction& action : items) {
    const QRectF rect = toolbarActionRect(action.id, items, view->size(), false);
    EXPECT_EQ(view->itemIndexAtPoint(rect.center()), view->itemIndexAtPoint(rect.topLeft()));
    EXPECT_EQ(items[size_t(view->itemIndexAtPoint(rect.center()))].id, action.id);
  }
  EXPECT_EQ(toolbarActionRect("copy", items, view->size(), false).right(), double(view->width()));
  EXPECT_EQ(toolbarActionRect("no-such-action", items, view->size(), false), QRectF());
}

// A monitor narrower than one row of buttons: the toolbar wraps into rows
// that fit it, and every button is drawn and hit where the grid puts it.
TEST_F(ToolbarWindowTest, ButtonsWrapIntoRowsThatFitTheMonitor) {
  struct Case {
    int items;
    double room;
    QSizeF size;
    int lines, perLine;
  };
  // With a room of 640, 17 buttons of 36 fit in a row, so 19 need 2 rows, and they are then shared
  // out evenly, 10 and 9. With 300, 8 fit, which needs 3 rows of at most 7. A room of 20 is less
  // than one button and still gets one to a row; a room of 0 sets no limit.
  const Case cases[] = {
      {19, 0, {684, 36}, 1, 19},     {19, 1920, {684, 36}, 1, 19}, {19, 684, {684, 36}, 1, 19},
      {19, 640, {360, 72}, 2, 10},   {21, 640, {396, 72}, 2, 11},  {19, 300, {252, 108}, 3, 7},
      {2, 640, {72, 36}, 1, 2},      {19, 20, {36, 684}, 19, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " in " << c.room);
    EXPECT_EQ(toolbarSizeForItemCount(c.items, false, c.room), c.size);
    EXPECT_EQ(toolbarSizeForItemCount(c.items, true, c.room), c.size.transposed());
    // The grid is worked out from the item count and the size, without the room, so sizing and
    // drawing have to come to the same rows.
    const ToolbarGrid grid = toolbarGridForBounds(c.items, c.size, false);
    EXPECT_EQ(grid.lines, c.lines);
    EXPECT_EQ(grid.perLine, c.perLine);
    EXPECT_EQ(toolbarGridForBounds(c.items, c.size.transposed(), true).lines, c.lines);
    // Each button a 36 pt square inside the view, hit at its centre, none shared.
    for (const bool vertical : {false, true}) {
      const QSizeF bounds = vertical ? c.size.transposed() : c.size;
      for (int i = 0; i < c.items; ++i) {
        const QRectF item = toolbarItemRect(i, c.items, bounds, vertical);
        EXPECT_EQ(item.size(), QSizeF(36, 36)) << i;
        EXPECT_TRUE(QRectF(QPointF(), bounds).contains(item)) << i;
        EXPECT_EQ(toolbarItemIndexAtPoint(item.center(), c.items, bounds, vertical), i);
      }
    }
  }
  // Two rows: the first ten, then the rest; the last row's empty cell hits nothing.
  EXPECT_EQ(toolbarItemRect(10, 19, {360, 72}, false), QRectF(0, 36, 36, 36));
  EXPECT_EQ(toolbarItemRect(18, 19, {360, 72}, false), QRectF(288, 36, 36, 36));
  EXPECT_EQ(toolbarItemIndexAtPoint({340, 50}, 19, {360, 72}, false), -1);
}

TEST_F(ToolbarWindowTest, OnANarrowMonitorTheToolbarWrapsAndStaysInside) {
  ToolbarWindow w(QPointF(600, 300));
  const QRectF narrow(0, 0, 640, 330);  // 1280 x 720 at scale 2, less a panel
  struct Case { QRectF selection; QRectF frame; };
  const Case cases[] = {
      {{100, 150, 400, 100}, {140, 68, 360, 72}},
      {{400, 10, 240, 100}, {280, 0, 360, 72}},  // no room below: over the selection
      {{0, 150, 100, 100}, {0, 68, 360, 72}},    // pushed right into the monitor
  };
  for (const Case& c : cases) {
    w.placeBelowSelection(c.selection, narrow);
    EXPECT_EQ(w.screenFrame(), c.frame) << c.selection.x();
  }
  showAction(w, named("copy"));
  // With 10 to a row, index 18 stands in column 8 of the second row, so the left edge counts 8
  // buttons, not 18.
  EXPECT_DOUBLE_EQ(w.activeButtonLeft(), w.screenFrame().x() + 8 * 36);
  // Back on a wide monitor, one row again.
  w.placeBelowSelection({800, 500, 400, 300}, QRectF(0, 0, 1920, 1050));
  EXPECT_EQ(w.screenFrame(), QRectF(516, 454, 684, 36));
}

TEST_F(ToolbarWindowTest, ClicksReachOnActionOnALaterTurnOnlyWhenReleasedOnThePressedButton) {
  ToolbarWindow w(QPointF(1000, 500));
  w.show();
  QStringList received;
  w.onAction = [&](ToolbarCommand command) { received << nameOf(command.action); };
  auto* view = w.toolbarView();
  const QPointF arrow = centreOf(view, "arrow"), line = centreOf(view, "line");

  // Pressing one button and letting go on another is no click. The wait of 30 ms gives a wrongly
  // queued action the time to show up.
  mouse(view, QEvent::MouseButtonPress, arrow, Qt::LeftButton);
  EXPECT_EQ(view->pressedIndex(), 1);
  mouse(view, QEvent::MouseButtonRelease, line, Qt::NoButton);
  spin(30);
  EXPECT_TRUE(received.isEmpty());

  mouse(view, QEvent::MouseButtonPress, arrow, Qt::LeftButton);
  // Dragging off the button clears the press without forgetting it: coming back with the mouse
  // button held presses it again, and a release there counts.
  mouse(view, QEvent::MouseMove, line, Qt::LeftButton);
  EXPECT_EQ(view->pressedIndex(), -1);
  mouse(view, QEvent::MouseMove, arrow, Qt::LeftButton);
  EXPECT_EQ(view->pressedIndex(), 1);
  mouse(view, QEvent::MouseButtonRelease, arrow, Qt::NoButton);
  EXPECT_TRUE(received.isEmpty());  // not within the click
  spin(30);
  EXPECT_EQ(received, QStringList{"arrow"});

  // A disabled button shows no highlight and sends nothing, but keeps its tip.
  showCapture(w, [](ToolbarCaptureView& c) { c.watermarkEnabled = false; });
  const QPointF watermark = centreOf(view, "watermark");
  mouse(view, QEvent::MouseMove, watermark, Qt::NoButton);
  EXPECT_EQ(view->hoveredIndex(), -1);
  mouse(view, QEvent::MouseButtonPress, watermark, Qt::LeftButton);
  EXPECT_EQ(view->pressedIndex(), -1);
  mouse(view, QEvent::MouseButtonRelease, watermark, Qt::NoButton);
  spin(30);
  EXPECT_EQ(received, QStringList{"arrow"});
  EXPECT_EQ(view->toolTipTextForItemIndex(9), QString("请在设置面板中开启水印功能"));
}

// Input that the window system hands over right behind a click on a button
// (a slow program reads both at once) finds the button's action done; input
// aimed at a window the action took away goes nowhere.
TEST_F(ToolbarWindowTest, AClickedButtonActsBeforeTheInputQueuedBehindIt) {
  // Stands in for the window beneath the toolbar and logs what reaches it. Tracking is switched on
  // because Qt otherwise delivers no moves while no button is held.
  class Selection : public QWidget {
   public:
    explicit Selection(QStringList& log) : log_(log) { setMouseTracking(true); }

   protected:
    void mousePressEvent(QMouseEvent*) override { log_ << "press"; }
    void mouseMoveEvent(QMouseEvent*) override { log_ << "move"; }
    void keyPressEvent(QKeyEvent*) override { log_ << "key"; }

   private:
    QStringList& log_;
  };
  enum class Next { Press, Move, Key };
  struct Case { Next next; bool actionHidesSelection; QString seen; };
  const Case cases[] = {
      {Next::Press, false, "press"},
      {Next::Move, false, "move"},
      {Next::Key, false, "key"},
      {Next::Press, true, "press"},
      {Next::Key, true, "key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.seen + (c.actionHidesSelection ? " into a window the action hides" : "")).toStdString());
    QStringList log;
    Selection selection(log);
    selection.setGeometry(100, 100, 300, 200);
    selection.show();
    ToolbarWindow w(QPointF(1000, 500));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w) && QTest::qWaitForWindowExposed(&selection));
    w.onAction = [&](ToolbarCommand command) {
      log << nameOf(command.action);
      if (c.actionHidesSelection) selection.hide();
    };
    auto* view = w.toolbarView();
    // Window-system input handled at once, with no loop turn in between, as a
    // program that is behind finds it queued.
    int time = 1000000 * (1 + int(&c - cases));  // far apart: no double clicks
    // Feeds the input in below the widgets, as the platform would, and has it handled before
    // returning. The time stamp goes up by 10 with each call, so press and release stay in order.
    const auto input = [&](QWidget& window, QPoint at, QEvent::Type type, Qt::MouseButtons buttons) {
      qt_handleMouseEvent(window.windowHandle(), at, window.mapToGlobal(at), buttons,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type, {}, time += 10);
    };
    // The event goes to the top-level window, so the button's centre is mapped from the view to
    // that window.
    const QPoint button = view->mapTo(&w, centreOf(view, "arrow").toPoint());
    input(w, button, QEvent::MouseButtonPress, Qt::LeftButton);
    input(w, button, QEvent::MouseButtonRelease, Qt::NoButton);
    const QPoint inside(150, 100);
    switch (c.next) {
      case Next::Press: input(selection, inside, QEvent::MouseButtonPress, Qt::LeftButton); break;
      case Next::Move: input(selection, inside, QEvent::MouseMove, Qt::NoButton); break;
      case Next::Key: qt_handleKeyEvent(selection.windowHandle(), QEvent::KeyPress, Qt::Key_A, {}, "a"); break;
    }
    // (Qt moves the pointer to a press's place first.)
    EXPECT_EQ(log.value(0), "arrow");
    // Once the action hides the window, the input behind it has no target left, so nothing may
    // follow the action in the log. Otherwise a pointer move may be mixed in, and the test just
    // looks for the expected entry.
    if (c.actionHidesSelection)
      EXPECT_EQ(log, QStringList{"arrow"});
    else
      EXPECT_TRUE(log.contains(c.seen)) << log.join(' ').toStdString();
    // Lets go of what was pressed, so Qt's record of held buttons does not carry over into the
    // next row.
    if (c.next == Next::Press) input(selection, inside, QEvent::MouseButtonRelease, Qt::NoButton);
    if (c.next == Next::Key) qt_handleKeyEvent(selection.windowHandle(), QEvent::KeyRelease, Qt::Key_A, {}, "a");
    // The action has already run by now; a copy of it still waiting in the queue would run here
    // and show up as a second arrow.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count("arrow"), 1) << "the action runs once";
  }
}

TEST_F(ToolbarWindowTest, TipShowsAfterTheDelayAndFollowsTheButton) {
  ToolbarWindow w(QPointF(1000, 500));
  w.show();
  auto* view = w.toolbarView();
  mouse(view, QEvent::MouseMove, centreOf(view, "badge"), Qt::NoButton);
  EXPECT_EQ(view->tipItemIndex(), 0);
  spin(200);
  mouse(view, QEvent::MouseMove, centreOf(view, "badge") + QPointF(3, 3), Qt::NoButton);  // same button: no restart
  spin(200);
  mouse(view, QEvent::MouseMove, centreOf(view, "arrow"), Qt::NoButton);  // another: restarts
  EXPECT_EQ(view->tipItemIndex(), 1);
  EXPECT_TRUE(view->tipTimerActive());
  // About 600 ms have passed since the first button by the end of this wait, but just 200 since
  // the arrow, which is what the delay has to count from.
  spin(200);
  EXPECT_TRUE(!view->tipWindow() || !view->tipWindow()->isVisible());
  spin(500);
  ASSERT_TRUE(view->tipWindow());
  EXPECT_TRUE(view->tipWindow()->isVisible());
  EXPECT_EQ(view->tipWindow()->text(), QString("箭头"));
  app::setUiLanguageIsEnglish(true);
  EXPECT_EQ(view->toolTipTextForItemIndex(1), QString("Arrow"));
  // In this mode place 14 shows "Done" and the confirm icon, but its id is still pin: the change
  // is in the looks, not in the row.
  showCapture(w, [](ToolbarCaptureView& c) { c.pinCommitMode = true; });
  EXPECT_EQ(view->toolTipTextForItemIndex(14), QString("Done"));
  EXPECT_EQ(view->iconIdentifierAtIndex(14), QString("confirm"));
  EXPECT_EQ(view->actions()[14].id, "pin");
  app::setUiLanguageIsEnglish(false);
  EXPECT_EQ(view->tipItemIndex(), -1);  // pin-commit mode hides the tip
  w.close();
  EXPECT_FALSE(view->tipWindow());
}

// A click opens the tool's picker where the tip would go: the clicked button
// shows no tip again until the pointer has left it.
TEST_F(ToolbarWindowTest, AClickedButtonShowsNoTipUntilThePointerLeavesIt) {
  ToolbarWindow w(QPointF(1000, 500));
  w.show();
  auto* view = w.toolbarView();
  mouse(view, QEvent::MouseMove, centreOf(view, "arrow"), Qt::NoButton);
  mouse(view, QEvent::MouseButtonPress, centreOf(view, "arrow"), Qt::LeftButton);
  mouse(view, QEvent::MouseButtonRelease, centreOf(view, "arrow"), Qt::NoButton);
  // A move inside a button is what offers a tip when there was no click. The 700 ms that follow
  // match the time in which the test above gets its tip.
  mouse(view, QEvent::MouseMove, centreOf(view, "arrow") + QPointF(2, 1), Qt::NoButton);
  EXPECT_EQ(view->tipItemIndex(), -1);
  spin(700);
  EXPECT_TRUE(!view->tipWindow() || !view->tipWindow()->isVisible());
  // Away and back: the tip is offered again.
  mouse(view, QEvent::MouseMove, centreOf(view, "badge"), Qt::NoButton);
  EXPECT_EQ(view->tipItemIndex(), 0);
  mouse(view, QEvent::MouseMove, centreOf(view, "arrow"), Qt::NoButton);
  EXPECT_EQ(view->tipItemIndex(), 1);
  w.close();
}

TEST_F(ToolbarWindowTest, TipFramePlacement) {
  const QRectF visible(0, 0, 1000, 800);
  // Below means the larger y here: the button ends at 136, and a gap of 6 puts the tip at 142. It
  // is centred on the button, 100 + 18 - 25 = 93, and moved back when it would pass the right
  // edge, 1000 - 50 = 950.
  EXPECT_EQ(toolbarTipFrame({100, 100, 36, 36}, 50, visible), QRectF(93, 142, 50, 22));
  // Below, the tip would end at 770 + 26 + 6 + 22 = 824, past 800, so it goes to 770 - 6 - 22 =
  // 742.
  EXPECT_EQ(toolbarTipFrame({100, 770, 36, 26}, 50, visible), QRectF(93, 742, 50, 22));  // above near the bottom
  EXPECT_EQ(toolbarTipFrame({980, 100, 20, 36}, 50, visible), QRectF(950, 142, 50, 22));  // ends at the right edge
  // An open picker under the button (a palette, the sticker picker's title
  // row) keeps the tip above the button; one elsewhere changes nothing.
  struct Case {
    std::vector<QRectF> panels;
    QRectF tip;
  };
  // A panel counts when it overlaps the place meant for the tip; the one at x 300 leaves 93 to 143
  // clear. With both sides covered the tip stays below, as if there were no panels.
  for (const Case& c : std::vector<Case>{
           {{QRectF(100, 142, 228, 34)}, QRectF(93, 72, 50, 22)},
           {{QRectF(60, 142, 176, 136)}, QRectF(93, 72, 50, 22)},
           {{QRectF(300, 142, 228, 34)}, QRectF(93, 142, 50, 22)},
           {{QRectF(100, 142, 228, 34), QRectF(60, 60, 100, 30)}, QRectF(93, 142, 50, 22)},  // no free side
       }) {
    EXPECT_EQ(toolbarTipFrame({100, 100, 36, 36}, 50, visible, c.panels), c.tip);
  }
  // A toolbar at the top of the screen keeps its tip below, picker or not.
  EXPECT_EQ(toolbarTipFrame({100, 0, 36, 36}, 50, visible, {QRectF(100, 42, 228, 34)}), QRectF(93, 42, 50, 22));
}

TEST_F(ToolbarWindowTest, WheelOverDrawingToolsReportsSizeChanges) {
  ToolbarWindow w(QPointF(1000, 500));
  struct Call { QString id; bool precise; unsigned phase; bool option; double delta; };
  std::vector<Call> calls;
  w.onStrokeSizeScroll = [&](ToolbarActionId action, bool precise, unsigned phase, bool option, double delta) {
    calls.push_back({nameOf(action), precise, phase, option, delta});
  };
  auto* view = w.toolbarView();
  // The event is marked unaccepted first, so a true result means that the view took it.
  auto wheel = [&](const char* id, Qt::KeyboardModifiers mods, QPoint pixel, QPoint angle, Qt::ScrollPhase phase) {
    const QPointF at = centreOf(view, id);
    QWheelEvent event(at, view->mapToGlobal(at), pixel, angle, Qt::NoButton, mods, phase, false);
    event.setAccepted(false);
    QApplication::sendEvent(view, &event);
    return event.isAccepted();
  };
  // Alt with the wheel is not taken on the mosaic and eraser buttons, and undo takes no wheel at
  // all here, so the callback must stay silent.
  EXPECT_FALSE(wheel("mosaic", Qt::AltModifier, {}, {0, 120}, Qt::NoScrollPhase));
  EXPECT_FALSE(wheel("eraser", Qt::AltModifier, {}, {0, 120}, Qt::NoScrollPhase));
  EXPECT_FALSE(wheel("undo", Qt::NoModifier, {}, {0, 120}, Qt::NoScrollPhase));
  EXPECT_TRUE(calls.empty());
  // With Alt the turn comes in on the horizontal axis and is still read: one notch of 120 counts
  // as 1.0.
  EXPECT_TRUE(wheel("watermark", Qt::AltModifier, {}, {120, 0}, Qt::NoScrollPhase));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, "watermark");
  EXPECT_TRUE(calls[0].option);
  EXPECT_DOUBLE_EQ(calls[0].delta, 1.0);
  // A pixel delta makes the scroll precise, and its -6 is reported rather than the angle's -72.
  EXPECT_TRUE(wheel("mosaic", Qt::NoModifier, {0, -6}, {0, -72}, Qt::ScrollUpdate));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[1].precise);
  EXPECT_EQ(calls[1].phase, 4u);
  EXPECT_DOUBLE_EQ(calls[1].delta, -6);
  // The end of a scroll moves nothing but is still reported, so the receiver can tell that the
  // gesture is over.
  EXPECT_TRUE(wheel("mosaic", Qt::NoModifier, {0, 0}, {0, 0}, Qt::ScrollEnd));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].phase, 8u);
  EXPECT_DOUBLE_EQ(calls[2].delta, 0);
  EXPECT_TRUE(wheel("mosaic", Qt::NoModifier, {0, 5}, {0, 60}, Qt::ScrollMomentum));  // swallowed
  EXPECT_EQ(calls.size(), 3u);
}

}  // namespace
}  // namespace toolbar_window_test

}  // namespace vex::toolbar
