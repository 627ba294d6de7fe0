#pragma once
// Texts written for macOS show its modifier symbols (⌘, ⌥, ⌃, ⇧); on Linux the
// same keys are Ctrl, Alt, Super and Shift (Command maps to Ctrl, Option to
// Alt, Control to Super). The conversion happens at display time so the texts
// stay the same keys of the translation table.

#include <QString>

namespace vex::app {

// "⌘Z" -> "Ctrl+Z", "⌘⇧A" -> "Ctrl+Shift+A", "⌥+滚轮" -> "Alt+滚轮".
QString textWithLinuxKeyNames(const QString& text);

}  // namespace vex::app
