// Copies made while the history folder is a full disk or a read-only one, end
// to end on the real vexmora binary (without a window manager and under
// openbox): the user is told once why, the entries are written once the
// folder takes them again, with nobody copying again, and they are there
// after a restart. The folder is a small tmpfs of its own.

#include "e2e/history_e2e_fixture.h"
#include "support/small_disk.h"

#include <QFile>

#include <functional>
#include <memory>

namespace vex::test {
namespace history_refusing_disk_e2e_test {
namespace {

// The user's own history folder on a small disk of its own.
class HistoryOnARefusingDisk : public HistoryE2eTest {
 protected:
  void SetUp() override {
    HistoryE2eTest::SetUp();
    if (HasFatalFailure()) return;
    disk_ = std::make_unique<SmallDisk>(historyFolder());
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a tmpfs for the history folder: " << disk_->error();
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    picture_ = screen().grabScreen(screenRect());
  }
  void TearDown() override {
    HistoryE2eTest::TearDown();  // the resident ends before its folder goes
    disk_.reset();
  }

  // Three copies while the folder refuses them; told once, with the reason in
  // `notice`; written once `lift` made room; there after a restart.
  void copiesComeBackOnceTheFolderTakesThem(const std::string& notice, const std::function<bool()>& lift) {
    ASSERT_NO_FATAL_FAILURE(startResident());
    const QRect selections[] = {QRect(120, 140, 260, 180), QRect(420, 160, 300, 200), QRect(200, 420, 340, 160)};
    for (const QRect& selection : selections) {
      ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
      ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
    }
    ASSERT_TRUE(waitFor([&] { return occurrences("[Vexmora] 写入截图历史失败") >= 3; }, 30000))
        << "the copies' writes did not fail:\n" << residentOutput();
    EXPECT_EQ(occurrences(notice), 1) << residentOutput();
    EXPECT_TRUE(historyEntryStems().isEmpty());

    ASSERT_TRUE(lift());
    // Nobody copies again: the program tries by itself.
    EXPECT_TRUE(waitFor([&] { return historyEntryStems().size() == 3; }, 60000))
        << historyEntryStems().join(QLatin1Char(' ')).toStdString();
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(historyEntryStems().size(), 3);
    EXPECT_EQ(occurrences("未能记入历史"), 0);
    EXPECT_TRUE(QDir(historyFolder()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
  }

  std::unique_ptr<SmallDisk> disk_;
};

TEST_P(HistoryOnARefusingDisk, CopiesMadeOnAFullDiskAreWrittenOnceThereIsRoom) {
  const QString filler = historyFolder() + QStringLiteral("/filler.bin");
  ASSERT_TRUE(disk_->fill(filler));
  copiesComeBackOnceTheFolderTakesThem("磁盘已满，截图历史暂未写入，有空间后自动补写",
                                       [&] { return QFile::remove(filler); });
}

TEST_P(HistoryOnARefusingDisk, CopiesMadeInAReadOnlyFolderAreWrittenOnceItIsWritable) {
  ASSERT_TRUE(disk_->setReadOnly(true));
  copiesComeBackOnceTheFolderTakesThem("历史目录不可写，截图历史暂未写入，可写后自动补写",
                                       [&] { return disk_->setReadOnly(false); });
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HistoryOnARefusingDisk, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace history_refusing_disk_e2e_test
}  // namespace vex::test
