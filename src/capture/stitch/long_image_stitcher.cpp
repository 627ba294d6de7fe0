// Appending frames and pages to the long image.

#include "capture/stitch/long_image_stitcher.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "capture/stitch/frame_stitch_analysis.h"

namespace vex::capture {

using namespace stitch;

namespace {

constexpr int32_t kSeparatorRows = 10;
constexpr int kOverlapBandPercent = 99;
constexpr int kPageBandPercent = 92;
constexpr int kFrameDuplicatePercent = 99;

bool argumentsValid(const LongImageStitcher& st, const uint8_t* pixels, int64_t rows,
                    int64_t rowBytes) {
  return pixels && rows >= 1 && st.width >= 1 && st.width <= kStitchMaxWidth &&
         rowBytes == int64_t(st.width) * 4;
}

bool withinLimits(int64_t rows, int64_t rowBytes) {
  return rows <= kStitchMaxRows && rows * rowBytes <= kStitchMaxBytes;
}

bool stateConsistent(const LongImageStitcher& st) {
  const int64_t rb = st.rowBytes;
  return st.frameRows >= 1 && rb == int64_t(st.width) * 4 &&
         st.previous.size() == size_t(st.frameRows) * size_t(rb) && st.stitchedRows >= 1 &&
         st.stitched.size() == size_t(st.stitchedRows) * size_t(rb) && st.top >= 0 &&
         st.bottom >= 0 && st.top + st.bottom < st.frameRows && st.bottom <= st.stitchedRows &&
         st.left >= 0 && st.right >= 0 && st.left + st.right < st.width &&
         (st.sideTemplate.empty() || st.sideTemplate.size() == size_t(rb));
}

void resetRecord(LongImageStitcher& st) {
  st.frameRows = st.rowBytes = st.stitchedRows = 0;
  st.top = st.bottom = st.left = st.right = 0;
  st.bandsSet = st.scrollbarMode = st.movedExactly = 0;
  st.stitched.clear();
  st.previous = {};
  st.footer = {};
  st.sideTemplate = {};
  st.floatingRegions = {};
  st.cache = {};
}

FrameView viewOf(const uint8_t* pixels, const LongImageStitcher& st, int32_t rows) {
  return FrameView{pixels, st.width, rows, st.rowBytes};
}

// Grows the stitched buffer to hold `bytes`: by half its capacity at a time
// (bounded by the limit), else exactly what is needed. False leaves it unchanged.
bool ensureCapacity(StitchBuffer& buffer, int64_t bytes) {
  if (buffer.capacity() >= size_t(bytes)) return true;
  const int64_t grown = std::min<int64_t>(int64_t(buffer.capacity()) * 3 / 2, kStitchMaxBytes);
  return buffer.reserve(size_t(std::max(bytes, grown))) || buffer.reserve(size_t(bytes));
}

// Every shift the scroll may have made (at most 64 of them, evenly spread);
// none when it is not known.
std::vector<int32_t> askedShifts(const StitchShiftBounds& expected) {
  std::vector<int32_t> shifts;
  if (expected.high != StitchShiftBounds{}.high && expected.low <= expected.high) {
    const int64_t span = int64_t(expected.high) - expected.low;
    const int64_t step = span / 64 + 1;
    for (int64_t s = expected.low; s <= expected.high; s += step) shifts.push_back(int32_t(s));
  }
  return shifts;
}

// The samples of a duplicate test miss what lies between them: a list of
// entries alike but for a digit, moved by whole entries, looks the same in
// place there. A view counts as unchanged only while at most an eighth of
// its rows differ beyond the sampling's tolerance anywhere (a blinking caret
// or a clock may).
bool changedInPlace(const FrameView& previous, const FrameView& current, int32_t top, int32_t end, int32_t c0,
                    int32_t c1) {
  const size_t bytes = size_t(c1 - c0) * 4;
  int64_t changed = 0;
  for (int32_t y = top; y < end; ++y) {
    const uint8_t* p = previous.at(c0, y);
    const uint8_t* c = current.at(c0, y);
    if (std::memcmp(p, c, bytes) == 0) continue;
    for (int32_t x = 0; x < c1 - c0; ++x) {
      if (!pixelsNear(p + size_t(x) * 4, c + size_t(x) * 4)) {
        ++changed;
        break;
      }
    }
  }
  return changed * 8 > int64_t(end - top);
}

// Whether `shift` reproduces the overlap of the search area but for at most
// an eighth of its rows (a caret, a clock), the columns a scrollbar may take
// at the right and those of elements floating over the content left out.
bool reproducesOverlap(const FrameView& previous, const FrameView& current, const SearchArea& area, int32_t shift,
                       const std::vector<StitchFloatingRegion>& floating) {
  const int32_t scrollbar = std::clamp(previous.width / 16, 24, 96);
  const int32_t c1 = std::max(area.left + 1, std::min(area.right, previous.width - scrollbar));
  const int32_t rows = area.end - area.top - shift;
  if (rows <= 0) return false;
  std::vector<uint8_t> compared(size_t(c1 - area.left), 1);
  for (const StitchFloatingRegion& f : floating)
    for (int32_t x = std::max(f.x0, area.left); x < std::min(f.x1, c1); ++x) compared[size_t(x - area.left)] = 0;
  const size_t bytes = size_t(c1 - area.left) * 4;
  int64_t differing = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const uint8_t* c = current.at(area.left, area.top + i);
    const uint8_t* p = previous.at(area.left, area.top + shift + i);
    if (std::memcmp(c, p, bytes) == 0) continue;
    for (size_t x = 0; x < compared.size(); ++x) {
      if (compared[x] && !pixelsNear(c + x * 4, p + x * 4)) {
        ++differing;
        break;
      }
    }
  }
  return differing * 8 <= rows;
}

StitchStatus storeFirstFrame(LongImageStitcher& st, const uint8_t* pixels, int32_t rows) {
  const int32_t width = st.width;
  const bool vertical = st.vertical;
  resetRecord(st);
  st.width = width;
  st.vertical = vertical;
  const int64_t rowBytes = int64_t(width) * 4;
  const size_t bytes = size_t(rows) * size_t(rowBytes);
  if (!st.stitched.reserve(bytes)) return StitchStatus::LimitReached;
  std::memcpy(st.stitched.data(), pixels, bytes);
  st.stitched.resize(bytes);
  st.previous.assign(pixels, pixels + bytes);
  st.frameRows = rows;
  st.rowBytes = int32_t(rowBytes);
  st.stitchedRows = rows;
  return StitchStatus::Appended;
}

// previous = the frame. The current frame's sample plane follows it when the
// search built one, so the next frame samples only itself.
void adoptPrevious(LongImageStitcher& st, const uint8_t* pixels, bool searched) {
  std::memcpy(st.previous.data(), pixels, st.previous.size());
  if (searched && st.cache.currentPlane.valid) {
    std::swap(st.cache.previousPlane, st.cache.currentPlane);
  } else {
    st.cache.previousPlane.valid = false;
  }
  st.cache.currentPlane.valid = false;
}

void copyColumns(uint8_t* row, const uint8_t* source, int32_t x0, int32_t x1) {
  if (x1 > x0) std::memcpy(row + size_t(x0) * 4, source + size_t(x0) * 4, size_t(x1 - x0) * 4);
}

// Scrollbar mode: the strip takes the colour of the content next to it, row by
// row. Otherwise the right band shows the template down the body and the real
// band of the newest frame over its last screen. Rows painted before with the
// same band are still right, so only the rows since then are painted again.
void paintRightBand(LongImageStitcher& st, const FrameView& frame) {
  const int32_t width = st.width, right = st.right, top = st.top;
  if (right <= 0 || right >= width) return;
  const int64_t rb = st.rowBytes;
  const int32_t bodyEnd = st.stitchedRows - st.bottom;
  StitchWorkCache& done = st.cache;
  const bool sameBand = done.rightBandDoneRows >= top && done.rightBandDoneWidth == right &&
                        done.rightBandDoneTop == top &&
                        done.rightBandDoneMode == st.scrollbarMode;
  uint8_t* image = st.stitched.data();
  if (st.scrollbarMode) {
    const int32_t from = sameBand ? std::min(done.rightBandDoneRows, bodyEnd) : top;
    for (int32_t y = from; y < bodyEnd; ++y) {
      uint8_t* row = image + y * rb;
      const uint8_t* colour = row + size_t(width - right - 1) * 4;
      for (int32_t x = width - right; x < width; ++x) std::memcpy(row + size_t(x) * 4, colour, 4);
    }
    done.rightBandDoneRows = bodyEnd;
  } else {
    if (st.sideTemplate.size() != size_t(rb)) return;
    const int32_t screenRows = std::min(st.frameRows - st.bottom - top, bodyEnd - top);
    const int32_t screenStart = bodyEnd - screenRows;
    const int32_t from = sameBand ? std::min(done.rightBandDoneRows, screenStart) : top;
    for (int32_t y = from; y < screenStart; ++y) {
      copyColumns(image + y * rb, st.sideTemplate.data(), width - right, width);
    }
    for (int32_t j = 0; j < screenRows; ++j) {
      copyColumns(image + (screenStart + j) * rb, frame.at(0, top + j), width - right, width);
    }
    done.rightBandDoneRows = screenStart;
  }
  done.rightBandDoneWidth = right;
  done.rightBandDoneTop = top;
  done.rightBandDoneMode = st.scrollbarMode;
}

StitchStatus appendOverlapping(LongImageStitcher& st, const uint8_t* pixels, int64_t rows,
                               int64_t rowBytes, StitchShiftBounds expected) {
  if (!argumentsValid(st, pixels, rows, rowBytes)) return StitchStatus::InvalidFrame;
  if (!withinLimits(rows, rowBytes)) return StitchStatus::LimitReached;
  if (st.stitchedRows == 0) return storeFirstFrame(st, pixels, int32_t(rows));
  if (rows != st.frameRows || rowBytes != st.rowBytes || !stateConsistent(st)) {
    return StitchStatus::InvalidFrame;
  }
  st.cache.currentPlane.valid = false;
  const int32_t width = st.width, frameRows = st.frameRows;
  const int64_t rb = st.rowBytes;
  const FrameView previous = viewOf(st.previous.data(), st, frameRows);
  const FrameView current = viewOf(pixels, st, frameRows);

  FixedBands bands{st.top, st.bottom};
  if (!st.bandsSet) {
    // Rows that stayed in place may also be content moved by whole turns of
    // a pattern (stripes a period apart, a gradient's next turn): with the
    // scroll known, rows that match the content moved as it asked are not
    // taken for bands.
    const std::vector<int32_t> asked = askedShifts(expected);
    bands = asked.empty() ? detectFixedBands(previous, current, kOverlapBandPercent)
                          : confirmFixedBands(previous, current, inPlaceBands(previous, current, kOverlapBandPercent),
                                              asked, kOverlapBandPercent);
  }
  const int32_t c0 = st.bandsSet ? st.left : 0;
  const int32_t c1 = st.bandsSet ? width - st.right : width;
  const SampleCount same = countMatchingSamples(previous.at(c0, bands.top),
                                                current.at(c0, bands.top), rb, c1 - c0,
                                                frameRows - bands.top - bands.bottom);
  if (mostlyNear(same, kFrameDuplicatePercent) &&
      !changedInPlace(previous, current, bands.top, frameRows - bands.bottom, c0, c1)) {
    if (st.bandsSet) {
      // The footer may still change (a page counter, a clock): keep the newest.
      if (st.bottom > 0) {
        std::memcpy(st.stitched.data() + (st.stitchedRows - st.bottom) * rb,
                    current.at(0, frameRows - st.bottom), size_t(st.bottom) * size_t(rb));
      }
      paintRightBand(st, current);
      adoptPrevious(st, pixels, false);
    }
    return StitchStatus::Unchanged;
  }

  if (!st.bandsSet) {
    SideColumns columns;
    if (st.vertical) columns = detectSideColumns(previous, current, bands.top, frameRows - bands.bottom);
    st.top = bands.top;
    st.bottom = bands.bottom;
    st.left = columns.left;
    st.right = columns.right;
  }
  const FixedBands detected{st.top, st.bottom};
  SearchArea area{st.top, frameRows - st.bottom, st.left, width - st.right};
  bool ambiguous = false;
  std::optional<int32_t> found = findScrollOffset(previous, current, area, &st.cache, expected, &ambiguous);
  if (!st.bandsSet && (detected.top > 0 || detected.bottom > 0)) {
    // The same for the shift found, or, where none was found between the
    // bands (the true one may reach past them), the whole frame's.
    std::optional<int32_t> moved = found;
    if (!moved && !ambiguous) moved = findScrollOffset(previous, current, {0, frameRows, 0, width}, &st.cache, expected);
    const FixedBands confirmed =
        moved ? confirmFixedBands(previous, current, detected, {*moved}, kOverlapBandPercent) : detected;
    if (confirmed.top != detected.top || confirmed.bottom != detected.bottom) {
      const int32_t bodyEnd = frameRows - confirmed.bottom;
      SideColumns columns =
          st.vertical ? detectSideColumns(previous, current, confirmed.top, bodyEnd) : SideColumns{};
      SearchArea widened{confirmed.top, bodyEnd, columns.left, width - columns.right};
      bool widenedAmbiguous = false;
      auto again = findScrollOffset(previous, current, widened, &st.cache, expected, &widenedAmbiguous);
      if (!again && widenedAmbiguous && (columns.left > 0 || columns.right > 0)) {
        // Columns taken for static may hide what tells rows alike apart (a
        // line number's first digits, the same in place): the whole width.
        columns = {};
        widened = {confirmed.top, bodyEnd, 0, width};
        again = findScrollOffset(previous, current, widened, &st.cache, expected, &widenedAmbiguous);
      }
      if (!again && widenedAmbiguous) return StitchStatus::NoOverlap;
      if (again) {
        found = again;
        ambiguous = false;
        st.top = confirmed.top;
        st.bottom = confirmed.bottom;
        st.left = columns.left;
        st.right = columns.right;
        area = widened;
      }
    }
  }
  if (!found && ambiguous && !st.bandsSet && (st.left > 0 || st.right > 0)) {
    // As above: side columns taken for static may hide what tells rows alike apart.
    const SearchArea wide{st.top, frameRows - st.bottom, 0, width};
    if ((found = findScrollOffset(previous, current, wide, &st.cache, expected, &ambiguous))) {
      st.left = st.right = 0;
      area = wide;
    }
  }
  if (!found) {
    // Several shifts fitting equally well is no sign of wrong bands: the
    // whole frame, bands and all, would only fit one of them worse.
    if (ambiguous || st.bandsSet || (st.top == 0 && st.bottom == 0 && st.left == 0 && st.right == 0)) {
      return StitchStatus::NoOverlap;
    }
    // The bands may have been content that did not scroll far enough: try the
    // whole frame before giving up.
    st.top = st.bottom = st.left = st.right = 0;
    st.scrollbarMode = 0;
    area = SearchArea{0, frameRows, 0, width};
    found = findScrollOffset(previous, current, area, &st.cache, expected);
    if (!found) return StitchStatus::NoOverlap;
  }
  const int32_t shift = *found;
  const int32_t bodyEnd = frameRows - st.bottom;
  if (!st.bandsSet && (st.left > 0 || st.right > 0)) {
    // A side band is static only when it cannot be the scrolled content too.
    const SideColumns kept = keepOnlyStaticSideColumns(previous, current, st.top, bodyEnd,
                                                       {st.left, st.right}, shift);
    st.left = kept.left;
    st.right = kept.right;
    area.left = st.left;
    area.right = width - st.right;
  }
  if (st.vertical) {
    const int32_t strip = detectScrollbar(previous, current, area, shift);
    if (strip > 3) {
      st.right = std::max(st.right, strip);
      st.scrollbarMode = 1;
    }
  }
  if (!st.bandsSet) {
    if (st.left > 0 || st.right > 0) {
      st.sideTemplate = buildSideTemplate(viewOf(st.stitched.data(), st, st.stitchedRows),
                                          st.top, bodyEnd, st.left, st.right);
    }
    if (st.vertical) {
      st.floatingRegions = detectFloatingRegions(previous, current, area, shift);
      if (!st.floatingRegions.empty()) {
        repairFloatingRegions(st.stitched.data(), rb, width, st.stitchedRows, 0,
                              st.floatingRegions);
      }
    }
    st.bandsSet = 1;
  }

  // Content that moved exactly so far moves exactly now: a shift that does
  // not reproduce its overlap is rows alike fitting where the view did not
  // go (it moved further than two frames overlap).
  const bool exact = reproducesOverlap(previous, current, area, shift, st.floatingRegions);
  if (st.movedExactly && !exact) return StitchStatus::NoOverlap;

  const int64_t newRows = int64_t(st.stitchedRows) + shift;
  if (newRows > kStitchMaxRows || newRows * rb > kStitchMaxBytes) {
    return StitchStatus::LimitReached;
  }
  if (!ensureCapacity(st.stitched, newRows * rb)) return StitchStatus::LimitReached;

  uint8_t* image = st.stitched.data();
  const int32_t appendAt = st.stitchedRows - st.bottom;  // the old footer is overwritten
  if (st.bottom > 0) {
    const uint8_t* footer = current.at(0, bodyEnd);
    st.footer.assign(footer, footer + size_t(st.bottom) * size_t(rb));
  }
  uint8_t* added = image + appendAt * rb;
  std::memcpy(added, current.at(0, bodyEnd - shift), size_t(shift) * size_t(rb));
  repairFloatingRegions(added, rb, width, shift, bodyEnd - shift, st.floatingRegions);
  if (st.sideTemplate.size() == size_t(rb)) {
    for (int32_t j = 0; j < shift; ++j) {
      uint8_t* row = added + j * rb;
      copyColumns(row, st.sideTemplate.data(), 0, std::min(st.left, width));
      if (!st.scrollbarMode) copyColumns(row, st.sideTemplate.data(), width - st.right, width);
    }
  }
  if (st.bottom > 0) {
    std::memcpy(added + shift * rb, st.footer.data(), st.footer.size());
  }
  st.stitchedRows = int32_t(newRows);
  st.stitched.resize(size_t(newRows) * size_t(rb));
  st.movedExactly = exact ? 1 : 0;
  paintRightBand(st, current);
  adoptPrevious(st, pixels, true);
  return StitchStatus::Appended;
}

StitchStatus appendPage(LongImageStitcher& st, const uint8_t* pixels, int64_t rows,
                        int64_t rowBytes) {
  if (!argumentsValid(st, pixels, rows, rowBytes)) return StitchStatus::InvalidFrame;
  if (!withinLimits(rows, rowBytes)) return StitchStatus::LimitReached;
  if (st.stitchedRows == 0) return storeFirstFrame(st, pixels, int32_t(rows));
  if (rows != st.frameRows || rowBytes != st.rowBytes || !stateConsistent(st)) {
    return StitchStatus::InvalidFrame;
  }
  const int32_t width = st.width, frameRows = st.frameRows;
  const int64_t rb = st.rowBytes;
  const FrameView previous = viewOf(st.previous.data(), st, frameRows);
  const FrameView current = viewOf(pixels, st, frameRows);

  // A header or footer counts only when at least half of the page is left for
  // the list itself.
  const FixedBands found = detectFixedBands(previous, current, kPageBandPercent);
  auto bodyIsHalf = [frameRows](int64_t top, int64_t bottom) {
    return 2 * (frameRows - top - bottom) >= frameRows;
  };
  if (!st.bandsSet) {
    if ((found.top > 0 || found.bottom > 0) && bodyIsHalf(found.top, found.bottom)) {
      st.top = found.top;
      st.bottom = found.bottom;
      st.bandsSet = 1;
    }
  } else {
    if (st.top == 0 && found.top > 0 && bodyIsHalf(found.top, st.bottom)) st.top = found.top;
    if (st.bottom == 0 && found.bottom > 0 && bodyIsHalf(st.top, found.bottom)) {
      st.bottom = found.bottom;
    }
  }
  const int32_t bodyRows = frameRows - st.top - st.bottom;
  if (bodyRows <= 0) return StitchStatus::InvalidFrame;

  bool unchanged;
  if (st.bandsSet) {
    unchanged = mostlyNear(countMatchingSamples(previous.at(0, st.top), current.at(0, st.top), rb,
                                                width, bodyRows),
                           kPageBandPercent);
  } else {
    unchanged = mostlyNear(countMatchingSamples(previous.at(0, st.top), current.at(0, st.top), rb,
                                                width, bodyRows),
                           kFrameDuplicatePercent) ||
                (st.stitchedRows >= frameRows &&
                 mostlyNear(countMatchingSamples(st.stitched.data() +
                                                     (st.stitchedRows - frameRows) * rb,
                                                 pixels, rb, width, frameRows),
                            kPageBandPercent));
  }
  if (unchanged) {
    adoptPrevious(st, pixels, false);
    return StitchStatus::Unchanged;
  }

  if (int64_t(st.stitchedRows) + bodyRows > kStitchMaxRows ||
      (int64_t(st.stitchedRows) + bodyRows) * rb > kStitchMaxBytes) {
    return StitchStatus::LimitReached;
  }
  // The footer comes back below the new body, so it counts towards the limit too.
  const int64_t imageRows = st.stitchedRows - st.bottom;
  const int64_t separator = imageRows > 0 ? kSeparatorRows : 0;
  const int64_t total = imageRows + separator + bodyRows + st.bottom;
  if (total > kStitchMaxRows || total * rb > kStitchMaxBytes) return StitchStatus::LimitReached;
  if (!ensureCapacity(st.stitched, total * rb)) return StitchStatus::LimitReached;

  uint8_t* out = st.stitched.data() + imageRows * rb;
  if (separator > 0) {
    uint8_t colour[4] = {32, 32, 32, 255};
    const uint8_t* last = st.stitched.data() + (imageRows - 1) * rb + size_t(width / 2) * 4;
    std::memcpy(colour, last, 3);
    for (int64_t j = 0; j < separator; ++j, out += rb) {
      for (int32_t x = 0; x < width; ++x) std::memcpy(out + size_t(x) * 4, colour, 4);
    }
  }
  std::memcpy(out, current.at(0, st.top), size_t(bodyRows) * size_t(rb));
  out += bodyRows * rb;
  if (st.bottom > 0) {
    const uint8_t* footer = current.at(0, frameRows - st.bottom);
    st.footer.assign(footer, footer + size_t(st.bottom) * size_t(rb));
    std::memcpy(out, st.footer.data(), st.footer.size());
  }
  st.stitchedRows = int32_t(total);
  st.stitched.resize(size_t(total) * size_t(rb));
  adoptPrevious(st, pixels, false);
  return StitchStatus::Appended;
}

}  // namespace

