// The capture window's keyboard map on a real capture window (offscreen):
// the in-app shortcut slots as stored, the rule order (redo and undo fall
// through when there is nothing to do, Delete before everything else), the X
// key, and moving or resizing the selection by one point with the arrows and
// W A S D. The toolbar and the annotation editor are recording doubles so the
// test sees exactly what the map asked for.
#include "annotation/stored_item.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "support/memory_shortcut_store.h"
#include "support/qt_app_fixture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include "toolbar/toolbar_action_table.h"
#include <gtest/gtest.h>

#include <functional>
#include "support/edit_session_test_access.h"

namespace vex::capture {
namespace overlay_window_keys_test {
namespace {

// Logs the name of each requested action and carries none of them out. An "undo" in the list
// therefore means the key map asked for it, while the model stays as it was.
class RecordingToolbar final : public CaptureToolbar {
 public:
  void handleToolbarAction(OverlayView&, annotation::ToolbarCommand command) override {
    // The name is a string_view, which need not end in a null character, so its length is passed
    // along.
    const std::string_view name = toolbar::toolbarActionName(command.action);
    actions << QString::fromUtf8(name.data(), qsizetype(name.size()));
  }
  // Tests set this field to choose which toolbar action the key map believes is active.
  annotation::ToolbarActionId activeAction(const OverlayView&) const override { return active; }
  void cycleActiveWatermark(OverlayView&) override { actions << QStringLiteral("cycle-watermark"); }
  QStringList actions;
  annotation::ToolbarActionId active = annotation::ToolbarActionId::None;
};

struct Key {
  // Not explicit, so the case tables can write a key as {Qt::Key_Left}. The text is what the key
  // press would type; for Ctrl+Z that is the control character \x1a, not "z".
  Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, QString typed = {}, bool repeat = false)
      : qtKey(key), modifiers(mods), text(std::move(typed)), autoRepeat(repeat) {}
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  QString text;
  bool autoRepeat;
};

class OverlayWindowKeysTest : public ::testing::Test {
 public:
  void SetUp() override {
    test::ensureApplication();
    setMemoryReliefScheduler([] {});
    // The toolbar and the shortcut store must be in place before the window opens, because a
    // capture works with the seams it was created with.
    seams_.toolbar = toolbar_;
    setCaptureShortcutStore(&store_);
    // An ASSERT inside openWindow() leaves only that function. The wrapper also ends SetUp, so no
    // test goes on with a null window.
    ASSERT_NO_FATAL_FAILURE(openWindow());
  }
  // A new capture (the open one closed first).
  void openWindow() {
    if (window_) window_->closeCapture();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QImage snapshot(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
    snapshot.fill(Qt::gray);
    window_ = OverlayWindow::create(screen, kModeRect, seams_, snapshot);
    ASSERT_NE(window_, nullptr);
    view_ = window_->overlayView();
  }
  void TearDown() override {
    // The windows are closed and pending events run while the store is still registered. The store
    // is a member of this fixture, so the global pointer has to be cleared before the fixture is
    // destroyed.
    closeAllOverlayWindows();
    QCoreApplication::processEvents();
    setCaptureShortcutStore(nullptr);
  }

  // Hands the event straight to the window, without focus or event dispatch. The result is true
  // when the key map took the key and false when it is left to the standard handling.
  bool press(const Key& key) {
    QKeyEvent event(QEvent::KeyPress, key.qtKey, key.modifiers, key.text, key.autoRepeat);
    return window_->keyDown(event);
  }

  // The view's annotation editor as the program installs it, for the keys
  // that act on the items and the tools, in a new capture: a capture takes
  // the seams it is opened with.
  void installEditor() {
    addOverlayAnnotationBridge(seams_);
    ASSERT_NO_FATAL_FAILURE(openWindow());
  }

  void addFrame() {
    // Replaces the whole list without recording a transaction. Afterwards there is exactly one
    // item, at index 0, whatever an earlier case left behind.
    view_->state().model.annotations = {
        vex::annotation::storedItem(QVariantMap{{QStringLiteral("tool"), QStringLiteral("frame")},
                                                {QStringLiteral("start"), annotation::pointDictionary({110, 110})},
                                                {QStringLiteral("end"), annotation::pointDictionary({120, 120})}})};
  }

  void addAnnotation() {
    // Goes through the recording call, unlike addFrame(), so that the undo history has an entry.
    view_->state().model.appendAnnotationAndRecord(vex::annotation::storedItem(QVariantMap{{QStringLiteral("tool"), QStringLiteral("brush")}}));
  }

  std::shared_ptr<RecordingToolbar> toolbar_ = std::make_shared<RecordingToolbar>();
  OverlayCollaborators seams_;  // what the test's captures are opened with
  app::MemoryShortcutStore store_;
  OverlayWindow* window_ = nullptr;
  OverlayView* view_ = nullptr;
};

TEST_F(OverlayWindowKeysTest, InAppShortcutSlotsAndTheirFallThrough) {
  struct Case {
    const char* name;
    std::function<void(OverlayWindowKeysTest&)> prepare;
    Key key;
    QStringList actions;
  };
  const Key ctrlZ{Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")};
  const Key ctrlShiftZ{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x1a")};
  const Case cases[] = {
      {"undo with history", [](auto& t) { t.addAnnotation(); }, ctrlZ, {"undo"}},
      {"undo with a tool and no history", [](auto& t) { t.view_->state().tools.activeTool = annotation::kToolArrow; },
       ctrlZ, {"undo"}},
      {"undo with nothing to undo", {}, ctrlZ, {}},
      {"undo slot switched off", [](auto& t) {
         t.addAnnotation();
         t.store_.setBool("AnnotationUndo_Enabled", false);
       }, ctrlZ, {}},
      {"undo slot moved to Alt+U", [](auto& t) {
         t.addAnnotation();
         t.store_.setInteger("AnnotationUndo_KeyCode", 32);  // U
         // The stored value 0x800 is matched by the Alt modifier on the key of this case.
         t.store_.setInteger("AnnotationUndo_Modifiers", 0x800);
       }, Key{Qt::Key_U, Qt::AltModifier, QStringLiteral("u")}, {"undo"}},
      {"redo with nothing to redo", [](auto& t) { t.addAnnotation(); }, ctrlShiftZ, {}},
      {"redo", [](auto& t) {
         t.addAnnotation();
         t.view_->state().model.undoLastTransaction();
       }, ctrlShiftZ, {"redo"}},
      {"save", {}, Key{Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13")}, {"save"}},
      {"copy", {}, Key{Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")}, {"copy"}},
      {"copy needs its exact modifiers", {}, Key{Qt::Key_C, Qt::ControlModifier | Qt::AltModifier}, {}},
  };
  // All cases share one window, so store, model, active tool and action log are reset first.
  // Without that, the history of one case would make "nothing to undo" in the next one untrue.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_ = app::MemoryShortcutStore();
    view_->state().model = annotation::AnnotationModel();
    view_->state().tools.activeTool = annotation::kToolNone;
    toolbar_->actions.clear();
    // Cases written with {} hold an empty std::function, and calling one would throw.
    if (c.prepare) c.prepare(*this);
    // The result is ignored here, since several cases expect the key to fall through; what counts
    // is the action log.
    press(c.key);
    EXPECT_EQ(toolbar_->actions, c.actions);
  }
}

TEST_F(OverlayWindowKeysTest, UndoRemovesTheLastPenAnchorWhenNothingElseCanBeUndone) {
  window_->setCurrentMode(kModeIrregular);
  window_->setIrregularMode(kIrregularPen);
  // With no history and no active tool, undo reaches the anchors. Three points become two, the key
  // counts as taken, and the toolbar is not asked.
  window_->state().shape.irregularAnchorPoints = {{10, 10}, {100, 10}, {60, 80}};
  EXPECT_TRUE(press({Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")}));
  EXPECT_EQ(window_->state().shape.irregularAnchorPoints.size(), 2u);
  EXPECT_TRUE(toolbar_->actions.isEmpty());
}

TEST_F(OverlayWindowKeysTest, DeleteKeysDeleteTheSelectedAnnotationUnlessCommandIsHeld) {
  struct Case {
    Key key;
    bool deletes;
  };
  // Shift does not block deleting, while Ctrl or Alt does. Backspace and Delete follow the same
  // rule.
  const Case cases[] = {{{Qt::Key_Backspace}, true},
                        {{Qt::Key_Delete}, true},
                        {{Qt::Key_Backspace, Qt::ShiftModifier}, true},
                        {{Qt::Key_Backspace, Qt::ControlModifier}, false},
                        {{Qt::Key_Delete, Qt::AltModifier}, false}};
  ASSERT_NO_FATAL_FAILURE(installEditor());
  for (const Case& c : cases) {
    // Cases that delete nothing leave their frame behind. Setting the list anew keeps index 0,
    // selected in the next step, pointing at the frame.
    addFrame();
    annotation::EditSessionTestAccess::interaction(view_->state().edit).selection.select(annotation::SelectedItem::Frame, 0);
    press(c.key);
    EXPECT_EQ(view_->state().model.annotations.isEmpty(), c.deletes) << c.key.qtKey << " " << c.key.modifiers;
  }
}

TEST_F(OverlayWindowKeysTest, XStepsTheActiveToolOrSwitchesTheIrregularPath) {
  ASSERT_NO_FATAL_FAILURE(installEditor());
  const Key x{Qt::Key_X, Qt::NoModifier, QStringLiteral("x")};
  view_->state().tools.activeTool = annotation::kToolArrow;
  view_->state().tools.arrowStyle = 0;
  press(x);
  EXPECT_EQ(view_->state().tools.arrowStyle, 1);
  press({Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), true});
  // The repeated press carries the auto-repeat flag, so the style stays at 1, where the first
  // press moved it from 0.
  EXPECT_EQ(view_->state().tools.arrowStyle, 1);  // a held key steps once

  // The arrow tool is still set in the view at this point, yet the watermark gets the key. The
  // exact comparison also shows that the two earlier X presses sent nothing to the toolbar.
  toolbar_->active = annotation::ToolbarActionId::Watermark;
  press(x);
  EXPECT_EQ(toolbar_->actions, QStringList{QStringLiteral("cycle-watermark")});
  toolbar_->active = annotation::ToolbarActionId::None;

  // In an irregular capture without such a tool: the other path kind, annotations dropped unasked.
  view_->state().tools.activeTool = annotation::kToolNone;
  window_->setCurrentMode(kModeIrregular);
  window_->setIrregularMode(kIrregularPen);
  window_->state().setSelectedRect(QRectF(10, 10, 50, 50));
  // This gives the switch something to discard. Afterwards the items, the undo history and the
  // selection must all be empty, so the dropped annotation cannot be brought back by undo.
  addAnnotation();
  press(x);
  EXPECT_EQ(window_->state().shape.irregularMode, kIrregularFreehand);
  EXPECT_TRUE(view_->state().model.annotations.isEmpty());
  EXPECT_TRUE(view_->state().model.undoHistory.isEmpty());
  EXPECT_TRUE(window_->state().selectedRect().isEmpty());
}

TEST_F(OverlayWindowKeysTest, ArrowsAndWasdMoveOrResizeTheSelection) {
  struct Case {
    const char* name;
    int64_t mode;
    QRectF start;
    std::function<void(SelectionEditingState&)> pick;
    Key key;
    QRectF expected;
  };
  auto whole = [](SelectionEditingState& s) { s.selectionSelected = true; };
  // The returned function keeps its own copy of the edge number, because the argument is gone by
  // the time a case runs. In the table 1 is the top edge and 3 the right one.
  auto edge = [](int64_t e) { return [e](SelectionEditingState& s) { s.selectedEdge = e; }; };
  auto corner = [](int64_t c) { return [c](SelectionEditingState& s) { s.selectedCorner = c; }; };
  const Case cases[] = {
      {"left moves", kModeRect, {100, 100, 50, 40}, whole, {Qt::Key_Left}, {99, 100, 50, 40}},
      {"up moves up (y up)", kModeRect, {100, 100, 50, 40}, whole, {Qt::Key_Up}, {100, 101, 50, 40}},
      {"w is up", kModeRect, {100, 100, 50, 40}, whole, {Qt::Key_W, Qt::NoModifier, QStringLiteral("w")}, {100, 101, 50, 40}},
      {"a is left", kModeRect, {100, 100, 50, 40}, whole, {Qt::Key_A, Qt::NoModifier, QStringLiteral("a")}, {99, 100, 50, 40}},
      {"s is down", kModeRect, {100, 100, 50, 40}, whole, {Qt::Key_S, Qt::NoModifier, QStringLiteral("s")}, {100, 99, 50, 40}},
      {"d is right", kModeRect, {100, 100, 50, 40}, whole, {Qt::Key_D, Qt::NoModifier, QStringLiteral("d")}, {101, 100, 50, 40}},
      {"left at the view's edge stays", kModeRect, {0, 100, 50, 40}, whole, {Qt::Key_Left}, {0, 100, 50, 40}},
      {"shift-left shrinks", kModeRect, {100, 100, 3, 50}, whole, {Qt::Key_Left, Qt::ShiftModifier}, {100, 100, 2, 50}},
      {"shift-left never reaches 1 pt", kModeRect, {100, 100, 2, 50}, whole, {Qt::Key_Left, Qt::ShiftModifier},
       {100, 100, 2, 50}},
      {"shift-up grows", kModeRect, {100, 100, 50, 40}, whole, {Qt::Key_Up, Qt::ShiftModifier}, {100, 100, 50, 41}},
      {"top edge ignores left", kModeRect, {100, 100, 50, 40}, edge(1), {Qt::Key_Left}, {100, 100, 50, 40}},
      {"top edge follows up", kModeRect, {100, 100, 50, 40}, edge(1), {Qt::Key_Up}, {100, 100, 50, 41}},
      {"right edge follows right", kModeRect, {100, 100, 50, 40}, edge(3), {Qt::Key_Right}, {100, 100, 51, 40}},
      {"fixed shape: shift-up does nothing", kModeFixed, {100, 100, 50, 40}, whole, {Qt::Key_Up, Qt::ShiftModifier},
       {100, 100, 50, 40}},
      {"fixed shape: up moves", kModeFixed, {100, 100, 50, 40}, whole, {Qt::Key_Up}, {100, 101, 50, 40}},
      {"fixed shape: a picked corner stays", kModeFixed, {100, 100, 50, 40}, corner(0), {Qt::Key_Up},
       {100, 100, 50, 40}},
  };
  // The rectangles have y pointing up, so moving up raises y from 100 to 101. Shift-Up instead
  // keeps the origin and raises the height from 40 to 41. Shift-Left takes a width of 3 to 2, and
  // a width of 2 stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_->setCurrentMode(c.mode);
    window_->state().setSelectedRect(c.start);
    auto& sel = view_->state().selection;
    // Clears what the previous case picked. Otherwise a whole-selection pick would remain set
    // beside the edge or corner under test.
    sel = SelectionEditingState();
    c.pick(sel);
    // The key counts as taken even when the rectangle must not change, for example at the view's
    // edge or with a picked corner in the fixed shape.
    EXPECT_TRUE(press(c.key));
    EXPECT_EQ(window_->state().selectedRect(), c.expected);
  }
}

TEST_F(OverlayWindowKeysTest, MovingCarriesTheAnnotationsAlong) {
  window_->state().setSelectedRect(QRectF(100, 100, 50, 40));
  view_->state().selection.selectionSelected = true;
  view_->state().model.annotations = {
      vex::annotation::storedItem(QVariantMap{{QStringLiteral("tool"), QStringLiteral("frame")},
       {QStringLiteral("start"), annotation::pointDictionary({110, 110})},
       {QStringLiteral("end"), annotation::pointDictionary({120, 120})}})};
  press({Qt::Key_Right});
  // Items are stored in view coordinates, not relative to the selection, so their points have to
  // be shifted by the same step: 110 + 1 = 111 in x, with y unchanged.
  EXPECT_EQ(annotation::itemPoint(view_->state().model.annotations[0], QStringLiteral("start")), QPointF(111, 110));
}

TEST_F(OverlayWindowKeysTest, ArrowsWithNothingPickedLeaveTheSelection) {
  window_->state().setSelectedRect(QRectF(100, 100, 50, 40));
  // The arrow is still taken although there is nothing to move, so it does not reach the standard
  // handling.
  EXPECT_TRUE(press({Qt::Key_Left}));
  EXPECT_EQ(window_->state().selectedRect(), QRectF(100, 100, 50, 40));
  // Keys no rule takes go on to the standard handling.
  view_->state().selection.selectionSelected = true;
  // Something is picked now, so the refusal comes from the key itself and not from a missing pick.
  EXPECT_FALSE(press({Qt::Key_Q, Qt::NoModifier, QStringLiteral("q")}));
}

}  // namespace
}  // namespace overlay_window_keys_test
}  // namespace vex::capture
