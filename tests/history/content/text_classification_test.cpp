/*
 * Runs the colour, math, code and Markdown classifiers over tables of literal inputs and compares
 * each result with the row's expected value. Colour text is parsed into red, green, blue and alpha
 * between 0 and 1, and a separate test formats such a colour into nine display rows. The text
 * tests go from the whole decision, which mode a text is rendered in and what is left to render,
 * down to the helpers that score code or spot Base64 and Markdown marks. Only the colour row test
 * needs a fixture, because it changes the process-wide locale.
 */
#include "history/content/text_classification.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace text_classification_test {

using namespace vex::history;

namespace {

// A rejected text needs only its first two values: the channels default to 0 and are not compared
// when isColor is false.
struct ColorCase {
  const char* text;
  bool isColor;
  double r = 0, g = 0, b = 0, a = 0;
};

// The rows pin limits that are easy to loosen by accident. Without a prefix, six digits are
// needed, so "fff" fails while "#fff" passes. A slash alpha is taken by rgba but refused by rgb.
// For hsl(120, 50%, 50%) the chroma is (1 - |2 x 0.5 - 1|) x 0.5 = 0.5, which puts green at 0.5 +
// 0.25 = 0.75 and the other two at 0.25.
TEST(ColorParsing, HexAndFunctions) {
  const ColorCase cases[] = {
      {"#fff", true, 1, 1, 1, 1},
      {"#FFFF", true, 1, 1, 1, 1},
      {"ff8800", true, 1, 136 / 255.0, 0, 1},
      {"0xff8800", true, 1, 136 / 255.0, 0, 1},
      {"0XFF8800", true, 1, 136 / 255.0, 0, 1},
      {"  #11223344 \n", true, 0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 0x44 / 255.0},
      {"123456", true, 0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1},
      {"fff", false},
      {"#ff88f", false},
      {"#ggg", false},
      {"0x", false},
      {"", false},
      {"   ", false},
      {"rgb(255, 0, 0)", true, 1, 0, 0, 1},
      {"RGB(255,0,0)", true, 1, 0, 0, 1},
      {"rgb (255 0 0)", true, 1, 0, 0, 1},
      {"rgb(100%, 0%, 0%)", true, 1, 0, 0, 1},
      {"rgb(256, 0, 0)", false},
      {"rgb(-1, 0, 0)", false},
      {"rgb(255 0 0 / 50%)", false},
      {"rgba(255 0 0 / 50%)", true, 1, 0, 0, 0.5},
      {"rgba(255, 0, 0, 0.25)", true, 1, 0, 0, 0.25},
      {"rgb(1, 2, 3,)", true, 1 / 255.0, 2 / 255.0, 3 / 255.0, 1},
      {"rgb(1,,2,3)", false},
      {"rgb(,1,2,3)", false},
      {"rgb()", false},
      {"rgb(1, 2, 3", false},
      {"rgb((1, 2, 3)", false},
      {"rgb(1, 2) 3)", false},
      {"(1, 2, 3)", false},
      {"rgb(1e2, 0, 0)", false},
      {"rgb(0x10, 0, 0)", false},
      {"rgb(+5., .5, 0)", true, 5 / 255.0, 0.5 / 255.0, 0, 1},
      {"rgb(., 0, 0)", false},
      {"rgb(+, 0, 0)", false},
      {"rgb(1 2, 0, 0)", false},
      {"rgb(1000000000001, 0, 0)", false},
      {"hsl(120, 50%, 50%)", true, 0.25, 0.75, 0.25, 1},
      {"hsl(120, 0.5, 0.5)", true, 0.25, 0.75, 0.25, 1},
      {"hsl(120, 50, 50)", false},
      {"hsl(120%, 50%, 50%)", false},
      {"hsl(-240, 100%, 50%)", true, 0, 1, 0, 1},
      {"hsla(0, 100%, 50%, 50%)", true, 1, 0, 0, 0.5},
      {"hsv(240, 100%, 100%)", true, 0, 0, 1, 1},
      {"hsb(60, 1, 1)", true, 1, 1, 0, 1},
      {"hsba(0, 0, 1, 0.5)", true, 1, 1, 1, 0.5},
      {"cmyk(0, 100%, 100%, 0)", true, 1, 0, 0, 1},
      {"cmyka(0, 0, 0, 1, 0.5)", true, 0, 0, 0, 0.5},
      {"cmyk(0, 0, 0)", false},
      {"lab(50, 0, 0)", false},
  };
  for (const auto& c : cases) {
    auto color = parseColorText(c.text);
    // Stops the test at the first wrong verdict, so the channel checks below never run on a row
    // that should have been rejected.
    ASSERT_EQ(color.has_value(), c.isColor) << c.text;
    if (!color) continue;
    EXPECT_NEAR(color->red, c.r, 1e-9) << c.text;
    EXPECT_NEAR(color->green, c.g, 1e-9) << c.text;
    EXPECT_NEAR(color->blue, c.b, 1e-9) << c.text;
    EXPECT_NEAR(color->alpha, c.a, 1e-9) << c.text;
  }
  // Both texts trim to the same "#fff", so the limit has to apply to the raw bytes: 250 + 4 + 3 =
  // 257 is refused and 249 + 4 + 3 = 256 is accepted.
  EXPECT_FALSE(parseColorText(std::string(250, ' ') + "#fff   "));  // 257 bytes
  EXPECT_TRUE(parseColorText(std::string(249, ' ') + "#fff   "));   // 256 bytes
}

TEST(ColorParsing, NumberPieces) {
  auto n = parseColorNumber(" 12.1234567891234 % ");
  ASSERT_TRUE(n);
  EXPECT_TRUE(n->percent);
  // The digits after the ninth would add about 1.2e-10, far more than the 1e-12 tolerance, so
  // using them would fail here.
  EXPECT_NEAR(n->value, 12.123456789, 1e-12);  // nine fraction digits used
  EXPECT_FALSE(parseColorNumber("%"));
  EXPECT_FALSE(parseColorNumber(" % "));
  EXPECT_EQ(parseColorNumber("-.5")->value, -0.5);
  // The largest magnitude, 10^12, is itself allowed; one more is refused.
  EXPECT_TRUE(parseColorNumber("1000000000000"));
  EXPECT_FALSE(parseColorNumber("1000000000001"));
  EXPECT_FALSE(parseUnitComponent("101%"));
  EXPECT_EQ(*parseUnitComponent("100%"), 1.0);
}

// Switches to a locale that writes decimals with a comma, so that a formatter following the locale
// would give "100,0%" and fail.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      // setlocale returns null and changes nothing when a locale is not installed, so the next
      // name is tried. With none of the three installed the test still runs, in the locale already
      // set.
      if (std::setlocale(LC_ALL, name)) break;
    }
  }
  // The locale belongs to the whole process, so later tests would inherit the comma without this.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// The expected bytes are rounded to nearest: 0.25 x 255 = 63.75 gives 64 (40 in hex), 0.5 x 255 =
