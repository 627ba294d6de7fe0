// Launch steps that work on the user defaults: registered defaults, the UI
// language of the first launch and the in-app shortcut clean-up.
#include "app/app_delegate.h"
#include "app/shortcut_slots.h"
#include "app/ui_language.h"

#include "platform/user_defaults.h"

namespace vex::app {
namespace {

// The shortcut slots as kept in the user defaults.
class UserDefaultsShortcutStore : public ShortcutSettingsStore {
 public:
  // Keeps a reference, so the defaults must outlive the store.
  explicit UserDefaultsShortcutStore(platform::UserDefaults& defaults) : defaults_(defaults) {}

  // Accepts integer types only: a stored bool, double or string gives no value instead of being
  // converted.
  std::optional<int64_t> storedInteger(const std::string& key) const override {
    const QVariant value = stored(key);
    switch (value.typeId()) {
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        return value.toLongLong();
      default:
        return std::nullopt;
    }
  }
  // Also accepts integers, where anything but 0 is true, so a stored 2 reads as true. Other types
  // give no value.
  std::optional<bool> storedBool(const std::string& key) const override {
    const QVariant value = stored(key);
    switch (value.typeId()) {
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        return value.toLongLong() != 0;
      default:
        return std::nullopt;
    }
  }
  // Looks at presence, not type, so it can be true for a value that storedInteger() and
  // storedBool() both turn down.
  bool hasStoredValue(const std::string& key) const override {
    return defaults_.hasStoredObject(QString::fromStdString(key));
  }
  void setInteger(const std::string& key, int64_t value) override {
    defaults_.setInteger(QString::fromStdString(key), value);
  }
  void setBool(const std::string& key, bool value) override { defaults_.setBool(QString::fromStdString(key), value); }
  void removeValue(const std::string& key) override { defaults_.removeObject(QString::fromStdString(key)); }

 private:
  // Without a stored object this returns an invalid QVariant, whose type matches no case in the
  // callers' switches, so they report no value.
  QVariant stored(const std::string& key) const {
    const QString name = QString::fromStdString(key);
    return defaults_.hasStoredObject(name) ? defaults_.objectForKey(name) : QVariant();
  }
  platform::UserDefaults& defaults_;
};

}  // namespace

// registerLaunchDefaults() supplies false for this key, so it has to run before the first read for
// that default to count.
bool smartPasteEnabledSetting() {
  return platform::UserDefaults::standard().boolForKey(QStringLiteral("SmartPasteEnabled"));
}

// Unlike smart paste, this key is registered as true, so updates are on until the user's own
// setting says otherwise.
bool autoUpdateEnabledSetting() {
  return platform::UserDefaults::standard().boolForKey(QStringLiteral("AutoUpdateEnabled"));
}

// Registers fallback values only. The qint64 wrappers make the two numbers 64-bit integers inside
// their variants.
void AppDelegate::registerLaunchDefaults() {
  platform::UserDefaults::standard().registerDefaults({
      {QStringLiteral("SmartPasteEnabled"), false},
      {QStringLiteral("AutoUpdateEnabled"), true},
      {QStringLiteral("AutoPinOcrEnabled"), false},
      {QStringLiteral("CaptureClearEnabled"), true},
      {QStringLiteral("ToolbarUsageGuideEnabled"), true},
      {QStringLiteral("UIRecognitionStability"), qint64(1)},
      {QStringLiteral("ToolbarVisibleItems"), qint64(0x7FFFF)},
      {QStringLiteral("ClipboardHistoryEnabled"), false},
  });
}

void AppDelegate::settleUiLanguage() { applyUiLanguageAtLaunch(); }

void AppDelegate::cleanUpInAppShortcuts() {
  UserDefaultsShortcutStore store(platform::UserDefaults::standard());
  // The qualified name is needed: unqualified, it would find this member function, which takes no
  // store. The store is a local, so it serves this one call only.
  vex::app::cleanUpInAppShortcuts(store);
}

}  // namespace vex::app
