#pragma once
// The stored external OCR workflow: the record in the user defaults under
// "ocr.external.<field>", and its authorization value in the keyring
// (service "com.vexmora.Vexmora.ocr", account "authorization").

#include <QString>

#include <optional>
#include <string>

#include "ocr/external_ocr_configuration.h"

namespace vex::platform {
class UserDefaults;
}

namespace vex::ocr {

inline constexpr char kOcrSettingsErrorDomain[] = "com.vexmora.Vexmora.ocr.settings";
inline constexpr int kOcrSettingsInvalidInput = -50;
inline constexpr int kAuthorizationValueMaximumLength = 4096;  // UTF-16 units

struct OcrSettingsError {
  std::string domain = kOcrSettingsErrorDomain;
  int code = 0;
  std::string message;  // Chinese; shown through localizedText
};

class VexmoraExternalOcrSettings {
 public:
  // Never fails: bad values fall back to the defaults, and a record that does
  // not validate means the system recogniser (transport 0).
  static Configuration loadConfiguration();
  static Configuration loadConfiguration(platform::UserDefaults& defaults);
  // Nothing is written when the record does not validate, or when it would
  // send a stored authorization value over plain HTTP to another machine.
  static std::optional<OcrSettingsError> saveConfiguration(const Configuration& configuration);
  static std::optional<OcrSettingsError> saveConfiguration(const Configuration& configuration,
                                                           platform::UserDefaults& defaults);
  static std::string messageForValidation(ValidationResult result);

  // Absent when there is none or the keyring cannot be read.
  static std::optional<std::string> authorizationValue();
  // An empty value deletes the item. A value is refused while the stored
  // workflow would send it over plain HTTP to another machine.
  static std::optional<OcrSettingsError> setAuthorizationValue(const QString& value);
  static std::optional<OcrSettingsError> setAuthorizationValue(const QString& value,
                                                               platform::UserDefaults& defaults);
};

class VexmoraExternalOcrRunner {
 public:
  // True when capture, pins and automation must use the external recogniser.
  static bool isEnabled();
  static bool isEnabled(platform::UserDefaults& defaults);
};

}  // namespace vex::ocr
