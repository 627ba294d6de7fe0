/*
 * Turns recognised lines into text items with boxes, and turns a drag over those items back into
 * text. Each observation, given in unit-square coordinates, is split into grapheme clusters,
 * neighbours with the same box are joined, and the boxes are scaled into a target rectangle. Hit
 * testing, range selection and joining then refer to items by index, so the list must keep its
 * order between those calls. ocrResultFromObservations numbers observations in the order it gets
 * them, so sorting has to come first. The dictionary functions carry single items through
 * QVariant.
 */
#include "ocr/ocr_text_items.h"

#include "platform/data/property_list.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace vex::ocr {

// Tops of 0.90, 0.885 and 0.875 give two lines: the third is 0.025 below the first, though only
// 0.01 below the second. Both sorts are stable, so observations with equal edges keep their
// incoming order.
void sortObservationsReadingOrder(std::vector<OcrObservation>& observations) {
  std::stable_sort(observations.begin(), observations.end(), [](const OcrObservation& a, const OcrObservation& b) {
    return a.boundingBox.maxY() > b.boundingBox.maxY();
  });
  auto lineStart = observations.begin();
  while (lineStart != observations.end()) {
    const double lineTop = lineStart->boundingBox.maxY();
    // The search begins at lineStart itself, whose difference is 0, so each line takes at least
    // one observation and the outer loop moves on.
    auto lineEnd = std::find_if(lineStart, observations.end(), [lineTop](const OcrObservation& o) {
      return lineTop - o.boundingBox.maxY() > 0.02;
    });
    std::stable_sort(lineStart, lineEnd, [](const OcrObservation& a, const OcrObservation& b) {
      return a.boundingBox.x < b.boundingBox.x;
    });
    lineStart = lineEnd;
  }
}

OcrTextItem ocrItemFromNormalizedBox(const OcrTextItem& item, int64_t line, const OcrBox& rect) {
  OcrTextItem mapped;
  mapped.text = item.text;
  mapped.separator = item.separator;
  mapped.line = line;
  mapped.box.x = rect.x + item.box.x * rect.width;
  mapped.box.y = rect.y + item.box.y * rect.height;
  mapped.box.width = item.box.width * rect.width;
  mapped.box.height = item.box.height * rect.height;
  return mapped;
}

// Only neighbours are compared, so equal boxes with another box between them stay apart. When "c",
// "a" and "t" all carry the box of their word, they become one item "cat".
std::vector<OcrTextItem> mergeSameBoxOcrItems(const std::vector<OcrTextItem>& items, int64_t line,
                                              const OcrBox& targetRect) {
  // Boxes are compared before scaling, so the tolerance is in unit-square terms and does not
  // depend on the size of targetRect.
  constexpr double kTolerance = 0.00001;
  std::vector<OcrTextItem> merged;
  for (const OcrTextItem& item : items) {
    if (!merged.empty()) {
      OcrTextItem& last = merged.back();
      if (std::fabs(item.box.x - last.box.x) <= kTolerance && std::fabs(item.box.y - last.box.y) <= kTolerance &&
          std::fabs(item.box.width - last.box.width) <= kTolerance &&
          std::fabs(item.box.height - last.box.height) <= kTolerance) {
        // The separator goes inside the joined text, or the space between the two parts would be
        // lost. The first item's own separator and box stay as they are.
        last.text += item.separator;
        last.text += item.text;
        continue;
      }
    }
    merged.push_back(item);
  }
  std::vector<OcrTextItem> mapped;
  mapped.reserve(merged.size());
  for (const OcrTextItem& item : merged) mapped.push_back(ocrItemFromNormalizedBox(item, line, targetRect));
  return mapped;
}

// Gives one item per visible grapheme cluster, with the whitespace before it as its separator.
// Whitespace at the end of the string ends up in no item.
std::vector<OcrTextItem> ocrItemsFromObservation(const OcrObservation& observation, int64_t line,
                                                 const OcrBox& targetRect) {
  const std::string& s = observation.candidate.string;
  if (s.empty()) return {};

  const QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  std::vector<OcrTextItem> provisional;
  std::string pendingSeparator;
  bool failed = false;
  size_t byteOffset = 0;
  qsizetype start = 0;
  while (start < text.size()) {
    finder.setPosition(start);
    qsizetype end = finder.toNextBoundary();
    // toNextBoundary returns -1 when there is no further boundary; taking the rest of the text
    // then keeps the loop from standing still.
    if (end <= start) end = text.size();
    const QString unit = text.mid(start, end - start);
    const QByteArray unitBytes = unit.toUtf8();
    const size_t unitOffset = byteOffset;
    // QString counts UTF-16 units while boundingBoxForRange expects bytes, so the offset is summed
    // from the UTF-8 size of each cluster. In "é a" the "a" has index 2 but byte offset 3.
    // Whitespace has to be counted too, so this comes before the check below.
    byteOffset += static_cast<size_t>(unitBytes.size());
    start = end;

    const QChar first = unit.at(0);
    if (first.isSpace() || first == QChar(0x2028) || first == QChar(0x2029)) {
      pendingSeparator.append(unitBytes.constData(), static_cast<size_t>(unitBytes.size()));
      continue;
    }
    std::optional<OcrBox> box;
    if (observation.candidate.boundingBoxForRange) {
      box = observation.candidate.boundingBoxForRange(unitOffset, static_cast<size_t>(unitBytes.size()));
    }
    // One missing box gives up the split of the whole line, so a line never ends up with only some
    // of its characters selectable.
    if (!box) {
      failed = true;
      break;
    }
    OcrTextItem item;
    item.text.assign(unitBytes.constData(), static_cast<size_t>(unitBytes.size()));
    item.separator = pendingSeparator;
    item.box = *box;
    provisional.push_back(std::move(item));
    pendingSeparator.clear();
  }

  // The whole line becomes one item with the observation's box. This also covers a string of
  // whitespace alone, which yields no clusters.
  if (failed || provisional.empty()) {
    OcrTextItem whole;
    whole.text = s;
    whole.box = observation.boundingBox;
    return {ocrItemFromNormalizedBox(whole, line, targetRect)};
  }
  return mergeSameBoxOcrItems(provisional, line, targetRect);
}

