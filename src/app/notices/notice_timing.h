#pragma once
// How long a notice stays on the screen. A short result ("已复制到剪贴板")
// is gone after 1.5 s; a notice that tells of lost or recovered work stays
// until it can be read: long enough to notice it and read its whole text at
// a calm pace, and never less than 6 s (the user may look up a moment late).
// Plain C++: the text arrives as UTF-16 code units.

#include <string_view>

namespace vex::app {

enum class NoticeKind {
  Feedback,             // a quick result of what the user just did
  LostOrRecoveredWork,  // a damaged file, work kept aside or brought back
};

inline constexpr int kFeedbackMilliseconds = 1500;
inline constexpr int kLastingNoticeMinimumMilliseconds = 6000;
inline constexpr int kLastingNoticeMaximumMilliseconds = 30000;
// Time to see that something appeared and turn to it.
inline constexpr int kLastingNoticeLeadMilliseconds = 2000;
// Reading pace: a Chinese character (or any full-width one) holds about as
// much as three Latin letters.
inline constexpr int kWideCharacterMilliseconds = 200;
inline constexpr int kNarrowCharacterMilliseconds = 60;

// Chinese, Japanese and Korean characters and full-width forms.
bool isWideCharacter(char16_t unit);

// The one rule for how long a text takes to read: the lead, then the pace of
// each character (a pair of surrogates counts once, as a wide character; line
// breaks cost nothing), within the caller's bounds. A notice over a capture
// the user is working in is held shorter than one that tells of lost work.
int readingMilliseconds(std::u16string_view text, int minimumMilliseconds, int maximumMilliseconds);

int noticeDisplayMilliseconds(NoticeKind kind, std::u16string_view text);

}  // namespace vex::app
