/*
 * Fills printf-style placeholders of a text from a list of QVariants. formatText turns the format
 * into UTF-8 and walks it from '%' to '%', while parseFormatSpecifier decides whether each one
 * starts a placeholder. The conversion letter then picks the integer, float or string formatter,
 * and these end in pad, which applies the width. Stretches between placeholders go through
 * literalWithChoices, which picks a word form by the last integer put in. Parsed specifiers hold
 * views into the parsed bytes, so those bytes must outlive them.
 */
#include "app/text/text_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace vex::app {

namespace {

// Compares with the ASCII digits directly, so neither the locale nor the negative char values of
// UTF-8 bytes matter.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of decimal digits; capped so a hostile width cannot ask for a
// gigabyte of padding.
int readNumber(std::string_view text, std::size_t& pos) {
    // Stays 0 when no digit follows, which is how "%.f" comes to mean precision 0.
    long long value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        // Stops growing the value but still consumes the digits, so a long run can neither
        // overflow nor leave digits behind to be read as a conversion. "%99999999d" stops at
        // 999999 and comes back as 4096.
        if (value < 100000) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return static_cast<int>(value > 4096 ? 4096 : value);
}

// A '%' that does not lead to one of these letters is plain text; 'n' is absent, so "%n" stays as
// written.
constexpr std::string_view kConversions = "@diouxXfFeEgGaAsScCp";

bool isIntegerConversion(char c) {
    return c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X' || c == 'c' ||
           c == 'p';
}
bool isFloatConversion(char c) { return std::string_view("fFeEgGaA").find(c) != std::string_view::npos; }

// `zeroFill`: the '0' flag applies (numbers only, and for integers only
// without a precision, as in printf).
QString pad(QString body, const FormatSpecifier& specifier, bool zeroFill) {
    // Width is compared with QString::size(), which counts UTF-16 units, not columns on screen:
    // two Chinese characters in "%4@" get two spaces.
    const int width = specifier.width;
    if (width < 0 || body.size() >= width) return body;
    const qsizetype missing = width - body.size();
    // Tested before the zero flag, so '-' wins when a placeholder has both.
    if (specifier.leftAlign) return body + QString(missing, QLatin1Char(' '));
    if (zeroFill && specifier.zeroPad) {
        // Zeros go after the sign and any "0x" prefix: "-007", "0x0f".
        qsizetype at = 0;
        // With "%05d" and -7 the body is "-7", three places are missing and `at` is 1, which gives
        // "-0007".
        if (!body.isEmpty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) at = 1;
        if (body.size() >= at + 2 && body[at] == u'0' && (body[at + 1] == u'x' || body[at + 1] == u'X')) at += 2;
        body.insert(at, QString(missing, QLatin1Char('0')));
        return body;
    }
    return QString(missing, QLatin1Char(' ')) + body;
}

// Expects the digits of the magnitude, without a sign. '+' wins over ' ' when both flags are
// given.
QString withSign(std::string digits, bool negative, const FormatSpecifier& specifier) {
    if (negative) return QLatin1Char('-') + QString::fromLatin1(digits);
    if (specifier.plusSign) return QLatin1Char('+') + QString::fromLatin1(digits);
    if (specifier.spaceSign) return QLatin1Char(' ') + QString::fromLatin1(digits);
    return QString::fromLatin1(digits);
}

// 32 bytes hold any 64-bit value in the bases used here: the longest, octal, takes 22 digits.
// std::to_chars writes no terminating zero and only lower-case letters, hence the end pointer and
// the separate upper-case pass.
std::string unsignedDigits(unsigned long long value, int base, bool upper) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    std::string digits(buffer, result.ptr);
    if (upper) {
        for (char& c : digits) {
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return digits;
}

// Tells the integer formatter which conversion keeps the value. Double and Float count as signed
// so that a negative one passes through toLongLong and not through the unsigned conversion.
bool isSignedVariant(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

// Applies the length modifier the way printf would narrow the argument, so
// "%d" of a 64-bit value shows what the C caller would have seen.
unsigned long long narrowUnsigned(unsigned long long value, std::string_view lengthModifier) {
    if (lengthModifier == "hh") return static_cast<unsigned char>(value);
    if (lengthModifier == "h") return static_cast<unsigned short>(value);
    if (lengthModifier.empty()) return static_cast<unsigned int>(value);
    return value;
}
// The signed counterpart: 4294967295 under "%d" becomes -1, while "%ld" leaves it whole.
long long narrowSigned(long long value, std::string_view lengthModifier) {
    if (lengthModifier == "hh") return static_cast<signed char>(value);
    if (lengthModifier == "h") return static_cast<short>(value);
    if (lengthModifier.empty()) return static_cast<int>(value);
    return value;
}

// The order of the steps matters: narrow, write digits, extend to the precision, add the prefix,
// then sign and width. The precision must count digits only, and the width must count everything.
QString formatInteger(const FormatSpecifier& specifier, const QVariant& value) {
    const char c = specifier.conversion;
    if (c == 'c') {
        // The value is a code point, not a byte; one above U+FFFF becomes a surrogate pair and
        // takes two places of the width.
        const char32_t code = static_cast<char32_t>(value.toLongLong());
        return pad(QString::fromUcs4(&code, 1), specifier, false);
    }
    std::string digits;
    bool negative = false;
    if (c == 'd' || c == 'i') {
        long long v = isSignedVariant(value) ? value.toLongLong()
                                             : static_cast<long long>(value.toULongLong());
        v = narrowSigned(v, specifier.lengthModifier);
        negative = v < 0;
        // Negating in unsigned arithmetic keeps the smallest long long right; -v would overflow
        // there.
        const unsigned long long magnitude =
            negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        digits = unsignedDigits(magnitude, 10, false);
    } else {
        unsigned long long v = isSignedVariant(value)
                                   ? static_cast<unsigned long long>(value.toLongLong())
                                   : value.toULongLong();
        // A pointer is never narrowed, as it has no length modifier to ask for its full 64 bits.
        if (c != 'p') v = narrowUnsigned(v, specifier.lengthModifier);
        const int base = (c == 'o') ? 8 : (c == 'u') ? 10 : 16;
        digits = unsignedDigits(v, base, c == 'X');
    }
    if (specifier.precision >= 0) {
        // As in printf, zero with precision 0 has no digits at all, so "%.0d" gives an empty text
        // or just the padding.
        if (specifier.precision == 0 && digits == "0") digits.clear();
        if (static_cast<int>(digits.size()) < specifier.precision) {
            digits.insert(0, static_cast<std::size_t>(specifier.precision) - digits.size(), '0');
        }
    }
    // Added after the precision zeros so that the prefix stays in front: "%#.4x" of 255 gives
    // "0x00ff". A pointer gets its prefix even for 0.
    if (c == 'p' || (specifier.alternate && (c == 'x' || c == 'X') && !digits.empty() && digits != "0")) {
        digits.insert(0, c == 'X' ? "0X" : "0x");
    } else if (specifier.alternate && c == 'o' && (digits.empty() || digits[0] != '0')) {
        // The octal mark is a leading 0 and is added only if there is none yet: 8 gives "010", and
        // a 0 from the precision is enough.
        digits.insert(0, "0");
    }
    const bool sign = (c == 'd' || c == 'i');
    // A given precision turns zero filling off: "%08.3d" of 5 is "005" after five spaces.
    return pad(sign ? withSign(digits, negative, specifier) : QString::fromLatin1(digits), specifier, specifier.precision < 0);
}

QString formatFloat(const FormatSpecifier& specifier, const QVariant& value) {
    const double v = value.toDouble();
    const char c = specifier.conversion;
    const bool upper = (c >= 'A' && c <= 'Z');
    // Infinity and NaN are words, so they are filled with spaces even under '0', and a NaN never
    // shows a minus.
    if (!std::isfinite(v)) {
        QString text = std::isnan(v) ? QStringLiteral("nan") : QStringLiteral("inf");
        if (upper) text = text.toUpper();
        return pad(withSign(text.toStdString(), std::signbit(v) && !std::isnan(v), specifier), specifier, false);
    }
    // signbit also sees the sign of negative zero, which v < 0 would miss: -0.0 prints as
    // "-0.000000".
    const bool negative = std::signbit(v);
    const double magnitude = negative ? -v : v;
    const int precision = specifier.precision >= 0 ? specifier.precision : 6;
    std::chars_format format = std::chars_format::fixed;
    if (c == 'e' || c == 'E') format = std::chars_format::scientific;
    if (c == 'g' || c == 'G') format = std::chars_format::general;
    if (c == 'a' || c == 'A') format = std::chars_format::hex;
    // The largest double has 309 digits before the point, so 512 bytes leave room for 202 decimals
    // even there.
    char buffer[512];
    std::to_chars_result result{};
    if (c == 'g' || c == 'G') {
        // For %g the precision counts significant digits, and 0 means 1, as in printf.
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, format, precision == 0 ? 1 : precision);
    } else if ((c == 'a' || c == 'A') && specifier.precision < 0) {
        // Without a precision, hex output is the shortest that gives the exact value; the default
        // of 6 would round or pad it.
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, format);
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, format, precision);
    }
    // Reached when the precision asks for more than the buffer holds: "%.600f" shows "?" instead
    // of a cut number.
    if (result.ec != std::errc()) return pad(QStringLiteral("?"), specifier, false);
    std::string digits(buffer, result.ptr);
    // std::to_chars leaves out the "0x". It goes in before the upper-case pass so that "%A" gets
    // "0X".
    if (c == 'a' || c == 'A') digits.insert(0, "0x");
    if (upper) {
        for (char& ch : digits) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // Unlike integers, floats keep zero filling with a precision: "%08.2f" of -3.14159 gives
    // "-0003.14".
    return pad(withSign(digits, negative, specifier), specifier, true);
}

QString formatString(const FormatSpecifier& specifier, const QVariant& value) {
    QString text = value.toString();
    // For text the precision is a maximum length in UTF-16 units: "%.3s" of "abcdef" gives "abc".
    if (specifier.precision >= 0 && text.size() > specifier.precision) text.truncate(specifier.precision);
    return pad(text, specifier, false);
}

}  // namespace

