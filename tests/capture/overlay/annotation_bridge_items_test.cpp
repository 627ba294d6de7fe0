// Items in a real capture window (offscreen): the inline editor is a child of
// the capture view that gets the view's keys while it is open, Delete and
// undo reach the picked item, the wheel sizes the tool in use with notches
// and with precise deltas, an open text on the whiteboard follows a zoom, and
// a capture that closes while its text edit ends keeps its editor until the
// editor's call is over.
#include "annotation/stored_item.h"
#include "annotation/model/annotation_item.h"
#include "annotation/editor/inline_text_editor_widget.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/annotation_bridge/overlay_inline_text_editor.h"
#include "capture/overlay/capture_window_fixture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QPointer>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vex::capture {
namespace annotation_bridge_items_test {
namespace {

using annotation::itemKind;
using annotation::itemString;

// Runs a function the first time the watched widget is hidden.
class CloseOnHide : public QObject {
 public:
  explicit CloseOnHide(std::function<void()> run) : run_(std::move(run)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide && run_) std::exchange(run_, nullptr)();
    return false;
  }

 private:
  std::function<void()> run_;
};

class AnnotationBridgeItemsTest : public fixture::CaptureWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(usePrivateHome());
    addOverlayAnnotationBridge(seams_);
    ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor(40, 90, 160))));
  }
  void TearDown() override {
    closeAllOverlayWindows();
  }
};

TEST_F(AnnotationBridgeItemsTest, TheCaptureViewsKeysTypeIntoTheOpenText) {
  view_->state().tools.activeTool = annotation::kToolText;
  click({150, 300});
  annotation::InlineTextEditorWidget* editor = inlineTextEditorWidget(*view_);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->parentWidget(), view_) << "a child of the capture view, not a window";
  EXPECT_FALSE(editor->isWindow());
  // The letters the capture uses as keys (X, W A S D, C) and Return go into the text.
  for (const char* letter : {"x", "w", "a", "s", "d"}) key(Qt::Key_A + (letter[0] - 'a'), letter);
  key(Qt::Key_Return, "\r");
  key(Qt::Key_C, "c");
  EXPECT_EQ(editor->text(), "xwasd\nc");
  EXPECT_EQ(window_->state().selectedRect(), kSelection);
  // The editor grows with its two lines.
  const double height = annotation::itemNumberOr(*view_->state().edit.interaction().editingTextAnnotation(), "height", 0);
  EXPECT_GT(height, 40);

  // A press elsewhere in the selection commits it, and the text tool starts the next text there.
  click({350, 150});
  ASSERT_EQ(items().size(), 1);
  EXPECT_EQ(itemString(items()[0], "text"), "xwasd\nc");
  EXPECT_TRUE(view_->state().edit.interaction().textEditorOpen());
  // Esc cancels the new, empty text and leaves the capture open.
  key(Qt::Key_Escape);
  EXPECT_FALSE(view_->state().edit.interaction().textEditorOpen());
  EXPECT_EQ(items().size(), 1);
  EXPECT_EQ(OverlayWindow::openWindows().size(), 1u);
  EXPECT_EQ(view_->state().model.undoHistory.size(), 1);
}

// The toolbar's actions as the capture's keys ask for them.
class RecordingToolbar final : public CaptureToolbar {
 public:
  void handleToolbarAction(OverlayView& view, annotation::ToolbarCommand command) override {
    actions << int(command.action);
    // As the real toolbar does before any action but text styles.
    seams->textEditor->commitTextEditor(view);
  }
  const OverlayCollaborators* seams = nullptr;
  QList<int> actions;
};

// The capture's copy, save and undo keys act over the caption a new arrow
// opens for typing, as the toolbar's buttons do; only a key the typed text
// has a use for stays with it (Ctrl+C with text selected, Ctrl+Z of typing).
TEST_F(AnnotationBridgeItemsTest, TheCaptureShortcutsActOverTheOpenCaptionOfANewArrow) {
  auto toolbar = std::make_shared<RecordingToolbar>();
  toolbar->seams = &seams_;
  seams_.toolbar = toolbar;
  ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor(40, 90, 160))));
  using A = annotation::ToolbarActionId;
  struct Case {
    const char* name;
    const char* typed;       // typed into the caption first
    bool selectTyped;        // then selected
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<A> action;  // what the toolbar is asked for
  };
  const Case cases[] = {
      {"copy", "", false, Qt::Key_C, Qt::ControlModifier, A::Copy},
      {"save", "", false, Qt::Key_S, Qt::ControlModifier, A::Save},
      {"undo", "", false, Qt::Key_Z, Qt::ControlModifier, A::Undo},
      {"copy after typing", "ab", false, Qt::Key_C, Qt::ControlModifier, A::Copy},
      {"copy of selected text", "ab", true, Qt::Key_C, Qt::ControlModifier, std::nullopt},
      {"undo of typing", "ab", false, Qt::Key_Z, Qt::ControlModifier, std::nullopt},
  };
  double x = 120;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolbar->actions.clear();
    view_->state().tools.activeTool = annotation::kToolArrow;
    drag({x, 180}, {x + 30, 300});  // each arrow clear of the ones before
    x += 50;
    ASSERT_TRUE(view_->state().edit.interaction().textEditorOpen()) << "no caption open for typing";
    for (const char* t = c.typed; *t; ++t) key(Qt::Key_A + (*t - 'a'), QString(QChar(*t)));
    if (c.selectTyped) key(Qt::Key_Home, {}, Qt::ShiftModifier);
    key(c.key, {}, c.modifiers);
    if (c.action) {
      EXPECT_EQ(toolbar->actions, QList<int>{int(*c.action)});
      EXPECT_FALSE(view_->state().edit.interaction().textEditorOpen()) << "the caption is committed first";
    } else {
      EXPECT_TRUE(toolbar->actions.isEmpty());
      EXPECT_TRUE(view_->state().edit.interaction().textEditorOpen()) << "the key stayed with the text";
    }
    seams_.textEditor->commitTextEditor(*view_);
  }
}

