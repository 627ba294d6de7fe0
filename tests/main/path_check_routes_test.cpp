// Every route that names a path makes the same check, with the same hostile
// paths: the command line, a vexmora:// URL, the ocr path route, the files
// the file manager's helper hands over on the session bus (checked by the
// resident whatever the helper did), and the helper program itself. Output
// targets that exist already are refused before anyone is asked.

#include "automation/external_requests.h"
#include "automation/input_path_forwarding.h"
#include "automation/request_path_check.h"
#include "main/app_delegate.h"
#include "main/pins/app_delegate_pins.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>
#include "support/slowness.h"

namespace vex::app {
namespace {

using automation::AutomationHost;
using automation::ConsentQuestion;

// Records what a request shows and asks, and what it would perform.
struct Recorder {
  std::vector<QString> shown;
  int asked = 0;
  int performed = 0;
  AutomationHost host() {
    AutomationHost h;
    h.showFeedbackMessage = [this](const QString& text) { shown.push_back(text); };
    h.askConsent = [this](const ConsentQuestion&) {
      ++asked;
      return true;
    };
    h.perform = [this](const automation::ActionRequest&, const automation::ActionRequest&) {
      ++performed;
      return 0;
    };
    return h;
  }
};

class PathCheckRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    root_ = QDir(folder_.path()).canonicalPath();
    QFile picture(root_ + "/picture.png");
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("x");
    picture.close();
    ASSERT_EQ(::mkfifo(QFile::encodeName(root_ + "/fifo").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(root_ + "/picture.png", root_ + "/link.png"));
    automation::forgetConsentGrants();
  }
  void TearDown() override { automation::forgetConsentGrants(); }

  // The helper program as the file manager runs it; no resident is needed
  // for a refusal. Its exit code and standard error.
  static std::pair<int, QString> runHelper(const QString& path) {
    QProcess helper;
    helper.start(QStringLiteral(VEXMORA_PIN_FILES), {path});
    if (!helper.waitForFinished(vex::test::scaledDeadline(30000))) return {-1, {}};
    return {helper.exitCode(), QString::fromUtf8(helper.readAllStandardError())};
  }

  QTemporaryDir folder_;
  QString root_;
};

TEST_F(PathCheckRoutes, EveryRouteRefusesTheSameHostilePathsWithTheirReason) {
  const QString missingLong = QStringLiteral("/tmp/") + QString(100 * 1024, QLatin1Char('m'));
  const QString missing5000 = QStringLiteral("/tmp/") + QString(5000 - 5, QLatin1Char('n'));
  // Names no file system holds, and the longest one it does.
  const QString longName = root_ + QLatin1Char('/') + QString(256 - 4, QLatin1Char('p')) + QStringLiteral(".png");
  const QString longFolder = root_ + QLatin1Char('/') + QString(256, QLatin1Char('f')) + QStringLiteral("/a.png");
  const QString longestName = root_ + QLatin1Char('/') + QString(255 - 4, QLatin1Char('q')) + QStringLiteral(".png");
  const bool root = ::geteuid() == 0;
  const struct Case {
    QString path;
    int result;          // what an automation request answers
    const char* reason;  // the start of the reason every route gives
    bool longerThanARequestTakes = false;
  } cases[] = {
      {QStringLiteral("/proc/self/mem"), 5, "system paths are refused"},
      {QStringLiteral("/dev/zero"), 5, "device and network paths are refused"},
      {QStringLiteral("//server/share/a.png"), 5, "device and network paths are refused"},
      {root_ + "/fifo", 5, "not a regular file"},
      {missing5000, 2, "path too long"},
      {longName, 2, "file name too long"},
      {longFolder, 2, "file name too long"},
      {longestName, 4, "not found"},
      {missingLong, 2, "path too long", true},
      {QStringLiteral("/etc/shadow"), 5, "not readable"},
  };
  for (const Case& c : cases) {
    const std::string what = c.path.left(40).toStdString();
    if (root && c.path == QLatin1String("/etc/shadow")) {
      std::printf("skipped %s: file modes do not bind root\n", what.c_str());
      continue;
    }
    // The command line and a URL: refused before anyone is asked, with the reason.
    const QStringList routes[] = {
        {QStringLiteral("pin-paths"), c.path},
        {QStringLiteral("vexmora://pin-paths?path=") +
         QString::fromStdString(automation::percentEncodeUrlComponent(c.path.toStdString()))},
    };
    for (const QStringList& arguments : routes) {
      Recorder recorder;
      const int result = automation::handleExternalArguments(arguments, recorder.host());
      EXPECT_EQ(recorder.asked, 0) << what;
      EXPECT_EQ(recorder.performed, 0) << what;
      ASSERT_EQ(recorder.shown.size(), 1u) << what;
      if (c.longerThanARequestTakes) {
        EXPECT_EQ(result, 2) << what;  // refused by the request's own length rules
        continue;
      }
      EXPECT_EQ(result, c.result) << what;
      EXPECT_TRUE(recorder.shown[0].startsWith(QLatin1String(c.reason))) << recorder.shown[0].toStdString();
    }
    // An image to recognise takes regular files only.
    if (!c.longerThanARequestTakes) {
      Recorder recorder;
      const int result = automation::handleExternalArguments(
          {"ocr", "path", c.path, "--output", "text", "--to", root_ + "/text.txt"}, recorder.host());
      EXPECT_EQ(result, c.result) << what;
      EXPECT_EQ(recorder.asked, 0) << what;
      ASSERT_EQ(recorder.shown.size(), 1u) << what;
      EXPECT_TRUE(recorder.shown[0].startsWith(QLatin1String(c.reason))) << recorder.shown[0].toStdString();
    }
    // The files the helper hands over on the bus, judged by the resident.
    AppDelegate delegate;
    const QString refusal = pinSelectedFiles(delegate, {c.path});
    EXPECT_TRUE(refusal.startsWith(QLatin1String(c.reason))) << what << ": " << refusal.toStdString();
    // The helper itself: exit 1, the reason on standard error, nothing sent.
    const auto [code, text] = runHelper(c.path);
    EXPECT_EQ(code, 1) << what;
    EXPECT_TRUE(text.startsWith(QStringLiteral("vexmora-pin-files: ") + QLatin1String(c.reason)))
        << what << ": " << text.left(200).toStdString();
  }
  // A link to a picture is the picture: taken by the resident.
  AppDelegate delegate;
  EXPECT_EQ(pinSelectedFiles(delegate, {root_ + "/link.png"}), QString());
  EXPECT_EQ(pinSelectedFiles(delegate, {root_ + "/folder/../picture.png"}).left(9), QStringLiteral("not found"));
  EXPECT_TRUE(pinSelectedFiles(delegate, {QStringLiteral("picture.png")}).startsWith(QLatin1String("not an absolute path")));
}

TEST_F(PathCheckRoutes, TheHelperRefusesAnExistingFileWhoseNameIsNotUtf8ForThatReason) {
  // A Latin-1 name, as an old archive leaves it: the file is there.
  const QByteArray folder = QFile::encodeName(root_);
  const QByteArray name = folder + "/caf\xe9.png";
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "x", 1), 1);
  ::close(fd);
  // The name's bytes as the file manager passes them: through a shell, since
  // a QString argument cannot hold them.
  QProcess helper;
  helper.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$1\"/caf\"$(printf '\\351')\".png"),
                QStringLiteral(VEXMORA_PIN_FILES), root_});
  ASSERT_TRUE(helper.waitForFinished(vex::test::scaledDeadline(30000)));
  EXPECT_EQ(helper.exitCode(), 1);
  EXPECT_EQ(QString::fromUtf8(helper.readAllStandardError()),
            QStringLiteral("vexmora-pin-files: argument 1 is not valid UTF-8; nothing was done\n"));
}

