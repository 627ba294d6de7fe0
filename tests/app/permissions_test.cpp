/*
 * Runs one real QApplication to check the two permission queries and the description label's
 * place, style and height limit.
 */
#include "app/system/permissions.h"

#include "app/text/localized_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QWidget>

#include <cstdlib>

namespace permissions_test {

TEST(Permissions, ScreenCaptureIsAlwaysAllowedAndTheLabelIsTwoQuietLines) {
  // No session bus: the accessibility check answers no rather than waiting.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vexmora-test-bus", 1);
  // QApplication keeps references to argc and argv, so both are declared before it and outlive it.
  int argc = 1;
  char name[] = "permissions";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  EXPECT_TRUE(vex::app::hasScreenCapturePermission());
  EXPECT_FALSE(vex::app::hasAccessibilityPermission());

  QWidget parent;
  // About 50 full-width characters at 12 px need some 600 px, more than two lines of 240 px, so
  // the height check below really meets the limit.
  QString text = QStringLiteral("用于识别界面元素、读取选中文字和智能粘贴。这是一段足够长的说明文字，用来检查换行与最多两行的限制是否生效。");
  QLabel* label = vex::app::permissionDescriptionLabelWithText(text, QRect(20, 30, 240, 200), &parent);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->parentWidget(), &parent);
  EXPECT_EQ(label->text(), vex::app::localizedText(text));
  EXPECT_TRUE(label->wordWrap());
  EXPECT_EQ(label->font().pixelSize(), 12);
  EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
  EXPECT_EQ(label->pos(), QPoint(20, 30));
  EXPECT_EQ(label->width(), 240);
  // The line height is rounded up to whole pixels; the one pixel allowed either way absorbs the
  // label's own rounding.
  int lineSpacing = int(std::ceil(QFontMetricsF(label->font()).lineSpacing()));
  EXPECT_LE(label->height(), 2 * lineSpacing + 1);
  EXPECT_GE(label->height(), 2 * lineSpacing - 1);
  EXPECT_LT(label->palette().color(QPalette::WindowText).alphaF(), 1.0);
}

}  // namespace permissions_test
