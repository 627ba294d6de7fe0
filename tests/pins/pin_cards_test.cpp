// Cards: the bitmap scale caps and the colour card's layout.
#include "pins/pin_cards.h"

#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

using namespace vex::pins;

namespace {

TEST(PinCards, ScaleIsCappedAndNeverBelowOne) {
  const struct {
    double w, h, requested;
    std::optional<double> scale;
  } cases[] = {{560, 444, 2, 2.0},     {560, 444, 5, 3.0},       {560, 444, 0.5, 1.0}, {0, 10, 1, std::nullopt},
               {40000, 10, 1, std::nullopt}, {20000, 2, 2, 1.6384}, {8000, 8000, 2, std::nullopt}};
  for (const auto& c : cases) {
    const auto s = cardScale(c.w, c.h, c.requested);
    ASSERT_EQ(s.has_value(), c.scale.has_value()) << c.w << "x" << c.h;
    if (s) {
      EXPECT_NEAR(*s, *c.scale, 1e-9) << c.w << "x" << c.h;
    }
  }
}

TEST(PinCards, ColourCardShowsTheSwatchAndTheRowsOnItsBackground) {
  vex::test::ensureApplication();
  const auto content = classifyPinText(QStringLiteral("#3366CC"));
  ASSERT_TRUE(content);
  ASSERT_EQ(content->kind, kPinContentColor);
  const QImage card = renderColorPinCard(*content, 1);
  ASSERT_EQ(card.size(), QSize(560, 156 + 32 * content->colorRows.size()));
  EXPECT_EQ(card.pixel(5, 5), qRgb(247, 248, 251));         // background
  EXPECT_EQ(card.pixel(280, 72), qRgb(0x33, 0x66, 0xcc));   // swatch centre
  EXPECT_EQ(card.pixel(500, 120 + 16), qRgb(239, 241, 245));  // the first row's band
  EXPECT_EQ(renderColorPinCard(*content, 2).size(), card.size() * 2);
  VexmoraPinContentData text;
  text.kind = kPinContentText;
  EXPECT_TRUE(renderColorPinCard(text, 1).isNull());
}

}  // namespace
