// The reason of a failed call in the UI language: the Chinese UI shows no
// English (the C library speaks the locale's language, which may be English),
// and the English UI shows the C library's own English.

#include "app/text/localized_text.h"
#include "app/text/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <locale.h>

namespace system_error_text_test {
namespace {

using vex::app::setUiLanguageIsEnglish;
using vex::app::systemErrorText;

QString cLibraryText(int errnoValue) {
  locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  const QString text = QString::fromLocal8Bit(strerror_l(errnoValue, c));
  freelocale(c);
  return text;
}

bool holdsLatinLetters(const QString& text) {
  for (const QChar c : text)
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
      return true;
  return false;
}

bool holdsChinese(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x2e80) return true;
  return false;
}

// What a save meets: a missing folder, a folder that takes no files, a full
// disk, a name too long, and the rest of the common reasons.
constexpr int kCommonReasons[] = {ENOENT, EACCES, EPERM,  EROFS, ENOSPC, EDQUOT, EEXIST, ENOTDIR, EISDIR,
                                  ENAMETOOLONG, EIO, ELOOP, EMFILE, ENFILE, EINVAL, EBUSY, ETXTBSY, EFBIG,
                                  EOPNOTSUPP, EXDEV, ENXIO, ENODEV, ENOMEM, EAGAIN, ENOSYS};

TEST(SystemErrorText, CommonReasonsInEitherLanguage) {
  for (const int reason : kCommonReasons) {
    SCOPED_TRACE(std::string("errno ") + std::to_string(reason) + " (" + cLibraryText(reason).toStdString() + ")");
    EXPECT_TRUE(vex::app::systemErrorHasOwnText(reason));
    setUiLanguageIsEnglish(false);
    const QString chinese = systemErrorText(reason);
    EXPECT_FALSE(chinese.isEmpty());
    EXPECT_FALSE(holdsLatinLetters(chinese)) << chinese.toStdString();
    setUiLanguageIsEnglish(true);
    EXPECT_EQ(systemErrorText(reason), cLibraryText(reason));
  }
  setUiLanguageIsEnglish(false);
}

TEST(SystemErrorText, AnUnknownReasonSaysItsNumber) {
  const int unknown = 4321;
  ASSERT_FALSE(vex::app::systemErrorHasOwnText(unknown));
  setUiLanguageIsEnglish(false);
  EXPECT_EQ(systemErrorText(unknown), QStringLiteral("系统错误 4321"));
  setUiLanguageIsEnglish(true);
  const QString english = systemErrorText(unknown);
  EXPECT_EQ(english, cLibraryText(unknown));
  EXPECT_FALSE(holdsChinese(english));
  setUiLanguageIsEnglish(false);
}

}  // namespace
}  // namespace system_error_text_test
