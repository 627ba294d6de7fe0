/*
 * Keeps the font list's entries, which grow as the person scrolls, and turns wheel events and
 * points into rows. The batch loader fills the list, scrolling calls it when the window nears the
 * end, and hit testing adds the scroll offset to the visible row.
 */
#include "toolbar/pickers/font_picker_list.h"

#include <algorithm>
#include <cmath>

namespace vex::toolbar {

void FontPickerList::loadNextBatch(const std::vector<std::string>& available, const std::string& current) {
  if (exhausted) return;
  if (families.empty()) {
    families.emplace_back();
    if (!current.empty()) families.push_back(current);
  }
  // The first call fills up to 10 entries, including the one or two just added; later calls add
  // ten, so 10 becomes 20.
  const size_t limit = families.size() < 3 ? 10 : families.size() + 10;
  for (const std::string& name : available) {
    if (families.size() >= limit) break;
    if (name.empty() || std::find(families.begin(), families.end(), name) != families.end()) continue;
    families.push_back(name);
  }
  if (families.size() < limit || families.size() >= available.size() + 1) exhausted = true;
}

void FontPickerList::scroll(double deltaY, const std::vector<std::string>& available, const std::string& current) {
  const bool down = deltaY < 0;
  const int64_t next = down ? scrollOffset + 1 : scrollOffset - 1;
  if (down && next + kFontPickerRows >= int64_t(families.size()) && !exhausted) loadNextBatch(available, current);
  scrollOffset = std::clamp<int64_t>(next, 0, std::max<int64_t>(int64_t(families.size()) - kFontPickerRows, 0));
}

int64_t FontPickerList::indexAtPoint(double yBelowTop) const {
  const double r = std::trunc(yBelowTop / kFontPickerRowHeight);
  // The negative test is needed because trunc turns -5 / 28 into row 0. With offset 3, y = 30
  // gives row 1, index 4.
  if (yBelowTop < 0 || r < 0 || r >= kFontPickerRows) return -1;
  const int64_t index = scrollOffset + int64_t(r);
  return index >= 0 && index < int64_t(families.size()) ? index : -1;
}

bool FontPickerList::isCurrent(int64_t index, const std::string& current) const {
  if (index < 0 || index >= int64_t(families.size())) return false;
  return families[size_t(index)] == current;
}

}  // namespace vex::toolbar
