#include "annotation/geometry/smart_removal_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vex::annotation {

namespace {

int clampInt(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

int64_t squaredRgbDistance(const uint8_t* a, const uint8_t* b) {
  int64_t sum = 0;
  for (int c = 0; c < 3; ++c) {
    const int64_t d = static_cast<int64_t>(a[c]) - b[c];
    sum += d * d;
  }
  return sum;
}

}  // namespace

void rasterizeCapsule(RemovalMask& mask, PathPoint a, PathPoint b, double r2) {
  if (mask.isEmpty()) return;
  const double r = std::sqrt(std::max(r2, 0.0));
  const int x_lo = std::max(static_cast<int>(std::floor(std::min(a.x, b.x) - r)), mask.x0);
  const int x_hi = std::min(static_cast<int>(std::ceil(std::max(a.x, b.x) + r)), mask.x0 + mask.width);
  const int y_lo = std::max(static_cast<int>(std::floor(std::min(a.y, b.y) - r)), mask.y0);
  const int y_hi = std::min(static_cast<int>(std::ceil(std::max(a.y, b.y) + r)), mask.y0 + mask.height);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  for (int y = y_lo; y < y_hi; ++y) {
    for (int x = x_lo; x < x_hi; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      double t = 0;
      if (len2 > 0) t = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0);
      const double ex = px - (a.x + dx * t), ey = py - (a.y + dy * t);
      if (ex * ex + ey * ey <= r2) mask.bytes[static_cast<size_t>(y - mask.y0) * mask.width + (x - mask.x0)] = 1;
    }
  }
}

RemovalMask rasterizeRemovalMask(int W, int H, const std::vector<PathPoint>& points, double r) {
  RemovalMask mask;
  if (W <= 0 || H <= 0 || !(r > 0) || points.empty()) return mask;
  double min_x = points[0].x, max_x = min_x, min_y = points[0].y, max_y = min_y;
  for (const PathPoint& p : points) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  const double x0 = std::max(std::floor(min_x - r), 0.0);
  const double y0 = std::max(std::floor(min_y - r), 0.0);
  const double x1 = std::min(std::ceil(max_x + r), static_cast<double>(W));
  const double y1 = std::min(std::ceil(max_y + r), static_cast<double>(H));
  if (!(x1 > x0) || !(y1 > y0)) return mask;
  mask.x0 = static_cast<int>(x0);
  mask.y0 = static_cast<int>(y0);
  mask.width = static_cast<int>(x1 - x0);
  mask.height = static_cast<int>(y1 - y0);
  mask.bytes.assign(static_cast<size_t>(mask.width) * mask.height, 0);
  if (points.size() == 1) {
    rasterizeCapsule(mask, points[0], points[0], r * r);
  } else {
    for (size_t i = 1; i < points.size(); ++i) rasterizeCapsule(mask, points[i - 1], points[i], r * r);
  }
  return mask;
}

RemovalWorkingArea removalWorkingArea(int W, int H, const RemovalMask& mask, const SmartRemovalParameters& params) {
  const int margin = clampInt(params.patchRadius, 1, 4) +
                     std::max(clampInt(params.ringWidth, 4, 48), clampInt(params.searchRadius, 12, 256)) + 2;
  const int ax0 = std::max(mask.x0 - margin, 0);
  const int ay0 = std::max(mask.y0 - margin, 0);
  const int ax1 = std::min(mask.x0 + mask.width + margin, W);
  const int ay1 = std::min(mask.y0 + mask.height + margin, H);
  return {ax0, ay0, ax1 - ax0, ay1 - ay0};
}

