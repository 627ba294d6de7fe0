#pragma once
// The frame stitcher of the scrolling capture: overlapping frames (or the pages
// of a list pager) go in one at a time, one long image comes out. Plain C++ with
// no system calls; the scrolling capture and the long-image editor own and feed it
// on the main thread.
//
// Frames are 8-bit RGBA with premultiplied alpha, rows of exactly width x 4 bytes.
// Horizontal captures are transposed by the caller, so the image always grows
// downwards.

#include <cstddef>
#include <cstdint>
#include <climits>
#include <vector>

namespace vex::capture {

// Result of appending a frame or a page.
enum class StitchStatus : int {
  Appended = 0,
  Unchanged = 1,     // duplicate of the previous frame or page
  NoOverlap = 2,     // the caller counts these failures
  InvalidFrame = 3,  // bad arguments, size changed, inconsistent state: the caller ends the capture
  LimitReached = 4,  // row or memory limit (or a failed allocation): the caller keeps the image
};

// The limits of one frame and of the stitched image.
inline constexpr int32_t kStitchMaxRows = 32768;
inline constexpr int64_t kStitchMaxBytes = 268435456;  // 256 MiB
inline constexpr int32_t kStitchMaxWidth = 536870911;  // 2^29 - 1

// A rectangle of an element floating over the content, in frame pixels
// (x1 and y1 exclusive).
struct StitchFloatingRegion {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  friend bool operator==(const StitchFloatingRegion&, const StitchFloatingRegion&) = default;
};

// A byte buffer that grows with realloc: the C library remaps large blocks in
// place of copying them, so growing a 200 MiB image never holds two copies, and a
// failed allocation is reported instead of thrown.
class StitchBuffer {
 public:
  StitchBuffer() = default;
  ~StitchBuffer();
  StitchBuffer(StitchBuffer&& other) noexcept;
  StitchBuffer& operator=(StitchBuffer&& other) noexcept;
  StitchBuffer(const StitchBuffer&) = delete;
  StitchBuffer& operator=(const StitchBuffer&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  // Makes the capacity exactly `bytes` when it is smaller; false (contents and
  // capacity unchanged) when the allocation fails.
  bool reserve(size_t bytes);
  // Sets the size within the capacity (the caller reserves first).
  void resize(size_t bytes);
  // Frees the memory.
  void clear();
  // Hands the memory to the caller, who frees it with std::free; the buffer is empty.
  uint8_t* release();

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Samples of the overlap search, one 32-bit word per sampled pixel: R, G, B and a
// texture flag byte. Kept between frames so that each frame is sampled once.
struct StitchSamplePlane {
  std::vector<uint32_t> words;
  int32_t stride = 0;  // words per row, a multiple of 8; the padding is zero
  int32_t top = 0, end = 0, left = 0, right = 0;  // the area it was built for
  bool valid = false;
};

// State that only saves work; it never changes a result.
struct StitchWorkCache {
  StitchSamplePlane previousPlane;
  StitchSamplePlane currentPlane;
  // The right band is repainted only from this stitched row on while the band's
  // width, mode and the header stay the same.
  int32_t rightBandDoneRows = -1;
  int32_t rightBandDoneWidth = 0;
  int32_t rightBandDoneTop = 0;
  uint8_t rightBandDoneMode = 0;
};

// One per scrolling capture, created with the first frame, owned by the overlay view.
struct LongImageStitcher {
  int32_t width = 0;         // pixels per row, fixed at creation
  int32_t frameRows = 0;     // rows of every frame (set by the first frame; 0 before)
  int32_t rowBytes = 0;      // width x 4
  int32_t stitchedRows = 0;  // rows in the stitched image, footer included
  int32_t top = 0;           // fixed header rows
  int32_t bottom = 0;        // fixed footer rows
  int32_t left = 0;          // static left columns
  int32_t right = 0;         // static right columns, or the scrollbar width
  uint8_t bandsSet = 0;      // bands and columns decided (after the second frame)
  uint8_t vertical = 0;      // side columns, scrollbar and floating regions only then
  uint8_t scrollbarMode = 0; // the right band is a scrollbar, painted over
  uint8_t movedExactly = 0;  // the last join reproduced its overlap (but for a few rows)
  StitchBuffer stitched;              // stitchedRows x rowBytes bytes
  std::vector<uint8_t> previous;      // the previous frame
  std::vector<uint8_t> footer;        // footer rows of the newest frame
  std::vector<uint8_t> sideTemplate;  // one row of side-column colours, or empty
  std::vector<StitchFloatingRegion> floatingRegions;
  StitchWorkCache cache;
};

// What the caller knows of the scroll made since the previous frame: the
// number of rows the content should have moved, within [low, high]. The default
// knows nothing.
struct StitchShiftBounds {
  int32_t low = 1;
  int32_t high = INT32_MAX;
  // The view has held still long enough to be where the scroll took it, not
  // a repaint on the way there: only then may the scroll alone pick among
  // matches of repeating content.
  bool settled = false;
};

// Stores the width and the direction; every count zero, buffers empty.
void stitcherInit(LongImageStitcher& stitcher, int32_t width, bool vertical);

// Appends the rows the content moved by since the previous frame. Only a sure
// shift is taken: one match clearly better than every other (as short or as
// far as it is from the scroll), or, where content repeats and several fit
// equally well, the one nearest the scroll that was made, once the view has
// settled there. Anything else is NoOverlap, and nothing is appended.
StitchStatus stitcherAppendOverlapping(LongImageStitcher& stitcher, const uint8_t* pixels,
                                       int64_t rows, int64_t rowBytes,
                                       StitchShiftBounds expected = {});

// Appends the body of a list-pager page below a 10-row separator.
StitchStatus stitcherAppendPage(LongImageStitcher& stitcher, const uint8_t* pixels, int64_t rows,
                                int64_t rowBytes);

// The stitched image (stitcherRowCount rows of rowBytes bytes), or null when empty.
const uint8_t* stitcherPixels(const LongImageStitcher& stitcher);
int32_t stitcherRowCount(const LongImageStitcher& stitcher);

// Moves the stitched image out and resets the record; the width and the
// direction stay.
StitchBuffer stitcherTakePixels(LongImageStitcher& stitcher);

}  // namespace vex::capture
