/*
 * Puts QVariant arguments into a text at its printf-style placeholders. formatText searches the
 * UTF-8 form for '%', parseFormatSpecifier reads what follows, and one of three formatters writes
 * the value by its conversion letter; pad then brings it to the width. Text between placeholders
 * is copied unchanged, braces included. Arguments are used up in order, one for each placeholder
 * other than "%%". formatSpecifierTexts shares the parser, so it lists exactly what formatText
 * would fill.
 */
#include "app/text_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace vex::app {

namespace {

// Independent of the locale, and well defined for the negative char values that UTF-8 bytes can
// have.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of decimal digits; capped so a hostile width cannot ask for a
// gigabyte of padding.
int readNumber(std::string_view text, std::size_t& pos) {
    // No digits at all gives 0, so a lone '.' reads as precision 0.
    long long value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        // The digits past the limit are skipped, not left in the text: "%123456789d" stops at
        // 123456 and returns 4096.
        if (value < 100000) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return static_cast<int>(value > 4096 ? 4096 : value);
}

// The letter that must end a placeholder; with anything else the '%' is literal.
constexpr std::string_view kConversions = "@diouxXfFeEgGaAsScCp";

bool isIntegerConversion(char c) {
    return c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X' || c == 'c' ||
           c == 'p';
}
bool isFloatConversion(char c) { return std::string_view("fFeEgGaA").find(c) != std::string_view::npos; }

// `zeroFill`: the '0' flag applies (numbers only, and for integers only
// without a precision, as in printf).
QString pad(QString body, const FormatSpecifier& spec, bool zeroFill) {
    const int width = spec.width;
    // A width is a minimum: longer text is never cut. Sizes are UTF-16 units, so the result need
    // not line up on screen.
    if (width < 0 || body.size() >= width) return body;
    const qsizetype missing = width - body.size();
    // Comes before the zero test because '-' overrides '0'.
    if (spec.leftAlign) return body + QString(missing, QLatin1Char(' '));
    if (zeroFill && spec.zeroPad) {
        // Zeros go after the sign and any "0x" prefix: "-007", "0x0f".
        qsizetype at = 0;
        if (!body.isEmpty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) at = 1;
        // For "%#06x" of 15 the body "0x0f" would be wrong to expect here: it is "0xf", `at` is 2,
        // and three zeros give "0x000f".
        if (body.size() >= at + 2 && body[at] == u'0' && (body[at + 1] == u'x' || body[at + 1] == u'X')) at += 2;
        body.insert(at, QString(missing, QLatin1Char('0')));
        return body;
    }
    return QString(missing, QLatin1Char(' ')) + body;
}

// Takes digits without a sign. A minus comes first, then '+', then the space flag.
QString withSign(std::string digits, bool negative, const FormatSpecifier& spec) {
    if (negative) return QLatin1Char('-') + QString::fromLatin1(digits);
    if (spec.plusSign) return QLatin1Char('+') + QString::fromLatin1(digits);
    if (spec.spaceSign) return QLatin1Char(' ') + QString::fromLatin1(digits);
    return QString::fromLatin1(digits);
}

// The callers use bases 8, 10 and 16, where 64 bits need at most 22 digits, so the buffer cannot
// run out and the error code is not looked at.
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

// Floating types are listed so that -2.0 under "%d" is converted as a signed number.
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
// Keeps the low bits as the named C type would: 300 under "%hhd" becomes 44, and under "%d" stays
// 300.
long long narrowSigned(long long value, std::string_view lengthModifier) {
    if (lengthModifier == "hh") return static_cast<signed char>(value);
    if (lengthModifier == "h") return static_cast<short>(value);
    if (lengthModifier.empty()) return static_cast<int>(value);
    return value;
}

// Builds the number from the inside out: digits, precision zeros, prefix, sign, width. Moving the
// precision after the prefix or sign would count those as digits.
QString formatInteger(const FormatSpecifier& spec, const QVariant& value) {
    const char c = spec.conversion;
    if (c == 'c') {
        const char32_t code = static_cast<char32_t>(value.toLongLong());
        return pad(QString::fromUcs4(&code, 1), spec, false);
    }
    std::string digits;
    bool negative = false;
    if (c == 'd' || c == 'i') {
        // An unsigned argument keeps its bits and is read as signed: the largest 64-bit value
        // shows as -1 under "%lld".
        long long v = isSignedVariant(value) ? value.toLongLong()
                                             : static_cast<long long>(value.toULongLong());
        v = narrowSigned(v, spec.lengthModifier);
        negative = v < 0;
        // The smallest long long has no positive counterpart, so its magnitude is taken in
        // unsigned arithmetic, where wrapping is defined.
        const unsigned long long magnitude =
            negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        digits = unsignedDigits(magnitude, 10, false);
    } else {
        unsigned long long v = isSignedVariant(value)
                                   ? static_cast<unsigned long long>(value.toLongLong())
                                   : value.toULongLong();
        if (c != 'p') v = narrowUnsigned(v, spec.lengthModifier);
        const int base = (c == 'o') ? 8 : (c == 'u') ? 10 : 16;
        digits = unsignedDigits(v, base, c == 'X');
    }
    if (spec.precision >= 0) {
        // printf writes no digit for zero at precision 0; the width, if given, is still filled.
        if (spec.precision == 0 && digits == "0") digits.clear();
        // "%.3d" of 7 gives "007", and of -7 gives "-007", because the sign is added later.
        if (static_cast<int>(digits.size()) < spec.precision) {
            digits.insert(0, static_cast<std::size_t>(spec.precision) - digits.size(), '0');
        }
    }
    // A plain zero gets no prefix under '#', but a pointer does: "0x0".
    if (c == 'p' || (spec.alternate && (c == 'x' || c == 'X') && !digits.empty() && digits != "0")) {
        digits.insert(0, c == 'X' ? "0X" : "0x");
    } else if (spec.alternate && c == 'o' && (digits.empty() || digits[0] != '0')) {
        digits.insert(0, "0");
    }
    const bool sign = (c == 'd' || c == 'i');
    // Zero filling is allowed only without a precision, which already says how many digits to
    // show.
    return pad(sign ? withSign(digits, negative, spec) : QString::fromLatin1(digits), spec, spec.precision < 0);
}

QString formatFloat(const FormatSpecifier& spec, const QVariant& value) {
    const double v = value.toDouble();
    const char c = spec.conversion;
    const bool upper = (c >= 'A' && c <= 'Z');
    if (!std::isfinite(v)) {
        QString text = std::isnan(v) ? QStringLiteral("nan") : QStringLiteral("inf");
        if (upper) text = text.toUpper();
        // Zeros before "inf" or "nan" would make no sense, so these are filled with spaces. The
        // sign of a NaN is dropped.
        return pad(withSign(text.toStdString(), std::signbit(v) && !std::isnan(v), spec), spec, false);
    }
    // Separates the sign first so that withSign can place it; signbit keeps the minus of -0.0 as
    // well.
    const bool negative = std::signbit(v);
    const double magnitude = negative ? -v : v;
    const int precision = spec.precision >= 0 ? spec.precision : 6;
    std::chars_format format = std::chars_format::fixed;
    if (c == 'e' || c == 'E') format = std::chars_format::scientific;
    if (c == 'g' || c == 'G') format = std::chars_format::general;
    if (c == 'a' || c == 'A') format = std::chars_format::hex;
    // Enough for every finite double at the default precision; a large precision can exceed it,
    // and std::to_chars then reports an error instead of writing past the end.
    char buffer[512];
    std::to_chars_result result{};
    if (c == 'g' || c == 'G') {
        // printf treats "%.0g" as one significant digit.
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, format, precision == 0 ? 1 : precision);
    } else if ((c == 'a' || c == 'A') && spec.precision < 0) {
        // Leaves the precision out so that the hex form stays exact.
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, format);
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, format, precision);
    }
    // Makes the failed conversion visible, still at the asked width, instead of showing part of a
    // number.
    if (result.ec != std::errc()) return pad(QStringLiteral("?"), spec, false);
    std::string digits(buffer, result.ptr);
    // The standard conversion writes no hex prefix; pad looks for it to place zeros behind it.
    if (c == 'a' || c == 'A') digits.insert(0, "0x");
    if (upper) {
        // The cast is needed because toupper is undefined for negative values other than EOF.
        for (char& ch : digits) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // Zeros are allowed with a precision here, since for floats it does not set the total number
    // of digits: "%07.1f" of 2.5 gives "00002.5".
    return pad(withSign(digits, negative, spec), spec, true);
}

