// The update against a local HTTPS server for "localhost" (port 443 inside a
// private network namespace): the check, the signed manifest, the download,
// the digest and version checks and the swap of a test install tree.
#include "app/update/update_configuration.h"
#include "app/update/update_controller.h"
#include "platform/data/update_crypto.h"
#include "platform/data/user_defaults.h"
#include "support/cannot_run_here.h"
#include "support/https_test_server.h"
#include "support/signal_process.h"
#include "support/slowness.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

// The desktop's notification server, played by the test on its private bus.
class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  // One received Notify call, kept so that a test can check its texts and answer it by id.
  struct Posted {
    uint id;
    QString summary, body;
    QStringList actions;
  };
  std::vector<Posted> posted;
  std::vector<uint> closed;

 public slots:
  // Qt derives the D-Bus signature from these parameter types, so the unnamed ones must stay
  // although their values are ignored.
  uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap&, int) {
    posted.push_back({static_cast<uint>(posted.size() + 1), summary, body, actions});
    // The size after the push equals the id just stored, so the first notification gets 1 and the
    // ids rise by one.
    return static_cast<uint>(posted.size());
  }
  void CloseNotification(uint id) { closed.push_back(id); }

 signals:
  // The test emits these itself; exporting the object with its signals carries them over the bus
  // to the controller.
  void ActionInvoked(uint id, const QString& action);
  void NotificationClosed(uint id, uint reason);
};

namespace vex::app {
namespace {

// The one signing seed. SetUp derives the public key from it and offer() signs with it, so
// manifests verify unless a test alters them.
const std::string kSeed(32, '\x17');

// Runs the event loop until the condition holds and returns false once the scaled deadline has
// passed. The controller's work advances through events, so a plain sleep here would stall it. The
// condition is tested before the clock, so one that already holds succeeds without processing any
// event.
bool waitFor(const std::function<bool()>& condition, int ms = 90000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > vex::test::scaledDeadline(ms)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// Gives an empty array both for a missing file and for an empty one; callers that must tell them
// apart have to check for the file first.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// An install tree: bin/vexmora (the stand-in program) and share/vexmora/VERSION.
bool makeTree(const QString& tree, const QByteArray& version) {
  QDir().mkpath(tree + "/bin");
  // QFile::copy does not overwrite an existing file, so a program left from an earlier call has to
  // go first.
  QFile::remove(tree + "/bin/vexmora");
  return QFile::copy(QStringLiteral(VEX_UPDATE_FAKE_PROGRAM), tree + "/bin/vexmora") &&
         writeFile(tree + "/share/vexmora/VERSION", version + "\n");
}

// Builds a tree of the given version and packs it with "vexmora" as the archive's top folder.
// Folder and archive carry the version in their names, so two packages can share one work folder.
// Any failure gives an empty array.
QByteArray makePackage(const QString& work, const QByteArray& version) {
  const QString tree = work + "/pkg-" + version + "/vexmora";
  if (!makeTree(tree, version)) return {};
  const QString archive = work + "/pkg-" + version + ".tar.xz";
  QProcess tar;
  tar.start("tar", {"-cJf", archive, "-C", work + "/pkg-" + version, "vexmora"});
  if (!tar.waitForFinished(vex::test::scaledDeadline(60000)) || tar.exitCode() != 0) return {};
  return readFile(archive);
}

struct Shown {
  QString title, text;
};

// Each test gets its own home folder, install tree and "old program" process, while the HTTPS
// server is shared by the suite. A test first sets the server's answers, then drives a controller
// and waits for what its hooks record in shown, openedFolders and quitRequested.
class UpdateFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new test::HttpsTestServer;
    ASSERT_TRUE(server->makeCertificates());
    // Port 443 is needed because the URLs used here name no port.
    ASSERT_TRUE(server->listen(443)) << "needs a private network namespace (unshare -rn)";
  }
  static void TearDownTestSuite() { delete server; }

  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    // The environment is set before the defaults are reset and before any controller exists, so
    // both work with this test's home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    platform::UserDefaults::resetStandard();
    // The update's anchors come from the test's environment, never from defaults.
    qputenv(kUpdateTestUrlVariable, "https://localhost/api/app/update/product/vexmora");
    qputenv(kUpdateTestDomainVariable, "localhost");
    const auto key = platform::ed25519PublicKeyForSeed(std::span<const std::uint8_t, 32>(
        reinterpret_cast<const std::uint8_t*>(kSeed.data()), 32));
    qputenv(kUpdateTestPublicKeyVariable, QByteArray::fromStdString(platform::hexString(*key)));
    qputenv(kUpdateTestCaCertificateVariable, server->caCertificateFile().toUtf8());
    tree = home.path() + "/opt/vexmora";
    ASSERT_TRUE(makeTree(tree, "1.0.0"));
    // noWorkFolderLeft() looks in this folder for the update's work folders, so TMPDIR must point
    // here before a controller runs.
    QDir().mkpath(home.path() + "/tmp");
    qputenv("TMPDIR", (home.path() + "/tmp").toUtf8());
    // Plays the running old version. Its process id goes to the controller, so the update can wait
    // for a process to end without the test itself having to end.
    oldProcess.start("sleep", {"600"});
    ASSERT_TRUE(oldProcess.waitForStarted());
  }

