// The annotation editor behind the real capture toolbar (offscreen): a
// sticker set through the toolbar's sticker setter is placed by a click (the
// picker opens while none is set), the wheel over a toolbar button sizes its
// tool, a variant chosen in the toolbar applies to the picked item, and the
// toolbar shows the style of a picked item.
#include "annotation/annotation_item.h"
#include "capture/overlay/overlay_annotation_bridge.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "support/qt_app_fixture.h"
#include "toolbar/capture_toolbar_controller.h"
#include "toolbar/toolbar_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vex::capture {
namespace {

const QRectF kSelection(100, 100, 400, 300);

class AnnotationBridgeToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    ASSERT_TRUE(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home_.path() + "/cache").toUtf8());
    controller_ = toolbar::installCaptureToolbar({});
    installOverlayAnnotationBridge();
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage picture(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(90, 90, 90));
    window_ = OverlayWindow::create(screen, kModeRect, picture);
    ASSERT_NE(window_, nullptr);
    window_->orderFront(true);
    view_ = window_->overlayView();
    window_->state().selectedRect = kSelection;
    window_->resetCornerRadiiForCurrentMode();
    controller_->showToolbar(*view_);
    ASSERT_NE(toolbar(), nullptr);
  }
  void TearDown() override {
    closeAllOverlayWindows();
    QCoreApplication::processEvents();
    setOverlayCollaborators(OverlayCollaborators{});
  }
  toolbar::ToolbarWindow* toolbar() const { return controller_->toolbarWindow(*window_); }
  void click(QPointF p) {
    const QPointF local(p.x(), view_->height() - p.y());
    QMouseEvent press(QEvent::MouseButtonPress, local, view_->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, view_->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view_, &release);
  }
  const QList<annotation::AnnotationItem>& items() const { return view_->state().model.annotations; }

  QTemporaryDir home_;
  std::shared_ptr<toolbar::CaptureToolbarController> controller_;
  OverlayWindow* window_ = nullptr;
  OverlayView* view_ = nullptr;
};

TEST_F(AnnotationBridgeToolbarTest, StickerFromTheToolbarsSetterIsPlacedByAClick) {
  controller_->handleToolbarAction(*view_, QStringLiteral("sticker"));
  ASSERT_EQ(view_->state().tools.activeTool, annotation::kToolSticker);
  toolbar()->setStickerPickerVisible(false);
  // The first built-in sticker is chosen from the start: a click places it.
  click({200, 180});
  ASSERT_EQ(items().size(), 1);
  EXPECT_EQ(annotation::itemKind(items()[0]), "sticker");
  EXPECT_FALSE(items()[0].value("stickerImage").value<QImage>().isNull());

  QImage sticker(200, 100, QImage::Format_ARGB32_Premultiplied);
  sticker.fill(Qt::green);
  toolbar()->setSelectedStickerImage(sticker);
  click({400, 320});
  ASSERT_EQ(items().size(), 2);
  EXPECT_EQ(annotation::itemKind(items()[1]), "sticker");
  EXPECT_DOUBLE_EQ(annotation::itemNumberOr(items()[1], "width", 0), 120);
  EXPECT_DOUBLE_EQ(annotation::itemNumberOr(items()[1], "height", 0), 60);
  EXPECT_EQ(items()[1].value("stickerImage").value<QImage>().size(), sticker.size());
}

TEST_F(AnnotationBridgeToolbarTest, ToolbarWheelVariantsAndStylesOfAPickedItem) {
  // The wheel over the arrow button sizes the arrow tool.
  const double before = view_->state().tools.arrowStrokeWidth;
  ASSERT_TRUE(toolbar()->onStrokeSizeScroll);
  toolbar()->onStrokeSizeScroll(QStringLiteral("arrow"), false, 0, false, 1);
  EXPECT_DOUBLE_EQ(view_->state().tools.arrowStrokeWidth, before + 1);

  // A badge placed, picked, and switched to the diamond in the toolbar's variant list.
  controller_->handleToolbarAction(*view_, QStringLiteral("badge"));
  click({300, 250});
  click({300, 250});
  ASSERT_EQ(items().size(), 2);
  ASSERT_EQ(view_->state().items.selectedTextIndex, 0);
  controller_->services().editor->selectStepBadgeShape(*view_, 1);
  EXPECT_EQ(annotation::itemInteger(items()[0], "badgeShape"), 1);
  EXPECT_EQ(toolbar()->badgeShape(), 1) << "the toolbar mirrors the new shape";
  EXPECT_EQ(toolbar()->activeAction(), QStringLiteral("badge"));
}

}  // namespace
}  // namespace vex::capture
