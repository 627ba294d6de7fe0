// The history under load and on a folder that refuses its writes: every
// submission is taken while the pictures waiting in memory stay within their
// bound (the rest wait in the spool and come back exact); entries a full or
// read-only folder turns down are kept within their bound, the user is told
// once, and they are written as soon as the folder takes them again.

#include "history/capture_history.h"
#include "history/history_entry_format.h"
#include "history/history_quit_spool.h"
#include "history/history_spool.h"

#include "history_test_support.h"
#include "platform/base/main_queue.h"
#include "platform/base/system_log.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include "support/slowness.h"

namespace history_write_faults_test {

using namespace vex::history;
using namespace vex::history::testing;
using vex::capture::VexmoraCaptureArtifact;

namespace {

class HistoryWriteFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    vex::platform::setLogSink([this](std::string_view line) {
      std::lock_guard<std::mutex> guard(mutex_);
      logs_.push_back(std::string(line));
    });
    store_ = std::make_unique<VexmoraCaptureHistory>();
    VexmoraCaptureHistory::setNoticeHandler([this](HistoryNotice notice, int count, std::function<void()> shown) {
      notices_.push_back(notice);
      noticeCounts_.push_back(count);
      // As on the screen, unless the test has the notice never reach it.
      if (noticesReachTheScreen_) shown();
    });
  }
  void TearDown() override {
    store_->shutdown();
    store_.reset();
    deliverPostedWork();  // notices of this test reach this test
    VexmoraCaptureHistory::setNoticeHandler({});
    disk_.reset();
    vex::platform::setLogSink({});
  }

  // A 1 MiB disk over the history folder; false (and the test skips) when it cannot be mounted.
  bool mountSmallDisk() {
    disk_ = std::make_unique<vex::test::SmallDisk>(home_.historyFolder(), "1m");
    return disk_->mounted();
  }
  enum class Fault { FullDisk, ReadOnlyFolder };
  bool setFault(Fault fault, bool on) {
    if (fault == Fault::ReadOnlyFolder) return disk_->setReadOnly(on);
    const QString filler = home_.historyFolder() + "/filler.bin";
    return on ? disk_->fill(filler) : QFile::remove(filler);
  }

