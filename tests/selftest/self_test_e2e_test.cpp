// The diagnostics as a user or packager runs them: `VEXMORA_SELF_TEST=<name>
// vexmora` on a private X server, without a window manager and under openbox
// (and with a tray host where the test needs one); the result is read from the
// process's standard error and exit status, and files it writes from disk.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

#include "e2e/accessible_app.h"
#include "e2e/crash_report.h"
#include "e2e/vexmora_e2e.h"
#include "e2e/x11_monitors.h"
#include "platform/desktop/accessibility_switch.h"
#include "platform/data/user_defaults.h"
#include "support/sanitizer.h"
#include "support/slowness.h"

namespace {

using namespace vex::test;

// The accessibility bus as a fresh desktop session has it: off.
bool disableAccessibilityBus() {
  QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Set"));
  set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
      << QVariant::fromValue(QDBusVariant(QVariant(false)));
  return QDBusConnection::sessionBus().call(set, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

// One line of the output that matches the whole pattern.
QRegularExpressionMatch lineMatching(const QString& output, const QString& pattern) {
  const QRegularExpression expression(QStringLiteral("^") + pattern + QStringLiteral("$"),
                                      QRegularExpression::MultilineOption);
  return expression.match(output);
}

#define EXPECT_LINE(output, pattern) \
  EXPECT_TRUE(lineMatching(output, pattern).hasMatch()) << "no line matching " << qPrintable(pattern) << " in:\n" \
                                                         << qPrintable(output)

struct SelfTestRun {
  bool finished = false;
  int exitCode = -1;
  QString standardError;
  // For a run that a signal ended: which one, and where it was.
  std::string crash;
};

// The process id a run had, kept past its end for the report of a crash.
constexpr char kStartedPid[] = "startedPid";

class SelfTest : public VexmoraE2eTest {
 protected:
  void expectSettingsAndCaptureWindowsFit(int monitors);

  // The text-fit report of a run in that UI language (0 Chinese, 1 English)
  // and scale; a user of each UI language has its locale, which also picks
  // the fonts.
  SelfTestRun runTextFit(long long language, const char* scale) {
    setStoredUiLanguage(language);
    if (HasFatalFailure()) return {};
    const QString locale = language == 0 ? QStringLiteral("zh_CN.UTF-8") : QStringLiteral("en_US.UTF-8");
    return runSelfTest(QStringLiteral("text-fit"),
                       {{QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale)},
                        {QStringLiteral("LANG"), locale},
                        {QStringLiteral("LC_ALL"), locale}},
                       180000);
  }

  void TearDown() override {
    for (QProcess* process : {&first_, &second_, &trayHost_}) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(vex::test::scaledDeadline(5000));
      }
    }
    VexmoraE2eTest::TearDown();
  }

