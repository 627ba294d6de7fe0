/*
 * Exercises the settings store against real property list files in a temporary home: typed reads,
 * number conversion, saving, damaged files, change observers, threads and failed writes. A read
 * looks at the stored value first, then at the registered default, then gives the type's zero
 * value; only stored values reach the disk. Several tests therefore open a second store on the
 * same path, which knows nothing but what the file holds. Where log lines matter, the capture is
 * installed before the store is built, so that a message from its first read is seen too.
 */
#include "platform/data/user_defaults.h"

#include "platform/data/property_list.h"
#include "platform/base/system_log.h"
#include "platform/temporary_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointF>

#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace user_defaults_test {

using vex::platform::UserDefaults;
using vex::test::TemporaryHome;

namespace {

// A file that cannot be opened and an empty one both give an empty array, so callers that must
// tell them apart also look at the folder's entries.
QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Creates the parent folder first, since the temporary home only names its subfolders in the
// environment. The bytes are on disk on return because the QFile closes as it goes out of scope. A
// failed ASSERT ends this helper only, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Hidden entries are listed too, so a leftover temporary file with a leading dot would be noticed.
QStringList entriesBeside(const QString& path) {
  return QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Collects log lines for as long as it lives. The sink holds a pointer to this object, and the
// destructor clears the sink instead of restoring an earlier one, so only one capture can be in
// use at a time.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    vex::platform::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() { vex::platform::setLogSink(nullptr); }
  // Only lines with the log's own prefix count; the same words logged raw would not match.
  bool contains(const std::string& part) const {
    for (const auto& line : lines) {
      if (line.rfind("[Vexmora] ", 0) == 0 && line.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace

TEST(UserDefaults, TypedReadsFallBackToTheRegisteredDefaultOnMissingOrWrongTypes) {
  TemporaryHome home;
  UserDefaults defaults(home.path("config/defaults.plist"));
  defaults.registerDefaults({
      {"Flag", true},
      {"Count", qint64(7)},
      {"Ratio", 0.5},
      {"Name", QStringLiteral("默认")},
      {"Blob", QByteArray("d")},
      {"List", QVariantList{1}},
      {"Map", QVariantMap{{"k", 1}}},
      {"Strings", QStringList{"x"}},
  });
  // Every key stored with a wrong type.
  for (const char* key : {"Flag", "Count", "Ratio"}) defaults.setObject(key, QStringLiteral("12"));
  for (const char* key : {"Name", "Blob", "List", "Map"}) defaults.setObject(key, qint64(3));
  // One element that is no string spoils the whole list: the string array read gives the
  // registered {"x"}, not a shortened {"a"}.
  defaults.setObject("Strings", QVariantList{QStringLiteral("a"), qint64(1)});

  EXPECT_TRUE(defaults.boolForKey("Flag"));
  // The stored text "12" is not parsed as a number, which would give 12; the registered 7 wins.
  EXPECT_EQ(defaults.integerForKey("Count"), 7);
  EXPECT_EQ(defaults.doubleForKey("Ratio"), 0.5);
  EXPECT_EQ(defaults.stringForKey("Name"), QStringLiteral("默认"));
  EXPECT_EQ(defaults.dataForKey("Blob"), QByteArray("d"));
  EXPECT_EQ(defaults.arrayForKey("List"), QVariantList{1});
  EXPECT_EQ(defaults.dictionaryForKey("Map").value("k"), QVariant(1));
  EXPECT_EQ(defaults.stringArrayForKey("Strings"), QStringList{"x"});
  // objectForKey shows what is stored, whatever its type.
  EXPECT_EQ(defaults.objectForKey("Count"), QVariant(QStringLiteral("12")));

  // Neither stored nor registered: the zero value.
  EXPECT_FALSE(defaults.boolForKey("Nothing"));
  EXPECT_EQ(defaults.integerForKey("Nothing"), 0);
  // Null, not just empty: an absent string can be told from a stored empty one.
  EXPECT_TRUE(defaults.stringForKey("Nothing").isNull());
  EXPECT_FALSE(defaults.objectForKey("Nothing").isValid());
}

TEST(UserDefaults, NumbersConvertBetweenBoolIntegerAndReal) {
  TemporaryHome home;
  UserDefaults defaults(home.path("config/defaults.plist"));
  // One stored number and what each typed read makes of it. Reals lose their fraction towards zero
  // as integers (-2.75 gives -2), values beyond the range stop at the largest qint64 (1e300), and
  // anything but zero is true.
  struct Case {
    QVariant stored;
    bool asBool;
    qint64 asInteger;
    double asDouble;
  };
  const Case cases[] = {
      {QVariant(true), true, 1, 1.0},
      {QVariant(qint64(0)), false, 0, 0.0},
      {QVariant(qint64(-5)), true, -5, -5.0},
      {QVariant(2.75), true, 2, 2.75},
      {QVariant(-2.75), true, -2, -2.75},
      {QVariant(1e300), true, std::numeric_limits<qint64>::max(), 1e300},
      {QVariant(quint64(std::numeric_limits<quint64>::max())), true, std::numeric_limits<qint64>::max(),
       18446744073709551615.0},
  };
  for (const Case& c : cases) {
    // The same key is overwritten in each round, so a type left over from the round before would
    // show.
    ASSERT_TRUE(defaults.setObject("N", c.stored));
    EXPECT_EQ(defaults.boolForKey("N"), c.asBool) << c.stored.toString().toStdString();
    EXPECT_EQ(defaults.integerForKey("N"), c.asInteger) << c.stored.toString().toStdString();
    // The largest quint64 has no exact double; the stored value and the expected literal both
    // round to 2^64.
    EXPECT_EQ(defaults.doubleForKey("N"), c.asDouble) << c.stored.toString().toStdString();
  }
}

TEST(UserDefaults, ChangesPersistAtomicallyAndRegisteredDefaultsStayInMemory) {
  TemporaryHome home;
  QString path = home.path("config/com.vexmora.Vexmora/defaults.plist");
  {
    // The inner scope ends this store before the file is examined, so the checks below see only
    // what it left on disk.
    UserDefaults defaults(path);
    // Hotkey_KeyCode is registered as 0 and then stored as 9, while Registered is never stored;
    // only the first may turn up in the file.
    defaults.registerDefaults({{"Registered", qint64(1)}, {"Hotkey_KeyCode", qint64(0)}});
    EXPECT_TRUE(defaults.setInteger("Hotkey_KeyCode", 9));
    EXPECT_TRUE(defaults.setObject("Negative", qint64(-20)));
    EXPECT_TRUE(defaults.setBool("AutoUpdateEnabled", false));
    EXPECT_TRUE(defaults.setObject("Groups", QVariantList{QVariantMap{{"name", QStringLiteral("组 1")}}}));
    EXPECT_TRUE(defaults.setObject("Gone", 1));
    EXPECT_TRUE(defaults.removeObject("Gone"));
    // Removing a key that was never there counts as success.
    EXPECT_TRUE(defaults.removeObject("NeverStored"));
    EXPECT_TRUE(defaults.hasStoredObject("Hotkey_KeyCode"));
    EXPECT_FALSE(defaults.hasStoredObject("Registered"));
  }
  QByteArray bytes = readFile(path);
  ASSERT_TRUE(bytes.startsWith("bplist00"));
  QVariantMap onDisk = vex::platform::readPropertyList(bytes)->toMap();
  // QVariantMap keeps its keys sorted, hence the order here. Registered is missing because
  // defaults are not written, Gone because it was removed.
  EXPECT_EQ(onDisk.keys(), (QStringList{"AutoUpdateEnabled", "Groups", "Hotkey_KeyCode", "Negative"}));
  // Only the file itself: no temporary files left behind.
  EXPECT_EQ(entriesBeside(path), QStringList{"defaults.plist"});
  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
  // Only the owner may read or write the settings; the mask strips the file type bits from
  // st_mode.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  UserDefaults reread(path);
  EXPECT_EQ(reread.integerForKey("Hotkey_KeyCode"), 9);
  EXPECT_EQ(reread.integerForKey("Negative"), -20);
  EXPECT_FALSE(reread.boolForKey("AutoUpdateEnabled"));
  EXPECT_EQ(reread.arrayForKey("Groups").at(0).toMap().value("name"), QVariant(QStringLiteral("组 1")));
  // Registered defaults belong to the store they were given to, and this one was given none.
  EXPECT_FALSE(reread.objectForKey("Registered").isValid());

  // Another process's change is picked up by synchronize.
  UserDefaults other(path);
  other.setInteger("Hotkey_KeyCode", 4);
  // Each store answers from its own copy, so the 4 now on disk stays unseen until synchronize.
  EXPECT_EQ(reread.integerForKey("Hotkey_KeyCode"), 9);
  EXPECT_TRUE(reread.synchronize());
  EXPECT_EQ(reread.integerForKey("Hotkey_KeyCode"), 4);
}

TEST(UserDefaults, UnreadableFileIsKeptAsideBeforeTheFirstWrite) {
  // The good list is the source of the truncated case: losing its last 8 bytes damages the trailer
  // from which a binary property list is read.
  auto good = vex::platform::writeBinaryPropertyList(QVariantMap{{"Hotkey_KeyCode", qint64(3)}, {"Pad", QString(64, 'x')}});
  ASSERT_TRUE(good.has_value());
  const QByteArray cases[] = {
      good->left(good->size() - 8),                                             // truncated
      *vex::platform::writeBinaryPropertyList(QVariantList{1, 2}),              // not a dictionary
      *vex::platform::writeBinaryPropertyList(QStringLiteral("text")),          // not a dictionary
      QByteArray("\x89PNG\r\n\x1a\n garbage"),                                  // garbage
      QByteArray(),                                                            // empty
  };
  for (const QByteArray& broken : cases) {
    TemporaryHome home;
    QString path = home.path("config/defaults.plist");
    writeFile(path, broken);
    LogCapture log;
    UserDefaults defaults(path);
    defaults.registerDefaults({{"Hotkey_KeyCode", qint64(0)}});
    // The truncated file once held 3, yet nothing is salvaged from it: the registered 0 is
    // returned.
    EXPECT_EQ(defaults.integerForKey("Hotkey_KeyCode"), 0);
    EXPECT_TRUE(log.contains("cannot be read")) << broken.toHex().toStdString();
    // Reading alone leaves the file as it was.
    EXPECT_EQ(readFile(path), broken);

    ASSERT_TRUE(defaults.setInteger("Hotkey_KeyCode", 5));
    QStringList entries = entriesBeside(path);
    ASSERT_EQ(entries.size(), 2) << entries.join(' ').toStdString();
    // One of the two entries is the new file, so the other must be the copy set aside.
    QString kept = entries.at(0) == "defaults.plist" ? entries.at(1) : entries.at(0);
    EXPECT_TRUE(kept.startsWith("defaults.plist.unreadable-")) << kept.toStdString();
    EXPECT_EQ(readFile(home.path("config/") + kept), broken);
    EXPECT_TRUE(log.contains("kept as"));
    // A fresh store proves that the new value is on disk and readable, not just in memory.
    EXPECT_EQ(UserDefaults(path).integerForKey("Hotkey_KeyCode"), 5);

    // Later writes replace the new, readable file without moving anything else.
    ASSERT_TRUE(defaults.setInteger("Other", 1));
    EXPECT_EQ(entriesBeside(path).size(), 2);
  }
}

// The user hears once of a damaged file, with where it was kept: whether a
// write moved it aside first or the report does; a readable or missing file
// and the next start have nothing to report.
TEST(UserDefaults, AnUnreadableFileIsReportedOnceWithWhereItWasKept) {
  const QByteArray broken("\x89PNG\r\n\x1a\n garbage");
  // The flags say whether a file exists, whether it is damaged, whether a write comes before the
  // question, and whether a report is due. Damage means nothing without a file.
  struct Case {
    const char* name;
    bool present;
    bool damaged;
    bool writeFirst;
    bool reported;
  } cases[] = {
      {"damaged, written before the report", true, true, true, true},
      {"damaged, nothing written yet", true, true, false, true},
      {"readable", true, false, true, false},
      {"missing", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryHome home;
    const QString path = home.path("config/defaults.plist");
    if (c.present)
      writeFile(path, c.damaged ? broken : *vex::platform::writeBinaryPropertyList(QVariantMap{{"K", qint64(1)}}));
    LogCapture log;
    {
      UserDefaults defaults(path);
      if (c.writeFirst) { ASSERT_TRUE(defaults.setInteger("VexmoraUiLanguage", 1)); }
      // Taking the report also clears it, which the second call below checks. With nothing written
      // yet, this call has to move the file aside itself.
      const std::optional<QString> kept = defaults.takeUnreadableFileReport();
      ASSERT_EQ(kept.has_value(), c.reported);
      if (kept) {
        EXPECT_TRUE(QFileInfo(*kept).fileName().startsWith("defaults.plist.unreadable-")) << kept->toStdString();
        EXPECT_EQ(readFile(*kept), broken) << "the report names the damaged copy";
        // With no write before the report, nothing is left at the path; readFile then gives an
        // empty array, which also differs from the damaged bytes.
        EXPECT_NE(readFile(path), broken) << "the damaged file is still where the next start reads it";
      }
      EXPECT_FALSE(defaults.takeUnreadableFileReport().has_value()) << "told twice";
    }
    // The next start finds nothing to tell.
    UserDefaults next(path);
    // A write would move a file that is still damaged aside and so bring up a second report; there
    // must be none.
    if (c.reported) { ASSERT_TRUE(next.setInteger("Other", 2)); }
    EXPECT_FALSE(next.takeUnreadableFileReport().has_value());
  }
}

TEST(UserDefaults, AFolderInPlaceOfTheFileIsMovedAsideToo) {
  TemporaryHome home;
  QString path = home.path("config/defaults.plist");
  // A folder with something in it can be neither replaced by renaming a file over it nor removed
  // with rmdir. The two entries at the end are the new file and the folder that was moved.
  ASSERT_TRUE(QDir().mkpath(path + "/inside"));
  LogCapture log;
  UserDefaults defaults(path);
  EXPECT_TRUE(defaults.setInteger("K", 1));
  EXPECT_EQ(UserDefaults(path).integerForKey("K"), 1);
  EXPECT_EQ(entriesBeside(path).size(), 2);
}

TEST(UserDefaults, UnstorableValuesChangeNothing) {
  TemporaryHome home;
  QString path = home.path("config/defaults.plist");
  UserDefaults defaults(path);
  ASSERT_TRUE(defaults.setInteger("K", 1));
  QByteArray before = readFile(path);
  LogCapture log;
  // A point has no counterpart in a property list. The refusal must come before anything changes,
  // so K keeps its 1 in memory and on disk.
  EXPECT_FALSE(defaults.setObject("K", QPointF(1, 2)));
  // The unstorable value sits inside a list, so looking at the outer type alone would not catch
  // it.
  EXPECT_FALSE(defaults.setObject("L", QVariantList{QVariant(QPointF(1, 2))}));
  EXPECT_EQ(defaults.integerForKey("K"), 1);
  EXPECT_FALSE(defaults.hasStoredObject("L"));
  EXPECT_EQ(readFile(path), before);
  // An invalid value removes the key, as removeObject does.
  EXPECT_TRUE(defaults.setObject("K", QVariant()));
  EXPECT_FALSE(defaults.hasStoredObject("K"));
}

TEST(UserDefaults, StandardStoreFollowsTheConfigFolderAndReportsChanges) {
  TemporaryHome home;
  // The standard store is shared by the whole process. One made earlier may point at another
  // folder, so it is dropped once the temporary home has set XDG_CONFIG_HOME.
  UserDefaults::resetStandard();
  UserDefaults& defaults = UserDefaults::standard();
  EXPECT_EQ(defaults.filePath(), home.path("config/com.vexmora.Vexmora/defaults.plist"));
  std::vector<QString> changed;
  int token = defaults.addObserver([&](const QString& key) { changed.push_back(key); });
  defaults.registerDefaults({{"VexmoraUiLanguage", qint64(0)}});
  defaults.setInteger("VexmoraUiLanguage", 1);
  defaults.removeObject("VexmoraUiLanguage");
  defaults.removeObserver(token);
  defaults.setInteger("Unobserved", 1);
  // One entry for the set and one for the removal. Registering a default reports nothing, and
  // Unobserved was written after the observer had gone.
  EXPECT_EQ(changed, (std::vector<QString>{"VexmoraUiLanguage", "VexmoraUiLanguage"}));
  EXPECT_EQ(defaults.dictionaryRepresentation().value("Unobserved"), QVariant(qint64(1)));
  EXPECT_TRUE(QFile::exists(defaults.filePath()));
  // Dropped while the temporary home still exists, so that later code does not inherit a store
  // whose folder has been deleted.
  UserDefaults::resetStandard();
}

TEST(UserDefaults, ConcurrentWritersLoseNothing) {
  TemporaryHome home;
  QString path = home.path("config/defaults.plist");
  UserDefaults defaults(path);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs. It makes
    // the keys distinct, from k0_0 to k3_24.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) defaults.setInteger(QStringLiteral("k%1_%2").arg(t).arg(i), i);
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads with 25 keys each make 100. The count comes from a fresh store, so a write that
  // overwrote another thread's key on disk would lower it.
  EXPECT_EQ(UserDefaults(path).dictionaryRepresentation().size(), 100);
}

TEST(UserDefaults, AChangeThatCouldNotBeSavedIsKeptAndSavedBySynchronize) {
  TemporaryHome home;
  QString path = home.path("config/defaults.plist");
  // The folder's place is taken by a file, so nothing can be written.
  writeFile(home.path("config"), "in the way");
  LogCapture log;
  UserDefaults defaults(path);
  // False speaks of the disk only; the new value is in force in memory all the same.
  EXPECT_FALSE(defaults.setInteger("K", 7));
  EXPECT_EQ(defaults.integerForKey("K"), 7);  // still holds for this process
  EXPECT_TRUE(log.contains("not saved"));
  // The retry fails as well, and synchronize must not drop the unsaved 7 in favour of a file that
  // does not exist.
  EXPECT_FALSE(defaults.synchronize());
  EXPECT_EQ(defaults.integerForKey("K"), 7);

  // With the obstacle gone the folder can be created, and synchronize writes the pending change
  // without K being set again.
  ASSERT_TRUE(QFile::remove(home.path("config")));
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(UserDefaults(path).integerForKey("K"), 7);
}

}  // namespace user_defaults_test
