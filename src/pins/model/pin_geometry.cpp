/*
 * Does the arithmetic for pin windows: converting between frame and content, keeping frames on
 * screen, zooming, resizing, thumbnails, the scale badge and the image memory budget. The
 * functions hold no state; a running value such as the budget total is passed in and the new one
 * returned. For wheel zoom, wheelZoomFactor turns a delta into the factor that
 * wheelZoomTargetFrame takes, and zoomAnimationStep moves a frame towards a target. Take care with
 * the direction of y: frames and screen rectangles have y up, while resizedContentRect and the
 * thumbnail functions measure it downward.
 */
#include "pins/model/pin_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vex::pins {

namespace {

bool finite(double v) { return std::isfinite(v); }

// Unlike std::clamp this is defined when lo exceeds hi: lo wins. NaN also comes out as lo.
double clampValue(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// 2.5 gives 3 and -2.5 gives -3. NaN and infinities give 0, as they have no integer value to
// convert to.
int64_t roundHalfAwayFromZero(double value) {
  if (!finite(value)) return 0;
  return static_cast<int64_t>(std::llround(value));
}

// The exact inverse of pinFrameForContentRect, so the two must change together. A frame smaller
// than its margins gives a negative size here; logicalContentSizeForFrame stops at 1 instead.
PinRect pinContentRectForFrame(const PinRect& f) {
  return {f.x + kPinWindowMargin, f.y + kPinWindowMargin, f.width - 2 * kPinWindowMargin,
          f.height - 2 * kPinWindowMargin};
}

PinRect pinFrameForContentRect(const PinRect& c) {
  return {c.x - kPinWindowMargin, c.y - kPinWindowMargin, c.width + 2 * kPinWindowMargin,
          c.height + 2 * kPinWindowMargin};
}

PinSize logicalContentSizeForFrame(const PinRect& f) {
  return {std::max(f.width - 2 * kPinWindowMargin, 1.0), std::max(f.height - 2 * kPinWindowMargin, 1.0)};
}

PinRect clampFrameToVisibleFrame(const PinRect& frame, const PinRect& visible) {
  const PinRect v{visible.x + kPinScreenInset, visible.y + kPinScreenInset, visible.width - 2 * kPinScreenInset,
                  visible.height - 2 * kPinScreenInset};
  PinRect r = frame;
  // The size is limited before the position because the position limits use it: once r is no wider
  // than v, the largest allowed x is not below v.x. Width and height are cut separately, so the
  // aspect may change.
  r.width = std::min(r.width, v.width);
  r.height = std::min(r.height, v.height);
  r.x = std::max(v.x, std::min(r.x, v.maxX() - r.width));
  r.y = std::max(v.y, std::min(r.y, v.maxY() - r.height));
  return r;
}

// At scale 2, 10.3 becomes 20.6 pixels, rounds to 21 and returns as 10.5. An unusable scale counts
// as 1.
PinRect pixelAlignedFrame(const PinRect& f, double scale) {
  if (!(scale > 0) || !finite(scale)) scale = 1;
  auto align = [scale](double v) { return static_cast<double>(roundHalfAwayFromZero(v * scale)) / scale; };
  return {align(f.x), align(f.y), align(f.width), align(f.height)};
}

PinDisplaySizes pinDisplaySizes(double pixelWidth, double pixelHeight, double backingScale, const PinSize& visible) {
  double s = backingScale;
  // Written as a negated comparison so that NaN also falls back to 1.
  if (!(s >= 0.5) || !finite(s)) s = 1;
  PinDisplaySizes out;
  out.natural = {std::max(pixelWidth / s, 1.0), std::max(pixelHeight / s, 1.0)};
  const double roomW = std::max(visible.width - 52, 1.0), roomH = std::max(visible.height - 52, 1.0);
  // Only shrinks, since 1.0 is among the candidates. An image of 4000 x 2000 pixels at scale 2 is
  // naturally 2000 x 1000; with 1052 x 1052 visible the room is 1000 each way, fit is 0.5 and the
  // display size is 1000 x 500.
  const double fit = std::min({roomW / out.natural.width, roomH / out.natural.height, 1.0});
  out.display = {std::max(out.natural.width * fit, 1.0), std::max(out.natural.height * fit, 1.0)};
  return out;
}

PinGlowRadii pinGlowRadii(const PinSize& display, const PinSize& requested) {
  double r = 1;
  if (display.width > 0 && display.height > 0 && requested.width > 0 && requested.height > 0) {
    r = std::min({display.width / requested.width, display.height / requested.height, 1.0});
  }
  if (!(r > 0 && r <= 1)) return {};
  const double m = std::max(r, 0.4);
  return {10 * m, 6 * m};
}

// Centres the content on the requested rectangle, then adds the margin before clamping, so that
// the whole window and not just its image ends up inside the visible frame.
PinRect initialPinFrame(const PinSize& display, const PinRect& requested, const PinRect& visibleFrame) {
  const PinRect content{requested.midX() - display.width / 2, requested.midY() - display.height / 2, display.width,
                        display.height};
  return clampFrameToVisibleFrame(pinFrameForContentRect(content), visibleFrame);
}

PinSize scaleSizeWithMinimum(const PinSize& size, double factor, double minimumWidth, double minimumHeight) {
  if (!(finite(size.width) && finite(size.height) && size.width > 0 && size.height > 0 && finite(factor) &&
        factor > 0))
    return size;
  // A minimum raises the common factor and not a single side, which keeps the aspect. For 200 x 50
  // with factor 0.5 and minimums of 40, the height needs 0.8, giving 160 x 40. A size already
  // below a minimum therefore grows even when zooming out.
  if (minimumWidth > 0) factor = std::max(factor, minimumWidth / size.width);
  if (minimumHeight > 0) factor = std::max(factor, minimumHeight / size.height);
  return {size.width * factor, size.height * factor};
}

// The factor is 1.05 to the power of the delta, with precise deltas counting an eighth. A delta of
// 1 gives 1.05, while 2 would give 1.1025 and is held at 1.06. A delta that is not finite gives 1,
// no zoom.
double wheelZoomFactor(double delta, bool precise) {
  const double c = precise ? delta * 0.125 : delta;
  double factor = 1;
  if (finite(c)) factor = std::exp(clampValue(c, -8, 8) * std::log(1.05));
  return clampValue(factor, 0.94, 1.06);
}

// Scales the content and adds the fixed 20 points afterwards, so the border does not zoom with it.
// The result shares the centre of base; the base size matters only when logical is unusable.
PinRect wheelZoomTargetFrame(const PinRect& base, const PinSize& logical, double factor) {
  PinSize content = logical;
  if (!(content.width > 0 && content.height > 0)) {
    content = {std::max(base.width - 20, 20.0), std::max(base.height - 20, 20.0)};
  }
  const PinSize scaled = scaleSizeWithMinimum(content, factor, kPinMinimumContentSide, kPinMinimumContentSide);
  const double w = scaled.width + 20, h = scaled.height + 20;
  return {base.midX() - w / 2, base.midY() - h / 2, w, h};
}

// Each unit of delta changes the alpha by 0.05. The lower limit of 0.1 keeps the pin from
// vanishing.
double wheelAdjustedAlpha(double alpha, double delta) { return clampValue(alpha + delta * 0.05, 0.1, 1.0); }

// The radius ends at half the shorter side, 50 for an image of 200 x 100.
double wheelAdjustedCornerRadius(double radius, double delta, const PinSize& image) {
  return clampValue(radius + delta * 0.5, 0, std::max(std::min(image.width, image.height) / 2, 0.0));
}

// The share of the remaining way to cover in dt seconds: about 0.26 for a sixtieth of a second.
// Capping dt at 0.05 holds the share to about 0.6, so a stalled frame does not turn into a jump.
double zoomAnimationShare(double dt) {
  if (!(dt > 0)) return 0;
  return 1 - std::exp(-std::min(dt, 0.05) / 0.055);
}

// Each step covers a share of what is left, so the target is approached but not met exactly;
// frameIsCloseToFrame supplies a tolerance for that.
PinRect zoomAnimationStep(const PinRect& c, const PinRect& t, double dt) {
  const double k = zoomAnimationShare(dt);
  return {c.x + (t.x - c.x) * k, c.y + (t.y - c.y) * k, c.width + (t.width - c.width) * k,
          c.height + (t.height - c.height) * k};
}

bool frameIsCloseToFrame(const PinRect& a, const PinRect& b) {
  return std::abs(a.x - b.x) <= 0.15 && std::abs(a.y - b.y) <= 0.15 && std::abs(a.width - b.width) <= 0.15 &&
         std::abs(a.height - b.height) <= 0.15;
}

double zoomAnimationInterval(double rate) {
  // Rates under 61 or not finite count as 60, and faster ones are capped: 144 gives an interval of
  // 1/120.
  const double hz = (finite(rate) && rate >= 61) ? std::min(rate, 120.0) : 60.0;
  return 1.0 / hz;
}

bool isQuarterTurnRotation(double degrees) {
  if (!finite(degrees)) return false;
  // Rounds to the nearest quarter turn and tests for an odd count. The comparison is with 0
  // because -90 gives -1, whose remainder is -1 and not 1.
  return (std::llround(degrees / 90.0) % 2) != 0;
}

int64_t snapshotRotationDegrees(double degrees) {
  // Rounding comes before the remainder, so 359.6 becomes 360 and then 0. The remainder keeps the
  // sign, so -90 needs the added 360 to become 270.
  int64_t r = roundHalfAwayFromZero(degrees) % 360;
  if (r < 0) r += 360;
  return r;
}

uint32_t resizeHandleAtPoint(double x, double y, double w, double h) {
  if (!(finite(x) && finite(y) && finite(w) && finite(h)) || w <= 0 || h <= 0) return 0;
  // Turns y, measured upward, into the distance from the top edge, which the top and bottom tests
  // below use.
  const double d = h - y;
  if (!(x >= 0 && x < w && d >= 0 && d < h)) return 0;
  uint32_t bits = 0;
  // The bits are 1 left, 2 top, 4 right and 8 bottom, so the top left corner gives 3. In a pin
  // narrower than two bands the left band wins, as does the top band in a low one; opposite bits
  // are never set together.
  if (x <= kPinResizeBand) {
    bits |= 1;
  } else if (x >= w - kPinResizeBand) {
    bits |= 4;
  }
  if (d <= kPinResizeBand) {
    bits |= 2;
  } else if (d >= h - kPinResizeBand) {
    bits |= 8;
  }
  return bits;
}

PinLayout resizedContentRect(const PinLayout& s, uint32_t handle, bool keepAspect, double dx, double dy,
                             double minimumWidth, double minimumHeight) {
  // At least 1 on each side, so dragging an edge past the opposite one stops there instead of
  // turning the rectangle inside out.
  minimumWidth = std::max(minimumWidth, 1.0);
  minimumHeight = std::max(minimumHeight, 1.0);
  if (handle == 0 || !(finite(s.x) && finite(s.y) && finite(s.width) && finite(s.height) && finite(dx) &&
                       finite(dy)) ||
      s.width <= 0 || s.height <= 0)
    return s;
  const bool left = handle & 1, top = handle & 2, right = handle & 4, bottom = handle & 8;
  const bool horizontal = left || right, vertical = top || bottom;
  // A left edge moved by a positive dx narrows the rectangle, a right edge widens it. With y
  // downward here, the top edge works the same way. An axis without a handle keeps its size.
  const double nw = left ? s.width - dx : right ? s.width + dx : s.width;
  const double nh = top ? s.height - dy : bottom ? s.height + dy : s.height;
  double W, H;
  if (keepAspect) {
    const double kw = nw / s.width, kh = nh / s.height;
    double k;
    if (horizontal && !vertical) {
      k = kw;
    } else if (vertical && !horizontal) {
      k = kh;
    } else {
      // At a corner the axis with the larger relative change leads. For 200 x 100 dragged by 20
      // and 30, the factors are 1.1 and 1.3, so the result is 260 x 130.
      k = std::abs(kh - 1) > std::abs(kw - 1) ? kh : kw;
    }
    // The minimums raise the shared factor, because limiting W or H afterwards would spoil the
    // aspect.
    k = std::max({k, minimumWidth / s.width, minimumHeight / s.height});
    W = s.width * k;
    H = s.height * k;
  } else {
    W = std::max(nw, minimumWidth);
    H = std::max(nh, minimumHeight);
  }
  PinLayout r{s.x, s.y, W, H};
  // The position follows from the final size, so the opposite edge holds still even when a minimum
  // applied. An axis without a handle that changed through the aspect grows about its centre: at y
  // 0, a height going from 100 to 120 gives y -10.
  if (left) {
    r.x = s.x + s.width - W;
  } else if (!right && W != s.width) {
    r.x = s.x + (s.width - W) / 2;
  }
  if (top) {
    r.y = s.y + s.height - H;
  } else if (!bottom && H != s.height) {
    r.y = s.y + (s.height - H) / 2;
  }
  return r;
}

// Averages the two side ratios: 100 x 100 to 200 x 100 gives 1.5. Unusable sizes give 1, meaning
// no change.
double meanScaleFactor(const PinSize& a, const PinSize& b) {
  if (!(finite(a.width) && finite(a.height) && finite(b.width) && finite(b.height)) || a.width <= 0 ||
      a.height <= 0 || b.width <= 0 || b.height <= 0)
    return 1;
  return (b.width / a.width + b.height / a.height) / 2;
}

ThumbnailPlacement thumbnailPlacement(double ipx, double ipy, int64_t pixelWidth, int64_t pixelHeight,
                                      const PinPoint& screen) {
  const int64_t W = std::max<int64_t>(pixelWidth, 1), H = std::max<int64_t>(pixelHeight, 1);
  const int64_t cw = std::min<int64_t>(W, kThumbnailSide), ch = std::min<int64_t>(H, kThumbnailSide);
  const int64_t ix = roundHalfAwayFromZero(ipx), iy = roundHalfAwayFromZero(ipy);
  // Centres the crop on the point and slides it back inside the image near an edge. The sides are
  // at least 1 and the crop never exceeds the image, so the clamp limits stay in order.
  const int64_t x0 = std::clamp<int64_t>(ix - cw / 2, 0, W - cw);
  const int64_t y0 = std::clamp<int64_t>(iy - ch / 2, 0, H - ch);
  // Where the point lies within the crop after sliding; subtracting this below puts that pixel at
  // the given screen position.
  const int64_t dx = std::clamp<int64_t>(ix - x0, 0, cw - 1), dy = std::clamp<int64_t>(iy - y0, 0, ch - 1);
  ThumbnailPlacement p;
  p.crop = {double(x0), double(y0), double(cw), double(ch)};
  p.frame = {screen.x - std::floor((96.0 - double(cw)) / 2) - double(dx), screen.y - 24 - double(dy), 96,
             double(ch) + 34};
  return p;
}

// The left inset must agree with the one in thumbnailPlacement: an image 40 wide gives (76 - 40 +
// 20) / 2 = 28, and there (96 - 40) / 2 = 28 as well. The 24 above the image matches too.
PinRect thumbnailImageRect(const PinSize& logical) {
  const int64_t lw = static_cast<int64_t>(logical.width), lh = static_cast<int64_t>(logical.height);
  const int64_t cw = std::max<int64_t>(lw, 1), ch = std::max<int64_t>(lh, 1), ref = std::max<int64_t>(lw, 76);
  return {double((ref - cw + 20) / 2), 24, double(cw), double(ch)};
}

std::string thumbnailDefaultName(double unixMilliseconds) {
  // Times before the epoch and values that are not finite become 0.
  const long long ms = std::max<long long>(0, roundHalfAwayFromZero(unixMilliseconds));
  char text[64];
  std::snprintf(text, sizeof text, "vexmora_%dx%d_%lld", kThumbnailSide, kThumbnailSide, ms);
  return text;
}

std::string scaleBadgeText(int64_t percent) {
  if (percent >= 1000) return "999%+";
  return std::to_string(percent) + "%";
}

ScaleBadgeLook scaleBadgeLook(const PinSize& layer, const PinSize& original, const PinSize& logical,
                              bool quarterTurn, bool proportionalForm, const PinSize& view) {
  double px = layer.width / original.width * 100, py = layer.height / original.height * 100;
  // A zero original side makes the division infinite or NaN; such an axis reads as 100 %.
  if (!finite(px)) px = 100;
  if (!finite(py)) py = 100;
  const int64_t a = roundHalfAwayFromZero(px);
  int64_t b = roundHalfAwayFromZero(py);
  // When the logical size has the proportions of the original, swapped for a quarter turn, one
  // percentage is enough. Otherwise 50.4 and 50.6 would round apart and show as "50% × 51%".
  if (proportionalForm) {
    double nw = original.width, nh = original.height;
    if (quarterTurn) std::swap(nw, nh);
    const double lw = logical.width, lh = logical.height;
    if (finite(nw) && finite(nh) && finite(lw) && finite(lh) && nw > 0 && nh > 0 && lw >= 0 && lh >= 0) {
      const double rw = lw / nw, rh = lh / nh;
      if (std::abs(rw - rh) <= std::max({std::abs(rw), std::abs(rh), 1.0}) * 1e-9) b = a;
    }
  }
  ScaleBadgeLook look;
  look.text = a == b ? scaleBadgeText(a) : scaleBadgeText(a) + " × " + scaleBadgeText(b);
  const double inset = (view.width >= 72 && view.height >= 72) ? 18 : 5;
  // Length in characters, as the badge's width rule counts them.
  int64_t characters = 0;
  // Skips UTF-8 continuation bytes, so "×" counts once although it takes two bytes.
  for (unsigned char c : look.text) characters += (c & 0xC0) != 0x80;
  // "50% × 75%" has 9 characters and asks for 44 + 7 * 5 = 79. The width never passes 112 or the
  // room in the view, though that room counts as at least 30.
  const double width = std::min({std::max(view.width - 2 * inset, 30.0),
                                 44 + 7 * double(std::max<int64_t>(characters - 4, 0)), 112.0});
  look.size = {width, clampValue(view.height - 2 * inset, 17, 22)};
  look.fontSize = width < 34 ? 9.5 : 11;
  return look;
}

bool scaleBadgeVisible(bool animatingOrResizing, const PinSize& view) {
  return animatingOrResizing && view.width >= 24 && view.height >= 24;
}

bool pinnedImageBudgetAllows(uint64_t total, uint64_t bytes) {
  // Without this test the subtraction below would wrap round for a total over the budget.
  // Comparing with the remainder also avoids overflow in total + bytes; filling the budget exactly
  // is allowed.
  if (total > kPinnedImageBudgetBytes) return false;
  return bytes <= kPinnedImageBudgetBytes - total;
}

std::optional<uint64_t> pinnedImageBytes(int64_t pixelWidth, int64_t pixelHeight, int64_t bytesPerLine) {
  if (pixelWidth < 1 || pixelWidth >= (int64_t(1) << 62) || pixelHeight == 0 || pixelHeight < 0) return std::nullopt;
  // Four bytes per pixel serve only to reject sizes beyond 64 bits. Since the width is below 2^62,
  // the product fits in 128 bits.
  const unsigned __int128 full = static_cast<unsigned __int128>(pixelWidth) * 4u * static_cast<uint64_t>(pixelHeight);
  if (full > UINT64_MAX) return std::nullopt;
  // The result uses the real line length: 50 lines of 448 bytes make 22400, even if the pixels
  // alone need fewer. A negative line length counts as 0.
  const unsigned __int128 bytes = static_cast<unsigned __int128>(std::max<int64_t>(bytesPerLine, 0)) *
                                  static_cast<uint64_t>(pixelHeight);
  if (bytes > UINT64_MAX) return std::nullopt;
  return static_cast<uint64_t>(bytes);
}

PinRect fitEditingGeometry(const PinRect& r, const PinRect& v, const PinSize& logical, double m) {
  const double values[] = {r.x, r.y, r.width, r.height, v.x, v.y, v.width, v.height, logical.width, logical.height, m};
  for (double value : values)
    if (!std::isfinite(value)) return r;
  if (!(r.width > 0 && r.height > 0 && v.width > 0 && v.height > 0 && logical.width > 0 && logical.height > 0 &&
        m >= 0))
    return r;
  const double aw = v.width - 2 * m, ah = v.height - 2 * m;
  if (aw < 1 || ah < 1) return r;
  // Fits the width first, then lowers the scale if the height is still too large. For 800 x 800 in
  // 400 x 200, 0.5 leaves a height of 400, so s becomes 0.25. It never exceeds 1.
  double s = aw < logical.width ? aw / logical.width : 1;
  if (ah < s * logical.height) s = ah / logical.height;
  const double w = s * logical.width, h = s * logical.height;
  double x = r.midX() - w / 2, y = r.midY() - h / 2;
  // The rectangle stays centred on r unless that would cross the margin; then it moves just far
  // enough.
  x = std::max(v.x + m, std::min(x, v.maxX() - m - w));
  y = std::max(v.y + m, std::min(y, v.maxY() - m - h));
  return {x, y, w, h};
}

// Lines the toolbar up with the right edge of c, 10 points below it. If there is no room below, it
// rises to v.y and may cover c. The outer minimum decides last, so a toolbar wider than v sticks
// out on the left.
PinPoint editingToolbarOrigin(const PinRect& c, const PinRect& v, double tw, double th) {
  return {std::min(v.maxX() - tw, std::max(v.x, c.maxX() - tw)), std::min(v.maxY() - th, std::max(v.y, c.y - th - 10))};
}

std::optional<uint64_t> budgetTotalAfterReplacing(uint64_t total, uint64_t oldBytes, bool oldCounted,
                                                  uint64_t newBytes) {
  // The replaced image's bytes come off first, so a swap is judged by what remains: total 900, old
  // 300 and new 200 give 800. If the old bytes were not counted, or exceed the total, nothing is
  // subtracted, which also prevents wrapping below zero.
  const uint64_t others = oldCounted && total >= oldBytes ? total - oldBytes : total;
  if (others > kPinnedImageBudgetBytes || newBytes > kPinnedImageBudgetBytes - others) return std::nullopt;
  return others + newBytes;
}

}  // namespace vex::pins
