/*
 * Switches launch at login on and off against real desktop entry files below a temporary home, and
 * reads the outcome back through the status call or from the files. The fixture puts both the
 * user's autostart folder and the system-wide one into that home, so a test can set up either
 * entry first. The two entries share one file name, which is how a user entry can override a
 * system one. The tests therefore expect a lone user entry to be deleted on switching off, but a
 * system entry to be hidden.
 */
#include "app/system/launch_at_login.h"

#include "app/system/autostart_entry.h"
#include "platform/base/system_log.h"
#include "platform/temporary_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace launch_at_login_test {

using namespace vex::app;
using vex::test::TemporaryHome;

namespace {

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, because opening a file for writing does not. It returns void
// since ASSERT_TRUE can only be used in such a function.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

class LaunchAtLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    // Replaces the machine's own list of system config folders, so an entry installed there cannot
    // change the status seen here.
    TemporaryHome::set("XDG_CONFIG_DIRS", home.root() + "/system");
    // The sink is global to the process, so TearDown has to take this one out again.
    vex::platform::setLogSink([](std::string_view) {});
  }
  void TearDown() override { vex::platform::setLogSink(nullptr); }
  QString userEntry() const { return home.path("config/autostart/vexmora.desktop"); }
  QString systemEntry() const { return home.path("system/autostart/vexmora.desktop"); }
  // Each test gets its own fixture object and so its own home, which outlives TearDown.
  TemporaryHome home;
};

TEST_F(LaunchAtLogin, SwitchingOnWritesOneEntryForThisProgramAndOffRemovesIt) {
  EXPECT_EQ(userAutostartEntryPath(), userEntry());
  EXPECT_EQ(launchAtLoginStatus(), LaunchAtLoginStatus::Off);
  EXPECT_FALSE(isLaunchAtLoginEnabled());

  ASSERT_TRUE(setLaunchAtLogin(true));
  EXPECT_EQ(launchAtLoginStatus(), LaunchAtLoginStatus::On);
  EXPECT_TRUE(isLaunchAtLoginEnabled());
  EXPECT_TRUE(legacyLoginItemExists());
  // Kept to show later that a second switch-on leaves the bytes as they are.
  QByteArray written = readFile(userEntry());
  QString program = runningExecutablePath();
  ASSERT_TRUE(program.startsWith('/'));
  // The line break straight after the closing quote shows that no arguments follow the program.
  EXPECT_TRUE(written.contains("Exec=\"" + program.toUtf8() + "\"\n")) << written.toStdString();
  EXPECT_TRUE(written.startsWith("[Desktop Entry]\n"));

  // On twice: still the one entry, untouched.
  ASSERT_TRUE(setLaunchAtLogin(true));
  EXPECT_EQ(readFile(userEntry()), written);
  // Hidden files are counted too, so a leftover file with a leading dot would also fail this.
  EXPECT_EQ(QDir(home.path("config/autostart")).entryList(QDir::Files | QDir::Hidden).size(), 1);

  ASSERT_TRUE(setLaunchAtLogin(false));
  EXPECT_FALSE(QFile::exists(userEntry()));
  EXPECT_EQ(launchAtLoginStatus(), LaunchAtLoginStatus::Off);
  // Off when nothing is registered is a success too.
  EXPECT_TRUE(setLaunchAtLogin(false));
}

