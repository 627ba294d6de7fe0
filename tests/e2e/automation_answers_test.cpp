// The answers of a second `vexmora` process as a script reads them: its exit
// status and its standard error. The real resident runs on a private Xvfb
// (without a window manager and under openbox); the consent alert is found on
// the screen and answered, or left alone, as a person would.

#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <string>

#include "e2e/automation_e2e_fixture.h"
#include "e2e/window_title_fit.h"

namespace vex::test {
namespace automation_answers_test {
namespace {

class AutomationAnswers : public AutomationEndToEnd {
 protected:
  // A request whose standard error is read apart; `waitSeconds` shortens the
  // time the process waits for the answer before it takes the request back.
  std::unique_ptr<QProcess> ask(const QStringList& arguments, int waitSeconds = 0) {
    return startCommandLine(arguments, [&](QProcess& process) {
      process.setProcessChannelMode(QProcess::SeparateChannels);
      if (waitSeconds <= 0) return;
      QProcessEnvironment env = process.processEnvironment();
      env.insert(QStringLiteral("VEXMORA_REQUEST_WAIT_SECONDS"), QString::number(waitSeconds));
      process.setProcessEnvironment(env);
    });
  }

  bool windowGone(uint32_t id) {
    for (const MappedWindow& w : residentWindows())
      if (w.id == id) return false;
    return true;
  }

  // What Ctrl+C copies from the alert once it has the keyboard: its title,
  // then its texts, one a line (at least `lines` of them).
  QStringList copiedLines(const MappedWindow& alert, int lines) {
    constexpr uint32_t kControl = 0xffe3;
    giveTheKeyboardTo(alert);
    tapKey('c', {kControl});
    QStringList copied;
    EXPECT_TRUE(waitFor(
        [&] {
          copied = QString::fromUtf8(readClipboard(QStringLiteral("UTF8_STRING"))).split(QLatin1Char('\n'));
          return copied.size() >= lines;
        },
        10000))
        << "nothing copied from the alert";
    return copied;
  }

  // A first launch in the locale's language.
  void launchIn(const char* locale) {
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
    }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(locale));
    forgetFirstLaunch();
    ASSERT_NO_FATAL_FAILURE(startResident());
  }

  // The consent alerts on the screen now, at most `count` looked for.
  std::vector<MappedWindow> consentAlerts() {
    std::vector<MappedWindow> found;
    for (const MappedWindow& w : residentWindows())
      if (windowTitle(w.id) == QStringLiteral("Vexmora")) found.push_back(w);
    return found;
  }
};

// The message a refusal shows as a toast, in either UI language, as the
// command line prints it.
bool printed(const QByteArray& standardError, const char* chinese, const char* english) {
  return standardError == QByteArray("vexmora: ") + chinese + "\n" ||
         standardError == QByteArray("vexmora: ") + english + "\n";
}

TEST_P(AutomationAnswers, ARefusalIsPrintedOnStandardErrorWithItsExitCode) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* chinese;
    const char* english;
  } cases[] = {
      // Refused by the parser: its English message, in either UI language.
      {{"capture", "--mode", "nowhere"}, 2, "unsupported capture mode", "unsupported capture mode"},
      // A device as input is refused without asking, saying why.
      {{"ocr", "path", "/dev/zero", "--output", "text", "--to", file("zero.txt")},
       5,
       "device and network paths are refused: /dev/zero",
       "device and network paths are refused: /dev/zero"},
      {{"history", "pin", "0123456789abcdef0123456789abcdef"},
       4,
       "没有找到请求的文件或项目",
       "The requested file or item was not found"},
  };
  for (const Case& c : cases) {
    auto process = ask(c.arguments);
    EXPECT_EQ(exitStatus(*process), c.exitCode) << c.arguments.join(' ').toStdString();
    const QByteArray standardError = process->readAllStandardError();
    EXPECT_TRUE(printed(standardError, c.chinese, c.english))
        << c.arguments.join(' ').toStdString() << ": " << standardError.toStdString();
  }
  // An answer the resident shows on its screen is printed on standard output
  // too, so a terminal that cannot see that screen reads it; nothing goes to
  // standard error.
  struct Answer {
    QStringList arguments;
    const char* chinese;
    const char* english;
  } answers[] = {
      {{"status"}, "Vexmora 状态正常", "Vexmora is working normally"},
      {{"capabilities"}, "Vexmora 自动化能力可用", "Vexmora automation is available"},
      {{"pins", "list"}, "当前共 0 个贴图", "0 pins in total"},
  };
  for (const Answer& a : answers) {
    auto process = ask(a.arguments);
    EXPECT_EQ(exitStatus(*process), 0) << a.arguments.join(' ').toStdString();
    const QByteArray standardOutput = process->readAllStandardOutput();
    EXPECT_TRUE(standardOutput == QByteArray(a.chinese) + "\n" || standardOutput == QByteArray(a.english) + "\n")
        << a.arguments.join(' ').toStdString() << ": " << standardOutput.toStdString();
    EXPECT_TRUE(process->readAllStandardError().isEmpty()) << a.arguments.join(' ').toStdString();
  }
}

