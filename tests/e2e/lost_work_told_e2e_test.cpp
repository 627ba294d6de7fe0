// Work the disk does not take is told on the screen, end to end on the real
// vexmora binary (without a window manager and under openbox): pins made on
// a full disk are told when made, once for the burst; with the data and the
// cache folders both full, what a quit loses is told at the next start, and
// once; the history's notices stay their whole reading time, in English and
// in Chinese; what a kill left of a quit's parking is gone after a start.

#include "e2e/history_e2e_fixture.h"
#include "e2e/recovered_work_notice.h"

#include "app/notices/notice_timing.h"
#include "support/signal_process.h"
#include "support/small_disk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <memory>
#include <optional>

namespace vex::test {
namespace lost_work_told_e2e_test {
namespace {

class LostWorkTold : public WithRecoveredWorkNotice<HistoryE2eTest> {
 protected:
  void SetUp() override {
    WithRecoveredWorkNotice<HistoryE2eTest>::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    picture_ = screen().grabScreen(screenRect());
  }
  void TearDown() override {
    WithRecoveredWorkNotice<HistoryE2eTest>::TearDown();  // the resident ends before its folders go
    disks_.clear();
  }

  // A small disk over `folder`; false (the test skips) when it cannot be mounted.
  bool mountSmallDisk(const QString& folder, const char* size = "2m") {
    disks_.push_back(std::make_unique<SmallDisk>(folder, size));
    if (!disks_.back()->mounted()) skipReason_ = disks_.back()->error();
    return disks_.back()->mounted();
  }
  QString dataFolder() const { return environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora"); }
  QString cacheFolder() const {
    return environment().value(QStringLiteral("XDG_CACHE_HOME")) + QStringLiteral("/com.vexmora.Vexmora");
  }
  static void writeBytes(const QString& path, qsizetype size) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(size, '\x5a')), size);
  }

  // A lasting notice as a person reads it: the dark panel centred on the
  // screen is still there 5 s after it was first seen (a quick message is gone
  // after 1.5 s), and goes when clicked.
  void expectLastingNoticeReadThenClickedAway(int milliseconds = 30000) {
    std::optional<QRect> place;
    ASSERT_TRUE(waitFor([&] { return (place = recoveredWorkNoticeShown()).has_value(); }, milliseconds))
        << "no notice on the screen\n" << residentOutput();
    QElapsedTimer sinceSeen;
    sinceSeen.start();
    EXPECT_FALSE(happensWithin([&] { return !recoveredWorkNoticeShown().has_value(); }, 5000))
        << "the notice went after " << sinceSeen.elapsed() << " ms, before it could be read";
    clickNoticesAway();
  }
  // Clicks every notice on the screen away, the ones waiting behind it too.
  void clickNoticesAway() {
    std::optional<QRect> place;
    while (waitFor([&] { return (place = recoveredWorkNoticeWindow()).has_value(); }, 3000)) {
      screen().click(place->center());
      ASSERT_TRUE(waitFor([&] { return recoveredWorkNoticeWindow() != place; }, 10000))
          << "a click does not take the notice away";
    }
  }

  std::vector<std::unique_ptr<SmallDisk>> disks_;
  std::string skipReason_;
};

TEST_P(LostWorkTold, PinsMadeOnAFullDiskAreToldWhenMadeOnceForTheBurst) {
  if (!mountSmallDisk(pinFolder())) GTEST_SKIP() << "cannot mount a tmpfs: " << skipReason_;
  const QString filler = pinFolder() + QStringLiteral("/filler.bin");
  ASSERT_TRUE(disks_.back()->fill(filler));
  ASSERT_NO_FATAL_FAILURE(startResident());
  if (settingsWindowShown()) { ASSERT_NO_FATAL_FAILURE(closeSettingsWindow()); }
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(QRect(160, 140, 300, 200)));
  // The pin shows; that it is not kept yet is told at once, until read.
  ASSERT_NO_FATAL_FAILURE(expectLastingNoticeReadThenClickedAway(20000));