// Takes whatever is neither an integer nor a float conversion. The precision shortens the text
// before the width fills it: "%5.2s" of "abc" is "ab" after three spaces.
QString formatString(const FormatSpecifier& spec, const QVariant& value) {
    QString text = value.toString();
    if (spec.precision >= 0 && text.size() > spec.precision) text.truncate(spec.precision);
    return pad(text, spec, false);
}

}  // namespace

std::optional<FormatSpecifier> parseFormatSpecifier(std::string_view text, std::size_t offset) {
    if (offset >= text.size() || text[offset] != '%') return std::nullopt;
    FormatSpecifier spec;
    spec.offset = offset;
    std::size_t pos = offset + 1;
    // Returns at once with length 2, so callers step over both signs.
    if (pos < text.size() && text[pos] == '%') {
        spec.conversion = '%';
        spec.length = 2;
        return spec;
    }
    // Must run before the width is read, or the 0 of "%02ld" would become part of the number and
    // the flag would be lost.
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '-') spec.leftAlign = true;
        else if (c == '0') spec.zeroPad = true;
        else if (c == '+') spec.plusSign = true;
        else if (c == ' ') spec.spaceSign = true;
        else if (c == '#') spec.alternate = true;
        else break;
    }
    if (pos < text.size() && isDigit(text[pos])) spec.width = readNumber(text, pos);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        spec.precision = readNumber(text, pos);
    }
    const std::size_t lengthStart = pos;
    // Longer modifiers are tried first, so "lld" yields "ll" and then 'd'. Without a match the
    // modifier is an empty view.
    for (std::string_view modifier : {"hh", "ll", "h", "l", "z", "j", "t", "L", "q"}) {
        if (text.substr(pos, modifier.size()) == modifier) {
            pos += modifier.size();
            break;
        }
    }
    // Points into `text` and is valid only as long as its bytes are.
    spec.lengthModifier = text.substr(lengthStart, pos - lengthStart);
    if (pos >= text.size() || kConversions.find(text[pos]) == std::string_view::npos) return std::nullopt;
    spec.conversion = text[pos];
    spec.length = pos + 1 - offset;
    return spec;
}