  QProcessEnvironment selfTestEnvironment(const QString& name,
                                          const std::vector<std::pair<QString, QString>>& extra = {}) {
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("VEXMORA_SELF_TEST"), name);
    for (const auto& [key, value] : extra) env.insert(key, value);
    return env;
  }

  void start(QProcess& process, const QProcessEnvironment& env,
             const QString& program = QStringLiteral(VEXMORA_BINARY)) {
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(homePath());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    keepCoreFiles(process);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(vex::test::scaledDeadline(10000)));
    process.setProperty(kStartedPid, process.processId());
  }

  // Waits for the process to end by itself (a loaded machine gets a generous deadline).
  SelfTestRun finish(QProcess& process, int milliseconds) {
    SelfTestRun run;
    run.finished = waitFor([&] { return process.state() == QProcess::NotRunning; }, milliseconds);
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    if (run.finished && process.exitStatus() == QProcess::NormalExit) run.exitCode = process.exitCode();
    if (!run.finished) std::fprintf(stderr, "still running; standard error so far:\n%s\n", qPrintable(run.standardError));
    // A crash is told with what the program wrote before it, whatever the
    // test goes on to check.
    run.crash = crashReport(process, process.property(kStartedPid).toLongLong(), process.program(), homePath());
    if (!run.crash.empty())
      std::fprintf(stderr, "%s\nits standard error:\n%s\n", run.crash.c_str(), qPrintable(run.standardError));
    return run;
  }

  SelfTestRun runSelfTest(const QString& name, const std::vector<std::pair<QString, QString>>& extra = {},
                  int milliseconds = 90000) {
    start(first_, selfTestEnvironment(name, extra));
    if (HasFatalFailure()) return {};
    return finish(first_, milliseconds);
  }

  bool waitForText(QProcess& process, QString& collected, const QString& text, int milliseconds) {
    return waitFor(
        [&] {
          collected += QString::fromUtf8(process.readAllStandardError());
          return collected.contains(text);
        },
        milliseconds);
  }

  void setStoredUiLanguage(long long language) {
    const QString path = environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                         QStringLiteral("/com.vexmora.Vexmora/defaults.plist");
    ASSERT_TRUE(vex::platform::UserDefaults(path).setInteger(QStringLiteral("VexmoraUiLanguage"), language));
  }

  // A tray host on the display: the diagnostic needs the host present, not
  // its window placed, so only its taking of the tray selection is awaited.
  void startTrayHost() {
    trayHost_.setProcessEnvironment(environment());
    trayHost_.setProcessChannelMode(QProcess::MergedChannels);
    trayHost_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                                QStringLiteral("right"), QStringLiteral("--transparent"),
                                                QStringLiteral("false")});
    ASSERT_TRUE(trayHost_.waitForStarted(vex::test::scaledDeadline(10000)));
    ASSERT_TRUE(waitFor([&] { return screen().selectionOwner("_NET_SYSTEM_TRAY_S0") != 0; }, 30000))
        << "trayer did not take the tray selection: " << trayHost_.readAll().toStdString();
  }

  // One run of a diagnostic and what its report must say: each of `lines`
  // matches a whole line of its standard error, none of `absent` is in it.
  struct Report {
    QString selfTest;
    bool patternBackground = false;
    std::vector<std::pair<QString, QString>> extra = {};
    int milliseconds = 90000;
    int exitCode = 0;
    QStringList lines = {};
    QStringList absent = {};
  };
  void expectReport(const Report& report) {
    if (report.patternBackground) { ASSERT_NO_FATAL_FAILURE(setPatternBackground()); }
    const SelfTestRun run = runSelfTest(report.selfTest, report.extra, report.milliseconds);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, report.exitCode) << run.crash << qPrintable(run.standardError);
    for (const QString& line : report.lines) EXPECT_LINE(run.standardError, line);
    for (const QString& text : report.absent)
      EXPECT_FALSE(run.standardError.contains(text)) << qPrintable(run.standardError);
  }

  // A precondition the diagnostic lacks, and the reason it must fail with.
  struct Lack {
    bool accessibilityOn;
    std::vector<std::pair<QString, QString>> extra;
    const char* reason;
  };
  void expectFailureForEachLack(const QString& selfTest, const std::vector<Lack>& lacks) {
    for (const Lack& lack : lacks) {
      SCOPED_TRACE(lack.reason);
      ASSERT_NO_FATAL_FAILURE(switchAccessibilityBus(lack.accessibilityOn));
      ASSERT_NO_FATAL_FAILURE(expectReport({.selfTest = selfTest,
                                            .extra = lack.extra,
                                            .exitCode = 1,
                                            .lines = {QStringLiteral(R"(\[VexmoraSelfTest\] %1=failed reason=%2)")
                                                          .arg(selfTest, QLatin1String(lack.reason))}}));
    }
  }

  // The diagnostics that check texts as written in Chinese pass under the
  // Chinese UI and fail under the English one; `line` names the result as %1.
  struct UiLanguage {
    long long language;
    int exitCode;
    const char* result;
  };
  static constexpr UiLanguage kUiLanguages[] = {{0, 0, "ok"}, {1, 1, "failed"}};
  void expectResultUnderEachUiLanguage(const QString& selfTest, const QString& line, int milliseconds,
                                       const std::function<void(const UiLanguage&, const QString&)>& more = {}) {
    for (const UiLanguage& ui : kUiLanguages) {
      SCOPED_TRACE(ui.language);
      ASSERT_NO_FATAL_FAILURE(setStoredUiLanguage(ui.language));
      const SelfTestRun run = runSelfTest(selfTest, {}, milliseconds);
      ASSERT_TRUE(run.finished);
      EXPECT_EQ(run.exitCode, ui.exitCode) << run.standardError.toStdString();
      EXPECT_LINE(run.standardError, line.arg(QLatin1String(ui.result)));
      if (more) more(ui, run.standardError);
    }
  }

  static void switchAccessibilityBus(bool on) {
    if (on) {
      ASSERT_TRUE(vex::platform::enableAccessibilityBus(vex::test::scaledDeadline(5000)));
    } else {
      ASSERT_TRUE(disableAccessibilityBus());
    }
  }

  QProcess first_;
  QProcess second_;
  QProcess trayHost_;
};

