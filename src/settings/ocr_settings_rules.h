#pragma once
// The OCR page's plain rules: which controls a recognition method uses, and
// the record the edited fields make.

#include <string>
#include <string_view>

#include "ocr/external_ocr_configuration.h"

namespace vex::settings {

struct OcrEditorFields {
  int transport = 0;
  std::string endpoint;
  bool allowRemoteEndpoint = false;
  std::string executablePath;
  std::string argumentsText;  // one argument a line
  int commandOutput = 0;
  std::string textPointer;
  std::string timeoutText;
};

struct OcrControlStates {
  bool endpoint = false, allowRemote = false, authorization = false;
  bool executable = false, arguments = false, output = false, textPointer = false;
  friend bool operator==(const OcrControlStates&, const OcrControlStates&) = default;
};
OcrControlStates ocrControlStates(int transport, int commandOutput);

// The stored record with the edited fields put in; the fields it does not
// show keep their stored values.
ocr::Configuration configurationFromEditor(ocr::Configuration stored, const OcrEditorFields& fields);

// The integer a field's text starts with (white space and a sign allowed);
// 0 when it starts with no number.
int leadingIntegerValue(std::string_view text);

// Help texts beside the fields, by the help button's tag 0..5.
inline constexpr int kOcrHelpCount = 6;
const char* ocrFieldHelpTip(int tag);
const char* ocrFieldHelpText(int tag);

}  // namespace vex::settings
