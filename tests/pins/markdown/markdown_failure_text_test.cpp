// The feedback a person sees when a text card cannot be typeset: a failed
// page script is named, in either UI language; other failures keep their
// own text.
#include "pins/markdown/markdown_failure_text.h"

#include "app/text/localized_text.h"
#include "pins/markdown/markdown_render_protocol.h"

#include <gtest/gtest.h>

namespace markdown_failure_text_test {

using namespace vex::pins::markdown;

namespace {

struct UiLanguage {
  explicit UiLanguage(bool english) { vex::app::setUiLanguageIsEnglish(english); }
  ~UiLanguage() { vex::app::setUiLanguageIsEnglish(false); }
};

}  // namespace

TEST(MarkdownFailureText, AFailedPageScriptIsNamedInBothLanguages) {
  struct Case {
    bool english;
    std::string error;
    std::string pageError;
    const char* shown;
  };
  const Case cases[] = {
      {false, failure::kLayoutFailed, "shadowNode is not defined",
       "Markdown 或 LaTeX 排版失败：shadowNode is not defined"},
      {true, failure::kLayoutFailed, "shadowNode is not defined",
       "Markdown or LaTeX layout failed: shadowNode is not defined"},
      // A stack trace shows its first line only.
      {true, failure::kLayoutFailed, "  x is not a function\n    at typeset (page:12)\n",
       "Markdown or LaTeX layout failed: x is not a function"},
      // Without a text from the page, the failure alone.
      {false, failure::kLayoutFailed, "", "Markdown 或 LaTeX 排版失败"},
      {true, failure::kLayoutFailed, "", "Markdown or LaTeX layout failed"},
      {true, failure::kLayoutFailed, " \n", "Markdown or LaTeX layout failed"},
      // Other failures are their own text; a page text never rides along.
      {false, failure::kTimedOut, "", "Markdown 渲染超时"},
      {true, failure::kTimedOut, "late", "Markdown rendering timed out"},
  };
  for (const Case& c : cases) {
    UiLanguage language(c.english);
    EXPECT_EQ(renderFailureText(c.error, c.pageError).toStdString(), c.shown) << c.pageError;
  }
}

TEST(MarkdownFailureText, ALongPageErrorIsCutWithAnEllipsis) {
  UiLanguage language(true);
  const QString shown = renderFailureText(failure::kLayoutFailed, std::string(500, 'e'));
  const QString prefix = QStringLiteral("Markdown or LaTeX layout failed: ");
  ASSERT_TRUE(shown.startsWith(prefix)) << shown.toStdString();
  EXPECT_EQ(shown.size() - prefix.size(), kLongestShownPageError);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}

}  // namespace markdown_failure_text_test
