/*
 * Keeps the external OCR workflow in the user defaults and its authorization value in the keyring.
 * Loading reads the fields one by one over the defaults of Configuration and then validates the
 * whole record; saving validates first and writes afterwards. The rule against sending the value
 * in the clear is kept from both sides: saveConfiguration looks for a stored value and
 * setAuthorizationValue looks at the stored configuration, so whichever comes second is refused.
 * The runner's isEnabled loads the record anew on each call, so a change takes effect without a
 * restart.
 */
#include "ocr/external_ocr_settings.h"

#include <QStringList>

#include "platform/base/c_locale_number.h"
#include "platform/data/keyring.h"
#include "platform/data/property_list.h"
#include "platform/data/user_defaults.h"

#include <cmath>
#include <cstdint>

namespace vex::ocr {

namespace {

constexpr char kKeyringService[] = "com.vexmora.Vexmora.ocr";
constexpr char kKeyringAccount[] = "authorization";
constexpr char kKeyringLabel[] = "Vexmora external OCR authorization";

QString key(const char* field) { return QStringLiteral("ocr.external.") + QLatin1String(field); }

// A missing or non-numeric entry gives nothing, and the caller then keeps its default. A fraction
// is cut off toward zero before the range check, so 2.7 counts as 2.
std::optional<qint64> storedInteger(platform::UserDefaults& defaults, const char* field) {
  const std::optional<double> number = platform::plistNumber(defaults.objectForKey(key(field)));
  if (!number) return std::nullopt;
  return static_cast<qint64>(*number);
}

// A stored time-out as a whole number of seconds: any number (integer, real,
// boolean) and a string that holds one number ("45", " 30.5 ") count; a value
// of any other kind keeps the default rather than turning into 0, which would
// switch external OCR off without a word.
std::optional<int32_t> storedSeconds(const QVariant& v) {
  std::optional<double> seconds = platform::plistNumber(v);
  // Text is tried only when the value is not a number itself. " 30.5 " is trimmed, parsed as 30.5
  // and ends as 30.
  if (!seconds && v.metaType().id() == QMetaType::QString) {
    seconds = platform::parseDouble(v.toString().trimmed().toStdString());
  }
  if (!seconds || std::isnan(*seconds)) return std::nullopt;
  // Converting a double outside the range of int32_t is undefined, so such values are clamped
  // first. A stored 1e12 becomes INT32_MAX, and the validator judges that.
  if (*seconds >= 2147483647.0) return INT32_MAX;
  if (*seconds <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(*seconds);
}

// The target keeps its default unless a string is stored. A stored empty string does replace the
// default.
void loadString(platform::UserDefaults& defaults, const char* field, std::string& target) {
  QVariant v = defaults.objectForKey(key(field));
  if (v.metaType().id() == QMetaType::QString) target = v.toString().toStdString();
}

// Text that does not survive decoding and encoding unchanged is stored as an empty string, not in
// a repaired form.
QString utf8OrEmpty(const std::string& text) {
  QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return decoded.toUtf8() == QByteArray::fromStdString(text) ? decoded : QString();
}

OcrSettingsError invalid(ValidationResult result) {
  return {kOcrSettingsErrorDomain, kOcrSettingsInvalidInput, messageForValidation(result)};
}

// Only the HTTP transport matters here, because the runner does not hand the authorization value
// to a program.
bool sendsAuthorizationInTheClear(const Configuration& configuration) {
  return configuration.transport == 1 && !endpointMaySendAuthorization(configuration.endpoint);
}

}  // namespace

Configuration VexmoraExternalOcrSettings::loadConfiguration() {
  return loadConfiguration(platform::UserDefaults::standard());
}

Configuration VexmoraExternalOcrSettings::loadConfiguration(platform::UserDefaults& defaults) {
  Configuration c;
  // The range is checked while the value is still 64 bits wide. Narrowed first, a stored 257 would
  // become 1 and select HTTP.
  if (auto v = storedInteger(defaults, "transport"); v && *v >= 0 && *v <= 2) c.transport = static_cast<uint8_t>(*v);
  if (auto v = storedInteger(defaults, "httpBody"); v && *v >= 0 && *v <= 1) c.httpBody = static_cast<uint8_t>(*v);
  if (auto v = storedInteger(defaults, "commandOutput"); v && *v >= 0 && *v <= 2) {
    c.commandOutput = static_cast<uint8_t>(*v);
  }
  c.allowRemoteEndpoint = defaults.boolForKey(key("allowRemoteEndpoint"));
  // Any stored value is taken; the validator rejects what is out of range.
  if (defaults.hasStoredObject(key("timeoutSeconds"))) {
    if (auto seconds = storedSeconds(defaults.objectForKey(key("timeoutSeconds")))) c.timeoutSeconds = *seconds;
  }
  loadString(defaults, "displayName", c.displayName);
  loadString(defaults, "endpoint", c.endpoint);
  loadString(defaults, "imageField", c.imageField);
  loadString(defaults, "authorizationHeader", c.authorizationHeader);
  loadString(defaults, "executablePath", c.executablePath);
  loadString(defaults, "outputPath", c.outputPath);
  loadString(defaults, "textPointer", c.textPointer);
  loadString(defaults, "regionsPointer", c.regionsPointer);
  loadString(defaults, "regionTextPointer", c.regionTextPointer);
  loadString(defaults, "regionXPointer", c.regionXPointer);
  loadString(defaults, "regionYPointer", c.regionYPointer);
  loadString(defaults, "regionWidthPointer", c.regionWidthPointer);
  loadString(defaults, "regionHeightPointer", c.regionHeightPointer);
  loadString(defaults, "regionConfidencePointer", c.regionConfidencePointer);
  std::string arguments;
  QVariant storedArguments = defaults.objectForKey(key("arguments"));
  if (storedArguments.metaType().id() == QMetaType::QString) {
    c.arguments = splitNonEmptyLines(storedArguments.toString().toStdString());
  }
  // Only the transport is reset. The other fields keep what was loaded, so a caller can still show
  // the record that did not validate.
  if (validateExternalOcrConfiguration(c) != 0) c.transport = 0;
  return c;
}

std::optional<OcrSettingsError> VexmoraExternalOcrSettings::saveConfiguration(const Configuration& configuration) {
  return saveConfiguration(configuration, platform::UserDefaults::standard());
}

std::optional<OcrSettingsError> VexmoraExternalOcrSettings::saveConfiguration(const Configuration& c,
                                                                              platform::UserDefaults& defaults) {
  // Both checks come before the first write, so a refused record leaves the stored one as it was.
  if (ValidationResult result = validateExternalOcrConfiguration(c); result != 0) return invalid(result);
  if (sendsAuthorizationInTheClear(c)) {
    // The keyring is read only when the endpoint makes it matter. A keyring that cannot be read
    // counts as holding no value, so the save goes ahead; runHttp checks the endpoint again before
    // it sends anything.
    auto stored = authorizationValue();
    if (stored && !stored->empty()) return invalid(kValidationRemoteHttpAuthorization);
  }
  defaults.setInteger(key("transport"), c.transport);
  defaults.setInteger(key("httpBody"), c.httpBody);
  defaults.setInteger(key("commandOutput"), c.commandOutput);
  defaults.setInteger(key("timeoutSeconds"), c.timeoutSeconds);
  defaults.setBool(key("allowRemoteEndpoint"), c.allowRemoteEndpoint);
  // The list becomes one string with a line feed between arguments, which loadConfiguration splits
  // again: "-i" and "{input}" are stored as "-i\n{input}".
  std::string joined;
  for (size_t i = 0; i < c.arguments.size(); ++i) {
    if (i) joined += '\n';
    joined += c.arguments[i];
  }
  defaults.setObject(key("arguments"), utf8OrEmpty(joined));
  // These names must match the ones in loadConfiguration. A field added in one place only would
  // not survive saving and loading.
  const std::pair<const char*, const std::string*> strings[] = {
      {"displayName", &c.displayName},
      {"endpoint", &c.endpoint},
      {"imageField", &c.imageField},
      {"authorizationHeader", &c.authorizationHeader},
      {"executablePath", &c.executablePath},
      {"outputPath", &c.outputPath},
      {"textPointer", &c.textPointer},
      {"regionsPointer", &c.regionsPointer},
      {"regionTextPointer", &c.regionTextPointer},
      {"regionXPointer", &c.regionXPointer},
      {"regionYPointer", &c.regionYPointer},
      {"regionWidthPointer", &c.regionWidthPointer},
      {"regionHeightPointer", &c.regionHeightPointer},
      {"regionConfidencePointer", &c.regionConfidencePointer},
  };
  for (const auto& [field, value] : strings) defaults.setObject(key(field), utf8OrEmpty(*value));
  return std::nullopt;
}

std::string VexmoraExternalOcrSettings::messageForValidation(ValidationResult result) {
  return vex::ocr::messageForValidation(result);
}

std::optional<std::string> VexmoraExternalOcrSettings::authorizationValue() {
  platform::KeyringLookup lookup = platform::keyringRead(kKeyringService, kKeyringAccount);
  if (lookup.error || !lookup.found) return std::nullopt;
  return lookup.value;
}

std::optional<OcrSettingsError> VexmoraExternalOcrSettings::setAuthorizationValue(const QString& value) {
  return setAuthorizationValue(value, platform::UserDefaults::standard());
}

std::optional<OcrSettingsError> VexmoraExternalOcrSettings::setAuthorizationValue(const QString& value,
                                                                                  platform::UserDefaults& defaults) {
  if (value.size() > kAuthorizationValueMaximumLength) {
    return OcrSettingsError{kOcrSettingsErrorDomain, kOcrSettingsInvalidInput, "认证值过长。"};
  }
  // Deletion comes before the endpoint check, so a value can be removed even while the stored
  // workflow would not be allowed to send it.
  if (value.isEmpty()) {
    if (auto error = platform::keyringDelete(kKeyringService, kKeyringAccount)) {
      return OcrSettingsError{kOcrSettingsErrorDomain, error->code, "无法清除 OCR 认证信息。"};
    }
    return std::nullopt;
  }
  // A stored record that does not validate loads with transport 0 and therefore does not block
  // storing a value.
  if (sendsAuthorizationInTheClear(loadConfiguration(defaults))) return invalid(kValidationRemoteHttpAuthorization);
  // The code in the returned error is the keyring's own, while the domain is that of the settings.
  // Callers cannot assume kOcrSettingsInvalidInput for each failure.
  if (auto error = platform::keyringStore(kKeyringService, kKeyringAccount, kKeyringLabel, value.toStdString())) {
    return OcrSettingsError{kOcrSettingsErrorDomain, error->code, "无法安全保存 OCR 认证信息。"};
  }
  return std::nullopt;
}

bool VexmoraExternalOcrRunner::isEnabled() { return isEnabled(platform::UserDefaults::standard()); }

bool VexmoraExternalOcrRunner::isEnabled(platform::UserDefaults& defaults) {
  Configuration c = VexmoraExternalOcrSettings::loadConfiguration(defaults);
  // Transport 0 means the system recogniser, so a valid record alone is not enough. A record that
  // failed validation has already been set to 0 by loadConfiguration.
  return validateExternalOcrConfiguration(c) == 0 && (c.transport == 1 || c.transport == 2);
}

}  // namespace vex::ocr