TEST_P(AutomationAnswers, AConsentLeftUnansweredIsTakenBackAndNothingRuns) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QString list = file("pins.json");
  const QStringList requests[] = {{"pins", "list", "--to", list}, {"quit"}};
  for (const QStringList& arguments : requests) {
    auto process = ask(arguments, 4);
    const auto alert = consentAlert();
    ASSERT_TRUE(alert) << "no consent alert for " << arguments.join(' ').toStdString();
    // Nobody answers: the wait runs out, the alert closes by itself and the
    // command line is told why, with the exit code of a request that did not run.
    EXPECT_EQ(exitStatus(*process), 5) << arguments.join(' ').toStdString();
    const QByteArray standardError = process->readAllStandardError();
    EXPECT_TRUE(printed(standardError, "外部请求未获回答，已撤回", "The external request got no answer and was withdrawn"))
        << standardError.toStdString();
    EXPECT_TRUE(waitFor([&] { return windowGone(alert->id); }, 20000)) << "the alert stayed open";
  }
  EXPECT_FALSE(QFileInfo::exists(list));

  // The resident goes on answering, and the withdrawn quit never ran.
  auto allowed = ask({"pins", "list", "--to", list});
  ASSERT_NO_FATAL_FAILURE(answerConsent(true));
  EXPECT_EQ(exitStatus(*allowed), 0) << allowed->readAllStandardError().toStdString();
  EXPECT_TRUE(QFileInfo::exists(list));
  EXPECT_TRUE(residentRunning());
}

TEST_P(AutomationAnswers, ARequestWhoseSenderIsStoppedIsTakenBack) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QString list = file("pins.json");
  auto process = ask({"pins", "list", "--to", list});
  const auto alert = consentAlert();
  ASSERT_TRUE(alert);
  // The script is stopped (or its terminal closed) while the alert waits.
  stopCommandLine(*process);
  ASSERT_EQ(process->state(), QProcess::NotRunning);
  EXPECT_TRUE(waitFor([&] { return windowGone(alert->id); }, 20000)) << "the alert stayed open";
  EXPECT_FALSE(QFileInfo::exists(list));
  EXPECT_TRUE(residentRunning());
}

TEST_P(AutomationAnswers, ARequestArrivingWhileAnAlertWaitsWaitsForItsOwnAnswer) {
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QString first = file("first.json");
  const QString second = file("second.json");
  auto waiting = ask({"pins", "list", "--to", first});
  const auto firstAlert = consentAlert();
  ASSERT_TRUE(firstAlert);
  auto arriving = ask({"status", "--to", second});
  // Its own alert shows over the first one; until it is answered neither
  // process has an answer to exit with.
  std::optional<MappedWindow> secondAlert;
  ASSERT_TRUE(waitFor(
      [&] {
        for (const MappedWindow& w : consentAlerts())
          if (w.id != firstAlert->id) secondAlert = w;
        return secondAlert.has_value();
      },
      30000))
      << "no second alert";
  EXPECT_EQ(waiting->state(), QProcess::Running);
  EXPECT_EQ(arriving->state(), QProcess::Running) << arriving->readAllStandardError().toStdString();
  ASSERT_NO_FATAL_FAILURE(answerAlert(secondAlert, true));
  EXPECT_EQ(exitStatus(*arriving), 0) << arriving->readAllStandardError().toStdString();
  EXPECT_TRUE(QFileInfo::exists(second));
  EXPECT_EQ(waiting->state(), QProcess::Running);
  EXPECT_FALSE(QFileInfo::exists(first));
  ASSERT_NO_FATAL_FAILURE(answerAlert(firstAlert, false));
  EXPECT_EQ(exitStatus(*waiting), 5);
  EXPECT_FALSE(QFileInfo::exists(first));
}

