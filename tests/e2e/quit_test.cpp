// Quitting right after a copy, end to end: the real vexmora binary on a
// private Xvfb and D-Bus session, with and without a window manager. The user
// copies a large selection with the in-app copy key and the session ends at
// once (SIGTERM, as at logout). The capture's history entry must be on disk
// and complete afterwards: its PNG with the selection's pixels, its meta
// file, and no temporary file left behind.

#include <QRegularExpression>

#include "e2e/resident_fixture.h"

namespace {

using namespace vex::test;

using QuitAfterCopy = ResidentTest;

TEST_P(QuitAfterCopy, SigtermRightAfterACopyLeavesTheHistoryEntryCompleteOnDisk) {
  const QSize screenSize = screen_.screenSize();
  ASSERT_GE(screenSize.width(), 1024);
  ASSERT_GE(screenSize.height(), 768);
  picture_ = noisePicture(screenSize);
  ASSERT_TRUE(screen_.setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(startResident());

  // Nearly the whole screen, so the entry's PNG is large.
  const QRect selection(QPoint(41, 37), QSize(screenSize.width() - 97, screenSize.height() - 89));
  ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
  ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
  const QDir folder(historyFolder());
  const QStringList before = folder.entryList({QStringLiteral("*.png")}, QDir::Files);

  // The session ends at once.
  resident_.terminate();
  ASSERT_TRUE(resident_.waitForFinished(60000)) << "vexmora did not end after SIGTERM";
  EXPECT_EQ(resident_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(resident_.exitCode(), 0);
  std::printf("entry PNG on disk when SIGTERM was sent: %s\n", before.isEmpty() ? "no" : "yes");

  const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}$"));
  QStringList stems;
  for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
    if (stem.match(name.chopped(4)).hasMatch()) stems << name.chopped(4);
  }
  ASSERT_EQ(stems.size(), 1) << folder.entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
  const QString entry = stems.first();
  const QMap<QString, QString> meta = readKeyValues(folder.filePath(entry + QStringLiteral(".meta")));
  EXPECT_EQ(meta.value(QStringLiteral("type")), QStringLiteral("图片"));
  EXPECT_EQ(meta.value(QStringLiteral("id")), entry.section(QLatin1Char('_'), 1));
  EXPECT_EQ(meta.value(QStringLiteral("pixelWidth")).toInt(), selection.width());
  EXPECT_EQ(meta.value(QStringLiteral("pixelHeight")).toInt(), selection.height());
  QImage recorded;
  ASSERT_TRUE(recorded.load(folder.filePath(entry + QStringLiteral(".png")), "PNG"));
  ASSERT_EQ(recorded.size(), selection.size());
  const QImage rgb = recorded.convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  QString first;
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb expected = picture_.pixel(selection.x() + x, selection.y() + y);
      if ((rgb.pixel(x, y) & 0xFFFFFFu) == (expected & 0xFFFFFFu)) continue;
      if (differing++ == 0) first = QStringLiteral("(%1,%2) %3 for %4").arg(x).arg(y).arg(rgb.pixel(x, y), 8, 16).arg(expected, 8, 16);
    }
  }
  EXPECT_EQ(differing, 0) << first.toStdString();
  EXPECT_TRUE(folder.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).isEmpty())
      << folder.entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, QuitAfterCopy, ::testing::Values(false, true), windowManagerName);

}  // namespace
