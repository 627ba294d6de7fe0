#include "platform/x11/grab/screen_grab_x11.h"

#include "platform/screen/screen_grab_buffers.h"
#include "platform/base/machine_load.h"
#include "platform/base/process_memory.h"
#include "platform/screen/screen_grab_pixels.h"
#include "platform/x11/grab/server_side_blend_x11.h"

#include <QColorSpace>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace vex::platform {
namespace {

using Clock = std::chrono::steady_clock;

void setError(ScreenGrabError* error, ScreenGrabErrorCode code, QString message) {
  if (!error) return;
  error->domain = QString::fromLatin1(kScreenGrabErrorDomain);
  error->code = int(code);
  error->message = std::move(message);
}

// Writes one byte per page of the image. Called while the server is still
// producing the pixels, so that the first-touch page faults of a fresh
// multi-megabyte image overlap the server's work instead of adding to the copy
// (a reused buffer has none left).
void touchPages(QImage& image) {
  uchar* data = image.bits();
  const size_t bytes = size_t(image.sizeInBytes());
  constexpr size_t kPage = 4096;
  for (size_t offset = 0; offset < bytes; offset += kPage) data[offset] = 0;
}

enum class WaitResult { Answered, TimedOut, ConnectionLost };

// Waits for the answer to one request, never longer than the deadline. A reply
// that has not come by then is discarded when it arrives, so a late answer
// never lands in a later grab.
WaitResult waitForReply(xcb_connection_t* c, unsigned int sequence, Clock::time_point deadline, void** reply,
                        xcb_generic_error_t** error) {
  *reply = nullptr;
  *error = nullptr;
  xcb_flush(c);
  for (;;) {
    if (xcb_poll_for_reply(c, sequence, reply, error)) return WaitResult::Answered;
    if (xcb_connection_has_error(c)) return WaitResult::ConnectionLost;
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (remaining <= 0) {
      xcb_discard_reply(c, sequence);
      return WaitResult::TimedOut;
    }
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&fd, 1, int(std::min<long long>(remaining, 1000)));
  }
}

// Grabs pass through one small shared segment, cut into slots that the
// server fills strip by strip while the previous strips are copied out. Fresh
// shared memory is the expensive part of a grab on a virtual machine: every
// 4 KiB page costs a fault on each side (the server's and ours) the first
// time it is written, far more than copying its pixels. The segment is mapped
// once, kept for the grabber's life and stays small; the screen-sized image
// goes into memory that can be had in huge pages.
constexpr size_t kStripSlotBytes = size_t(1) << 20;
constexpr int kStripSlots = 4;
constexpr size_t kStripSegmentBytes = kStripSlotBytes * kStripSlots;

class X11ConcealedWindow final : public ConcealedWindow {
 public:
  X11ConcealedWindow(xcb_connection_t* c, std::mutex* mutex, xcb_window_t window, bool wasShaped,
                     std::vector<xcb_rectangle_t> rectangles, uint8_t ordering)
      : c_(c), mutex_(mutex), window_(window), wasShaped_(wasShaped), rectangles_(std::move(rectangles)),
        ordering_(ordering) {}

  ~X11ConcealedWindow() override {
    std::lock_guard lock(*mutex_);
    if (wasShaped_) {
      xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, ordering_, window_, 0, 0,
                           uint32_t(rectangles_.size()), rectangles_.data());
    } else {
      xcb_shape_mask(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window_, 0, 0, XCB_NONE);
    }
    xcb_flush(c_);
  }

 private:
  xcb_connection_t* c_;
  std::mutex* mutex_;
  xcb_window_t window_;
  bool wasShaped_;
  std::vector<xcb_rectangle_t> rectangles_;
  uint8_t ordering_;
};

class XcbScreenGrabber;

class X11FrozenScreen final : public FrozenScreen {
 public:
  X11FrozenScreen(XcbScreenGrabber& grabber, xcb_pixmap_t picture, xcb_window_t cover)
      : grabber_(grabber), picture_(picture), cover_(cover) {}
  ~X11FrozenScreen() override;

