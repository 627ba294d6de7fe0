// A pinned capture edited in place, with a stand-in editor (plain widgets for
// the editor's view, its capture window and its toolbar) on a real pin under
// Xvfb: hosting and laying out the editor, the geometry a pin takes while it is
// edited and gives back, the edited result within the budget, and the ways
// editing ends.
#include "pins/pin_window_fixture.h"

#include "platform/screen/coordinate_spaces.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace pin_window_edit_test {

using namespace vex::pins;
using namespace vex::pins::fixture;

namespace {

// What the capture subsystem would hand the pin.
struct FakeEditor {
  std::unique_ptr<QWidget> controller = std::make_unique<QWidget>();
  QPointer<QWidget> view = new QWidget(controller.get());
  std::unique_ptr<QWidget> toolbar = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  int closes = 0;
  std::vector<int> keys;

  FakeEditor() { toolbar->resize(300, 40); }

  PinEditingSession session() {
    PinEditingSession s;
    s.view = view;
    s.controller = controller.get();
    s.toolbar = [this] { return toolbar.get(); };
    s.keyDown = [this](const QKeyEvent& event) {
      keys.push_back(event.key());
      return true;
    };
    s.closeController = [this] { ++closes; };
    return s;
  }
};

class PinEditingTest : public PinWindowFixture {
 protected:
  void SetUp() override {
    PinWindowFixture::SetUp();
    PinStore& store = PinStore::shared();
    store.hooks().persistPinGroups = [this] { ++persists; };
    store.hooks().presentEditableArtifact = [this](PinWindow* pin, const auto&, const PinRect& content) {
      presented.push_back(content);
      return editor.view && pin->attachEditingView(editor.session(), logicalSize);
    };
  }

  PinRect visibleFrame() { return visibleFrameOfScreen(QGuiApplication::primaryScreen()); }

  FakeEditor editor;
  PinSize logicalSize{200, 100};
  std::vector<PinRect> presented;
  int persists = 0;
};

TEST_F(PinEditingTest, TheEditorIsHostedInTheContentAndItsToolbarSitsUnderThePin) {
  PinWindow* pin = makePin(200, 100, {300, 400, 200, 100});
  ASSERT_NE(pin, nullptr);
  ASSERT_TRUE(waitFor([&] { return pin->isVisible(); }));
  const PinRect before = pin->frame();
  ASSERT_TRUE(pin->isEditableStaticImagePin());
  pin->editPinnedImage();
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0], (PinRect{300, 400, 200, 100}));  // the frame inset by the margin
  ASSERT_TRUE(pin->isEditing());
  EXPECT_EQ(PinStore::shared().editingPin(), pin);
  // Same size: the pin keeps its frame and shows the view at its own size over the content.
  EXPECT_EQ(pin->frame(), before);
  ASSERT_TRUE(editor.view);
  EXPECT_EQ(editor.view->window(), pin);
  EXPECT_EQ(editor.view->size(), QSize(200, 100));
  EXPECT_EQ(QRectF(editor.view->mapTo(pin, QPoint(0, 0)), QSizeF(editor.view->size())), pin->imageRectInWidget());
  // The toolbar: right-aligned with the content, 10 pt below it (y up in screen points).
  const QRectF toolbar = vex::platform::qtGlobalToScreenRect(QRectF(editor.toolbar->pos(), QSizeF(300, 40)));
  EXPECT_DOUBLE_EQ(toolbar.right(), 500);
  EXPECT_DOUBLE_EQ(toolbar.y(), 400 - 40 - 10);
  EXPECT_TRUE(editor.toolbar->isVisible());

  // Moving the pin brings the toolbar along.
  pin->applyPinnedFrame({before.x + 50, before.y + 30, before.width, before.height});
  const QRectF moved = vex::platform::qtGlobalToScreenRect(QRectF(editor.toolbar->pos(), QSizeF(300, 40)));
  EXPECT_DOUBLE_EQ(moved.right(), 550);
  EXPECT_DOUBLE_EQ(moved.y(), 430 - 50);

  // Every key of the pin goes to the editor (Esc does not close the pin).
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(pin, &escape);
  EXPECT_EQ(editor.keys, std::vector<int>{Qt::Key_Escape});
  EXPECT_FALSE(pin->isClosed());
  // A second start while editing does nothing.
  pin->editPinnedImage();
  EXPECT_EQ(presented.size(), 1u);

  pin->endPinnedImageEditing();
  EXPECT_FALSE(pin->isEditing());
  EXPECT_EQ(PinStore::shared().editingPin(), nullptr);
  ASSERT_TRUE(editor.view);
  EXPECT_EQ(editor.view->parentWidget(), editor.controller.get()) << "the view goes back to its capture window";
  EXPECT_EQ(editor.closes, 0);
}