int inpaintMaskedRegion(uint8_t* pixels, int W, int H, int bpr, const RemovalMask& mask,
                        const SmartRemovalParameters& params, bool swapRedBlue) {
  if (W < 1 || H < 1 || !pixels || mask.isEmpty() || bpr < 4 * W) return kSmartRemovalInvalidInput;
  if (mask.bytes.size() < static_cast<size_t>(mask.width) * mask.height) return kSmartRemovalInvalidInput;
  if (mask.x0 < 0 || mask.y0 < 0 || mask.x0 + mask.width > W || mask.y0 + mask.height > H) {
    return kSmartRemovalInvalidInput;
  }
  const RemovalWorkingArea area = removalWorkingArea(W, H, mask, params);
  const int ax0 = area.x0, ay0 = area.y0, aw = area.width, ah = area.height;
  if (aw <= 0 || ah <= 0 || static_cast<int64_t>(aw) * ah > params.maxWorkPixels) return kSmartRemovalTooLarge;
  std::vector<uint8_t> work(static_cast<size_t>(aw) * ah * 4);
  std::vector<uint8_t> hole(static_cast<size_t>(aw) * ah, 0);
  for (int y = 0; y < ah; ++y) {
    uint8_t* row = &work[static_cast<size_t>(y) * aw * 4];
    std::memcpy(row, pixels + static_cast<size_t>(ay0 + y) * bpr + ax0 * 4, static_cast<size_t>(aw) * 4);
    if (swapRedBlue) {
      for (int x = 0; x < aw; ++x) std::swap(row[x * 4], row[x * 4 + 2]);
    }
  }
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      hole[static_cast<size_t>(mask.y0 - ay0 + y) * aw + (mask.x0 - ax0 + x)] =
          mask.bytes[static_cast<size_t>(y) * mask.width + x] ? 1 : 0;
    }
  }
  const int result = inpaintByPatchSearch(work.data(), aw, ah, aw * 4, hole.data(), params);
  if (result != kSmartRemovalFilled) return result;
  for (int y = 0; y < ah; ++y) {
    for (int x = 0; x < aw; ++x) {
      if (!hole[static_cast<size_t>(y) * aw + x]) continue;
      uint8_t* out = pixels + static_cast<size_t>(ay0 + y) * bpr + (ax0 + x) * 4;
      std::memcpy(out, &work[(static_cast<size_t>(y) * aw + x) * 4], 4);
      if (swapRedBlue) std::swap(out[0], out[2]);
    }
  }
  return kSmartRemovalFilled;
}

namespace {

// The ring around a hole: its box, which of its known pixels are flat (no
// edge-adjacent known neighbour far from them) and a coarse colour histogram
// of those flat pixels.
struct RingSurvey {
  int min_x = 0, min_y = 0, max_x = -1, max_y = -1;  // the hole's box
  int rx0 = 0, ry0 = 0, rx1 = -1, ry1 = -1;          // the ring box, inclusive
  int64_t known_count = 0, flat_count = 0;
  int64_t threshold = 0;
  std::vector<uint32_t> bins;
  std::vector<uint8_t> flat;  // per ring-box pixel
  int ringWidth() const { return rx1 - rx0 + 1; }
};

int colourBin(const uint8_t* c) { return (c[2] / 8) * 1024 + (c[1] / 8) * 32 + c[0] / 8; }

bool surveyRing(const uint8_t* pixels, int w, int h, int bpr, const uint8_t* hole, const SmartRemovalParameters& params,
                RingSurvey& s) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!hole[static_cast<size_t>(y) * w + x]) continue;
      if (s.max_x < 0) {
        s.min_x = s.max_x = x;
        s.min_y = s.max_y = y;
      }
      s.min_x = std::min(s.min_x, x);
      s.max_x = std::max(s.max_x, x);
      s.max_y = y;
    }
  }
  if (s.max_x < 0) return false;
  const int e = clampInt(params.ringWidth, 4, 48);
  s.rx0 = std::max(s.min_x - e, 0);
  s.ry0 = std::max(s.min_y - e, 0);
  s.rx1 = std::min(s.max_x + e, w - 1);
  s.ry1 = std::min(s.max_y + e, h - 1);
  const int tolerance = clampInt(params.flatTolerance, 4, 48);
  s.threshold = 3LL * tolerance * tolerance;
  auto px = [&](int x, int y) { return pixels + static_cast<size_t>(y) * bpr + x * 4; };
  auto known = [&](int x, int y) { return hole[static_cast<size_t>(y) * w + x] == 0; };
  s.bins.assign(32768, 0);
  s.flat.assign(static_cast<size_t>(s.ringWidth()) * (s.ry1 - s.ry0 + 1), 0);
  for (int y = s.ry0; y <= s.ry1; ++y) {
    for (int x = s.rx0; x <= s.rx1; ++x) {
      if (!known(x, y)) continue;
      ++s.known_count;
      const uint8_t* c = px(x, y);
      bool flat = true;
      const int nx[4] = {x - 1, x + 1, x, x};
      const int ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4 && flat; ++k) {
        if (nx[k] < s.rx0 || nx[k] > s.rx1 || ny[k] < s.ry0 || ny[k] > s.ry1 || !known(nx[k], ny[k])) continue;
        if (squaredRgbDistance(c, px(nx[k], ny[k])) > s.threshold) flat = false;
      }
      if (flat) {
        ++s.flat_count;
        ++s.bins[colourBin(c)];
        s.flat[static_cast<size_t>(y - s.ry0) * s.ringWidth() + (x - s.rx0)] = 1;
      }
    }
  }
  return true;
}