  void TearDown() override {
    oldProcess.kill();
    oldProcess.waitForFinished();
    // A newly installed program writes its process id here and keeps running, so it has to be
    // ended by hand. The file is missing when no install got that far, and then there is nothing
    // to signal.
    const QByteArray started = readFile(tree + "/started").trimmed();
    if (!started.isEmpty()) vex::test::signalProcess(started.toInt(), SIGTERM);
  }

  // The hooks capture the fixture, so a controller must be gone before it; the tests keep theirs
  // in a local variable. The reported version, 1.0.0, is also the last part of checkPath().
  std::unique_ptr<UpdateController> controller(const QString& programPath = {}) {
    UpdateHooks hooks;
    hooks.installedVersion = "1.0.0";
    hooks.programPath = programPath.isEmpty() ? tree + "/bin/vexmora" : programPath;
    hooks.programPid = oldProcess.processId();
    hooks.presentMessage = [this](const QString& t, const QString& x) { shown.push_back({t, x}); };
    hooks.versionItem = [this] { return &versionItem; };
    // Ending the sleep process stands for the application quitting. Without it the old process
    // would run on and the install would have nothing to go on from.
    hooks.quitApp = [this] {
      quitRequested = true;
      oldProcess.kill();
    };
    hooks.openFolder = [this](const QString& f) { openedFolders << f; };
    hooks.downloadFolder = [this] { return home.path() + "/Downloads"; };
    return std::make_unique<UpdateController>(std::move(hooks));
  }

  bool noWorkFolderLeft() const {
    return QDir(home.path() + "/tmp").entryList({"vexmora-update-*"}, QDir::AllEntries | QDir::Hidden).isEmpty();
  }

  // Must match the path of the test URL set in SetUp, followed by the platform segment and the
  // installed version.
  static QString checkPath() { return "/api/app/update/product/vexmora/" + updatePlatformSegment() + "/1.0.0"; }

  // Serves a manifest for the package (signed over what it says unless told).
  void offer(const QByteArray& version, const QByteArray& package, QString sha = {}, bool tamperAfterSigning = false) {
    const QString url = "https://localhost/dl/Vexmora-" + version + ".tar.xz";
    // Without a given digest the package's real one is used. A given digest is signed as it
    // stands, so a test can serve a validly signed manifest that does not fit its package.
    if (sha.isEmpty()) {
      sha = QString::fromStdString(platform::Sha256Stream().finishHex());
      platform::Sha256Stream s;
      s.update(package.constData(), package.size());
      sha = QString::fromStdString(s.finishHex());
    }
    // The signature covers the version, the digest and the URL together, so changing any of the
    // three afterwards makes it invalid.
    const auto sig = platform::signEd25519(
        std::span<const std::uint8_t, 32>(reinterpret_cast<const std::uint8_t*>(kSeed.data()), 32),
        updateManifestText(version.toStdString(), sha.toStdString(), url.toStdString()));
    QJsonObject m{{"version", QString(version)}, {"url", url}, {"sha256", sha},
                  {"signature", QString::fromStdString(platform::hexString(*sig))}};
    // Replaces the version after signing: the signature still covers 1.0.1, for example, while the
    // manifest now says 9.9.9.
    if (tamperAfterSigning) m.insert("version", "9.9.9");
    server->setAnswer(checkPath(), {200, QJsonDocument(m).toJson(), true});
    server->setAnswer("/dl/Vexmora-" + version + ".tar.xz", {200, package, true});
  }

