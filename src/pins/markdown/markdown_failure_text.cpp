/*
 * Looks up the localized text of a failure and, only for a failed layout, builds it around the
 * first line of the page's own error; a blank first line falls back to the plain text.
 */
#include "pins/markdown/markdown_failure_text.h"

#include "app/text/localized_text.h"
#include "pins/markdown/markdown_render_protocol.h"

namespace vex::pins::markdown {

QString renderFailureText(const std::string& error, const std::string& pageError) {
  const QString failure = QString::fromUtf8(error.data(), qsizetype(error.size()));
  if (pageError.empty() || error != failure::kLayoutFailed) return app::localizedText(failure);
  // One line: a stack or a multi-line message shows its first line.
  QString detail = QString::fromUtf8(pageError.data(), qsizetype(pageError.size())).section(QLatin1Char('\n'), 0, 0);
  detail = detail.trimmed();
  if (detail.isEmpty()) return app::localizedText(failure);
  // 200 characters become 159 and the ellipsis, 160 in all.
  if (detail.size() > kLongestShownPageError) detail = detail.left(kLongestShownPageError - 1) + QChar(0x2026);
  return app::localizedFormattedText(QStringLiteral("Markdown 或 LaTeX 排版失败：%@"), {detail});
}

}  // namespace vex::pins::markdown
