// How long a notice stays: a quick result 1.5 s whatever its text; a notice
// of lost or recovered work long enough to read, from its text's length.

#include "app/notices/notice_timing.h"

#include <gtest/gtest.h>

#include <string>

namespace notice_timing_test {

using vex::app::NoticeKind;
using vex::app::noticeDisplayMilliseconds;

namespace {

TEST(NoticeTiming, FromKindAndText) {
  const std::u16string manifestChinese = u"贴图记录已损坏，已恢复可读的贴图\n贴图所在的贴图组已隐藏，按 Super+H 显示";
  const std::u16string manifestEnglish =
      u"Pin records damaged; readable pins restored\nTheir pin group is hidden; press Super+H to show it";
  struct Case {
    const char* name;
    NoticeKind kind;
    std::u16string text;
    int milliseconds;
  } cases[] = {
      {"quick, short", NoticeKind::Feedback, u"已复制到剪贴板", 1500},
      {"quick, empty", NoticeKind::Feedback, u"", 1500},
      {"quick, long", NoticeKind::Feedback, std::u16string(400, u'长'), 1500},
      // Never less than 6 s, however short.
      {"lasting, empty", NoticeKind::LostOrRecoveredWork, u"", 6000},
      {"lasting, short Latin", NoticeKind::LostOrRecoveredWork, u"Saved", 6000},
      // 2 s to turn to it, then 200 ms a Chinese character (full-width
      // punctuation too), 60 ms any other; line breaks cost nothing.
      {"lasting, 20 Chinese", NoticeKind::LostOrRecoveredWork, std::u16string(20, u'贴'), 6000},
      {"lasting, 21 Chinese", NoticeKind::LostOrRecoveredWork, std::u16string(21, u'贴'), 6200},
      {"lasting, 30 Chinese", NoticeKind::LostOrRecoveredWork, std::u16string(30, u'贴'), 8000},
      {"lasting, 100 Latin", NoticeKind::LostOrRecoveredWork, std::u16string(100, u'a'), 8000},
      {"lasting, full-width commas", NoticeKind::LostOrRecoveredWork, std::u16string(30, u'，'), 8000},
      {"lasting, line breaks", NoticeKind::LostOrRecoveredWork, std::u16string(30, u'贴') + u"\n\n\r", 8000},
      // A character outside the basic plane counts once, as a wide one.
      {"lasting, surrogate pairs", NoticeKind::LostOrRecoveredWork, std::u16string(20, u'贴') + u"𠀀𠀀", 6400},
      // The damaged pin manifest, in each language.
      {"lasting, manifest Chinese", NoticeKind::LostOrRecoveredWork, manifestChinese,
       2000 + 31 * 200 + 9 * 60},
      {"lasting, manifest English", NoticeKind::LostOrRecoveredWork, manifestEnglish,
       2000 + int(manifestEnglish.size() - 1) * 60},
      // Never more than 30 s.
      {"lasting, very long", NoticeKind::LostOrRecoveredWork, std::u16string(1000, u'贴'), 30000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(noticeDisplayMilliseconds(c.kind, c.text), c.milliseconds) << c.name;
  }
}

}  // namespace

}  // namespace notice_timing_test
