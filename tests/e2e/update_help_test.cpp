// The help window and the update as a person meets them: the real vexmora
// binary on a private Xvfb and D-Bus session, with and without a window
// manager, its icon docked in a system tray (trayer). The tray menu is opened
// with a right click and walked with the keyboard from its last item
// ("退出", then "帮助", then the version item).
//
// The whole program runs inside a private user and network namespace, where
// an HTTPS server of the test answers for "localhost" on port 443.

#include <QColor>

#include <cstdio>
#include <optional>

#include "app/update/update_manifest.h"
#include "e2e/vexmora_e2e.h"
#include "platform/data/update_crypto.h"
#include "support/https_test_server.h"
#include "support/signal_process.h"

namespace {

using namespace vex::test;

const std::string kSeed(32, '\x29');

class TrayWalk : public VexmoraE2eTest {
 protected:
  // Opens the tray menu, presses Up `ups` times and Return; that very menu
  // closes (a window the chosen item opens meanwhile is no menu).
  bool chooseFromTheBottom(int ups) {
    const std::optional<MappedWindow> menu = openTrayMenu();
    if (!menu) return false;
    for (int i = 0; i < ups; ++i) tapKey(0xff52);  // Up
    tapKey(0xff0d);                                 // Return
    return waitFor([&] { return !screen().isViewable(menu->id); }, 15000);
  }

  // Opens the tray menu and chooses the version item once it can be chosen:
  // while the launch's check runs it is greyed out, and the keyboard passes
  // over it. The first Up marks "退出", the last row, which shows where the
  // rows are; the version row is two rows above it.
  bool chooseTheVersionItem() {
    const std::optional<MappedWindow> menu = openTrayMenu();
    if (!menu) return false;
    tapKey(0xff52);  // Up
    const auto marked = [](const QImage& shown, int y) {
      int saturated = 0;
      for (int x = 0; x < shown.width(); ++x) {
        const QColor c = shown.pixelColor(x, y);
        saturated += c.hsvSaturation() > 120 && c.value() > 80;
      }
      return saturated > shown.width() / 2;
    };
    int top = -1, bottom = -1;
    EXPECT_TRUE(waitFor(
        [&] {
          const QImage shown = screen().grabScreen(menu->geometry);
          top = bottom = -1;
          for (int y = shown.height() - 1; y >= 0; --y) {
            if (marked(shown, y)) {
              if (bottom < 0) bottom = y;
              top = y;
            } else if (bottom >= 0) {
              break;
            }
          }
          return bottom >= 0 && bottom > shown.height() - 12;
        },
        15000))
        << "Up marks no row at the bottom of the tray menu";
    if (bottom < 0) return false;
    const int row = bottom - top + 1;
    const QRect version(menu->geometry.left() + 4, menu->geometry.top() + top - 2 * row + 2, menu->geometry.width() - 8,
                        row - 4);
    EXPECT_TRUE(waitFor(
        [&] {
          const QImage shown = screen().grabScreen(version);
          for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
              if (qGray(shown.pixel(x, y)) < 80) return true;
          return false;
        },
        30000))
        << "the version item stays greyed out";
    tapKey(0xff52);  // Up
    tapKey(0xff52);  // Up
    tapKey(0xff0d);  // Return
    return waitFor([&] { return !screen().isViewable(menu->id); }, 15000);
  }
};

// --- The help window -------------------------------------------------------

class HelpOnScreen : public TrayWalk {};

TEST_P(HelpOnScreen, OpensFromTheTrayShowsSectionsAndCloses) {
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());
  // Its title, in either language (the settings window of the first launch
  // also begins with the program's name).
  const QString title = QStringLiteral("^Vexmora (完整使用帮助|User Guide)");
  ASSERT_TRUE(chooseFromTheBottom(2)) << "the tray menu stays open";
  std::optional<QRect> help;
  ASSERT_TRUE(waitFor([&] { return (help = windowNamed(title)).has_value(); }, 15000)) << "no help window";
  EXPECT_GE(help->width(), 600);
  EXPECT_GE(help->height(), 420);