// The rounded average, per channel, of the known ring pixels in `bin`.
bool averageOfBin(const uint8_t* pixels, int w, int bpr, const uint8_t* hole, const RingSurvey& s, int bin, uint8_t out[4]) {
  uint64_t sum[4] = {0, 0, 0, 0};
  uint64_t n = 0;
  for (int y = s.ry0; y <= s.ry1; ++y) {
    for (int x = s.rx0; x <= s.rx1; ++x) {
      const uint8_t* c = pixels + static_cast<size_t>(y) * bpr + x * 4;
      if (hole[static_cast<size_t>(y) * w + x] || colourBin(c) != bin) continue;
      for (int k = 0; k < 4; ++k) sum[k] += c[k];
      ++n;
    }
  }
  if (n == 0) return false;
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>((sum[k] + n / 2) / n);
  return true;
}

// What a hole pixel sees along one axis direction: the nearest known pixel of
// a background colour, skipping anything else (text) on the way.
struct BorderSample {
  int8_t colour = -1;
  int distance = 0;
  bool atEdge = false;  // nothing but hole up to the picture's edge
  bool found() const { return colour >= 0; }
};

// What one axis (the two samples of a column or of a row) says about a hole pixel.
struct AxisVote {
  int8_t colour = -1;
  int span = 0;         // how far apart the evidence lies
  bool strong = false;  // seen on both sides, or on one side up to the picture's edge
};

AxisVote voteOfAxis(const BorderSample& a, const BorderSample& b) {
  if (a.found() && b.found()) {
    if (a.colour != b.colour) return {};  // a boundary crosses this axis: no say
    return {a.colour, a.distance + b.distance, true};
  }
  const BorderSample& one = a.found() ? a : b;
  if (!one.found()) return {};
  const bool other_at_edge = a.found() ? b.atEdge : a.atEdge;
  return {one.colour, 2 * one.distance, other_at_edge};
}

// The background a hole pixel continues, from its four border samples. A
// colour met on both sides of an axis runs through the hole along that axis
// (a band crossing the box, the plain background around it); a colour met on
// one side only stops at the hole's edge, so it never leaks across the box.
// Text next to the hole can hide a side: the axis then says less, and an axis
// that a boundary crosses says nothing.
int8_t chooseBackground(const BorderSample& up, const BorderSample& down, const BorderSample& left,
                        const BorderSample& right) {
  const AxisVote vertical = voteOfAxis(up, down), horizontal = voteOfAxis(left, right);
  for (const bool strong : {true, false}) {
    const bool v = vertical.colour >= 0 && vertical.strong == strong;
    const bool h = horizontal.colour >= 0 && horizontal.strong == strong;
    if (v && h) return vertical.span <= horizontal.span ? vertical.colour : horizontal.colour;
    if (v) return vertical.colour;
    if (h) return horizontal.colour;
  }
  // Both axes crossed by boundaries (a corner of a band inside the hole): the nearest side.
  const BorderSample* nearest = nullptr;
  for (const BorderSample* sample : {&up, &down, &left, &right}) {
    if (sample->found() && (!nearest || sample->distance < nearest->distance)) nearest = sample;
  }
  return nearest ? nearest->colour : -1;
}

constexpr int kMaxBackgrounds = 3;
constexpr int kBackgroundSharePercent = 10;
constexpr int kMinFlatPercent = 30;
constexpr int kMinSampleRun = 3;

// Whether a second plain colour, a fair share of the flat ring, touches the
// hole: a grey panel whose edge a box beside it reaches into. One colour
// poured over the whole hole would cut a notch of the page into the panel.
bool secondPlainColourMeetsHole(const uint8_t* pixels, int w, int bpr, const uint8_t* hole, const RingSurvey& s,
                                const uint8_t fill[4]) {
  const int rw = s.ringWidth();
  auto isHole = [&](int x, int y) { return hole[static_cast<size_t>(y) * w + x] != 0; };
  for (int y = s.ry0; y <= s.ry1; ++y) {
    for (int x = s.rx0; x <= s.rx1; ++x) {
      if (isHole(x, y) || !s.flat[static_cast<size_t>(y - s.ry0) * rw + (x - s.rx0)]) continue;
      const bool touches = (x > s.rx0 && isHole(x - 1, y)) || (x < s.rx1 && isHole(x + 1, y)) ||
                           (y > s.ry0 && isHole(x, y - 1)) || (y < s.ry1 && isHole(x, y + 1));
      if (!touches) continue;
      const uint8_t* c = pixels + static_cast<size_t>(y) * bpr + x * 4;
      if (squaredRgbDistance(c, fill) <= s.threshold) continue;
      if (static_cast<int64_t>(s.bins[colourBin(c)]) * 100 >= s.flat_count * kBackgroundSharePercent) return true;
    }
  }
  return false;
}

}  // namespace