TEST_F(PathCheckRoutes, AnOutputTargetThatExistsIsRefusedBeforeAnyoneIsAsked) {
  const std::string id = "0123456789abcdef0123456789abcdef";
  const struct {
    QString target;
    int result;
    const char* reason;
  } targets[] = {
      {root_ + "/picture.png", 8, "output target already exists"},
      {root_ + "/fifo", 8, "output target already exists"},
      {root_ + "/link.png", 8, "output target already exists"},
      {root_ + "/nowhere/new.png", 8, "output folder not found"},
      {QStringLiteral("/proc/self/new.json"), 5, "system paths are refused"},
      // No file can have these names: refused as the path alone tells.
      {root_ + QLatin1Char('/') + QString(256 - 5, QLatin1Char('o')) + QStringLiteral(".json"), 2,
       "file name too long"},
      {root_ + QLatin1Char('/') + QString(300, QLatin1Char('d')) + QStringLiteral("/new.json"), 2,
       "file name too long"},
      {root_ + QLatin1Char('/') + QStringLiteral("x/").repeated(2100) + QStringLiteral("new.json"), 2,
       "path too long"},
  };
  for (const auto& t : targets) {
    const QStringList routes[] = {
        {"capture", "--output", "save", "--to", t.target},
        {"capabilities", "--to", t.target},
        {"history", "save", QString::fromStdString(id), "--to", t.target},
        {"pins", "save", QString::fromStdString(id), "--to", t.target},
        {"ocr", "path", root_ + "/picture.png", "--output", "json", "--to", t.target},
    };
    for (const QStringList& arguments : routes) {
      Recorder recorder;
      const std::string what = arguments.join(' ').toStdString();
      EXPECT_EQ(automation::handleExternalArguments(arguments, recorder.host()), t.result) << what;
      EXPECT_EQ(recorder.asked, 0) << what;
      EXPECT_EQ(recorder.performed, 0) << what;
      ASSERT_EQ(recorder.shown.size(), 1u) << what;
      EXPECT_EQ(recorder.shown[0], QLatin1String(t.reason) + QStringLiteral(": ") +
                                       QString::fromStdString(automation::pathForMessage(t.target.toStdString())))
          << what;
    }
  }
  // Nothing there was touched.
  EXPECT_TRUE(QFileInfo(root_ + "/link.png").isSymLink());
  QFile picture(root_ + "/picture.png");
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  EXPECT_EQ(picture.readAll(), QByteArray("x"));
  // A new file in an existing folder is asked about, then performed; so is
  // one whose name is as long as a name can be.
  for (const QString& target : {root_ + "/new.json", root_ + QLatin1Char('/') + QString(255 - 5, QLatin1Char('l')) + ".json"}) {
    Recorder recorder;
    EXPECT_EQ(automation::handleExternalArguments({"capabilities", "--to", target}, recorder.host()), 0);
    EXPECT_EQ(recorder.asked, 1);
    EXPECT_EQ(recorder.performed, 1);
  }
}

}  // namespace
}  // namespace vex::app

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
