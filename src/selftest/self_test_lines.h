#pragma once
// The result lines of the diagnostics, byte for byte, with numbers always in
// the C locale (scripts parse them whatever the user's language). Plain logic.

#include <cstdint>
#include <string>
#include <string_view>

namespace vex::selftest {

inline constexpr std::string_view kLinePrefix = "[VexmoraSelfTest] ";

// printf into a string in the C locale.
std::string formatInCLocale(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline const char* okOrFailed(bool ok) { return ok ? "ok" : "failed"; }

// "[VexmoraSelfTest] <name>=ok|failed\n" for the tests whose line has no more.
std::string resultLine(std::string_view name, bool ok);
// "[VexmoraSelfTest] <name>=failed reason=<reason>\n".
std::string failedReasonLine(std::string_view name, std::string_view reason);

std::string helpLine(bool ok);
std::string helpWindowLine(bool ok, double width, double height, uint64_t textLength);
std::string hdrCaptureLine(bool ok, uint64_t width, uint64_t height, uint64_t bitsPerComponent, double headroom,
                           double screenPotential);

// The cancel family.
std::string overlayLine(bool visible, bool occluded, int64_t windowNumber);
std::string dumpLine(bool ok, std::string_view path);
std::string cancelLine(bool ok, uint64_t baselineBytes, uint64_t openBytes, uint64_t finalBytes,
                       uint64_t overlaysLeft);
std::string whiteboardMemoryLine(bool ok, bool configured, uint64_t baselineBytes, uint64_t openBytes,
                                 uint64_t finalBytes);
struct PerfFigures {
  uint64_t coldStartMs = 0;
  uint64_t baselineBytes = 0;
  uint64_t openBytes = 0;
  uint64_t finalBytes = 0;
  uint64_t settleMs = 0;
  bool ok = false;
};
// The five metric lines and the result, in their order.
std::string perfLines(const PerfFigures& figures);
std::string trayMemoryLine(bool ok, uint64_t baseBytes, uint64_t openBytes, uint64_t finalBytes);

// Desktop tools.
std::string desktopMemoryToolLine(std::string_view tool, bool ok, std::string_view route, uint64_t baselineBytes,
                                  uint64_t openBytes, uint64_t finalBytes);
std::string desktopVisualLine(std::string_view result, std::string_view tool, std::string_view output);

// The tray menu (the rest of the line is fixed text).
std::string trayLine(bool ok);
std::string selectionLine(bool ok, long kind, uint64_t length);

// Pins.
std::string markdownLine(bool ok);
struct MarkdownDetail {
  bool nativePins = false, markdownPin = false, imagePin = false, menus = false, interactions = false, ocr = false,
       render = false;
  std::string error;  // empty: "none"
};
std::string markdownDetailLine(const MarkdownDetail& detail);

std::string settingsWindowLine(bool ok, bool checkbox, bool destroyed);

}  // namespace vex::selftest