TEST_P(SelfTest, SingleInstanceReportsBothRolesAndTheWake) {
  // The resident gives the wake 8 s by its own clock; a sanitized second
  // instance on a loaded machine may start later than that.
  if (!kProgramsOwnTimeBoundsHold) GTEST_SKIP() << "the self-test's own 8 s for the wake does not hold under the sanitizer";
  const auto env = selfTestEnvironment(QStringLiteral("single-instance"),
                                       {{QStringLiteral("VEXMORA_SINGLE_INSTANCE_TEST_ID"), QStringLiteral("e2e-1")}});
  ASSERT_NO_FATAL_FAILURE(start(first_, env));
  QString residentOutput;
  ASSERT_TRUE(waitForText(first_, residentOutput, QStringLiteral("single-instance=primary\n"), 30000))
      << qPrintable(residentOutput);
  ASSERT_NO_FATAL_FAILURE(start(second_, env));
  const SelfTestRun second = finish(second_, 60000);
  ASSERT_TRUE(second.finished);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_TRUE(second.standardError.contains(QStringLiteral("single-instance=secondary\n"))) << qPrintable(second.standardError);
  SelfTestRun resident = finish(first_, 30000);
  resident.standardError.prepend(residentOutput);
  ASSERT_TRUE(resident.finished);
  EXPECT_EQ(resident.exitCode, 0);
  EXPECT_TRUE(resident.standardError.contains(QStringLiteral("single-instance=wake\n")));
  EXPECT_FALSE(resident.standardError.contains(QStringLiteral("single-instance=timeout")));
}

// Set but empty: no diagnostic runs, the single-instance guard still applies,
// and the history keeps out of the user's data.
TEST_P(SelfTest, EmptyValueRunsNoTestButKeepsHistoryOff) {
  const auto env = selfTestEnvironment(QString());
  ASSERT_NO_FATAL_FAILURE(start(first_, env));
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  ASSERT_NE(bus, nullptr);
  ASSERT_TRUE(
      waitFor([&] { return bus->isServiceRegistered(QStringLiteral("com.vexmora.Vexmora")).value(); }, 30000));
  // A second start is handed to the resident and ends at once: the resident has finished its launch.
  ASSERT_NO_FATAL_FAILURE(start(second_, env));
  const SelfTestRun second = finish(second_, 60000);
  ASSERT_TRUE(second.finished);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(first_.state(), QProcess::Running);
  const QString history = environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/History");
  EXPECT_FALSE(QFileInfo::exists(history));
  EXPECT_FALSE(QString::fromUtf8(first_.readAllStandardError()).contains(QStringLiteral("[VexmoraSelfTest] ")));
}

TEST_P(SelfTest, SingleInstanceAloneTimesOut) {
  const SelfTestRun run = runSelfTest(QStringLiteral("single-instance"),
                              {{QStringLiteral("VEXMORA_SINGLE_INSTANCE_TEST_ID"), QStringLiteral("alone")}});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.standardError.contains(QStringLiteral("single-instance=primary\nsingle-instance=timeout\n")))
      << qPrintable(run.standardError);
}

