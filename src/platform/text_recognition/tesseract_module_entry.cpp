// The text recognition module's one exported function (see tesseract_module.h).

#include "platform/text_recognition/tesseract_module.h"

#include <type_traits>

namespace {

using namespace vex::platform;

void recognizeAsync(const QImage& image, std::shared_ptr<std::atomic<bool>> cancel,
                    std::function<void(TesseractOutcome)> completion) {
  tesseractRecognizeAsync(image, std::move(cancel), std::move(completion));
}

// Filled by position, so the order must match the struct. Prepare and release have the same type,
// so swapping them would still compile.
constexpr TesseractModuleOperations kOperations = {
    recognizeAsync,           tesseractRecognize,        tesseractLanguages,        tesseractEnginePoolSize,
    tesseractPrepareEngines,  tesseractReleaseEngines,   tesseractReadyEngineCount, tesseractSetQuietPeriod,
};

}  // namespace

// C linkage keeps the name unmangled, as the lookup by kTesseractModuleEntry needs. The table is
// static, so callers must not free it.
extern "C" __attribute__((visibility("default"))) const TesseractModuleOperations* vexmoraTesseractOperations(
    int interfaceVersion) {
  return interfaceVersion == kTesseractModuleInterfaceVersion ? &kOperations : nullptr;
}

// A lookup by name carries no type, so a changed signature is caught here.
static_assert(std::is_same_v<decltype(&vexmoraTesseractOperations), TesseractModuleEntry>,
              "the entry has the type the program calls it through");
