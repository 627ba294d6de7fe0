/*
 * Wraps to_chars and from_chars, which ignore the locale, over stack buffers. The parsers accept a
 * number only when it uses up the whole text.
 */
#include "platform/base/c_locale_number.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vex::platform {

std::string formatDouble(double value) {
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc()) return "0";
  return std::string(buffer.data(), end);
}

std::string formatDoubleFixed(double value, int decimals) {
  // The largest double has 309 digits before the point, so about 200 decimals still fit beside it;
  // a longer result falls back to the shortest form.
  std::array<char, 512> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed, decimals < 0 ? 0 : decimals);
  if (ec != std::errc()) return formatDouble(value);
  return std::string(buffer.data(), end);
}

std::string formatInteger(int64_t value) {
  // An int64_t needs at most 20 characters, sign included, so the conversion cannot run out of
  // room.
  std::array<char, 32> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  (void)ec;
  return std::string(buffer.data(), end);
}

std::optional<double> parseDouble(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars refuses a leading '+', which the files we read may carry.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1.5x" stops at the x, short of the end, and gives none; so does "1e999", which is out of
  // range.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int64_t> parseInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace vex::platform