// The alert names the program in its title bar and asks its question in its
// text: Ctrl+C copies the title and the texts as shown, one a line. At scale
// 1 and 2.
TEST_P(AutomationAnswers, TheConsentAlertIsTitledWithTheProgramAndAsksInItsText) {
  const QString chineseQuestion = QStringLiteral("允许外部请求执行此操作？");
  const QString chineseDetail = QStringLiteral("外部程序或 vexmora:// 链接请求读取或写入以下路径：");
  const QString englishQuestion = QStringLiteral("Allow the external request to perform this action?");
  const QString englishDetail =
      QStringLiteral("An external program or a vexmora:// link asks to read or write this path:");
  struct Language {
    const char* locale;
    int scale;  // QT_SCALE_FACTOR
    QString question, detail;
  } const languages[] = {
      {"zh_CN", 1, chineseQuestion, chineseDetail},
      {"en_US", 1, englishQuestion, englishDetail},
      {"zh_CN", 2, chineseQuestion, chineseDetail},
      {"en_US", 2, englishQuestion, englishDetail},
  };
  for (const Language& language : languages) {
    SCOPED_TRACE(std::string(language.locale) + " at scale " + std::to_string(language.scale));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(language.scale));
    ASSERT_NO_FATAL_FAILURE(launchIn(language.locale));
    const QString list = file("pins.json");
    auto process = ask({"pins", "list", "--to", list});
    const auto alert = consentAlert();
    ASSERT_TRUE(alert) << "no alert titled with the program's name";
    EXPECT_TRUE(frameWholeOnTheScreen(*alert)) << "the alert is not whole on the screen";
    if (underWindowManager()) {
      // Openbox draws the title: the alert is wide enough for all of it.
      const TitleRoom room = waitForRoomForTheTitle(screen(), alert->id);
      EXPECT_TRUE(room.whole()) << "the title needs " << room.needed << " px, its label has " << room.given;
    }
    const QStringList lines = copiedLines(*alert, 4);
    ASSERT_GE(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Vexmora"));
    EXPECT_EQ(lines[1], language.question);
    EXPECT_EQ(lines[2], language.detail);
    EXPECT_EQ(lines[3], QFileInfo(QFileInfo(list).absolutePath()).canonicalFilePath() + QStringLiteral("/pins.json"));
    ASSERT_NO_FATAL_FAILURE(answerAlert(alert, false));
    EXPECT_EQ(exitStatus(*process), 5);
    EXPECT_FALSE(QFileInfo::exists(list));
  }
}

// A file name of 255 bytes is wider than any alert: it is cut in its middle,
// so that the end of the name a person is asked about (".png") shows.
TEST_P(AutomationAnswers, TheConsentAlertKeepsTheEndOfANameTooLongForIt) {
  ASSERT_NO_FATAL_FAILURE(launchIn("en_US"));
  const QString name = QStringLiteral("start-") + QString(255 - 10, QLatin1Char('m')) + QStringLiteral(".png");
  const QString target = QFileInfo(homePath()).canonicalFilePath() + QLatin1Char('/') + name;
  auto process = ask({"pins", "list", "--to", target});
  const auto alert = consentAlert();
  ASSERT_TRUE(alert) << "no alert titled with the program's name";
  EXPECT_TRUE(frameWholeOnTheScreen(*alert)) << "the alert is not whole on the screen";
  const QStringList lines = copiedLines(*alert, 4);
  ASSERT_GE(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
  const QString shown = lines[3];
  const QString folder = QFileInfo(homePath()).canonicalFilePath() + QStringLiteral("/start-");
  EXPECT_TRUE(shown.startsWith(folder)) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("m.png"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LT(shown.size(), target.size()) << shown.toStdString();
  ASSERT_NO_FATAL_FAILURE(answerAlert(alert, false));
  EXPECT_EQ(exitStatus(*process), 5);
  EXPECT_FALSE(QFileInfo::exists(target));
}

// The history's own questions, asked after the consent, are titled with the
// program's name too and ask in their text: the title bar never repeats the
// question. Declined, nothing is deleted or cleared (5).
TEST_P(AutomationAnswers, TheHistoryQuestionsAreTitledWithTheProgramAndAskInTheirText) {
  struct Question {
    const char* locale;
    QStringList request;
    QStringList texts;  // the question, then its detail where it has one
  } const questions[] = {
      {"zh_CN", {"history", "delete", "0123456789abcdef0123456789abcdef"}, {QStringLiteral("删除指定截图历史项？")}},
      {"zh_CN", {"history", "clear"}, {QStringLiteral("清空本地历史？"), QStringLiteral("此操作无法撤销。")}},
      {"en_US", {"history", "delete", "0123456789abcdef0123456789abcdef"},
       {QStringLiteral("Delete the selected capture history item?")}},
      {"en_US", {"history", "clear"}, {QStringLiteral("Clear local history?"), QStringLiteral("This cannot be undone.")}},
  };
  for (const Question& question : questions) {
    SCOPED_TRACE(question.locale + (" " + question.request.join(QLatin1Char(' ')).toStdString()));
    if (!residentRunning() || environment().value(QStringLiteral("LANGUAGE")) != QLatin1String(question.locale)) {
      ASSERT_NO_FATAL_FAILURE(launchIn(question.locale));
    }
    auto process = ask(question.request);
    ASSERT_NO_FATAL_FAILURE(answerConsent(true));
    const auto alert = alertTitled({QStringLiteral("Vexmora")});
    ASSERT_TRUE(alert) << "no question titled with the program's name";
    const QStringList lines = copiedLines(*alert, 1 + int(question.texts.size()));
    EXPECT_EQ(lines, QStringList{QStringLiteral("Vexmora")} + question.texts);
    ASSERT_NO_FATAL_FAILURE(answerAlert(alert, false));
    EXPECT_EQ(exitStatus(*process), 5);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, AutomationAnswers, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace automation_answers_test
}  // namespace vex::test
