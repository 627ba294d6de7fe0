// Launch steps that work on the user defaults: registered defaults, the UI
// language of the first launch and the in-app shortcut clean-up.
#include "app/app_delegate.h"
#include "app/app_delegate_shortcut_cleanup.h"

#include "platform/user_defaults.h"

#include <QStringList>

namespace vex::app {
namespace {

struct SlotDefault {
  const char* prefix;
  int keyCode;
  int modifiers;
};

// Global hot-key slots 0..14 with their default shortcuts.
constexpr SlotDefault kGlobalSlots[kGlobalShortcutSlotCount] = {
    {"Hotkey", 0, 0x1200},           {"IrregularHotkey", 16, 0x800},  {"LongHotkey", 37, 0x800},
    {"FixedHotkey", 3, 0x800},       {"ClipboardHotkey", 9, 0x1200},  {"HistoryHotkey", 4, 0x1200},
    {"GifHotkey", 5, 0x800},         {"DelayHotkey", 2, 0x800},       {"WhiteboardHotkey", 13, 0x800},
    {"ScaleRulerHotkey", 15, 0x800}, {"CaliperHotkey", 8, 0x800},     {"AngleMeasureHotkey", 46, 0x800},
    {"PinGroupSelectHotkey", 7, 0x1200}, {"PinGroupNextHotkey", 45, 0x1000}, {"PinGroupToggleHotkey", 4, 0x1000},
};

// In-app slots 0..4 (undo, redo, delete, save, copy).
constexpr SlotDefault kInAppSlots[kInAppShortcutSlotCount] = {
    {"AnnotationUndo", 6, 0x100}, {"AnnotationRedo", 6, 0x300}, {"AnnotationDelete", 51, 0},
    {"AnnotationSave", 1, 0x100}, {"AnnotationCopy", 8, 0x100},
};

bool isNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

ShortcutRecord readSlot(platform::UserDefaults& defaults, const SlotDefault& slot) {
  const QString prefix = QString::fromLatin1(slot.prefix);
  const auto stored = [&](const char* suffix) {
    const QString key = prefix + QLatin1String(suffix);
    return defaults.hasStoredObject(key) ? defaults.objectForKey(key) : QVariant();
  };
  ShortcutRecord record{slot.keyCode, slot.modifiers, true};
  if (const QVariant v = stored("_KeyCode"); isNumber(v)) record.keyCode = static_cast<int>(v.toLongLong());
  if (const QVariant v = stored("_Modifiers"); isNumber(v)) record.modifiers = static_cast<int>(v.toLongLong());
  if (const QVariant v = stored("_Enabled"); isNumber(v)) record.enabled = v.toDouble() != 0;
  return record;
}

// The user's first preferred language: LANGUAGE (a colon-separated list),
// then LC_ALL, LC_MESSAGES, LANG; "C" and "POSIX" name no language.
QString firstPreferredLanguage() {
  const auto usable = [](const QString& value) {
    const QString base = value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    return !base.isEmpty() && base != QLatin1String("C") && base != QLatin1String("POSIX");
  };
  for (const QString& entry : qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (usable(entry)) return entry;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(name);
    if (usable(value)) return value;
  }
  return {};
}

}  // namespace

bool smartPasteEnabledSetting() {
  return platform::UserDefaults::standard().boolForKey(QStringLiteral("SmartPasteEnabled"));
}

bool autoUpdateEnabledSetting() {
  return platform::UserDefaults::standard().boolForKey(QStringLiteral("AutoUpdateEnabled"));
}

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

void AppDelegate::settleUiLanguage() {
  auto& defaults = platform::UserDefaults::standard();
  const QString key = QStringLiteral("VexmoraUiLanguage");
  if (!defaults.hasStoredObject(key)) {
    defaults.setInteger(key, firstPreferredLanguage().startsWith(QLatin1String("zh")) ? 0 : 1);
  }
  uiLanguageIsEnglish_ = defaults.integerForKey(key) == 1;
}

void AppDelegate::cleanUpInAppShortcuts() {
  auto& defaults = platform::UserDefaults::standard();
  std::array<ShortcutRecord, kGlobalShortcutSlotCount> global;
  for (int i = 0; i < kGlobalShortcutSlotCount; ++i) global[i] = readSlot(defaults, kGlobalSlots[i]);
  std::array<ShortcutRecord, kInAppShortcutSlotCount> inApp;
  for (int i = 0; i < kInAppShortcutSlotCount; ++i) inApp[i] = readSlot(defaults, kInAppSlots[i]);

  // The delete slot is fixed to the Delete key; stored values are stale.
  for (const char* suffix : {"_KeyCode", "_Modifiers", "_Enabled"}) {
    const QString key = QLatin1String(kInAppSlots[kInAppDeleteSlot].prefix) + QLatin1String(suffix);
    if (defaults.hasStoredObject(key)) defaults.removeObject(key);
  }
  const auto switchOff = inAppSlotsToSwitchOff(global, inApp);
  for (int i = 0; i < kInAppShortcutSlotCount; ++i) {
    if (switchOff[i]) defaults.setBool(QLatin1String(kInAppSlots[i].prefix) + QLatin1String("_Enabled"), false);
  }
}

}  // namespace vex::app
