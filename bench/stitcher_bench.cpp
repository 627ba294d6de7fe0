// Scrolling-capture stitcher: time per appended frame and peak memory, for
// 1920x1080 and 3840x2160 frames scrolled by typical amounts until the image
// reaches its size limit.
//
//   stitcher_bench [--kernel=reference|scalar|sse2|avx2] [--size=1080|2160] [--prefault]
//   stitcher_bench --list: a list box of varied entries beside one whose
//   entries differ only in their line numbers, one 1920x1080 frame each step
//
// Frames are made row by row in one buffer (the body moves up, new rows are
// drawn below), so the figures hold the stitcher's memory, not a set of frames.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <ctime>
#include <vector>

#include "capture/stitch/frame_stitch_analysis.h"
#include "capture/stitch/long_image_stitcher.h"
#include "capture/stitch/long_image_stitcher_testing.h"

using namespace vex::capture;

namespace {

uint32_t mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

void put(uint8_t* p, int r, int g, int b) {
  p[0] = uint8_t(std::clamp(r, 0, 255));
  p[1] = uint8_t(std::clamp(g, 0, 255));
  p[2] = uint8_t(std::clamp(b, 0, 255));
  p[3] = 255;
}

// A page of text lines (22 rows each) and the odd picture block, with grain.
void pageRow(uint8_t* out, int32_t width, int32_t y) {
  const int32_t line = y / 22, inLine = y % 22;
  const bool picture = mix(1, 7, uint32_t(line)) % 9 == 0;
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t n = mix(5, uint32_t(x), uint32_t(y));
    const int grain = int(n & 31) - 16;
    if (picture) {
      const uint32_t tile = mix(2, uint32_t(x / 24), uint32_t(line * 2 + inLine / 11));
      put(out + x * 4, int(tile & 255) + grain, int((tile >> 8) & 255) + grain,
          int((tile >> 16) & 255) + grain);
      continue;
    }
    const uint32_t word = mix(3, uint32_t(line), uint32_t(x / 56));
    const bool glyph = inLine < 16 && (x % 56) < int32_t(14 + word % 36) &&
                       mix(4, uint32_t(x / 3), uint32_t(y / 3)) % 3 != 0;
    const int base = glyph ? 50 + int(word % 60) : 235;
    put(out + x * 4, base + grain, base + grain, base + grain + 6);
  }
}

struct Window {
  int32_t width, rows, header, footer, sidebar, scrollbar;
  int32_t body() const { return rows - header - footer; }
};

// Draws the fixed parts over the body rows [from, to) of the frame.
void drawChrome(std::vector<uint8_t>& frame, const Window& w, int32_t offset, int32_t from,
                int32_t to, int32_t pageRows) {
  const size_t rb = size_t(w.width) * 4;
  const int32_t body = w.body();
  const int32_t thumbRows = std::max(40, int32_t(int64_t(body) * body / pageRows));
  const int32_t thumbTop = int32_t(int64_t(offset) * (body - thumbRows) / (pageRows - body));
  for (int32_t by = from; by < to; ++by) {
    uint8_t* row = frame.data() + size_t(w.header + by) * rb;
    for (int32_t x = 0; x < w.sidebar; ++x) {
      const int g = int(mix(8, uint32_t(x), uint32_t(by)) & 63);
      put(row + x * 4, 40 + g, 44 + g, 52 + g);
    }
    const bool thumb = by >= thumbTop && by < thumbTop + thumbRows;
    for (int32_t x = w.width - w.scrollbar; x < w.width; ++x) {
      put(row + x * 4, thumb ? 120 : 228, thumb ? 120 : 228, thumb ? 124 : 232);
    }
  }
}

struct Result {
  int frames = 0;
  std::vector<double> ms, cpuMs;
  double firstTouchMs = 0;
  int32_t rows = 0;
  long peakKiB = 0;
  StitchStatus last = StitchStatus::Appended;
};

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

long peakRssKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void resetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// With --prefault the image memory is written as soon as it is allocated and
// that time is left out, to show the stitcher's own work apart from the page
// faults of a machine (virtual machines make them very slow).
bool prefault = false;
size_t grownTo = 0;
double prefaultMs = 0;
void* prefaultingRealloc(void* p, size_t bytes) {
  void* out = std::realloc(p, bytes);
  if (out && bytes > grownTo) {
    const auto wall = std::chrono::steady_clock::now();
    std::memset(static_cast<uint8_t*>(out) + grownTo, 0, bytes - grownTo);
    prefaultMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
  }
  if (out) grownTo = bytes;
  return out;
}

