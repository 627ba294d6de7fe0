#include "capture/live/gif_colour_quantizer.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vex::capture {

namespace {

constexpr int kCells = 1 << 15;

inline uint32_t cellOf(uint32_t rgb) {
  return ((rgb >> 9) & 0x7c00u) | ((rgb >> 6) & 0x03e0u) | ((rgb >> 3) & 0x001fu);
}
inline int axisValue(uint32_t cell, int axis) { return int((cell >> (10 - 5 * axis)) & 31u); }

struct Box {
  int begin = 0, end = 0;  // range in the cell list
  uint64_t pixels = 0;
  int axis = 0, range = 0;  // widest channel and its extent in cells
};

// Channel sums fit 32 bits for frames up to 2^32 / 255 pixels (half the
// memory to clear and touch); larger frames sum in 64 bits.
template <typename Sum>
struct Histogram {
  std::vector<uint32_t> count = std::vector<uint32_t>(kCells, 0);
  std::vector<std::array<Sum, 3>> sum = std::vector<std::array<Sum, 3>>(kCells, {0, 0, 0});
};

template <typename H>
void measure(Box& box, const std::vector<uint32_t>& cells, const H& h) {
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  box.pixels = 0;
  for (int i = box.begin; i < box.end; ++i) {
    const uint32_t c = cells[size_t(i)];
    box.pixels += h.count[c];
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], axisValue(c, a));
      hi[a] = std::max(hi[a], axisValue(c, a));
    }
  }
  // Green first on ties: the eye tells its steps apart best.
  box.axis = 1;
  box.range = hi[1] - lo[1];
  for (int a : {0, 2})
    if (hi[a] - lo[a] > box.range) {
      box.axis = a;
      box.range = hi[a] - lo[a];
    }
}

// Splits at the pixel-weighted median of the widest channel; false when the
// box holds a single cell.
template <typename H>
bool split(Box& box, Box& upper, std::vector<uint32_t>& cells, const H& h) {
  if (box.end - box.begin < 2 || box.range == 0) return false;
  const int axis = box.axis;
  std::sort(cells.begin() + box.begin, cells.begin() + box.end,
            [axis](uint32_t a, uint32_t b) { return axisValue(a, axis) < axisValue(b, axis); });
  uint64_t seen = 0;
  int at = box.begin + 1;
  for (int i = box.begin; i < box.end - 1; ++i) {
    seen += h.count[cells[size_t(i)]];
    at = i + 1;
    if (seen * 2 >= box.pixels) break;
  }
  // Never split inside one channel value: move the cut to a value boundary.
  while (at < box.end && at > box.begin &&
         axisValue(cells[size_t(at)], axis) == axisValue(cells[size_t(at - 1)], axis))
    ++at;
  if (at >= box.end) {
    at = box.end - 1;
    while (at > box.begin && axisValue(cells[size_t(at)], axis) == axisValue(cells[size_t(at - 1)], axis)) --at;
  }
  if (at <= box.begin) return false;
  upper = Box{at, box.end};
  box.end = at;
  measure(box, cells, h);
  measure(upper, cells, h);
  return true;
}

