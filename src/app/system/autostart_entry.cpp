/*
 * Converts between a program's path and the text of a desktop entry, in both directions. An Exec
 * value carries two layers: quoting inside, desktop-entry string escapes outside. Writing
 * therefore quotes first and escapes second, and reading undoes the string escapes before it
 * resolves the quotes. The entry parser hands on Exec raw, because the Exec parser removes the
 * escapes itself and a second pass would eat backslashes that belong to the quoting. Nothing here
 * touches the disk; bytes come in and go out.
 */
#include "app/system/autostart_entry.h"

#include <QStringView>

namespace vex::app {
namespace {

// Desktop-entry string escapes: the value is one line.
QString escapeString(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\\': out += QStringLiteral("\\\\"); break;
      case '\n': out += QStringLiteral("\\n"); break;
      case '\t': out += QStringLiteral("\\t"); break;
      case '\r': out += QStringLiteral("\\r"); break;
      default: out += c;
    }
  }
  return out;
}

QString unescapeString(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar c = text.at(i);
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (c != QLatin1Char('\\') || i + 1 == text.size()) {
      out += c;
      continue;
    }
    QChar next = text.at(++i);
    switch (next.unicode()) {
      case 's': out += QLatin1Char(' '); break;
      case 'n': out += QLatin1Char('\n'); break;
      case 't': out += QLatin1Char('\t'); break;
      case 'r': out += QLatin1Char('\r'); break;
      case '\\': out += QLatin1Char('\\'); break;
      default:
        // An unknown escape keeps its backslash, so that one written before a quote or a dollar
        // sign still reaches the quoting rules in parseDesktopExecValue.
        out += QLatin1Char('\\');
        out += next;
    }
  }
  return out;
}

// Only the lower-case word counts: "True" or "1" is neither true nor false here, and leaves the
// entry's flag unset.
bool isTrue(const QString& value) { return value.trimmed() == QLatin1String("true"); }
bool isFalse(const QString& value) { return value.trimmed() == QLatin1String("false"); }

}  // namespace

QString desktopExecValueForProgram(const QString& absolutePath) {
  QString quoted;
  quoted.reserve(absolutePath.size() + 8);
  quoted += QLatin1Char('"');
  for (QChar c : absolutePath) {
    // Inside double quotes these four keep their meaning only when escaped.
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    // A lone "%" would start a field code.
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // The string layer doubles the backslashes that the quoting added: /opt/a$b is "/opt/a\$b" after
  // the loop and "/opt/a\\$b" in the file. A backslash in the path itself ends up as four.
  return escapeString(quoted);
}

std::optional<QStringList> parseDesktopExecValue(const QString& value) {
  const QString text = unescapeString(value);
  QStringList arguments;
  QString current;
  // Tells an empty argument from none: a pair of quotes with nothing between them yields one empty
  // string, while a run of spaces yields nothing.
  bool inArgument = false;
  bool fieldCodeOnly = false;  // an argument that was a lone field code vanishes
  auto finish = [&] {
    if (inArgument && !(fieldCodeOnly && current.isEmpty())) arguments << current;
    current.clear();
    inArgument = false;
    fieldCodeOnly = false;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar c = text.at(i);
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
      finish();
      continue;
    }
    if (c == QLatin1Char('"')) {
      inArgument = true;
      bool closed = false;
      for (++i; i < text.size(); ++i) {
        QChar q = text.at(i);
        // Within quotes a backslash makes the next character literal, whichever it is, so an
        // escaped quote does not end the argument.
        if (q == QLatin1Char('\\') && i + 1 < text.size()) {
          current += text.at(++i);
        } else if (q == QLatin1Char('"')) {
          closed = true;
          break;
        } else if (q == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('%')) {
          current += QLatin1Char('%');
          ++i;
        } else {
          current += q;
        }
      }
      if (!closed) return std::nullopt;
      // The argument stays open after the closing quote, so text that follows directly joins it:
      // "/opt/a"b reads as /opt/ab.
      continue;
    }
    // A percent sign at the very end has no code after it and is taken literally below.
    if (c == QLatin1Char('%') && i + 1 < text.size()) {
      QChar code = text.at(++i);
      if (code == QLatin1Char('%')) {
        current += QLatin1Char('%');
        inArgument = true;
      } else if (!inArgument) {
        // A code alone, as in %f, leaves the argument empty and finish drops it; %fabc still gives
        // abc.
        inArgument = true;
        fieldCodeOnly = true;
      }
      continue;
    }
    inArgument = true;
    current += c;
  }
  finish();
  return arguments;
}

std::optional<AutostartEntry> parseAutostartEntry(const QByteArray& contents) {
  AutostartEntry entry;
  bool inGroup = false;
  bool sawGroup = false;
  const QList<QByteArray> lines = contents.split('\n');
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) continue;
    if (text.startsWith(QLatin1Char('['))) {
      // Only the first [Desktop Entry] group counts; actions come later.
      if (sawGroup && inGroup) break;
      inGroup = text == QLatin1String("[Desktop Entry]");
      sawGroup = sawGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    qsizetype equals = text.indexOf(QLatin1Char('='));
    // Skips a line with no equals sign or with nothing before it, instead of rejecting the entry.
    if (equals <= 0) continue;
    QString key = text.left(equals).trimmed();
    QString value = text.mid(equals + 1).trimmed();
    // A key repeated within the group overwrites its earlier value.
    if (key == QLatin1String("Exec")) {
      entry.exec = value;
    } else if (key == QLatin1String("TryExec")) {
      entry.tryExec = unescapeString(value);
    } else if (key == QLatin1String("Hidden")) {
      entry.hidden = isTrue(value);
    } else if (key == QLatin1String("X-GNOME-Autostart-enabled")) {
      entry.gnomeDisabled = isFalse(value);
    }
  }
  if (!sawGroup) return std::nullopt;
  return entry;
}

QByteArray autostartEntryForProgram(const QString& absolutePath) {
  // Both values go in through one arg call, which substitutes in a single pass. With chained calls
  // a path containing "%2" would itself be taken for a placeholder.
  QString text = QStringLiteral(
                     "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Version=1.0\n"
                     "Name=Vexmora\n"
                     "TryExec=%1\n"
                     "Exec=%2\n"
                     "Terminal=false\n"
                     "X-GNOME-Autostart-enabled=true\n")
                     .arg(escapeString(absolutePath), desktopExecValueForProgram(absolutePath));
  return text.toUtf8();
}

QByteArray hiddenAutostartEntry() {
  // It has no Exec line, so it reads back as inactive even apart from Hidden.
  return QByteArrayLiteral(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Vexmora\n"
      "Hidden=true\n");
}

}  // namespace vex::app
