// The annotation editor behind the real capture toolbar (offscreen): a
// sticker the picker reports is placed by a click (the picker opens while
// none is set), the pickers' choices reach the tool state, the wheel over a toolbar button sizes its
// tool, a variant chosen in the toolbar applies to the picked item, and the
// toolbar shows the tool and style of a picked item and the values the capture
// keeps (watermark preset, whiteboard colour, pin button).
#include "annotation/stored_item.h"
#include "annotation/model/annotation_item.h"
#include "capture/overlay/annotation_bridge/overlay_annotation_bridge.h"
#include "capture/overlay/capture_window_fixture.h"
#include "toolbar/capture_toolbar_controller.h"
#include "toolbar/toolbar_window.h"

#include <algorithm>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/edit_session_test_access.h"

namespace vex::capture {
namespace annotation_bridge_toolbar_test {
namespace {

class AnnotationBridgeToolbarTest : public fixture::CaptureWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(usePrivateHome());
    controller_ = toolbar::addCaptureToolbar(seams_, {});
    addOverlayAnnotationBridge(seams_);
    ASSERT_NO_FATAL_FAILURE(openCapture(screenPicture(QColor(90, 90, 90))));
    window_->resetCornerRadiiForCurrentMode();
    controller_->showToolbar(*view_);
    ASSERT_NE(toolbar(), nullptr);
  }
  void TearDown() override {
    closeAllOverlayWindows();
    QCoreApplication::processEvents();
  }
  toolbar::ToolbarWindow* toolbar() const { return controller_->toolbarWindow(*window_); }

  std::shared_ptr<toolbar::CaptureToolbarController> controller_;
};

TEST_F(AnnotationBridgeToolbarTest, StickerFromTheToolbarsSetterIsPlacedByAClick) {
  controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("sticker"));
  ASSERT_EQ(view_->state().tools.activeTool, annotation::kToolSticker);
  toolbar()->setStickerPickerVisible(false);
  // The first built-in sticker is chosen from the start: a click places it.
  click({200, 180});
  ASSERT_EQ(items().size(), 1);
  EXPECT_EQ(annotation::itemKind(items()[0]), "sticker");
  EXPECT_FALSE(annotation::stored(items()[0]).value("stickerImage").value<QImage>().isNull());

  QImage sticker(200, 100, QImage::Format_ARGB32_Premultiplied);
  sticker.fill(Qt::green);
  toolbar()->sendPickerCommand(toolbar::StickerPicked{0, sticker});
  click({400, 320});
  ASSERT_EQ(items().size(), 2);
  EXPECT_EQ(annotation::itemKind(items()[1]), "sticker");
  EXPECT_DOUBLE_EQ(annotation::itemNumberOr(items()[1], "width", 0), 120);
  EXPECT_DOUBLE_EQ(annotation::itemNumberOr(items()[1], "height", 0), 60);
  EXPECT_EQ(annotation::stored(items()[1]).value("stickerImage").value<QImage>().size(), sticker.size());
}

