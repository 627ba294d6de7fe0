#pragma once
// The system text recogniser: Tesseract 5 with Simplified Chinese and English.
// The engine is not thread-safe, so one engine is made once per process and
// used only from one serial worker; callers hand work to that worker.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ocr/ocr_text_items.h"

class QImage;

namespace vex::platform {

struct TesseractOutcome {
  bool ok = false;
  std::vector<ocr::OcrObservation> observations;  // in the engine's own order
  std::string error;                               // when !ok
};

// Recognises on the recogniser's worker and calls back there. One observation
// per text line; inside a line, Latin letters take their word's box and each
// CJK character its own symbol box.
void tesseractRecognizeAsync(const QImage& image, std::function<void(TesseractOutcome)> completion);
// The same, waiting for the result (not on the main thread of a window).
TesseractOutcome tesseractRecognize(const QImage& image);
// The languages the engine was started with ("chi_sim+eng" when both exist).
std::string tesseractLanguages();

}  // namespace vex::platform
