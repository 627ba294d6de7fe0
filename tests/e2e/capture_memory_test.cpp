// Memory after a capture, as a user and the X server see it: on a 3840 x 2160
// screen a capture is opened, a selection dragged and the capture closed with
// Esc. Afterwards the resident's resident set size and footprint
// (Pss_Anon + Pss_File) come back to their idle values plus at most 24 MiB,
// and the X server holds no more pixmaps of the resident than when it was
// idle. Runs without a window manager and under openbox.

#include <QElapsedTimer>

#include <cstdio>

#include "e2e/vexmora_e2e.h"
#include "platform/base/process_memory.h"
#include "platform/backend/display_backend.h"
#include "support/sanitizer.h"

namespace capture_memory_test {

namespace {

using namespace vex::test;
using vex::platform::ProcessMemory;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kAllowance = 24 * kMiB;

struct Figures {
  uint64_t rss = 0;
  uint64_t footprint = 0;
  int64_t pixmaps = 0;
};

class CaptureMemory : public VexmoraE2eTest {
 protected:
  std::optional<Figures> figures() {
    const auto memory = vex::platform::readProcessMemoryOf(residentPid());
    const auto x = vex::platform::displayBackend().displayServerMemoryOfProcess(residentPid());
    if (!memory || !x) return std::nullopt;
    return Figures{memory->rssBytes, memory->footprintBytes, x->images};
  }

  // Idle: the figures once they have stopped growing for two seconds.
  std::optional<Figures> settledIdle() {
    std::optional<Figures> idle;
    QElapsedTimer steady;
    steady.start();
    const bool settled = waitFor(
        [&] {
          const auto now = figures();
          if (!now) return false;
          if (!idle || now->rss > idle->rss + kMiB || now->pixmaps != idle->pixmaps) {
            idle = now;
            steady.restart();
            return false;
          }
          return steady.elapsed() >= 2000;
        },
        30000);
    return settled ? idle : std::nullopt;
  }
};

TEST_P(CaptureMemory, ResidentMemoryAndServerPixmapsReturnAfterA4kCapture) {
  ASSERT_EQ(screen().screenSize(), QSize(3840, 2160)) << "this test needs a 4K screen";
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const std::optional<Figures> idle = settledIdle();
  ASSERT_TRUE(idle) << "the resident's memory never settled";

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(openCapture());
    drag(QRect(500, 400, 1800, 1000));
    ASSERT_TRUE(toolbarWindow().has_value()) << "no selection was made";
    const auto during = figures();
    ASSERT_TRUE(during);
    std::printf("idle rss %llu MiB, footprint %llu MiB, %lld pixmaps; during the capture rss %llu MiB\n",
                (unsigned long long)(idle->rss / kMiB), (unsigned long long)(idle->footprint / kMiB),
                (long long)idle->pixmaps, (unsigned long long)(during->rss / kMiB));
    tapKey(0xff1b);  // Esc
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));

    // 10 s after the close, with room for a loaded machine.
    std::optional<Figures> after;
    const bool back = waitFor(
        [&] {
          after = figures();
          // The server's pixmaps are judged everywhere; the resident's own
          // memory only where its figures hold (not under the sanitizer).
          const bool memoryBack = !vex::test::kMemoryFiguresHold ||
                                  (after && after->rss <= idle->rss + kAllowance &&
                                   after->footprint <= idle->footprint + kAllowance);
          return after && memoryBack && after->pixmaps <= idle->pixmaps;
        },
        25000);
    ASSERT_TRUE(after);
    std::printf("after the capture: rss %llu MiB, footprint %llu MiB, %lld pixmaps\n",
                (unsigned long long)(after->rss / kMiB), (unsigned long long)(after->footprint / kMiB),
                (long long)after->pixmaps);
    EXPECT_TRUE(back) << "after the capture: rss " << after->rss / kMiB << " MiB (idle " << idle->rss / kMiB
                      << "), footprint " << after->footprint / kMiB << " MiB (idle " << idle->footprint / kMiB
                      << "), pixmaps " << after->pixmaps << " (idle " << idle->pixmaps << ")";
  }
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptureMemory, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace capture_memory_test