std::optional<FormatSpecifier> parseFormatSpecifier(std::string_view text, std::size_t offset) {
    if (offset >= text.size() || text[offset] != '%') return std::nullopt;
    FormatSpecifier specifier;
    specifier.offset = offset;
    std::size_t pos = offset + 1;
    // Handled before the flags, so "%%" takes no flags, width or argument.
    if (pos < text.size() && text[pos] == '%') {
        specifier.conversion = '%';
        specifier.length = 2;
        return specifier;
    }
    // Flags may come in any order and repeat. A leading 0 is taken here, so "%02ld" is the zero
    // flag and width 2. A space is a flag too: the "% d" in "50% done" parses as a placeholder.
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '-') specifier.leftAlign = true;
        else if (c == '0') specifier.zeroPad = true;
        else if (c == '+') specifier.plusSign = true;
        else if (c == ' ') specifier.spaceSign = true;
        else if (c == '#') specifier.alternate = true;
        else break;
    }
    if (pos < text.size() && isDigit(text[pos])) specifier.width = readNumber(text, pos);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        specifier.precision = readNumber(text, pos);
    }
    const std::size_t lengthStart = pos;
    // Two-letter modifiers come first; otherwise "hh" would stop at "h" and the second h would
    // fail as a conversion.
    for (std::string_view modifier : {"hh", "ll", "h", "l", "z", "j", "t", "L", "q"}) {
        if (text.substr(pos, modifier.size()) == modifier) {
            pos += modifier.size();
            break;
        }
    }
    specifier.lengthModifier = text.substr(lengthStart, pos - lengthStart);
    if (pos >= text.size() || kConversions.find(text[pos]) == std::string_view::npos) return std::nullopt;
    specifier.conversion = text[pos];
    specifier.length = pos + 1 - offset;
    return specifier;
}

