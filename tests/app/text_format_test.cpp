/*
 * Pins down the printf-style formatter behind the UI texts. formatSpecifierTexts lists the
 * placeholders in a string, and formatText fills them from a list of QVariant arguments, including
 * %@ and a {one|other} choice driven by the number before it. Tables of literals drive the first
 * tests, while the numeric ones take their expected text from snprintf, which follows LC_NUMERIC.
 * The last test changes that process-wide setting and has to put it back.
 */
#include "app/text/text_format.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace text_format_test {

using namespace vex::app;

namespace {

using Texts = std::vector<std::string_view>;

// A percent sign counts when a whole conversion follows. In "50% 完成" the space could be a printf
// flag, but no conversion letter comes after it; in "%%@" the pair is used up first, so the @
// stays plain text.
TEST(FormatSpecifiers, TellPlaceholdersFromLiteralPercentSigns) {
    struct Case {
        const char* text;
        Texts specifiers;
    } cases[] = {
        {"调整标注透明度（最低 30%）", {}},
        {"贴纸透明度 %.0f%%", {"%.0f"}},
        {"桌面角尺 · 背景 %ld%%", {"%ld"}},
        {"正在下载安装包… %ld%%（%.1f / %.1f MB）", {"%ld", "%.1f", "%.1f"}},
        {"%@ · %lu 张", {"%@", "%lu"}},
        {"系统贴纸 %zu 个，用户贴纸 %zu 个", {"%zu", "%zu"}},
        {"总长 %ls", {"%ls"}},
        {"%s（错误 %lu）", {"%s", "%lu"}},
        {"%02ld:%02ld", {"%02ld", "%02ld"}},
        {"正在导出 GIF… %u/%u (Esc 取消)", {"%u", "%u"}},
        {"100%", {}},
        {"50% 完成", {}},
        {"%%@", {}},
        {"%-8s|%+d|%lld|%hhd", {"%-8s", "%+d", "%lld", "%hhd"}},
    };
    for (const Case& c : cases) EXPECT_EQ(formatSpecifierTexts(c.text), c.specifiers) << c.text;
}

// The variant's type need not match the conversion: %lu takes the int 4 as well as the unsigned
// 42, and %@ turns the number 12 into "12". For %s the width pads and the precision cuts, so
// "%.2s" of "abc" gives "ab".
TEST(FormatText, FillsPlaceholdersInOrder) {
    struct Case {
        const char* format;
        QVariantList args;
        const char* text;
    } cases[] = {
        {"Version %@", {QStringLiteral("1.4.2")}, "Version 1.4.2"},
        {"%@ · %lu Pins", {QStringLiteral("默认组"), 4}, "默认组 · 4 Pins"},
        {"%@ is already used by “%@”", {QStringLiteral("Ctrl+A"), QStringLiteral("微信")},
         "Ctrl+A is already used by “微信”"},
        {"%02ld:%02ld", {5, 7}, "05:07"},
        {"Sticker opacity %.0f%%", {42.4}, "Sticker opacity 42%"},
        {"Adjust annotation opacity (min 30%)", {}, "Adjust annotation opacity (min 30%)"},
        {"Total length %ls", {QStringLiteral("12.5 cm")}, "Total length 12.5 cm"},
        {"%s (error %lu)", {QStringLiteral("更新"), 42u}, "更新 (error 42)"},
        {"%zu files", {quint64(18446744073709551615ULL)}, "18446744073709551615 files"},
        {"%d px", {-3}, "-3 px"},
        {"Fixed Shape\t%@", {QStringLiteral("Ctrl+1")}, "Fixed Shape\tCtrl+1"},
        {"%@", {12}, "12"},
        {"[%5s][%-5s][%.2s]", {QStringLiteral("ab"), QStringLiteral("ab"), QStringLiteral("abc")},
         "[   ab][ab   ][ab]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatText(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.text)) << c.format;
    }
}

// A counted word takes the form its number asks for: one, or any other.
TEST(FormatText, ACountedWordTakesTheFormOfTheNumberBeforeIt) {
    // One number can settle several choices: the 1 in the images row picks both "image exceeds"
    // and "was". The row that inserts "{a|b}" through %s shows that argument text is not searched
    // for choices. {input} has no bar and {a|b|c} has two, so both stay.
    struct Case {
        const char* format;
        QVariantList args;
        const char* text;
    } cases[] = {
        {"%ld {capture|captures} missed the history", {1}, "1 capture missed the history"},
        {"%ld {capture|captures} missed the history", {2}, "2 captures missed the history"},
        {"%ld {capture|captures} missed the history", {0}, "0 captures missed the history"},
        {"%zu {image exceeds|images exceed} the limit and {was|were} kept", {1},
         "1 image exceeds the limit and was kept"},
        {"%zu system {sticker|stickers}, %zu user {sticker|stickers}", {2, 1}, "2 system stickers, 1 user sticker"},
        // The number that counts is the last integer before the word.
        {"%@ · %lu {Pin|Pins}", {QStringLiteral("A"), 1}, "A · 1 Pin"},
        {"%d {image|images} failed to import: %s", {1, QStringLiteral("{a|b}")}, "1 image failed to import: {a|b}"},
        // Without a number before them, or not a choice, braces stay.
        {"{one|other} %d", {1}, "{one|other} 1"},
        {"%d {input} {a|b|c} {a}|b}", {1}, "1 {input} {a|b|c} {a}|b}"},
        {"%.1f {MB|MBs}", {1.0}, "1.0 {MB|MBs}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatText(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.text)) << c.format;
    }
}

// A caller that passes too few arguments sees the placeholder, never garbage.
TEST(FormatText, MissingArgumentsLeaveTheirPlaceholderAndExtraOnesAreIgnored) {
    // Arguments go to placeholders from left to right, so the single one fills the first %@ and
    // the second stays.
    EXPECT_EQ(formatText(QStringLiteral("%@ 已被“%@”占用"), {QStringLiteral("Ctrl+A")}),
              QStringLiteral("Ctrl+A 已被“%@”占用"));
    EXPECT_EQ(formatText(QStringLiteral("水印 %ld/%lu"), {}), QStringLiteral("水印 %ld/%lu"));
    EXPECT_EQ(formatText(QStringLiteral("时长 %d 秒"), {3, 4, QStringLiteral("x")}), QStringLiteral("时长 3 秒"));
    // {1} is a list holding the number 1. Null and empty QStrings compare equal, so either result
    // passes.
    EXPECT_EQ(formatText(QString(), {1}), QString());
}

// Numbers match the C library's printf in the C locale, digit for digit.
TEST(FormatText, NumbersMatchPrintfInTheCLocale) {
    struct IntCase {
        const char* format;
        long long value;
    } ints[] = {
        {"%d", 0}, {"%d", -2147483648LL}, {"%ld", -9223372036854775807LL}, {"%lld", 123456789012LL},
        {"%02ld", 7}, {"%02ld", 123}, {"%5d", -42}, {"%-5d|", 42}, {"%05d", -42}, {"%+d", 5},
        {"% d", 5}, {"%x", 255}, {"%#X", 255}, {"%o", 8}, {"%.3d", 7}, {"%hhd", 300},
    };
    for (const auto& c : ints) {
        char expected[64];
        const std::string fmt(c.format);
        // snprintf must get the type its length modifier names, or the call is undefined. "ll" is
        // looked for before 'l' because "%lld" contains both.
        if (fmt.find("ll") != std::string::npos) {
            std::snprintf(expected, sizeof expected, c.format, c.value);
        } else if (fmt.find('l') != std::string::npos) {
            std::snprintf(expected, sizeof expected, c.format, static_cast<long>(c.value));
        } else if (fmt.find("hh") != std::string::npos) {
            std::snprintf(expected, sizeof expected, c.format, static_cast<int>(static_cast<signed char>(c.value)));
        } else {
            std::snprintf(expected, sizeof expected, c.format, static_cast<int>(c.value));
        }
        // formatText gets a long long whatever the format says, so it has to narrow the value
        // itself: "%hhd" with 300 must give 300 - 256 = 44.
        EXPECT_EQ(formatText(QString::fromLatin1(c.format), {c.value}).toStdString(), expected) << c.format;
    }
    struct UnsignedCase {
        const char* format;
        unsigned long value;
    } unsigneds[] = {{"%lu", 0}, {"%lu", 4294967296UL}, {"%zu", 18446744073709551615UL}, {"%u", 4294967295UL}};
    for (const auto& c : unsigneds) {
        char expected[64];
        if (std::string(c.format) == "%u") std::snprintf(expected, sizeof expected, c.format, static_cast<unsigned>(c.value));
        else std::snprintf(expected, sizeof expected, c.format, c.value);
        // The cast selects QVariant's 64-bit unsigned constructor; unsigned long has no exact
        // match among them.
        EXPECT_EQ(formatText(QString::fromLatin1(c.format), {quint64(c.value)}).toStdString(), expected) << c.format;
    }
    // Exact ties go to the even digit: 0.5 gives "0", 1.5 gives "2" and 2.25 gives "2.2". 0.05 is
    // stored slightly above its decimal value and gives "0.1", while -0.04 keeps its sign as
    // "-0.0".
    struct FloatCase {
        const char* format;
        double value;
    } floats[] = {
        {"%.0f", 0.5}, {"%.0f", 1.5}, {"%.0f", 29.6}, {"%.1f", 2.25}, {"%.1f", 0.05}, {"%.1f", -0.04},
        {"%f", 3.14159265}, {"%8.2f", 3.14159}, {"%-8.2f|", 3.14159}, {"%08.2f", -3.14159}, {"%e", 12345.678},
        {"%g", 0.0001234}, {"%g", 100000.0}, {"%g", 1e20}, {"%.1f", 1e15}, {"%+.1f", 2.0},
    };
    for (const auto& c : floats) {
        char expected[128];
        std::snprintf(expected, sizeof expected, c.format, c.value);
        EXPECT_EQ(formatText(QString::fromLatin1(c.format), {c.value}).toStdString(), expected) << c.format;
    }
}

// Qt sets the C library's locale from the environment; a comma-decimal locale
// must not leak into the UI's numbers.
TEST(FormatText, IgnoresACommaDecimalLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer this pointer
    // refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    // setlocale returns null and changes nothing for a locale that is not installed, so the next
    // name can be tried.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    }
    // 12.25 is an exact tie and rounds to the even 12.2; a comma locale would make plain snprintf
    // write "12,2".
    EXPECT_EQ(formatText(QStringLiteral("Downloading the installer… %.1f MB"), {12.25}),
              QStringLiteral("Downloading the installer… 12.2 MB"));
    EXPECT_EQ(formatText(QStringLiteral("%@"), {1.5}), QStringLiteral("1.5"));
    // The checks above are EXPECT, not ASSERT, so the old locale comes back even after a failure.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!switched) std::fprintf(stderr, "no comma-decimal locale installed; checked in the C locale only\n");
}

}  // namespace

}  // namespace text_format_test