  // Makes the same menu call twice: the first checks, the second installs what was found. True
  // means only that the install was requested; the caller still has to wait for its outcome.
  bool checkAndInstall(UpdateController& c) {
    c.checkForUpdatesFromMenu();
    if (!waitFor([&] { return !c.updateCheckInProgress(); })) return false;
    if (!c.updateAvailable()) return false;
    c.checkForUpdatesFromMenu();  // the version item now installs
    return true;
  }

  inline static test::HttpsTestServer* server = nullptr;
  QTemporaryDir home;
  QString tree;
  QProcess oldProcess;
  QAction versionItem;
  std::vector<Shown> shown;
  QStringList openedFolders;
  bool quitRequested = false;
};

TEST_F(UpdateFlow, ManualCheckReportsEveryOutcome) {
  struct Case {
    test::HttpAnswer answer;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {{204, {}, true}, "已是最新版本", "当前版本：1.0.0"},
      {{200, "[1,2]", true}, "更新信息无效", "服务器返回的更新清单不是有效对象。"},
      {{200, "{\"version\":\"1.0.1\"}", true}, "更新信息无效", "服务器返回的版本信息无法验证。"},
      {{500, "x", true}, "检查更新失败", "请检查网络后重试。"},
      {{200, {}, true}, "检查更新失败", "请检查网络后重试。"},
  };
  auto c = controller();
  for (const auto& k : cases) {
    // Messages pile up over the cases, so the list is emptied for shown[0] to belong to this one.
    shown.clear();
    server->setAnswer(checkPath(), k.answer);
    c->checkForUpdatesFromMenu();
    // Checked before any event runs: the item must be disabled by the time the call returns, and
    // enabled again once the message is shown.
    EXPECT_FALSE(versionItem.isEnabled());
    ASSERT_TRUE(waitFor([&] { return !shown.empty(); })) << k.title;
    EXPECT_EQ(shown[0].title.toStdString(), k.title);
    EXPECT_EQ(shown[0].text.toStdString(), k.text);
    EXPECT_TRUE(versionItem.isEnabled());
    EXPECT_FALSE(c->updateAvailable());
  }
  // The automatic check stays silent.
  server->setAnswer(checkPath(), {204, {}, true});
  c->checkForUpdatesAutomatically(true);
  ASSERT_TRUE(waitFor([&] { return !c->updateCheckInProgress(); }));
  shown.clear();
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown.empty());
}

TEST_F(UpdateFlow, SignedManifestMarksTheVersionItemAndTamperedOnesAreRefused) {
  QTemporaryDir work;
  const QByteArray package = makePackage(work.path(), "1.0.1");
  ASSERT_FALSE(package.isEmpty());
  auto c = controller();
  // The tampered manifest comes first, so no update from an earlier check can make the refusal
  // look like a success.
  offer("1.0.1", package, {}, true);
  c->checkForUpdatesFromMenu();
  ASSERT_TRUE(waitFor([&] { return !shown.empty(); }));
  EXPECT_EQ(shown[0].text, "服务器返回的版本信息无法验证。");
  EXPECT_FALSE(c->updateAvailable());

  offer("1.0.1", package);
  c->checkForUpdatesAutomatically(true);
  ASSERT_TRUE(waitFor([&] { return c->updateAvailable(); }));
  EXPECT_TRUE(c->pendingUpdateManifest().has_value());
  // The mark is a tab and a dot at the end of the item's text, so the text before it is left open
  // here.
  EXPECT_TRUE(versionItem.text().endsWith("\t●")) << versionItem.text().toStdString();
  EXPECT_EQ(versionItem.toolTip(), "有新版本可用");
}

