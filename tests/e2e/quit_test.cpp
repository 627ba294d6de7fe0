// Quitting right after a copy, end to end: the real vexmora binary on a
// private Xvfb and D-Bus session, with and without a window manager. The user
// copies a large selection with the in-app copy key and the session ends at
// once (SIGTERM, as at logout), on a quiet machine and with every core busy.
// The capture's history entry must be on disk and complete once the program
// runs again: its PNG with the selection's pixels, its meta file, and no
// temporary file left behind.
// Every way of quitting, and SIGTERM after captures ended each way (copy,
// save, Esc) whose kept windows have gone, ends the program with exit 0.

#include <QRegularExpression>

#include <functional>
#include <optional>

#include "e2e/vexmora_e2e.h"

namespace quit_test {

namespace {

using namespace vex::test;

using QuitAfterCopy = VexmoraE2eTest;

// With the machine quiet, and with every core busy (where the quit parks the
// entry and the next start writes it).
TEST_P(QuitAfterCopy, SigtermRightAfterACopyLeavesTheHistoryEntryCompleteOnDisk) {
  const QSize screenSize = screen().screenSize();
  ASSERT_GE(screenSize.width(), 1024);
  ASSERT_GE(screenSize.height(), 768);
  picture_ = noisePicture(screenSize);
  ASSERT_TRUE(screen().setRootBackground(picture_));
  // Nearly the whole screen, so the entry's PNG is large.
  const QRect selection(QPoint(41, 37), QSize(screenSize.width() - 97, screenSize.height() - 89));
  const QDir folder(historyFolder());
  const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}$"));
  auto entryStems = [&] {
    QStringList stems;
    for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
      if (stem.match(name.chopped(4)).hasMatch()) stems << name.chopped(4);
    }
    return stems;
  };

  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "every core busy" : "quiet");
    ASSERT_NO_FATAL_FAILURE(startResident());
    const QStringList earlier = entryStems();
    {
      std::optional<EveryCoreBusy> load;
      if (busy) load.emplace();
      ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
      ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
      // The session ends at once; it must end cleanly (exit 0).
      ASSERT_NO_FATAL_FAILURE(stopResident());
    }
    ASSERT_FALSE(residentRunning()) << "vexmora did not end after SIGTERM";
    const bool written = entryStems().size() > earlier.size();
    std::printf("entry PNG on disk right after the quit: %s\n", written ? "yes" : "no");
    // Whatever the quit could not write is written by the next start.
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_TRUE(waitFor([&] { return entryStems().size() == earlier.size() + 1; }, 60000))
        << folder.entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
    ASSERT_NO_FATAL_FAILURE(stopResident());

    QString entry;
    for (const QString& candidate : entryStems()) {
      if (!earlier.contains(candidate)) entry = candidate;
    }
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
}

// Every way of quitting ends the program cleanly (exit 0) after a capture
// with the first launch's settings window open, the state every new user
// quits from; the harness checks how the program ended.
class QuitAfterACapture : public VexmoraE2eTest {
 protected:
  void captureWithTheSettingsWindowOpen() {
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    picture_ = screen().grabScreen(screenRect());
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_TRUE(settingsWindowShown().has_value()) << "the first launch shows the settings window";
    ASSERT_NO_FATAL_FAILURE(dragSelection(QRect(QPoint(120, 140), QSize(260, 180))));
    ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
    // The capture gave the window back.
    ASSERT_TRUE(waitFor([&] { return settingsWindowShown().has_value(); }, 10000));
  }
};

TEST_P(QuitAfterACapture, Sigterm) {
  ASSERT_NO_FATAL_FAILURE(captureWithTheSettingsWindowOpen());
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

TEST_P(QuitAfterACapture, TheTrayMenusQuit) {
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(captureWithTheSettingsWindowOpen());
  const std::optional<MappedWindow> menu = openTrayMenu();
  ASSERT_TRUE(menu.has_value()) << "no tray menu";
  // "退出" is the last item: Up from the top wraps to it.
  tapKey(0xff52);
  tapKey(0xff0d);
  EXPECT_TRUE(waitForResidentExit(30000)) << "vexmora still runs after Quit";
}

// Region captures ended each way (the copy key, the toolbar's save, Esc):
// the windows they keep for the next capture go a few seconds later, and
// with them all the captures owned, while the program runs on; SIGTERM then
// ends it cleanly (the harness checks the exit).
class QuitAfterCapturesEndedEachWay : public VexmoraE2eTest {};

TEST_P(QuitAfterCapturesEndedEachWay, Sigterm) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  // What the selections are checked against.
  picture_ = screen().grabScreen(screenRect());
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_TRUE(settingsWindowShown().has_value()) << "the first launch shows the settings window";
  const QRect selection(QPoint(120, 140), QSize(260, 180));
  struct Ending {
    const char* name;
    std::function<void()> end;
  };
  const Ending endings[] = {
      {"copy", [&] { copyWithTheKeyboard(); }},
      {"save",
       [&] {
         ASSERT_TRUE(clickToolbarAction("save"));
         EXPECT_FALSE(saveThroughTheDialog(QStringLiteral("ended.png")).isEmpty()) << "no file saved";
       }},
      {"Esc", [&] { tapKey(0xff1b); }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
    ASSERT_NO_FATAL_FAILURE(ending.end());
    ASSERT_TRUE(waitUntilCaptureEnded()) << residentOutput();
  }
  EXPECT_TRUE(waitUntilKeptCaptureWindowsGone()) << "the closed captures' windows stay";
  EXPECT_TRUE(residentRunning()) << residentOutput();
  ASSERT_NO_FATAL_FAILURE(stopResident());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, QuitAfterACapture, kAllWindowManagers, windowManagerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, QuitAfterCapturesEndedEachWay, kAllWindowManagers, windowManagerName);

INSTANTIATE_TEST_SUITE_P(WindowManagers, QuitAfterCopy, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace quit_test