TEST_P(SelfTest, HelpGuideAndHelpWindow) {
  const struct {
    const char* name;
    int exitCode;
    const char* line;
  } cases[] = {
      {"help", 0, R"(\[VexmoraSelfTest\] help=ok readonly=1)"},
      {"help-window", 0, R"(\[VexmoraSelfTest\] help-window=ok size=\d+x\d+ text=\d+)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SelfTestRun run = runSelfTest(QString::fromLatin1(c.name));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_LINE(run.standardError, QString::fromLatin1(c.line));
  }
}

TEST_P(SelfTest, HdrCaptureFailsWithoutAnHdrSource) {
  const QSize size = screenRect().size();
  expectReport({.selfTest = QStringLiteral("hdr-capture"),
                .patternBackground = true,
                .exitCode = 1,
                .lines = {QStringLiteral(R"(\[VexmoraSelfTest\] hdr-capture=failed size=%1x%2 bpc=16 )"
                                         R"(headroom=[01]\.\d{3} screen-potential=1\.000)")
                              .arg(size.width())
                              .arg(size.height())}});
}

TEST_P(SelfTest, PinGivesItsImageMemoryBackWhileItsGroupIsHidden) {
  expectReport({.selfTest = QStringLiteral("pin"),
                .patternBackground = true,
                .lines = {QStringLiteral(R"(.*\[VexmoraSelfTest\] pin=ok)")}});
}

// Each precondition fails with its own reason; with them met, the reader
// returns the text selected in an accessible window of the test.
TEST_P(SelfTest, SelectionReportsWhatItLacks) {
  const QString self = QString::number(QCoreApplication::applicationPid());
  const QString pid = QStringLiteral("VEXMORA_SELF_TEST_SELECTION_PID");
  const std::vector<Lack> lacks = {
      {false, {{pid, self}}, "accessibility"},
      {true, {{pid, QString()}}, "frontmost"},  // nothing is active on a fresh display
  };
  ASSERT_NO_FATAL_FAILURE(expectFailureForEachLack(QStringLiteral("selection"), lacks));

  ASSERT_TRUE(vex::platform::enableAccessibilityBus(vex::test::scaledDeadline(5000)));
  AccessibleApp notes;
  const QString selected = QStringLiteral("selected words");
  ASSERT_TRUE(notes.start(environment(), {QStringLiteral("text"), selected}));
  ASSERT_TRUE(notes.waitUntilReadable()) << "the test window cannot be read";
  const SelfTestRun run = runSelfTest(
      QStringLiteral("selection"),
      {{QStringLiteral("VEXMORA_SELF_TEST_SELECTION_PID"), QString::number(notes.process().processId())},
       {QStringLiteral("VEXMORA_SELF_TEST_EXPECTED_TEXT"), selected}});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  EXPECT_LINE(run.standardError,
              QStringLiteral(R"(\[VexmoraSelfTest\] selection=ok kind=1 length=%1)").arg(selected.size()));
}

TEST_P(SelfTest, ElementRecognitionReportsWhatItLacks) {
  const QString self = QString::number(QCoreApplication::applicationPid());
  const QString pid = QStringLiteral("VEXMORA_SELF_TEST_UI_PID");
  const QString target = QStringLiteral("VEXMORA_SELF_TEST_UI_TARGET");
  const std::vector<Lack> lacks = {
      {false, {{pid, self}, {target, QString()}}, "accessibility"},
      {true, {{pid, QString()}, {target, QString()}}, "pid"},
      {true, {{pid, QStringLiteral("0")}, {target, QString()}}, "pid"},
      {true, {{pid, self}, {target, QStringLiteral("window-control")}}, "window-control"},
  };
  ASSERT_NO_FATAL_FAILURE(expectFailureForEachLack(QStringLiteral("ui-recognition"), lacks));
}

// With an accessible window of another program on the display, each target
// is found through the accessibility bus and a real capture window's element
// recogniser finds it in time.
TEST_P(SelfTest, ElementRecognitionFindsEachTargetInAnAccessibleWindow) {
  ASSERT_TRUE(vex::platform::enableAccessibilityBus(vex::test::scaledDeadline(5000)));
  AccessibleApp files;
  ASSERT_TRUE(files.start(environment(), {QStringLiteral("files"), homePath()}));
  ASSERT_TRUE(files.waitUntilReadable()) << "the test window cannot be read";
  const QString pid = QString::number(files.process().processId());
  for (const char* target : {"row", "selection", "any-element"}) {
    SCOPED_TRACE(target);
    const SelfTestRun run =
        runSelfTest(QStringLiteral("ui-recognition"), {{QStringLiteral("VEXMORA_SELF_TEST_UI_PID"), pid},
                                                       {QStringLiteral("VEXMORA_SELF_TEST_UI_TARGET"),
                                                        QString::fromLatin1(target)},
                                                       // Half a second, stretched with the machine's load.
                                                       {QStringLiteral("VEXMORA_SELF_TEST_UI_LATENCY_MS"),
                                                        QString::number(vex::test::scaledDeadline(500))}});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_LINE(run.standardError,
                QStringLiteral(R"(\[VexmoraSelfTest\] ui-recognition=ok target_pid=%1 expected_pid=%1 )"
                               R"(window=-?\d+,-?\d+,[1-9]\d*,[1-9]\d* rect=-?\d+,-?\d+,[1-9]\d*,[1-9]\d* )"
                               R"(latency_ms=\d+\.\d)")
                    .arg(pid));
  }
}

// Under the Chinese UI the real settings window passes every layout check;
// with a sticker folder of two stickers the first is deleted through the
// page, and the automatic-update switch it clicks is left as it was found.
TEST_P(SelfTest, SettingsWindowPassesItsChecksAndLetsGoOfItsObjects) {
  QTemporaryDir stickers;
  ASSERT_TRUE(stickers.isValid());
  for (const char* name : {"1.png", "2.png"}) {
    QImage sticker(64, 64, QImage::Format_ARGB32);
    sticker.fill(Qt::red);
    ASSERT_TRUE(sticker.save(stickers.filePath(QString::fromLatin1(name))));
  }
  const struct {
    const char* name;
    QString folder;
    int stickersLeft;
    bool autoUpdateStored;
    long long uiLanguage;
  } cases[] = {
      {"no sticker folder, no stored switch", QString(), 2, false, 0},
      {"two stickers, the switch stored off", stickers.path(), 1, true, 0},
      {"English UI, no sticker folder", QString(), 1, false, 1},
  };
  vex::platform::UserDefaults defaults(environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                                       QStringLiteral("/com.vexmora.Vexmora/defaults.plist"));
  const QString autoUpdate = QStringLiteral("AutoUpdateEnabled");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(setStoredUiLanguage(c.uiLanguage));
    ASSERT_TRUE(c.autoUpdateStored ? defaults.setBool(autoUpdate, false) : defaults.removeObject(autoUpdate));
    std::vector<std::pair<QString, QString>> extra;
    if (!c.folder.isEmpty()) extra.push_back({QStringLiteral("VEXMORA_STICKER_STORE_DIRECTORY"), c.folder});
    const SelfTestRun run = runSelfTest(QStringLiteral("settings-window"), extra, 180000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.crash;
    EXPECT_LINE(run.standardError, QStringLiteral(R"(\[VexmoraSelfTest\] settings-content=watermark:1111 page:\d+x\d+ )"
                                                  R"(type-y:\d+ list-y:60\+\d+ footer-y:14/\d+ hotkey:1 general:1)"));
    EXPECT_LINE(run.standardError,
                QStringLiteral(R"(\[VexmoraSelfTest\] settings-layout=privacy-separator:0 row-insets:1 row-centered:1 .* )"
                               R"(ocr-layout:1 ocr-help:1 settings-paste:1 sticker-layout:111 sticker-delete:11 )"
                               R"(groups:11111111)"));
    EXPECT_LINE(run.standardError, QStringLiteral(R"(\[VexmoraSelfTest\] settings-window=ok checkbox=1 destroyed=1)"));
    EXPECT_EQ(QDir(stickers.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), c.stickersLeft);
    vex::platform::UserDefaults reread(environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                                       QStringLiteral("/com.vexmora.Vexmora/defaults.plist"));
    EXPECT_EQ(reread.hasStoredObject(autoUpdate), c.autoUpdateStored);
    if (c.autoUpdateStored) { EXPECT_FALSE(reread.boolForKey(autoUpdate)); }
  }
}

// Every window a user meets (the settings with every tab and sub-tab, the
// help, the tray and pin menus, the capture toolbar with its pickers and
// tips, the capture panels, the OCR panel, the history dock, the desktop
// tools and the alerts and small dialogs), in each UI language and at scale
// 1 and 2: no text a control cuts or a window draws past its room, and every
// window was found. An alert that leads to another (an entry refused, a
// question answered) shows each of them. In the English UI no text of them
// (titles, controls, list items, tool tips, drawn texts) is in Chinese.
TEST_P(SelfTest, EveryWindowShowsItsTextsWholeInBothLanguages) {
  // Each alert step and how many alerts it shows.
  const QStringList alerts = {
      QStringLiteral("consent-alert:1"),          QStringLiteral("consent-path-alert:1"),
      QStringLiteral("history-delete-alert:2"),   QStringLiteral("clear-history-alert:1"),
      QStringLiteral("history-dock-clear-alert:1"), QStringLiteral("history-clear-failed-alert:2"),
      QStringLiteral("pin-budget-alert:1"),       QStringLiteral("pin-group-add-dialog:1"),
      QStringLiteral("pin-group-add-refused-alert:1"), QStringLiteral("pin-group-delete-alert:1"),
      QStringLiteral("pin-folders-alert:1"),      QStringLiteral("update-unreachable-alert:1"),
      QStringLiteral("update-latest-alert:1"),    QStringLiteral("update-failed-alert:1"),
      QStringLiteral("update-invalid-alert:1"),   QStringLiteral("update-unverified-alert:1"),
      QStringLiteral("ocr-help-alert-0:1"),       QStringLiteral("ocr-help-alert-1:1"),
      QStringLiteral("ocr-help-alert-2:1"),       QStringLiteral("ocr-help-alert-3:1"),
      QStringLiteral("ocr-help-alert-4:1"),       QStringLiteral("ocr-help-alert-5:1"),
      QStringLiteral("translation-error-alert:1"), QStringLiteral("legal-page-alert:1"),
      QStringLiteral("polygon-sides-dialog:3"),   QStringLiteral("custom-size-dialog:2"),
      QStringLiteral("discard-annotations-alert:1"), QStringLiteral("save-panel:1"),
      QStringLiteral("gif-save-panel:1"),          QStringLiteral("history-dock-delete-failed-alert:1"),
      QStringLiteral("launch-at-login-alert:1"),   QStringLiteral("pin-save-panel:1"),
      QStringLiteral("history-folder-panel:1"),    QStringLiteral("watermark-image-panel:1")};
  for (const long long language : {0LL, 1LL}) {
    for (const char* scale : {"1", "2"}) {
      SCOPED_TRACE(testing::Message() << "language " << language << " scale " << scale);
      SelfTestRun run;
      ASSERT_NO_FATAL_FAILURE(run = runTextFit(language, scale));
      ASSERT_TRUE(run.finished);
      EXPECT_FALSE(run.standardError.contains(QStringLiteral("text-fit=unfit"))) << run.standardError.toStdString();
      EXPECT_LINE(run.standardError, QStringLiteral(R"(\[VexmoraSelfTest\] text-fit=views:[1-9]\d\d+ unfit:0)"));
      EXPECT_FALSE(run.standardError.contains(QStringLiteral("text-fit=untranslated "))) << run.standardError.toStdString();
      EXPECT_LINE(run.standardError, QStringLiteral(R"(\[VexmoraSelfTest\] text-fit=untranslated:0)"));
      const QRegularExpression seen(QStringLiteral(R"(\[VexmoraSelfTest\] text-fit=alerts:(\S*))"));
      const QStringList shown = seen.match(run.standardError).captured(1).split(QLatin1Char(','));
      for (const QString& alert : alerts) EXPECT_TRUE(shown.contains(alert)) << alert.toStdString();
      EXPECT_EQ(run.exitCode, 0) << run.crash;
    }
  }
}

// The text-fit report in each UI language and at scale 1 and 2 on the
// monitors of this X server: no text of the settings cut, overlapped or past
// its page, and in the capture states (the toolbar with the usage guide, a
// toast, a tip and the colour HUD; the GIF panel with the guide; the
// scrolling panel) on each monitor no window of the capture outside its
// monitor and none over another; the help window's sections, the save panels
// (the capture's, the GIF's and the pin's; their folder's path among them) and
// the OCR panel's language lists show their texts whole, and every window a
// window manager frames (the alerts and small dialogs among them) lies whole
// on one monitor.
void SelfTest::expectSettingsAndCaptureWindowsFit(int monitors) {
  for (const long long language : {0LL, 1LL}) {
    for (const char* scale : {"1", "2"}) {
      SCOPED_TRACE(testing::Message() << "language " << language << " scale " << scale);
      SelfTestRun run;
      ASSERT_NO_FATAL_FAILURE(run = runTextFit(language, scale));
      ASSERT_TRUE(run.finished);
      EXPECT_LINE(run.standardError, QStringLiteral(R"(\[VexmoraSelfTest\] text-fit=views:[1-9]\d\d+ unfit:\d+)"));
      EXPECT_LINE(run.standardError, QStringLiteral(R"(\[VexmoraSelfTest\] text-fit=capture-monitors:%1)").arg(monitors));
      for (const QString& line : run.standardError.split(QLatin1Char('\n'))) {
        EXPECT_FALSE(line.contains(QStringLiteral("text-fit=unfit settings"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("text-fit=unfit capture-"))) << line.toStdString();
        for (const char* window : {"help-", "save-panel", "gif-save-panel", "pin-save-panel", "ocr-language-list"})
          EXPECT_FALSE(line.contains(QStringLiteral("text-fit=unfit ") + QLatin1String(window))) << line.toStdString();
      }
      EXPECT_FALSE(run.standardError.contains(QStringLiteral("outside its monitor"))) << run.standardError.toStdString();
    }
  }
}

// On one 1280x720 monitor: at scale 2 it is 640 points wide, narrower than
// the English settings window's row of tab titles and than one row of the
// capture toolbar's buttons.
TEST_P(SelfTest, SettingsAndCaptureWindowsFitAMonitorNarrowerThanThem) { expectSettingsAndCaptureWindowsFit(1); }

// A desk of a 1920x1080 monitor with a 3840x2160 one beside it: the capture
// states on each monitor.
TEST_P(SelfTest, SettingsAndCaptureWindowsFitEachMonitorOfADesk) {
  ASSERT_TRUE(setX11Monitors({QRect(0, 0, 1920, 1080), QRect(1920, 0, 3840, 2160)}));
  expectSettingsAndCaptureWindowsFit(2);
}

// The verdict on a memory figure: "ok", or either where the figures do not
// hold (under the sanitizer), where the rest of the line is still checked.
QString memoryVerdict() { return vex::test::kMemoryFiguresHold ? QStringLiteral("ok") : QStringLiteral("(ok|failed)"); }

TEST_P(SelfTest, WhiteboardMemoryReportsItsFigures) {
  // The whiteboard is configured, edited, zoomed and panned for real, and its memory comes back.
  expectReport({.selfTest = QStringLiteral("whiteboard-memory"),
                .patternBackground = true,
                .extra = {{QStringLiteral("VEXMORA_SELF_TEST_MAX_WAIT"), QStringLiteral("10")}},
                .milliseconds = 180000,
                .lines = {QStringLiteral(R"(\[VexmoraSelfTest\] whiteboard-memory=%1 configured=1 )"
                                         R"(baseMB=[1-9]\d* openMB=[1-9]\d* finalMB=[1-9]\d* retainedMB=\d+)")
                              .arg(memoryVerdict())}});
}

// The colour, file-list and Markdown cards are pinned for real; their menus,
// the caret selection on the typeset text and a started and cancelled text
// recognition all pass. The menu titles and the panel's text are checked as
// written in Chinese, so under the English UI the menus and OCR checks fail.
TEST_P(SelfTest, MarkdownCardPinsPassTheirChecks) {
  // The menus and the panel are checked in the UI language in use: both pass.
  for (const long long language : {0LL, 1LL}) {
    SCOPED_TRACE(language);
    ASSERT_NO_FATAL_FAILURE(setStoredUiLanguage(language));
    const SelfTestRun run = runSelfTest(QStringLiteral("markdown"), {}, 180000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_LINE(run.standardError,
                QStringLiteral(R"(\[VexmoraSelfTest\] markdown=ok content=color,file,text menu=image,text,color,file )"
                               R"(interaction=text-select,command-resize,finder-single-front ocr=pin)"));
    EXPECT_FALSE(run.standardError.contains(QStringLiteral("markdown-detail")));
  }
}

// A program without its web engine module beside it (a broken install)
// still makes the other cards; the Markdown card ends in the preparation
// failure, in the UI language, and the program ends by itself, not by a crash.
TEST_P(SelfTest, MarkdownCardWithoutTheEngineModuleFailsWithItsText) {
  const QString program = homePath() + QStringLiteral("/without-engine-module/vexmora");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VEXMORA_BINARY), program));
  ASSERT_NO_FATAL_FAILURE(setStoredUiLanguage(1));
  ASSERT_NO_FATAL_FAILURE(start(first_, selfTestEnvironment(QStringLiteral("markdown")), program));
  const SelfTestRun run = finish(first_, 180000);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
  EXPECT_LINE(run.standardError, QStringLiteral(R"(\[VexmoraSelfTest\] markdown=failed content=color,file,text .*)"));
  EXPECT_LINE(run.standardError, QStringLiteral(R"(\[VexmoraSelfTest\] markdown-detail nativePins=1 .* )"
                                                R"(render=0 error=Unable to prepare local Markdown render resources)"));
}

