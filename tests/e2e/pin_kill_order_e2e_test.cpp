// `kill -9` at moments after a toolbar Pin, end to end on the real vexmora
// binary (without a window manager and under openbox): whenever the pin's
// history entry is on disk, so are the pin's image file and its record in the
// pin-group manifest.

#include "e2e/history_e2e_fixture.h"

#include "platform/data/property_list.h"

#include <QFile>
#include <QSet>

#include <chrono>
#include <cstdio>
#include <thread>

namespace vex::test {
namespace pin_kill_order_e2e_test {
namespace {

class PinBeforeItsHistoryEntry : public HistoryE2eTest {};

TEST_P(PinBeforeItsHistoryEntry, AKillAnyMomentAfterAToolbarPinNeverLeavesTheEntryWithoutThePin) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  picture_ = screen().grabScreen(screenRect());
  const int momentsMs[] = {100, 200, 300, 450, 800};
  int both = 0;
  for (int i = 0; i < int(std::size(momentsMs)); ++i) {
    SCOPED_TRACE(momentsMs[i]);
    ASSERT_NO_FATAL_FAILURE(startResident());
    // A place of its own each time, clear of the pins restored before.
    const QRect selection(QPoint(80 + 150 * i, 120 + 60 * i), QSize(360, 240));
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
    ASSERT_TRUE(toolbarWindow().has_value());
    ASSERT_TRUE(clickToolbarAction("pin"));
    const auto clicked = std::chrono::steady_clock::now();
    // The scenario's moment of the kill, measured from the click.
    std::this_thread::sleep_until(clicked + std::chrono::milliseconds(momentsMs[i]));
    killResident();

    const QSet<QString> pins = pinsOnDisk();
    const QStringList entries = historyEntryStems();
    for (const QString& entry : entries) {
      EXPECT_TRUE(pins.contains(entry.section(QLatin1Char('_'), 1)))
          << "history entry " << entry.toStdString() << " stands for a pin that is not on disk";
    }
    both += entries.size() == i + 1 && pins.size() == i + 1;
  }
  std::printf("kills after which the newest pin and its entry were both on disk: %d of %zu\n", both,
              std::size(momentsMs));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinBeforeItsHistoryEntry, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace pin_kill_order_e2e_test
}  // namespace vex::test
