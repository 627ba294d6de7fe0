#include "capture/live/gif_encoding_queue.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace vex::capture {

int GifEncodingQueue::capacityForFrameBytes(int64_t frameBytes) {
  constexpr int64_t kBudget = int64_t(256) << 20;
  if (frameBytes <= 0) return 16;
  return int(std::clamp<int64_t>(kBudget / frameBytes, 2, 16));
}

GifEncodingQueue::~GifEncodingQueue() {
  if (worker_.joinable()) finish();
}

bool GifEncodingQueue::start(const std::string& path, int capacity, std::string* error) {
  if (worker_.joinable()) return false;
  if (!writer_.create(path, error)) return false;
  capacity_ = std::max(1, capacity);
  closing_ = false;
  worker_ = std::thread([this] { run(); });
  return true;
}

bool GifEncodingQueue::addFrame(const QImage& frame, int delay) {
  if (delay <= 0 || frame.isNull()) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!worker_.joinable() || closing_) return false;
    if (int(queue_.size()) >= capacity_ && !delays_.empty()) {
      delays_.back() += delay;
      ++dropped_;
      return false;
    }
    delays_.push_back(delay);
    queue_.push_back({frame.convertToFormat(QImage::Format_ARGB32_Premultiplied), delays_.size() - 1});
  }
  wake_.notify_one();
  return true;
}

void GifEncodingQueue::run() {
  std::optional<QuantizedGifFrame> pending;
  size_t pendingIndex = 0;
  auto writePending = [&] {
    if (!pending) return;
    int delay;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      delay = delays_[pendingIndex];
    }
    const bool ok = writer_.addFrame(*pending, delay);
    std::lock_guard<std::mutex> lock(mutex_);
    if (ok) ++written_;
    else writerOk_ = false;
  };
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) break;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    auto quantized = quantizeGifFrame(item.image.constBits(), item.image.width(), item.image.height(),
                                      int(item.image.bytesPerLine()));
    item.image = QImage();
    if (!quantized) {
      // A frame that cannot be quantised leaves its time to the one before.
      std::lock_guard<std::mutex> lock(mutex_);
      if (pending) delays_[pendingIndex] += delays_[item.index];
      continue;
    }
    // Frame item.index has arrived: the pending frame's delay is final.
    writePending();
    pending = std::move(quantized);
    pendingIndex = item.index;
  }
  writePending();
  std::function<void(bool)> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done = std::move(onFinished_);
  }
  if (!done) return;
  const bool ok = closeFile();
  done(ok);
}

bool GifEncodingQueue::closeFile() {
  const bool closed = writer_.finish();
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = closed && writerOk_ && written_ > 0;
  return *finished_;
}

void GifEncodingQueue::finishInBackground(std::function<void(bool)> done) {
  if (!worker_.joinable()) {
    done(finish());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) return;  // already finishing
    closing_ = true;
    onFinished_ = std::move(done);
  }
  wake_.notify_one();
}

bool GifEncodingQueue::finish() {
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    wake_.notify_one();
    worker_.join();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return *finished_;
  }
  return closeFile();
}

int GifEncodingQueue::acceptedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return int(delays_.size());
}
int GifEncodingQueue::droppedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}
int GifEncodingQueue::writtenFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}
int64_t GifEncodingQueue::totalDelayCentiseconds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::accumulate(delays_.begin(), delays_.end(), int64_t(0));
}

}  // namespace vex::capture