// 127.5 gives 128 (80), and alpha 0.123456 x 255 = 31.48 gives 31 (1F). As a decimal, alpha keeps
// three places at most and no trailing zeros.
TEST_F(CommaLocale, ColorRowsUseTheCLocale) {
  struct RowsCase {
    PinColor color;
    // In the order of the names array below; a null entry leaves that row's value unchecked,
    // though its name is still compared.
    const char* rows[9];
  } cases[] = {
      {{1, 0, 0, 1},
       {"#FF0000", "#FF0000FF", "rgb(255, 0, 0)", "rgba(255, 0, 0, 1)", "hsl(0.0, 100.0%, 50.0%)",
        "hsla(0.0, 100.0%, 50.0%, 1)", "hsb(0.0, 100.0%, 100.0%)",
        "cmyk(0.0%, 100.0%, 100.0%, 0.0%)", "lab(D65 53.24, 80.09, 67.20)"}},
      {{1, 1, 1, 0.5},
       {"#FFFFFF", "#FFFFFF80", "rgb(255, 255, 255)", "rgba(255, 255, 255, 0.5)",
        "hsl(0.0, 0.0%, 100.0%)", "hsla(0.0, 0.0%, 100.0%, 0.5)", "hsb(0.0, 0.0%, 100.0%)",
        "cmyk(0.0%, 0.0%, 0.0%, 0.0%)", "lab(D65 100.00, -0.00, 0.00)"}},
      {{0, 0, 0, 1},
       {"#000000", "#000000FF", "rgb(0, 0, 0)", "rgba(0, 0, 0, 1)", "hsl(0.0, 0.0%, 0.0%)",
        "hsla(0.0, 0.0%, 0.0%, 1)", "hsb(0.0, 0.0%, 0.0%)", "cmyk(0.0%, 0.0%, 0.0%, 100.0%)",
        "lab(D65 0.00, 0.00, 0.00)"}},
      {{0.25, 0.75, 0.25, 0.123456},
       {"#40BF40", "#40BF401F", "rgb(64, 191, 64)", "rgba(64, 191, 64, 0.123)",
        "hsl(120.0, 50.0%, 50.0%)", "hsla(120.0, 50.0%, 50.0%, 0.123)", "hsb(120.0, 66.7%, 75.0%)",
        "cmyk(66.7%, 0.0%, 66.7%, 25.0%)", nullptr}},
  };
  const char* names[9] = {"HEX", "HEXA", "RGB", "RGBA", "HSL", "HSLA", "HSB", "CMYK", "Lab"};
  for (const auto& c : cases) {
    auto rows = formatColorRows(c.color);
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(rows[i].name, names[i]);
      if (c.rows[i]) {
        EXPECT_EQ(rows[i].value, c.rows[i]) << i;
      }
    }
  }
}

