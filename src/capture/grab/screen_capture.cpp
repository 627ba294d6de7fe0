/*
 * Turns a rectangle of global screen points into pixels of the X11 desktop. A request is checked
 * for size, flipped into Qt's desktop through the primary screen's frame from a one-second cache,
 * and handed to the shared grabber; failures come back as null images. The HDR and below-window
 * captures go through captureScreenRect, while live frames call the grabber directly and leave out
 * its timing log and buffer upkeep. Before a freeze, the repaint wait polls parts of the screen
 * that still show a flat fill. A successful captureScreenRect also restarts the timer that later
 * frees idle grab buffers.
 */
#include "capture/grab/screen_capture.h"

#include "platform/base/c_locale_number.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/screen/global_pixel_grab.h"
#include "platform/screen/screen_grab_geometry.h"
#include "platform/screen/screen_grab_buffers.h"
#include "platform/base/system_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace vex::capture {
namespace {

using Clock = std::chrono::steady_clock;
// The age test is a strict less-than, so an entry exactly one second old is read again.
constexpr auto kContentCacheLifetime = std::chrono::seconds(1);
// How long captureRegionBelowWindow runs the event loop between cutting the window out and
// grabbing.
constexpr int kBelowWindowSettleMilliseconds = 100;
// Idle grab buffers outlive the last capture by as long as the memory relief's last pass.
constexpr int kSpareImageLifetimeMilliseconds = 6000;

// `lock` guards both other fields. The content is shared and const, so a caller keeps a consistent
// snapshot even when the cache is refilled or cleared meanwhile.
struct ContentCache {
  std::mutex lock;
  std::shared_ptr<const ShareableContent> content;
  // Has a meaning only while `content` is set; invalidation leaves it as it was.
  Clock::time_point storedAt;
};

ContentCache& contentCache() {
  static ContentCache cache;
  return cache;
}

// Builds a fresh list from Qt with no caching or locking of its own; nullptr tells
// shareableContentWithCache that there was nothing to store.
std::shared_ptr<const ShareableContent> readShareableContent() {
  // The cast is null both without an application object and with a plain QCoreApplication, so the
  // screen queries below run only where a GUI application exists.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  QScreen* primary = QGuiApplication::primaryScreen();
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (!primary || screens.isEmpty()) return nullptr;
  auto content = std::make_shared<ShareableContent>();
  content->primaryFrame = QRectF(primary->geometry());
  for (QScreen* screen : screens) {
    content->displays.push_back(
        {screen->name(), QRectF(screen->geometry()), backingScaleForDisplay(screen->devicePixelRatio())});
  }
  return content;
}

// Refuses NaN and infinite coordinates before they reach the coordinate mapping. A size of exactly
// 1 x 1 passes, 0.9 x 50 does not.
bool usableRect(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height()) &&
         r.width() >= 1 && r.height() >= 1;
}

// Formats a rectangle for the log as {{x, y}, {width, height}}, in the caller's own screen points.
std::string rectText(const QRectF& r) {
  using vex::platform::formatDouble;
  return "{{" + formatDouble(r.x()) + ", " + formatDouble(r.y()) + "}, {" + formatDouble(r.width()) + ", " +
         formatDouble(r.height()) + "}}";
}

}  // namespace

std::shared_ptr<const ShareableContent> shareableContentWithCache() {
  ContentCache& cache = contentCache();
  const auto now = Clock::now();
  {
    // `now` was taken before the lock, so another thread may have stored a later time; that case
    // fails the first comparison and leads to a fresh read instead of a negative age.
    std::lock_guard guard(cache.lock);
    if (cache.content && now >= cache.storedAt && now - cache.storedAt < kContentCacheLifetime) return cache.content;
  }
  // Read without holding the lock; a failed read keeps the old entry but does
  // not hand it out once it has aged.
  auto fresh = readShareableContent();
  if (!fresh) {
    vex::platform::logLine("display list unavailable: no screens");
    return nullptr;
  }
  // Two callers that both missed the cache may both read; the later store wins and each still
  // returns the list it read itself.
  std::lock_guard guard(cache.lock);
  cache.content = fresh;
  // The age counts from the end of the read, not from `now` above, so a slow read does not shorten
  // the entry's life.
  cache.storedAt = Clock::now();
  return fresh;
}

// Dropping the pointer is enough to force the next call to read, since the cache test checks
// `content` first. Lists already handed out stay valid.
void invalidateShareableContentCache() {
  ContentCache& cache = contentCache();
  std::lock_guard guard(cache.lock);
  cache.content.reset();
}

std::optional<size_t> displayContainingRect(const std::vector<CaptureDisplay>& displays, const QRectF& qtGlobalRect) {
  // The frames are copied in display order, so the index that comes back can be used on `displays`
  // directly.
  std::vector<QRectF> frames;
  frames.reserve(displays.size());
  for (const auto& d : displays) frames.push_back(d.frame);
  return vex::platform::indexOfLargestOverlap(frames, qtGlobalRect);
}

