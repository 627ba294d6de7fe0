#pragma once
// The user's external OCR workflow: an HTTP(S) service or a command-line
// program, validated the same way by every reader and writer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vex::ocr {

struct Configuration {
  uint8_t transport = 0;  // 0 system recogniser, 1 HTTP(S) service, 2 command-line program
  std::string displayName;
  std::string endpoint;
  uint8_t httpBody = 0;  // 0 multipart form upload, 1 JSON with the image in base64
  std::string imageField = "file";
  std::string authorizationHeader = "Authorization";
  bool allowRemoteEndpoint = false;
  std::string executablePath;
  std::vector<std::string> arguments;
  uint8_t commandOutput = 0;  // 0 JSON file, 1 JSON on stdout, 2 plain text on stdout
  std::string outputPath = "result.json";
  std::string textPointer = "/text";
  std::string regionsPointer = "/regions";
  std::string regionTextPointer = "/text";
  std::string regionXPointer = "/x";
  std::string regionYPointer = "/y";
  std::string regionWidthPointer = "/width";
  std::string regionHeightPointer = "/height";
  std::string regionConfidencePointer = "/confidence";
  int32_t timeoutSeconds = 60;
};

// 0 valid, else the first failing check (1 to 13).
using ValidationResult = int;
inline constexpr ValidationResult kValidationRemoteHttpAuthorization = 14;

ValidationResult validateExternalOcrConfiguration(const Configuration& configuration);
// The Chinese message of a validation result ("" for 0); callers localise it.
std::string messageForValidation(ValidationResult result);

// An authorization value may travel only over HTTPS or to this machine.
bool endpointMaySendAuthorization(std::string_view endpoint);

std::vector<std::string> splitNonEmptyLines(std::string_view text);
bool isHttpEndpointUrl(std::string_view text);
bool isLoopbackEndpoint(std::string_view text);
bool isHttpHeaderToken(std::string_view text);
bool isAbsoluteExecutablePath(std::string_view text);
bool isValidArgumentList(const std::vector<std::string>& arguments);
bool argumentsContainPlaceholder(const std::vector<std::string>& arguments, std::string_view placeholder);
bool isSafeOutputFileName(std::string_view text);
bool isReservedDeviceName(std::string_view part);
bool isWellFormedJsonPointer(std::string_view pointer);

}  // namespace vex::ocr
