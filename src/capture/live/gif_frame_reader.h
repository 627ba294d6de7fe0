#pragma once
// Reads a GIF file one frame at a time (giflib's record interface, not the
// whole file at once), composing each frame on the canvas as a viewer shows
// it, so a long recording is never held decoded in memory. Plain C++.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vex::capture {

class GifFrameReader {
 public:
  GifFrameReader();
  ~GifFrameReader();
  GifFrameReader(const GifFrameReader&) = delete;
  GifFrameReader& operator=(const GifFrameReader&) = delete;

  bool open(const std::string& path, std::string* error = nullptr);
  int width() const;
  int height() const;
  // The NETSCAPE2.0 loop count once it has been read (-1: none seen yet).
  int loopCount() const;
  // The next frame composed on the canvas: BGRA premultiplied (alpha 0 where
  // nothing was drawn yet), width x 4 bytes a row, and its delay in hundredths
  // of a second (0 when the file gives none). False at the end or on a
  // damaged file (`failed()` tells which).
  bool next(std::vector<uint8_t>& bgra, int& delayCentiseconds);
  bool failed() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace vex::capture