TEST_P(SelfTest, TrayMenuChecksPassOnlyUnderTheChineseUi) {
  ASSERT_NO_FATAL_FAILURE(startTrayHost());
  expectResultUnderEachUiLanguage(
      QStringLiteral("tray"),
      QStringLiteral(R"(\[VexmoraSelfTest\] tray=%1 leaf=rect,pin,long,gif,settings,restore )"
                     R"(submenu=irregular,fixed icons=all update-indicator=ok)"),
      90000);
}

TEST_P(SelfTest, TrayMenuMemoryComesBack) {
  expectReport({.selfTest = QStringLiteral("tray-memory"),
                .lines = {QStringLiteral(R"(\[VexmoraSelfTest\] tray-memory=ok baseMB=[1-9]\d* openMB=[1-9]\d* )"
                                         R"(finalMB=[1-9]\d* openDeltaMB=\d+ retainedMB=\d+)")}});
}

TEST_P(SelfTest, DesktopToolsOpenAndCloseEachByItsRoute) {
  QStringList lines;
  for (const auto& [tool, route] : {std::pair{"scale-ruler", "view-callback"}, std::pair{"caliper", "window-delegate"},
                                    std::pair{"angle-measure", "toggle"}}) {
    lines << QStringLiteral(R"(\[VexmoraSelfTest\] desktop-memory-tool=%1 result=%2 close=%3 baseMB=\d+ )"
                            R"(openMB=\d+ finalMB=\d+ retainedMB=\d+)")
                 .arg(QLatin1String(tool), memoryVerdict(), QLatin1String(route));
  }
  lines << QStringLiteral(R"(\[VexmoraSelfTest\] desktop-memory=%1)").arg(memoryVerdict());
  expectReport({.selfTest = QStringLiteral("desktop-memory"), .patternBackground = true, .lines = lines});
}