template <typename Sum>
ColourReduction reduce(const std::vector<uint32_t>& rgb, const std::vector<uint8_t>& skip, int maxColours,
                       std::vector<uint8_t>& indices) {
  const size_t n = rgb.size();
  const bool skipping = skip.size() == n;
  indices.resize(n);
  thread_local Histogram<Sum> h;
  std::fill(h.count.begin(), h.count.end(), 0u);
  std::fill(h.sum.begin(), h.sum.end(), std::array<Sum, 3>{0, 0, 0});
  // Runs of one colour (most of a screen) are counted once per run: the
  // table's memory, not the arithmetic, is what costs.
  uint32_t runColour = 0;
  uint32_t run = 0;
  const auto addRun = [&runColour, &run] {  // h is thread_local: not captured
    if (run == 0) return;
    const uint32_t c = cellOf(runColour);
    h.count[c] += run;
    h.sum[c][0] += Sum((runColour >> 16) & 0xff) * run;
    h.sum[c][1] += Sum((runColour >> 8) & 0xff) * run;
    h.sum[c][2] += Sum(runColour & 0xff) * run;
    run = 0;
  };
  for (size_t i = 0; i < n; ++i) {
    if (skipping && skip[i]) {
      addRun();
      continue;
    }
    const uint32_t p = rgb[i];
    if (p != runColour || run == 0) {
      addRun();
      runColour = p;
    }
    ++run;
  }
  addRun();
  thread_local std::vector<uint32_t> cells;
  cells.clear();
  for (uint32_t c = 0; c < uint32_t(kCells); ++c)
    if (h.count[c]) cells.push_back(c);
  ColourReduction out;
  if (cells.empty()) {
    std::fill(indices.begin(), indices.end(), uint8_t(0));
    out.palette = {0, 0, 0};
    out.colourCount = 1;
    return out;
  }

  std::vector<Box> boxes;
  boxes.reserve(size_t(maxColours));
  boxes.push_back(Box{0, int(cells.size())});
  measure(boxes[0], cells, h);
  while (int(boxes.size()) < maxColours) {
    // The box that spreads most pixels over the widest range goes first.
    int pick = -1;
    uint64_t best = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      const uint64_t score = boxes[b].pixels * uint64_t(boxes[b].range);
      if (boxes[b].end - boxes[b].begin > 1 && score > best) {
        best = score;
        pick = int(b);
      }
    }
    if (pick < 0) break;
    Box upper;
    if (!split(boxes[size_t(pick)], upper, cells, h)) {
      boxes[size_t(pick)].range = 0;  // not splittable: never picked again
      continue;
    }
    boxes.push_back(upper);
  }

  out.colourCount = int(boxes.size());
  out.palette.resize(size_t(out.colourCount) * 3);
  for (size_t b = 0; b < boxes.size(); ++b) {
    uint64_t s[3] = {0, 0, 0}, count = 0;
    for (int i = boxes[b].begin; i < boxes[b].end; ++i) {
      const uint32_t c = cells[size_t(i)];
      for (int a = 0; a < 3; ++a) s[a] += h.sum[c][a];
      count += h.count[c];
    }
    for (int a = 0; a < 3; ++a) out.palette[b * 3 + size_t(a)] = uint8_t((s[a] + count / 2) / count);
  }

  // Each used cell maps to the entry nearest to its mean colour. The entries
  // are searched outwards from the cell's green value, in green order, and
  // the search stops once green alone is farther than the best match.
  struct Entry {
    int r, g, b, index;
  };
  std::vector<Entry> byGreen;
  byGreen.reserve(size_t(out.colourCount));
  for (int e = 0; e < out.colourCount; ++e)
    byGreen.push_back({out.palette[size_t(e) * 3], out.palette[size_t(e) * 3 + 1], out.palette[size_t(e) * 3 + 2], e});
  std::sort(byGreen.begin(), byGreen.end(), [](const Entry& a, const Entry& b) { return a.g < b.g; });
  thread_local std::vector<uint8_t> lut(kCells, 0);
  for (const uint32_t c : cells) {
    const uint64_t k = h.count[c];
    const int r = int((h.sum[c][0] + k / 2) / k), g = int((h.sum[c][1] + k / 2) / k), bl = int((h.sum[c][2] + k / 2) / k);
    const auto start = std::lower_bound(byGreen.begin(), byGreen.end(), g,
                                        [](const Entry& e, int value) { return e.g < value; }) - byGreen.begin();
    int bestIndex = 0, bestDistance = 1 << 30;
    auto consider = [&](const Entry& e) {
      const int dr = r - e.r, dg = g - e.g, db = bl - e.b;
      const int d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
      if (d < bestDistance || (d == bestDistance && e.index < bestIndex)) {
        bestDistance = d;
        bestIndex = e.index;
      }
    };
    for (std::ptrdiff_t up = start, down = start - 1; up < std::ptrdiff_t(byGreen.size()) || down >= 0;) {
      bool searched = false;
      if (up < std::ptrdiff_t(byGreen.size())) {
        const int dg = byGreen[size_t(up)].g - g;
        if (4 * dg * dg <= bestDistance) {
          consider(byGreen[size_t(up)]);
          ++up;
          searched = true;
        } else {
          up = std::ptrdiff_t(byGreen.size());
        }
      }
      if (down >= 0) {
        const int dg = g - byGreen[size_t(down)].g;
        if (4 * dg * dg <= bestDistance) {
          consider(byGreen[size_t(down)]);
          --down;
          searched = true;
        } else {
          down = -1;
        }
      }
      if (!searched && up >= std::ptrdiff_t(byGreen.size()) && down < 0) break;
    }
    lut[c] = uint8_t(bestIndex);
  }
  // A run of one colour looks its entry up once.
  uint32_t lastColour = 0xffffffffu;  // no 0x00RRGGBB value
  uint8_t lastIndex = 0;
  for (size_t i = 0; i < n; ++i) {
    if (skipping && skip[i]) {
      indices[i] = 0;
      continue;
    }
    const uint32_t p = rgb[i];
    if (p != lastColour) {
      lastColour = p;
      lastIndex = lut[cellOf(p)];
    }
    indices[i] = lastIndex;
  }
  return out;
}

}  // namespace

ColourReduction reduceColours(const std::vector<uint32_t>& rgb, const std::vector<uint8_t>& skip, int maxColours,
                              std::vector<uint8_t>& indices) {
  maxColours = std::clamp(maxColours, 1, 256);
  if (rgb.size() <= size_t(UINT32_MAX / 255)) return reduce<uint32_t>(rgb, skip, maxColours, indices);
  return reduce<uint64_t>(rgb, skip, maxColours, indices);
}

}  // namespace vex::capture
