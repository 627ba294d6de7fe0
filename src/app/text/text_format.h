#pragma once
// The one formatter for the printf-style placeholders of the UI texts
// ("%@", "%d", "%ld", "%lu", "%zu", "%ls", "%s", "%u", "%.1f", "%02ld", "%%").
//
// UI texts are looked up with their placeholders in place (the key must match
// byte for byte), so callers translate first and format the result after:
//     formatText(localizedText("版本 %@"), {version})
//
// Arguments are QVariants, so a caller can never make the formatter read
// memory it was not given: a missing argument leaves its placeholder as
// written, and extra arguments are ignored. Numbers always use the C locale.
//
// A word that changes with a count is written "{one|other}" after its number
// ("%ld {capture|captures}"): the form for 1, or the other, as the integer
// put in last before it says. Before any integer, braces stay as written.

#include <QString>
#include <QVariantList>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vex::app {

struct FormatSpecifier {
    std::size_t offset = 0;   // byte offset of the '%'
    std::size_t length = 0;   // bytes from '%' through the conversion
    bool leftAlign = false;   // '-'
    bool zeroPad = false;     // '0'
    bool plusSign = false;    // '+'
    bool spaceSign = false;   // ' '
    bool alternate = false;   // '#'
    int width = -1;           // -1 when not given
    int precision = -1;       // -1 when not given
    std::string_view lengthModifier;  // "", "l", "ll", "z", "h", ...
    char conversion = 0;      // '@', 'd', 'u', 'f', 's', ...; '%' for "%%"
};

// The specifier that starts at `offset` (which must hold a '%'), or nothing
// when that '%' is a literal one, as in "（最低 30%）". "%%" parses as a
// specifier with conversion '%' that takes no argument.
std::optional<FormatSpecifier> parseFormatSpecifier(std::string_view text, std::size_t offset);

// The texts of the argument-taking specifiers of a UTF-8 text, in order:
// {"%@", "%lu"} for "%@ · %lu 张"; "%%" and literal '%' signs are left out.
std::vector<std::string_view> formatSpecifierTexts(std::string_view utf8Text);

QString formatText(const QString& format, const QVariantList& args);

}  // namespace vex::app
