// A damaged defaults file at start, end to end: the real vexmora binary on a
// private Xvfb and D-Bus session, with and without a window manager, finds a
// binary property list whose dictionary key holds a NUL character where its
// settings live. It starts as usual (its capture hot key works), the
// damaged file is kept aside unchanged, and the user reads of it on the
// screen, in English and in Chinese, once: the next start says nothing.

#include "e2e/recovered_work_notice.h"

namespace damaged_defaults_test {

namespace {

using namespace vex::test;

class DamagedDefaults : public WithRecoveredWorkNotice<VexmoraE2eTest> {
 protected:
  void startsAndKeepsTheDamagedFileAside(const char* language);
};

// A dictionary whose one key is UTF-16 "a\u0000b", with the value "x".
QByteArray defaultsWithNulKey() {
  const QByteArray objects[] = {QByteArray("\xD1\x01\x02", 3), QByteArray("\x63\x00" "a\x00\x00\x00" "b", 7),
                                QByteArray("\x51x", 2)};
  QByteArray bytes("bplist00");
  QByteArray offsets;
  for (const QByteArray& object : objects) {
    offsets.append(char(bytes.size()));
    bytes.append(object);
  }
  const char table = char(bytes.size());
  bytes.append(offsets);
  bytes.append(QByteArray(6, '\0') + QByteArray("\x01\x01", 2) + QByteArray(7, '\0') + char(3) + QByteArray(8, '\0') +
               QByteArray(7, '\0') + table);
  return bytes;
}

void DamagedDefaults::startsAndKeepsTheDamagedFileAside(const char* language) {
  setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(language));
  const QString config = environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/com.vexmora.Vexmora");
  ASSERT_TRUE(QDir().mkpath(config));
  const QByteArray damaged = defaultsWithNulKey();
  {
    QFile file(config + QStringLiteral("/defaults.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(damaged), damaged.size());
  }
  picture_ = noisePicture(screen().screenSize());
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(startResident());
  // Told on the screen: the settings file was damaged, and where it was kept.
  ASSERT_NO_FATAL_FAILURE(expectNoticeReadThenClickedAway());

  // Fully launched: the capture hot key opens a capture, Esc closes it.
  screen().movePointer(400, 300);
  ASSERT_TRUE(openCapture());
  keys().tap({keys().keycodeForKeysym(0xff1b)});
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 30000));
  EXPECT_TRUE(residentRunning());

  // The first launch stores the UI language: the damaged file goes aside first.
  const QDir folder(config);
  QStringList aside;
  ASSERT_TRUE(waitFor(
      [&] {
        aside = folder.entryList({QStringLiteral("defaults.plist.unreadable-*")}, QDir::Files);
        return !aside.isEmpty();
      },
      30000))
      << folder.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
  QFile kept(folder.filePath(aside.first()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), damaged);

  // Told once: the next start finds the settings it wrote.
  ASSERT_NO_FATAL_FAILURE(stopResident());
  ASSERT_NO_FATAL_FAILURE(startResident());
  EXPECT_FALSE(happensWithin([&] { return recoveredWorkNoticeWindow().has_value(); }, 5000))
      << "told again at the next start";
  EXPECT_EQ(folder.entryList({QStringLiteral("defaults.plist.unreadable-*")}, QDir::Files), aside);
}

TEST_P(DamagedDefaults, StartsKeepsTheDamagedFileAsideAndSaysSoInEnglish) {
  startsAndKeepsTheDamagedFileAside("en_US");
}
TEST_P(DamagedDefaults, StartsKeepsTheDamagedFileAsideAndSaysSoInChinese) {
  startsAndKeepsTheDamagedFileAside("zh_CN");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DamagedDefaults, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace damaged_defaults_test