// Each picker choice lands in the capture's tool state, and the toolbar then
// shows the tool state's value, not the one the picker sent.
TEST_F(AnnotationBridgeToolbarTest, PickerChoicesReachTheToolStateAndTheToolbarShowsIt) {
  const auto& tools = view_->state().tools;
  controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("arrow"));
  toolbar()->sendPickerCommand(toolbar::AnnotationColorPicked{0xFFFFCC00u});
  EXPECT_EQ(tools.annotationColor, 0xFFFFCC00u);
  EXPECT_EQ(toolbar()->annotationColor(), 0xFFFFCC00u);

  controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("text"));
  toolbar()->sendPickerCommand(toolbar::TextStylePicked{QStringLiteral("Family X"), true, false});
  EXPECT_EQ(tools.textFontFamily, QStringLiteral("Family X"));
  EXPECT_TRUE(tools.textBold);
  EXPECT_FALSE(tools.textItalic);
  EXPECT_EQ(toolbar()->textFontFamily(), QStringLiteral("Family X"));
  EXPECT_TRUE(toolbar()->textBold());

  struct MaskCase {
    uint32_t sent;
    uint32_t kept;
  };
  // Bits beyond the nine colours fall away; no colour at all keeps the last choice.
  const MaskCase masks[] = {{0b11u, 0b11u}, {0xFFFu, 0x1FFu}, {0u, 0x1FFu}, {0x200u, 0x1FFu}};
  for (const MaskCase& m : masks) {
    SCOPED_TRACE(m.sent);
    toolbar()->sendPickerCommand(toolbar::MosaicColorsPicked{m.sent});
    EXPECT_EQ(tools.mosaicColorMask, m.kept);
    EXPECT_EQ(toolbar()->mosaicColorMask(), m.kept);
  }

  // A reload of the sticker grid marks a sticker and gives its picture, but
  // chooses nothing: the kept preference stays.
  const qint64 preferred = tools.preferredStickerIndex;
  QImage picture(10, 10, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::blue);
  toolbar()->sendPickerCommand(toolbar::StickerShown{3, picture});
  EXPECT_EQ(toolbar()->selectedStickerIndex(), 3);
  EXPECT_EQ(controller_->selectedStickerImage(*view_).size(), picture.size());
  EXPECT_EQ(tools.preferredStickerIndex, preferred);
  toolbar()->sendPickerCommand(toolbar::StickerPicked{5, picture});
  EXPECT_EQ(tools.preferredStickerIndex, 5);
  EXPECT_EQ(toolbar()->selectedStickerIndex(), 5);
  EXPECT_EQ(tools.activeTool, annotation::kToolSticker);

  // The picture goes with the toolbar.
  controller_->dismissToolbar(*view_);
  EXPECT_TRUE(controller_->selectedStickerImage(*view_).isNull());
}

TEST_F(AnnotationBridgeToolbarTest, ToolbarWheelVariantsAndStylesOfAPickedItem) {
  // The wheel over the arrow button sizes the arrow tool.
  const double before = view_->state().tools.arrowStrokeWidth;
  ASSERT_TRUE(toolbar()->onStrokeSizeScroll);
  toolbar()->onStrokeSizeScroll(annotation::ToolbarActionId::Arrow, false, 0, false, 1);
  EXPECT_DOUBLE_EQ(view_->state().tools.arrowStrokeWidth, before + 1);

  // A badge placed, picked, and switched to the diamond in the toolbar's variant list.
  controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("badge"));
  click({300, 250});
  click({300, 250});
  ASSERT_EQ(items().size(), 2);
  ASSERT_EQ(view_->state().edit.interaction().selection.text(), 0);
  controller_->handleToolbarAction(*view_, {annotation::ToolbarActionId::BadgeShape, 1});
  EXPECT_EQ(annotation::itemInteger(items()[0], "badgeShape"), 1);
  EXPECT_EQ(toolbar()->badgeShape(), 1) << "the toolbar mirrors the new shape";
  EXPECT_EQ(toolbar()->activeAction(), annotation::ToolbarActionId::Badge);
}

TEST_F(AnnotationBridgeToolbarTest, XStepsTheEraserButtonThroughItsThreeVariants) {
  controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("eraser"));
  ASSERT_EQ(view_->state().tools.activeTool, annotation::kToolEraser);
  ASSERT_EQ(toolbar()->eraserMode(), 0);
  struct Step {
    int eraserMode;
    int tool;
    int mosaicMode;  // only read with the mosaic tool
  };
  // Plain eraser -> smart-removal brush -> smart-removal box -> plain eraser.
  const Step steps[] = {{1, annotation::kToolMosaic, 2}, {2, annotation::kToolMosaic, 3}, {0, annotation::kToolEraser, -1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.eraserMode);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(view_, &x);
    EXPECT_EQ(view_->state().tools.eraserMode, step.eraserMode);
    EXPECT_EQ(view_->state().tools.activeAction, annotation::ToolbarActionId::Eraser);
    EXPECT_EQ(toolbar()->eraserMode(), step.eraserMode) << "the button's icon follows";
    EXPECT_EQ(toolbar()->activeAction(), annotation::ToolbarActionId::Eraser);
    EXPECT_EQ(view_->state().tools.activeTool, step.tool);
    if (step.mosaicMode >= 0) { EXPECT_EQ(view_->state().tools.mosaicMode, step.mosaicMode); }
  }
}