struct ModeCase {
  const char* text;
  TextRenderMode mode;
  const char* render;  // nullptr: the text unchanged
};

// Delimited math loses its delimiters and the spaces inside them, but an empty body such as "$$
// $$" stays Markdown. Undelimited commands keep their backslashes and lose only outer spaces.
// Markdown marks or a link next to a command keep the text Markdown, as in "- item \frac{1}{2}".
TEST(TextRenderMode, Classification) {
  const char* cProgram =
      "#include <stdio.h>\nint main(void) {\n    printf(\"hi\");\n    return 0;\n}";
  const ModeCase cases[] = {
      {"$x^2$", kTextRenderInlineMath, "x^2"},
      {"$$\\frac{a}{b}$$", kTextRenderDisplayMath, "\\frac{a}{b}"},
      {"  \\(a+b\\)\n", kTextRenderInlineMath, "a+b"},
      {"\\[ a+b \\]", kTextRenderDisplayMath, "a+b"},
      {"$$   $$", kTextRenderMarkdown, nullptr},
      {"$5", kTextRenderMarkdown, nullptr},
      {"$10", kTextRenderMarkdown, nullptr},
      {"$$a$$b$$", kTextRenderMarkdown, nullptr},
      {"\\frac{1}{2}", kTextRenderDisplayMath, "\\frac{1}{2}"},
      {" \\alpha ", kTextRenderDisplayMath, "\\alpha"},
      {"\\sum_{i=1}^n i", kTextRenderDisplayMath, "\\sum_{i=1}^n i"},
      {"\\lim \t {x}", kTextRenderDisplayMath, "\\lim \t {x}"},
      {"\\begin{pmatrix}1\\end{pmatrix}", kTextRenderDisplayMath, "\\begin{pmatrix}1\\end{pmatrix}"},
      {"\\begin{foo}1\\end{foo}", kTextRenderMarkdown, nullptr},
      {"\\alphabet", kTextRenderMarkdown, nullptr},
      {"\\alpha+1", kTextRenderMarkdown, nullptr},
      {"x = \\alpha + 1", kTextRenderMarkdown, nullptr},
      {"\\alphabet \\beta", kTextRenderDisplayMath, "\\alphabet \\beta"},
      {"**bold** \\frac{1}{2}", kTextRenderMarkdown, nullptr},
      {"see https://x.org \\frac{1}{2}", kTextRenderMarkdown, nullptr},
      {"C:\\frac{1}{2}", kTextRenderMarkdown, nullptr},
      {"- item \\frac{1}{2}", kTextRenderMarkdown, nullptr},
      {"\\frac{1}{2}`", kTextRenderMarkdown, nullptr},
      {cProgram, kTextRenderCode, nullptr},
      {"int main() {\n    return 0;\n}", kTextRenderMarkdown, nullptr},
      {"return x; ;", kTextRenderMarkdown, nullptr},
      {"   ", kTextRenderMarkdown, nullptr},
      {"hello world", kTextRenderMarkdown, nullptr},
  };
  for (const auto& c : cases) {
    auto choice = detectTextRenderMode(c.text);
    EXPECT_EQ(choice.mode, c.mode) << c.text;
    // Unchanged means the whole input with its outer spaces: three spaces must come back as three
    // spaces.
    EXPECT_EQ(choice.renderText, c.render ? c.render : c.text) << c.text;
  }
}