double backingScaleForDisplay(double reportedScale) { return vex::platform::sanitizedBackingScale(reportedScale); }

namespace {

// The capture's rectangle in Qt's desktop; none for a rectangle below one
// point or without screens.
std::optional<QRectF> qtGlobalRectForScreenRect(const QRectF& screenRect) {
  if (!usableRect(screenRect)) return std::nullopt;
  // The y flip goes through the primary screen.
  const auto content = shareableContentWithCache();
  if (!content) return std::nullopt;
  // Example: on a primary screen 1080 high with its origin at 0, a rectangle at y 100 and 200 high
  // has its top edge at 780 in Qt's desktop.
  return vex::platform::screenRectToQtGlobal(screenRect, content->primaryFrame);
}

}  // namespace

QImage captureScreenRect(const QRectF& screenRect) {
  QElapsedTimer timer;
  timer.start();
  const auto qtRect = qtGlobalRectForScreenRect(screenRect);
  if (!qtRect) return {};
  const auto [image, error] = vex::platform::grabGlobalRect(*qtRect);
  // No display under the rectangle gets its own message, because nothing went wrong in the X
  // server; other errors are logged with their text and code.
  if (!image && error.code == int(vex::platform::ScreenGrabErrorCode::EmptyRect)) {
    vex::platform::logLine("screen capture: no display holds " + rectText(screenRect));
    return {};
  }
  if (!image) {
    vex::platform::logLine("X11 screen grab of " + rectText(screenRect) + " failed: " +
                           error.message.toStdString() + " (code " + vex::platform::formatInteger(error.code) +
                           ")");
    return {};
  }
  // The method is asked for right after the grab, since it describes the grabber's latest one;
  // another grab in between would put the wrong name in the log.
  const char* method =
      vex::platform::sharedScreenGrabber().lastMethod() == vex::platform::ScreenGrabMethod::SharedMemory ? "MIT-SHM"
                                                                                                       : "GetImage";
  vex::platform::logLine("X11 " + std::string(method) + " capture " + vex::platform::formatInteger(image->width()) +
                         "x" + vex::platform::formatInteger(image->height()) + " completed in " +
                         vex::platform::formatDoubleFixed(timer.nsecsElapsed() / 1.0e6, 1) + " ms");
  // Reached only after a successful grab, so a failed one does not prolong the life of the idle
  // buffers.
  releaseSpareCaptureImagesLater();
  return *image;
}

// Intersects every vacated rectangle with every window. A vacated 0,0 100 x 100 and a window at
// 50,50 of 100 x 100 give the part 50,50 50 x 50. Identical parts are kept once; parts that merely
// overlap stay separate and are watched separately.
std::vector<QRect> uncoveredWindowParts(const std::vector<QRect>& vacated, const std::vector<QRect>& windows) {
  std::vector<QRect> parts;
  for (const QRect& v : vacated) {
    for (const QRect& w : windows) {
      const QRect part = v.intersected(w);
      if (!part.isEmpty() && std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
    }
  }
  return parts;
}

namespace {

// False for a null image, so a part that could not be grabbed is not taken for a fill.
bool oneColour(const QImage& image) {
  if (image.isNull()) return false;
  // The conversion makes each pixel one 32-bit QRgb, which the scan-line cast below relies on
  // whatever format the grab came in.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb first = argb.pixel(0, 0);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (line[x] != first) return false;
  }
  return true;
}

// Drops the error and returns a null image instead; the wait treats that as a part not worth
// watching.
QImage grabPart(const QRect& part) {
  const auto [image, error] = vex::platform::grabGlobalPixels(part);
  return image ? *image : QImage();
}

}  // namespace

void waitUntilUncoveredWindowsRepaint(const std::vector<QRect>& parts, int milliseconds, bool drawOwnWindows) {
  if (parts.empty()) return;
  QElapsedTimer timer;
  timer.start();
  constexpr int kPollMs = 10;
  // The fills still showing: what each part showed at the first look.
  struct Fill {
    QRect rect;
    QImage shown;
  };
  std::vector<Fill> fills;
  // The first look decides which parts are watched. The clock already runs here, so these grabs
  // count against the limit.
  for (const QRect& rect : parts) {
    QImage now = grabPart(rect);
    if (oneColour(now)) fills.push_back({rect, std::move(now)});
  }
  if (fills.empty()) return;
  // The limit is tested between rounds, so the wait can overrun by one sleep and one round of
  // grabs. With a limit of 0 the loop body never runs.
  while (timer.elapsed() < milliseconds) {
    QThread::msleep(kPollMs);
    // Our own windows among them (the tray icon) draw only when this loop lets them.
    if (drawOwnWindows) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    fills.erase(std::remove_if(fills.begin(), fills.end(),
                               [](const Fill& fill) {
                                 // Compared with the first look, not the previous round, so a part
                                 // that changed is dropped at the next poll. A failed grab drops
                                 // it too, which keeps an unreadable part from using up the whole
                                 // wait.
                                 const QImage now = grabPart(fill.rect);
                                 return now.isNull() || now != fill.shown;
                               }),
                fills.end());
    if (fills.empty()) break;
  }
  vex::platform::logLine("uncovered windows repainted in " +
                         vex::platform::formatDoubleFixed(double(timer.elapsed()), 0) + " ms");
}