std::vector<std::string_view> formatSpecifierTexts(std::string_view utf8Text) {
    std::vector<std::string_view> texts;
    for (std::size_t pos = utf8Text.find('%'); pos != std::string_view::npos;) {
        const auto spec = parseFormatSpecifier(utf8Text, pos);
        if (!spec) {
            // Moves on by one byte only, since a real placeholder may follow a literal '%'
            // closely.
            pos = utf8Text.find('%', pos + 1);
            continue;
        }
        if (spec->conversion != '%') texts.push_back(utf8Text.substr(spec->offset, spec->length));
        pos = utf8Text.find('%', pos + spec->length);
    }
    return texts;
}

QString formatText(const QString& format, const QVariantList& args) {
    if (!format.contains(QLatin1Char('%'))) return format;
    // Owns the bytes behind `text` and each parsed specifier, so it must last until the return.
    const QByteArray utf8 = format.toUtf8();
    const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    QString out;
    out.reserve(format.size() + 16);
    qsizetype nextArgument = 0;
    std::size_t copiedUpTo = 0;
    for (std::size_t pos = text.find('%'); pos != std::string_view::npos;) {
        const auto spec = parseFormatSpecifier(text, pos);
        if (!spec) {
            pos = text.find('%', pos + 1);  // a literal '%' stays in the text
            continue;
        }
        // Also carries any literal '%' passed over since the last placeholder, because
        // `copiedUpTo` did not move for those.
        out += QString::fromUtf8(text.data() + copiedUpTo, static_cast<qsizetype>(pos - copiedUpTo));
        copiedUpTo = pos + spec->length;
        const std::string_view written = text.substr(pos, spec->length);
        if (spec->conversion == '%') {
            out += QLatin1Char('%');
        } else if (nextArgument >= args.size()) {
            // A missing argument leaves the placeholder visible: "%@ of %@" with only "a" gives "a
            // of %@".
            out += QString::fromUtf8(written.data(), static_cast<qsizetype>(written.size()));
        } else {
            const QVariant& value = args[nextArgument++];
            const char c = spec->conversion;
            if (isIntegerConversion(c)) out += formatInteger(*spec, value);
            else if (isFloatConversion(c)) out += formatFloat(*spec, value);
            else out += formatString(*spec, value);
        }
        // Searches only the format, so placeholders inside an inserted argument stay plain text.
        pos = text.find('%', copiedUpTo);
    }
    out += QString::fromUtf8(text.data() + copiedUpTo, static_cast<qsizetype>(text.size() - copiedUpTo));
    return out;
}

}  // namespace vex::app
