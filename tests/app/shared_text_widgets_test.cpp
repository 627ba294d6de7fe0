/*
 * Checks a text layer that shrinks and places a single line, a helper that centres a line's height
 * in a rectangle, and an inline edit field that finishes only once. The layer tests lay text out
 * against an image, then read back the layout or count painted pixels. The field tests send key
 * and focus events straight to the widget and compare what its two callbacks recorded in the
 * fixture. The application has to exist before fonts or widgets are used, so each fixture ensures
 * it in SetUp.
 */
#include "app/shared_text_widgets.h"

#include "support/qt_app_fixture.h"

#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace shared_text_widgets_test {

using namespace vex::app;

namespace {

class CenteredTextLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { vex::test::ensureApplication(); }
  // Members are built before SetUp runs; a QImage, unlike a QPixmap, needs no application yet.
  QImage image{200, 40, QImage::Format_ARGB32_Premultiplied};
};

TEST_F(CenteredTextLayerTest, ShrinksToTheLargestTenthThatFitsNeverBelowFour) {
  VexmoraCenteredTextLayer layer;
  layer.setString(QStringLiteral("A fairly long line of text"));
  layer.setFontSize(13);
  layer.setBounds(QRectF(0, 0, 40, 20));
  const CenteredTextLayout l = layer.layout(&image);
  ASSERT_TRUE(l.drawn);
  EXPECT_LT(l.fontSize, 13);
  EXPECT_GE(l.fontSize, 4);
  // A size of 7.25 would round to 7.3 here and fail, so the layer has to step in tenths.
  EXPECT_DOUBLE_EQ(std::round(l.fontSize * 10) / 10, l.fontSize) << "a whole tenth";
  EXPECT_GE(l.x, 2);

  // Not even size 4 fits a box 3 px high; the floor wins over fitting.
  layer.setBounds(QRectF(0, 0, 6, 3));
  EXPECT_DOUBLE_EQ(layer.layout(&image).fontSize, 4);

  layer.setString(QStringLiteral("短"));
  layer.setBounds(QRectF(0, 0, 200, 40));
  EXPECT_DOUBLE_EQ(layer.layout(&image).fontSize, 13) << "a line that fits keeps its size";
}

TEST_F(CenteredTextLayerTest, AlignmentAndBaseline) {
  VexmoraCenteredTextLayer layer;
  layer.setString(QStringLiteral("Hi"));
  layer.setFontSize(12);
  layer.setBounds(QRectF(0, 0, 100, 30));
  layer.setAlignmentMode(TextAlignmentMode::Left);
  EXPECT_DOUBLE_EQ(layer.layout(&image).x, 2);
  layer.setAlignmentMode(TextAlignmentMode::Right);
  CenteredTextLayout l = layer.layout(&image);
  // With a text 14 px wide, x is 100 - 14 - 2 = 84, the same 2 px margin as on the left.
  EXPECT_DOUBLE_EQ(l.x, 100 - l.width - 2);
  layer.setAlignmentMode(TextAlignmentMode::Center);
  l = layer.layout(&image);
  EXPECT_DOUBLE_EQ(l.x, std::floor((100 - l.width) / 2));
  // The baseline is counted up from the bottom edge: with ascent 11 and descent 3 it is (30 - 14)
  // / 2 + 3 = 11. The second term keeps a pixel below the descent when the bounds are too low for
  // the line.
  EXPECT_DOUBLE_EQ(l.baselineY, std::max(std::floor((30 - (l.ascent + l.descent)) / 2 + l.descent),
                                         l.descent + 1));
}

TEST_F(CenteredTextLayerTest, DrawsOnlyWithTextInWhiteByDefault) {
  VexmoraCenteredTextLayer layer;
  int redraws = 0;
  layer.setNeedsDisplayHandler([&] { ++redraws; });
  layer.setBounds(QRectF(0, 0, 200, 40));
  layer.setBounds(QRectF(0, 0, 200, 40));
  EXPECT_EQ(redraws, 1) << "only a real bounds change asks for a redraw";

  auto draw = [&] {
    // Clearing first means each count sees one drawing only.
    image.fill(Qt::transparent);
    QPainter p(&image);
    layer.drawInContext(p);
  };
  // Asking for both strong red and high alpha leaves out the transparent background and the soft
  // edges of the glyphs.
  auto countWhite = [&] {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qRed(image.pixel(x, y)) > 200 && qAlpha(image.pixel(x, y)) > 200;
    return n;
  };
  draw();
  EXPECT_EQ(countWhite(), 0);
  layer.setString(QStringLiteral("HHHH"));
  layer.setFontSize(20);
  draw();
  EXPECT_GT(countWhite(), 20);
}