TEST_F(AnnotationBridgeItemsTest, AnOpenTextOnTheWhiteboardFollowsTheZoom) {
  closeAllOverlayWindows();
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage picture(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(40, 90, 160));
  window_ = OverlayWindow::create(screen, kModeWhiteboard, seams_, picture);
  ASSERT_NE(window_, nullptr);
  window_->orderFront(true);
  view_ = window_->overlayView();
  view_->state().recognition.highlight.highlightedRect = {200, 150, 300, 200};
  click({300, 250});
  ASSERT_TRUE(view_->state().whiteboard.configured);
  view_->state().tools.activeTool = annotation::kToolText;
  click({150, 300});
  annotation::InlineTextEditorWidget* editor = inlineTextEditorWidget(*view_);
  ASSERT_NE(editor, nullptr);
  key(Qt::Key_A, "a");
  const QRect before = editor->geometry();

  // Two steps in about a point right of and below the text: the text moves
  // away from it, up and to the left on the screen, and grows.
  ASSERT_TRUE(view_->zoomWhiteboardAtPoint({600, 200}, 2));
  const double s = view_->state().whiteboard.scale;
  ASSERT_NEAR(s, 1.21, 1e-9);
  const QRect after = editor->geometry();
  EXPECT_LT(after.left(), before.left());
  EXPECT_LT(after.top(), before.top());
  EXPECT_GT(after.width(), before.width());
  // The editor's top-left lies where the viewport puts the text's top-left.
  EXPECT_NEAR(after.left(), before.left() * s + view_->state().whiteboard.viewportOffset.x(), 2.0);
}

TEST_F(AnnotationBridgeItemsTest, DeleteRemovesThePickedBadgeAndUndoBringsItBack) {
  view_->state().tools.activeTool = annotation::kToolBadge;
  click({300, 250});
  ASSERT_EQ(items().size(), 2);  // the badge and its caption, open for typing
  click({300, 250});             // the badge: the caption is committed, the badge picked
  EXPECT_FALSE(view_->state().edit.interaction().textEditorOpen());
  EXPECT_EQ(view_->state().edit.interaction().selection.text(), 0);
  key(Qt::Key_Delete);
  EXPECT_TRUE(items().isEmpty());
  annotationEditorForView(*view_).undoLastAnnotation();  // what the toolbar's undo (and Ctrl+Z) runs
  ASSERT_EQ(items().size(), 2);
  EXPECT_EQ(itemKind(items()[0]), "badge");
}

TEST_F(AnnotationBridgeItemsTest, TheWheelSizesTheToolByNotchesAndPreciseDeltas) {
  auto& tools = view_->state().tools;
  tools.activeTool = annotation::kToolArrow;
  tools.arrowStrokeWidth = 3;
  wheel({300, 250}, {}, {0, 120});  // one notch up
  EXPECT_DOUBLE_EQ(tools.arrowStrokeWidth, 4);
  wheel({300, 250}, {}, {0, -240});  // a notch is one step, however long
  EXPECT_DOUBLE_EQ(tools.arrowStrokeWidth, 3);
  for (int i = 0; i < 3; ++i) wheel({300, 250}, {0, 3}, {0, 3});  // touchpad: 3 x 0.75 of a step
  EXPECT_DOUBLE_EQ(tools.arrowStrokeWidth, 5);
  wheel({50, 50}, {}, {0, 120});  // outside the selection: nothing
  EXPECT_DOUBLE_EQ(tools.arrowStrokeWidth, 5);
}


// The edit ends and, in its middle (the text widget going off screen), the
// capture closes: the editor that is still running must outlive the close,
// reach nothing of the closed capture, and be freed once the event is over.
TEST_F(AnnotationBridgeItemsTest, ACaptureClosedWhileItsTextEditEndsKeepsTheRunningEditorUntilTheCallIsOver) {
  struct Case {
    const char* name;
    std::function<void()> endEdit;
  };
  const Case cases[] = {
      {"Esc cancels the text", [this] { key(Qt::Key_Escape); }},
      {"the toolbar commits it", [this] { seams_.textEditor->commitTextEditor(*view_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor(40, 90, 160))));
    view_->state().tools.activeTool = annotation::kToolText;
    click({150, 300});
    key(Qt::Key_A, "a");
    annotation::InlineTextEditorWidget* widget = inlineTextEditorWidget(*view_);
    ASSERT_NE(widget, nullptr);
    turnEventLoop();  // the editors of the captures closed before are gone
    const size_t editors = liveAnnotationEditorCount();

    QPointer<OverlayWindow> window(window_);
    bool closedInside = false;
    size_t editorsRightAfterClose = 0;
    CloseOnHide closer([&] {
      closedInside = true;
      window->closeCapture();
      editorsRightAfterClose = liveAnnotationEditorCount();
    });
    widget->installEventFilter(&closer);
    c.endEdit();

    ASSERT_TRUE(closedInside);
    EXPECT_EQ(editorsRightAfterClose, editors) << "the editor was freed under its own running call";
    EXPECT_TRUE(window.isNull() || window->isHidden());
    if (window) { EXPECT_EQ(window->overlayView()->editSession(), nullptr); }
    turnEventLoop();
    EXPECT_EQ(liveAnnotationEditorCount(), editors - 1);
    window_ = nullptr;
    view_ = nullptr;
  }
}

}  // namespace
}  // namespace annotation_bridge_items_test
}  // namespace vex::capture