bool fillFlatBackground(uint8_t* pixels, int w, int h, int bpr, const uint8_t* hole,
                        const SmartRemovalParameters& params) {
  RingSurvey s;
  if (!surveyRing(pixels, w, h, bpr, hole, params, s)) return false;
  if (s.known_count <= 31 || s.flat_count * 100 < s.known_count * 60) return false;
  int dominant = 0;
  for (int i = 1; i < 32768; ++i) {
    if (s.bins[i] > s.bins[dominant]) dominant = i;
  }
  if (static_cast<int64_t>(s.bins[dominant]) * 100 < s.flat_count * clampInt(params.dominancePercent, 55, 95)) return false;
  uint8_t fill[4];
  if (!averageOfBin(pixels, w, bpr, hole, s, dominant, fill)) return false;
  if (secondPlainColourMeetsHole(pixels, w, bpr, hole, s, fill)) return false;
  for (int y = s.min_y; y <= s.max_y; ++y) {
    for (int x = s.min_x; x <= s.max_x; ++x) {
      if (hole[static_cast<size_t>(y) * w + x]) std::memcpy(pixels + static_cast<size_t>(y) * bpr + x * 4, fill, 4);
    }
  }
  return true;
}

bool fillFromSurroundingBackgrounds(uint8_t* pixels, int w, int h, int bpr, const uint8_t* hole,
                                    const SmartRemovalParameters& params) {
  RingSurvey s;
  if (!surveyRing(pixels, w, h, bpr, hole, params, s)) return false;
  if (s.known_count <= 31 || s.flat_count * 100 < s.known_count * kMinFlatPercent) return false;

  // The background colours: the biggest bins of flat ring pixels, each a fair
  // share of them. A gradient or a photo spreads over many small bins and is
  // left to the patch search.
  std::vector<int> seeds;
  for (int i = 0; i < 32768; ++i) {
    if (s.bins[i] > 0 && static_cast<int64_t>(s.bins[i]) * 100 >= s.flat_count * kBackgroundSharePercent) seeds.push_back(i);
  }
  if (seeds.empty()) return false;
  std::stable_sort(seeds.begin(), seeds.end(), [&](int a, int b) { return s.bins[a] > s.bins[b]; });
  // One colour split over two neighbouring bins is one background.
  uint8_t colours[kMaxBackgrounds][4];
  int seed_count = 0;
  for (size_t i = 0; i < seeds.size() && seed_count < kMaxBackgrounds; ++i) {
    if (!averageOfBin(pixels, w, bpr, hole, s, seeds[i], colours[seed_count])) return false;
    bool known_colour = false;
    for (int k = 0; k < seed_count; ++k) known_colour |= squaredRgbDistance(colours[k], colours[seed_count]) <= s.threshold;
    if (!known_colour) ++seed_count;
  }

  // Every known ring pixel near a background colour belongs to it; the flat
  // ones so claimed must be most of the ring.
  const int rw = s.ringWidth(), rh = s.ry1 - s.ry0 + 1;
  std::vector<int8_t> nearest(static_cast<size_t>(rw) * rh, -1);
  int64_t claimed_flat = 0;
  for (int y = s.ry0; y <= s.ry1; ++y) {
    for (int x = s.rx0; x <= s.rx1; ++x) {
      if (hole[static_cast<size_t>(y) * w + x]) continue;
      const uint8_t* c = pixels + static_cast<size_t>(y) * bpr + x * 4;
      int best = -1;
      int64_t best_distance = 0;
      for (int k = 0; k < seed_count; ++k) {
        const int64_t d = squaredRgbDistance(c, colours[k]);
        if (d <= s.threshold && (best < 0 || d < best_distance)) {
          best = k;
          best_distance = d;
        }
      }
      const size_t r = static_cast<size_t>(y - s.ry0) * rw + (x - s.rx0);
      nearest[r] = static_cast<int8_t>(best);
      if (best >= 0 && s.flat[r]) ++claimed_flat;
    }
  }
  if (claimed_flat * 100 < s.flat_count * clampInt(params.dominancePercent, 55, 95)) return false;
  // Only pixels whose neighbours are all background too are sampled: an
  // anti-aliased text edge can be near a bar's grey, but it touches the text.
  std::vector<int8_t> background(nearest.size(), -1);
  for (int y = s.ry0; y <= s.ry1; ++y) {
    for (int x = s.rx0; x <= s.rx1; ++x) {
      const size_t r = static_cast<size_t>(y - s.ry0) * rw + (x - s.rx0);
      if (nearest[r] < 0) continue;
      bool clean = true;
      const int nx[4] = {x - 1, x + 1, x, x};
      const int ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4 && clean; ++k) {
        if (nx[k] < s.rx0 || nx[k] > s.rx1 || ny[k] < s.ry0 || ny[k] > s.ry1) continue;
        if (hole[static_cast<size_t>(ny[k]) * w + nx[k]]) continue;
        clean = nearest[static_cast<size_t>(ny[k] - s.ry0) * rw + (nx[k] - s.rx0)] >= 0;
      }
      if (clean) background[r] = nearest[r];
    }
  }

  // Nearest background pixel from each hole pixel in the four axis directions.
  const int bw = s.max_x - s.min_x + 1, bh = s.max_y - s.min_y + 1;
  std::vector<BorderSample> up(static_cast<size_t>(bw) * bh), down(up.size()), left(up.size()), right(up.size());
  auto isHole = [&](int x, int y) { return hole[static_cast<size_t>(y) * w + x] != 0; };
  auto backgroundAt = [&](int x, int y) { return background[static_cast<size_t>(y - s.ry0) * rw + (x - s.rx0)]; };
  auto sweep = [&](int start_x, int start_y, int dx, int dy, int steps, std::vector<BorderSample>& out) {
    int8_t last = -1, run_colour = -1;
    int last_step = 0, run = 0;
    bool seen_known = false;
    for (int i = 0, x = start_x, y = start_y; i < steps; ++i, x += dx, y += dy) {
      if (!isHole(x, y)) {
        seen_known = true;
        const int8_t here = backgroundAt(x, y);
        run = here >= 0 && here == run_colour ? run + 1 : (here >= 0 ? 1 : 0);
        run_colour = here;
        // A run along the sweep: a one-pixel text edge across it is no background.
        if (run >= kMinSampleRun) {
          last = here;
          last_step = i;
        }
        continue;
      }
      run = 0;
      run_colour = -1;
      BorderSample& sample = out[static_cast<size_t>(y - s.min_y) * bw + (x - s.min_x)];
      if (last >= 0) sample = {last, i - last_step, false};
      // The ring box reaches past the hole unless the hole meets the picture's edge.
      sample.atEdge = !seen_known;
    }
  };
  for (int y = s.min_y; y <= s.max_y; ++y) {
    sweep(s.rx0, y, 1, 0, rw, left);
    sweep(s.rx1, y, -1, 0, rw, right);
  }
  for (int x = s.min_x; x <= s.max_x; ++x) {
    sweep(x, s.ry0, 0, 1, rh, up);
    sweep(x, s.ry1, 0, -1, rh, down);
  }

  std::vector<int8_t> chosen(static_cast<size_t>(bw) * bh, -1);
  for (int y = s.min_y; y <= s.max_y; ++y) {
    for (int x = s.min_x; x <= s.max_x; ++x) {
      if (!isHole(x, y)) continue;
      const size_t i = static_cast<size_t>(y - s.min_y) * bw + (x - s.min_x);
      chosen[i] = chooseBackground(up[i], down[i], left[i], right[i]);
      if (chosen[i] < 0) return false;
    }
  }
  for (int y = s.min_y; y <= s.max_y; ++y) {
    for (int x = s.min_x; x <= s.max_x; ++x) {
      const int8_t k = chosen[static_cast<size_t>(y - s.min_y) * bw + (x - s.min_x)];
      if (k >= 0) std::memcpy(pixels + static_cast<size_t>(y) * bpr + x * 4, colours[k], 4);
    }
  }
  return true;
}

