/*
 * Turns captured images into a GIF file on background threads, so the caller does not wait for
 * encoding or disk. Each accepted frame gets the next index in delays_; several encoders take
 * images in turn and may finish out of order, and one writer picks up results by index and writes
 * them in sequence. mutex_ guards the shared queues and counters, with held_ tracking raw and
 * encoded bytes against the budget. A frame that is refused for memory or fails to encode loses
 * its picture, but its time goes to a neighbouring frame. start comes first, then frames, then one
 * of the finishing calls or abandon.
 */
#include "capture/live/gif_encoding_queue.h"

#include "platform/base/thread_priority.h"

#include <algorithm>
#include <numeric>

namespace vex::capture {

std::optional<QuantizedGifFrame> GifEncodingQueue::encodeFrame(const QImage& frame) {
  auto quantized = quantizeGifFrame(frame.constBits(), frame.width(), frame.height(), int(frame.bytesPerLine()));
  if (quantized) gifCompressFrame(*quantized);
  return quantized;
}

// Half the available memory, at most 4 GiB, or 1 GiB when unknown, but never below two frames: 6
// GiB available gives 3 GiB, 16 GiB gives 4 GiB.
int64_t GifEncodingQueue::memoryBudget(int64_t frameBytes, std::optional<uint64_t> availableBytes) {
  constexpr int64_t kCeiling = int64_t(4) << 30;
  constexpr int64_t kWhenUnknown = int64_t(1) << 30;
  const int64_t budget =
      availableBytes ? int64_t(std::min<uint64_t>(*availableBytes / 2, uint64_t(kCeiling))) : kWhenUnknown;
  return std::max(budget, 2 * std::max<int64_t>(frameBytes, 0));
}

int GifEncodingQueue::encodingThreads() {
  // hardware_concurrency may return 0, which the clamp turns into 2; 6 gives 3 and 16 gives 4.
  return std::clamp(int(std::thread::hardware_concurrency()) / 2, 2, 4);
}

GifEncodingQueue::~GifEncodingQueue() {
  // Blocks until the frames still queued are encoded and written.
  if (!threads_.empty()) finish();
}

bool GifEncodingQueue::start(const std::string& path, int64_t memoryBudgetBytes, int threads, std::string* error,
                             Encoder encoder) {
  if (!threads_.empty()) return false;
  if (!writer_.create(path, error)) return false;
  budget_ = std::max<int64_t>(1, memoryBudgetBytes);
  // Set before any thread exists, because the encoders read it without the lock. Several threads
  // call it at once, so a custom encoder must allow that.
  encoder_ = encoder ? std::move(encoder) : Encoder(&GifEncodingQueue::encodeFrame);
  closing_ = false;
  abandoned_ = false;
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { encodeLoop(); });
  threads_.emplace_back([this] { writeLoop(); });
  return true;
}

bool GifEncodingQueue::addFrame(const QImage& frame, int delay) {
  if (delay <= 0 || frame.isNull()) return false;
  const int64_t bytes = int64_t(frame.width()) * int64_t(frame.height()) * 4;
  size_t index = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (threads_.empty() || closing_) return false;
    // The first frame is always taken: the budget holds two of any size.
    if (!delays_.empty() && held_ + bytes > budget_) {
      // Over budget, the last accepted frame is shown longer instead: delays of 5 and 5 become a
      // single 10. The false result means the picture was dropped, not its time.
      delays_.back() += delay;
      ++merged_;
      return false;
    }
    // The raw size is charged before the conversion, so a later call already sees it in the budget
    // check.
    held_ += bytes;
    peakHeld_ = std::max(peakHeld_, held_);
    delays_.push_back(delay);
    index = delays_.size() - 1;
  }
  // Converted outside the lock: the encoders go on meanwhile.
  QImage image = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    input_.push_back({std::move(image), index, bytes});
  }
  work_.notify_one();
  return true;
}

void GifEncodingQueue::addMissedTime(int delay) {
  if (delay <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (threads_.empty() || closing_) return;
  if (delays_.empty()) leadingDelay_ += delay;
  else delays_.back() += delay;
}

void GifEncodingQueue::encodeLoop() {
  // The frame timer's grabs and the display server that answers them come
  // first: frames that wait are kept, a grab that comes too late is not.
  platform::lowerThisThreadPriority();
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return abandoned_ || closing_ || !input_.empty(); });
      // Closing alone does not end the loop while images are queued; abandoning does.
      if (abandoned_ || input_.empty()) return;
      item = std::move(input_.front());
      input_.pop_front();
    }
    std::optional<QuantizedGifFrame> frame = encoder_(item.image);
    item.image = QImage();
    const int64_t bytes = frame ? int64_t(frame->indices.size() + frame->compressed.size()) : 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Swaps the raw charge for the encoded one: 8,294,400 raw bytes that become 2,500,000 lower
      // held_ by 5,794,400. A failed frame counts as 0.
      held_ += bytes - item.bytes;
      // Failures are stored too, since the writer waits for every index in turn and would stall on
      // a gap.
      done_[item.index] = Encoded{std::move(frame), bytes};
    }
    encoded_.notify_one();
  }
}

