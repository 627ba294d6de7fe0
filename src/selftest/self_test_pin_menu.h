#pragma once
// What a pin's context menu must hold, from the facts of the pin it belongs
// to: the first items follow the pin's content, the tail is the same on every
// pin, and no title may speak of the rendering machinery. Plain logic.

#include <string>
#include <vector>

namespace vex::selftest {

struct PinMenuFacts {
  int contentKind = 0;  // 0 image, 1 colour, 2 text, 3 file list
  bool hasSelectedText = false;
  bool editableStaticImage = false;
  int fileCount = 0;
  bool singleFileIsFolder = false;
  bool menuHasOpenWith = false;  // the menu offers "打开方式..." (it lists applications only when there are some)
};

// The titles in order, a separator written "-".
std::vector<std::string> expectedPinMenuTitles(const PinMenuFacts& facts);

// The actual titles equal the expected ones and none holds a forbidden fragment.
bool pinMenuTitlesPass(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

}  // namespace vex::selftest
