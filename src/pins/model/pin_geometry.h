#pragma once
// The numbers of a pin window: where a new pin goes and how big it is, how a
// frame is kept on the screen and on device pixels, the wheel's zoom step and
// the zoom animation's approach, the edge bands that resize, the thumbnail's
// crop and frame, the scale badge, and the pinned-image budget. Plain values
// in global screen points (y up), no Qt, so every rule is tested without a
// display.

#include <cstdint>
#include <optional>
#include <string>

namespace vex::pins {

struct PinPoint {
  double x = 0, y = 0;
};
struct PinSize {
  double width = 0, height = 0;
  bool operator==(const PinSize&) const = default;
};
struct PinRect {
  double x = 0, y = 0, width = 0, height = 0;
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  bool operator==(const PinRect&) const = default;
};

// The window is the content outset by this on every side.
inline constexpr double kPinWindowMargin = 10;
inline constexpr double kPinScreenInset = 16;
inline constexpr double kPinMinimumContentSide = 20;
inline constexpr double kPinResizeBand = 15;
inline constexpr uint64_t kPinnedImageBudgetBytes = 268435456;  // 256 MiB
inline constexpr int kThumbnailSide = 52;

// Content rectangle <-> window frame (outside thumbnail mode).
PinRect pinContentRectForFrame(const PinRect& frame);
PinRect pinFrameForContentRect(const PinRect& content);
// (max(width - 20, 1), max(height - 20, 1)).
PinSize logicalContentSizeForFrame(const PinRect& frame);

// Keeps a frame at least 16 pt inside a visible frame, shrinking it when it is larger.
PinRect clampFrameToVisibleFrame(const PinRect& frame, const PinRect& visibleFrame);
// Each coordinate to whole device pixels (halves away from zero); a scale of 0 or less counts as 1.
PinRect pixelAlignedFrame(const PinRect& frame, double scale);

// The size a new pin shows an image at: its natural size (pixels over the
// backing scale) fitted into the visible frame less the margins, never enlarged.
struct PinDisplaySizes {
  PinSize natural;
  PinSize display;
};
PinDisplaySizes pinDisplaySizes(double pixelWidth, double pixelHeight, double backingScale,
                                const PinSize& visibleSize);
// The glow radii of a pin shown at display size for a requested size.
struct PinGlowRadii {
  double active = 10, inactive = 6;
};
PinGlowRadii pinGlowRadii(const PinSize& display, const PinSize& requested);
// The first frame of a new pin: the display size centred on the requested
// rectangle, outset by the margin, clamped into the visible frame.
PinRect initialPinFrame(const PinSize& display, const PinRect& requested, const PinRect& visibleFrame);

// The size times the factor, the factor raised so neither side ends below its minimum.
PinSize scaleSizeWithMinimum(const PinSize& size, double factor, double minimumWidth, double minimumHeight);
// The zoom factor of one wheel event (at most 6 % either way).
double wheelZoomFactor(double delta, bool precise);
// The frame a wheel zoom by the factor asks for: content scaled about the base frame's centre.
PinRect wheelZoomTargetFrame(const PinRect& baseFrame, const PinSize& logicalContentSize, double factor);
// Option+wheel opacity and Shift+wheel corner radius.
double wheelAdjustedAlpha(double alpha, double delta);
double wheelAdjustedCornerRadius(double radius, double delta, const PinSize& imageSize);

// One step of the zoom animation: the share of the remaining distance covered
// after dt seconds (an exponential approach with a 55 ms time constant, dt capped at 50 ms).
double zoomAnimationShare(double dt);
PinRect zoomAnimationStep(const PinRect& current, const PinRect& target, double dt);
bool frameIsCloseToFrame(const PinRect& a, const PinRect& b);
// 60 Hz unless the screen reports 61 to 120 Hz or more (capped at 120).
double zoomAnimationInterval(double screenRefreshRate);

// The nearest multiple of 90 degrees (halves away from zero) is an odd one.
bool isQuarterTurnRotation(double degrees);
// 0..359 for a snapshot of a rotation.
int64_t snapshotRotationDegrees(double degrees);
// round(value) with halves away from zero.
int64_t roundHalfAwayFromZero(double value);

// Resize handles: 1 left, 2 top, 4 right, 8 bottom. The point is in view
// coordinates with y up from the bottom of a w x h view.
uint32_t resizeHandleAtPoint(double x, double y, double w, double h);
// A rectangle with y measured downward, as the resize drag keeps it.
struct PinLayout {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PinLayout&) const = default;
};
PinLayout resizedContentRect(const PinLayout& start, uint32_t handle, bool keepAspect, double dx, double dy,
                             double minimumWidth, double minimumHeight);
double meanScaleFactor(const PinSize& start, const PinSize& now);

// Thumbnail mode: a crop of at most 52 x 52 image pixels around the clicked
// pixel, shown one pixel per point in a 96 pt wide window under the pointer.
struct ThumbnailPlacement {
  PinRect crop;       // image pixels, origin at the image's lower-left corner
  PinRect frame;      // the thumbnail window's frame
};
ThumbnailPlacement thumbnailPlacement(double imagePointX, double imagePointY, int64_t pixelWidth,
                                      int64_t pixelHeight, const PinPoint& screenPoint);
// The image rectangle inside a thumbnail window of a logical content size, in view coordinates (y up).
PinRect thumbnailImageRect(const PinSize& logicalContentSize);
// "vexmora_52x52_<milliseconds>".
std::string thumbnailDefaultName(double unixMilliseconds);

// The scale badge.
std::string scaleBadgeText(int64_t percent);
struct ScaleBadgeLook {
  std::string text;
  PinSize size;
  double fontSize = 11;
};
ScaleBadgeLook scaleBadgeLook(const PinSize& imageLayerSize, const PinSize& originalImageSize,
                              const PinSize& logicalContentSize, bool quarterTurn, bool proportionalForm,
                              const PinSize& viewSize);
bool scaleBadgeVisible(bool animatingOrResizing, const PinSize& viewSize);

// The pinned-image budget: a new pin of these bytes fits beside the total.
bool pinnedImageBudgetAllows(uint64_t totalPinnedBytes, uint64_t bytes);
// The pin's share: height times bytes per row, none when it would not fit in 64 bits.
std::optional<uint64_t> pinnedImageBytes(int64_t pixelWidth, int64_t pixelHeight, int64_t bytesPerLine);

// Editing a pin in place. The rectangle the content of a pin takes while it is
// edited: the logical size, scaled down (never up) to fit the visible frame
// less the margin on every side, centred on the content and kept inside.
// Any value that is not finite, or an empty rectangle, leaves it unchanged.
PinRect fitEditingGeometry(const PinRect& content, const PinRect& visibleFrame, const PinSize& logicalSize,
                           double margin);
// Where the editor's toolbar (tw x th) goes: right-aligned 10 pt under the
// content, kept inside the visible frame. Global screen points, y up.
PinPoint editingToolbarOrigin(const PinRect& content, const PinRect& visibleFrame, double toolbarWidth,
                              double toolbarHeight);
// The new total of the pinned-image budget when a pin holding `oldBytes` of it
// (counted or not) takes an edited image of `newBytes`; none when it would not fit.
std::optional<uint64_t> budgetTotalAfterReplacing(uint64_t totalPinnedBytes, uint64_t oldBytes, bool oldCounted,
                                                  uint64_t newBytes);

}  // namespace vex::pins
