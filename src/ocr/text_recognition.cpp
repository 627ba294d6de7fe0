/*
 * Runs text recognition in one of two ways and turns either outcome into the same kind of answer:
 * the caller's generation with a result or an error, handed to the main thread. A system run first
 * registers a cancel flag in a process-wide list guarded by a mutex; a quit sets the flags still
 * alive there and makes runs registered later start out cancelled. Recognised lines become
 * observations, are sorted if asked, and are then mapped into the target rectangle. External runs
 * use the global thread pool and register no flag.
 */
#include "ocr/text_recognition.h"

#include <QThreadPool>

#include <mutex>
#include <vector>

#include "ocr/external_ocr_runner.h"
#include "ocr/external_ocr_settings.h"
#include "platform/base/main_queue.h"
#include "platform/text_recognition/tesseract_recognizer.h"

namespace vex::ocr {

namespace {

OcrBox ocrBox(const platform::TesseractBox& b) { return {b.x, b.y, b.width, b.height}; }

std::vector<OcrObservation> observationsFromLines(const std::vector<platform::TesseractLine>& lines) {
  std::vector<OcrObservation> observations;
  observations.reserve(lines.size());
  for (const platform::TesseractLine& line : lines) {
    OcrObservation observation;
    observation.boundingBox = ocrBox(line.box);
    observation.candidate.string = line.text;
    // Captures a copy of the map, so the lookup does not depend on lines staying alive. Only an
    // offset that is a key of the map gets a box; the range's length is ignored, so a longer range
    // still gets the box of its start alone.
    observation.candidate.boundingBoxForRange = [boxes = line.boxesByByteOffset](
                                                    size_t offset, size_t) -> std::optional<OcrBox> {
      auto found = boxes.find(offset);
      if (found == boxes.end()) return std::nullopt;
      return ocrBox(found->second);
    };
    observations.push_back(std::move(observation));
  }
  return observations;
}

// Every recognition of the system recogniser in flight, so that a quit can
// stop them all: a quit must not wait for a page of text to be read.
struct RecognitionsInFlight {
  std::mutex mutex;
  // Weak, so the list never keeps a finished run's flag alive; expired entries are dropped at the
  // next registration.
  std::vector<std::weak_ptr<std::atomic<bool>>> flags;
  bool quitting = false;
};

RecognitionsInFlight& inFlight() {
  static RecognitionsInFlight* recognitions = new RecognitionsInFlight();  // used until the very end
  return *recognitions;
}

// The flag a recognition polls: the caller's own, or a new one, known to the
// quit either way.
std::shared_ptr<std::atomic<bool>> registeredCancelFlag(std::shared_ptr<std::atomic<bool>> cancel) {
  if (!cancel) cancel = std::make_shared<std::atomic<bool>>(false);
  RecognitionsInFlight& recognitions = inFlight();
  std::lock_guard lock(recognitions.mutex);
  // Checked under the same lock the quit takes: a run is either in the list when the quit walks
  // it, or sees quitting here and starts out cancelled.
  if (recognitions.quitting) cancel->store(true);
  std::erase_if(recognitions.flags, [](const std::weak_ptr<std::atomic<bool>>& flag) { return flag.expired(); });
  recognitions.flags.push_back(cancel);
  return cancel;
}

}  // namespace

void cancelAllRecognitionsForQuit() {
  RecognitionsInFlight& recognitions = inFlight();
  std::lock_guard lock(recognitions.mutex);
  recognitions.quitting = true;
  for (const auto& weak : recognitions.flags) {
    if (const auto flag = weak.lock()) flag->store(true);
  }
  recognitions.flags.clear();
}

void recognizeWithSystemRecognizer(const QImage& image, const OcrBox& targetRect, uint64_t generation,
                                   bool readingOrder, RecognitionCompletion completion) {
  recognizeWithSystemRecognizer(image, targetRect, generation, readingOrder, nullptr, std::move(completion));
}

void recognizeWithSystemRecognizer(const QImage& image, const OcrBox& targetRect, uint64_t generation,
                                   bool readingOrder, std::shared_ptr<std::atomic<bool>> cancel,
                                   RecognitionCompletion completion) {
  // No completion call follows from here, so a caller must not wait for an answer to a null image.
  if (image.isNull() || !completion) return;
  platform::tesseractRecognizeAsync(image, registeredCancelFlag(std::move(cancel)), [targetRect, generation, readingOrder,
                                            completion = std::move(completion)](platform::TesseractOutcome outcome) {
    std::optional<OcrResult> result;
    std::optional<RecognitionError> error;
    if (outcome.ok) {
      std::vector<OcrObservation> observations = observationsFromLines(outcome.lines);
      if (readingOrder) sortObservationsReadingOrder(observations);
      result = ocrResultFromObservations(observations, targetRect);
    } else {
      error = RecognitionError{"com.vexmora.Vexmora.ocr", 1, outcome.error};
    }
    platform::dispatchToMain([completion, generation, result = std::move(result), error = std::move(error)] {
      completion(generation, result, error);
    });
  });
}

void prepareSystemRecognizer() {
  if (!VexmoraExternalOcrRunner::isEnabled()) platform::tesseractPrepareEngines();
}

void recognizeWithExternalRecognizer(const QImage& image, uint64_t generation, RecognitionCompletion completion) {
  if (image.isNull() || !completion) return;
  // Loaded before the job is queued and captured by value, so settings changed later do not alter
  // this job.
  const Configuration configuration = VexmoraExternalOcrSettings::loadConfiguration();
  QThreadPool::globalInstance()->start([image, configuration, generation, completion = std::move(completion)] {
    // Read on the worker, and only for transport 1; a missing value becomes an empty string.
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
