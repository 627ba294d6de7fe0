// Fuzzes the reader of external OCR answers (JSON from the user's service or
// program) with the default pointers. Usable regions lie inside the image.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ocr/external_ocr_answer_reader.h"
#include "ocr/json_reader.h"
#include "fuzz_require.h"

using namespace vex::ocr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const Configuration configuration;
  constexpr double kWidth = 640, kHeight = 480;
  const ExternalOcrAnswer result = parseExternalOcrResponse(answer, configuration, kWidth, kHeight);
  vex::fuzz::require(result.ok == result.errorKey.empty(), "outcome and error key disagree");
  for (const OcrRegion& region : result.result.regions) {
    vex::fuzz::require(region.x >= 0 && region.y >= 0 && region.width > 0 && region.height > 0,
                       "region with a negative place or an empty size");
    vex::fuzz::require(region.x + region.width <= kWidth + 1e-6 && region.y + region.height <= kHeight + 1e-6,
                       "region outside the image");
    vex::fuzz::require(region.confidence >= 0 && region.confidence <= 1, "confidence out of 0..1");
    vex::fuzz::require(region.line >= 0, "negative line");
  }
  // Pointer lookups over whatever parsed, with the answer's own first line as the pointer.
  if (const auto document = parseJsonDocument(answer)) {
    const std::string_view pointer = answer.substr(0, answer.find('\n')).substr(0, 64);
    (void)jsonPointerLookup(document->root(), pointer);
  }
  return 0;
}