TEST_F(UpdateFlow, InstallsTheVerifiedPackageAndStartsTheNewVersion) {
  QTemporaryDir work;
  const QByteArray package = makePackage(work.path(), "1.0.1");
  offer("1.0.1", package);
  auto c = controller();
  ASSERT_TRUE(checkAndInstall(*c));
  EXPECT_FALSE(c->updateAvailable());
  // Waits for either outcome, so a failed install ends the wait with its message at once and not
  // at the deadline.
  ASSERT_TRUE(waitFor([&] { return quitRequested || !shown.empty(); }));
  ASSERT_TRUE(shown.empty()) << shown[0].title.toStdString() << " " << shown[0].text.toStdString();
  // The old process has ended: the new tree's program starts, then the old tree goes.
  ASSERT_TRUE(waitFor([&] { return QFile::exists(tree + "/started"); }));
  EXPECT_EQ(readFile(tree + "/share/vexmora/VERSION"), "1.0.1\n");
  // The old tree is removed after the new program starts, so this has to wait. Hidden entries are
  // listed too, which makes a leftover folder beside the install tree show up.
  EXPECT_TRUE(waitFor([&] {
    return QDir(home.path() + "/opt").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
           QStringList{"vexmora"};
  }));
  // The quit the update asked for ends the controller: its progress panel
  // goes with it, whether it still shows or was closed a moment before.
  QPointer<QWidget> panel = c->updateProgressPanel();
  ASSERT_TRUE(panel);
  // QPointer turns null when its widget is deleted. No events run between the reset and the check,
  // so a panel left to a later deleteLater would fail it.
  c.reset();
  EXPECT_FALSE(panel);
}

TEST_F(UpdateFlow, RefusedPackagesLeaveTheInstalledTreeUnchanged) {
  QTemporaryDir work;
  const QByteArray good = makePackage(work.path(), "1.0.1");
  const QByteArray wrongVersion = makePackage(work.path(), "1.0.2");
  struct Case {
    const char* name;
    std::function<void()> serve;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {"digest", [&] { offer("1.0.1", good, QString(64, 'a')); }, "更新校验失败",
       "安装包 SHA-256 与服务器清单不一致，已拒绝打开。"},
      {"package", [&] {
         offer("1.0.1", good);
         QByteArray bad = good;
         // Flips one bit in the middle of a copy. The size and the signed manifest stay the same,
         // so it is the digest that has to give the change away.
         bad[bad.size() / 2] = bad[bad.size() / 2] ^ 1;
         server->setAnswer("/dl/Vexmora-1.0.1.tar.xz", {200, bad, true});
       }, "更新校验失败", "安装包 SHA-256 与服务器清单不一致，已拒绝打开。"},
      {"version", [&] {
         // A package whose tree says 1.0.2, announced and signed as 1.0.1.
         platform::Sha256Stream s;
         // The digest and the signature both fit these bytes, so the refusal can come only from
         // the unpacked tree, whose VERSION says 1.0.2 where 1.0.1 was announced.
         s.update(wrongVersion.constData(), wrongVersion.size());
         offer("1.0.1", wrongVersion, QString::fromStdString(s.finishHex()));
       }, "更新校验失败", "更新包校验失败：版本不符。"},
      {"missing", [&] {
         offer("1.0.1", good);
         // Comes after offer(), which has just set a good answer for the same path.
         server->setAnswer("/dl/Vexmora-1.0.1.tar.xz", {404, "no", true});
       }, "更新下载失败", "服务器未返回有效安装包。"},
  };
  for (const auto& k : cases) {
    shown.clear();
    k.serve();
    // A new controller for each case keeps a pending update from carrying over. The install tree
    // does carry over, so each case starts from what the one before left.
    auto c = controller();
    ASSERT_TRUE(checkAndInstall(*c)) << k.name;
    ASSERT_TRUE(waitFor([&] { return !shown.empty(); })) << k.name;
    EXPECT_EQ(shown[0].title.toStdString(), k.title) << k.name;
    EXPECT_EQ(shown[0].text.toStdString(), k.text) << k.name;
    EXPECT_FALSE(quitRequested);
    EXPECT_EQ(readFile(tree + "/share/vexmora/VERSION"), "1.0.0\n") << k.name;
    EXPECT_FALSE(c->downloadRunning());
    EXPECT_TRUE(versionItem.isEnabled());
    EXPECT_EQ(QDir(home.path() + "/opt").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"vexmora"});
    // The downloaded package is gone with its private folder.
    EXPECT_TRUE(noWorkFolderLeft()) << k.name;
  }
}

