#pragma once
// Icons of the tray: the program's own TrayIcon, drawn here, and the menu
// items' symbols, taken from the icon theme by their freedesktop names or
// drawn small when the theme has none.

#include <QIcon>
#include <QString>

namespace vex::app {

QIcon trayIcon();
// The freedesktop icon name standing in for a symbol name, empty when none.
QString freedesktopIconNameForSymbol(const QString& symbol);
// The theme icon of the primary symbol, else of the fallback, else a drawn
// icon for the symbol's family ("circle" when nothing closer exists).
QIcon menuItemSymbolIcon(const QString& primary, const QString& fallback);

}  // namespace vex::app
