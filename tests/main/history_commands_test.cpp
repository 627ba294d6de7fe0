// Clearing the history from the tray asks first: declining keeps it (5), a
// confirmed clear answers 0, a failed one 8 with its alert naming the failure
// or, without a description, the fixed fallback text. Return alone never
// clears: the question's default button keeps the history.

#include "main/history/app_delegate_history_commands.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct Alert {
  QString title, text, informative;
  QStringList buttons;
  QString defaultButton;
};

TEST(HistoryClear, AsksThenClearsOrReports) {
  const struct {
    const char* answer;  // the button pressed in the question
    bool clears;
    QString message;
    int result;
    int alerts;
    QString failureText;
  } cases[] = {
      {"取消", true, {}, 5, 1, {}},
      {"清空", true, {}, 0, 1, {}},
      {"清空", false, QStringLiteral("/h: Permission denied"), 8, 2, QStringLiteral("/h: Permission denied")},
      {"清空", false, {}, 8, 2, QStringLiteral("历史目录仍包含未删除的数据，请检查目录权限后重试。")},
  };
  for (const auto& c : cases) {
    std::vector<Alert> alerts;
    int clearCalls = 0;
    const int result = vex::app::requestHistoryClearWithConfirmation(
        [&](vex::history::HistoryError* error) {
          ++clearCalls;
          if (!c.clears) error->message = c.message;
          return c.clears;
        },
        [&](QMessageBox& box) {
          Alert alert{box.windowTitle(), box.text(), box.informativeText(), {},
                      box.defaultButton() ? box.defaultButton()->text() : QString()};
          for (QAbstractButton* button : box.buttons()) {
            alert.buttons << button->text();
            if (button->text() == QString::fromUtf8(c.answer)) button->click();
          }
          alerts.push_back(alert);
          return 0;
        });
    EXPECT_EQ(result, c.result) << c.answer;
    ASSERT_EQ(int(alerts.size()), c.alerts);
    // Titled with the program's name: the title bar does not repeat the question.
    for (const Alert& alert : alerts) EXPECT_EQ(alert.title, QStringLiteral("Vexmora"));
    EXPECT_EQ(alerts[0].text, QStringLiteral("清空本地历史？"));
    EXPECT_EQ(alerts[0].informative, QStringLiteral("此操作无法撤销。"));
    alerts[0].buttons.sort();
    EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("清空")}));
    EXPECT_EQ(alerts[0].defaultButton, QStringLiteral("取消")) << "Return would clear the history";
    EXPECT_EQ(clearCalls, c.result == 5 ? 0 : 1);
    if (c.alerts == 2) {
      EXPECT_EQ(alerts[1].text, QStringLiteral("历史记录清空失败"));
      EXPECT_EQ(alerts[1].informative, c.failureText);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