TEST_F(UpdateFlow, CancellingEndsQuietlyAndASecondRequestDoesNothing) {
  QTemporaryDir work;
  offer("1.0.1", makePackage(work.path(), "1.0.1"));
  auto c = controller();
  ASSERT_TRUE(checkAndInstall(*c));
  ASSERT_TRUE(c->downloadRunning());
  ASSERT_NE(c->updateProgressPanel(), nullptr);
  EXPECT_FALSE(versionItem.isEnabled());
  // The download's own request may reach the server before or after this count, so the check
  // further down allows one more. A second check or download would exceed that.
  const qsizetype requestsBefore = server->requestedPaths().size();
  c->checkForUpdatesFromMenu();  // the item is disabled while the download runs
  c->checkForUpdatesAutomatically(false);
  c->cancelUpdateDownload();
  ASSERT_TRUE(waitFor([&] { return !c->downloadRunning(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(quitRequested);
  EXPECT_EQ(c->updateProgressPanel(), nullptr);
  EXPECT_TRUE(versionItem.isEnabled());
  EXPECT_LE(server->requestedPaths().size(), requestsBefore + 1);
  EXPECT_EQ(readFile(tree + "/share/vexmora/VERSION"), "1.0.0\n");
  // The work folder may go a little after the download is reported as ended, so its removal is
  // waited for.
  EXPECT_TRUE(waitFor([&] { return noWorkFolderLeft(); }));
}

TEST_F(UpdateFlow, TheNotificationsUpdateActionInstalls) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    vex::test::noteCannotRunHere();
    GTEST_SKIP() << "no session bus";
  }
  FakeNotificationServer fake;
  // The object is registered before the service name, so a client that finds the name also finds
  // the object behind it.
  ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &fake, QDBusConnection::ExportAllSlots |
                                                                             QDBusConnection::ExportAllSignals));
  ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
  QTemporaryDir work;
  offer("1.0.1", makePackage(work.path(), "1.0.1"));
  auto c = controller();
  c->checkForUpdatesAutomatically(true);
  ASSERT_TRUE(waitFor([&] { return !fake.posted.empty(); }));
  const auto& posted = fake.posted.back();
  EXPECT_EQ(posted.summary, "Vexmora 更新");
  EXPECT_EQ(posted.body, "发现新版本 1.0.1。点击通知进行更新，或稍后从托盘更新。");
  EXPECT_TRUE(posted.actions.contains("com.vexmora.Vexmora.update-action"));
  // The list holds keys and labels by turns: this is the label that belongs to the key checked
  // above.
  EXPECT_TRUE(posted.actions.contains("更新"));
  // The action takes the pending manifest and installs.
  emit fake.ActionInvoked(posted.id, "com.vexmora.Vexmora.update-action");
  // A notification closes after its action was chosen. The close follows at once here, to show
  // that it does not stop the install just begun.
  emit fake.NotificationClosed(posted.id, 2);
  ASSERT_TRUE(waitFor([&] { return quitRequested || !shown.empty(); }));
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(c->pendingUpdateManifest().has_value());
  ASSERT_TRUE(waitFor([&] { return QFile::exists(tree + "/started"); }));
  bus.unregisterService("org.freedesktop.Notifications");
  bus.unregisterObject("/org/freedesktop/Notifications");
}

TEST_F(UpdateFlow, AProgramOutsideAnInstallTreeGetsThePackageInItsDownloads) {
  QTemporaryDir work;
  const QByteArray package = makePackage(work.path(), "1.0.1");
  offer("1.0.1", package);
  // Without its VERSION file the folder no longer counts as an install tree, although the program
  // is still in bin. The controller then has to save the package for the user instead of swapping
  // trees.
  QFile::remove(tree + "/share/vexmora/VERSION");
  auto c = controller();
  ASSERT_TRUE(checkAndInstall(*c));
  ASSERT_TRUE(waitFor([&] { return !shown.empty(); }));
  EXPECT_EQ(shown[0].title, "需要确认覆盖安装");
  EXPECT_EQ(shown[0].text, "无法写入安装目录，安装包已保存到下载文件夹，请手动安装。");
  EXPECT_EQ(openedFolders, QStringList{home.path() + "/Downloads"});
  // The saved file has the name from the download URL and must match the served package byte for
  // byte.
  EXPECT_EQ(readFile(home.path() + "/Downloads/Vexmora-1.0.1.tar.xz"), package);
  EXPECT_FALSE(quitRequested);
}

}  // namespace
}  // namespace vex::app

#include "update_flow_test.moc"

int main(int argc, char** argv) {
  // Has to exist before the tests run: the fixture holds a QAction, the controller shows a
  // progress panel, and waitFor() needs the application's event loop.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return vex::test::runAllTestsReportingSkips();
}
