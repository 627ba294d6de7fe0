#include "history/smart_paste/smart_paste_target_folder.h"

#include "history/smart_paste/smart_paste_save.h"
#include "platform/accessibility_elements.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace vex::history {

bool isFileManagerWindow(const platform::PasteFocus& focus) {
  static const QList<QByteArray> names = {"nautilus", "org.gnome.nautilus", "dolphin", "thunar",
                                          "nemo",     "caja",               "pcmanfm", "pcmanfm-qt"};
  return names.contains(focus.wmInstance.toLower()) || names.contains(focus.wmClass.toLower());
}

QString validatedPasteFolderPath(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
  const QString resolved = QFileInfo(path).canonicalFilePath();
  if (resolved.isEmpty()) return {};
  const QString trash = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(
      QStringLiteral("Trash"));
  if (resolved == trash || resolved.startsWith(trash + QLatin1Char('/'))) return {};
  for (const QString& component : resolved.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const QString lower = component.toLower();
    if (lower == QLatin1String(".trash") || lower.startsWith(QLatin1String(".trash-"))) return {};
  }
  return smartPasteFolderIsWritable(resolved) ? resolved : QString();
}

QString folderPathInTitle(const QString& title, const QString& home) {
  QString text = title.trimmed();
  // "Name - /path" and "Name — /path": the part after the last separator that starts a path.
  for (const QString& separator : {QStringLiteral(" - "), QStringLiteral(" — ")}) {
    const qsizetype at = text.lastIndexOf(separator);
    if (at >= 0) {
      const QString tail = text.mid(at + separator.size()).trimmed();
      if (tail.startsWith(QLatin1Char('/')) || tail.startsWith(QLatin1String("~/")) || tail == QLatin1String("~")) {
        text = tail;
      }
    }
  }
  if (text == QLatin1String("~")) return home;
  if (text.startsWith(QLatin1String("~/"))) return home + text.mid(1);
  if (text.startsWith(QLatin1Char('/'))) return text;
  return {};
}

QString documentFolderOfWindow(const platform::PasteFocus& focus, platform::AccessibilityService* accessibility) {
  if (!accessibility || focus.pid <= 0 || !isFileManagerWindow(focus)) return {};
  auto application = accessibility->applicationElement(int32_t(focus.pid));
  if (!application) return {};
  QString found;
  int documents = 0;
  for (const auto& window : accessibility->windows(application)) {
    const auto attributes = window ? window->attributes() : std::nullopt;
    if (!attributes || attributes->url.empty()) continue;
    const QUrl url(QString::fromStdString(attributes->url));
    if (!url.isLocalFile() || url.hasQuery() || url.hasFragment()) continue;
    ++documents;
    found = url.toLocalFile();
  }
  // Several windows with documents: which one has the focus is unknown here.
  return documents == 1 ? validatedPasteFolderPath(found) : QString();
}

std::optional<QString> smartPasteTargetFolder(const platform::PasteFocus& focus, const QString& exposedFolder) {
  if (focus.desktop) {
    const QString desktop = validatedPasteFolderPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (desktop.isEmpty()) return std::nullopt;
    return desktop;
  }
  if (!isFileManagerWindow(focus)) return std::nullopt;
  const QString titled = validatedPasteFolderPath(folderPathInTitle(focus.title, QDir::homePath()));
  if (!titled.isEmpty()) return titled;
  // Checked again now: the folder may have gone or become read-only since.
  const QString exposed = validatedPasteFolderPath(exposedFolder);
  if (exposed.isEmpty()) return std::nullopt;
  return exposed;
}

}  // namespace vex::history
