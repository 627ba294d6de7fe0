#pragma once
// Reading the screen's pixels. A grab takes a rectangle in global pixels (the
// desktop's own pixels, origin at its top-left corner, y down) and gives an
// opaque 8-bit premultiplied sRGB image of exactly that size back, or an error
// record. Where a rectangle of Qt's desktop lies in global pixels is the
// grabber's to say, since it depends on how the server lays out its screens.
// Every wait for the display server is bounded, because grabs run on the main
// thread while the user waits for the freeze.
//
// The display backend holds the grabber of its server
// (`DisplayBackend::screenGrabber`); the null one answers every grab with an
// error, for processes without a display.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QWindow;

namespace vex::platform {

inline constexpr const char* kScreenGrabErrorDomain = "com.vexmora.Vexmora.screen-grab";

enum class ScreenGrabErrorCode : int {
  NoDisplay = 1,         // no display connection (null grabber, connection lost)
  EmptyRect = 2,         // nothing to grab: empty rectangle, or on no screen
  TimedOut = 3,          // the server did not answer within the bounded wait
  ServerError = 4,       // the server refused the request
  UnsupportedFormat = 5, // a pixel layout this grabber cannot read
  TooLarge = 6,          // the image would not fit in memory
};

struct ScreenGrabError {
  QString domain = QString::fromLatin1(kScreenGrabErrorDomain);
  int code = 0;
  QString message;
};

enum class ScreenGrabMethod { None, SharedMemory, GetImage };

// While alive, the screen stays frozen (below).
class FrozenScreen {
 public:
  virtual ~FrozenScreen() = default;
};

// While alive, the window is cut out of the screen (an empty bounding shape),
// so a grab sees what lies below it; the destructor puts its shape back.
class ConcealedWindow {
 public:
  virtual ~ConcealedWindow() = default;
};

class ScreenGrabber {
 public:
  virtual ~ScreenGrabber() = default;

  virtual bool isAvailable() const = 0;
  // The whole desktop's size in global pixels; empty without a display.
  virtual QSize desktopPixelSize() const = 0;
  // Where a rectangle of Qt's desktop (global, device-independent) lies in
  // global pixels: mapped through the screen that holds most of it, as the
  // toolkit lays out screens of mixed pixel ratios (see
  // screen_grab_geometry.h). None when no screen holds any of it. Main thread
  // (it reads the screens).
  virtual std::optional<QRect> globalPixelRectFor(const QRectF& globalRect) const;
  // Copies the rectangle out of the desktop into a new image of the
  // rectangle's size (Format_ARGB32_Premultiplied, sRGB, every pixel opaque).
  // Parts of the rectangle outside the desktop come out transparent. Any
  // thread: the grabber serialises its own use.
  virtual std::optional<QImage> grabGlobalPixels(const QRect& pixelRect, ScreenGrabError* error = nullptr) = 0;
  // How the last successful grab was taken.
  virtual ScreenGrabMethod lastMethod() const = 0;
  // Hides one of our windows from the screen without unmapping it; nullptr
  // when that is not possible (no window, or no native window yet).
  virtual std::unique_ptr<ConcealedWindow> concealWindow(QWindow* window) = 0;
  // Keeps the whole desktop as it is now in the display server's memory and
  // covers the screen with it, the colour (with its alpha) blended over it,
  // above every window mapped so far: a frozen, dimmed screen the moment the
  // server has read the request, before any pixel reaches this process.
  // Grabs made while the handle lives read the kept picture, never the cover
  // or what is mapped over it. Dropping the handle takes the cover away.
  // nullptr when the server cannot do it; nothing changes then.
  virtual std::unique_ptr<FrozenScreen> freezeScreen(const QColor& /*cover*/) { return nullptr; }
  // Gives back anything screen-sized kept between grabs to make the next one
  // fast; the next grab maps it again. Small buffers may stay.
  virtual void releaseIdleMemory() {}
};

class NullScreenGrabber final : public ScreenGrabber {
 public:
  bool isAvailable() const override { return false; }
  QSize desktopPixelSize() const override { return {}; }
  std::optional<QImage> grabGlobalPixels(const QRect&, ScreenGrabError* error) override {
    if (error) {
      error->domain = QString::fromLatin1(kScreenGrabErrorDomain);
      error->code = int(ScreenGrabErrorCode::NoDisplay);
      error->message = QStringLiteral("no X display to grab from");
    }
    return std::nullopt;
  }
  ScreenGrabMethod lastMethod() const override { return ScreenGrabMethod::None; }
  std::unique_ptr<ConcealedWindow> concealWindow(QWindow*) override { return nullptr; }
};

// The process-wide grabber: the display backend's, unless one was put in its
// place. Safe to call from any thread.
ScreenGrabber& sharedScreenGrabber();
// Puts `grabber` in place of the backend's for every grab (tests); nullptr
// gives the backend's back. The caller keeps it alive while it is in use.
void useScreenGrabber(ScreenGrabber* grabber);
// releaseIdleMemory of the backend's grabber, when it has been made.
void releaseSharedGrabberIdleMemory();

}  // namespace vex::platform
