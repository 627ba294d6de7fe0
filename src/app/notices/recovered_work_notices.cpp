/*
 * Builds two-line notice texts: a translated sentence, a line break, then where the work can be
 * found.
 */
#include "app/notices/recovered_work_notices.h"

#include "app/shell_services.h"

namespace vex::app {

QString hiddenPinGroupNoticeText(const QString& chinese, const QString& showGroupShortcut) {
  const QString where =
      showGroupShortcut.isEmpty()
          ? shellLocalizedText(QString::fromUtf8(kHiddenPinGroupWithoutHotkeyHint))
          : shellLocalizedFormat(QString::fromUtf8(kHiddenPinGroupHint), {showGroupShortcut});
  return shellLocalizedText(chinese) + QLatin1Char('\n') + where;
}

QString damagedDefaultsNoticeText(const QString& keptPath, const QString& homePath) {
  QString shownPath = keptPath;
  // The added slash keeps sibling folders out: with home /home/u, /home/u/a.json becomes ~/a.json,
  // while /home/u2/a.json stays as it is.
  if (!homePath.isEmpty() && homePath != QLatin1String("/") &&
      keptPath.startsWith(homePath + QLatin1Char('/')))
    shownPath = QStringLiteral("~") + keptPath.mid(homePath.size());
  return shellLocalizedText(QString::fromUtf8(kDamagedDefaultsNotice)) + QLatin1Char('\n') + shownPath;
}

}  // namespace vex::app