OcrResult ocrResultFromObservations(const std::vector<OcrObservation>& observations, const OcrBox& targetRect) {
  OcrResult result;
  int64_t line = 0;
  for (const OcrObservation& observation : observations) {
    if (observation.candidate.string.empty()) continue;
    // The newline depends on the count of lines kept, so skipped empty observations leave no blank
    // line and item line numbers match the lines of fullText.
    if (line > 0) result.fullText += '\n';
    result.fullText += observation.candidate.string;
    auto items = ocrItemsFromObservation(observation, line, targetRect);
    result.items.insert(result.items.end(), items.begin(), items.end());
    ++line;
  }
  return result;
}

// Where boxes overlap, the item with the lowest index wins.
size_t ocrItemIndexAtPoint(const std::vector<OcrTextItem>& items, double x, double y) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].box.contains(x, y)) return i;
  }
  return kOcrItemNotFound;
}

// The drag must start on an item, but may end anywhere: an end point in empty space snaps to the
// nearest box. A drag without movement selects nothing.
std::set<size_t> ocrItemRangeBetweenPoints(const std::vector<OcrTextItem>& items, double startX, double startY,
                                           double endX, double endY) {
  if (items.empty() || (startX == endX && startY == endY)) return {};
  const size_t s = ocrItemIndexAtPoint(items, startX, startY);
  if (s == kOcrItemNotFound) return {};
  size_t e = ocrItemIndexAtPoint(items, endX, endY);
  if (e == kOcrItemNotFound) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < items.size(); ++i) {
      const OcrBox& b = items[i].box;
      // The distance on an axis is 0 while the point lies within the box's span there. A point 3
      // right of and 4 above a box has the squared distance 25; on a tie the earlier item stays.
      double dx = endX < b.x ? b.x - endX : (endX > b.maxX() ? endX - b.maxX() : 0);
      double dy = endY < b.y ? b.y - endY : (endY > b.maxY() ? endY - b.maxY() : 0);
      double distance = dx * dx + dy * dy;
      if (distance < best) {
        best = distance;
        e = i;
      }
    }
  }
  std::set<size_t> selection;
  // Taking the smaller index first makes a backward drag select the same items as a forward one.
  for (size_t i = std::min(s, e); i <= std::max(s, e); ++i) selection.insert(i);
  return selection;
}

// The set yields indexes in ascending order, so the text follows item order. A separator is
// written only between two items of one line, so the first item's separator is dropped.
std::string ocrJoinedText(const std::vector<OcrTextItem>& items, const std::set<size_t>& indexes) {
  std::string result;
  int64_t previousLine = -1;
  int64_t nextLine = 0;
  for (size_t index : indexes) {
    if (index >= items.size()) continue;
    const OcrTextItem& item = items[index];
    if (item.text.empty()) continue;
    const int64_t line = item.line.value_or(nextLine);
    if (!result.empty()) {
      if (line == previousLine) result += item.separator;
      else result += '\n';
    }
    result += item.text;
    previousLine = line;
    nextLine = std::max(nextLine, line + 1);
  }
  return result;
}

namespace {

double numberOrZero(const QVariantMap& map, const char* key) {
  return platform::plistNumber(map.value(QString::fromLatin1(key))).value_or(0);
}

std::string stringOrEmpty(const QVariantMap& map, const char* key) {
  QVariant v = map.value(QString::fromLatin1(key));
  // The type is checked first because toString would also turn a number such as 5 into "5".
  return v.metaType().id() == QMetaType::QString ? v.toString().toStdString() : std::string();
}

}  // namespace

QVariantMap ocrItemDictionary(const OcrTextItem& item) {
  QVariantMap map;
  map.insert("text", QString::fromStdString(item.text));
  map.insert("separator", QString::fromStdString(item.separator));
  map.insert("line", static_cast<qint64>(item.line.value_or(0)));
  map.insert("x", item.box.x);
  map.insert("y", item.box.y);
  map.insert("width", item.box.width);
  map.insert("height", item.box.height);
  return map;
}

OcrTextItem ocrItemFromDictionary(const QVariant& value) {
  OcrTextItem item;
  if (value.metaType().id() != QMetaType::QVariantMap) return item;
  const QVariantMap map = value.toMap();
  item.text = stringOrEmpty(map, "text");
  item.separator = stringOrEmpty(map, "separator");
  if (const std::optional<double> line = platform::plistNumber(map.value("line"))) {
    // A fractional line number is cut towards zero, so 2.7 reads as 2.
    item.line = static_cast<int64_t>(*line);
  }
  item.box = ocrItemRect(value);
  return item;
}

OcrBox ocrItemRect(const QVariant& value) {
  if (value.metaType().id() != QMetaType::QVariantMap) return {};
  const QVariantMap map = value.toMap();
  return {numberOrZero(map, "x"), numberOrZero(map, "y"), numberOrZero(map, "width"), numberOrZero(map, "height")};
}

}  // namespace vex::ocr
