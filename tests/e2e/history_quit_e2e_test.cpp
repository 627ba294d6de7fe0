// Quitting with work still pending, end to end on the real vexmora binary
// (without a window manager and under openbox): a burst of large copies with
// every core busy (parked packed, a fraction of their raw pixels), copies
// kept for a full or read-only history folder, text
// being recognised, and a pin whose files a full disk refused. The quit
// (SIGTERM, as at logout) is prompt and exits 0; what was not written by then
// is there after the next start; a pin's history entry never reaches the
// disk before the pin does, even when its files had to be retried.

#include "e2e/history_e2e_fixture.h"
#include "e2e/recovered_work_notice.h"
#include "e2e/text_picture.h"

#include "platform/data/property_list.h"
#include "support/signal_process.h"
#include "support/slowness.h"
#include "support/small_disk.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vex::test {
namespace history_quit_e2e_test {
namespace {

// How long a quit may take, whatever is pending, with every core busy by the
// test's own loops. Beside other heavy work as well (the slowness the test
// measured as it started), the quit gets a smaller share of a core and its
// bound grows by that factor; a quit that waits for its writes fails at any load.
constexpr int kQuitBoundMilliseconds = 2500;
qint64 quitBound() { return scaledDeadline(kQuitBoundMilliseconds); }

class QuitWithWorkPending : public WithRecoveredWorkNotice<HistoryE2eTest> {
 protected:
  // SIGTERM as a logout sends it; the time until the process had ended (exit 0
  // checked), or -1 when it did not end within a generous while.
  qint64 quitAndTime() {
    QElapsedTimer timer;
    timer.start();
    if (!vex::test::signalProcess(residentPid(), SIGTERM)) return -1;
    if (!waitForResidentExit(60000)) return -1;
    return timer.elapsed();
  }
  QString spoolFolder() const {
    return environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/HistorySpool");
  }
  QStringList spooled() const {
    return QDir(spoolFolder()).entryList({QStringLiteral("*.entry")}, QDir::Files);
  }
  // The entry's picture equals the screen's pixels under `selection`.
  void expectEntryShows(const QString& stem, const QRect& selection) {
    QImage recorded;
    ASSERT_TRUE(recorded.load(QDir(historyFolder()).filePath(stem + QStringLiteral(".png")), "PNG")) << stem.toStdString();
    ASSERT_EQ(recorded.size(), selection.size());
    const QImage rgb = recorded.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < rgb.height(); ++y) {
      for (int x = 0; x < rgb.width(); ++x) {
        differing += (rgb.pixel(x, y) & 0xFFFFFFu) != (picture_.pixel(selection.x() + x, selection.y() + y) & 0xFFFFFFu);
      }
    }
    EXPECT_EQ(differing, 0) << stem.toStdString();
  }
  // Processor time the resident has used so far, in clock ticks.
  long long residentTicks() const {
    std::ifstream stat("/proc/" + std::to_string(residentPid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stoll(field);
      if (i == 15) stime = std::stoll(field);
    }
    return utime + stime;
  }
};

// A desktop as captures see it: a plain background and windows, with a band
// of fine detail (noise, slow to encode and never packed smaller) over the
// top three fifths, so that a burst of copies still outruns the encoder.
QImage desktopPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(qRgb(228, 232, 238));
  const QImage noise = noisePicture(QSize(size.width(), size.height() * 3 / 5));
  for (int y = 0; y < noise.height(); ++y) std::memcpy(image.scanLine(y), noise.constScanLine(y), size_t(noise.bytesPerLine()));
  for (int i = 0; i < 6; ++i) {
    const QRect window(80 + 280 * i, size.height() * 3 / 5 + 20 + 20 * i, 420, 260);
    for (int y = window.top(); y <= window.bottom() && y < size.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = window.left(); x <= window.right() && x < size.width(); ++x)
        line[x] = y < window.top() + 28 ? qRgb(60 + 20 * i, 70, 90) : qRgb(250, 250, 250);
    }
  }
  return image;
}

