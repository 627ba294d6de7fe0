// Launch steps that work on the user defaults: registered defaults, the UI
// language of the first launch and the in-app shortcut clean-up.
#include "main/app_delegate.h"
#include "app/notices/recovered_work_notices.h"
#include "app/shell_services.h"
#include "app/text/recovered_work_notice_route.h"
#include "app/hotkeys/shortcut_slots.h"
#include "app/text/ui_language.h"

#include "platform/base/system_log.h"
#include "platform/data/user_defaults.h"

#include <QDir>

namespace vex::app {

// Both setting readers ask the store at each call and cache nothing. The launch code declares them
// by hand instead of through a header, so a changed signature must be changed there too.
bool smartPasteEnabledSetting() {
  return platform::UserDefaults::standard().boolForKey(QStringLiteral("SmartPasteEnabled"));
}

bool autoUpdateEnabledSetting() {
  return platform::UserDefaults::standard().boolForKey(QStringLiteral("AutoUpdateEnabled"));
}

// Runs as the first settings step of the launch, ahead of the language, the shortcut clean-up and
// the checks that read these keys.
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

void AppDelegate::tellOfDamagedDefaults() {
  const std::optional<QString> kept = platform::UserDefaults::standard().takeUnreadableFileReport();
  // No report means there is nothing to tell, and the launch goes on silently. Otherwise the same
  // text goes to the log and to the notice.
  if (!kept) return;
  const QString text = damagedDefaultsNoticeText(*kept, QDir::homePath());
  platform::logRaw(QStringLiteral("[Vexmora] %1").arg(text).toStdString());
  showRecoveredWorkNotice(text);
}

void AppDelegate::cleanUpInAppShortcuts() {
  // The qualified name is required: inside the class the plain name finds this member, which takes
  // no argument, and the call would not compile.
  vex::app::cleanUpInAppShortcuts(standardShortcutStore());
}

}  // namespace vex::app
