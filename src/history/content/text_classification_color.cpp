#include "history/content/text_classification.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vex::history {

namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

double clampUnit(double v) { return std::clamp(v, 0.0, 1.0); }

bool inUnit(double v) { return v >= 0.0 && v <= 1.0; }

// printf-style pieces in the C locale: std::to_chars never looks at the
// process locale, and with a precision it matches %.*f / %.*g exactly.
void appendFixed(std::string& out, double value, int decimals) {
  char buffer[512];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                 decimals);
  if (ec == std::errc()) out.append(buffer, end);
}

void appendGeneral(std::string& out, double value, int precision) {
  char buffer[128];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::general, precision);
  if (ec == std::errc()) out.append(buffer, end);
}

void appendHexByte(std::string& out, int byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  out.push_back(kDigits[(byte >> 4) & 0xF]);
  out.push_back(kDigits[byte & 0xF]);
}

int toByte(double component) { return static_cast<int>(std::round(clampUnit(component) * 255.0)); }

double labF(double t) {
  return t > 216.0 / 24389.0 ? std::cbrt(t) : (903.2962962962963 * t + 16.0) / 116.0;
}

double linearise(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }

Rgb fromHueChroma(double hueDegrees, double chroma, double m) {
  double h = std::fmod(hueDegrees, 360.0);
  if (h < 0) h += 360.0;
  h /= 60.0;
  double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  Rgb rgb;
  if (h < 1) rgb = {chroma, x, 0};
  else if (h < 2) rgb = {x, chroma, 0};
  else if (h < 3) rgb = {0, chroma, x};
  else if (h < 4) rgb = {0, x, chroma};
  else if (h < 5) rgb = {x, 0, chroma};
  else rgb = {chroma, 0, x};
  rgb.red += m;
  rgb.green += m;
  rgb.blue += m;
  return rgb;
}

std::optional<double> parseHue(std::string_view piece) {
  auto n = parseColorNumber(piece);
  if (!n || n->percent) return std::nullopt;
  return n->value;
}

std::optional<double> parseRgbChannel(std::string_view piece) {
  auto n = parseColorNumber(piece);
  if (!n) return std::nullopt;
  double v = n->percent ? n->value / 100.0 : n->value / 255.0;
  if (!inUnit(v)) return std::nullopt;
  return v;
}

}  // namespace

bool isColorWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view trimWhiteSpace(std::string_view text) {
  while (!text.empty() && isColorWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isColorWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<PinColor> parseColorText(std::string_view text) {
  if (text.size() > 256) return std::nullopt;
  std::string_view trimmed = trimWhiteSpace(text);
  if (trimmed.empty()) return std::nullopt;
  if (auto hex = parseHexColor(trimmed)) return hex;
  return parseColorFunction(trimmed);
}

std::optional<PinColor> parseHexColor(std::string_view t) {
  std::string_view digits;
  if (!t.empty() && t.front() == '#') {
    digits = t.substr(1);
  } else if (t.size() >= 3 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    digits = t.substr(2);
  } else if (t.size() == 6 || t.size() == 8) {
    digits = t;
  } else {
    return std::nullopt;
  }
  const size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), isHexDigit)) return std::nullopt;
  int bytes[4] = {0, 0, 0, 255};
  if (n == 6 || n == 8) {
    for (size_t i = 0; i < n / 2; ++i) bytes[i] = hexValue(digits[2 * i]) * 16 + hexValue(digits[2 * i + 1]);
  } else {
    for (size_t i = 0; i < n; ++i) bytes[i] = 17 * hexValue(digits[i]);
  }
  return PinColor{bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0, bytes[3] / 255.0};
}

std::optional<ColorFunctionParts> splitColorFunction(std::string_view t) {
  const size_t open = t.find('(');
  if (open == std::string_view::npos || t.empty() || t.back() != ')') return std::nullopt;
  if (t.find('(', open + 1) != std::string_view::npos) return std::nullopt;
  if (t.find(')', open + 1) != t.size() - 1) return std::nullopt;
  std::string_view rawName = trimWhiteSpace(t.substr(0, open));
  if (rawName.empty()) return std::nullopt;
  ColorFunctionParts parts;
  parts.name.reserve(rawName.size());
  for (char c : rawName) parts.name.push_back(lowerAscii(c));
  auto arguments = splitColorArguments(t.substr(open + 1, t.size() - open - 2));
  if (!arguments) return std::nullopt;
  parts.arguments = std::move(*arguments);
  return parts;
}

