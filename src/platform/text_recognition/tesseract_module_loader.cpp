// The recogniser's operations in the program: each loads the text
// recognition module (tesseract_module.h) on first need and calls it. Without
// a module that loads, recognitions fail as with an engine that cannot
// start; releasing or counting engines never loads it.

#include "platform/text_recognition/tesseract_module.h"

#include "platform/base/program_module.h"
#include "platform/base/system_log.h"

#include <QImage>

#include <mutex>

namespace vex::platform {

namespace {

// The same text the recogniser gives when its engine cannot start.
constexpr const char* kEngineUnavailable = "文字识别引擎不可用";

std::once_flag loadOnce;
// Atomic because releasing and counting read it outside call_once, possibly while another thread
// is loading.
std::atomic<const TesseractModuleOperations*> loaded{nullptr};

// The first caller loads the module and others arriving meanwhile wait. A failure is remembered as
// null, so it is logged once and not retried.
const TesseractModuleOperations* operations() {
  std::call_once(loadOnce, [] {
    std::string error;
    const auto entry =
        reinterpret_cast<TesseractModuleEntry>(loadProgramModuleEntry(kTesseractModuleFile, kTesseractModuleEntry, &error));
    const TesseractModuleOperations* found = entry ? entry(kTesseractModuleInterfaceVersion) : nullptr;
    // Here the entry was found but refused the version, so the log gets a reason of its own.
    if (entry && !found) error = "another interface version";
    if (!found) logLine("system text recognition cannot start: its module does not load: " + error);
    loaded = found;
  });
  return loaded.load();
}

TesseractOutcome unavailable() {
  TesseractOutcome outcome;
  outcome.error = kEngineUnavailable;
  return outcome;
}

}  // namespace

// A null flag means the recognition cannot be cancelled.
void tesseractRecognizeAsync(const QImage& image, std::function<void(TesseractOutcome)> completion) {
  tesseractRecognizeAsync(image, nullptr, std::move(completion));
}

void tesseractRecognizeAsync(const QImage& image, std::shared_ptr<std::atomic<bool>> cancel,
                             std::function<void(TesseractOutcome)> completion) {
  // The first call also bears the loading time. Without a module the completion runs on the
  // calling thread, before this function returns; an empty one is skipped.
  if (const TesseractModuleOperations* module = operations()) {
    module->recognizeAsync(image, std::move(cancel), std::move(completion));
  } else if (completion) {
    completion(unavailable());
  }
}

TesseractOutcome tesseractRecognize(const QImage& image) {
  const TesseractModuleOperations* module = operations();
  return module ? module->recognize(image) : unavailable();
}

std::string tesseractLanguages() {
  const TesseractModuleOperations* module = operations();
  return module ? module->languages() : std::string();
}

// Asking for the size loads the module; 0 means there is none.
int tesseractEnginePoolSize() {
  const TesseractModuleOperations* module = operations();
  return module ? module->enginePoolSize() : 0;
}

void tesseractPrepareEngines() {
  if (const TesseractModuleOperations* module = operations()) module->prepareEngines();
}

void tesseractReleaseEngines() {
  // Reads `loaded` directly instead of calling operations(): while it is null, no engine has been
  // started through this table and there is nothing to release.
  if (const TesseractModuleOperations* module = loaded.load()) module->releaseEngines();
}

int tesseractReadyEngineCount() {
  const TesseractModuleOperations* module = loaded.load();
  return module ? module->readyEngineCount() : 0;
}

void tesseractSetQuietPeriod(int milliseconds) {
  // Goes through operations(), so setting the period loads the module; if that fails, the value is
  // dropped.
  if (const TesseractModuleOperations* module = operations()) module->setQuietPeriod(milliseconds);
}

}  // namespace vex::platform
