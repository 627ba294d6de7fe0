// A burst of full-screen copies of a picture that encodes slowly, with every
// core busy, end to end on the real vexmora binary (without a window manager
// and under openbox): every copy is an entry on disk after a restart.

#include "e2e/history_e2e_fixture.h"

#include <cstdio>

namespace vex::test {
namespace history_burst_e2e_test {
namespace {

using HistoryUnderLoad = HistoryE2eTest;

TEST_P(HistoryUnderLoad, EveryCopyOfABurstWithEveryCoreBusyIsAnEntryAfterARestart) {
  constexpr int kCopies = 15;
  const QSize screenSize = screen().screenSize();
  picture_ = noisePicture(screenSize);
  ASSERT_TRUE(screen().setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(QPoint(8, 8), screenSize - QSize(16, 16));
  {
    EveryCoreBusy busy;
    for (int i = 0; i < kCopies; ++i) {
      SCOPED_TRACE(i);
      ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
      ASSERT_NO_FATAL_FAILURE(copyWithTheKeyboard());
    }
    std::printf("entries on disk right after the burst: %lld of %d\n",
                static_cast<long long>(historyEntryStems().size()), kCopies);
    // The writes go on while the cores stay busy.
    EXPECT_TRUE(waitFor([&] { return historyEntryStems().size() == kCopies; }, 240000))
        << historyEntryStems().size() << " entries for " << kCopies << " copies";
  }
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_EQ(historyEntryStems().size(), kCopies);
  EXPECT_EQ(occurrences("未能记入历史"), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HistoryUnderLoad, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace history_burst_e2e_test
}  // namespace vex::test
