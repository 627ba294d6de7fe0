// The recorder's queue between the frame timer and the encoder, with the
// encoder held back as a busy machine holds it: every frame handed over is
// written while the waiting frames fit the memory budget; once the budget is
// spent a frame is skipped and its time goes to the frame before it, as does
// the time of a frame whose grab failed or that could not be encoded. In
// every case the file's delays add up to exactly the recorded duration and
// its frames stay in order.
#include "capture/live/gif_encoding_queue.h"
#include "capture/live/gif_file_writer.h"
#include "capture/live/live_capture_rules.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace gif_encoding_queue_test {

using namespace vex::capture;

namespace {

constexpr int kWidth = 40, kHeight = 30;
constexpr int64_t kFrameBytes = int64_t(kWidth) * kHeight * 4;

// Frame k is told apart by its red channel.
QImage frameNumber(int k) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(k * 5, 90, 200));
  return image;
}

int frameNumberOf(const DecodedGifFrame& f) { return f.bgra[2] / 5; }

// Holds the encoder back until opened; opened at the latest when it goes, so
// a test that stops early never leaves the encoders waiting. Declared after
// the queue: it opens before the queue joins its threads.
class Gate {
 public:
  Gate() : opened_(promise_.get_future().share()) {}
  ~Gate() { open(); }
  void open() {
    if (!isOpen_.exchange(true)) promise_.set_value();
  }
  std::shared_future<void> opened() const { return opened_; }

 private:
  std::promise<void> promise_;
  std::shared_future<void> opened_;
  std::atomic<bool> isOpen_{false};
};

struct Case {
  const char* name;
  int64_t budgetBytes;
  bool encoderHeld;            // the encoder takes no frame until every one is handed over
  std::set<int> failedGrabs;   // frames whose grab failed: only their time is handed over
  std::set<int> unencodable;   // frames the encoder cannot encode
  int expectedMerged;
};

}  // namespace

TEST(GifEncodingQueue, KeepsEveryFrameWhileMemoryAllowsAndPlaysForTheWholeDuration) {
  // 3 s at 15 fps: 45 frames of 6 or 7 hundredths.
  constexpr int kFrames = 45, kSeconds = 3;
  const Case cases[] = {
      {"the encoder keeps up", int64_t(64) << 20, false, {}, {}, 0},
      // Far more frames waiting than a fixed queue of 16 held.
      {"the encoder falls behind, memory left", int64_t(64) << 20, true, {}, {}, 0},
      {"the encoder falls behind, memory for 5 frames", 5 * kFrameBytes, true, {}, {}, kFrames - 5},
      {"grabs failed, frames not encodable", int64_t(64) << 20, true, {0, 1, 20, 44}, {2, 30, 31}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/recording.gif").toStdString();
    GifEncodingQueue queue;
    Gate gate;
    if (!c.encoderHeld) gate.open();
    ASSERT_TRUE(queue.start(path, c.budgetBytes, 2, nullptr, [&c, released = gate.opened()](const QImage& image) {
      released.wait();
      if (c.unencodable.count(qRed(image.pixel(0, 0)) / 5)) return std::optional<QuantizedGifFrame>();
      return GifEncodingQueue::encodeFrame(image);
    }));

    // What the file should hold: each frame that is written plays for its own
    // time and that of the frames after it that are not written; the time of
    // frames before the first written one goes to that one.
    std::vector<int> expectedFrames, expectedDelays;
    int leading = 0;
    for (int k = 0; k < kFrames; ++k) {
      const int delay = gifFrameDelayCentiseconds(k, kFrames, kSeconds);
      ASSERT_GT(delay, 0);
      if (c.failedGrabs.count(k)) {
        queue.addMissedTime(delay);
      } else {
        queue.addFrame(frameNumber(k), delay);
      }
      const bool acceptedByBudget = k < 5 || c.budgetBytes > 5 * kFrameBytes;
      const bool written = !c.failedGrabs.count(k) && !c.unencodable.count(k) && acceptedByBudget;
      if (written) {
        expectedFrames.push_back(k);
        expectedDelays.push_back(delay + leading);
        leading = 0;
      } else if (expectedDelays.empty()) {
        leading += delay;
      } else {
        expectedDelays.back() += delay;
      }
    }
    gate.open();
    ASSERT_TRUE(queue.finish());

    EXPECT_EQ(queue.mergedFrames(), c.expectedMerged);
    EXPECT_EQ(queue.writtenFrames(), int(expectedFrames.size()));
    EXPECT_EQ(queue.totalDelayCentiseconds(), kSeconds * 100);
    EXPECT_EQ(queue.writtenDelayCentiseconds(), kSeconds * 100);
    EXPECT_LE(queue.peakHeldBytes(), std::max(c.budgetBytes, 2 * kFrameBytes));
    const auto gif = decodeGifFile(path);
    ASSERT_TRUE(gif);
    std::vector<int> frames, delays;
    for (const auto& f : gif->frames) {
      frames.push_back(frameNumberOf(f));
      delays.push_back(f.delayCentiseconds);
    }
    EXPECT_EQ(frames, expectedFrames);
    EXPECT_EQ(delays, expectedDelays);
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), kSeconds * 100);
  }
}

// Closing the capture while the recorder still encodes what piled up throws
// the recording away: the frames still waiting are never encoded, and the
// file does not count as finished.
TEST(GifEncodingQueue, ClosingWhileFinishingDropsTheWaitingFrames) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/abandoned.gif").toStdString();
  std::atomic<int> started{0};
  GifEncodingQueue queue;
  Gate gate;
  ASSERT_TRUE(queue.start(path, int64_t(64) << 20, 2, nullptr, [&started, released = gate.opened()](const QImage& image) {
    ++started;
    released.wait();
    return GifEncodingQueue::encodeFrame(image);
  }));
  for (int k = 0; k < 30; ++k) ASSERT_TRUE(queue.addFrame(frameNumber(k), 10));
  // The finish reports once the recorder has given up; only then do the
  // encoders get their frames back.
  std::promise<bool> finished;
  queue.finishInBackground([&](bool ok) {
    finished.set_value(ok);
    gate.open();
  });
  queue.abandon();
  EXPECT_FALSE(finished.get_future().get());
  EXPECT_LE(started.load(), 2);
  EXPECT_EQ(queue.writtenFrames(), 0);
  EXPECT_FALSE(queue.finish());
  EXPECT_FALSE(queue.addFrame(frameNumber(0), 10));
}

}  // namespace gif_encoding_queue_test
