#pragma once
// The seam between the program and its text recognition module: Tesseract
// (with Leptonica, OpenMP and the libraries they bring) is a module of its
// own, loaded when the first recognition is prepared or asked for, so that a
// launch neither maps nor relocates it nor runs its static set-up. The module
// exports one C function that hands out the recogniser's operations
// (tesseract_recognizer.h); the program's versions of those operations call
// them.

#include "platform/text_recognition/tesseract_recognizer.h"

namespace vex::platform {

struct TesseractModuleOperations {
  void (*recognizeAsync)(const QImage& image, std::shared_ptr<std::atomic<bool>> cancel,
                         std::function<void(TesseractOutcome)> completion);
  TesseractOutcome (*recognize)(const QImage& image);
  std::string (*languages)();
  int (*enginePoolSize)();
  void (*prepareEngines)();
  void (*releaseEngines)();
  int (*readyEngineCount)();
  void (*setQuietPeriod)(int milliseconds);
};

// Bumped whenever the operations change, so that a module left from another
// build is refused.
inline constexpr int kTesseractModuleInterfaceVersion = 1;
// extern "C" const TesseractModuleOperations* vexmoraTesseractOperations(int interfaceVersion):
// null for another interface version.
inline constexpr char kTesseractModuleEntry[] = "vexmoraTesseractOperations";
using TesseractModuleEntry = const TesseractModuleOperations* (*)(int interfaceVersion);
inline constexpr char kTesseractModuleFile[] = "vexmora-text-recognition.so";

}  // namespace vex::platform