  QStringList entryPngs() const {
    QStringList names;
    for (const auto& entry : store_->entriesWithLimit(100)) names << entry.imageURL.fileName();
    return names;
  }
  static QStringList quitSpoolRecords() {
    QStringList records;
    for (const QString& folder : historyQuitSpoolFolders()) records << quitSpoolRecordPaths(folder);
    return records;
  }
  int logCount(const std::string& part) {
    std::lock_guard<std::mutex> guard(mutex_);
    int count = 0;
    for (const auto& line : logs_) count += line.find(part) != std::string::npos;
    return count;
  }
  // Runs the main loop until everything posted to it so far has run.
  static void deliverPostedWork() {
    std::atomic<bool> reached{false};
    vex::platform::dispatchToMain([&] { reached = true; });
    ASSERT_TRUE(spinUntil([&] { return reached.load(); }));
  }
  // Holds the history queue at its next write until release() is called.
  void holdTheQueue() {
    store_->setWriteProbeForTesting([this] {
      held_ = true;
      const auto deadline = std::chrono::steady_clock::now() + vex::test::scaledDeadline(std::chrono::seconds(60));
      while (!released_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  void release() { released_ = true; }

  TemporaryHome home_;
  std::unique_ptr<vex::test::SmallDisk> disk_;
  std::unique_ptr<VexmoraCaptureHistory> store_;
  std::vector<HistoryNotice> notices_;  // main thread
  std::vector<int> noticeCounts_;       // how many each notice concerns
  bool noticesReachTheScreen_ = true;
  std::atomic<bool> held_{false}, released_{false};
  std::mutex mutex_;
  std::vector<std::string> logs_;
};

TEST_F(HistoryWriteFaults, EverySubmissionOfABurstIsWrittenWhileMemoryStaysWithinItsBound) {
  constexpr int kBurst = 8;
  const qsizetype pictureBytes = noiseImage(320, 240).sizeInBytes();
  const uint64_t bound = uint64_t(pictureBytes) * 5 / 2;  // two pictures fit, the third does not
  store_->setWriteBudgetForTesting(HistoryWriteBudget(bound));
  holdTheQueue();
  std::vector<VexmoraCaptureArtifact::Pointer> artifacts;
  for (int i = 0; i < kBurst; ++i) {
    artifacts.push_back(artifactAt(0, noiseImage(320, 240, unsigned(i + 1))));
    EXPECT_TRUE(store_->submitArtifact(artifacts.back())) << "submission " << i << " was turned away";
    EXPECT_LE(store_->heldBytesForTesting(), bound) << "after submission " << i;
    if (i == 0) {
      ASSERT_TRUE(spinUntil([&] { return held_.load(); }));
    }
  }
  release();
  store_->waitUntilIdle();
  EXPECT_EQ(store_->heldBytesForTesting(), 0u);
  ASSERT_EQ(store_->entriesWithLimit(100).size(), kBurst);
  for (int i = 0; i < kBurst; ++i) {
    const auto entry = store_->entryForIdentifier(artifacts[size_t(i)]->identifier());
    ASSERT_TRUE(entry) << "entry " << i;
    const QImage written(entry->imagePath());
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32_Premultiplied), artifacts[size_t(i)]->image())
        << "entry " << i << " does not hold its own picture";
  }
  // Nothing of the spool is left behind.
  EXPECT_TRUE(QDir(historySpoolFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(HistoryWriteFaults, AnEntryThatFollowsAPinIsWrittenOnlyOnceThePinsFilesAre) {
  // The pin's writer stands in as a deferred task: the history queue runs it
  // when it waits, so the test sees the queue reach the wait and holds it there.
  std::atomic<bool> waiting{false}, pinFilesWritten{false}, entryBeforePin{false};
  std::shared_future<void> pinFiles = std::async(std::launch::deferred, [&] {
                                        waiting = true;
                                        spinUntil([&] { return pinFilesWritten.load(); }, 60000);
                                      }).share();
  store_->setWriteProbeForTesting([&] {
    if (!pinFilesWritten) entryBeforePin = true;
  });
  const auto artifact = artifactAt(0, flatImage(8, 8));
  ASSERT_TRUE(store_->submitArtifactAfter(pinFiles, artifact, QStringLiteral("截图"), std::nullopt));
  ASSERT_TRUE(spinUntil([&] { return waiting.load(); })) << "the entry did not wait for the pin's files";
  EXPECT_TRUE(entryPngs().isEmpty());
  pinFilesWritten = true;
  store_->waitUntilIdle();
  EXPECT_FALSE(entryBeforePin);
  EXPECT_TRUE(store_->entryForIdentifier(artifact->identifier()));
}

TEST_F(HistoryWriteFaults, EntriesAFolderTurnsDownAreKeptToldOnceAndWrittenWhenItTakesThemAgain) {
  if (!mountSmallDisk()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk_->error();
  struct Case {
    Fault fault;
    HistoryNotice notice;
    const char* name;
  };
  for (const Case& c : {Case{Fault::FullDisk, HistoryNotice::WaitingForRoom, "full disk"},
                        Case{Fault::ReadOnlyFolder, HistoryNotice::FolderReadOnly, "read-only folder"}}) {
    SCOPED_TRACE(c.name);
    const int before = int(store_->entriesWithLimit(100).size());
    notices_.clear();
    ASSERT_TRUE(setFault(c.fault, true));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(store_->submitArtifact(artifactAt(0, noiseImage(64, 48, unsigned(i)))));
    ASSERT_TRUE(spinUntil([&] { return store_->keptEntryCount() == 3; })) << store_->keptEntryCount();
    deliverPostedWork();
    EXPECT_EQ(notices_, std::vector<HistoryNotice>{c.notice});
    EXPECT_EQ(int(store_->entriesWithLimit(100).size()), before);

    ASSERT_TRUE(setFault(c.fault, false));
    // The retry timer writes them, oldest first; nobody has to submit again.
    EXPECT_TRUE(spinUntil([&] { return int(store_->entriesWithLimit(100).size()) == before + 3; }, 20000))
        << entryPngs().join(' ').toStdString();
    EXPECT_EQ(store_->keptEntryCount(), 0u);
  }
  EXPECT_GE(logCount("[Vexmora] 写入截图历史失败: "), 2);
  EXPECT_EQ(logCount("磁盘已满，截图历史暂未写入"), 1);
  EXPECT_EQ(logCount("历史目录不可写，截图历史暂未写入"), 1);
}

// A mend on a full disk: a picture emptied (and a meta file cut) while
// Vexmora was not running cannot be made again from its editable source while nothing fits; the
// clean-up after that keeps every file of the set as it was, and once there
// is room the next one makes the picture again, pixel for pixel its source.
TEST_F(HistoryWriteFaults, AMendOnAFullDiskKeepsEveryFileOfTheSetUntilThereIsRoom) {
  if (!mountSmallDisk()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk_->error();
  auto a = artifactAt(0, noiseImage(120, 80, 3));
  ASSERT_TRUE(a->configureEditableSourceImage(noiseImage(120, 80, 4), QByteArray("state"), QSizeF(120, 80), 0, false));
  ASSERT_TRUE(store_->persistArtifact(a, "图片", std::nullopt, store_->currentGeneration()));
  // The store's own start (its pass over the folder, which mends what it
  // finds damaged) is over before the set is damaged: on a slow machine it
  // came after, mended the picture while there was room, and left this test's
  // clean-up nothing to do.
  store_->waitUntilPicturesReadThrough();
  const QString stem = QString::fromStdString(
      makeHistoryStem(a->captureMetadata().createdUnixMilliseconds, a->captureMetadata().identifier));
  const QDir folder(home_.historyFolder());
  // Emptied, and its meta file cut: the entry no longer lists, so the
  // clean-up after each write takes the set up.
  ASSERT_TRUE(QFile::resize(folder.filePath(stem + ".png"), 0));
  ASSERT_TRUE(QFile::resize(folder.filePath(stem + ".meta"), 20));
  const auto filesOfTheSet = [&] {
    QMap<QString, QByteArray> files;
    for (const QString& name : folder.entryList({stem + "*"}, QDir::Files)) {
      QFile file(folder.filePath(name));
      files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return files;
  };
  const QMap<QString, QByteArray> before = filesOfTheSet();
  ASSERT_EQ(before.size(), 4);  // picture, meta, source, edit

  ASSERT_TRUE(setFault(Fault::FullDisk, true));
  store_->cleanupHistory();
  EXPECT_EQ(filesOfTheSet(), before);
  EXPECT_GE(logCount("重建截图历史图片失败"), 1);

  ASSERT_TRUE(setFault(Fault::FullDisk, false));
  store_->cleanupHistory();
  const auto loaded = store_->loadArtifactWithIdentifier(a->identifier());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->image().convertToFormat(QImage::Format_ARGB32),
            noiseImage(120, 80, 4).convertToFormat(QImage::Format_ARGB32));
}

TEST_F(HistoryWriteFaults, BeyondItsBoundAFailedEntryIsLostLoggedAndToldOnce) {
  if (!mountSmallDisk()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk_->error();
  store_->setWriteBudgetForTesting(HistoryWriteBudget(kHistoryHeldBytesLimit, kHistoryKeptBytesLimit, 2));
  ASSERT_TRUE(setFault(Fault::ReadOnlyFolder, true));
  std::vector<VexmoraCaptureArtifact::Pointer> artifacts;
  for (int i = 0; i < 4; ++i) {
    artifacts.push_back(artifactAt(0, flatImage(16, 16)));
    EXPECT_TRUE(store_->submitArtifact(artifacts.back()));
  }
  store_->waitUntilIdle();
  deliverPostedWork();
  EXPECT_EQ(store_->keptEntryCount(), 2u);
  EXPECT_EQ(notices_, (std::vector<HistoryNotice>{HistoryNotice::FolderReadOnly, HistoryNotice::EntryLost}));
  EXPECT_EQ(logCount("[Vexmora] 截图历史未能记录: "), 2);

  ASSERT_TRUE(setFault(Fault::ReadOnlyFolder, false));
  store_->retryKeptEntries();
  store_->waitUntilIdle();
  // The kept two are the first two; the others were the ones lost.
  EXPECT_TRUE(store_->entryForIdentifier(artifacts[0]->identifier()));
  EXPECT_TRUE(store_->entryForIdentifier(artifacts[1]->identifier()));
  EXPECT_EQ(store_->entriesWithLimit(100).size(), 2);
}

TEST_F(HistoryWriteFaults, AWriteWhoseResultIsAwaitedReportsTheFailureAndIsNotKept) {
  if (!mountSmallDisk()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk_->error();
  ASSERT_TRUE(setFault(Fault::ReadOnlyFolder, true));
  std::atomic<int> result{-1};
  ASSERT_TRUE(store_->submitArtifact(artifactAt(0, flatImage(8, 8)), "图片", std::nullopt,
                                     [&](bool written) { result = written; }));
  ASSERT_TRUE(spinUntil([&] { return result != -1; }));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(store_->keptEntryCount(), 0u);
}

TEST_F(HistoryWriteFaults, AtShutdownKeptEntriesGetALastTryAndWhatStillFailsIsParkedForTheNextStart) {
  if (!mountSmallDisk()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk_->error();
  ASSERT_TRUE(setFault(Fault::ReadOnlyFolder, true));
  auto a = artifactAt(0, flatImage(8, 8));
  ASSERT_TRUE(store_->submitArtifact(a));
  ASSERT_TRUE(spinUntil([&] { return store_->keptEntryCount() == 1; }));
  ASSERT_TRUE(setFault(Fault::ReadOnlyFolder, false));
  store_->shutdown();
  EXPECT_TRUE(store_->entryForIdentifier(a->identifier()));
  EXPECT_TRUE(quitSpoolRecords().isEmpty());

  // A second store whose folder stays read-only parks what it could not write,
  // with its search text; the next start writes it once the folder takes it.
  store_ = std::make_unique<VexmoraCaptureHistory>();
  ASSERT_TRUE(setFault(Fault::ReadOnlyFolder, true));
  const QImage picture = noiseImage(40, 30, 7);
  auto b = artifactAt(0, picture);
  ASSERT_TRUE(store_->submitArtifact(b));
  ASSERT_TRUE(spinUntil([&] { return store_->keptEntryCount() == 1; }));
  EXPECT_TRUE(store_->attachSearchText(QStringLiteral("kept words"), b->identifier()));
  store_->shutdown();
  EXPECT_EQ(quitSpoolRecords().size(), 1);
  EXPECT_FALSE(store_->entryForIdentifier(b->identifier()));

  ASSERT_TRUE(setFault(Fault::ReadOnlyFolder, false));
  store_ = std::make_unique<VexmoraCaptureHistory>();
  store_->finishSpooledEntries();
  store_->waitUntilIdle();
  EXPECT_TRUE(quitSpoolRecords().isEmpty());
  const auto loaded = store_->loadArtifactWithIdentifier(b->identifier());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->image().convertToFormat(picture.format()), picture);
  EXPECT_EQ(store_->searchTextForIdentifier(b->identifier()), QStringLiteral("kept words"));
}

TEST_F(HistoryWriteFaults, AQuitParksEveryWriteStillQueuedAndTheNextStartWritesThemExactly) {
  // The writer is held at its first write past the quit's grace: everything
  // else is still queued when the quit comes.
  store_->setQuitGraceForTesting(50);
  holdTheQueue();
  std::vector<VexmoraCaptureArtifact::Pointer> artifacts;
  std::vector<QImage> pictures;
  for (int i = 0; i < 4; ++i) {
    pictures.push_back(noiseImage(120 + i, 90, unsigned(10 + i)));
    artifacts.push_back(artifactAt(0, pictures.back()));
    ASSERT_TRUE(store_->submitArtifact(artifacts.back()));
  }
  ASSERT_TRUE(spinUntil([&] { return held_.load(); }));
  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    release();
  });
  store_->shutdown();
  releaser.join();
  EXPECT_TRUE(entryPngs().isEmpty()) << entryPngs().join(' ').toStdString();
  EXPECT_EQ(quitSpoolRecords().size(), 4);
  // Private, as the history is.
  const QString folder = historyQuitSpoolFolders().first();
  EXPECT_EQ(QFileInfo(folder).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                          QFileDevice::WriteUser | QFileDevice::ExeUser);
  for (const QString& path : quitSpoolRecords()) {
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadUser | QFileDevice::WriteUser);
  }

  store_ = std::make_unique<VexmoraCaptureHistory>();
  store_->finishSpooledEntries();
  store_->waitUntilIdle();
  EXPECT_TRUE(quitSpoolRecords().isEmpty());
  for (size_t i = 0; i < artifacts.size(); ++i) {
    const auto loaded = store_->loadArtifactWithIdentifier(artifacts[i]->identifier());
    ASSERT_TRUE(loaded) << i;
    EXPECT_EQ(loaded->image().convertToFormat(pictures[i].format()), pictures[i]) << i;
  }
  EXPECT_EQ(logCount("未能记录"), 0);
}

TEST_F(HistoryWriteFaults, WhatAQuitCannotParkIsToldOnceAtTheNextStart) {
  if (!mountSmallDisk()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk_->error();
  // Neither place of the spool can be made: a file stands where each goes.
  for (const QString& blocked : historyQuitSpoolFolders()) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocked).path()));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(setFault(Fault::ReadOnlyFolder, true));
  ASSERT_TRUE(store_->submitArtifact(artifactAt(0, flatImage(8, 8))));
  ASSERT_TRUE(spinUntil([&] { return store_->keptEntryCount() == 1; }));
  store_->shutdown();
  EXPECT_EQ(logCount("退出时无法暂存"), 1);
  ASSERT_TRUE(setFault(Fault::ReadOnlyFolder, false));
  deliverPostedWork();  // the folder's own notice, told while it refused

  // The first start quits before its notice reaches the screen: the count
  // stays for the next one, which tells it; the one after says nothing.
  const struct {
    bool reachesTheScreen;
    std::vector<HistoryNotice> notices;
    std::vector<int> counts;
  } starts[] = {
      {false, {HistoryNotice::LostAtLastQuit}, {1}},
      {true, {HistoryNotice::LostAtLastQuit}, {1}},
      {true, {}, {}},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(&start - starts);
    notices_.clear();
    noticeCounts_.clear();
    noticesReachTheScreen_ = start.reachesTheScreen;
    store_ = std::make_unique<VexmoraCaptureHistory>();
    store_->finishSpooledEntries();
    store_->waitUntilIdle();
    deliverPostedWork();
    EXPECT_EQ(notices_, start.notices);
    EXPECT_EQ(noticeCounts_, start.counts);
    store_->shutdown();
  }
}

TEST_F(HistoryWriteFaults, ParkedRecordsThatNoLongerReadAreToldWithHowManyAndTheOthersAreWritten) {
  store_->setQuitGraceForTesting(50);
  holdTheQueue();
  std::vector<VexmoraCaptureArtifact::Pointer> artifacts;
  for (int i = 0; i < 4; ++i) {
    artifacts.push_back(artifactAt(0, noiseImage(64, 48, unsigned(30 + i))));
    ASSERT_TRUE(store_->submitArtifact(artifacts.back()));
  }
  ASSERT_TRUE(spinUntil([&] { return held_.load(); }));
  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    release();
  });
  store_->shutdown();
  releaser.join();
  QStringList records = quitSpoolRecords();
  ASSERT_EQ(records.size(), 4);
  // Three of them damaged while the program was not running: cut in the
  // pixels, emptied, and cut at the very end.
  records.sort();
  const std::function<QByteArray(QByteArray)> damage[] = {
      [](QByteArray b) { return b.left(b.size() * 2 / 3); },
      [](QByteArray) { return QByteArray(); },
      [](QByteArray b) { return b.left(b.size() - 2); },
  };
  for (int i = 0; i < 3; ++i) {
    QFile file(records[i]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray damaged = damage[i](file.readAll());
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
  }
  notices_.clear();
  noticeCounts_.clear();
  store_ = std::make_unique<VexmoraCaptureHistory>();
  store_->finishSpooledEntries();
  store_->waitUntilIdle();
  deliverPostedWork();
  EXPECT_EQ(notices_, std::vector<HistoryNotice>{HistoryNotice::LostAtLastQuit});
  EXPECT_EQ(noticeCounts_, std::vector<int>{3});
  EXPECT_EQ(logCount("上次退出时有 3 张截图未能记入历史"), 1);
  EXPECT_EQ(entryPngs().size(), 1);
  EXPECT_TRUE(quitSpoolRecords().isEmpty());
}

TEST(HistoryQuitSpool, RecordsComeBackWholeAndAnythingElseIsRefused) {
  TemporaryHome home;
  const QString folder = historyQuitSpoolFolders().first();
  const auto artifact = artifactAt(0, flatImage(4, 4));
  QuitSpoolRecord record;
  record.entry.stem = makeHistoryStem(artifact->captureMetadata().createdUnixMilliseconds,
                                      artifact->captureMetadata().identifier);
  record.entry.identifier = artifact->identifier();
  record.entry.meta = "schema=1\n";
  record.entry.content = QByteArray("content bytes");
  record.entry.edit = QByteArray("edit bytes");
  record.entry.hasEditableDocument = true;
  record.entry.png = QByteArray("\x89PNG encoded already");
  record.rawSource = noiseImage(13, 7, 3).convertToFormat(QImage::Format_RGB888);
  record.rawSource.setColorSpace(QColorSpace::DisplayP3);
  record.entry.contentSourceText = QStringLiteral("源文字");
  record.searchText = QStringLiteral("found words");
  QString error;
  const QString path = writeQuitSpoolRecord(folder, record, &error);
  ASSERT_FALSE(path.isEmpty()) << error.toStdString();
  EXPECT_EQ(quitSpoolRecordPaths(folder), QStringList{path});

  const auto back = readQuitSpoolRecord(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->entry.stem, record.entry.stem);
  EXPECT_EQ(back->entry.identifier, record.entry.identifier);
  EXPECT_EQ(back->entry.meta, record.entry.meta);
  EXPECT_EQ(back->entry.content, record.entry.content);
  EXPECT_EQ(back->entry.edit, record.entry.edit);
  EXPECT_TRUE(back->entry.hasEditableDocument);
  EXPECT_EQ(back->entry.png, record.entry.png);
  EXPECT_TRUE(back->rawImage.isNull());
  EXPECT_TRUE(back->entry.sourcePng.isEmpty());
  EXPECT_EQ(back->rawSource, record.rawSource);
  EXPECT_EQ(back->rawSource.colorSpace(), record.rawSource.colorSpace());
  EXPECT_EQ(back->entry.contentSourceText, record.entry.contentSourceText);
  EXPECT_EQ(back->searchText, record.searchText);

  // A record cut short, or a file that is no record of ours, is refused.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  file.close();
  for (const QByteArray& damaged : {whole.left(whole.size() - 3), whole.left(whole.size() / 2), QByteArray("VXSQ"),
                                    QByteArray(whole).replace(0, 4, "XXXX")}) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(damaged);
    out.close();
    EXPECT_FALSE(readQuitSpoolRecord(path)) << damaged.size();
  }
}

TEST(HistorySpool, PicturesComeBackExactly) {
  TemporaryHome home;
  struct Case {
    QImage::Format format;
    QSize size;
  };
  for (const Case& c : {Case{QImage::Format_ARGB32_Premultiplied, {37, 23}}, Case{QImage::Format_RGB888, {3, 5}},
                        Case{QImage::Format_Grayscale8, {5, 7}}, Case{QImage::Format_RGBA64, {9, 2}}}) {
    SCOPED_TRACE(int(c.format));
    QImage image = noiseImage(c.size.width(), c.size.height()).convertToFormat(c.format);
    image.setColorSpace(QColorSpace::DisplayP3);
    image.setDevicePixelRatio(2);
    QString error;
    int errnoValue = 0;
    auto spooled = SpooledImage::write(image, historySpoolFolder(), &error, &errnoValue);
    ASSERT_TRUE(spooled) << error.toStdString();
    // The file has no name: nothing is left in the folder, even after a crash.
    EXPECT_TRUE(QDir(historySpoolFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const QImage back = spooled->read();
    EXPECT_EQ(back, image);
    EXPECT_EQ(back.colorSpace(), image.colorSpace());
    EXPECT_EQ(back.devicePixelRatio(), 2);
  }
  QString error;
  int errnoValue = 0;
  EXPECT_FALSE(SpooledImage::write(QImage(), historySpoolFolder(), &error, &errnoValue));
  // A spool folder that cannot be made: the reason comes back.
  QFile blocker(home.path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  EXPECT_FALSE(SpooledImage::write(flatImage(2, 2), blocker.fileName() + "/spool", &error, &errnoValue));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace

}  // namespace history_write_faults_test
