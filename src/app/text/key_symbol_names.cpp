#include "app/text/key_symbol_names.h"

namespace vex::app {

namespace {

// Command is Ctrl, Option is Alt, Control is Super, Shift is Shift.
QString linuxNameOf(QChar symbol) {
    switch (symbol.unicode()) {
        case 0x2318: return QStringLiteral("Ctrl");   // ⌘
        case 0x2325: return QStringLiteral("Alt");    // ⌥
        case 0x2303: return QStringLiteral("Super");  // ⌃
        case 0x21E7: return QStringLiteral("Shift");  // ⇧
        default: return {};
    }
}

// macOS writes "⌘⇧Z" with no separators; the Linux names need "+" between the
// parts. A symbol already followed by "+", a closing bracket, a space or CJK
// text ("⌥+滚轮", "⌘ 键", "(⌥)") gets nothing added.
bool needsJoiner(const QString& text, qsizetype next) {
    if (next >= text.size()) return false;
    const QChar c = text[next];
    if (!linuxNameOf(c).isEmpty()) return true;
    return c.unicode() > 0x20 && c.unicode() < 0x7F && c != u'+' && c != u')';
}

}  // namespace

QString textWithLinuxKeyNames(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && linuxNameOf(text[i]).isEmpty()) ++i;
    if (i == text.size()) return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        const QString name = linuxNameOf(text[i]);
        if (name.isEmpty()) {
            out += text[i];
            continue;
        }
        out += name;
        if (needsJoiner(text, i + 1)) out += QLatin1Char('+');
    }
    return out;
}

}  // namespace vex::app
