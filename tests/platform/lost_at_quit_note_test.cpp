// The note of what a quit could not keep goes to the first place that takes
// it (data, cache, config, runtime folder), is read from every place, and
// stays until the user has been told; the private-file writer and folder
// helper behind it.

#include "platform/base/lost_at_quit_note.h"
#include "platform/base/private_files.h"
#include "platform/base/user_folders.h"

#include "platform/temporary_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <vector>

namespace lost_at_quit_note_test {

using namespace vex::platform;
using vex::test::TemporaryHome;

namespace {

const QString kNote = QStringLiteral(".test-lost-at-quit");

mode_t modeOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// A folder where the note's temporary file must go: the note cannot be
// written there, as on a full disk, and what it held still reads.
void blockWrites(const QString& note) { ASSERT_TRUE(QDir().mkpath(note + ".tmp")); }
void unblockWrites(const QString& note) { ASSERT_TRUE(QDir().rmdir(note + ".tmp")); }

class LostAtQuitNote : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(home_.path("runtime")));
    ASSERT_EQ(::chmod(QFile::encodeName(home_.path("runtime")).constData(), 0700), 0);
    TemporaryHome::set("XDG_RUNTIME_DIR", home_.root() + "/runtime");
  }
  TemporaryHome home_;
};

TEST_F(LostAtQuitNote, GoesToTheFirstPlaceThatTakesItAndIsReadFromEvery) {
  const QStringList places = lostAtQuitNotePaths(kNote);
  ASSERT_EQ(places, (QStringList{userDataFolder() + "/" + kNote, userCacheFolder() + "/" + kNote,
                                 userConfigFolder() + "/" + kNote, home_.path("runtime/com.vexmora.Vexmora/") + kNote}));
  // Each step blocks one more place: the next one takes the note, and every
  // count noted so far is read back summed.
  int noted = 0;
  for (int blocked = 0; blocked <= int(places.size()); ++blocked) {
    SCOPED_TRACE(blocked);
    if (blocked > 0) { ASSERT_NO_FATAL_FAILURE(blockWrites(places[blocked - 1])); }
    const bool taken = addToLostAtQuitNote(kNote, blocked + 1);
    EXPECT_EQ(taken, blocked < int(places.size()));
    if (taken) {
      noted += blocked + 1;
      EXPECT_EQ(modeOf(places[blocked]), 0600u);
      EXPECT_FALSE(QFile::exists(places[blocked] + ".tmp"));
    }
    EXPECT_EQ(readLostAtQuitNote(kNote), noted);
  }
}

TEST_F(LostAtQuitNote, StaysUntilToldAndKeepsWhatCameMeanwhile) {
  ASSERT_TRUE(addToLostAtQuitNote(kNote, 2));
  // Read at a start that ends before the notice shows: still there.
  EXPECT_EQ(readLostAtQuitNote(kNote), 2);
  EXPECT_EQ(readLostAtQuitNote(kNote), 2);
  // The next quit, with the data folder refusing, notes in the cache; the
  // one after in the data folder again.
  const QStringList places = lostAtQuitNotePaths(kNote);
  ASSERT_NO_FATAL_FAILURE(blockWrites(places[0]));
  ASSERT_TRUE(addToLostAtQuitNote(kNote, 3));
  EXPECT_TRUE(QFile::exists(places[1]));
  ASSERT_NO_FATAL_FAILURE(unblockWrites(places[0]));
  ASSERT_TRUE(addToLostAtQuitNote(kNote, 1));
  EXPECT_EQ(readLostAtQuitNote(kNote), 6);
  // Told of 6 while a quit noted 4 more: those stay for the next start.
  ASSERT_TRUE(addToLostAtQuitNote(kNote, 4));
  forgetToldLostAtQuit(kNote, 6);
  EXPECT_EQ(readLostAtQuitNote(kNote), 4);
  forgetToldLostAtQuit(kNote, 4);
  EXPECT_EQ(readLostAtQuitNote(kNote), 0);
  for (const QString& place : lostAtQuitNotePaths(kNote)) EXPECT_FALSE(QFile::exists(place)) << place.toStdString();
  // A note cut short by a kill is no count; its temporary file goes when read.
  ASSERT_TRUE(QDir().mkpath(userCacheFolder()));
  QFile leftover(lostAtQuitNotePaths(kNote)[1] + ".tmp");
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.write("12");
  leftover.close();
  EXPECT_EQ(readLostAtQuitNote(kNote), 0);
  EXPECT_FALSE(leftover.exists());
}

TEST(PrivateFiles, WriteThroughASyncedTemporaryAndClearWhatAKillLeft) {
  TemporaryHome home;
  const QString folder = home.path("spool");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  // An existing folder is made the user's alone; a new one is.
  EXPECT_TRUE(ensurePrivateFolder(folder));
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_TRUE(ensurePrivateFolder(folder + "/a/b"));
  EXPECT_EQ(modeOf(folder + "/a/b"), 0700u);

  const QString path = folder + "/record";
  EXPECT_TRUE(replaceFilePrivately(path, QByteArray("first")));
  EXPECT_EQ(modeOf(path), 0600u);
  // A writer that gives up leaves what was there, and no temporary file.
  QString error;
  EXPECT_FALSE(replaceFilePrivately(path, [](QFileDevice& file) { return file.write("half") < 0; }, &error));
  EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("first"));
  EXPECT_FALSE(QFile::exists(path + ".tmp"));

  // What a kill left: temporary files go; records, folders and links stay.
  for (const char* name : {"a.entry.tmp", "pins-1.parked.tmp", ".note.tmp"}) {
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir().mkpath(folder + "/kept.tmp"));
  ASSERT_TRUE(QFile::link(path, folder + "/link.tmp"));
  EXPECT_EQ(removeLeftoverTemporaryFiles(folder), 3);
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{"a", "kept.tmp", "link.tmp", "record"}));
}

}  // namespace

}  // namespace lost_at_quit_note_test