TEST(TextRenderMode, CodeScore) {
  // 11 bytes is never code whatever it holds.
  // Two semicolons (2) + four brackets (2) + three lines (1) = 5.
  EXPECT_FALSE(looksLikeCode("a;\nb;\n{[]}x"));
  // The same marks as the line above plus one letter, which makes 12 bytes, so only the length
  // changes the verdict.
  EXPECT_TRUE(looksLikeCode("a;\nb;\n{[]}xy"));
  EXPECT_FALSE(looksLikeCode("a;\nb;\n{[]xy"));  // three brackets: 4
  // Each keyword counts once, found in the lower-cased text.
  EXPECT_TRUE(looksLikeCode("IMPORT x FROM y; CLASS z"));  // import, from, class
  // At 20 bytes this is long enough to be scored; it fails because the repeats add nothing.
  EXPECT_FALSE(looksLikeCode("import import import"));
}

TEST(TextRenderMode, Helpers) {
  EXPECT_TRUE(looksLikeBase64("QUJDRA=="));
  EXPECT_TRUE(looksLikeBase64("QUJDREU="));
  EXPECT_FALSE(looksLikeBase64("QUJDREVG"));   // no padding
  EXPECT_FALSE(looksLikeBase64("QUJ=REU="));   // '=' inside
  EXPECT_FALSE(looksLikeBase64("QUJ="));       // too short
  // The standard signs + and / and the URL-safe - and _ are accepted, even mixed in one text.
  EXPECT_TRUE(looksLikeBase64("a-_b+/c="));
  // A marker counts on a later line too, and after leading spaces.
  EXPECT_TRUE(hasMarkdownMarkers("x\n  > quote"));
  EXPECT_TRUE(hasMarkdownMarkers("[a](b)"));
  // A line break after # does not make a heading; the title has to be on the same line.
  EXPECT_FALSE(hasMarkdownMarkers("#\nno"));
  EXPECT_FALSE(hasMarkdownMarkers("[a] (b)"));
  // Indentation: a tab counts 4, two spaces then a tab jump from 2 to 6.
  EXPECT_TRUE(looksLikeCode("\tx;\n\ty;\nzzzz"));     // 2 indented + 2 semicolons + 3 lines
  // Neither line counts as indented when the tab lands on 6, which leaves two semicolons and the
  // point for three lines: too little.
  EXPECT_FALSE(looksLikeCode("  \tx;\n  \ty;\nzzzz"));
}

}  // namespace

}  // namespace text_classification_test
