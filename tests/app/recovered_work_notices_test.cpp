// The notices of recovered work the shell puts together read whole in
// either UI language and say where the work is: the pins' hidden group and
// the hot key in force that shows it (or where to set one), the damaged
// settings file's kept copy. A subsystem's notice reaches the route the
// application installs, with its place.

#include "app/notices/feedback_message.h"
#include "app/notices/recovered_work_notices.h"
#include "app/text/localized_text.h"
#include "app/text/recovered_work_notice_route.h"

#include "support/qstring_printer.h"
#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace recovered_work_notices_test {

using namespace vex::app;

namespace {

const QString kPinNotice = QStringLiteral("贴图记录已损坏，已恢复可读的贴图");

// Every line of the lasting panel together is the whole text, none cut.
void expectShownWhole(const QString& text) {
  FeedbackMessageWindow window(text, NoticeKind::LostOrRecoveredWork, 1280);
  QString joined;
  for (const QString& line : window.lines()) {
    EXPECT_FALSE(line.endsWith(QChar(0x2026))) << line.toStdString();
    joined += line;
  }
  QString whole = text;
  EXPECT_EQ(joined.remove(QLatin1Char(' ')), whole.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')));
}

class RecoveredWorkNotices : public ::testing::Test {
 protected:
  void SetUp() override { vex::test::ensureApplication(); }
  void TearDown() override { setUiLanguageIsEnglish(false); }
};

TEST_F(RecoveredWorkNotices, HiddenPinGroupNoticeSaysHowToShowIt) {
  struct Case {
    bool english;
    QString shortcut;
    QString expected;
  } cases[] = {
      {false, QStringLiteral("Super+H"),
       QStringLiteral("贴图记录已损坏，已恢复可读的贴图\n贴图所在的贴图组已隐藏，按 Super+H 显示")},
      {true, QStringLiteral("Super+H"),
       QStringLiteral("Pin records damaged; readable pins restored\nTheir pin group is hidden; press Super+H to show it")},
      {true, QStringLiteral("Ctrl+Alt+F12"),
       QStringLiteral("Pin records damaged; readable pins restored\nTheir pin group is hidden; press Ctrl+Alt+F12 to show it")},
      {false, QString(),
       QStringLiteral("贴图记录已损坏，已恢复可读的贴图\n贴图所在的贴图组已隐藏，可在设置中为“当前贴图组显隐”设置快捷键后显示")},
      {true, QString(),
       QStringLiteral("Pin records damaged; readable pins restored\nTheir pin group is hidden; set a shortcut for "
                      "“Show/Hide Current Pin Group” in Settings to show it")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    setUiLanguageIsEnglish(c.english);
    const QString text = hiddenPinGroupNoticeText(kPinNotice, c.shortcut);
    EXPECT_EQ(text, c.expected);
    expectShownWhole(text);
  }
}

TEST_F(RecoveredWorkNotices, DamagedDefaultsNoticeSaysWhereTheCopyWasKept) {
  const QString kept = QStringLiteral("/home/ann/.config/com.vexmora.Vexmora/defaults.plist.unreadable-20261217T015620Z");
  struct Case {
    bool english;
    QString home;
    QString expected;
  } cases[] = {
      {false, QStringLiteral("/home/ann"),
       QStringLiteral("设置文件已损坏，已改用默认设置。损坏的文件已保留为：\n"
                      "~/.config/com.vexmora.Vexmora/defaults.plist.unreadable-20261217T015620Z")},
      {true, QStringLiteral("/home/ann"),
       QStringLiteral("The settings file was damaged; the default settings are in use. The damaged file was kept as:\n"
                      "~/.config/com.vexmora.Vexmora/defaults.plist.unreadable-20261217T015620Z")},
      // Outside the home folder (or a home of "/"), the path as it is.
      {true, QStringLiteral("/home/an"),
       QStringLiteral("The settings file was damaged; the default settings are in use. The damaged file was kept as:\n") +
           kept},
      {false, QStringLiteral("/"), QStringLiteral("设置文件已损坏，已改用默认设置。损坏的文件已保留为：\n") + kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    setUiLanguageIsEnglish(c.english);
    const QString text = damagedDefaultsNoticeText(kept, c.home);
    EXPECT_EQ(text, c.expected);
    expectShownWhole(text);
  }
}

TEST_F(RecoveredWorkNotices, ANoticeReachesTheInstalledRouteWithItsPlace) {
  setRecoveredWorkNoticeRoute({});
  EXPECT_FALSE(showRecoveredWorkNotice(kPinNotice, RecoveredWorkPlace::HiddenPinGroup))
      << "without a route the caller must show it its own way";
  QString got;
  RecoveredWorkPlace gotPlace = RecoveredWorkPlace::Unspecified;
  setRecoveredWorkNoticeRoute([&](const QString& text, RecoveredWorkPlace place, std::function<void()>) {
    got = text;
    gotPlace = place;
  });
  EXPECT_TRUE(showRecoveredWorkNotice(kPinNotice, RecoveredWorkPlace::HiddenPinGroup));
  EXPECT_EQ(got, kPinNotice);
  EXPECT_EQ(gotPlace, RecoveredWorkPlace::HiddenPinGroup);
  setRecoveredWorkNoticeRoute({});
}

}  // namespace

}  // namespace recovered_work_notices_test
