/*
 * Checks where the program's data, cache, config and temporary folders lie and with which
 * permissions they are made. The temporary home supplies the environment, and the tests change
 * single variables in between, so the folder functions have to read the environment anew on each
 * call. Its destructor puts the old values back.
 */
#include "platform/base/user_folders.h"

#include "platform/temporary_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace user_folders_test {

using namespace vex::platform;
using vex::test::TemporaryHome;

namespace {
// Gives 0 when the path cannot be examined, which matches none of the modes expected here. The
// mask keeps the setuid, setgid and sticky bits, so a stray one fails the comparison too.
mode_t modeOf(const QString& path) {
  struct stat info {};
  if (stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}
}  // namespace

TEST(UserFolders, FollowXdgVariablesAndFallBackToHome) {
  TemporaryHome home;
  EXPECT_EQ(userDataFolder(), home.path("data/Vexmora"));
  EXPECT_EQ(userCacheFolder(), home.path("cache/com.vexmora.Vexmora"));
  EXPECT_EQ(userConfigFolder(), home.path("config/com.vexmora.Vexmora"));

  // Unset, empty and relative values fall back to the home folder.
  const char* fallbacks[] = {nullptr, "", "relative/path"};
  // nullptr stands for an unset variable, as setenv cannot express that.
  for (const char* value : fallbacks) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
      if (value) {
        TemporaryHome::set(name, value);
      } else {
        TemporaryHome::unset(name);
      }
    }
    EXPECT_EQ(userDataFolder(), home.path("home/.local/share/Vexmora"));
    EXPECT_EQ(userCacheFolder(), home.path("home/.cache/com.vexmora.Vexmora"));
    EXPECT_EQ(userConfigFolder(), home.path("home/.config/com.vexmora.Vexmora"));
    EXPECT_EQ(xdgConfigHome(), home.path("home/.config"));
  }
}

TEST(UserFolders, EnsureFolderCreatesMissingLevelsPrivatelyAndLeavesExistingOnes) {
  TemporaryHome home;
  QString existing = home.path("shared");
  ASSERT_TRUE(QDir().mkdir(existing));
  // Set explicitly because the umask may have narrowed what mkdir gave.
  ASSERT_EQ(chmod(QFile::encodeName(existing).constData(), 0755), 0);

  EXPECT_TRUE(ensureFolder(existing + "/a/b/c"));
  EXPECT_EQ(modeOf(existing), 0755u);
  EXPECT_EQ(modeOf(existing + "/a"), 0700u);
  EXPECT_EQ(modeOf(existing + "/a/b/c"), 0700u);
  // Neither a trailing slash nor a folder that already exists is a failure.
  EXPECT_TRUE(ensureFolder(existing + "/a/b/c/"));

  QFile file(home.path("plain-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_FALSE(ensureFolder(home.path("plain-file")));
  EXPECT_FALSE(ensureFolder(home.path("plain-file/below")));
  EXPECT_FALSE(ensureFolder(QString()));
}

TEST(UserFolders, PrivateTemporaryFolderIsPrivate) {
  TemporaryHome home;
  // Without a runtime folder: a fresh folder under TMPDIR.
  QString made = privateTemporaryFolder();
  ASSERT_FALSE(made.isEmpty());
  EXPECT_TRUE(made.startsWith(home.path("vexmora-")));
  EXPECT_EQ(modeOf(made), 0700u);
  // The same folder comes back on a second call; the checks below rely on it as the fallback.
  EXPECT_EQ(privateTemporaryFolder(), made);

  // A private runtime folder is preferred.
  QString runtime = home.path("run");
  ASSERT_TRUE(QDir().mkdir(runtime));
  ASSERT_EQ(chmod(QFile::encodeName(runtime).constData(), 0700), 0);
  TemporaryHome::set("XDG_RUNTIME_DIR", runtime.toStdString());
  EXPECT_EQ(privateTemporaryFolder(), runtime + "/com.vexmora.Vexmora");
  EXPECT_EQ(modeOf(runtime + "/com.vexmora.Vexmora"), 0700u);

  // A runtime folder others can enter is not used.
  ASSERT_EQ(chmod(QFile::encodeName(runtime).constData(), 0777), 0);
  EXPECT_EQ(privateTemporaryFolder(), made);

  // A symlink planted at our name inside the runtime folder is refused.
  ASSERT_EQ(chmod(QFile::encodeName(runtime).constData(), 0700), 0);
  // The real folder has to go first, or the link could not take its name.
  ASSERT_TRUE(QDir(runtime + "/com.vexmora.Vexmora").removeRecursively());
  ASSERT_TRUE(QFile::link(home.path("shared-elsewhere"), runtime + "/com.vexmora.Vexmora"));
  // The link's target is a real folder, so this is not merely the case of a dangling link.
  ASSERT_TRUE(QDir().mkdir(home.path("shared-elsewhere")));
  EXPECT_EQ(privateTemporaryFolder(), made);
}

}  // namespace user_folders_test