TEST_F(AnnotationBridgeToolbarTest, XFollowsTheCapturesToolStateNotWhatTheButtonShows) {
  // The toolbar only draws the tool state: whatever its button shows, X takes
  // the next step from the capture's own eraser mode and draws it again.
  struct Case {
    const char* what;
    void (*showOther)(toolbar::ToolbarWindow&);
  };
  const Case cases[] = {
      {"the button shows another mode",
       [](toolbar::ToolbarWindow& t) {
         annotation::ToolState other;
         other.eraserMode = 2;
         t.showToolState(other, t.captureView());
       }},
      {"the button shows no action", [](toolbar::ToolbarWindow& t) {
         annotation::ToolState none = t.toolState();
         none.activeAction = annotation::ToolbarActionId::None;
         t.showToolState(none, t.captureView());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    controller_->deactivateActiveTool(*view_);
    controller_->setEraserMode(*view_, 0);
    controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("eraser"));
    ASSERT_EQ(view_->state().tools.activeTool, annotation::kToolEraser);
    ASSERT_EQ(view_->state().tools.eraserMode, 0);
    c.showOther(*toolbar());
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(view_, &x);
    EXPECT_EQ(view_->state().tools.activeTool, annotation::kToolMosaic);
    EXPECT_EQ(view_->state().tools.mosaicMode, 2) << "smart removal by smear";
    EXPECT_EQ(view_->state().tools.eraserMode, 1);
    EXPECT_EQ(toolbar()->eraserMode(), 1) << "the button is drawn from the state again";
    EXPECT_EQ(toolbar()->activeAction(), annotation::ToolbarActionId::Eraser);
  }
}

// Picking a drawn item with no tool on takes over its tool and style: the
// toolbar, told the tool state after the editor wrote them, highlights that
// tool's button and shows the item's style, not the one the tool had.
TEST_F(AnnotationBridgeToolbarTest, PickingAnItemHighlightsItsToolAndStyleOnTheToolbar) {
  using A = annotation::ToolbarActionId;
  struct Case {
    const char* tool;
    A styleAction;
    int64_t style;
    QPointF from, to;  // a click where they are equal
    QPointF pick;
    A highlighted;
    int64_t (toolbar::ToolbarWindow::*shownStyle)() const;
    int annotation::ToolState::*toolStyle;
  };
  const Case cases[] = {
      // The arrow is picked off its middle, where its (empty) caption sits.
      {"arrow", A::ArrowStyle, 3, {120, 120}, {220, 180}, {145, 135}, A::Arrow, &toolbar::ToolbarWindow::arrowStyle,
       &annotation::ToolState::arrowStyle},
      {"frame", A::FrameStyle, 1, {250, 120}, {450, 200}, {250, 160}, A::Frame, &toolbar::ToolbarWindow::frameStyle,
       &annotation::ToolState::frameStyle},
      {"badge", A::BadgeShape, 2, {300, 330}, {300, 330}, {300, 330}, A::Badge, &toolbar::ToolbarWindow::badgeShape,
       &annotation::ToolState::stepBadgeShape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    const qsizetype drawn = items().size();
    controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed(c.tool));
    controller_->handleToolbarAction(*view_, {c.styleAction, c.style});
    if (c.from == c.to) {
      click(c.from);
    } else {
      drag(c.from, c.to);
    }
    ASSERT_GT(items().size(), drawn);
    controller_->deactivateActiveTool(*view_);
    view_->state().tools.*c.toolStyle = 0;
    controller_->toolStateChanged(*view_);
    ASSERT_EQ(toolbar()->activeAction(), A::None);
    ASSERT_EQ((toolbar()->*c.shownStyle)(), 0);

    click(c.pick);
    EXPECT_EQ(view_->state().tools.activeAction, c.highlighted);
    EXPECT_EQ(toolbar()->activeAction(), c.highlighted);
    EXPECT_EQ((toolbar()->*c.shownStyle)(), c.style) << "the picked item's style";
    controller_->deactivateActiveTool(*view_);
  }
}

// Besides the tool state the toolbar shows values the capture keeps (the
// chosen watermark preset, the whiteboard's colour, the pin button's mode):
// it reads them from what the capture tells it each time, so a change the
// capture makes shows at once.
TEST_F(AnnotationBridgeToolbarTest, TheToolbarShowsTheCapturesWatermarkWhiteboardAndPinValues) {
  auto& wm = annotation::EditSessionTestAccess::watermark(view_->state().edit);
  wm.enabled = true;
  wm.presets = {annotation::VexmoraWatermarkPreset{}, annotation::VexmoraWatermarkPreset{},
                annotation::VexmoraWatermarkPreset{}};
  wm.presetIndex = 0;
  controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("watermark"));
  EXPECT_EQ(toolbar()->variantCount(), 3);
  controller_->handleToolbarAction(*view_, {annotation::ToolbarActionId::WatermarkPreset, 2});
  EXPECT_EQ(wm.presetIndex, 2);
  EXPECT_EQ(toolbar()->watermarkVariantIndex(), 2);
  EXPECT_EQ(toolbar()->selectedVariant(), 2) << "the strip marks the chosen preset";
  controller_->deactivateActiveTool(*view_);

  for (const uint32_t colour : {0xFF000000u, 0xFFFFFFFFu}) {
    toolbar()->sendPickerCommand(toolbar::WhiteboardBackgroundPicked{colour});
    EXPECT_EQ(view_->state().whiteboard.backgroundColor, colour);
    EXPECT_EQ(toolbar()->whiteboardBackgroundColor(), colour);
    EXPECT_EQ(toolbar()->iconState().whiteboardBackgroundColor, colour);
  }

  EXPECT_FALSE(toolbar()->pinCommitMode());
  view_->state().pinned.editingPinnedArtifact = true;
  controller_->showToolbar(*view_);
  ASSERT_NE(toolbar(), nullptr);
  EXPECT_TRUE(toolbar()->pinCommitMode()) << "the pin button confirms the edit of a pin";
  view_->state().pinned.editingPinnedArtifact = false;
}

