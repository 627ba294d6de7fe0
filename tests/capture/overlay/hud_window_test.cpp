#include "capture/overlay/hud/mode_indicator_window.h"

#include "app/text/localized_text.h"
#include "capture/grab/grab_wait.h"
#include "support/qt_app_fixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace hud_window_test {

using namespace vex::capture;
using vex::test::runEventLoopFor;
using vex::test::runEventLoopUntil;

namespace {

constexpr int kToastLife = ModeIndicatorWindow::kToastMilliseconds + ModeIndicatorWindow::kFadeMilliseconds;

class ModeIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vex::test::ensureApplication();
    vex::app::setUiLanguageIsEnglish(false);
  }
  void TearDown() override { vex::app::setUiLanguageIsEnglish(false); }
};

TEST_F(ModeIndicatorTest, ToastShowsAtOnceStaysThenFadesAway) {
  ModeIndicatorWindow hud;
  EXPECT_FALSE(hud.onScreen());
  EXPECT_EQ(hud.badgeOpacity(), 0);
  EXPECT_TRUE(hud.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(hud.windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_TRUE(hud.windowFlags() & Qt::WindowStaysOnTopHint);

  QElapsedTimer clock;
  clock.start();
  hud.showText(QStringLiteral("钢笔路径"));
  EXPECT_TRUE(hud.isVisible());
  EXPECT_TRUE(hud.onScreen());
  EXPECT_EQ(hud.badgeOpacity(), 1);
  EXPECT_EQ(hud.generation(), 1u);
  EXPECT_EQ(hud.displayedText(), QStringLiteral("钢笔路径"));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(hud.geometry(), QRect(screen.center().x() + 1 - 98, screen.center().y() + 1 - 18, 196, 36));
  // Rounded by a shape mask: the corner pixel is cut out, the centre is not.
  EXPECT_FALSE(hud.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(hud.mask().contains(QPoint(98, 18)));

  // Only lower bounds on time: a loaded machine may run late, never early.
  ASSERT_TRUE(runEventLoopUntil([&] { return hud.badgeOpacity() < 1; }, 5000));
  EXPECT_GE(clock.elapsed(), ModeIndicatorWindow::kToastMilliseconds - 20);
  ASSERT_TRUE(runEventLoopUntil([&] { return !hud.onScreen(); }, 1500));
  EXPECT_GE(clock.elapsed(), kToastLife - 20);
  EXPECT_FALSE(hud.isVisible());
  EXPECT_EQ(hud.badgeOpacity(), 0);
}

TEST_F(ModeIndicatorTest, ToastTextIsLocalisedAndNeverEmpty) {
  ModeIndicatorWindow hud;
  hud.showText(QString());
  EXPECT_EQ(hud.displayedText(), QStringLiteral("Vexmora"));
  vex::app::setUiLanguageIsEnglish(true);
  hud.showText(QStringLiteral("已复制到剪贴板"));
  EXPECT_EQ(hud.displayedText(), QStringLiteral("Copied to clipboard"));
  hud.showCompactText(QStringLiteral("已复制到剪贴板"));
  EXPECT_EQ(hud.width(), 184);
}

TEST_F(ModeIndicatorTest, ANewerToastCancelsThePendingFade) {
  ModeIndicatorWindow hud;
  hud.showText(QStringLiteral("第一条"));
  runEventLoopFor(1000);
  hud.showText(QStringLiteral("第二条"));
  QElapsedTimer sinceSecond;
  sinceSecond.start();
  // Past the first toast's fade time: nothing has faded.
  runEventLoopFor(900);
  EXPECT_TRUE(hud.onScreen());
  EXPECT_EQ(hud.badgeOpacity(), 1);
  ASSERT_TRUE(runEventLoopUntil([&] { return !hud.onScreen(); }, 2000));
  EXPECT_GE(sinceSecond.elapsed(), kToastLife - 20);
}

TEST_F(ModeIndicatorTest, AToastDuringAFadeStopsIt) {
  ModeIndicatorWindow hud;
  hud.showText(QStringLiteral("第一条"));
  ASSERT_TRUE(runEventLoopUntil([&] { return hud.badgeOpacity() < 1; }, 2500));
  EXPECT_TRUE(hud.onScreen());
  hud.showText(QStringLiteral("第二条"));
  EXPECT_EQ(hud.badgeOpacity(), 1);
  runEventLoopFor(ModeIndicatorWindow::kFadeMilliseconds + 100);
  EXPECT_TRUE(hud.onScreen());
  EXPECT_EQ(hud.badgeOpacity(), 1);
}

// A capture clears the screen of our windows as it starts and puts them back
// as it ends. A toast up at the start is over once hidden so: whether its
// time ran out meanwhile or not, putting it back shows nothing (it would stand
// empty, black without a compositor, until its next message), and its next
// message shows and goes as ever.
TEST_F(ModeIndicatorTest, AToastHiddenByACaptureIsNotPutBackEmpty) {
  for (const bool drawnBeforeTheCapture : {true, false}) {
    SCOPED_TRACE(drawnBeforeTheCapture ? "drawn before the capture" : "hidden before its first paint");
    ModeIndicatorWindow hud;
    hud.showCompactText(QStringLiteral("默认"));
    ASSERT_TRUE(hud.isVisible());
    if (drawnBeforeTheCapture) runEventLoopFor(100);
    hud.hide();  // the capture starts
    EXPECT_FALSE(hud.onScreen());
    runEventLoopFor(kToastLife + 200);
    hud.show();  // the capture ends
    EXPECT_FALSE(hud.isVisible());
    EXPECT_FALSE(hud.onScreen());

    hud.showText(QStringLiteral("第二条"));
    EXPECT_TRUE(hud.isVisible());
    EXPECT_EQ(hud.badgeOpacity(), 1);
    EXPECT_TRUE(runEventLoopUntil([&] { return !hud.isVisible() && !hud.onScreen(); }, kToastLife + 3000));
  }
}

// A guide asked for while a toast is up (the toolbar coming back after a
// failed save) waits under the toast: the toast keeps its whole time and the
// guide shows after its fade.
TEST_F(ModeIndicatorTest, AGuideAskedForDuringAToastWaitsForIt) {
  ModeIndicatorWindow hud;
  const QStringList descriptions{QStringLiteral("截图"), QStringLiteral("贴图")};
  const QStringList shortcuts{QStringLiteral("Ctrl+Shift+A"), QStringLiteral("F3")};
  hud.showNotice(QStringLiteral("保存失败"));
  const QString toast = hud.displayedText();
  ASSERT_FALSE(toast.isEmpty());
  hud.showToolbarUsageDescriptions(descriptions, shortcuts);
  EXPECT_EQ(hud.displayedText(), toast);
  EXPECT_TRUE(hud.usageLayers().empty());
  EXPECT_EQ(hud.persistentDescriptions(), descriptions);
  EXPECT_TRUE(vex::test::runEventLoopUntil([&] { return !hud.usageLayers().empty(); }, kToastLife + 30000));
  EXPECT_TRUE(hud.onScreen());
}

TEST_F(ModeIndicatorTest, GuideComesBackAfterAToastOverIt) {
  ModeIndicatorWindow hud;
  const QStringList descriptions{QStringLiteral("截图"), QStringLiteral("贴图")};
  const QStringList shortcuts{QStringLiteral("Ctrl+Shift+A"), QStringLiteral("F3")};
  hud.showToolbarUsageDescriptions(descriptions, shortcuts);
  ASSERT_TRUE(hud.persistentDescriptions());
  const auto guideLayers = hud.usageLayers();
  const QRect guideFrame = hud.geometry();
  EXPECT_EQ(guideLayers.size(), 12u);  // three caps with two "+", one cap, two descriptions
  EXPECT_EQ(hud.displayedText(), QString());

  hud.showText(QStringLiteral("矩形"));
  EXPECT_TRUE(hud.usageLayers().empty());
  EXPECT_EQ(hud.persistentDescriptions(), descriptions);
  // The guide returns once the toast has faded; a loaded machine may run late.
  EXPECT_TRUE(vex::test::runEventLoopUntil([&] { return !hud.usageLayers().empty(); }, kToastLife + 5000));
  EXPECT_TRUE(hud.onScreen());
  EXPECT_EQ(hud.badgeOpacity(), 1);
  EXPECT_EQ(hud.geometry(), guideFrame);
  ASSERT_EQ(hud.usageLayers().size(), guideLayers.size());
  for (size_t i = 0; i < guideLayers.size(); ++i) EXPECT_EQ(hud.usageLayers()[i].frame, guideLayers[i].frame);
  // The guide itself never fades.
  runEventLoopFor(kToastLife + 100);
  EXPECT_TRUE(hud.onScreen());
}

TEST_F(ModeIndicatorTest, GuideWithMissingShortcutsIsNotBroughtBack) {
  ModeIndicatorWindow hud;
  hud.showToolbarUsageDescriptions({QStringLiteral("截图"), QStringLiteral("贴图")}, {QStringLiteral("F1")});
  hud.showText(QStringLiteral("矩形"));
  ASSERT_TRUE(runEventLoopUntil([&] { return !hud.onScreen(); }, kToastLife + 1000));
  EXPECT_FALSE(hud.isVisible());
}

TEST_F(ModeIndicatorTest, ListAndHideForgetTheGuideAndEveryShowMovesTheGeneration) {
  ModeIndicatorWindow hud;
  hud.showToolbarUsageDescriptions({QStringLiteral("截图")}, {QStringLiteral("F1")});
  EXPECT_EQ(hud.generation(), 1u);
  hud.showSelectionItems({QStringLiteral("默认"), QStringLiteral("工作")}, 1);
  EXPECT_EQ(hud.generation(), 2u);
  EXPECT_FALSE(hud.persistentDescriptions());
  EXPECT_TRUE(hud.onScreen());
  EXPECT_EQ(hud.usageLayers().size(), 3u);  // two rows and the highlight
  // The list stays until replaced.
  runEventLoopFor(kToastLife + 100);
  EXPECT_TRUE(hud.onScreen());

  hud.showSelectionItems({QStringLiteral("默认")}, 1);  // index past the end
  EXPECT_FALSE(hud.onScreen());
  EXPECT_EQ(hud.generation(), 3u);
  hud.showToolbarUsageDescriptions({QStringLiteral("截图")}, {QStringLiteral("F1")});
  hud.showSelectionItems({}, 0);
  EXPECT_FALSE(hud.onScreen());
  EXPECT_FALSE(hud.persistentDescriptions());
  hud.showToolbarUsageDescriptions({}, {});
  EXPECT_FALSE(hud.onScreen());

  hud.showText(QStringLiteral("矩形"));
  const uint64_t before = hud.generation();
  hud.hideImmediately();
  EXPECT_EQ(hud.generation(), before + 1);
  EXPECT_FALSE(hud.onScreen());
  EXPECT_EQ(hud.badgeOpacity(), 0);
  // The cancelled toast's fade never brings anything back.
  runEventLoopFor(kToastLife + 100);
  EXPECT_FALSE(hud.onScreen());
}

TEST_F(ModeIndicatorTest, TargetScreenPlacesTheHud) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ModeIndicatorWindow hud(screen);
  EXPECT_EQ(hud.targetScreen(), screen);
  hud.showToolbarUsageDescriptions({QStringLiteral("截图")}, {QString()});
  const QRect visible = screen->availableGeometry();
  EXPECT_EQ(hud.geometry(), QRect(visible.center().x() + 1 - 180, visible.bottom() + 1 - 12 - 48, 360, 48));
}

}  // namespace

}  // namespace hud_window_test
