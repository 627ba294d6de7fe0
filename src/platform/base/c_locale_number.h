#pragma once
// Numbers written to or read from files, JSON, URLs, property lists and logs
// always use the C locale: Qt sets the C library's locale from the environment,
// so printf("%f") and strtod would write and expect a comma under de_DE.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex::platform {

// Shortest text that reads back to the same double ("1.5", "-0.25", "3").
std::string formatDouble(double value);
// Fixed number of decimals, as printf("%.*f") would in the C locale.
std::string formatDoubleFixed(double value, int decimals);
std::string formatInteger(int64_t value);

// The whole text must be one number; leading/trailing spaces are not accepted.
std::optional<double> parseDouble(std::string_view text);
std::optional<int64_t> parseInteger(std::string_view text);

}  // namespace vex::platform
