#pragma once
// The user guide's eight sections: a Chinese title, the Chinese text and a
// separate English text of each.

#include <cstddef>

namespace vex::app {

struct HelpSection {
  const char* title;    // Chinese; the English title comes from the UI-text table
  const char* chinese;
  const char* english;
};

inline constexpr std::size_t kHelpSectionCount = 8;
const HelpSection& helpSection(std::size_t index);

}  // namespace vex::app