std::optional<std::vector<std::string>> splitColorArguments(std::string_view text) {
  std::vector<std::string> pieces;
  if (text.find(',') != std::string_view::npos) {
    size_t start = 0;
    while (true) {
      const size_t comma = text.find(',', start);
      std::string_view piece =
          trimWhiteSpace(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                            : comma - start));
      if (comma == std::string_view::npos) {
        if (!piece.empty()) pieces.emplace_back(piece);  // an empty last piece is dropped
        break;
      }
      if (piece.empty()) return std::nullopt;  // leading comma or two in a row
      pieces.emplace_back(piece);
      start = comma + 1;
    }
  } else {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || isColorWhiteSpace(text[i]) || text[i] == '/') {
        std::string_view piece = trimWhiteSpace(text.substr(start, i - start));
        if (!piece.empty()) pieces.emplace_back(piece);
        start = i + 1;
      }
    }
  }
  if (pieces.empty()) return std::nullopt;
  return pieces;
}

std::optional<ColorNumber> parseColorNumber(std::string_view piece) {
  ColorNumber result;
  std::string_view t = trimWhiteSpace(piece);
  if (t.empty()) return std::nullopt;
  if (t.back() == '%') {
    t = trimWhiteSpace(t.substr(0, t.size() - 1));
    if (t.empty()) return std::nullopt;
    result.percent = true;
  }
  size_t i = 0;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') {
    negative = t[i] == '-';
    ++i;
  }
  double integerPart = 0;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    integerPart = integerPart * 10 + (t[i] - '0');
    if (integerPart > 1e12) return std::nullopt;
    ++digits;
    ++i;
  }
  double fraction = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    double fractionDigits = 0;
    double divisor = 1;
    size_t used = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      if (used < 9) {  // further digits are accepted and ignored
        fractionDigits = fractionDigits * 10 + (t[i] - '0');
        divisor *= 10;
        ++used;
      }
      ++digits;
      ++i;
    }
    fraction = fractionDigits / divisor;
  }
  if (digits == 0 || i != t.size()) return std::nullopt;
  double value = integerPart + fraction;
  result.value = negative ? -value : value;
  if (!std::isfinite(result.value)) return std::nullopt;
  return result;
}

std::optional<double> parseUnitComponent(std::string_view piece) {
  auto n = parseColorNumber(piece);
  if (!n) return std::nullopt;
  double v = n->percent ? n->value / 100.0 : n->value;
  if (!inUnit(v)) return std::nullopt;
  return v;
}

Rgb hslToRgb(double hue, double s, double l) {
  double chroma = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
  return fromHueChroma(hue, chroma, l - chroma / 2.0);
}

Rgb hsvToRgb(double hue, double s, double v) {
  double chroma = v * s;
  return fromHueChroma(hue, chroma, v - chroma);
}

