#pragma once
// The font picker's list: the system-default entry (empty string) first, the
// current family, then installed families fetched ten at a time as the list
// scrolls; the five visible rows and the wheel and click rules.

#include <cstdint>
#include <string>
#include <vector>

namespace vex::toolbar {

inline constexpr int kFontPickerRows = 5;
inline constexpr double kFontPickerRowHeight = 28;
inline constexpr double kFontPickerWidth = 150;
inline constexpr double kFontPickerHeight = 140;

struct FontPickerList {
  std::vector<std::string> families;  // "" is the system font
  int64_t scrollOffset = 0;
  bool exhausted = false;

  // Adds the next batch from the installed families, in the order given.
  void loadNextBatch(const std::vector<std::string>& available, const std::string& currentFamily);
  // One wheel event (negative delta: one row down, loading more first when
  // the end is in view).
  void scroll(double deltaY, const std::vector<std::string>& available, const std::string& currentFamily);
  // The entry index under a point `yBelowTop` of a view `height` tall; -1 for
  // none.
  int64_t indexAtPoint(double yBelowTop) const;
  // The row is marked as the current family.
  bool isCurrent(int64_t index, const std::string& currentFamily) const;
};

}  // namespace vex::toolbar
