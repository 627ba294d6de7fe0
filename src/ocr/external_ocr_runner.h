#pragma once
// Recognises the text of one image with the user's own OCR service or program:
// the PNG goes into a private request folder, is posted to the service or handed
// to the program, and the answer becomes the shared OCR result model.

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ocr/external_ocr_configuration.h"
#include "ocr/ocr_text_items.h"

namespace vex::ocr {

inline constexpr size_t kExternalOcrMaximumPngBytes = 67108864;
inline constexpr size_t kExternalOcrMaximumAnswerBytes = 33554432;
inline constexpr char kExternalOcrMultipartBoundary[] = "----IablbvwYioMmmriwim9OH5HVjc";
inline constexpr char kExternalOcrErrorDomain[] = "com.vexmora.Vexmora.external-ocr";

struct ExternalOcrOutcome {
  bool ok = false;
  std::string text;                // full text on success
  std::vector<OcrTextItem> items;  // image pixels, origin bottom left
  std::string errorKey;            // on failure
};

// The Chinese message of an error key (callers localise it).
std::string externalOcrMessageForKey(const std::string& key);

// The multipart body the service receives, byte for byte.
std::string externalOcrMultipartBody(const std::string& imageField, const std::string& png);
// The JSON body: one member named by imageField holding the PNG in base64.
std::string externalOcrJsonBody(const std::string& imageField, const std::string& png);
// The program's arguments with their placeholders filled in. "{{" stands for
// a literal "{" and is never the start of a placeholder.
std::vector<std::string> externalOcrExpandArguments(const std::vector<std::string>& arguments,
                                                    const std::string& inputPath, const std::string& outputPath,
                                                    const std::string& outputFolder, const std::string& requestId);

// One whole job on the calling thread (a worker thread: it blocks while the
// service or the program runs). The request folder is removed in every case.
ExternalOcrOutcome runExternalOcrJob(const QImage& image, const Configuration& configuration,
                                     const std::string& authorizationValue);

}  // namespace vex::ocr