Result run(const Window& w) {
  const size_t rb = size_t(w.width) * 4;
  const int32_t body = w.body();
  const int32_t pageRows = 40000;
  // Typical wheel scrolls: between a sixth and a half of the body, never periodic.
  const double shares[] = {0.31, 0.42, 0.18, 0.37, 0.5, 0.27, 0.45, 0.22};

  Result result;
  resetPeakRss();
  std::vector<uint8_t> frame(rb * size_t(w.rows));
  for (int32_t y = 0; y < w.rows; ++y) {
    uint8_t* row = frame.data() + size_t(y) * rb;
    if (y < w.header || y >= w.header + body) {
      for (int32_t x = 0; x < w.width; ++x) {
        const int g = int(mix(9, uint32_t(x), uint32_t(y)) & 31);
        put(row + x * 4, 70 + g, 90 + g, 120 + g);
      }
    } else {
      pageRow(row, w.width, y - w.header);
    }
  }
  drawChrome(frame, w, 0, 0, body, pageRows);

  grownTo = 0;
  setStitchReallocForTesting(prefault ? &prefaultingRealloc : nullptr);
  LongImageStitcher stitcher;
  stitcherInit(stitcher, w.width, true);
  int32_t offset = 0;
  for (int i = 0;; ++i) {
    prefaultMs = 0;
    const double cpuStart = threadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    result.last = stitcherAppendOverlapping(stitcher, frame.data(), w.rows, int64_t(rb));
    const auto end = std::chrono::steady_clock::now();
    result.cpuMs.push_back(threadCpuMs() - cpuStart - prefaultMs);
    ++result.frames;
    result.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count() - prefaultMs);
    if (result.last != StitchStatus::Appended) break;

    // Scroll: the body moves up by s rows and s new page rows come in below.
    const int32_t s = std::max(1, int32_t(shares[i % 8] * body));
    if (offset + s + body > pageRows) break;
    offset += s;
    uint8_t* bodyStart = frame.data() + size_t(w.header) * rb;
    std::memmove(bodyStart, bodyStart + size_t(s) * rb, size_t(body - s) * rb);
    for (int32_t by = body - s; by < body; ++by) {
      pageRow(bodyStart + size_t(by) * rb, w.width, offset + by);
    }
    drawChrome(frame, w, offset, 0, body, pageRows);
  }
  result.rows = stitcherRowCount(stitcher);
  result.peakKiB = peakRssKiB();
  // What writing the image's bytes into fresh memory costs on this machine (the
  // page faults), which every frame pays for the rows it adds.
  {
    const size_t bytes = size_t(result.rows) * rb;
    StitchBuffer fresh;
    if (fresh.reserve(bytes)) {
      const auto start = std::chrono::steady_clock::now();
      std::memset(fresh.data(), 1, bytes);
      result.firstTouchMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
  return result;
}

// A list box of 16-row entries: text of 8-column glyph cells whose ink
// follows the characters, "Line <n> item <code> of the long list". Varied
// entries carry a random code; look-alike ones only their line number.
void listRow(uint8_t* out, int32_t width, int32_t y, bool lookAlike) {
  const int32_t entry = y / 16, inEntry = y % 16 - 4;
  std::string text = "Line " + std::to_string(101 + entry) + " item ";
  if (!lookAlike) text += std::to_string(10000000 + mix(6, uint32_t(entry), 0) % 90000000) + " ";
  text += "of the long list";
  for (int32_t x = 0; x < width; ++x) {
    const int32_t cell = (x - 8) / 8, cx = (x - 8) % 8;
    bool ink = false;
    if (x >= 8 && cell < int32_t(text.size()) && inEntry >= 0 && inEntry < 8 && cx < 6 && text[size_t(cell)] != ' ')
      ink = mix(uint32_t(text[size_t(cell)]), uint32_t(cx), uint32_t(inEntry)) % 3 == 0;
    put(out + x * 4, ink ? 40 : 252, ink ? 40 : 252, ink ? 44 : 252);
  }
}

// The automatic capture over a list: steps of 15 entries, the stitcher told
// the scroll as the capture tells it, until the image holds 30,000 rows.
Result runList(int32_t width, int32_t rows, bool lookAlike) {
  const size_t rb = size_t(width) * 4;
  constexpr int32_t kStep = 15 * 16;
  Result result;
  std::vector<uint8_t> frame(rb * size_t(rows));
  for (int32_t y = 0; y < rows; ++y) listRow(frame.data() + size_t(y) * rb, width, y, lookAlike);
  setStitchReallocForTesting(nullptr);
  LongImageStitcher stitcher;
  stitcherInit(stitcher, width, true);
  StitchShiftBounds expected;
  for (int32_t offset = 0;;) {
    const double cpuStart = threadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    result.last = stitcherAppendOverlapping(stitcher, frame.data(), rows, int64_t(rb), expected);
    result.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    result.cpuMs.push_back(threadCpuMs() - cpuStart);
    ++result.frames;
    if (result.last != StitchStatus::Appended || stitcherRowCount(stitcher) + kStep > 30000) break;
    offset += kStep;
    std::memmove(frame.data(), frame.data() + size_t(kStep) * rb, size_t(rows - kStep) * rb);
    for (int32_t y = rows - kStep; y < rows; ++y) listRow(frame.data() + size_t(y) * rb, width, offset + y, lookAlike);
    expected = {kStep - 17, kStep + 17};
  }
  result.rows = stitcherRowCount(stitcher);
  return result;
}

const char* kernelName(stitch::ShiftKernel k) {
  switch (k) {
    case stitch::ShiftKernel::Reference: return "reference";
    case stitch::ShiftKernel::Scalar: return "scalar";
    case stitch::ShiftKernel::Sse2: return "sse2";
    case stitch::ShiftKernel::Avx2: return "avx2";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1080, 2160};
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--kernel=", 0) == 0) {
      const std::string name = arg.substr(9);
      stitch::ShiftKernel k = stitch::ShiftKernel::Reference;
      for (auto candidate : {stitch::ShiftKernel::Reference, stitch::ShiftKernel::Scalar,
                             stitch::ShiftKernel::Sse2, stitch::ShiftKernel::Avx2}) {
        if (name == kernelName(candidate)) k = candidate;
      }
      if (!stitch::setShiftKernel(k)) {
        std::fprintf(stderr, "kernel %s is not available here\n", name.c_str());
        return 1;
      }
    } else if (arg == "--prefault") {
      prefault = true;
    } else if (arg.rfind("--size=", 0) == 0) {
      sizes = {std::stoi(arg.substr(7))};
    } else if (arg == "--list") {
      list = true;
    }
  }
  if (list) {
    // Each frame's stitching; a frame that is not joined ends the run (its status shows).
    for (const bool lookAlike : {false, true}) {
      const Result r = runList(1920, 1080, lookAlike);
      std::printf("%s list 1920x1080: %d frames, last status %d, %d rows; median %.2f ms/frame wall, %.2f CPU\n",
                  lookAlike ? "look-alike" : "varied", r.frames, int(r.last), r.rows, median(r.ms), median(r.cpuMs));
    }
    return 0;
  }
  std::printf("kernel: %s%s\n", kernelName(stitch::activeShiftKernel()),
              prefault ? ", image memory prefaulted outside the timings" : "");
  for (int size : sizes) {
    const Window w = size == 2160 ? Window{3840, 2160, 128, 80, 240, 28}
                                  : Window{1920, 1080, 64, 40, 120, 14};
    Result r = run(w);
    std::vector<double> sorted = r.ms;
    std::sort(sorted.begin(), sorted.end());
    const double wallMedian = sorted[sorted.size() / 2];
    const double p90 = sorted[sorted.size() * 9 / 10];
    const double imageMiB = double(r.rows) * w.width * 4 / 1048576.0;
    const double frameMiB = double(w.rows) * w.width * 4 / 1048576.0;
    const double peakMiB = double(r.peakKiB) / 1024.0;
    const double touchPerFrame = r.firstTouchMs / std::max(1, r.frames - 1);
    std::printf(
        "%dx%d: %d frames, last status %d, %d rows (%.1f MiB)\n"
        "  median %.2f ms/frame wall (p90 %.2f, max %.2f), median %.2f ms/frame CPU\n"
        "  writing that much fresh memory once costs %.2f ms/frame on this machine (page faults)\n"
        "  peak RSS %.1f MiB = %.2f x (image + 2 frames = %.1f MiB)\n",
        w.width, w.rows, r.frames, int(r.last), r.rows, imageMiB, wallMedian, p90, sorted.back(),
        median(r.cpuMs), touchPerFrame, peakMiB, peakMiB / (imageMiB + 2 * frameMiB),
        imageMiB + 2 * frameMiB);
  }
  return 0;
}
