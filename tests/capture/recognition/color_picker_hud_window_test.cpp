/*
 * Runs real colour HUD windows against a painted snapshot and reads back their texts, sample
 * image, position and grabbed pixels. The fixture makes a flat-coloured image the size of the
 * primary screen, tests paint single pixels into it, and a helper turns a pixel's column and row
 * into the y-up point that the show calls take. Copy and wheel input is refused until a show has
 * succeeded, so those tests show the HUD first. Key times are passed in as plain numbers, while
 * the check mark's expiry needs the event loop to run. The closing tests cover the shortcut guide,
 * which depends on a user setting and two parallel lists instead of the snapshot.
 */
#include "capture/recognition/color_picker_hud_view.h"
#include "capture/recognition/color_picker_hud_window.h"
#include "capture/grab/grab_wait.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "platform/temporary_home.h"
#include "platform/data/user_defaults.h"
#include "support/qt_app_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace color_picker_hud_window_test {

using namespace vex::capture;
using vex::test::runEventLoopUntil;

namespace {

// Googletest builds a new fixture for each test, so pixels painted into the snapshot by one test
// never reach another.
class ColorHudWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vex::test::ensureApplication();
    screen_ = QGuiApplication::primaryScreen();
    // A fatal failure here makes googletest skip the test body, so the bodies can use the screen
    // without a null check.
    ASSERT_NE(screen_, nullptr);
    geometry_ = screen_->geometry();
    // One image pixel per screen point, so a column and row in the image are also the numbers
    // expected in the position text.
    snapshot_ = QImage(geometry_.size(), QImage::Format_ARGB32_Premultiplied);
    snapshot_.fill(QColor(200, 210, 220));
  }

  // The screen point (y up) at the centre of the pixel in the given column and row from the top.
  QPointF pointOfPixel(int column, int row) const {
    // The half steps aim at the middle of the pixel, away from the boundary with its neighbour. On
    // a screen 800 high, row 50 gives y = 749.5, and counting down from the top again lands in row
    // 50.
    return {geometry_.left() + column + 0.5, double(geometry_.height()) - row - 0.5};
  }

  // Owned by Qt, so the fixture never deletes it.
  QScreen* screen_ = nullptr;
  QRect geometry_;
  QImage snapshot_;
};