void stitcherInit(LongImageStitcher& stitcher, int32_t width, bool vertical) {
  resetRecord(stitcher);
  stitcher.width = width;
  stitcher.vertical = vertical ? 1 : 0;
}

// A failed allocation of the small buffers is a limit like any other; nothing
// is thrown to the capture loop.
StitchStatus stitcherAppendOverlapping(LongImageStitcher& stitcher, const uint8_t* pixels,
                                       int64_t rows, int64_t rowBytes, StitchShiftBounds expected) {
  try {
    return appendOverlapping(stitcher, pixels, rows, rowBytes, expected);
  } catch (const std::bad_alloc&) {
    return StitchStatus::LimitReached;
  }
}

StitchStatus stitcherAppendPage(LongImageStitcher& stitcher, const uint8_t* pixels, int64_t rows,
                                int64_t rowBytes) {
  try {
    return appendPage(stitcher, pixels, rows, rowBytes);
  } catch (const std::bad_alloc&) {
    return StitchStatus::LimitReached;
  }
}

const uint8_t* stitcherPixels(const LongImageStitcher& stitcher) {
  return stitcher.stitched.empty() ? nullptr : stitcher.stitched.data();
}

int32_t stitcherRowCount(const LongImageStitcher& stitcher) { return stitcher.stitchedRows; }

StitchBuffer stitcherTakePixels(LongImageStitcher& stitcher) {
  StitchBuffer out = std::move(stitcher.stitched);
  const int32_t width = stitcher.width;
  const uint8_t vertical = stitcher.vertical;
  resetRecord(stitcher);
  stitcher.width = width;
  stitcher.vertical = vertical;
  return out;
}

}  // namespace vex::capture