std::vector<std::string_view> formatSpecifierTexts(std::string_view utf8Text) {
    std::vector<std::string_view> texts;
    for (std::size_t pos = utf8Text.find('%'); pos != std::string_view::npos;) {
        const auto specifier = parseFormatSpecifier(utf8Text, pos);
        if (!specifier) {
            pos = utf8Text.find('%', pos + 1);
            continue;
        }
        if (specifier->conversion != '%') texts.push_back(utf8Text.substr(specifier->offset, specifier->length));
        // Jumps over the whole specifier, so the second '%' of "%%" is not taken for the start of
        // another.
        pos = utf8Text.find('%', pos + specifier->length);
    }
    return texts;
}

// A literal stretch of a format, with each choice "{one|other}" in it put as
// the count before it asks (`count`, none before the first integer).
QString literalWithChoices(std::string_view text, std::optional<long long> count) {
    QString out;
    std::size_t copied = 0;
    for (std::size_t open = text.find('{'); count && open != std::string_view::npos; open = text.find('{', open + 1)) {
        // Looking for any of the three marks makes a nested '{' give up this one; the loop then
        // tries again from the inner brace. Braces that do not form a full choice stay in the
        // text.
        const std::size_t bar = text.find_first_of("{}|", open + 1);
        if (bar == std::string_view::npos || text[bar] != '|') continue;
        const std::size_t close = text.find_first_of("{}|", bar + 1);
        if (close == std::string_view::npos || text[close] != '}') continue;
        // Only exactly 1 takes the first form: 0 and negative counts take the other, so 3 with
        // "{capture|captures}" gives "captures".
        const std::string_view chosen =
            *count == 1 ? text.substr(open + 1, bar - open - 1) : text.substr(bar + 1, close - bar - 1);
        out += QString::fromUtf8(text.data() + copied, static_cast<qsizetype>(open - copied));
        out += QString::fromUtf8(chosen.data(), static_cast<qsizetype>(chosen.size()));
        copied = close + 1;
        // Resumes the search after the closing brace, so a chosen form is not scanned again.
        open = close;
    }
    out += QString::fromUtf8(text.data() + copied, static_cast<qsizetype>(text.size() - copied));
    return out;
}

