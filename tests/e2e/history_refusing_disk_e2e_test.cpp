// Copies made while the history folder is a full disk or a read-only one, end
// to end on the real vexmora binary (without a window manager and under
// openbox): the user is told once why, the entries are written once the
// folder takes them again, with nobody copying again, and they are there
// after a restart. The folder is a small tmpfs of its own.

#include "e2e/history_e2e_fixture.h"
#include "e2e/text_picture.h"
#include "support/small_disk.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

  void firstCopyShowsItsWordAndThenTheHistorysNotice(const char* language, const char* copied);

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

// The white ink on a notice read off the screen: the rectangle from its first
// to its last inked row and column, inside the panel's rounded corners.
std::optional<QRect> inkOf(const QImage& shown, int scale) {
  const QRect inside = shown.rect().adjusted(10 * scale, 3 * scale, -10 * scale, -3 * scale);
  std::optional<QRect> ink;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (qGray(shown.pixel(x, y)) > 150) ink = ink ? ink->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
  return ink;
}

// The first copy into a folder that refuses it: the person sees the copy's
// own "Copied to clipboard" and, after it, the history's notice, each on the
// notice panel in the middle of the screen. Read off the screen: the copy's
// word is one line as wide as that text drawn in the desktop's font, the
// history's notice the two lines its longer text takes.
void HistoryOnARefusingDisk::firstCopyShowsItsWordAndThenTheHistorysNotice(const char* language, const char* copied) {
  setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(language));
  ASSERT_TRUE(disk_->setReadOnly(true));
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(dragSelection(QRect(120, 140, 260, 180)));
  const int scale = int(uiScale());
  // Every notice window of ours centred on the screen, in the order shown,
  // as it looked last with its panel drawn; the second once it looked the
  // same twice in a row (a window just mapped may not have drawn its text yet).
  std::vector<std::pair<uint32_t, QImage>> notices;
  bool secondSettled = false;
  const QPoint centre = screenRect().center();
  const auto watch = [&] {
    for (const MappedWindow& w : residentWindows()) {
      const QRect g = w.geometry;
      if (g.height() > 200 * scale || g.width() >= screenRect().width() ||
          std::abs(g.center().x() - centre.x()) > 2 || std::abs(g.center().y() - centre.y()) > 2)
        continue;
      if (fractionShown(g, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) < 0.6) continue;
      const QImage shown = screen().grabScreen(g).convertToFormat(QImage::Format_RGB32);
      if (!notices.empty() && notices.back().first == w.id) {
        if (notices.size() == 2) secondSettled = !shown.isNull() && shown == notices.back().second;
        if (!shown.isNull()) notices.back().second = shown;
        continue;
      }
      if (notices.size() >= 2) continue;
      notices.emplace_back(w.id, shown);
    }
    return notices.size() >= 2 && secondSettled;
  };
  ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  EXPECT_TRUE(waitFor(watch, 30000)) << notices.size() << " notices shown after the first copy:\n"
                                     << residentOutput();
  ASSERT_FALSE(notices.empty());
  QTemporaryDir drawings;
  const auto expected = drawTextLine(drawings.filePath(QStringLiteral("copied.png")), QSize(600, 80), QPoint(4, 50),
                                     13 * scale, QString::fromUtf8(copied),
                                     std::string(language) == "en_US" ? QStringLiteral("DejaVu Sans")
                                                                      : QStringLiteral("Noto Sans CJK SC"));
  ASSERT_TRUE(expected) << "the text could not be drawn";
  const std::optional<QRect> word = inkOf(notices.front().second, scale);
  ASSERT_TRUE(word) << "no text on the first notice";
  EXPECT_LE(word->height(), 18 * scale) << "the first notice is not one line";
  EXPECT_NEAR(word->width(), expected->width(), expected->width() / 8 + 2)
      << "the first notice is not \"" << copied << "\"";
  if (notices.size() >= 2) {
    const std::optional<QRect> history = inkOf(notices[1].second, scale);
    ASSERT_TRUE(history) << "no text on the second notice";
    EXPECT_GT(history->height(), 22 * scale) << "the second notice is not the history's two lines";
  }
}

TEST_P(HistoryOnARefusingDisk, TheFirstCopyShowsItsWordAndThenTheHistorysNoticeInEnglish) {
  firstCopyShowsItsWordAndThenTheHistorysNotice("en_US", "Copied to clipboard");
}
TEST_P(HistoryOnARefusingDisk, TheFirstCopyShowsItsWordAndThenTheHistorysNoticeInChinese) {
  firstCopyShowsItsWordAndThenTheHistorysNotice("zh_CN", "已复制到剪贴板");
}


INSTANTIATE_TEST_SUITE_P(WindowManagers, HistoryOnARefusingDisk, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace history_refusing_disk_e2e_test
}  // namespace vex::test