TEST_F(PinEditingTest, ThePinsEdgesAndCornersShowResizeCursorsOverTheEditor) {
  PinWindow* pin = makePin(200, 100, {300, 400, 200, 100});
  ASSERT_NE(pin, nullptr);
  // Not editing: the pin has no say over the editor's cursor.
  EXPECT_FALSE(pin->updateResizeCursorAtWindowPoint(QPointF(3, 3)));
  pin->editPinnedImage();
  ASSERT_TRUE(pin->isEditing());
  ASSERT_TRUE(editor.view);
  editor.view->setCursor(Qt::CrossCursor);
  // The window is 220 x 120; the bands are 15 pt wide (window points, y down).
  struct Case {
    QPointF at;
    std::optional<Qt::CursorShape> shape;
  };
  const Case cases[] = {
      {{5, 5}, Qt::SizeFDiagCursor},     // top left
      {{215, 115}, Qt::SizeFDiagCursor}, // bottom right
      {{215, 5}, Qt::SizeBDiagCursor},   // top right
      {{5, 115}, Qt::SizeBDiagCursor},   // bottom left
      {{5, 60}, Qt::SizeHorCursor},      // left edge
      {{214, 60}, Qt::SizeHorCursor},    // right edge
      {{110, 4}, Qt::SizeVerCursor},     // top edge
      {{110, 116}, Qt::SizeVerCursor},   // bottom edge
      {{110, 60}, std::nullopt},         // the content: the editor's own cursor
  };
  for (const Case& c : cases) {
    editor.view->setCursor(Qt::CrossCursor);
    EXPECT_EQ(pin->updateResizeCursorAtWindowPoint(c.at), c.shape.has_value()) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(editor.view->cursor().shape(), c.shape.value_or(Qt::CrossCursor)) << c.at.x() << "," << c.at.y();
  }
  pin->endPinnedImageEditing();
  EXPECT_FALSE(pin->updateResizeCursorAtWindowPoint(QPointF(5, 5)));
}

TEST_F(PinEditingTest, APinShownAtAnotherSizeTakesTheDocumentSizeAndGetsItsGeometryBack) {
  logicalSize = {300, 150};
  PinWindow* pin = makePin(300, 150, {300, 400, 300, 150});
  ASSERT_NE(pin, nullptr);
  // Zoomed out to 150 x 75.
  pin->applyPinnedFrame({365, 427.5, 170, 95});
  pin->state().targetZoomFrame = pin->frame();
  const PinRect zoomed = pin->frame();
  const PinSize zoomedLogical = pin->state().logicalContentSize;
  pin->editPinnedImage();
  ASSERT_TRUE(pin->isEditing());
  EXPECT_TRUE(pin->state().editingGeometrySnapshotActive);
  const PinRect content = fitEditingGeometry(pinContentRectForFrame(zoomed), visibleFrame(), logicalSize, 26);
  EXPECT_EQ(pin->frame(), pin->pixelAlignedFrame(pinFrameForContentRect(content)));
  EXPECT_EQ(editor.view->size(), QSize(300, 150));
  const int persistsBefore = persists;
  pin->endPinnedImageEditing();
  EXPECT_FALSE(pin->state().editingGeometrySnapshotActive);
  EXPECT_EQ(pin->frame(), zoomed);
  EXPECT_EQ(pin->state().logicalContentSize, zoomedLogical);
  EXPECT_EQ(pin->state().targetZoomFrame, zoomed);
  EXPECT_GT(persists, persistsBefore);
}