QString formatText(const QString& format, const QVariantList& args) {
    // Without a '%' there can be no count, so braces would stay as written anyway.
    if (!format.contains(QLatin1Char('%'))) return format;
    // Must stay alive through the loop: `text` and the parsed specifiers point into it. Cutting at
    // '%' never splits a character, since bytes of multi-byte UTF-8 characters are all above the
    // ASCII range.
    const QByteArray utf8 = format.toUtf8();
    const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    QString out;
    out.reserve(format.size() + 16);
    qsizetype nextArgument = 0;
    std::size_t copiedUpTo = 0;
    // The last integer put in: it picks the form of the words after it.
    std::optional<long long> count;
    for (std::size_t pos = text.find('%'); pos != std::string_view::npos;) {
        const auto specifier = parseFormatSpecifier(text, pos);
        if (!specifier) {
            pos = text.find('%', pos + 1);  // a literal '%' stays in the text
            continue;
        }
        // Uses the count from before this placeholder, so a choice depends on the number to its
        // left. For "%ld {capture|captures}" with 3, this adds an empty stretch, and the final one
        // becomes " captures".
        out += literalWithChoices(text.substr(copiedUpTo, pos - copiedUpTo), count);
        copiedUpTo = pos + specifier->length;
        const std::string_view written = text.substr(pos, specifier->length);
        if (specifier->conversion == '%') {
            out += QLatin1Char('%');
        } else if (nextArgument >= args.size()) {
            out += QString::fromUtf8(written.data(), static_cast<qsizetype>(written.size()));
        } else {
            const QVariant& value = args[nextArgument++];
            const char c = specifier->conversion;
            if (isIntegerConversion(c)) {
                out += formatInteger(*specifier, value);
                // Hex, octal, character and pointer values leave the count alone, as do floats.
                // The count is the argument before any narrowing.
                if (c == 'd' || c == 'i' || c == 'u') count = value.toLongLong();
            }
            else if (isFloatConversion(c)) out += formatFloat(*specifier, value);
            else out += formatString(*specifier, value);
        }
        // Goes on in the format, not in the output, so a '%' inside an argument is never read as a
        // placeholder.
        pos = text.find('%', copiedUpTo);
    }
    out += literalWithChoices(text.substr(copiedUpTo), count);
    return out;
}

}  // namespace vex::app
