#pragma once
// Caret text selection on a rendered text card, Qt-free: the laid-out pieces
// of the page (glyph records in page units, y down) are mapped onto the
// rectangle where the picture is shown, a point finds the nearest piece and
// the caret before or after it, and a selection is highlighted piece by piece.

#include "pins/markdown/markdown_render_protocol.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vex::pins {

// A rectangle in the pin's widget points (y down).
struct CardRect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct CardTextLayoutView {
  std::size_t textLength = 0;  // UTF-16 units
  std::vector<markdown::PinGlyphRecord> records;
  double pageWidth = 0, pageHeight = 0;
};

// The records of glyph data as the renderer stores them; nothing unless the
// data is 1 to 4000 whole records.
std::optional<std::vector<markdown::PinGlyphRecord>> glyphRecordsFromData(std::string_view data);
// A layout may serve selection: a text of 1 to 4000 units, 1 to 4000 records
// and a page size above 0 on both axes.
bool cardTextLayoutIsValid(std::size_t textLength, std::size_t glyphDataBytes, double pageWidth, double pageHeight);

// The caret under a point of the widget, or nothing (outside the picture
// without clamping, or no usable record).
std::optional<std::size_t> caretAtPoint(const CardTextLayoutView& layout, const CardRect& picture, double px, double py,
                                        bool clamp);
// The highlight of the selection [start, end): one rectangle per overlapping
// record, never thinner than one point.
std::vector<CardRect> selectionHighlight(const CardTextLayoutView& layout, const CardRect& picture, std::size_t start,
                                         std::size_t end);

}  // namespace vex::pins