  // The window manager may still place the window: wait until its place and
  // the pane's text, as shown, stay the same for a few looks in a row.
  QImage before;
  QRect pane;
  int stableLooks = 0;
  ASSERT_TRUE(waitFor(
      [&] {
        const std::optional<QRect> now = windowNamed(title);
        if (!now) return false;
        const QRect nowPane(now->x() + 40, now->y() + 80, now->width() - 80, 200);
        const QImage shown = screen().grabScreen(nowPane);
        stableLooks = (*now == *help && shown == before && !shown.isNull()) ? stableLooks + 1 : 0;
        help = now;
        pane = nowPane;
        before = shown;
        return stableLooks >= 5;
      },
      15000));
  const int buttonWidth = (help->width() - 36) / 8;
  screen().click(QPoint(help->x() + 18 + buttonWidth * 5 + buttonWidth / 2, help->y() + 34));
  EXPECT_TRUE(waitFor([&] { return screen().grabScreen(pane) != before; }, 10000)) << "the section did not change";

  // "关闭" at the bottom right closes the window.
  screen().click(QPoint(help->right() - 18 - 43, help->bottom() - 16 - 16));
  EXPECT_TRUE(waitFor([&] { return !windowNamed(title).has_value(); }, 10000)) << "the window stays";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HelpOnScreen, kAllWindowManagers, windowManagerName);

// --- The update --------------------------------------------------------------

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

bool makeTree(const QString& tree, const QString& program, const QByteArray& version) {
  QDir().mkpath(tree + "/bin");
  return QFile::copy(program, tree + "/bin/vexmora") &&
         QFile::setPermissions(tree + "/bin/vexmora", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
         writeAll(tree + "/share/vexmora/VERSION", version + "\n");
}

class UpdateOnScreen : public TrayWalk {
 protected:
  void SetUp() override {
    TrayWalk::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server_.makeCertificates());
    ASSERT_TRUE(server_.listen(443)) << "needs a private network namespace (unshare -rn)";
    tree_ = homePath() + "/opt/vexmora";
    ASSERT_TRUE(makeTree(tree_, VEXMORA_BINARY, "1.0.0"));
  }

  // A signed manifest for a package of the stand-in program at 1.0.1.
  void offerUpdate(bool tamperDigest) {
    const QString work = homePath() + "/pkg";
    ASSERT_TRUE(makeTree(work + "/vexmora", VEX_UPDATE_FAKE_PROGRAM, "1.0.1"));
    QProcess tar;
    tar.start("tar", {"-cJf", homePath() + "/pkg.tar.xz", "-C", work, "vexmora"});
    ASSERT_TRUE(tar.waitForFinished(60000) && tar.exitCode() == 0);
    const QByteArray package = readAll(homePath() + "/pkg.tar.xz");
    vex::platform::Sha256Stream hash;
    hash.update(package.constData(), package.size());
    std::string sha = hash.finishHex();
    if (tamperDigest) sha[0] = sha[0] == 'a' ? 'b' : 'a';
    const std::string url = "https://localhost/dl/Vexmora-1.0.1.tar.xz";
    const auto sig = vex::platform::signEd25519(
        std::span<const std::uint8_t, 32>(reinterpret_cast<const std::uint8_t*>(kSeed.data()), 32),
        vex::app::updateManifestText("1.0.1", sha, url));
    const QByteArray manifest = "{\"version\":\"1.0.1\",\"url\":\"" + QByteArray::fromStdString(url) +
                                "\",\"sha256\":\"" + QByteArray::fromStdString(sha) + "\",\"signature\":\"" +
                                QByteArray::fromStdString(vex::platform::hexString(*sig)) + "\"}";
    checkPath_ = "/api/app/update/product/vexmora/linux-" + machine() + "/1.0.0";
    server_.setAnswer(checkPath_, {200, manifest, true});
    server_.setAnswer("/dl/Vexmora-1.0.1.tar.xz", {200, package, true});
  }

  static QString machine() {
    QProcess uname;
    uname.start("uname", {"-m"});
    uname.waitForFinished(5000);
    return QString::fromUtf8(uname.readAllStandardOutput()).trimmed();
  }

  // The launch check is on, and the update's anchors (through the
  // environment: the program never takes them from defaults) point at the
  // test server.
  void pointUpdatesAtTheTestServer() {
    const auto key = vex::platform::ed25519PublicKeyForSeed(
        std::span<const std::uint8_t, 32>(reinterpret_cast<const std::uint8_t*>(kSeed.data()), 32));
    setResidentEnvironment("VEXMORA_TEST_UPDATE_URL", "https://localhost/api/app/update/product/vexmora");
    setResidentEnvironment("VEXMORA_TEST_UPDATE_DOMAIN", "localhost");
    setResidentEnvironment("VEXMORA_TEST_UPDATE_PUBLIC_KEY", QString::fromStdString(vex::platform::hexString(*key)));
    setResidentEnvironment("VEXMORA_TEST_UPDATE_CA_CERTIFICATE", server_.caCertificateFile());
    ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>AutoUpdateEnabled</key><true/>"));
  }

  void startInstalledResident() { startResidentProgram(tree_ + "/bin/vexmora"); }

  // Chooses the version item once; the package is asked for.
  bool chooseVersionItemForTheDownload() {
    const QString download = "/dl/Vexmora-1.0.1.tar.xz";
    EXPECT_TRUE(chooseTheVersionItem()) << "the tray menu stays open";
    const bool asked = waitFor([&] { return server_.requestedPaths().contains(download); }, 30000);
    if (!asked) ADD_FAILURE() << "the server was asked for: " << server_.requestedPaths().join(' ').toStdString();
    return asked;
  }

  HttpsTestServer server_;
  QString tree_;
  QString checkPath_;
};