 private:
  XcbScreenGrabber& grabber_;
  xcb_pixmap_t picture_;
  xcb_window_t cover_;
};

class XcbScreenGrabber final : public X11ScreenGrabber {
 public:
  XcbScreenGrabber(xcb_connection_t* c, int screenNumber, X11ScreenGrabberOptions options)
      : c_(c), options_(options) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    root_ = screen_->root;
    rootSize_ = QSize(screen_->width_in_pixels, screen_->height_in_pixels);
    layout_.depth = screen_->root_depth;
    layout_.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
      if (f.data->depth == layout_.depth) {
        layout_.bitsPerPixel = f.data->bits_per_pixel;
        scanlinePad_ = f.data->scanline_pad;
      }
    }
    for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem; xcb_depth_next(&d)) {
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == screen_->root_visual) {
          layout_.redMask = v.data->red_mask;
          layout_.greenMask = v.data->green_mask;
          layout_.blueMask = v.data->blue_mask;
        }
      }
    }
    if (options_.useSharedMemory) shmOffered_ = queryShm();
    // The root's own size changes (RandR) come as its ConfigureNotify: read
    // from the queue before each grab and freeze, without a round trip.
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &structure);
    xcb_flush(c_);
  }

  ~XcbScreenGrabber() override {
    releaseSegment();
    xcb_disconnect(c_);
  }

  bool isAvailable() const override { return !xcb_connection_has_error(c_); }
  QSize desktopPixelSize() const override {
    std::lock_guard lock(mutex_);
    followRootSize();
    return rootSize_;
  }
  ScreenGrabMethod lastMethod() const override {
    std::lock_guard lock(mutex_);
    return lastMethod_;
  }

  std::optional<QImage> grabGlobalPixels(const QRect& rect, ScreenGrabError* error) override {
    std::lock_guard lock(mutex_);
    if (xcb_connection_has_error(c_)) {
      setError(error, ScreenGrabErrorCode::NoDisplay, QStringLiteral("the display connection is closed"));
      return std::nullopt;
    }
    followRootSize();
    if (rect.isEmpty()) {
      setError(error, ScreenGrabErrorCode::EmptyRect, QStringLiteral("empty rectangle"));
      return std::nullopt;
    }
    // The part of the rectangle that lies on the root window.
    const int x0 = std::max(rect.x(), 0), y0 = std::max(rect.y(), 0);
    const long long x1 = std::min<long long>((long long)rect.x() + rect.width(), rootSize_.width());
    const long long y1 = std::min<long long>((long long)rect.y() + rect.height(), rootSize_.height());
    if (x1 <= x0 || y1 <= y0) {
      setError(error, ScreenGrabErrorCode::EmptyRect, QStringLiteral("the rectangle lies outside the screen"));
      return std::nullopt;
    }
    if (!zpixmapLayoutIsSupported(layout_)) {
      setError(error, ScreenGrabErrorCode::UnsupportedFormat,
               QStringLiteral("unsupported root pixel layout (depth %1, %2 bits per pixel)")
                   .arg(layout_.depth)
                   .arg(layout_.bitsPerPixel));
      return std::nullopt;
    }
    const bool partial = x0 != rect.x() || y0 != rect.y() || x1 - x0 != rect.width() || y1 - y0 != rect.height();
    const auto deadline = Clock::now() + std::chrono::milliseconds(answerWaitMilliseconds());
    QImage image = acquireScreenImage(QSize(rect.width(), rect.height()));
    if (image.isNull()) {
      setError(error, ScreenGrabErrorCode::TooLarge, QStringLiteral("not enough memory for the image"));
      return std::nullopt;
    }
    if (partial) image.fill(Qt::transparent);
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    uint8_t* target = image.bits() + long(y0 - rect.y()) * image.bytesPerLine() + long(x0 - rect.x()) * 4;
    const int w = int(x1 - x0), h = int(y1 - y0);

    if (shmOffered_ && ensureSegment(deadline)) {
      auto outcome = grabShm(x0, y0, w, h, image, target, deadline, error);
      if (outcome == Outcome::Done) {
        lastMethod_ = ScreenGrabMethod::SharedMemory;
        return image;
      }
      if (outcome == Outcome::Failed) return std::nullopt;
      // Outcome::TryGetImage: the server refused the shared segment.
    }
    if (grabGetImage(x0, y0, w, h, image, target, deadline, error)) {
      lastMethod_ = ScreenGrabMethod::GetImage;
      return image;
    }
    return std::nullopt;
  }

  std::unique_ptr<FrozenScreen> freezeScreen(const QColor& coverColor) override {
    std::lock_guard lock(mutex_);
    if (xcb_connection_has_error(c_)) return nullptr;
    followRootSize();
    if (frozen_ || rootSize_.isEmpty()) return nullptr;
    if (!coverFormat_) coverFormat_ = renderFormatForVisual(c_, screen_->root_visual);
    if (!coverFormat_) return nullptr;
    const auto w = uint16_t(std::min(rootSize_.width(), 65535)), h = uint16_t(std::min(rootSize_.height(), 65535));
    // The picture: a copy of the root with every window on it, in the server.
    const xcb_pixmap_t picture = xcb_generate_id(c_);
    const auto made = xcb_create_pixmap_checked(c_, layout_.depth, picture, root_, w, h);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    const uint32_t inferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_create_gc(c_, gc, picture, XCB_GC_SUBWINDOW_MODE, &inferiors);
    xcb_copy_area(c_, root_, picture, gc, 0, 0, 0, 0, w, h);
    xcb_free_gc(c_, gc);
    // The cover: a window without a background over everything, so that,
    // mapped, it goes on showing the screen as it is, and the blend dims that.
    // No window manager takes it on, and it takes no input of its own.
    const xcb_window_t cover = xcb_generate_id(c_);
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, cover, root_, 0, 0, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    // Marked as ours, as every window we show is: whatever lists the windows
    // under the pointer while the cover stands (the capture's first hover)
    // passes over it instead of taking it for another program's window.
    markOwnedByThisProcess(cover);
    xcb_map_window(c_, cover);
    // Dimmed only once the server has mapped it: a blend sent right behind
    // the map may be painted over when the map's exposures are handled.
    xcb_generic_error_t* error = xcb_request_check(c_, made);
    if (!error) {
      blendColorOverX11Window(c_, cover, coverFormat_, QSize(w, h), coverColor);
      std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    if (error) {
      std::free(error);
      xcb_destroy_window(c_, cover);
      xcb_free_pixmap(c_, picture);
      xcb_flush(c_);
      return nullptr;
    }
    frozen_ = picture;
    return std::make_unique<X11FrozenScreen>(*this, picture, cover);
  }

  void markOwnedByThisProcess(xcb_window_t window) {
    if (pidAtom_ == XCB_ATOM_NONE) {
      static const char kName[] = "_NET_WM_PID";
      xcb_intern_atom_reply_t* reply =
          xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof kName - 1, kName), nullptr);
      if (!reply) return;
      pidAtom_ = reply->atom;
      std::free(reply);
    }
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, pidAtom_, XCB_ATOM_CARDINAL, 32, 1, &pid);
  }

  void thaw(xcb_pixmap_t picture, xcb_window_t cover) {
    std::lock_guard lock(mutex_);
    if (frozen_ == picture) frozen_ = 0;
    xcb_destroy_window(c_, cover);
    xcb_free_pixmap(c_, picture);
    xcb_flush(c_);
  }

  // The strip segment is small and is what keeps the first grab after a pause
  // fast: it stays. Nothing screen-sized is kept here.
  void releaseIdleMemory() override {}

  std::unique_ptr<ConcealedWindow> concealX11Window(uint32_t windowId) override {
    std::lock_guard lock(mutex_);
    if (!windowId || xcb_connection_has_error(c_) || !shapeAvailable()) return nullptr;
    const auto window = xcb_window_t(windowId);
    const auto deadline = Clock::now() + std::chrono::milliseconds(answerWaitMilliseconds());
    // Remember the current bounding shape so that it can be put back exactly.
    void* raw = nullptr;
    xcb_generic_error_t* err = nullptr;
    auto extents = xcb_shape_query_extents(c_, window);
    if (waitForReply(c_, extents.sequence, deadline, &raw, &err) != WaitResult::Answered || !raw) {
      std::free(err);
      return nullptr;
    }
    const bool wasShaped = static_cast<xcb_shape_query_extents_reply_t*>(raw)->bounding_shaped;
    std::free(raw);
    std::vector<xcb_rectangle_t> rectangles;
    uint8_t ordering = XCB_CLIP_ORDERING_UNSORTED;
    if (wasShaped) {
      auto cookie = xcb_shape_get_rectangles(c_, window, XCB_SHAPE_SK_BOUNDING);
      if (waitForReply(c_, cookie.sequence, deadline, &raw, &err) != WaitResult::Answered || !raw) {
        std::free(err);
        return nullptr;
      }
      auto* reply = static_cast<xcb_shape_get_rectangles_reply_t*>(raw);
      const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
      rectangles.assign(r, r + xcb_shape_get_rectangles_rectangles_length(reply));
      ordering = reply->ordering;
      std::free(raw);
    }
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0,
                         nullptr);
    // A round trip makes sure the server has applied the shape before anyone grabs.
    auto sync = xcb_get_input_focus(c_);
    WaitResult synced = waitForReply(c_, sync.sequence, deadline, &raw, &err);
    std::free(raw);
    std::free(err);
    if (synced != WaitResult::Answered) return nullptr;
    return std::make_unique<X11ConcealedWindow>(c_, &mutex_, window, wasShaped, std::move(rectangles), ordering);
  }

 private:
  enum class Outcome { Done, Failed, TryGetImage };

  // Takes in the root's size changes the server has sent so far.
  void followRootSize() const {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window == root_) rootSize_ = QSize(configure->width, configure->height);
      }
      std::free(event);
    }
  }

  // Where grabs read: the frozen picture while there is one, else the screen.
  xcb_drawable_t source() const { return frozen_ ? frozen_ : root_; }

  long strideFor(int width) const {
    const long bits = long(width) * layout_.bitsPerPixel;
    const long pad = scanlinePad_ > 0 ? scanlinePad_ : 32;
    return (bits + pad - 1) / pad * pad / 8;
  }

  bool shapeAvailable() {
    if (shapeChecked_) return shapeOffered_;
    shapeChecked_ = true;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shape_id);
    shapeOffered_ = ext && ext->present;
    return shapeOffered_;
  }

  bool queryShm() {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shm_id);
    if (!ext || !ext->present) return false;
    void* raw = nullptr;
    xcb_generic_error_t* err = nullptr;
    auto cookie = xcb_shm_query_version(c_);
    auto deadline = Clock::now() + std::chrono::milliseconds(answerWaitMilliseconds());
    bool ok = waitForReply(c_, cookie.sequence, deadline, &raw, &err) == WaitResult::Answered && raw;
    std::free(raw);
    std::free(err);
    return ok;
  }

  // The strip segment, made on the first grab and kept.
  bool ensureSegment(Clock::time_point deadline) {
    if (segment_) return true;
    const size_t bytes = kStripSegmentBytes;
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
      shmOffered_ = false;
      return false;
    }
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      shmOffered_ = false;
      return false;
    }
    xcb_shm_seg_t seg = xcb_generate_id(c_);
    auto cookie = xcb_shm_attach_checked(c_, seg, uint32_t(id), 0);
    // The attach has no reply: a round trip behind it tells when it is done.
    auto sync = xcb_get_input_focus(c_);
    void* raw = nullptr;
    xcb_generic_error_t* err = nullptr;
    WaitResult result = waitForReply(c_, sync.sequence, deadline, &raw, &err);
    std::free(raw);
    std::free(err);
    err = nullptr;
    if (result == WaitResult::Answered) err = xcb_request_check(c_, cookie);
    // Marked for removal at once: the kernel frees it when both sides detach,
    // even if this process dies without cleaning up.
    shmctl(id, IPC_RMID, nullptr);
    if (result != WaitResult::Answered || err) {
      std::free(err);
      shmdt(address);
      // A remote server cannot attach; a time-out leaves it unknown, so the
      // plain path is used from now on in both cases.
      if (result == WaitResult::Answered) shmOffered_ = false;
      if (result == WaitResult::TimedOut) xcb_shm_detach(c_, seg);
      return false;
    }
    segment_ = seg;
    segmentAddress_ = static_cast<uint8_t*>(address);
    segmentSize_ = bytes;
    // Our side's pages are mapped now, once; the server maps its side on the
    // first grab and keeps it with the segment.
    prefaultWritableMemory(segmentAddress_, segmentSize_);
    return true;
  }

  void releaseSegment() {
    if (!segment_) return;
    xcb_shm_detach(c_, segment_);
    xcb_flush(c_);
    shmdt(segmentAddress_);
    segment_ = 0;
    segmentAddress_ = nullptr;
    segmentSize_ = 0;
  }

  // The rectangle in strips of whole rows, one slot each, with every slot's
  // request in flight while earlier strips are copied out.
  Outcome grabShm(int x, int y, int w, int h, QImage& image, uint8_t* target, Clock::time_point deadline,
                  ScreenGrabError* error) {
    const long targetStride = image.bytesPerLine();
    const long stride = strideFor(w);
    if (stride <= 0 || size_t(stride) > kStripSlotBytes) return Outcome::TryGetImage;
    const int rowsPerStrip = int(std::min<long>(h, long(kStripSlotBytes) / stride));
    const int strips = (h + rowsPerStrip - 1) / rowsPerStrip;
    std::vector<unsigned int> sequences(size_t(strips), 0);
    auto request = [&](int strip) {
      const int top = strip * rowsPerStrip;
      const int rows = std::min(rowsPerStrip, h - top);
      const uint32_t offset = uint32_t(size_t(strip % kStripSlots) * kStripSlotBytes);
      sequences[size_t(strip)] = xcb_shm_get_image(c_, source(), int16_t(x), int16_t(y + top), uint16_t(w),
                                                   uint16_t(rows), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, offset)
                                     .sequence;
    };
    // Read once per grab: the load does not change from strip to strip.
    const auto answerWait = std::chrono::milliseconds(answerWaitMilliseconds());
    int issued = 0;
    for (; issued < strips && issued < kStripSlots; ++issued) request(issued);
    xcb_flush(c_);
    touchPages(image);
    for (int strip = 0; strip < strips; ++strip) {
      void* raw = nullptr;
      xcb_generic_error_t* err = nullptr;
      const WaitResult waited = waitForReply(c_, sequences[size_t(strip)], deadline, &raw, &err);
      if (waited != WaitResult::Answered) {
        // Answers still to come are dropped when they arrive; the server
        // serves this connection in order, so they land in the segment before
        // any later grab's strips do.
        for (int later = strip + 1; later < issued; ++later) xcb_discard_reply(c_, sequences[size_t(later)]);
        if (waited == WaitResult::TimedOut) {
          setError(error, ScreenGrabErrorCode::TimedOut, QStringLiteral("the X server did not answer in time"));
        } else {
          setError(error, ScreenGrabErrorCode::NoDisplay, QStringLiteral("the display connection was lost"));
        }
        return Outcome::Failed;
      }
      if (err || !raw) {
        // BadAccess or similar on the segment: drop shared memory for good and
        // let the plain request try.
        std::free(err);
        std::free(raw);
        for (int later = strip + 1; later < issued; ++later) xcb_discard_reply(c_, sequences[size_t(later)]);
        releaseSegment();
        shmOffered_ = false;
        return Outcome::TryGetImage;
      }
      std::free(raw);
      // The time-out is for a server that stopped answering (held by another
      // client); one that answers, slowly on a busy machine, is waited for.
      deadline = Clock::now() + answerWait;
      const int top = strip * rowsPerStrip;
      const int rows = std::min(rowsPerStrip, h - top);
      convertZPixmapRows(segmentAddress_ + size_t(strip % kStripSlots) * kStripSlotBytes, stride, layout_,
                         target + long(top) * targetStride, targetStride, w, rows);
      // The slot is free again: the next strip goes into it.
      if (issued < strips) {
        request(issued++);
        xcb_flush(c_);
      }
    }
    return Outcome::Done;
  }

  bool grabGetImage(int x, int y, int w, int h, QImage& image, uint8_t* target, Clock::time_point deadline,
                    ScreenGrabError* error) {
    const long targetStride = image.bytesPerLine();
    auto cookie = xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, source(), int16_t(x), int16_t(y), uint16_t(w),
                                uint16_t(h), ~0u);
    xcb_flush(c_);
    touchPages(image);
    void* raw = nullptr;
    xcb_generic_error_t* err = nullptr;
    switch (waitForReply(c_, cookie.sequence, deadline, &raw, &err)) {
      case WaitResult::TimedOut:
        setError(error, ScreenGrabErrorCode::TimedOut, QStringLiteral("the X server did not answer in time"));
        return false;
      case WaitResult::ConnectionLost:
        setError(error, ScreenGrabErrorCode::NoDisplay, QStringLiteral("the display connection was lost"));
        return false;
      case WaitResult::Answered:
        break;
    }
    if (err || !raw) {
      setError(error, ScreenGrabErrorCode::ServerError,
               QStringLiteral("the X server refused the image request (error %1)").arg(err ? err->error_code : 0));
      std::free(err);
      std::free(raw);
      return false;
    }
    auto* reply = static_cast<xcb_get_image_reply_t*>(raw);
    const long stride = strideFor(w);
    if (long(xcb_get_image_data_length(reply)) < stride * h) {
      std::free(raw);
      setError(error, ScreenGrabErrorCode::ServerError, QStringLiteral("the X server sent a short image"));
      return false;
    }
    convertZPixmapRows(xcb_get_image_data(reply), stride, layout_, target, targetStride, w, h);
    std::free(raw);
    return true;
  }

  xcb_connection_t* c_;
  xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
  // The longest wait for one answer: longer on a busy machine, where a
  // server that answers slowly is not one that stopped answering.
  int answerWaitMilliseconds() const { return scaledForCurrentMachineLoad(options_.timeoutMilliseconds); }
  X11ScreenGrabberOptions options_;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_pixmap_t frozen_ = 0;
  uint32_t coverFormat_ = 0;  // the RENDER picture format of the root's visual
  mutable QSize rootSize_;  // followed by followRootSize
  ZPixmapLayout layout_;
  int scanlinePad_ = 32;
  bool shmOffered_ = false;
  bool shapeChecked_ = false;
  bool shapeOffered_ = false;
  xcb_shm_seg_t segment_ = 0;
  uint8_t* segmentAddress_ = nullptr;
  size_t segmentSize_ = 0;
  ScreenGrabMethod lastMethod_ = ScreenGrabMethod::None;
  mutable std::mutex mutex_;
};

X11FrozenScreen::~X11FrozenScreen() { grabber_.thaw(picture_, cover_); }

}  // namespace

std::unique_ptr<ConcealedWindow> X11ScreenGrabber::concealWindow(QWindow* window) {
  return window ? concealX11Window(uint32_t(window->winId())) : nullptr;
}

std::unique_ptr<X11ScreenGrabber> createX11ScreenGrabber(const QByteArray& displayName, X11ScreenGrabberOptions options) {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  // Cache the extension data up front; the look-up itself blocks briefly.
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_extension_data(c, &xcb_shape_id);
  return std::make_unique<XcbScreenGrabber>(c, screenNumber, options);
}

}  // namespace vex::platform