TEST_F(AnnotationBridgeToolbarTest, TheEyedropperTakesTheColourUnderTheClickAndEndsPicking) {
  controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("annotation-color-eyedropper"));
  ASSERT_TRUE(view_->state().edit.interaction().annotationColorPicking);
  click({250, 200});
  EXPECT_EQ(view_->state().tools.annotationColor, 0xFF5A5A5Au) << std::hex << view_->state().tools.annotationColor;
  EXPECT_FALSE(view_->state().edit.interaction().annotationColorPicking);
  EXPECT_TRUE(items().isEmpty()) << "the pick draws nothing";
}

// Esc while the eyedropper is out ends only the picking: the palette it hid
// comes back and the capture stays open for the next Esc.
TEST_F(AnnotationBridgeToolbarTest, EscEndsTheEyedropperAndBringsThePaletteBackWithoutClosingTheCapture) {
  controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("annotation-color-eyedropper"));
  ASSERT_TRUE(view_->state().edit.interaction().annotationColorPicking);
  ASSERT_FALSE(toolbar()->showsColorSection()) << "the palette steps aside while a colour is picked";
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(view_, &esc);
  EXPECT_FALSE(view_->state().edit.interaction().annotationColorPicking);
  const std::vector<OverlayWindow*> open = OverlayWindow::openWindows();
  EXPECT_NE(std::find(open.begin(), open.end(), window_), open.end()) << "the Esc ended the picking, not the capture";
  ASSERT_NE(toolbar(), nullptr);
  EXPECT_TRUE(toolbar()->showsColorSection());
}