TEST_F(PinEditingTest, RefusedAttachesLeaveThePinAsItWas) {
  PinWindow* pin = makePin(200, 100, {300, 400, 200, 100});
  ASSERT_NE(pin, nullptr);
  const PinRect before = pin->frame();
  FakeEditor other;
  struct Case {
    const char* name;
    std::function<PinEditingSession()> session;
    PinSize size;
  };
  const Case cases[] = {
      {"no view", [&] { auto s = other.session(); s.view = nullptr; return s; }, {200, 100}},
      {"no controller", [&] { auto s = other.session(); s.controller = nullptr; return s; }, {200, 100}},
      {"empty size", [&] { return other.session(); }, {0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(pin->attachEditingView(c.session(), c.size));
    EXPECT_FALSE(pin->isEditing());
    EXPECT_EQ(pin->frame(), before);
  }
  ASSERT_TRUE(pin->attachEditingView(editor.session(), {200, 100}));
  EXPECT_FALSE(pin->attachEditingView(other.session(), {200, 100})) << "already editing";
  EXPECT_EQ(other.view->parentWidget(), other.controller.get());
}

TEST_F(PinEditingTest, OnlyStaticEditablePinsOfferEditing) {
  PinWindow* plain = makePin(200, 100, {300, 400, 200, 100});
  ASSERT_NE(plain, nullptr);
  auto gifArtifact = vex::capture::VexmoraCaptureArtifact::initWithImage(solidImage(60, 40), 1, 3,
                                                                          QRectF(100, 100, 60, 40), 0);
  PinWindow* gif = PinWindow::initWithCaptureArtifact(gifArtifact, {100, 100, 60, 40});
  ASSERT_NE(gif, nullptr);
  auto rows = [](PinWindow* pin) {
    QStringList titles;
    QMenu* menu = pin->contextMenu();
    for (QAction* a : menu->actions()) titles << a->text();
    delete menu;
    return titles;
  };
  EXPECT_EQ(rows(plain).value(1), QStringLiteral("再次编辑"));
  EXPECT_FALSE(rows(gif).contains(QStringLiteral("再次编辑")));
  EXPECT_FALSE(gif->isEditableStaticImagePin());
  // Space starts editing an editable pin, not a GIF one.
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(gif, &space);
  EXPECT_TRUE(presented.empty());
  QCoreApplication::sendEvent(plain, &space);
  EXPECT_EQ(presented.size(), 1u);
  EXPECT_TRUE(plain->isEditing());
}

TEST_F(PinEditingTest, TheEditedResultReplacesTheImageAndItsBudgetShareOnce) {
  PinStore& store = PinStore::shared();
  PinWindow* pin = makePin(200, 100, {300, 400, 200, 100});
  ASSERT_NE(pin, nullptr);
  const uint64_t others = store.totalPinnedBytes - pin->state().pinnedImageBytes;
  pin->editPinnedImage();
  ASSERT_TRUE(pin->isEditing());
  const uint64_t revision = pin->state().pinGroupRevision;
  const PinRect frame = pin->frame();

  auto result = [](int w, int h) {
    return vex::capture::VexmoraCaptureArtifact::initWithImage(solidImage(w, h, Qt::blue), 1, 0, QRectF(0, 0, w, h), 0);
  };
  EXPECT_FALSE(pin->applyEditedArtifact(nullptr));
  // Over the budget: refused, the old image stays.
  const uint64_t total = store.totalPinnedBytes;
  store.totalPinnedBytes = kPinnedImageBudgetBytes - 100;
  EXPECT_FALSE(pin->applyEditedArtifact(result(400, 200)));
  EXPECT_EQ(pin->image().pixelColor(0, 0), QColor(200, 40, 90));
  // The same size always fits, even at the budget's edge.
  EXPECT_TRUE(pin->applyEditedArtifact(result(200, 100)));
  EXPECT_EQ(store.totalPinnedBytes, kPinnedImageBudgetBytes - 100);
  store.totalPinnedBytes = total;

  const int persistsBefore = persists;
  ASSERT_TRUE(pin->applyEditedArtifact(result(400, 200)));
  EXPECT_EQ(pin->state().pinnedImageBytes, 400u * 200 * 4);
  EXPECT_EQ(store.totalPinnedBytes, others + 400u * 200 * 4) << "the edit is counted exactly once";
  EXPECT_EQ(pin->image().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(pin->state().pinGroupRevision, revision + 2);
  EXPECT_EQ(pin->frame(), frame);
  EXPECT_GT(persists, persistsBefore);

  // Closing the pin while it is edited closes the editor and gives the share back once.
  pin->closePin();
  EXPECT_EQ(editor.closes, 1);
  EXPECT_EQ(store.totalPinnedBytes, others);
  EXPECT_TRUE(editor.view) << "the view is the capture window's, not the pin's";
}

}  // namespace

}  // namespace pin_window_edit_test