void GifEncodingQueue::writeLoop() {
  // A written frame plays for its own time and that of the frames after it
  // that could not be encoded: the span of accepted frames [spanStart,
  // spanEnd). The first one also takes the time missed before any frame.
  std::optional<QuantizedGifFrame> pending;
  int64_t pendingBytes = 0;
  size_t spanStart = 0;
  size_t next = 0;
  bool first = true;
  const auto writePending = [&](size_t spanEnd) {
    // With nothing pending, spanStart stays put, so the time of failed frames at the start goes to
    // the first frame that is written.
    if (!pending) return;
    int64_t delay = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // With a leading delay of 3, delays 5, 5, 5 and frame 1 failed, frame 0 is written when
      // frame 2 arrives and lasts 3 + 5 + 5 = 13.
      delay = std::accumulate(delays_.begin() + std::ptrdiff_t(spanStart), delays_.begin() + std::ptrdiff_t(spanEnd),
                              int64_t(first ? leadingDelay_ : 0));
    }
    const bool ok = writer_.addFrame(*pending, int(std::min<int64_t>(delay, INT32_MAX)));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ -= pendingBytes;
      if (ok) {
        ++written_;
        writtenDelay_ += delay;
      } else {
        // One failed write makes the final result false, even if later frames succeed.
        writerOk_ = false;
      }
    }
    pending.reset();
    first = false;
    spanStart = spanEnd;
  };
  for (;;) {
    Encoded item;
    size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      encoded_.wait(lock, [&] { return abandoned_ || done_.count(next) || (closing_ && next >= delays_.size()); });
      if (abandoned_ || !done_.count(next)) break;
      auto it = done_.find(next);
      item = std::move(it->second);
      done_.erase(it);
      index = next++;
    }
    if (!item.frame) {
      // Its time stays in the span of the frame before it.
      std::lock_guard<std::mutex> lock(mutex_);
      ++merged_;
      continue;
    }
    // Frame `index` is encoded: the pending frame's span ends there.
    writePending(index);
    pending = std::move(item.frame);
    pendingBytes = item.bytes;
  }
  size_t end = 0;
  bool abandoned = false;
  std::function<void(bool)> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    end = delays_.size();
    abandoned = abandoned_;
    // Taken out under the lock but called after it is released, because closeFile locks the same
    // mutex.
    done = std::move(onFinished_);
  }
  if (!abandoned) writePending(end);
  if (done) done(closeFile());
}

bool GifEncodingQueue::closeFile() {
  std::lock_guard<std::mutex> closing(closeMutex_);
  // The writer thread and a caller of finish can both get here; the first closes the file and the
  // other receives the stored result.
  if (finished_) return *finished_;
  const bool closed = writer_.finish();
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = closed && writerOk_ && written_ > 0 && !abandoned_;
  return *finished_;
}

void GifEncodingQueue::joinThreads() {
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void GifEncodingQueue::finishInBackground(std::function<void(bool)> done) {
  // Without running threads, done is called right here; otherwise it runs on the writer thread, so
  // it must not call finish, which would join that same thread.
  if (threads_.empty()) {
    done(finish());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) return;  // already finishing
    closing_ = true;
    onFinished_ = std::move(done);
  }
  work_.notify_all();
  encoded_.notify_all();
}

bool GifEncodingQueue::finish() {
  if (!threads_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    work_.notify_all();
    encoded_.notify_all();
    joinThreads();
  }
  return closeFile();
}

void GifEncodingQueue::abandon() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Closing also makes addFrame refuse new frames. An encoder already at work completes its
    // current frame before the join returns.
    closing_ = true;
    abandoned_ = true;
    input_.clear();
    done_.clear();
  }
  work_.notify_all();
  encoded_.notify_all();
  joinThreads();
  closeFile();
}

int GifEncodingQueue::acceptedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return int(delays_.size());
}
int GifEncodingQueue::mergedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return merged_;
}
int GifEncodingQueue::writtenFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}
int64_t GifEncodingQueue::totalDelayCentiseconds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts all time accepted so far, including time missed before the first frame and that of
  // frames that failed to encode.
  return std::accumulate(delays_.begin(), delays_.end(), int64_t(leadingDelay_));
}
int64_t GifEncodingQueue::writtenDelayCentiseconds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writtenDelay_;
}
int64_t GifEncodingQueue::peakHeldBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peakHeld_;
}

}  // namespace vex::capture
