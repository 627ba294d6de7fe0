#include "ocr/external_ocr_answer_reader.h"

#include <algorithm>
#include <cmath>

#include "ocr/json_reader.h"

namespace vex::ocr {

namespace {

ExternalOcrAnswer failure(std::string_view key) {
  ExternalOcrAnswer answer;
  answer.errorKey = std::string(key);
  return answer;
}

const JsonValue* finiteNumberAt(const JsonValue& element, const std::string& pointer) {
  const JsonValue* node = jsonPointerLookup(element, pointer);
  if (!node || node->kind != JsonValue::Number || !std::isfinite(node->number)) return nullptr;
  return node;
}

bool isBlankSeparator(const std::string& text) {
  if (text.size() > 32) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

ExternalOcrAnswer parseExternalOcrResponse(std::string_view bytes, const Configuration& configuration,
                                           double imageWidth, double imageHeight) {
  auto document = parseJsonDocument(bytes);
  if (!document) return failure(kExternalOcrInvalidJson);

  const JsonValue* textNode = jsonPointerLookup(*document, configuration.textPointer);
  if (!textNode || textNode->kind != JsonValue::String) return failure(kExternalOcrTextMissing);

  ExternalOcrAnswer answer;
  answer.ok = true;
  answer.result.text = textNode->string;

  if (configuration.regionsPointer.empty()) return answer;
  const JsonValue* regions = jsonPointerLookup(*document, configuration.regionsPointer);
  if (!regions) return answer;
  if (regions->kind != JsonValue::Array) return failure(kExternalOcrRegionsInvalid);

  int64_t lineCounter = 0;
  for (const JsonValue& element : regions->array) {
    if (element.kind != JsonValue::Object) continue;
    const JsonValue* regionText = jsonPointerLookup(element, configuration.regionTextPointer);
    if (!regionText || regionText->kind != JsonValue::String) continue;

    OcrRegion region;
    region.text = regionText->string;

    auto lineMember = element.object.find("line");
    if (lineMember == element.object.end()) {
      region.line = static_cast<int32_t>(lineCounter);
      ++lineCounter;
    } else {
      const JsonValue& line = lineMember->second;
      if (line.kind != JsonValue::Number || line.number != std::floor(line.number) || line.number < 0 ||
          line.number > 1000000) {
        return failure(kExternalOcrRegionLineInvalid);
      }
      region.line = static_cast<int32_t>(line.number);
      lineCounter = std::max<int64_t>(lineCounter, static_cast<int64_t>(region.line) + 1);
    }

    auto separatorMember = element.object.find("separator");
    if (separatorMember != element.object.end()) {
      const JsonValue& separator = separatorMember->second;
      if (separator.kind != JsonValue::String || !isBlankSeparator(separator.string)) {
        return failure(kExternalOcrRegionSeparatorInvalid);
      }
      region.separator = separator.string;
    }

    const JsonValue* x = finiteNumberAt(element, configuration.regionXPointer);
    const JsonValue* y = finiteNumberAt(element, configuration.regionYPointer);
    const JsonValue* width = finiteNumberAt(element, configuration.regionWidthPointer);
    const JsonValue* height = finiteNumberAt(element, configuration.regionHeightPointer);
    if (!x || !y || !width || !height) continue;
    double confidence = 1;
    // An empty confidence pointer means the answer carries no confidence (rather
    // than naming the region object itself, which is never a number).
    const JsonValue* node = configuration.regionConfidencePointer.empty()
                                ? nullptr
                                : jsonPointerLookup(element, configuration.regionConfidencePointer);
    if (node) {
      if (node->kind != JsonValue::Number || !std::isfinite(node->number)) continue;
      confidence = node->number;
    }

    if (!(width->number > 0 && height->number > 0 && x->number >= 0 && y->number >= 0 &&
          x->number < imageWidth && y->number < imageHeight)) {
      continue;
    }
    region.x = x->number;
    region.y = y->number;
    region.width = std::min(width->number, imageWidth - x->number);
    region.height = std::min(height->number, imageHeight - y->number);
    region.confidence = std::clamp(confidence, 0.0, 1.0);
    answer.result.regions.push_back(std::move(region));
  }
  return answer;
}

}  // namespace vex::ocr
