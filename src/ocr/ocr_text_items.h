#pragma once
// The one result model of every text recognition: ordered text items with
// boxes, and the pure operations that select recognised text by dragging.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QVariant>
#include <QVariantMap>

namespace vex::ocr {

// A box with its origin at the bottom left and y growing upward.
struct OcrBox {
  double x = 0, y = 0, width = 0, height = 0;
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  bool contains(double px, double py) const {
    return width > 0 && height > 0 && px >= x && px < maxX() && py >= y && py < maxY();
  }
};

struct OcrTextItem {
  std::string text;
  std::string separator;
  std::optional<int64_t> line;  // absent when a producer gave none
  OcrBox box;
};

// One recognised line as a recogniser reports it: its string, its box in the
// unit square, and the box of any range of the string (byte offsets), which
// may be unavailable.
struct OcrCandidate {
  std::string string;
  std::function<std::optional<OcrBox>(size_t byteOffset, size_t byteLength)> boundingBoxForRange;
};

struct OcrObservation {
  OcrBox boundingBox;  // unit square
  OcrCandidate candidate;
};

struct OcrResult {
  std::string fullText;
  std::vector<OcrTextItem> items;
};

inline constexpr size_t kOcrItemNotFound = std::numeric_limits<size_t>::max();

// Reading order of recognised lines: sorted by top edge (higher first); an
// observation joins the current line while its top lies within 0.02 of the
// line's first observation; each line is ordered by left edge. Unlike a
// pairwise "close enough" comparator this is a proper ordering, so a dense page
// never chains into one line.
void sortObservationsReadingOrder(std::vector<OcrObservation>& observations);

std::vector<OcrTextItem> ocrItemsFromObservation(const OcrObservation& observation, int64_t line,
                                                 const OcrBox& targetRect);
std::vector<OcrTextItem> mergeSameBoxOcrItems(const std::vector<OcrTextItem>& items, int64_t line,
                                              const OcrBox& targetRect);
OcrTextItem ocrItemFromNormalizedBox(const OcrTextItem& item, int64_t line, const OcrBox& rect);

// Lines whose best candidate is empty are skipped without taking a line number.
OcrResult ocrResultFromObservations(const std::vector<OcrObservation>& observations, const OcrBox& targetRect);

size_t ocrItemIndexAtPoint(const std::vector<OcrTextItem>& items, double x, double y);
// Empty or one contiguous range.
std::set<size_t> ocrItemRangeBetweenPoints(const std::vector<OcrTextItem>& items, double startX, double startY,
                                           double endX, double endY);
std::string ocrJoinedText(const std::vector<OcrTextItem>& items, const std::set<size_t>& indexes);

// Items travel between subsystems as dictionaries with exactly the keys
// "text", "separator", "line", "x", "y", "width", "height". Reading never
// trusts the form: a non-string text or separator reads as empty, a missing or
// non-number line as absent, a non-number coordinate as 0, and a value that is
// not a dictionary as an item with the null box (which contains no point).
QVariantMap ocrItemDictionary(const OcrTextItem& item);
OcrTextItem ocrItemFromDictionary(const QVariant& value);
OcrBox ocrItemRect(const QVariant& value);

}  // namespace vex::ocr