namespace {

// A page of text: the page's colour holds at least this share of the ring...
constexpr int kPageSharePercent = 50;
// ...and the rest is ink: strokes, anti-aliased edges and thin lines, each
// pixel within kInkReach of the page. Only this share of the ring may lie
// deeper (a panel, a picture).
constexpr int kInkReach = 3;
constexpr int kMaxDeepPercent = 2;

}  // namespace

bool fillPageUnderText(uint8_t* pixels, int w, int h, int bpr, const uint8_t* hole,
                       const SmartRemovalParameters& params) {
  RingSurvey s;
  if (!surveyRing(pixels, w, h, bpr, hole, params, s) || s.known_count <= 31) return false;
  const int rw = s.ringWidth(), rh = s.ry1 - s.ry0 + 1;
  auto px = [&](int x, int y) { return pixels + static_cast<size_t>(y) * bpr + x * 4; };
  auto isHole = [&](int x, int y) { return hole[static_cast<size_t>(y) * w + x] != 0; };
  // The page's colour: the commonest of all known ring pixels, ink or not.
  std::vector<uint32_t> bins(32768, 0);
  for (int y = s.ry0; y <= s.ry1; ++y)
    for (int x = s.rx0; x <= s.rx1; ++x)
      if (!isHole(x, y)) ++bins[colourBin(px(x, y))];
  const int dominant = static_cast<int>(std::max_element(bins.begin(), bins.end()) - bins.begin());
  uint8_t page[4];
  if (!averageOfBin(pixels, w, bpr, hole, s, dominant, page)) return false;
  // Which ring pixels show the page, summed over the ring box so that each
  // pixel's neighbourhood is one look-up.
  std::vector<int32_t> pageSums(static_cast<size_t>(rw + 1) * (rh + 1), 0);
  auto sumAt = [&](int x, int y) -> int32_t& { return pageSums[static_cast<size_t>(y) * (rw + 1) + x]; };
  int64_t pageCount = 0;
  for (int y = 0; y < rh; ++y) {
    for (int x = 0; x < rw; ++x) {
      const bool isPage = !isHole(s.rx0 + x, s.ry0 + y) && squaredRgbDistance(px(s.rx0 + x, s.ry0 + y), page) <= s.threshold;
      pageCount += isPage ? 1 : 0;
      sumAt(x + 1, y + 1) = sumAt(x, y + 1) + sumAt(x + 1, y) - sumAt(x, y) + (isPage ? 1 : 0);
    }
  }
  if (pageCount * 100 < s.known_count * kPageSharePercent) return false;
  int64_t deep = 0;
  for (int y = 0; y < rh; ++y) {
    for (int x = 0; x < rw; ++x) {
      if (isHole(s.rx0 + x, s.ry0 + y)) continue;
      const int x0 = std::max(x - kInkReach, 0), y0 = std::max(y - kInkReach, 0);
      const int x1 = std::min(x + kInkReach + 1, rw), y1 = std::min(y + kInkReach + 1, rh);
      if (sumAt(x1, y1) - sumAt(x0, y1) - sumAt(x1, y0) + sumAt(x0, y0) == 0) ++deep;
    }
  }
  if (deep * 100 > s.known_count * kMaxDeepPercent) return false;
  for (int y = s.min_y; y <= s.max_y; ++y)
    for (int x = s.min_x; x <= s.max_x; ++x)
      if (isHole(x, y)) std::memcpy(px(x, y), page, 4);
  return true;
}