  // A second pin, and the retries of both, fail the same way: told already.
  const int failedBefore = occurrences("pin file write failed");
  ASSERT_NO_FATAL_FAILURE(pinWithToolbar(QRect(1100, 600, 280, 180)));
  ASSERT_TRUE(waitFor([&] { return occurrences("pin file write failed") > failedBefore; }, 20000)) << residentOutput();
  EXPECT_FALSE(happensWithin([&] { return recoveredWorkNoticeWindow().has_value(); }, 8000))
      << "told again for the same burst";
  EXPECT_TRUE(pinsOnDisk().isEmpty());
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

TEST_P(LostWorkTold, WithTheDataAndCacheDisksFullWhatAQuitLosesIsToldAtTheNextStartAndOnce) {
  if (!mountSmallDisk(dataFolder(), "4m") || !mountSmallDisk(cacheFolder()))
    GTEST_SKIP() << "cannot mount a tmpfs: " << skipReason_;
  ASSERT_NO_FATAL_FAILURE(startResident());
  if (settingsWindowShown()) { ASSERT_NO_FATAL_FAILURE(closeSettingsWindow()); }
  const QString dataFiller = dataFolder() + QStringLiteral("/filler.bin");
  const QString cacheFiller = cacheFolder() + QStringLiteral("/filler.bin");
  ASSERT_TRUE(disks_[0]->fill(dataFiller));
  ASSERT_TRUE(disks_[1]->fill(cacheFiller));
  for (const QRect& selection : {QRect(160, 140, 300, 200), QRect(1100, 600, 280, 180)})
    ASSERT_NO_FATAL_FAILURE(pinWithToolbar(selection));
  ASSERT_TRUE(waitFor([&] { return occurrences("pin file write failed") >= 2; }, 30000)) << residentOutput();

  // The quit (SIGTERM, as at logout) can keep neither pins nor entries.
  ASSERT_TRUE(vex::test::signalProcess(residentPid(), SIGTERM));
  ASSERT_TRUE(waitForResidentExit(60000)) << "vexmora did not end after SIGTERM";
  EXPECT_TRUE(pinsOnDisk().isEmpty());
  EXPECT_TRUE(historyEntryStems().isEmpty());

  // The next start tells of the losses (the pins' and the history's, one
  // after the other), until read.
  ASSERT_TRUE(QFile::remove(dataFiller));
  ASSERT_TRUE(QFile::remove(cacheFiller));
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(expectLastingNoticeReadThenClickedAway());
  ASSERT_NO_FATAL_FAILURE(stopResident());
  // Told: the start after has nothing to tell.
  ASSERT_NO_FATAL_FAILURE(startResident());
  EXPECT_FALSE(happensWithin([&] { return recoveredWorkNoticeWindow().has_value(); }, 8000))
      << "told again at the next start";
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

TEST_P(LostWorkTold, TheHistorysNoticeOfAFullDiskStaysItsWholeReadingTimeInBothLanguages) {
  if (!mountSmallDisk(historyFolder(), "1m")) GTEST_SKIP() << "cannot mount a tmpfs: " << skipReason_;
  ASSERT_TRUE(disks_.back()->fill(historyFolder() + QStringLiteral("/filler.bin")));
  const struct {
    const char* language;
    std::u16string text;  // as the user reads it
  } languages[] = {
      {"en_US", u"Disk full. The history is saved once there is room"},
      {"zh_CN", u"磁盘已满，截图历史暂未写入，有空间后自动补写"},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    // The entry the last run parked would be told as the start writes it: this run's copy is what is watched.
    ASSERT_TRUE(QDir(dataFolder() + QStringLiteral("/HistorySpool")).removeRecursively());
    ASSERT_TRUE(QDir(cacheFolder() + QStringLiteral("/history-quit-spool")).removeRecursively());
    forgetFirstLaunch();
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(l.language));
    ASSERT_NO_FATAL_FAILURE(startResident());
    if (settingsWindowShown()) { ASSERT_NO_FATAL_FAILURE(closeSettingsWindow()); }
    ASSERT_NO_FATAL_FAILURE(dragSelection(QRect(200, 160, 320, 200)));
    ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());

    const int reading = app::noticeDisplayMilliseconds(app::NoticeKind::LostOrRecoveredWork, l.text);
    ASSERT_TRUE(waitFor([&] { return recoveredWorkNoticeShown().has_value(); }, 30000))
        << "no notice on the screen\n" << residentOutput();
    QElapsedTimer sinceSeen;
    sinceSeen.start();
    // Seen a moment after it was first drawn: its time, less that moment, it
    // stays (a frame or two while the panel settles to its size is no going).
    QElapsedTimer absent;
    EXPECT_FALSE(happensWithin(
        [&] {
          if (recoveredWorkNoticeShown().has_value()) {
            absent.invalidate();
            return false;
          }
          if (!absent.isValid()) absent.start();
          return absent.elapsed() > 500;
        },
        reading - 1000))
        << "the notice went after " << sinceSeen.elapsed() << " ms of its " << reading;
    // Then it goes by itself.
    EXPECT_TRUE(waitFor([&] { return !recoveredWorkNoticeWindow().has_value(); }, 10000))
        << "the notice stayed " << sinceSeen.elapsed() << " ms of its " << reading;
    ASSERT_NO_FATAL_FAILURE(stopResident());
  }
}

TEST_P(LostWorkTold, WhatAKillLeftOfAQuitsParkingIsGoneAfterTheNextStart) {
  // Each place a quit parks in, as a kill in the middle of a write leaves it.
  const QString stem = QStringLiteral("1765000000000_0123456789abcdef0123456789abcdef");
  const QStringList leftovers{
      cacheFolder() + QStringLiteral("/history-quit-spool/") + stem + QStringLiteral(".entry.tmp"),
      dataFolder() + QStringLiteral("/HistorySpool/") + stem + QStringLiteral(".entry.tmp"),
      cacheFolder() + QStringLiteral("/pin-quit-spool/pins-001765000000000-4242.parked.tmp"),
      dataFolder() + QStringLiteral("/PinSpool/pins-001765000000000-4242.parked.tmp"),
  };
  for (const QString& path : leftovers) ASSERT_NO_FATAL_FAILURE(writeBytes(path, 128 * 1024));
  // A file of the user's beside them stays.
  const QString usersOwn = cacheFolder() + QStringLiteral("/history-quit-spool/notes.txt");
  ASSERT_NO_FATAL_FAILURE(writeBytes(usersOwn, 16));
  ASSERT_NO_FATAL_FAILURE(startResident());
  EXPECT_TRUE(waitFor(
      [&] {
        for (const QString& path : leftovers)
          if (QFile::exists(path)) return false;
        return true;
      },
      30000))
      << "left in the cache or the data folder";
  EXPECT_TRUE(QFile::exists(usersOwn));
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LostWorkTold, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace lost_work_told_e2e_test
}  // namespace vex::test