TEST_F(ColorHudWindowTest, AStayOnTopFocuslessWindowRoundedByAMask) {
  ColorPickerHudWindow hud(screen_);
  EXPECT_FALSE(hud.onScreen());
  EXPECT_FALSE(hud.hasColor());
  EXPECT_FALSE(hud.isVisible());
  // The width is 15 sample cells of 9 pixels each, 135 in all. The height adds 83 rows below that
  // square.
  EXPECT_EQ(hud.size(), QSize(135, 218));
  EXPECT_TRUE(hud.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(hud.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(hud.windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_TRUE(hud.windowFlags() & Qt::FramelessWindowHint);
  // Two opposite corner pixels must be cut away and the middle kept. The point (10, 1), close to
  // the top edge, limits how far the rounding may reach inwards.
  EXPECT_FALSE(hud.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(hud.mask().contains(QPoint(134, 217)));
  EXPECT_TRUE(hud.mask().contains(QPoint(67, 109)));
  EXPECT_TRUE(hud.mask().contains(QPoint(10, 1)));
}

TEST_F(ColorHudWindowTest, ReadsTheFrozenPixelUnderThePointer) {
  snapshot_.setPixelColor(100, 50, QColor(10, 171, 3));
  snapshot_.setPixelColor(101, 50, QColor(0, 0, 255));
  ColorPickerHudWindow hud(screen_);
  ASSERT_TRUE(hud.showForSnapshot(snapshot_, pointOfPixel(100, 50), screen_));
  EXPECT_TRUE(hud.onScreen());
  EXPECT_TRUE(hud.hasColor());
  EXPECT_TRUE(hud.isVisible());
  EXPECT_EQ(hud.hexText(), "#0AAB03");
  EXPECT_EQ(hud.rgbText(), "RGB(10, 171, 3)");
  EXPECT_EQ(hud.positionText(), "p(100,50)");
  const QImage& sample = hud.pickerView()->sampleImage();
  ASSERT_EQ(sample.size(), QSize(15, 15));
  // The pointer's pixel lands in the middle cell, index 7 of 0 to 14. Column 101 therefore falls
  // in cell 8, and cell (0, 0) shows column 93, row 43, which is still background.
  EXPECT_EQ(sample.pixelColor(7, 7), QColor(10, 171, 3));
  EXPECT_EQ(sample.pixelColor(8, 7), QColor(0, 0, 255));
  EXPECT_EQ(sample.pixelColor(0, 0), QColor(200, 210, 220));

  // The top-left pixel: half the sample lies beyond the screen and stays empty.
  ASSERT_TRUE(hud.showForSnapshot(snapshot_, pointOfPixel(0, 0), screen_));
  EXPECT_EQ(hud.positionText(), "p(0,0)");
  // Around pixel (0, 0) the sample runs from -7 to 7 on both axes, so cell (0, 0) has no source
  // pixel and cell (7, 7) is the first that has one.
  EXPECT_EQ(hud.pickerView()->sampleImage().pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(hud.pickerView()->sampleImage().pixelColor(7, 7), QColor(200, 210, 220));
}

TEST_F(ColorHudWindowTest, SampledColoursAreUnpremultiplied) {
  struct Case {
    QColor pixel;
    const char* hex;
  } cases[] = {
      {QColor(0, 0, 0, 0), "#000000"},           // fully transparent reads as black
      {QColor(255, 255, 255, 0), "#000000"},
      // Half transparent keeps its colour (premultiplied storage rounds 200 to 199).
      {QColor(200, 100, 50, 128), "#C76432"},
      {QColor(255, 255, 255, 255), "#FFFFFF"},
  };
  ColorPickerHudWindow hud(screen_);
  for (const auto& c : cases) {
    QImage image(15, 15, QImage::Format_RGBA8888_Premultiplied);
    image.fill(c.pixel);
    // The image already has the sample's size and a single colour, so the text depends only on how
    // the stored pixel is converted. For red 200 at alpha 128, storage holds 100, and 100 * 255 /
    // 128 gives 199, or C7.
    ASSERT_TRUE(hud.showWithSampleImage(image, pointOfPixel(300, 300), screen_));
    EXPECT_EQ(hud.hexText(), c.hex) << c.pixel.name(QColor::HexArgb).toStdString();
  }
  // Any other size is drawn without smoothing into 15 x 15.
  QImage wide(30, 30, QImage::Format_RGB32);
  wide.fill(Qt::black);
  // Halving 30 to 15 makes target cell 7 cover source pixels 14 and 15. Painting that whole 2 x 2
  // block gives the centre the same colour whichever of the four is picked.
  for (int y = 14; y < 16; ++y)
    for (int x = 14; x < 16; ++x) wide.setPixelColor(x, y, QColor(1, 2, 3));
  HudRgb rgb;
  const auto normalised = ColorPickerHudWindow::copyNormalizedSample(wide, &rgb);
  ASSERT_TRUE(normalised);
  EXPECT_EQ(normalised->size(), QSize(15, 15));
  EXPECT_EQ(rgb, (HudRgb{1, 2, 3}));
  // An empty image and a null colour pointer are both refused with an empty result, so callers
  // must test it before use.
  EXPECT_FALSE(ColorPickerHudWindow::copyNormalizedSample(QImage(), &rgb));
  EXPECT_FALSE(ColorPickerHudWindow::copyNormalizedSample(wide, nullptr));

  // No sample hides the HUD.
  EXPECT_FALSE(hud.showWithSampleImage(QImage(), pointOfPixel(300, 300), screen_));
  EXPECT_FALSE(hud.onScreen());
  EXPECT_FALSE(hud.isVisible());
}

TEST_F(ColorHudWindowTest, SitsBesideThePointerAndFlipsAtTheEdges) {
  ColorPickerHudWindow hud(screen_);
  const int w = geometry_.width(), h = geometry_.height();
  struct Case {
    QPointF qtPointer;  // Qt's y-down global point
    QPoint topLeft;
  } cases[] = {
      // Right of and below the pointer.
      {QPointF(100, 100), QPoint(110, 110)},
      // 5 points from the right edge: left of it.
      {QPointF(w - 5, 100), QPoint(w - 5 - 145, 110)},
      // Near the bottom: above it.
      {QPointF(100, h - 20), QPoint(110, h - 20 - 10 - 218)},
  };
  for (const auto& c : cases) {
    // The table is in Qt's y-down coordinates but the show call takes y up, hence the flip. The
    // window's own position is y down again and is compared unflipped. The offset 145 is the 10
    // point gap plus the width of 135.
    const QPointF p(c.qtPointer.x(), h - c.qtPointer.y());
    ASSERT_TRUE(hud.showForSnapshot(snapshot_, p, screen_));
    EXPECT_EQ(hud.pos(), c.topLeft) << c.qtPointer.x() << "," << c.qtPointer.y();
  }
}

TEST_F(ColorHudWindowTest, CopyKeyCopiesHexThenRgbOnASecondPressWithinHalfASecond) {
  ColorPickerHudWindow hud(screen_);
  EXPECT_FALSE(hud.handleCopyKey(1000));  // nothing shown
  snapshot_.setPixelColor(40, 40, QColor(1, 2, 254));
  ASSERT_TRUE(hud.showForSnapshot(snapshot_, pointOfPixel(40, 40), screen_));
  QClipboard* clipboard = QGuiApplication::clipboard();

  ASSERT_TRUE(hud.handleCopyKey(10000));
  EXPECT_EQ(clipboard->text(), "#0102FE");
  EXPECT_EQ(hud.feedback(), 1);
  EXPECT_EQ(hud.pickerView()->shownHexText(), QString::fromUtf8("#0102FE \u2713"));
  EXPECT_EQ(hud.pickerView()->shownRgbText(), "RGB(1, 2, 254)");
  // The first press leaves its time behind, and the next press is measured against it: 10400 -
  // 10000 = 400 ms, inside the 500 ms window.
  EXPECT_EQ(hud.lastCopyKeyTick(), 10000u);

  ASSERT_TRUE(hud.handleCopyKey(10400));
  EXPECT_EQ(clipboard->text(), "RGB(1, 2, 254)");
  EXPECT_EQ(hud.feedback(), 2);
  EXPECT_EQ(hud.pickerView()->shownRgbText(), QString::fromUtf8("RGB(1, 2, 254) \u2713"));
  EXPECT_EQ(hud.pickerView()->shownHexText(), "#0102FE");
  // The second press clears the stored time, which is why the press at 10450 starts a new pair
  // although it comes only 50 ms later.
  EXPECT_EQ(hud.lastCopyKeyTick(), 0u);

  // A third press right after is a first press again.
  ASSERT_TRUE(hud.handleCopyKey(10450));
  EXPECT_EQ(clipboard->text(), "#0102FE");
  EXPECT_EQ(hud.feedback(), 1);

  // 600 ms apart: both copy the hexadecimal text.
  clipboard->setText("other");
  // 11050 - 10450 = 600 ms is too late for a second press, so this one becomes the new first
  // press. The clipboard was overwritten beforehand, so the text found next must come from this
  // press and not the last one.
  ASSERT_TRUE(hud.handleCopyKey(11050));
  EXPECT_EQ(clipboard->text(), "#0102FE");
  EXPECT_EQ(hud.lastCopyKeyTick(), 11050u);

  // The check mark goes after 1.5 s.
  const uint64_t generation = hud.feedbackGeneration();
  ASSERT_TRUE(runEventLoopUntil([&] { return hud.feedback() == 0; }, 5000));
  // Expiry removes the mark without starting a new generation.
  EXPECT_EQ(hud.feedbackGeneration(), generation);

  // Hiding cancels a pending first press and the mark.
  ASSERT_TRUE(hud.handleCopyKey(20000));
  hud.hideImmediately();
  EXPECT_EQ(hud.lastCopyKeyTick(), 0u);
  EXPECT_EQ(hud.feedback(), 0);
  EXPECT_FALSE(hud.handleCopyKey(20100));
}

TEST_F(ColorHudWindowTest, ShiftWheelChangesTheCrosshairTone) {
  ColorPickerHudWindow hud(screen_);
  // The helper takes the angle delta first, while the QWheelEvent constructor wants the pixel
  // delta first, so the two swap places in the call.
  auto wheel = [](QPoint angle, QPoint pixel, Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase) {
    return QWheelEvent(QPointF(5, 5), QPointF(5, 5), pixel, angle, Qt::NoButton, modifiers, phase, false);
  };
  const QWheelEvent notchUp = wheel({0, 120}, {}, Qt::ShiftModifier, Qt::NoScrollPhase);
  EXPECT_FALSE(hud.handleAppearanceScrollEvent(&notchUp));  // not shown
  ASSERT_TRUE(hud.showForSnapshot(snapshot_, pointOfPixel(10, 10), screen_));

  EXPECT_TRUE(hud.handleAppearanceScrollEvent(&notchUp));
  EXPECT_EQ(hud.toneLevel(), 1);
  EXPECT_EQ(hud.pickerView()->toneLevel(), 1);
  const QWheelEvent plain = wheel({0, 120}, {}, Qt::NoModifier, Qt::NoScrollPhase);
  EXPECT_FALSE(hud.handleAppearanceScrollEvent(&plain));
  EXPECT_EQ(hud.toneLevel(), 1);

  // Touchpad pixels count a tenth of a step each: 9 make none, a tenth one a step down.
  const QWheelEvent nine = wheel({0, -10}, {0, -9}, Qt::ShiftModifier, Qt::ScrollUpdate);
  // Nine pixels down add -0.9, short of a full step. One more pixel makes -1.0, which lowers the
  // tone from 1 to 0 and leaves no remainder.
  EXPECT_TRUE(hud.handleAppearanceScrollEvent(&nine));
  EXPECT_EQ(hud.toneLevel(), 1);
  EXPECT_NEAR(hud.appearanceScrollAccumulator(), -0.9, 1e-9);
  const QWheelEvent tenth = wheel({0, -1}, {0, -1}, Qt::ShiftModifier, Qt::ScrollUpdate);
  EXPECT_TRUE(hud.handleAppearanceScrollEvent(&tenth));
  EXPECT_EQ(hud.toneLevel(), 0);
  EXPECT_EQ(hud.appearanceScrollAccumulator(), 0);
  // Leaves -0.9 pending again so that the end of the gesture has something to discard.
  EXPECT_TRUE(hud.handleAppearanceScrollEvent(&nine));
  const QWheelEvent ended = wheel({}, {}, Qt::ShiftModifier, Qt::ScrollEnd);
  EXPECT_TRUE(hud.handleAppearanceScrollEvent(&ended));
  EXPECT_EQ(hud.appearanceScrollAccumulator(), 0);

  // Ten notches from level 0 would reach 10, but the tone stops at its upper limit of 4.
  for (int i = 0; i < 10; ++i) hud.handleAppearanceScrollEvent(&notchUp);
  EXPECT_EQ(hud.toneLevel(), 4);
  // The tone lasts as long as the HUD, across hides.
  hud.hideImmediately();
  ASSERT_TRUE(hud.showForSnapshot(snapshot_, pointOfPixel(10, 10), screen_));
  EXPECT_EQ(hud.toneLevel(), 4);
}

TEST_F(ColorHudWindowTest, DrawsTheMagnifiedSampleCrosshairAndTextPanel) {
  snapshot_.fill(QColor(0, 0, 0));
  // The centre is cell (7, 7), so this pixel falls in cell (9, 5), whose magnified corner is at 9
  // * 9 = 81 and 5 * 9 = 45.
  snapshot_.setPixelColor(52, 48, QColor(250, 10, 10));  // two cells right of and two above the centre
  ColorPickerHudWindow hud(screen_);
  ASSERT_TRUE(hud.showForSnapshot(snapshot_, pointOfPixel(50, 50), screen_));
  QImage picture = hud.pickerView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  picture.setDevicePixelRatio(1);
  ASSERT_EQ(picture.size(), QSize(135, 218));
  // Black pixels magnified 9 x 9 away from the crosshair.
  EXPECT_EQ(picture.pixelColor(20, 20), QColor(0, 0, 0));
  // The red pixel's cell: columns 81..89, rows 45..53.
  EXPECT_EQ(picture.pixelColor(85, 49), QColor(250, 10, 10));
  EXPECT_EQ(picture.pixelColor(85, 44), QColor(0, 0, 0));
  // The centre cell holds the inverse of black, white, outlined in black.
  EXPECT_EQ(picture.pixelColor(67, 67), QColor(255, 255, 255));
  // The centre cell spans 63 to 71 on both axes, so x = 63 is its left edge, where the outline
  // lies, and 67 is its middle.
  EXPECT_EQ(picture.pixelColor(63, 67), QColor(0, 0, 0));
  // The arms: white at half alpha over black.
  const QColor arm = picture.pixelColor(30, 67);
  EXPECT_NEAR(arm.red(), 128, 2);
  EXPECT_EQ(arm.red(), arm.blue());
  // The text panel: black at 0.7 over the grey badge.
  const QColor panel = picture.pixelColor(2, 212);
  EXPECT_LT(panel.red(), 50);
  EXPECT_GT(panel.red(), 20);
}

TEST_F(ColorHudWindowTest, OnlyOneHudShowsInTheProcess) {
  ColorPickerHudWindow first(screen_), second(screen_);
  ASSERT_TRUE(first.showForSnapshot(snapshot_, pointOfPixel(10, 10), screen_));
  // Showing and claiming are separate calls here. It is the second window's claim that takes the
  // first one off screen.
  ColorPickerHudOwner::takeOwnership(&first);
  ASSERT_TRUE(second.showForSnapshot(snapshot_, pointOfPixel(10, 10), screen_));
  ColorPickerHudOwner::takeOwnership(&second);
  EXPECT_FALSE(first.onScreen());
  EXPECT_TRUE(second.onScreen());
  EXPECT_EQ(ColorPickerHudOwner::owner(), &second);
  // A release by a window that is no longer the owner changes nothing, so a late release cannot
  // drop its successor's claim.
  ColorPickerHudOwner::releaseOwnership(&first);
  EXPECT_EQ(ColorPickerHudOwner::owner(), &second);
  ColorPickerHudOwner::releaseOwnership(&second);
  EXPECT_EQ(ColorPickerHudOwner::owner(), nullptr);
}

TEST_F(ColorHudWindowTest, InitialShortcutGuideFollowsTheSettingAndTheLists) {
  vex::test::TemporaryHome home;
  vex::platform::UserDefaults::resetStandard();
  // Taken after the reset, and last used before the reset at the end, so the reference is never
  // held across one.
  auto& defaults = vex::platform::UserDefaults::standard();
  defaults.registerDefaults({{"ToolbarUsageGuideEnabled", true}});
  const QStringList descriptions{QStringLiteral("移动选区"), QStringLiteral("复制颜色")};
  const QStringList keys{QStringLiteral("Space"), QStringLiteral("C")};

  ModeIndicatorWindow* made = nullptr;
  int madeCount = 0;
  // Counts its calls, which lets the test tell a newly made indicator from a reused one.
  auto make = [&] {
    ++madeCount;
    made = new ModeIndicatorWindow(QGuiApplication::primaryScreen());
    return made;
  };
  // Mismatched lists: nothing is made.
  showInitialShortcutHud(nullptr, make, descriptions, QStringList{"Space"});
  EXPECT_EQ(madeCount, 0);

  showInitialShortcutHud(nullptr, make, descriptions, keys);
  ASSERT_EQ(madeCount, 1);
  EXPECT_TRUE(made->onScreen());
  ASSERT_TRUE(made->persistentDescriptions());
  EXPECT_EQ(*made->persistentDescriptions(), descriptions);
  EXPECT_EQ(*made->persistentShortcuts(), keys);

  // An existing indicator is reused, and hidden at once when the guide is off.
  defaults.setBool("ToolbarUsageGuideEnabled", false);
  showInitialShortcutHud(made, make, descriptions, keys);
  EXPECT_EQ(madeCount, 1);
  EXPECT_FALSE(made->onScreen());
  defaults.setBool("ToolbarUsageGuideEnabled", true);
  showInitialShortcutHud(made, make, descriptions, keys);
  EXPECT_TRUE(made->onScreen());
  showInitialShortcutHud(made, make, {}, {});
  EXPECT_FALSE(made->onScreen());
  // The test deletes the indicator itself, since the helper hands it back through a plain pointer
  // and the show function leaves it alive.
  delete made;
  vex::platform::UserDefaults::resetStandard();
}

TEST(InitialShortcutGuide, ShowsOnlyWhenEnabledWithMatchingLists) {
  const QStringList two{"a", "b"}, one{"a"};
  EXPECT_TRUE(initialShortcutGuideShows(true, two, two));
  EXPECT_FALSE(initialShortcutGuideShows(false, two, two));
  // Two empty lists have equal lengths, yet the guide stays hidden: matching alone is not enough,
  // there must be something to list.
  EXPECT_FALSE(initialShortcutGuideShows(true, {}, {}));
  EXPECT_FALSE(initialShortcutGuideShows(true, two, one));
}

}  // namespace

}  // namespace color_picker_hud_window_test
