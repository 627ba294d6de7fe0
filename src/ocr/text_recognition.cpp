#include "ocr/text_recognition.h"

#include <QThreadPool>

#include "ocr/external_ocr_runner.h"
#include "ocr/external_ocr_settings.h"
#include "platform/main_queue.h"
#include "platform/tesseract_recognizer.h"

namespace vex::ocr {

void recognizeWithSystemRecognizer(const QImage& image, const OcrBox& targetRect, uint64_t generation,
                                   bool readingOrder, RecognitionCompletion completion) {
  if (image.isNull() || !completion) return;
  platform::tesseractRecognizeAsync(image, [targetRect, generation, readingOrder,
                                            completion = std::move(completion)](platform::TesseractOutcome outcome) {
    std::optional<OcrResult> result;
    std::optional<RecognitionError> error;
    if (outcome.ok) {
      if (readingOrder) sortObservationsReadingOrder(outcome.observations);
      result = ocrResultFromObservations(outcome.observations, targetRect);
    } else {
      error = RecognitionError{"com.vexmora.Vexmora.ocr", 1, outcome.error};
    }
    platform::dispatchToMain([completion, generation, result = std::move(result), error = std::move(error)] {
      completion(generation, result, error);
    });
  });
}

void recognizeWithExternalRecognizer(const QImage& image, uint64_t generation, RecognitionCompletion completion) {
  if (image.isNull() || !completion) return;
  const Configuration configuration = VexmoraExternalOcrSettings::loadConfiguration();
  QThreadPool::globalInstance()->start([image, configuration, generation, completion = std::move(completion)] {
    const std::string authorization =
        configuration.transport == 1 ? VexmoraExternalOcrSettings::authorizationValue().value_or("") : "";
    ExternalOcrOutcome outcome = runExternalOcrJob(image, configuration, authorization);
    std::optional<OcrResult> result;
    std::optional<RecognitionError> error;
    if (outcome.ok) {
      result = OcrResult{std::move(outcome.text), std::move(outcome.items)};
    } else {
      error = RecognitionError{kExternalOcrErrorDomain, 1, externalOcrMessageForKey(outcome.errorKey)};
    }
    platform::dispatchToMain([completion, generation, result = std::move(result), error = std::move(error)] {
      completion(generation, result, error);
    });
  });
}

}  // namespace vex::ocr
