/*
 * Turns the JSON bytes of an external OCR answer into full text plus usable regions, or into a
 * single error key. The public entry point wraps the reading so that running out of memory becomes
 * an ordinary failure. Text is mandatory and regions are optional. Inside the region list, a bad
 * line or separator rejects the entire answer, while missing or unusable geometry drops just that
 * region.
 */
#include "ocr/external_ocr_answer_reader.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "ocr/json_reader.h"

namespace vex::ocr {

namespace {

// Leaves ok false and the result empty, so regions gathered before a late error are not handed
// out.
ExternalOcrAnswer failure(std::string_view key) {
  ExternalOcrAnswer answer;
  answer.errorKey = std::string(key);
  return answer;
}

// A missing node, another JSON type and a non-finite number all give nullopt, so the caller needs
// one test for them.
std::optional<double> finiteNumberAt(const JsonValue& element, const std::string& pointer) {
  auto node = jsonPointerLookup(element, pointer);
  if (!node || node->kind() != JsonValue::Number || !std::isfinite(node->number())) return std::nullopt;
  return node->number();
}

// Accepts an empty separator as well as up to 32 spaces and tabs; a line break is refused.
bool isBlankSeparator(std::string_view text) {
  if (text.size() > 32) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

namespace {

ExternalOcrAnswer readAnswer(std::string_view bytes, const Configuration& configuration, double imageWidth,
                             double imageHeight) {
  auto document = parseJsonDocument(bytes);
  if (!document) return failure(kExternalOcrInvalidJson);
  const JsonValue root = document->root();

  auto textNode = jsonPointerLookup(root, configuration.textPointer);
  if (!textNode || textNode->kind() != JsonValue::String) return failure(kExternalOcrTextMissing);

  ExternalOcrAnswer answer;
  answer.ok = true;
  answer.result.text = std::string(textNode->string());

  if (configuration.regionsPointer.empty()) return answer;
  auto regions = jsonPointerLookup(root, configuration.regionsPointer);
  // An absent region list still yields a successful answer with text alone; a list of the wrong
  // type does not.
  if (!regions) return answer;
  if (regions->kind() != JsonValue::Array) return failure(kExternalOcrRegionsInvalid);

  int64_t lineCounter = 0;
  for (size_t i = 0; i < regions->size(); ++i) {
    const JsonValue element = regions->element(i);
    if (element.kind() != JsonValue::Object) continue;
    auto regionText = jsonPointerLookup(element, configuration.regionTextPointer);
    if (!regionText || regionText->kind() != JsonValue::String) continue;

    OcrRegion region;
    region.text = std::string(regionText->string());

    auto line = element.member("line");
    // Regions without a line each get the next free one. With lines absent, 5, absent, the results
    // are 0, 5 and 6. The counter advances before the geometry checks, so a region dropped later
    // leaves a gap.
    if (!line) {
      region.line = static_cast<int32_t>(lineCounter);
      ++lineCounter;
    } else {
      const double number = line->number();
      if (line->kind() != JsonValue::Number || number != std::floor(number) || number < 0 || number > 1000000) {
        return failure(kExternalOcrRegionLineInvalid);
      }
      region.line = static_cast<int32_t>(number);
      // max keeps the counter from moving back when an explicit line is lower than one already
      // used.
      lineCounter = std::max<int64_t>(lineCounter, static_cast<int64_t>(region.line) + 1);
    }

    if (auto separator = element.member("separator")) {
      if (separator->kind() != JsonValue::String || !isBlankSeparator(separator->string())) {
        return failure(kExternalOcrRegionSeparatorInvalid);
      }
      region.separator = std::string(separator->string());
    }

    auto x = finiteNumberAt(element, configuration.regionXPointer);
    auto y = finiteNumberAt(element, configuration.regionYPointer);
    auto width = finiteNumberAt(element, configuration.regionWidthPointer);
    auto height = finiteNumberAt(element, configuration.regionHeightPointer);
    if (!x || !y || !width || !height) continue;
    double confidence = 1;
    // An empty confidence pointer means the answer carries no confidence (rather
    // than naming the region object itself, which is never a number).
    auto node = configuration.regionConfidencePointer.empty()
                    ? std::nullopt
                    : jsonPointerLookup(element, configuration.regionConfidencePointer);
    if (node) {
      if (node->kind() != JsonValue::Number || !std::isfinite(node->number())) continue;
      confidence = node->number();
    }

    // The origin must lie inside the image, which keeps the clipped sizes below positive.
    if (!(*width > 0 && *height > 0 && *x >= 0 && *y >= 0 && *x < imageWidth && *y < imageHeight)) {
      continue;
    }
    region.x = *x;
    region.y = *y;
    // Cuts off what reaches past the image edge: at x 90 in an image 100 wide, a width of 30
    // becomes 10.
    region.width = std::min(*width, imageWidth - *x);
    region.height = std::min(*height, imageHeight - *y);
    region.confidence = std::clamp(confidence, 0.0, 1.0);
    answer.result.regions.push_back(std::move(region));
  }
  return answer;
}

}  // namespace

ExternalOcrAnswer parseExternalOcrResponse(std::string_view bytes, const Configuration& configuration,
                                           double imageWidth, double imageHeight) {
  try {
    return readAnswer(bytes, configuration, imageWidth, imageHeight);
  } catch (const std::bad_alloc&) {
    // Out of memory for the text or the regions: as unusable as invalid JSON,
    // and never an exception out of the recognition worker.
    return failure(kExternalOcrInvalidJson);
  }
}

}  // namespace vex::ocr
