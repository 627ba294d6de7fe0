#pragma once
// The few services of other areas that the tray, the hot keys and the
// feedback message call, each behind one function, plus the user-defaults
// store of the shortcut slots.

#include "app/hotkeys/shortcut_slots.h"

#include <QString>
#include <QStringList>

namespace vex::app {

// A UI text in the current UI language (texts are written in Chinese).
QString shellLocalizedText(const QString& chinese);
// Looks the format up, then fills its %@ / %d / %ld / %lu / %zu placeholders
// in order.
QString shellLocalizedFormat(const QString& chineseFormat, const QStringList& args);
// One line in the system log, with the "[Vexmora] " prefix.
void shellLog(const QString& message);

// The lower-case character the key types on the current keyboard layout,
// empty when it types nothing.
QString keyCharacterForKeyCode(uint32_t keyCode);
// "Super+Shift+A": the shortcut as the user reads it.
QString shortcutDisplayString(uint32_t keyCode, uint32_t carbonModifiers);

// The slot keys in the process's user defaults.
class UserDefaultsShortcutStore final : public ShortcutSettingsStore {
 public:
  std::optional<int64_t> storedInteger(const std::string& key) const override;
  std::optional<bool> storedBool(const std::string& key) const override;
  bool hasStoredValue(const std::string& key) const override;
  void setInteger(const std::string& key, int64_t value) override;
  void setBool(const std::string& key, bool value) override;
  void removeValue(const std::string& key) override;
  void synchronize() override;
};
ShortcutSettingsStore& standardShortcutStore();

}  // namespace vex::app
