#pragma once
// Reading the desktop into images. captureScreenRect is the one way the
// capture overlay reads the screen: the frozen snapshot of every capture
// window, the live image of a selection without a snapshot and the timed
// capture's grab all come through it.
//
// Rectangles are in global screen points: origin at the bottom-left corner of
// the primary screen, y up. They are mapped to Qt's y-down desktop through the
// primary screen; the display backend's grabber reads them at the pixel
// density of the screen that holds most of the rectangle (each screen keeps
// its own device-pixel ratio).
//
// Main thread only (screens are read from Qt). Every wait for the X server is
// bounded by 2 s.

#include "capture/grab/hdr_image.h"
#include "platform/screen/screen_grab.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QWindow;


namespace vex::capture {

// One screen as the capture sees it.
struct CaptureDisplay {
  QString name;
  QRectF frame;             // Qt global, device-independent pixels, y down
  double backingScale = 1;  // sanitised device-pixel ratio (1..4)
};

// The capturable displays and the primary screen's frame, which anchors the
// y flip of global screen points.
struct ShareableContent {
  std::vector<CaptureDisplay> displays;
  QRectF primaryFrame;
};

// The display list, read from Qt at most once a second (the capture windows of
// several screens take their snapshots one after another). nullptr without a
// GUI application or without screens; a failed read leaves the cache alone.
std::shared_ptr<const ShareableContent> shareableContentWithCache();
// Forgets the cached list (screens were added or removed).
void invalidateShareableContentCache();

// The display whose frame overlaps the rectangle (Qt global) with the largest
// area; ties keep the earlier display; none when none overlaps.
std::optional<size_t> displayContainingRect(const std::vector<CaptureDisplay>& displays, const QRectF& qtGlobalRect);

// A reported backing scale when it is finite and within 1..4, else 1.
double backingScaleForDisplay(double reportedScale);

// An 8-bit premultiplied sRGB image of the rectangle (Format_ARGB32_Premultiplied,
// top row first, device pixels), or a null image. An empty rectangle or one below
// 1 x 1 point is refused without touching the display.
QImage captureScreenRect(const QRectF& screenRect);
// Freezes the whole screen in the display server and covers it with that
// picture, `cover` blended over it; while the handle lives, captureScreenRect
// reads the frozen picture. nullptr when the server cannot.
std::unique_ptr<vex::platform::FrozenScreen> freezeScreenUnderCover(const QColor& cover);

// Where our windows hidden for a capture stood over windows of other
// programs: each vacated rectangle cut to each such window (global pixels,
// `windows` front to back). Where a rectangle stood over no window the root's
// own background shows, which the server paints as the window goes: nothing
// there waits for a program, so it is no part.
std::vector<QRect> uncoveredWindowParts(const std::vector<QRect>& vacated, const std::vector<QRect>& windows);
// Waits, at most `milliseconds`, until the windows our hidden windows
// uncovered have drawn those parts again, so that the frozen picture holds
// what they show, never the plain background the server fills an uncovered
// part with until its program repaints (a busy program takes a while). Each
// part is looked at once: one that shows more than one colour is drawn
// already; one colour only is taken for such a fill, and the part is watched
// until it changes, the first sign of its program drawing. Main thread,
// once the hidden windows (and their frames) are off the screen.
// `drawOwnWindows` lets this process's own windows draw while it waits (the
// tray icon under a capture that a new one replaces); otherwise nothing of
// ours runs in between.
void waitUntilUncoveredWindowsRepaint(const std::vector<QRect>& parts, int milliseconds, bool drawOwnWindows = false);

// The same rectangle as an HDR working image: half-float RGBA in linear sRGB.
// X11 has no HDR screen content, so the pixels are the SDR grab and the
// content headroom stays 1 (untagged). Empty on failure.
ImageWithHeadroom captureHDRScreenRect(const QRectF& screenRect);

// Tags an HDR capture with its headroom: the stored one when above 1, else
// its brightest component; at most 1 leaves it untagged. Empty (and logged)
// for an image that is not in an HDR colour space.
ImageWithHeadroom restoreHDRPresetMetadata(const ImageWithHeadroom& image);

// An image of the rectangle made only of what lies below the given window:
// the window is cut out of the screen (empty bounding shape), the main loop
// runs for 0.1 s so that the windows below repaint, the screen is grabbed and
// the window's shape is put back. No window grabs the screen as is.
QImage captureRegionBelowWindow(QWindow* window, const QRectF& screenRect);

// A frame of a live capture: a plain grab of the screen over the rectangle, nothing hidden and nothing logged on success (a live region is cut
// out of the capture window's shape, so the grab shows the desktop there).
// Main thread or any one thread at a time; null on failure.
QImage captureLiveRegionFrame(const QRectF& screenRect);

// The same grab split in two: the rectangle's global pixels, worked out on the
// main thread (it reads the screens), and the grab of them, which may run on
// any thread (the grabber serialises its own use).
std::optional<QRect> liveRegionGlobalPixels(const QRectF& screenRect);
QImage captureGlobalPixels(const QRect& pixels);

// The grab buffers of screen-sized captures are kept idle for the next capture
// (one per screen) for a few seconds: this opens that window, or restarts its
// wait. When the wait ends every idle buffer is unmapped, and so is a buffer
// whose image goes later. Main thread only.
void releaseSpareCaptureImagesLater();

// Tests and benchmarks may point the capture at another grabber; nullptr goes
// back to the process-wide one. The grabber must outlive its use.
void setScreenGrabberForCapture(vex::platform::ScreenGrabber* grabber);

}  // namespace vex::capture
