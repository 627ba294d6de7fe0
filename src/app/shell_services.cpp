/*
 * Adapts the platform layer for the shell code: text lookup, logging, key names, and a shortcut
 * store kept in the process-wide user defaults. The store holds no state of its own, so its
 * instances all read and write the same values. Integer and boolean reads check the stored type
 * first, so a value of the wrong kind looks like a missing one.
 */
#include "app/shell_services.h"

#include "app/text/localized_text.h"
#include "platform/base/system_log.h"
#include "platform/data/user_defaults.h"
#include "platform/backend/display_backend.h"

#include <QVariant>

namespace vex::app {

namespace {

QString keyOf(const std::string& key) { return QString::fromStdString(key); }

}  // namespace

QString shellLocalizedText(const QString& chinese) { return localizedText(chinese); }

QString shellLocalizedFormat(const QString& chineseFormat, const QStringList& args) {
  // The values go in as strings, so a caller formats its numbers before passing them.
  QVariantList values;
  for (const QString& arg : args) values << arg;
  return localizedFormattedText(chineseFormat, values);
}

void shellLog(const QString& message) { vex::platform::logLine(message.toStdString()); }

QString keyCharacterForKeyCode(uint32_t keyCode) {
  return vex::platform::displayBackend().keyboardLayout().characterForMacKeyCode(keyCode);
}

QString shortcutDisplayString(uint32_t keyCode, uint32_t carbonModifiers) {
  const QString character = keyCharacterForKeyCode(keyCode).toUpper();
  return QString::fromStdString(
      shortcutDisplayStringForCharacter(keyCode, carbonModifiers, character.toStdString()));
}

std::optional<int64_t> UserDefaultsShortcutStore::storedInteger(const std::string& key) const {
  auto& defaults = vex::platform::UserDefaults::standard();
  if (!defaults.hasStoredObject(keyOf(key))) return std::nullopt;
  const QVariant value = defaults.objectForKey(keyOf(key));
  // A value of another type, such as text or a list, reads as not stored, although hasStoredValue
  // still reports true for its key.
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
      return defaults.integerForKey(keyOf(key));
    default:
      return std::nullopt;
  }
}

// Nullopt rather than false for a missing key lets the caller tell "not set" from "switched off".
std::optional<bool> UserDefaultsShortcutStore::storedBool(const std::string& key) const {
  auto& defaults = vex::platform::UserDefaults::standard();
  if (!storedInteger(key)) return std::nullopt;  // numbers and booleans both count
  return defaults.boolForKey(keyOf(key));
}

bool UserDefaultsShortcutStore::hasStoredValue(const std::string& key) const {
  return vex::platform::UserDefaults::standard().hasStoredObject(keyOf(key));
}

void UserDefaultsShortcutStore::setInteger(const std::string& key, int64_t value) {
  vex::platform::UserDefaults::standard().setInteger(keyOf(key), value);
}

void UserDefaultsShortcutStore::setBool(const std::string& key, bool value) {
  vex::platform::UserDefaults::standard().setBool(keyOf(key), value);
}

void UserDefaultsShortcutStore::removeValue(const std::string& key) {
  vex::platform::UserDefaults::standard().removeObject(keyOf(key));
}

void UserDefaultsShortcutStore::synchronize() {
  // Every change is already written; nothing is pending.
}

ShortcutSettingsStore& standardShortcutStore() {
  // Created at the first call and shared from then on; callers get a reference and must not delete
  // it.
  static UserDefaultsShortcutStore store;
  return store;
}

}  // namespace vex::app