TEST_P(SelfTest, DesktopToolsGeometryAndInteraction) {
  expectReport({.selfTest = QStringLiteral("desktop-tools"),
                .patternBackground = true,
                .lines = {QStringLiteral(R"(\[VexmoraSelfTest\] desktop-tools=ok)")},
                .absent = {QStringLiteral("desktop-tools detail")}});
}

TEST_P(SelfTest, DesktopVisualWritesTheToolsPictureOnlyToANewFile) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString fresh = folder.filePath(QStringLiteral("ruler.png"));
  const QString existing = folder.filePath(QStringLiteral("existing.png"));
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
  }
  const struct {
    const char* tool;
    QString output;
    QString line;
  } cases[] = {
      {"scale-ruler", fresh, QStringLiteral("desktop-visual=ok tool=scale-ruler output=") + fresh},
      {"", QString(), QStringLiteral("desktop-visual=ready tool=caliper output=")},
      // A file already at the path is never replaced.
      {"angle-measure", existing, QStringLiteral("desktop-visual=ready tool=angle-measure output=") + existing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    const SelfTestRun run = runSelfTest(QStringLiteral("desktop-visual"),
                                {{QStringLiteral("VEXMORA_SELF_TEST_TOOL"), QString::fromLatin1(c.tool)},
                                 {QStringLiteral("VEXMORA_SELF_TEST_OUTPUT"), c.output}});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.crash;
    EXPECT_LINE(run.standardError, QRegularExpression::escape(QStringLiteral("[VexmoraSelfTest] ") + c.line));
  }
  const QImage picture(fresh);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), screenRect().size());
  int drawn = 0;
  for (int y = 0; y < picture.height(); y += 4)
    for (int x = 0; x < picture.width(); x += 4) drawn += qAlpha(picture.pixel(x, y)) != 0;
  EXPECT_GT(drawn, 0) << "the ruler's picture is empty";
  QFile kept(existing);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("keep"));
}

