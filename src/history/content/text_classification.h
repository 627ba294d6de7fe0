#pragma once
// What a pinned text is: one colour (shown as a colour card with nine value
// rows) or a text rendered as Markdown, code or a LaTeX formula. Pure
// functions over UTF-8 bytes: no state, no locale, callable on any thread.
// Every length and position here is in bytes.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::history {

// Components 0..1 in sRGB as written; alpha 1 unless the text gives one.
struct PinColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

enum TextRenderMode : int {
  kTextRenderMarkdown = 0,
  kTextRenderCode = 1,
  kTextRenderInlineMath = 2,
  kTextRenderDisplayMath = 3,
};

struct ColorValueRow {
  std::string name;
  std::string value;
};

struct ColorFunctionParts {
  std::string name;  // trimmed, lower-cased
  std::vector<std::string> arguments;
};

struct ColorNumber {
  double value = 0;
  bool percent = false;
};

struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
};

struct MathBody {
  bool display = false;
  std::string body;
};

struct TextRenderChoice {
  TextRenderMode mode = kTextRenderMarkdown;
  std::string renderText;
};

// White space is exactly space, tab, line feed, form feed and carriage return.
bool isColorWhiteSpace(char c);
std::string_view trimWhiteSpace(std::string_view text);

// Colours.
std::optional<PinColor> parseColorText(std::string_view text);
std::optional<PinColor> parseHexColor(std::string_view trimmed);
std::optional<PinColor> parseColorFunction(std::string_view trimmed);
std::optional<ColorFunctionParts> splitColorFunction(std::string_view trimmed);
std::optional<std::vector<std::string>> splitColorArguments(std::string_view arguments);
std::optional<ColorNumber> parseColorNumber(std::string_view piece);
std::optional<double> parseUnitComponent(std::string_view piece);
Rgb hslToRgb(double hueDegrees, double saturation, double lightness);
Rgb hsvToRgb(double hueDegrees, double saturation, double value);

// HEX, HEXA, RGB, RGBA, HSL, HSLA, HSB, CMYK, Lab, formatted in the C locale.
std::array<ColorValueRow, 9> formatColorRows(const PinColor& color);

// Render mode of a non-colour text and the exact text handed to the renderer.
TextRenderChoice detectTextRenderMode(std::string_view text);
std::optional<MathBody> extractMathBody(std::string_view text);
bool looksLikeCode(std::string_view text);
bool looksLikeBareLatex(std::string_view text);
bool looksLikeBase64(std::string_view text);
bool hasMarkdownMarkers(std::string_view text);

}  // namespace vex::history
