#include "app/notices/notice_timing.h"

#include <algorithm>

namespace vex::app {

bool isWideCharacter(char16_t unit) {
  return (unit >= 0x1100 && unit <= 0x115F) ||  // Hangul leading consonants
         (unit >= 0x2E80 && unit <= 0xA4CF) ||  // CJK radicals, punctuation, kana, ideographs, Yi
         (unit >= 0xAC00 && unit <= 0xD7A3) ||  // Hangul syllables
         (unit >= 0xF900 && unit <= 0xFAFF) ||  // compatibility ideographs
         (unit >= 0xFE30 && unit <= 0xFE4F) ||  // vertical forms
         (unit >= 0xFF00 && unit <= 0xFF60) ||  // full-width forms
         (unit >= 0xFFE0 && unit <= 0xFFE6);
}

int readingMilliseconds(std::u16string_view text, int minimumMilliseconds, int maximumMilliseconds) {
  long long reading = kLastingNoticeLeadMilliseconds;
  for (char16_t unit : text) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) continue;  // the second half of a pair counts with the first
    if (unit == u'\n' || unit == u'\r') continue;
    reading += isWideCharacter(unit) || (unit >= 0xD800 && unit <= 0xDBFF) ? kWideCharacterMilliseconds
                                                                           : kNarrowCharacterMilliseconds;
  }
  return int(std::clamp<long long>(reading, minimumMilliseconds, std::max(minimumMilliseconds, maximumMilliseconds)));
}

int noticeDisplayMilliseconds(NoticeKind kind, std::u16string_view text) {
  if (kind == NoticeKind::Feedback) return kFeedbackMilliseconds;
  return readingMilliseconds(text, kLastingNoticeMinimumMilliseconds, kLastingNoticeMaximumMilliseconds);
}

}  // namespace vex::app
