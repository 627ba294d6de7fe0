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

bool fillFlatBackground(uint8_t* pixels, int w, int h, int bpr, const uint8_t* hole,
                        const SmartRemovalParameters& params) {
  int min_x = w, min_y = h, max_x = -1, max_y = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!hole[static_cast<size_t>(y) * w + x]) continue;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  if (max_x < 0) return false;
  const int e = clampInt(params.ringWidth, 4, 48);
  const int rx0 = std::max(min_x - e, 0), ry0 = std::max(min_y - e, 0);
  const int rx1 = std::min(max_x + e, w - 1), ry1 = std::min(max_y + e, h - 1);
  const int tolerance = clampInt(params.flatTolerance, 4, 48);
  const int64_t threshold = 3LL * tolerance * tolerance;
  auto px = [&](int x, int y) { return pixels + static_cast<size_t>(y) * bpr + x * 4; };
  auto known = [&](int x, int y) { return hole[static_cast<size_t>(y) * w + x] == 0; };
  std::vector<uint32_t> bins(32768, 0);
  auto bin_of = [](const uint8_t* c) { return (c[2] / 8) * 1024 + (c[1] / 8) * 32 + c[0] / 8; };
  int64_t known_count = 0, flat_count = 0;
  for (int y = ry0; y <= ry1; ++y) {
    for (int x = rx0; x <= rx1; ++x) {
      if (!known(x, y)) continue;
      ++known_count;
      const uint8_t* c = px(x, y);
      bool flat = true;
      const int nx[4] = {x - 1, x + 1, x, x};
      const int ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4 && flat; ++k) {
        if (nx[k] < rx0 || nx[k] > rx1 || ny[k] < ry0 || ny[k] > ry1 || !known(nx[k], ny[k])) continue;
        if (squaredRgbDistance(c, px(nx[k], ny[k])) > threshold) flat = false;
      }
      if (flat) {
        ++flat_count;
        ++bins[bin_of(c)];
      }
    }
  }
  if (known_count <= 31 || flat_count * 100 < known_count * 60) return false;
  int dominant = 0;
  for (int i = 1; i < 32768; ++i) {
    if (bins[i] > bins[dominant]) dominant = i;
  }
  if (static_cast<int64_t>(bins[dominant]) * 100 < flat_count * clampInt(params.dominancePercent, 55, 95)) return false;
  uint64_t sum[4] = {0, 0, 0, 0};
  uint64_t n = 0;
  for (int y = ry0; y <= ry1; ++y) {
    for (int x = rx0; x <= rx1; ++x) {
      if (!known(x, y) || bin_of(px(x, y)) != dominant) continue;
      for (int c = 0; c < 4; ++c) sum[c] += px(x, y)[c];
      ++n;
    }
  }
  if (n == 0) return false;
  uint8_t fill[4];
  for (int c = 0; c < 4; ++c) fill[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
  for (int y = min_y; y <= max_y; ++y) {
    for (int x = min_x; x <= max_x; ++x) {
      if (!known(x, y)) std::memcpy(px(x, y), fill, 4);
    }
  }
  return true;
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
  if (fillFlatBackground(pixels, w, h, bpr, hole, params)) return kSmartRemovalFilled;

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