TEST_F(LaunchAtLogin, EntriesThatWouldNotStartThisProgramCountAsOff) {
  // Already in the form an Exec line needs, so the rows below can append arguments or further keys
  // directly.
  QString self = desktopExecValueForProgram(runningExecutablePath());
  struct Case {
    QByteArray text;
    LaunchAtLoginStatus status;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nExec=" + self.toUtf8() + "\n", LaunchAtLoginStatus::On},
      {"[Desktop Entry]\nExec=" + self.toUtf8() + " --quiet\n", LaunchAtLoginStatus::On},
      {"[Desktop Entry]\nExec=" + self.toUtf8() + "\nHidden=true\n", LaunchAtLoginStatus::Off},
      {"[Desktop Entry]\nExec=" + self.toUtf8() + "\nX-GNOME-Autostart-enabled=false\n", LaunchAtLoginStatus::Off},
      {"[Desktop Entry]\nExec=/bin/true\n", LaunchAtLoginStatus::Off},        // another program
      {"[Desktop Entry]\nExec=\"/nowhere/vexmora\"\n", LaunchAtLoginStatus::Off},  // a moved install
      {"garbage", LaunchAtLoginStatus::Off},
  };
  // Each round overwrites the entry the previous one left switched on, so a row does not depend on
  // those before it.
  for (const Case& c : cases) {
    writeFile(userEntry(), c.text);
    EXPECT_EQ(launchAtLoginStatus(), c.status) << c.text.toStdString();
    // Switching on always ends with an active entry for this program.
    ASSERT_TRUE(setLaunchAtLogin(true));
    EXPECT_EQ(launchAtLoginStatus(), LaunchAtLoginStatus::On) << c.text.toStdString();
    // Matters most for the Hidden=true row: the flag must not survive switching on.
    EXPECT_FALSE(parseAutostartEntry(readFile(userEntry()))->hidden);
  }
}

// Switching off leaves the system file in place and writes a user entry of the same name marked
// hidden, which takes precedence over it.
TEST_F(LaunchAtLogin, ASystemEntryIsSwitchedOffByHidingIt) {
  // A packaged entry that finds the program through PATH.
  QFileInfo self(runningExecutablePath());
  // PATH holds only this program's folder, so the bare file name in Exec can lead to nothing but
  // the running executable. For /build/bin/tests, PATH is /build/bin and Exec is tests.
  TemporaryHome::set("PATH", self.absolutePath().toStdString());
  writeFile(systemEntry(), "[Desktop Entry]\nExec=" + self.fileName().toUtf8() + "\n");
  EXPECT_EQ(launchAtLoginStatus(), LaunchAtLoginStatus::On);

  ASSERT_TRUE(setLaunchAtLogin(false));
  EXPECT_TRUE(QFile::exists(systemEntry()));
  EXPECT_TRUE(parseAutostartEntry(readFile(userEntry()))->hidden);
  EXPECT_EQ(launchAtLoginStatus(), LaunchAtLoginStatus::Off);

  // Only the status is checked, so the hidden user entry may be either removed or replaced by an
  // active one.
  ASSERT_TRUE(setLaunchAtLogin(true));
  EXPECT_EQ(launchAtLoginStatus(), LaunchAtLoginStatus::On);
}

TEST_F(LaunchAtLogin, FailuresAnswerNoWithTheError) {
  // The autostart folder's place is taken by a file: nothing can be written.
  writeFile(home.path("config/autostart"), "not a folder");
  LaunchAtLoginError error;
  EXPECT_FALSE(setLaunchAtLogin(true, &error));
  EXPECT_EQ(error.domain, QStringLiteral("NSOSStatusErrorDomain"));
  EXPECT_EQ(error.code, 1);
  EXPECT_EQ(error.message, QStringLiteral("无法设置开机启动"));
  EXPECT_FALSE(error.detail.isEmpty());
  EXPECT_FALSE(setLaunchAtLogin(true));  // without an error record
  EXPECT_FALSE(isLaunchAtLoginEnabled());

  // The entry's place is taken by a folder with contents: it cannot be removed.
  QFile::remove(home.path("config/autostart"));
  // The file had to go first, as no folder can be made below a regular file. The inner folder
  // keeps the entry's place from being removed like an empty folder.
  ASSERT_TRUE(QDir().mkpath(userEntry() + "/inside"));
  LaunchAtLoginError offError;
  EXPECT_FALSE(setLaunchAtLogin(false, &offError));
  EXPECT_EQ(offError.code, 1);
}

}  // namespace
}  // namespace launch_at_login_test