TEST_P(QuitWithWorkPending, ABurstOfCopiesThenSigtermWithEveryCoreBusyQuitsPromptlyAndLosesNoEntry) {
  constexpr int kCopies = 24;
  const QSize screenSize = screen().screenSize();
  picture_ = desktopPicture(screenSize);
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(QPoint(8, 8), screenSize - QSize(16, 16));
  qint64 quitMs = -1;
  qsizetype onDiskAtQuit = 0;
  {
    EveryCoreBusy busy;
    for (int i = 0; i < kCopies; ++i) {
      SCOPED_TRACE(i);
      ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
      ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
    }
    onDiskAtQuit = historyEntryStems().size();
    quitMs = quitAndTime();
  }
  std::printf("entries on disk at SIGTERM: %lld of %d; the quit took %lld ms\n",
              static_cast<long long>(onDiskAtQuit), kCopies, static_cast<long long>(quitMs));
  ASSERT_GE(quitMs, 0) << "vexmora did not end after SIGTERM";
  EXPECT_LE(quitMs, quitBound());
  // What waited was parked, packed: each record (a picture and its editable
  // source, each of the selection's size) takes less than their raw pixels
  // would, about the share of the noise band.
  ASSERT_FALSE(spooled().isEmpty()) << "nothing was left to park at the quit";
  const qint64 rawRecord = 2 * qint64(selection.width()) * selection.height() * 4;
  qint64 parkedBytes = 0;
  for (const QString& name : spooled()) {
    const qint64 size = QFileInfo(QDir(spoolFolder()).filePath(name)).size();
    parkedBytes += size;
    EXPECT_LT(size, rawRecord * 8 / 10) << name.toStdString() << " of " << size << " bytes";
  }
  std::printf("parked %lld records, %lld bytes (raw pixels: %lld bytes)\n", static_cast<long long>(spooled().size()),
              static_cast<long long>(parkedBytes), static_cast<long long>(rawRecord * spooled().size()));
  // What waited was parked privately.
  {
    EXPECT_EQ(QFileInfo(spoolFolder()).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                                   QFileDevice::WriteUser | QFileDevice::ExeUser);
    for (const QString& name : spooled()) {
      struct stat info {};
      ASSERT_EQ(::stat(QFile::encodeName(QDir(spoolFolder()).filePath(name)).constData(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0600u) << name.toStdString();
    }
  }

  ASSERT_NO_FATAL_FAILURE(startResident());
  EXPECT_TRUE(waitFor([&] { return historyEntryStems().size() == kCopies; }, 240000))
      << historyEntryStems().size() << " entries for " << kCopies << " copies";
  EXPECT_TRUE(waitFor([&] { return spooled().isEmpty(); }, 30000)) << spooled().join(QLatin1Char(' ')).toStdString();
  // The entries finished from the spool show the copied pixels.
  QStringList stems = historyEntryStems();
  stems.sort();
  ASSERT_FALSE(stems.isEmpty());
  expectEntryShows(stems.last(), selection);
  EXPECT_EQ(occurrences("未能记入历史"), 0);
  EXPECT_TRUE(QDir(historyFolder()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

// The user's history folder on a small disk of its own that refuses writes.
class QuitWithEntriesKept : public QuitWithWorkPending {
 protected:
  void SetUp() override {
    QuitWithWorkPending::SetUp();
    if (HasFatalFailure()) return;
    disk_ = std::make_unique<SmallDisk>(historyFolder());
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a tmpfs for the history folder: " << disk_->error();
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    picture_ = screen().grabScreen(screenRect());
  }
  void TearDown() override {
    QuitWithWorkPending::TearDown();
    disk_.reset();
  }

  // Copies while the folder refuses them, then a quit (prompt, exit 0).
  void copyWhileRefusedThenQuit(int copies) {
    const qsizetype before = historyEntryStems().size();
    ASSERT_NO_FATAL_FAILURE(startResident());
    for (int i = 0; i < copies; ++i) {
      ASSERT_NO_FATAL_FAILURE(dragSelection(selections_[i]));
      ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
    }
    ASSERT_TRUE(waitFor([&] { return occurrences("[Vexmora] 写入截图历史失败") >= copies; }, 30000))
        << "the copies' writes did not fail:\n" << residentOutput();
    const qint64 quitMs = quitAndTime();
    ASSERT_GE(quitMs, 0) << "vexmora did not end after SIGTERM";
    EXPECT_LE(quitMs, quitBound());
    EXPECT_EQ(historyEntryStems().size(), before);
  }

  std::unique_ptr<SmallDisk> disk_;
  const QRect selections_[3] = {QRect(120, 140, 260, 180), QRect(420, 160, 300, 200), QRect(200, 420, 340, 160)};
};

TEST_P(QuitWithEntriesKept, EntriesKeptForAFullOrReadOnlyFolderSurviveAQuitAndAreWrittenAtTheNextStart) {
  struct Case {
    const char* name;
    std::function<bool(SmallDisk&, const QString&)> refuse;
    std::function<bool(SmallDisk&, const QString&)> lift;
  };
  const QString filler = historyFolder() + QStringLiteral("/filler.bin");
  const Case cases[] = {
      {"full", [](SmallDisk& d, const QString& f) { return d.fill(f); },
       [](SmallDisk&, const QString& f) { return QFile::remove(f); }},
      {"read-only", [](SmallDisk& d, const QString&) { return d.setReadOnly(true); },
       [](SmallDisk& d, const QString&) { return d.setReadOnly(false); }},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.refuse(*disk_, filler));
    ASSERT_NO_FATAL_FAILURE(copyWhileRefusedThenQuit(3));
    ASSERT_EQ(spooled().size(), 3) << residentOutput();
    ASSERT_TRUE(c.lift(*disk_, filler));
    expected += 3;
    ASSERT_NO_FATAL_FAILURE(startResident());
    EXPECT_TRUE(waitFor([&] { return historyEntryStems().size() == expected; }, 60000))
        << historyEntryStems().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(waitFor([&] { return spooled().isEmpty(); }, 30000));
    EXPECT_EQ(occurrences("未能记入历史"), 0);
    ASSERT_NO_FATAL_FAILURE(stopResident());
  }
  QStringList stems = historyEntryStems();
  stems.sort();
  ASSERT_EQ(stems.size(), 6);
  for (int i = 0; i < 3; ++i) expectEntryShows(stems[3 + i], selections_[i]);
}

TEST_P(QuitWithEntriesKept, AnEntryThatCannotEvenBeParkedIsToldAtTheNextStart) {
  // Neither the history folder nor either place of the spool takes anything.
  ASSERT_TRUE(disk_->setReadOnly(true));
  const QString cacheSpool =
      environment().value(QStringLiteral("XDG_CACHE_HOME")) + QStringLiteral("/com.vexmora.Vexmora/history-quit-spool");
  for (const QString& blocked : {spoolFolder(), cacheSpool}) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocked).path()));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_NO_FATAL_FAILURE(copyWhileRefusedThenQuit(1));
  ASSERT_TRUE(disk_->setReadOnly(false));
  ASSERT_NO_FATAL_FAILURE(startResident());
  EXPECT_TRUE(waitFor([&] { return occurrences("上次退出时有 1 张截图未能记入历史") == 1; }, 30000)) << residentOutput();
  // The count goes once its notice has been on the screen.
  EXPECT_TRUE(waitFor([&] { return recoveredWorkNoticeShown().has_value(); }, 30000)) << "not told on the screen";
  ASSERT_NO_FATAL_FAILURE(stopResident());
  // Told once: the next start has nothing to tell.
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(stopResident());
  EXPECT_EQ(occurrences("上次退出时有 1 张截图未能记入历史"), 1);
}

// Text recognition that runs when the session ends is stopped, not awaited.
TEST_P(QuitWithWorkPending, AQuitWhileTextIsRecognisedWithEveryCoreBusyIsPrompt) {
  // A screen full of text lines: recognising it takes a while.
  const QString file = homePath() + QStringLiteral("/text.png");
  for (int line = 0; line < 14; ++line) {
    ASSERT_TRUE(drawTextLine(file, screenRect().size(), QPoint(40, 60 + 48 * line), 30,
                             QStringLiteral("Line %1 of quite a long page of text to be read by Vexmora").arg(line)));
  }
  QImage page(file);
  ASSERT_FALSE(page.isNull());
  ASSERT_TRUE(screen().setRootBackground(page));
  picture_ = screen().grabScreen(screenRect());
  ASSERT_NO_FATAL_FAILURE(startResident());
  qint64 quitMs = -1;
  {
    EveryCoreBusy busy;
    ASSERT_NO_FATAL_FAILURE(dragSelection(screenRect().adjusted(20, 20, -20, -20)));
    ASSERT_TRUE(toolbarWindow().has_value());
    const long long before = residentTicks();
    ASSERT_TRUE(clickToolbarAction("ocr"));
    // The recognition is under way once the program computes hard.
    ASSERT_TRUE(waitFor([&] { return residentTicks() - before >= sysconf(_SC_CLK_TCK) / 2; }, 30000));
    quitMs = quitAndTime();
  }
  std::printf("the quit during recognition took %lld ms\n", static_cast<long long>(quitMs));
  ASSERT_GE(quitMs, 0) << "vexmora did not end after SIGTERM";
  EXPECT_LE(quitMs, quitBound());
}

// A pin made on a full disk: its files are tried again by themselves once
// there is room, and its history entry never lands before them.
class PinRetriedBeforeItsEntry : public QuitWithWorkPending {
 protected:
  void SetUp() override {
    QuitWithWorkPending::SetUp();
    if (HasFatalFailure()) return;
    // History and pin groups share the user's data disk.
    disk_ = std::make_unique<SmallDisk>(environment().value(QStringLiteral("XDG_DATA_HOME")) +
                                        QStringLiteral("/Vexmora"), "4m");
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a tmpfs for the data folder: " << disk_->error();
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    picture_ = screen().grabScreen(screenRect());
  }
  void TearDown() override {
    QuitWithWorkPending::TearDown();
    disk_.reset();
  }
  std::unique_ptr<SmallDisk> disk_;
};

TEST_P(PinRetriedBeforeItsEntry, WhenSpaceReturnsThePinIsWrittenByItselfAndItsEntryNeverComesFirst) {
  const QString filler = environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/filler.bin");
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_TRUE(disk_->fill(filler));
  const QRect selection(QPoint(300, 200), QSize(360, 240));
  ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
  ASSERT_TRUE(toolbarWindow().has_value());
  ASSERT_TRUE(clickToolbarAction("pin"));
  ASSERT_TRUE(waitFor([&] { return occurrences("pin file write failed") >= 1; }, 30000)) << residentOutput();
  EXPECT_TRUE(pinsOnDisk().isEmpty());
  EXPECT_TRUE(historyEntryStems().isEmpty());

  // Room again; nobody touches the pin. The moment the entry is there, the
  // program is killed: the pin must be on disk already.
  ASSERT_TRUE(QFile::remove(filler));
  const bool entryWritten = waitFor([&] { return !historyEntryStems().isEmpty(); }, 60000);
  killResident();
  ASSERT_TRUE(entryWritten) << "the history entry was never written";
  const QSet<QString> pins = pinsOnDisk();
  for (const QString& entry : historyEntryStems()) {
    EXPECT_TRUE(pins.contains(entry.section(QLatin1Char('_'), 1)))
        << "history entry " << entry.toStdString() << " stands for a pin that is not on disk";
  }
  EXPECT_EQ(pins.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, QuitWithWorkPending, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, QuitWithEntriesKept, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, PinRetriedBeforeItsEntry, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace history_quit_e2e_test
}  // namespace vex::test
