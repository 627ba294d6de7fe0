#pragma once
// Names a pin shows or records: the display-width cut of UTF-8 text (wide CJK
// characters count 2), the thumbnail's name, and the history type label of a
// pin's content. Plain std::string in UTF-8, no Qt.

#include <cstdint>
#include <string>

namespace vex::pins {

// Whole UTF-8 characters of text within a display width of maxWide * 2 half
// units, where a wide character counts 2; stops at the first invalid sequence.
std::string truncateUtf8(const std::string& text, int maxWide);
// A typed thumbnail name: trimmed of spaces, tabs and line breaks; empty gives
// the default; anything else but the default is cut to a width of 16.
std::string normalizeThumbnailName(const std::string& typed, const std::string& defaultName);

// What the history calls a pin's entry.
struct PinLabelInput {
  bool hasContent = false;
  int kind = 0;           // PinContentKind
  int64_t fileCount = 0;  // kind 3
  std::string firstPath;  // kind 3, the only file's path
  bool firstIsDirectory = false;  // its URL names a directory, or its only size is -1
};
std::string historyTypeLabelForPinContent(const PinLabelInput& input);

}  // namespace vex::pins