// A rectangle capture opened with a selection on a 4K screen and cancelled:
// the capture windows showed, the screen dump holds what was on screen, and
// the footprint came back within 24 MiB of the idle one.
TEST_P(SelfTest, CaptureMemoryAfterCancel) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString dump = folder.filePath(QStringLiteral("dump.png"));
  const SelfTestRun run = runSelfTest(QStringLiteral("cancel"), {{QStringLiteral("VEXMORA_SELF_TEST_DUMP"), dump}}, 180000);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0);
  std::printf("%s\n", qPrintable(run.standardError));
  EXPECT_TRUE(lineMatching(run.standardError, QStringLiteral(R"(.*\[VexmoraSelfTest\] overlay visible=1 occluded=0 )"
                                                             R"(windowNumber=[1-9]\d*)"))
                  .hasMatch())
      << qPrintable(run.standardError);
  EXPECT_TRUE(run.standardError.contains(QStringLiteral("[VexmoraSelfTest] dump=ok path=") + dump));
  const QImage picture(dump);
  EXPECT_EQ(picture.size(), QSize(640, 480));
  const QRegularExpressionMatch cancel =
      lineMatching(run.standardError, QStringLiteral(R"(.*\[VexmoraSelfTest\] cancel=(ok|failed) baseMB=[1-9]\d* )"
                                                     R"(openMB=[1-9]\d* finalMB=[1-9]\d* retainedMB=(\d+) overlays=0)"));
  ASSERT_TRUE(cancel.hasMatch()) << qPrintable(run.standardError);
  if (vex::test::kMemoryFiguresHold) {
    EXPECT_EQ(cancel.captured(1), QStringLiteral("ok")) << "retained " << qPrintable(cancel.captured(2)) << " MiB";
  }
}

TEST_P(SelfTest, PerfMetricsFollowTheCancelLine) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  const SelfTestRun run = runSelfTest(QStringLiteral("perf"), {}, 180000);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0);
  const QRegularExpression lines(QStringLiteral(
      R"(\[VexmoraSelfTest\] cancel=(ok|failed) [^\n]*\n)"
      R"(perf metric=time\.cold_start_ms value=[1-9]\d* unit=ms\n)"
      R"(perf metric=mem\.footprint\.idle value=[1-9]\d* unit=bytes\n)"
      R"(perf metric=mem\.footprint\.capture_delta value=\d+ unit=bytes\n)"
      R"(perf metric=mem\.footprint\.cancel_delta value=\d+ unit=bytes\n)"
      R"(perf metric=time\.cancel_settle_ms value=\d+ unit=ms\n)"
      R"(perf=(ok|failed)\n)"));
  const QRegularExpressionMatch match = lines.match(run.standardError);
  ASSERT_TRUE(match.hasMatch()) << qPrintable(run.standardError);
  EXPECT_EQ(match.captured(1), match.captured(2));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SelfTest, kAllWindowManagers, windowManagerName);

}  // namespace