namespace {

// How far a line must run straight beside the hole, on each side, to be
// taken for a line (a border, a grid line) rather than a glyph's stroke.
constexpr int kMinLineRun = 32;

// A straight run of hole pixels along a column or a row, and the colours
// just outside its two ends that it is to be continued with.
struct LineCarry {
  int x = 0, y = 0, dx = 0, dy = 0, length = 0;
  uint8_t from[4] = {0, 0, 0, 0}, to[4] = {0, 0, 0, 0};
};

}  // namespace

void continueStraightLines(uint8_t* pixels, int w, int h, int bpr, const uint8_t* hole,
                           const SmartRemovalParameters& params) {
  const int tolerance = clampInt(params.flatTolerance, 4, 48);
  const int64_t threshold = 3LL * tolerance * tolerance;
  auto px = [&](int x, int y) { return pixels + static_cast<size_t>(y) * bpr + x * 4; };
  auto isHole = [&](int x, int y) { return hole[static_cast<size_t>(y) * w + x] != 0; };
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
  // From the pixel outside the hole at (x, y) on, away from it: the same
  // colour for kMinLineRun pixels, or up to the area's edge.
  auto runsStraight = [&](int x, int y, int dx, int dy) {
    const uint8_t* first = px(x, y);
    for (int i = 0; i < kMinLineRun; ++i, x += dx, y += dy) {
      if (!inside(x, y)) return i > 0;
      if (isHole(x, y) || squaredRgbDistance(px(x, y), first) > threshold) return false;
    }
    return true;
  };
  std::vector<LineCarry> carries;
  // Each run of hole pixels along a column (dx 0, dy 1) or a row (dx 1, dy 0).
  auto survey = [&](int lanes, int length, int dx, int dy) {
    for (int lane = 0; lane < lanes; ++lane) {
      for (int i = 0; i < length;) {
        const int x = dx ? i : lane, y = dy ? i : lane;
        if (!isHole(x, y)) {
          ++i;
          continue;
        }
        int run = 0;
        while (i + run < length && isHole(x + dx * run, y + dy * run)) ++run;
        i += run;
        const int bx = x - dx, by = y - dy, ax = x + dx * run, ay = y + dy * run;
        if (!inside(bx, by) || !inside(ax, ay)) continue;
        const uint8_t *before = px(bx, by), *after = px(ax, ay);
        if (squaredRgbDistance(before, after) > threshold) continue;
        // Already the colour filled in at both ends: nothing to continue.
        if (squaredRgbDistance(before, px(x, y)) <= threshold &&
            squaredRgbDistance(after, px(ax - dx, ay - dy)) <= threshold)
          continue;
        if (!runsStraight(bx, by, -dx, -dy) || !runsStraight(ax, ay, dx, dy)) continue;
        LineCarry carry{x, y, dx, dy, run, {}, {}};
        std::memcpy(carry.from, before, 4);
        std::memcpy(carry.to, after, 4);
        carries.push_back(carry);
      }
    }
  };
  survey(w, h, 0, 1);
  survey(h, w, 1, 0);
  for (const LineCarry& c : carries) {
    for (int i = 0; i < c.length; ++i) {
      uint8_t* out = px(c.x + c.dx * i, c.y + c.dy * i);
      const int num = i + 1, den = c.length + 1;
      for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>((c.from[k] * (den - num) + c.to[k] * num + den / 2) / den);
    }
  }
}

