#pragma once
// Reads the JSON answer of a user's OCR service or program: the full text and
// the usable regions, located by the JSON Pointers of the configuration.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ocr/external_ocr_configuration.h"

namespace vex::ocr {

struct OcrRegion {
  std::string text;
  std::string separator;
  int32_t line = 0;
  // Pixels of the PNG, origin at the top left, as the service sees the image.
  double x = 0, y = 0, width = 0, height = 0;
  double confidence = 1;
};

struct ExternalOcrResult {
  std::string text;
  std::vector<OcrRegion> regions;
};

// Error keys; the caller reports each as "外部 OCR 返回格式无效。".
inline constexpr std::string_view kExternalOcrInvalidJson = "external_ocr_invalid_json";
inline constexpr std::string_view kExternalOcrTextMissing = "external_ocr_text_missing";
inline constexpr std::string_view kExternalOcrRegionsInvalid = "external_ocr_regions_invalid";
inline constexpr std::string_view kExternalOcrRegionLineInvalid = "external_ocr_region_line_invalid";
inline constexpr std::string_view kExternalOcrRegionSeparatorInvalid = "external_ocr_region_separator_invalid";

struct ExternalOcrAnswer {
  bool ok = false;
  ExternalOcrResult result;
  std::string errorKey;  // one of the keys above when !ok
};

ExternalOcrAnswer parseExternalOcrResponse(std::string_view answer, const Configuration& configuration,
                                           double imageWidth, double imageHeight);

}  // namespace vex::ocr