TEST_P(UpdateOnScreen, InstallsTheSignedPackageAndStartsTheNewVersion) {
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(offerUpdate(false));
  ASSERT_NO_FATAL_FAILURE(pointUpdatesAtTheTestServer());
  ASSERT_NO_FATAL_FAILURE(startInstalledResident());
  // The check runs by itself about 3 s after launch.
  ASSERT_TRUE(waitFor([&] { return server_.requestedPaths().contains(checkPath_); }, 30000)) << "no launch check";
  ASSERT_TRUE(chooseVersionItemForTheDownload()) << "the version item asks for no package";
  // The old program quits; the new tree's program starts once it has ended.
  EXPECT_TRUE(waitForResidentExit(60000)) << "the old program stays";
  ASSERT_TRUE(waitFor([&] { return QFile::exists(tree_ + "/started"); }, 60000)) << "the new version did not start";
  EXPECT_EQ(readAll(tree_ + "/share/vexmora/VERSION"), "1.0.1\n");
  EXPECT_TRUE(waitFor(
      [&] {
        return QDir(homePath() + "/opt").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
               QStringList{"vexmora"};
      },
      30000))
      << "the old tree stays";
  const QByteArray started = readAll(tree_ + "/started").trimmed();
  if (!started.isEmpty()) vex::test::signalProcess(started.toInt(), SIGTERM);
}

TEST_P(UpdateOnScreen, ATamperedDigestLeavesTheInstalledProgramRunning) {
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(offerUpdate(true));
  ASSERT_NO_FATAL_FAILURE(pointUpdatesAtTheTestServer());
  ASSERT_NO_FATAL_FAILURE(startInstalledResident());
  ASSERT_TRUE(waitFor([&] { return server_.requestedPaths().contains(checkPath_); }, 30000)) << "no launch check";
  ASSERT_TRUE(chooseVersionItemForTheDownload()) << "the version item asks for no package";
  // The refusal is an alert (a dialog, unlike the download's progress panel of
  // the same title) of the running program; the tree stays as it was.
  EXPECT_TRUE(waitFor([&] { return windowNamed("^Vexmora", "_NET_WM_WINDOW_TYPE_DIALOG").has_value(); }, 30000))
      << "no alert";
  EXPECT_TRUE(residentRunning());
  EXPECT_EQ(readAll(tree_ + "/share/vexmora/VERSION"), "1.0.0\n");
  EXPECT_FALSE(QFile::exists(tree_ + "/started"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, UpdateOnScreen, kAllWindowManagers, windowManagerName);

}  // namespace