std::optional<PinColor> parseColorFunction(std::string_view trimmed) {
  auto parts = splitColorFunction(trimmed);
  if (!parts) return std::nullopt;
  const std::string& name = parts->name;
  const auto& a = parts->arguments;
  PinColor color;
  auto alphaAt = [&](size_t index) -> bool {
    auto alpha = parseUnitComponent(a[index]);
    if (!alpha) return false;
    color.alpha = *alpha;
    return true;
  };

  if (name == "rgb" || name == "rgba") {
    const bool withAlpha = name == "rgba";
    if (a.size() != (withAlpha ? 4u : 3u)) return std::nullopt;
    auto r = parseRgbChannel(a[0]);
    auto g = parseRgbChannel(a[1]);
    auto b = parseRgbChannel(a[2]);
    if (!r || !g || !b) return std::nullopt;
    color = PinColor{*r, *g, *b, 1.0};
    if (withAlpha && !alphaAt(3)) return std::nullopt;
  } else if (name == "hsl" || name == "hsla" || name == "hsv" || name == "hsb" ||
             name == "hsva" || name == "hsba") {
    const bool withAlpha = name.size() == 4;
    if (a.size() != (withAlpha ? 4u : 3u)) return std::nullopt;
    auto h = parseHue(a[0]);
    auto s = parseUnitComponent(a[1]);
    auto third = parseUnitComponent(a[2]);
    if (!h || !s || !third) return std::nullopt;
    Rgb rgb = name.compare(0, 3, "hsl") == 0 ? hslToRgb(*h, *s, *third) : hsvToRgb(*h, *s, *third);
    color = PinColor{rgb.red, rgb.green, rgb.blue, 1.0};
    if (withAlpha && !alphaAt(3)) return std::nullopt;
  } else if (name == "cmyk" || name == "cmyka") {
    const bool withAlpha = name == "cmyka";
    if (a.size() != (withAlpha ? 5u : 4u)) return std::nullopt;
    double v[4];
    for (size_t i = 0; i < 4; ++i) {
      auto c = parseUnitComponent(a[i]);
      if (!c) return std::nullopt;
      v[i] = *c;
    }
    color = PinColor{(1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]), (1 - v[2]) * (1 - v[3]), 1.0};
    if (withAlpha && !alphaAt(4)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  color.red = clampUnit(color.red);
  color.green = clampUnit(color.green);
  color.blue = clampUnit(color.blue);
  color.alpha = clampUnit(color.alpha);
  return color;
}

std::array<ColorValueRow, 9> formatColorRows(const PinColor& color) {
  const double r = color.red, g = color.green, b = color.blue, a = color.alpha;
  const int r8 = toByte(r), g8 = toByte(g), b8 = toByte(b), a8 = toByte(a);
  const double maxC = std::max({r, g, b});
  const double minC = std::min({r, g, b});
  const double delta = maxC - minC;

  double hue = 0;
  if (delta > 1e-12) {
    if (r == maxC) hue = 60.0 * std::fmod((g - b) / delta, 6.0);
    else if (g == maxC) hue = 60.0 * ((b - r) / delta + 2.0);
    else hue = 60.0 * ((r - g) / delta + 4.0);
    if (hue < 0) hue += 360.0;
  }
  const double lightness = (maxC + minC) / 2.0;
  const double hslSaturation = delta <= 1e-12 ? 0.0 : delta / (1.0 - std::fabs(2.0 * lightness - 1.0));
  const double value = maxC;
  const double hsbSaturation = maxC <= 1e-12 ? 0.0 : delta / maxC;
  const double k = 1.0 - maxC;
  double c = 0, m = 0, y = 0;
  if (k < 0.999999999999) {
    c = (1 - r - k) / (1 - k);
    m = (1 - g - k) / (1 - k);
    y = (1 - b - k) / (1 - k);
  }
  const double lr = linearise(r), lg = linearise(g), lb = linearise(b);
  const double X = 0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb;
  const double Y = 0.2126729 * lr + 0.7151522 * lg + 0.0721750 * lb;
  const double Z = 0.0193339 * lr + 0.1191920 * lg + 0.9503041 * lb;
  const double fx = labF(X / 0.95047), fy = labF(Y), fz = labF(Z / 1.08883);
  const double labL = 116.0 * fy - 16.0, labA = 500.0 * (fx - fy), labB = 200.0 * (fy - fz);

  auto ints = [](std::initializer_list<int> values) {
    std::string s;
    bool first = true;
    for (int v : values) {
      if (!first) s += ", ";
      s += std::to_string(v);  // integers carry no locale-dependent separator
      first = false;
    }
    return s;
  };
  auto hexOf = [](std::initializer_list<int> values) {
    std::string s = "#";
    for (int v : values) appendHexByte(s, v);
    return s;
  };
  auto hueTriple = [](const char* name, double h, double s, double third, const double* alpha) {
    std::string out = name;
    out += "(";
    appendFixed(out, h, 1);
    out += ", ";
    appendFixed(out, s * 100.0, 1);
    out += "%, ";
    appendFixed(out, third * 100.0, 1);
    out += "%";
    if (alpha) {
      out += ", ";
      appendGeneral(out, *alpha, 3);
    }
    out += ")";
    return out;
  };

  std::array<ColorValueRow, 9> rows;
  rows[0] = {"HEX", hexOf({r8, g8, b8})};
  rows[1] = {"HEXA", hexOf({r8, g8, b8, a8})};
  rows[2] = {"RGB", "rgb(" + ints({r8, g8, b8}) + ")"};
  std::string rgba = "rgba(" + ints({r8, g8, b8}) + ", ";
  appendGeneral(rgba, a, 3);
  rows[3] = {"RGBA", rgba + ")"};
  rows[4] = {"HSL", hueTriple("hsl", hue, hslSaturation, lightness, nullptr)};
  rows[5] = {"HSLA", hueTriple("hsla", hue, hslSaturation, lightness, &a)};
  rows[6] = {"HSB", hueTriple("hsb", hue, hsbSaturation, value, nullptr)};
  std::string cmyk = "cmyk(";
  const double cmykValues[4] = {c, m, y, k};
  for (int i = 0; i < 4; ++i) {
    if (i) cmyk += ", ";
    appendFixed(cmyk, cmykValues[i] * 100.0, 1);
    cmyk += "%";
  }
  rows[7] = {"CMYK", cmyk + ")"};
  std::string lab = "lab(D65 ";
  appendFixed(lab, labL, 2);
  lab += ", ";
  appendFixed(lab, labA, 2);
  lab += ", ";
  appendFixed(lab, labB, 2);
  rows[8] = {"Lab", lab + ")"};
  return rows;
}

}  // namespace vex::history
