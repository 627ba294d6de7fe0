/*
 * Describes the device frames drawn around a screenshot: their stored identifiers, display names
 * and pixel geometry, plus the rounded outline path. A style is a plain number that indexes both
 * tables and selects a case in the geometry switch, so the tables, the range checks and the switch
 * must keep the same numbering. The functions depend on their arguments and constant tables alone
 * and can be called in any order.
 */
#include "capture/output/device_shell.h"

#include <algorithm>
#include <cmath>

namespace vex::capture {

namespace {

// The position is the style number. From 1 to 16, odd entries are silver and even ones dark, which
// isDarkShell relies on.
constexpr std::string_view kIdentifiers[kShellStyleCount] = {
    "shell-none",
    "shell-iphone-silver",
    "shell-iphone-dark",
    "shell-android-phone-silver",
    "shell-android-phone-dark",
    "shell-notch-phone-silver",
    "shell-notch-phone-dark",
    "shell-ipad-silver",
    "shell-ipad-dark",
    "shell-android-tablet-silver",
    "shell-android-tablet-dark",
    "shell-notch-tablet-silver",
    "shell-notch-tablet-dark",
    "shell-mac-silver",
    "shell-mac-dark",
    "shell-windows-silver",
    "shell-windows-dark",
    "shell-rounded-card",
};

constexpr std::string_view kNames[kShellStyleCount] = {
    "无壳",          "iPhone 银",      "iPhone 深",      "Android 手机银", "Android 手机深", "刘海iPhone银",
    "刘海iPhone深",  "iPad 银",        "iPad 深",        "Android 平板银", "Android 平板深", "刘海平板银",
    "刘海平板深",    "macOS 银",       "macOS 深",       "Windows 银",     "Windows 深",     "圆角卡片",
};

// Halves away from zero, as the frame sizes are defined.
int32_t rounded(double v) { return static_cast<int32_t>(std::round(v)); }

}  // namespace

std::string_view shellStyleIdentifier(int64_t style) {
  return style >= 0 && style < kShellStyleCount ? kIdentifiers[style] : std::string_view();
}

// Gives back the index that shellStyleIdentifier accepts, so "shell-ipad-dark" becomes 8; an
// unknown identifier gives none.
std::optional<int64_t> shellStyleForIdentifier(std::string_view identifier) {
  for (int64_t i = 0; i < kShellStyleCount; ++i)
    if (kIdentifiers[i] == identifier) return i;
  return std::nullopt;
}

std::string_view shellStyleName(int64_t style) {
  return style >= 0 && style < kShellStyleCount ? kNames[style] : std::string_view();
}

bool isPhoneShell(int64_t style) { return style >= 1 && style <= 6; }
bool isTabletShell(int64_t style) { return style >= 7 && style <= 12; }
bool isDarkShell(int64_t style) { return style >= 2 && style <= 16 && style % 2 == 0; }

// Sizes the frame from the image. Style 1 with an image 1170 wide gets a screen 2535 high, sides
// of 53, a top of 164 and a bottom of 105, so the outer size is 1276 by 2804. Phone styles ignore
// the image height.
ShellGeometry shellFrameGeometry(int64_t style, int64_t imageWidth, int64_t imageHeight) {
  // Raising both sides to at least 1 keeps the W / H below from dividing by zero.
  const double W = double(std::max<int64_t>(imageWidth, 1)), H = double(std::max<int64_t>(imageHeight, 1));
  double screenW = W, screenH = H, side = 0, top = 0, bottom = 0;
  // Grows one side until the screen has the wanted ratio, so the image always fits unscaled. At
  // 4:3, 1600x900 becomes 1600x1200, and 1000x1000 becomes about 1333x1000.
  auto box = [&](double ratio) {
    if (W / H > ratio) {
      screenW = W;
      screenH = W / ratio;
    } else {
      screenW = H * ratio;
      screenH = H;
    }
  };
  switch (style) {
    case 1: case 2:
      screenH = W / 0.46153846153846156;
      side = std::max(0.045 * W, 14.0), top = 0.14 * W, bottom = std::max(0.09 * W, 10.0);
      break;
    case 3: case 4:
      screenH = W / 0.46153846153846156;
      side = std::max(0.042 * W, 14.0), top = 0.07 * W, bottom = std::max(0.055 * W, 10.0);
      break;
    case 5: case 6:
      screenH = W / 0.46153846153846156;
      side = std::max(0.045 * W, 14.0), top = 0.12 * W, bottom = std::max(0.09 * W, 10.0);
      break;
    case 7: case 8:
      box(4.0 / 3.0);
      side = top = bottom = std::max(0.055 * H, 18.0);
      break;
    case 9: case 10:
      box(1.6);
      side = top = bottom = std::max(0.05 * H, 16.0);
      break;
    case 11: case 12:
      box(1.5);
      side = bottom = std::max(0.04 * H, 14.0);
      top = std::max(0.05 * H, 16.0);
      break;
    // Window frames and the card use fixed pixels that do not scale: 1000x600 in style 13 gives
    // 1002x631.
    case 13: case 14: side = 1, top = 30, bottom = 1; break;
    case 15: case 16: side = 1, top = 34, bottom = 1; break;
    case 17: side = 20, top = 20, bottom = 24; break;
    default: break;
  }
  ShellGeometry g;
  g.screenWidth = std::max(rounded(screenW), 1);
  g.screenHeight = std::max(rounded(screenH), 1);
  g.screenX = std::max(rounded(side), 0);
  g.screenY = std::max(rounded(top), 0);
  const int32_t bottomBezel = std::max(rounded(bottom), 0);
  // Style 0 and unknown numbers get no frame: the outer size equals the image and the screen
  // starts at 0, 0.
  if (style < 1 || style >= kShellStyleCount) {
    g.outerWidth = int32_t(W);
    g.outerHeight = int32_t(H);
    return g;
  }
  g.outerWidth = g.screenWidth + 2 * g.screenX;
  g.outerHeight = g.screenY + g.screenHeight + bottomBezel;
  // Keeps at least one pixel of frame right of and below the screen, even if a bezel rounds to 0.
  if (g.outerWidth <= g.screenX + g.screenWidth) g.outerWidth = g.screenX + g.screenWidth + 1;
  if (g.outerHeight <= g.screenY + g.screenHeight) g.outerHeight = g.screenY + g.screenHeight + 1;
  return g;
}

QPainterPath roundedRectPath(const QRectF& rect, double radius) {
  // A radius above half the shorter side would make the corners overlap: 30 on a 100x40 rectangle
  // becomes 20.
  const double r = std::max(0.0, std::min(radius, std::min(rect.width(), rect.height()) / 2));
  QPainterPath path;
  path.moveTo(rect.left() + r, rect.top());
  // Qt counts angles counterclockwise, so each sweep of -90 turns clockwise; arcTo also draws the
  // straight edge from the previous corner.
  path.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
  path.arcTo(QRectF(rect.right() - 2 * r, rect.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
  path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
  path.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
  path.closeSubpath();
  return path;
}

}  // namespace vex::capture
