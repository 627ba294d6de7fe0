/*
 * Turns stored glyph records into caret positions and highlight rectangles. Both mappings scale
 * between page units and the shown picture: a point goes from picture to page, a highlight from
 * page to picture. They work on the records in the layout view and keep no state, so the caller
 * holds the selection between calls.
 */
#include "pins/model/text_card_selection.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vex::pins {

std::optional<std::vector<markdown::PinGlyphRecord>> glyphRecordsFromData(std::string_view data) {
  constexpr std::size_t size = sizeof(markdown::PinGlyphRecord);
  if (data.size() < size || data.size() % size != 0 || data.size() / size > markdown::kMaximumLayoutRecords)
    return std::nullopt;
  std::vector<markdown::PinGlyphRecord> records(data.size() / size);
  // Copied rather than cast, since the bytes of a string view need not be aligned for a record.
  std::memcpy(records.data(), data.data(), data.size());
  return records;
}

bool cardTextLayoutIsValid(std::size_t textLength, std::size_t glyphDataBytes, double pageWidth, double pageHeight) {
  // With the remainder test, the bound 160039 lets through at most 160000 bytes, which is 4000
  // records of 40.
  return textLength >= 1 && textLength <= markdown::kMaximumLayoutUnits && glyphDataBytes >= 40 &&
         glyphDataBytes % 40 == 0 && glyphDataBytes <= 160039 && pageWidth > 0 && pageHeight > 0;
}

std::optional<std::size_t> caretAtPoint(const CardTextLayoutView& layout, const CardRect& picture, double px, double py,
                                        bool clamp) {
  if (picture.width <= 0 || picture.height <= 0 || layout.pageWidth <= 0 || layout.pageHeight <= 0) return std::nullopt;
  const bool inside = px >= picture.x && px <= picture.x + picture.width && py >= picture.y &&
                      py <= picture.y + picture.height;
  if (!inside && !clamp) return std::nullopt;
  px = std::clamp(px, picture.x, picture.x + picture.width);
  py = std::clamp(py, picture.y, picture.y + picture.height);
  const double u = (px - picture.x) * layout.pageWidth / picture.width;
  const double v = (py - picture.y) * layout.pageHeight / picture.height;
  const markdown::PinGlyphRecord* best = nullptr;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const auto& r : layout.records) {
    // The sign tests come first because a negative value cast to size_t would turn huge.
    if (r.location < 0 || r.length < 1 || std::size_t(r.location) + std::size_t(r.length) > layout.textLength) continue;
    // The distance to the record's rectangle is 0 on an axis where the point lies within it: u 15
    // against 20 to 30 gives -5, squared 25.
    const double dx = u - std::clamp(u, r.x, r.x + r.width);
    const double dy = v - std::clamp(v, r.y, r.y + r.height);
    const double distance = dx * dx + dy * dy;
    if (distance < bestDistance) {  // ties keep the earlier record
      bestDistance = distance;
      best = &r;
    }
  }
  if (!best) return std::nullopt;
  // The middle counts as the right half: for location 4, length 2, x 10 and width 8, u 13 gives
  // caret 4 and u 14 gives 6.
  return u < best->x + best->width / 2 ? std::size_t(best->location) : std::size_t(best->location + best->length);
}

std::vector<CardRect> selectionHighlight(const CardTextLayoutView& layout, const CardRect& picture, std::size_t start,
                                         std::size_t end) {
  std::vector<CardRect> rects;
  if (start >= end || layout.pageWidth <= 0 || layout.pageHeight <= 0) return rects;
  const double sx = picture.width / layout.pageWidth, sy = picture.height / layout.pageHeight;
  for (const auto& r : layout.records) {
    // Touching is not overlapping: a record over units 4 and 5 ends at 6 and is skipped for a
    // selection that starts at 6.
    if (r.location < 0 || std::size_t(r.location) >= end || std::size_t(r.location + r.length) <= start) continue;
    rects.push_back(CardRect{picture.x + r.x * sx, picture.y + r.y * sy, std::max(r.width * sx, 1.0),
                             std::max(r.height * sy, 1.0)});
  }
  return rects;
}

}  // namespace vex::pins
