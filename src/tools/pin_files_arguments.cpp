/*
 * Turns the command line of the pin tool into absolute paths: pinFilesArgumentsRefusal looks at
 * the raw bytes first, then pinFilesPaths converts the decoded arguments, all or none.
 */
#include "tools/pin_files_arguments.h"

#include "automation/utf8_text.h"

#include <QDir>
#include <QUrl>

namespace vex::tools {

std::optional<QString> pinFilesArgumentsRefusal(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && !automation::isValidUtf8(argv[i]))
      return QStringLiteral("argument %1 is not valid UTF-8; nothing was done").arg(i);
  }
  return std::nullopt;
}

std::optional<QStringList> pinFilesPaths(const QStringList& arguments, const QString& workingFolder) {
  QStringList paths;
  for (const QString& argument : arguments) {
    if (argument.isEmpty() || argument.contains(QChar(0))) return std::nullopt;
    QString path = argument;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
      QUrl url(argument, QUrl::StrictMode);
      if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
      const QString host = url.host();
      if (!host.isEmpty() && host != QLatin1String("localhost")) return std::nullopt;
      url.setHost(QString());
      path = url.toLocalFile();
    } else if (argument.contains(QLatin1String("://"))) {
      return std::nullopt;
    }
    if (path.isEmpty()) return std::nullopt;
    // A network form ("//host/share") is kept as given, for the path check
    // to refuse: cleaning would make it a local path.
    const auto isSlash = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) {
      paths << path;
      continue;
    }
    // Relative names are resolved against the caller's folder: "../a.png" in "/home/u/x" becomes
    // "/home/u/a.png".
    paths << QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
  }
  return paths;
}

}  // namespace vex::tools