int inpaintByPatchSearch(uint8_t* pixels, int w, int h, int bpr, const uint8_t* hole,
                         const SmartRemovalParameters& params) {
  if (h < 1 || w < 1 || !pixels || !hole || bpr < 4 * w) return kSmartRemovalInvalidInput;
  const int64_t total = static_cast<int64_t>(w) * h;
  if (total > params.maxWorkPixels) return kSmartRemovalTooLarge;
  int64_t n = 0;
  for (int64_t i = 0; i < total; ++i) n += hole[i] ? 1 : 0;
  if (n == 0) return kSmartRemovalEmptyHole;
  if (n == total) return kSmartRemovalNoSurroundings;
  if (n > params.maxMaskPixels) return kSmartRemovalTooLarge;
  if (fillFlatBackground(pixels, w, h, bpr, hole, params) || fillPageUnderText(pixels, w, h, bpr, hole, params) ||
      fillFromSurroundingBackgrounds(pixels, w, h, bpr, hole, params)) {
    continueStraightLines(pixels, w, h, bpr, hole, params);
    return kSmartRemovalFilled;
  }

  const int R = std::min(std::max({w, h, 24}), clampInt(params.searchRadius, 12, 256));
  const int step = std::max(R / 4, 1);
  const int p = clampInt(params.patchRadius, 1, 4);
  auto px = [&](int x, int y) { return pixels + static_cast<size_t>(y) * bpr + x * 4; };
  std::vector<uint8_t> known(static_cast<size_t>(total));
  std::vector<uint8_t> queued(static_cast<size_t>(total), 0);
  for (int64_t i = 0; i < total; ++i) known[i] = hole[i] ? 0 : 1;
  static constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
  static constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

  std::vector<int32_t> front;
  front.reserve(static_cast<size_t>(std::min<int64_t>(n, 65536)));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (known[i]) continue;
      for (int k = 0; k < 8; ++k) {
        const int nx = x + kDx[k], ny = y + kDy[k];
        if (nx >= 0 && nx < w && ny >= 0 && ny < h && known[static_cast<size_t>(ny) * w + nx]) {
          front.push_back(static_cast<int32_t>(i));
          queued[i] = 1;
          break;
        }
      }
    }
  }
  if (front.empty()) return kSmartRemovalNoSurroundings;

  int64_t remaining = n;
  std::vector<uint8_t> results;
  while (true) {
    results.assign(front.size() * 4, 0);
    for (size_t f = 0; f < front.size(); ++f) {
      const int x = front[f] % w, y = front[f] / w;
      int64_t best = -1;
      const uint8_t* best_pixel = nullptr;
      for (int qy = std::max(y - R, 0); qy <= std::min(y + R, h - 1); qy += step) {
        for (int qx = std::max(x - R, 0); qx <= std::min(x + R, w - 1); qx += step) {
          if (!known[static_cast<size_t>(qy) * w + qx]) continue;
          int64_t sum = 0, count = 0;
          for (int oy = -p; oy <= p; ++oy) {
            const int py = y + oy, cy = qy + oy;
            if (py < 0 || py >= h || cy < 0 || cy >= h) continue;
            for (int ox = -p; ox <= p; ++ox) {
              const int pxx = x + ox, cx = qx + ox;
              if (pxx < 0 || pxx >= w || cx < 0 || cx >= w) continue;
              if (!known[static_cast<size_t>(py) * w + pxx] || !known[static_cast<size_t>(cy) * w + cx]) continue;
              sum += squaredRgbDistance(px(pxx, py), px(cx, cy));
              ++count;
            }
          }
          if (count == 0) continue;
          const int64_t score = sum / count + (static_cast<int64_t>(qx - x) * (qx - x) + static_cast<int64_t>(qy - y) * (qy - y)) / 8;
          if (best < 0 || score < best) {
            best = score;
            best_pixel = px(qx, qy);
          }
        }
      }
      if (best_pixel) {
        std::memcpy(&results[f * 4], best_pixel, 4);
        continue;
      }
      uint32_t sum[4] = {0, 0, 0, 0};
      uint32_t k_count = 0;
      for (int k = 0; k < 8; ++k) {
        const int nx = x + kDx[k], ny = y + kDy[k];
        if (nx < 0 || nx >= w || ny < 0 || ny >= h || !known[static_cast<size_t>(ny) * w + nx]) continue;
        for (int c = 0; c < 4; ++c) sum[c] += px(nx, ny)[c];
        ++k_count;
      }
      if (k_count == 0) return kSmartRemovalNoSurroundings;
      for (int c = 0; c < 4; ++c) results[f * 4 + c] = static_cast<uint8_t>((sum[c] + k_count / 2) / k_count);
    }
    for (size_t f = 0; f < front.size(); ++f) {
      std::memcpy(px(front[f] % w, front[f] / w), &results[f * 4], 4);
      known[front[f]] = 1;
    }
    remaining -= static_cast<int64_t>(front.size());
    if (remaining <= 0) break;
    std::vector<int32_t> next;
    for (int32_t index : front) {
      const int x = index % w, y = index / w;
      for (int k = 0; k < 8; ++k) {
        const int nx = x + kDx[k], ny = y + kDy[k];
        if (nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
        const size_t ni = static_cast<size_t>(ny) * w + nx;
        if (!hole[ni] || known[ni] || queued[ni]) continue;
        queued[ni] = 1;
        next.push_back(static_cast<int32_t>(ni));
      }
    }
    if (next.empty()) return kSmartRemovalNoSurroundings;
    front.swap(next);
  }

  const int passes = std::min(params.smoothingPasses, 8);
  std::vector<uint8_t> before;
  for (int pass = 0; pass < passes; ++pass) {
    before.resize(static_cast<size_t>(h) * w * 4);
    for (int y = 0; y < h; ++y) std::memcpy(&before[static_cast<size_t>(y) * w * 4], px(0, y), static_cast<size_t>(w) * 4);
    auto bp = [&](int x, int y) { return &before[(static_cast<size_t>(y) * w + x) * 4]; };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!hole[static_cast<size_t>(y) * w + x]) continue;
        uint32_t sum[4];
        for (int c = 0; c < 4; ++c) sum[c] = 4u * bp(x, y)[c];
        uint32_t d = 4;
        const int nx[4] = {x - 1, x + 1, x, x};
        const int ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h) continue;
          for (int c = 0; c < 4; ++c) sum[c] += bp(nx[k], ny[k])[c];
          ++d;
        }
        for (int c = 0; c < 4; ++c) px(x, y)[c] = static_cast<uint8_t>((sum[c] + d / 2) / d);
      }
    }
  }
  return kSmartRemovalFilled;
}

}  // namespace vex::annotation