std::unique_ptr<vex::platform::FrozenScreen> freezeScreenUnderCover(const QColor& cover) {
  return vex::platform::sharedScreenGrabber().freezeScreen(cover);
}

QImage captureLiveRegionFrame(const QRectF& screenRect) {
  const auto qtRect = qtGlobalRectForScreenRect(screenRect);
  if (!qtRect) return {};
  const auto [image, error] = vex::platform::grabGlobalRect(*qtRect);
  if (!image) {
    // A rectangle that lies on no display gives a null frame without a log line, unlike in
    // captureScreenRect.
    if (error.code != int(vex::platform::ScreenGrabErrorCode::EmptyRect))
      vex::platform::logLine("live frame grab of " + rectText(screenRect) + " failed: " + error.message.toStdString());
    return {};
  }
  return *image;
}

std::optional<QRect> liveRegionGlobalPixels(const QRectF& screenRect) {
  const auto qtRect = qtGlobalRectForScreenRect(screenRect);
  if (!qtRect) return std::nullopt;
  return vex::platform::globalPixelRectFor(*qtRect);
}

// Takes pixels that liveRegionGlobalPixels already worked out, so no Qt screen is read here. Every
// failure is logged, an empty rectangle included.
QImage captureGlobalPixels(const QRect& pixels) {
  const auto [image, error] = vex::platform::grabGlobalPixels(pixels);
  if (!image) {
    vex::platform::logLine("live frame grab failed: " + error.message.toStdString());
    return {};
  }
  return *image;
}

ImageWithHeadroom restoreHDRPresetMetadata(const ImageWithHeadroom& image) {
  if (!imageIsHDR(image.image)) {
    vex::platform::logLine("HDR screenshot preset has no HDR color space");
    return {};
  }
  // A NaN or infinite stored headroom counts as 0 and so falls through to the brightest component.
  // Stored 1.5 gives 1.5; stored 1 with a brightest component of 2 gives 2; stored 1 with 0.8
  // stays untagged.
  const double stored = std::isfinite(image.contentHeadroom) ? image.contentHeadroom : 0;
  const double headroom = stored > 1 ? stored : maxHalfFloatComponent(image.image);
  if (headroom > 1) {
    vex::platform::logLine("HDR preset metadata restored; contentHeadroom=" +
                           vex::platform::formatDoubleFixed(headroom, 3));
    return copyImageWithContentHeadroom(image, headroom);
  }
  vex::platform::logLine("HDR preset metadata restored; contentHeadroom=1.000");
  return ImageWithHeadroom(image.image);
}

ImageWithHeadroom captureHDRScreenRect(const QRectF& screenRect) {
  if (!usableRect(screenRect)) return {};
  QImage sdr = captureScreenRect(screenRect);
  if (sdr.isNull()) return {};
  return restoreHDRPresetMetadata(hdrWorkingCopyOfSDRImage(sdr));
}

QImage captureRegionBelowWindow(QWindow* window, const QRectF& screenRect) {
  if (!window) return captureScreenRect(screenRect);
  // Checked before the window is touched, so a rectangle that would be refused anyway does not
  // make the window vanish for a moment.
  if (!usableRect(screenRect)) return {};
  auto concealed = vex::platform::sharedScreenGrabber().concealWindow(window);
  if (!concealed) {
    vex::platform::logLine("screen capture: the capture window could not be cut out of the screen");
    return {};
  }
  // Windows below repaint the uncovered area on their own; our own windows
  // need this loop to run.
  QEventLoop settle;
  QTimer::singleShot(kBelowWindowSettleMilliseconds, &settle, &QEventLoop::quit);
  // No event class is excluded here, so timers and user input can be handled inside this call
  // before the grab is made.
  settle.exec();
  QImage image = captureScreenRect(screenRect);
  // The handle must live through the grab; released earlier, the window could be back in the
  // picture.
  concealed.reset();
  return image;
}

void releaseSpareCaptureImagesLater() {
  if (!QCoreApplication::instance()) return;
  // One idle buffer per screen is worth keeping: the next capture freezes every screen again.
  const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // With three screens three buffers may stay idle; the floor of 1 covers an empty screen list.
  vex::platform::setSpareScreenImageLimit(gui ? std::max<size_t>(1, size_t(QGuiApplication::screens().size())) : 1);
  static QTimer* timer = [] {
    auto* t = new QTimer(QCoreApplication::instance());
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, [] { vex::platform::releaseSpareScreenImages(); });
    return t;
  }();
  // start() on a running timer begins the wait anew: captures at 0 s and 4 s lead to one release
  // at 10 s.
  timer->start(kSpareImageLifetimeMilliseconds);
}

void setScreenGrabberForCapture(vex::platform::ScreenGrabber* g) { vex::platform::useScreenGrabber(g); }

}  // namespace vex::capture