TEST_F(AnnotationBridgeToolbarTest, AClickOnTheHighlightSelectsItAndTheHighlightIsGone) {
  window_->state().setSelectedRect(QRectF());
  controller_->dismissToolbar(*view_);
  const QRectF highlighted(150, 120, 300, 200);
  view_->state().recognition.highlight.highlightedRect = elementRect(highlighted);
  click({200, 180});
  EXPECT_EQ(window_->state().selectedRect(), highlighted);
  EXPECT_TRUE(highlightedViewRect(view_->state().recognition.highlight).isEmpty())
      << "a later click outside would pick the old window again";
}

TEST_F(AnnotationBridgeToolbarTest, AChosenDeviceFrameIsPreviewedAroundTheSelection) {
  // Pixels 3 to 40 px outside the selection that are not the dimmed picture (90 at 60 %).
  auto framePixels = [&] {
    const QImage shown = view_->grab().toImage();
    const QRect selection = view_->widgetRectForViewRect(kSelection).toRect();
    const QRect outer = selection.adjusted(-40, -40, 40, 40), inner = selection.adjusted(-3, -3, 3, 3);
    int count = 0;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
      for (int x = outer.left(); x <= outer.right(); ++x)
        if (!inner.contains(x, y) && std::abs(shown.pixelColor(x, y).red() - 54) > 10) ++count;
    return count;
  };
  // Without a frame only the handles and the size read-out stand out there.
  const int plain = framePixels();
  controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("shell-iphone-dark"));
  ASSERT_NE(view_->state().tools.shellStyle, 0);
  EXPECT_GT(framePixels(), plain + 2000) << "the frame is drawn over the dimmed picture";
  controller_->handleToolbarAction(*view_, *toolbar::toolbarCommandNamed("shell-none"));
  EXPECT_EQ(framePixels(), plain);
}

// A capture started with the shared watermark settings: one image preset.
TEST(CaptureWatermarkTest, ACaptureStartsWithTheWatermarkAndDecodesItsImageOnce) {
  test::ensureApplication();
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  annotation::VexmoraWatermarkPreset preset;
  preset.identifier = QStringLiteral("green");
  preset.kind = annotation::kWatermarkKindImage;
  preset.positions = annotation::kWatermarkPositionsTiled;
  preset.opacity = 1.0;
  preset.imagePath = home.filePath(QStringLiteral("green.png"));
  int decodes = 0;
  toolbar::CaptureToolbarServices services;
  services.watermarkAtCaptureStart = [&] { return std::pair{true, QList<annotation::VexmoraWatermarkPreset>{preset}}; };
  services.newImageForPreset = [&](const annotation::VexmoraWatermarkPreset&) {
    ++decodes;
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 255, 0));
    return image;
  };
  OverlayCollaborators seams;
  auto controller = toolbar::addCaptureToolbar(seams, services);
  addOverlayAnnotationBridge(seams);
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage picture(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(90, 90, 90));
  OverlayWindow* window = OverlayWindow::create(screen, kModeRect, seams, picture);
  ASSERT_NE(window, nullptr);
  window->orderFront(true);
  OverlayView* view = window->overlayView();
  EXPECT_TRUE(view->state().edit.watermark().enabled);
  ASSERT_EQ(view->state().edit.watermark().presets.size(), 1);
  window->state().setSelectedRect(fixture::CaptureWindowTest::kSelection);
  view->refreshSelectionOverlay();
  controller->showToolbar(*view);

  // Drawn on the capture: green inside the selection.
  const QImage shown = view->grab().toImage();
  int green = 0;
  const QRect selection = view->widgetRectForViewRect(fixture::CaptureWindowTest::kSelection).toRect();
  for (int y = selection.top(); y < selection.bottom(); y += 3)
    for (int x = selection.left(); x < selection.right(); x += 3) green += shown.pixelColor(x, y) == QColor(0, 255, 0);
  EXPECT_GT(green, 50);
  // The editable document carries the picture (a failure here would drop the
  // editable document of every capture), and a second one decodes nothing new.
  EXPECT_TRUE(serializeEditableState(*view).has_value());
  EXPECT_TRUE(serializeEditableState(*view).has_value());
  view->grab();
  EXPECT_EQ(decodes, 1);
  closeAllOverlayWindows();
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace annotation_bridge_toolbar_test
}  // namespace vex::capture
