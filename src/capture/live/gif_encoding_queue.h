#pragma once
// The GIF recorder: frames handed over by the recording timer are quantised
// and compressed on a few worker threads (frames are independent) and written
// in order by one more, so encoding never stalls the timer. What bounds the
// frames waiting is memory, not their number: while they hold less than the
// budget every frame is kept, and a finish waits until each one is written.
// Only a frame that finds the budget spent is skipped; its delay goes to the
// frame before it, so the file still plays for the whole duration. A frame
// is written once the next one has been encoded (or at the finish), when its
// delay can no longer grow.

#include "capture/live/gif_file_writer.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vex::capture {

class GifEncodingQueue {
 public:
  // Turns one frame (Format_ARGB32_Premultiplied) into what the file takes:
  // quantised and compressed; none when it cannot.
  using Encoder = std::function<std::optional<QuantizedGifFrame>(const QImage&)>;
  static std::optional<QuantizedGifFrame> encodeFrame(const QImage& frame);

  // Memory the waiting frames may hold: half of what the system has
  // available (4 GiB at most; 1 GiB when that is unknown), and never less
  // than two frames.
  static int64_t memoryBudget(int64_t frameBytes, std::optional<uint64_t> availableBytes);
  // Encoding threads beside the writer: half the processors, 2 to 4.
  static int encodingThreads();

  GifEncodingQueue() = default;
  ~GifEncodingQueue();  // finishes a running recorder and waits for its threads
  GifEncodingQueue(const GifEncodingQueue&) = delete;
  GifEncodingQueue& operator=(const GifEncodingQueue&) = delete;

  // Creates the file (O_EXCL) and starts the threads; false when the file
  // cannot be made (the recorder then takes no frames).
  bool start(const std::string& path, int64_t memoryBudgetBytes, int threads, std::string* error = nullptr,
             Encoder encoder = {});
  // Hands a frame over (main thread). A delay of 0 or less or a null image is
  // ignored (false); a frame the budget has no room for is skipped and its
  // delay added to the frame before (false).
  bool addFrame(const QImage& frame, int delayCentiseconds);
  // The time of a frame that could not be grabbed: added to the frame before
  // it, or to the first frame when none has come yet.
  void addMissedTime(int delayCentiseconds);
  // Waits for every frame to be written and closes the file; true when a
  // complete file with at least one frame was written.
  bool finish();
  // Closes the queue without waiting: the threads write what is queued,
  // close the file and call `done` (on the writer thread) with what finish()
  // would return. finish() or the destructor still joins the threads.
  void finishInBackground(std::function<void(bool)> done);
  // The recording is thrown away: what still waits is dropped, the threads
  // stop after their current frame and the file is closed as it is.
  void abandon();
  bool running() const { return !threads_.empty(); }

  int acceptedFrames() const;
  // Frames skipped for want of memory, or that could not be encoded, whose
  // time went to the frame before.
  int mergedFrames() const;
  int writtenFrames() const;
  // Sum of the delays handed over, and of those written (hundredths of a
  // second); equal once a recording is finished.
  int64_t totalDelayCentiseconds() const;
  int64_t writtenDelayCentiseconds() const;
  // The most memory the waiting frames held at once.
  int64_t peakHeldBytes() const;

 private:
  void encodeLoop();
  void writeLoop();
  bool closeFile();  // closes the writer once and keeps the result
  void joinThreads();

  struct Item {
    QImage image;
    size_t index = 0;
    int64_t bytes = 0;
  };
  struct Encoded {
    std::optional<QuantizedGifFrame> frame;  // none: could not be encoded
    int64_t bytes = 0;
  };
  mutable std::mutex mutex_;
  std::condition_variable work_;     // encoders: a frame to encode, or closing
  std::condition_variable encoded_;  // writer: a frame encoded, or closing
  std::deque<Item> input_;
  std::map<size_t, Encoded> done_;  // encoded frames not yet taken by the writer
  std::vector<int> delays_;         // of every accepted frame, by index
  int leadingDelay_ = 0;            // time missed before the first frame
  int64_t budget_ = 0;
  int64_t held_ = 0;
  int64_t peakHeld_ = 0;
  int merged_ = 0;
  int written_ = 0;
  int64_t writtenDelay_ = 0;
  bool closing_ = false;
  bool abandoned_ = false;
  bool writerOk_ = true;
  Encoder encoder_;
  std::function<void(bool)> onFinished_;  // set by finishInBackground
  std::mutex closeMutex_;
  std::optional<bool> finished_;  // the file was closed with this result
  GifFileWriter writer_;
  std::vector<std::thread> threads_;  // the encoders, then the writer
};

}  // namespace vex::capture
