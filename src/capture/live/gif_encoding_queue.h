#pragma once
// The GIF recorder: frames handed over by the recording timer are quantised
// and written on a worker thread, fed by a bounded queue, so encoding never
// stalls the timer. A frame that finds the queue full is dropped and its delay
// goes to the frame before it, so the delays still add up to the duration.
// Each frame is written once the next one has arrived (or at the finish),
// when its delay can no longer grow.

#include "capture/live/gif_file_writer.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vex::capture {

class GifEncodingQueue {
 public:
  // Frames held at most: at least 2, at most 16, and about 256 MiB of pixels.
  static int capacityForFrameBytes(int64_t frameBytes);

  GifEncodingQueue() = default;
  ~GifEncodingQueue();  // finishes a running recorder and waits for its worker
  GifEncodingQueue(const GifEncodingQueue&) = delete;
  GifEncodingQueue& operator=(const GifEncodingQueue&) = delete;

  // Creates the file (O_EXCL) and starts the worker; false when the file
  // cannot be made (the recorder then takes no frames).
  bool start(const std::string& path, int capacity, std::string* error = nullptr);
  // Hands a frame over (main thread). A delay of 0 or less or a null image is
  // ignored (false); a full queue drops the frame and adds its delay to the
  // frame before (false).
  bool addFrame(const QImage& frame, int delayCentiseconds);
  // Waits for the worker to write every frame and closes the file; true when
  // a complete file with at least one frame was written.
  bool finish();
  // Closes the queue without waiting: the worker writes what is queued,
  // closes the file and calls `done` (on the worker thread) with what
  // finish() would return. finish() or the destructor still joins the worker.
  void finishInBackground(std::function<void(bool)> done);
  bool running() const { return worker_.joinable(); }

  int acceptedFrames() const;
  int droppedFrames() const;
  int writtenFrames() const;
  // Sum of the delays of the accepted frames (hundredths of a second).
  int64_t totalDelayCentiseconds() const;

 private:
  void run();
  bool closeFile();  // closes the writer once and keeps the result

  struct Item {
    QImage image;
    size_t index = 0;
  };
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> queue_;
  std::vector<int> delays_;
  int capacity_ = 2;
  int dropped_ = 0;
  int written_ = 0;
  bool closing_ = false;
  bool writerOk_ = true;
  std::function<void(bool)> onFinished_;  // set by finishInBackground
  std::optional<bool> finished_;          // the file was closed with this result
  GifFileWriter writer_;
  std::thread worker_;
};

}  // namespace vex::capture