TEST(CenteredContentRect, CentresTheLineHeight) {
  vex::test::ensureApplication();
  QFont font;
  font.setPixelSize(13);
  const QRectF r = vexmoraCenteredContentRectForBounds(QRectF(0, 0, 100, 60), font);
  EXPECT_LT(r.height(), 60);
  EXPECT_DOUBLE_EQ(r.top(), std::floor((60 - r.height()) / 2));
  // Bounds lower than the line come back unchanged instead of giving a negative top.
  EXPECT_EQ(vexmoraCenteredContentRectForBounds(QRectF(0, 0, 100, 5), font), QRectF(0, 0, 100, 5));
}

class InlineEditFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { vex::test::ensureApplication(); }
  // The fixture owns the field and the returned pointer is only borrowed; a second call destroys
  // the earlier field.
  VexmoraInlineEditField* make(const QString& value) {
    field = std::make_unique<VexmoraInlineEditField>(
        QRect(10, 10, 80, 24), value, [this](const QString& text) { commits << text; },
        [this] { ++cancels; });
    return field.get();
  }
  // Sending the event directly delivers it at once, without a shown window or real keyboard focus.
  static void focusOut(QWidget* w) {
    QFocusEvent event(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(w, &event);
  }
  std::unique_ptr<VexmoraInlineEditField> field;
  QStringList commits;
  int cancels = 0;
};

// Return finishes the edit, so the Enter and the focus loss that follow find nothing left to
// commit.
TEST_F(InlineEditFieldTest, ReturnThenFocusLossCommitsOnce) {
  auto* f = make(QStringLiteral("2"));
  EXPECT_EQ(f->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  QTest::keyClicks(f, QStringLiteral(".5"));
  QTest::keyClick(f, Qt::Key_Return);
  QTest::keyClick(f, Qt::Key_Enter);
  focusOut(f);
  EXPECT_EQ(commits, QStringList{QStringLiteral("2.5")});
  EXPECT_EQ(cancels, 0);
}

// Once cancelled, neither losing focus nor pressing Return may bring the typed 31 back as a
// commit.
TEST_F(InlineEditFieldTest, EscThenFocusLossOnlyCancels) {
  auto* f = make(QStringLiteral("3"));
  QTest::keyClicks(f, QStringLiteral("1"));
  QTest::keyClick(f, Qt::Key_Escape);
  focusOut(f);
  QTest::keyClick(f, Qt::Key_Return);
  EXPECT_TRUE(commits.isEmpty());
  EXPECT_EQ(cancels, 1);
}

// A focus loss counts as accepting only after typing has started the session. Before that the
// field stays open, which is why the same field can still take the 0 and commit 30.
TEST_F(InlineEditFieldTest, FocusLossBeforeTypingRunsNeitherAndTypingThenLeavingAccepts) {
  auto* f = make(QStringLiteral("3"));
  focusOut(f);
  EXPECT_TRUE(commits.isEmpty());
  EXPECT_EQ(cancels, 0);
  EXPECT_FALSE(f->finishing());

  QTest::keyClicks(f, QStringLiteral("0"));
  EXPECT_TRUE(f->editingSessionStarted());
  focusOut(f);
  EXPECT_EQ(commits, QStringList{QStringLiteral("30")});
}

// Both callbacks are empty functions here, and calling an empty std::function throws, so finishing
// has to test them first.
TEST_F(InlineEditFieldTest, FieldWithoutHandlersStillFinishes) {
  VexmoraInlineEditField bare(QRect(0, 0, 50, 20), QStringLiteral("x"), {}, {});
  QTest::keyClick(&bare, Qt::Key_Return);
  EXPECT_TRUE(bare.finishing());
  bare.finishAcceptingValue(false);
  EXPECT_TRUE(bare.needsPanelToBecomeKey());
}

}  // namespace

}  // namespace shared_text_widgets_test
