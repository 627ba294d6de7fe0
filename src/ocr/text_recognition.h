#pragma once
// Starting a text recognition: the system recogniser, or the user's external
// one when it is configured. Results come back on the main thread with the
// caller's generation, so that a caller can drop a superseded result.

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>

#include "ocr/ocr_text_items.h"

namespace vex::ocr {

struct RecognitionError {
  std::string domain;
  int code = 0;
  std::string message;  // Chinese; callers show "文字识别失败：%@" or the message itself
};

using RecognitionCompletion =
    std::function<void(uint64_t generation, std::optional<OcrResult> result, std::optional<RecognitionError> error)>;

// The system recogniser. Items are mapped from the unit square into
// targetRect. With readingOrder the lines are sorted (capture windows and
// pins); without it they keep the recogniser's own order (automation).
void recognizeWithSystemRecognizer(const QImage& image, const OcrBox& targetRect, uint64_t generation,
                                   bool readingOrder, RecognitionCompletion completion);

// The same, stopped early (answering an error) once cancel is set.
void recognizeWithSystemRecognizer(const QImage& image, const OcrBox& targetRect, uint64_t generation,
                                   bool readingOrder, std::shared_ptr<std::atomic<bool>> cancel,
                                   RecognitionCompletion completion);

// At quit: every recognition of the system recogniser in flight stops at its
// next step (answering an error nobody waits for any more), and later ones
// stop at once.
void cancelAllRecognitionsForQuit();

// Starts the system recogniser's engines ahead of a likely recognition (the
// pointer is on an OCR button), off the main thread; nothing when the
// external recogniser is the one in use.
void prepareSystemRecognizer();

// The external recogniser with the stored workflow, read afresh for this call.
// Items are in pixels of the image, origin at the bottom left.
void recognizeWithExternalRecognizer(const QImage& image, uint64_t generation, RecognitionCompletion completion);

}  // namespace vex::ocr
