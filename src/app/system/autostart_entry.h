#pragma once
// The XDG autostart entry (a .desktop file) that starts Vexmora at login:
// writing it, and reading back what an existing entry would run.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vex::app {

// The value for "Exec=" that runs exactly the given program with no
// arguments: the path in double quotes with the characters the Exec rules
// reserve escaped, "%" doubled, then encoded as a desktop-entry string.
QString desktopExecValueForProgram(const QString& absolutePath);

// The argument vector an "Exec=" value stands for (string escapes undone,
// quoting resolved, field codes such as %f dropped, "%%" read as "%").
// Nullopt for a value the rules do not allow (an unterminated quote).
std::optional<QStringList> parseDesktopExecValue(const QString& value);

struct AutostartEntry {
  QString exec;               // raw Exec value, empty when missing
  QString tryExec;            // TryExec with its string escapes undone
  bool hidden = false;        // Hidden=true: the entry counts as deleted
  bool gnomeDisabled = false; // X-GNOME-Autostart-enabled=false
  // Whether a desktop session would start it at all.
  bool active() const { return !hidden && !gnomeDisabled && !exec.isEmpty(); }
};

// Reads the [Desktop Entry] group; nullopt when the file has none.
std::optional<AutostartEntry> parseAutostartEntry(const QByteArray& contents);

// The file that starts the program at login. Its TryExec names the program
// too, so that once the program is removed the session skips the entry.
QByteArray autostartEntryForProgram(const QString& absolutePath);
// The file that switches off an entry of the same name in a system folder.
QByteArray hiddenAutostartEntry();

}  // namespace vex::app
