#pragma once
// A recording read by both of its readers side by side: the frames composed
// in order (what the player and the reader of a recording show) and the
// stored frames, each one that stands alone decoded on its own (as the export
// decodes them in parallel). Where the two disagree, the test fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/live/gif_frame_reader.h"
#include "capture/live/gif_raw_frames.h"

namespace vex::capture {

struct GifReadSideBySide {
  bool opened = false;
  int frames = 0;                 // frames both readers gave
  std::vector<bool> standsAlone;  // of each of them
  bool composedFailed = false;    // the composing reader stopped at damage
  bool storedFailed = false;      // so did the stored frames' reader
  bool storedReadOn = false;      // it gave a frame more than the composing reader
  std::vector<uint8_t> canvas;    // the last frame composed
  RawGifFrame last;               // the last stored frame read
};

// Both readers give the same frames with the same delays, a frame that stands
// alone decodes to the frame composed, and a frame the stored reader gives
// past the composing reader's damage does not decode.
inline GifReadSideBySide readSideBySide(const std::string& path, int width, int height) {
  GifReadSideBySide read;
  GifFrameReader composed;
  GifRawFrameReader stored;
  read.opened = composed.open(path);
  EXPECT_EQ(stored.open(path), read.opened) << "one reader opens the file, the other does not";
  if (!read.opened) return read;
  std::vector<uint8_t> alone;
  int delay = 0;
  for (;;) {
    const bool next = composed.next(read.canvas, delay);
    const bool storedNext = stored.next(read.last);
    if (!next) {
      read.composedFailed = composed.failed();
      read.storedReadOn = storedNext;
      if (storedNext && read.last.standsAlone) {
        EXPECT_FALSE(decodeStandAloneGifFrame(read.last, width, height, alone)) << "frame " << read.frames;
      }
      read.storedFailed = storedNext ? !stored.next(read.last) && stored.failed() : stored.failed();
      return read;
    }
    EXPECT_TRUE(storedNext) << "frame " << read.frames << " is missing from the stored frames";
    if (!storedNext) {
      read.storedFailed = stored.failed();
      return read;
    }
    ++read.frames;
    read.standsAlone.push_back(read.last.standsAlone);
    EXPECT_EQ(read.last.delayCentiseconds, delay) << "frame " << read.frames;
    if (!read.last.standsAlone) continue;
    EXPECT_TRUE(decodeStandAloneGifFrame(read.last, width, height, alone)) << "frame " << read.frames;
    EXPECT_TRUE(alone == read.canvas) << "frame " << read.frames;
  }
}

}  // namespace vex::capture
