#pragma once
// Checks that a notice shown in the feedback message reads whole, in the UI
// language the test has set: at most two lines, none cut with an ellipsis,
// and together the whole text (`chinese` as the program keeps it, formatted
// with `arguments` after its translation where it has placeholders).

#include "app/notices/feedback_message.h"
#include "app/text/localized_text.h"
#include "app/text/text_format.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QString>
#include <QStringList>

namespace vex::test {

inline void expectFeedbackShowsWhole(const QString& chinese, bool english, const QVariantList& arguments = {}) {
  const QString shown = vex::app::formatText(vex::app::localizedText(chinese), arguments);
  SCOPED_TRACE(shown.toStdString());
  if (english) { EXPECT_NE(vex::app::localizedText(chinese), chinese) << "no English row"; }
  vex::app::FeedbackMessageWindow window(shown);
  const QStringList lines = window.lines();
  EXPECT_LE(lines.size(), 2);
  QString joined;
  for (const QString& line : lines) {
    EXPECT_FALSE(line.endsWith(QChar(0x2026))) << "cut: " << line.toStdString();
    joined += line.trimmed() + (english ? QStringLiteral(" ") : QString());
  }
  EXPECT_EQ(joined.trimmed(), shown);
}

}  // namespace vex::test
