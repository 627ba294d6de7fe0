// Capture windows on a desktop of two screens with different pixel ratios:
// the primary screen (1920 x 1080, ratio 1) and a 2560 x 1440 screen with ratio 2
// to its right, 200 pixels lower. Qt's offscreen platform lays them out as the
// xcb one does (each screen keeps its native top-left, only its size is
// halved), and a stand-in grabber answers from a synthetic root window whose
// every pixel encodes its own root coordinates, so each test can tell exactly
// which root pixels ended up where.
#include "annotation/stored_item.h"
#include "capture/overlay/capture_triggers.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "capture/grab/screen_capture.h"
#include "platform/screen/screen_grab.h"
#include "platform/screen/screen_grab_buffers.h"
#include "support/two_screen_application.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vex::capture {
namespace overlay_screens_test {
namespace {


// Root pixel (x, y) holds 0xff000000 | x << 11 | y: 13 bits of x, 11 of y.
QRgb rootPixel(int x, int y) { return 0xff000000u | uint32_t(x) << 11 | uint32_t(y); }
QPoint rootPointOf(QRgb pixel) { return QPoint(int((pixel >> 11) & 0x1fff), int(pixel & 0x7ff)); }

class SyntheticRootGrabber final : public platform::ScreenGrabber {
 public:
  bool isAvailable() const override { return true; }
  QSize desktopPixelSize() const override { return QSize(1920 + 2560, 200 + 1440); }
  std::optional<QImage> grabGlobalPixels(const QRect& rect, platform::ScreenGrabError*) override {
    grabs.push_back(rect);
    for (OverlayWindow* w : OverlayWindow::openWindows()) windowShownDuringGrab = windowShownDuringGrab || w->isVisible();
    QImage image = pooledImages ? platform::acquireScreenImage(rect.size())
                                : QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rect.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < rect.width(); ++x) line[x] = rootPixel(rect.x() + x, rect.y() + y);
    }
    return image;
  }
  platform::ScreenGrabMethod lastMethod() const override { return platform::ScreenGrabMethod::SharedMemory; }
  std::unique_ptr<platform::ConcealedWindow> concealWindow(QWindow*) override { return nullptr; }

  std::vector<QRect> grabs;
  bool windowShownDuringGrab = false;
  bool pooledImages = false;  // images in the reused screen buffers, as the X11 grabber gives them
};

// Whether the page at the address is still mapped into this process.
bool mapped(const void* address) {
  unsigned char resident = 0;
  const bool answered = mincore(const_cast<void*>(address), 4096, &resident) == 0;
  return answered || errno != ENOMEM;
}

QTemporaryDir& homeDir() {
  static QTemporaryDir* dir = new QTemporaryDir;
  return *dir;
}

// One application for the program, on the two-screen offscreen desktop.
void ensureTwoScreenApplication() {
  if (QCoreApplication::instance()) return;
  QTemporaryDir& home = homeDir();
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  test::ensureTwoScreenApplication(home.path(), "capture_overlay_screens_test");
}

void processDeletions() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

class TwoScreenCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTwoScreenApplication();
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    invalidateShareableContentCache();
    setScreenGrabberForCapture(&grabber_);
    setMemoryReliefScheduler([] {});
  }
  void TearDown() override {
    closeAllOverlayWindows();
    releaseSpareCaptureWindows();
    processDeletions();
    setScreenGrabberForCapture(nullptr);
    invalidateShareableContentCache();
  }

  // The open capture window of each screen, in screen order.
  std::vector<OverlayWindow*> windowsByScreen() {
    std::vector<OverlayWindow*> result;
    for (QScreen* screen : QGuiApplication::screens())
      for (OverlayWindow* w : OverlayWindow::openWindows())
        if (w->targetScreen() == screen) result.push_back(w);
    return result;
  }

  SyntheticRootGrabber grabber_;
};

TEST_F(TwoScreenCapture, OneWindowPerScreenAtItsGeometryShowingItsOwnRootPixels) {
  CaptureTriggers triggers({}, OverlayCollaborators{});
  ASSERT_TRUE(triggers.presentOverlaysWithMode(0));
  const auto windows = windowsByScreen();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(OverlayWindow::openWindows().size(), 2u);
  EXPECT_FALSE(grabber_.windowShownDuringGrab) << "every screen is frozen before any capture window shows";
  // The screens' root pixels, each read once.
  EXPECT_EQ(grabber_.grabs, (std::vector<QRect>{{0, 0, 1920, 1080}, {1920, 200, 2560, 1440}}));

  struct Expected {
    const char* name;
    QRect geometry;            // Qt global, device-independent pixels
    QRectF frameInPoints;      // global screen points, y up from the primary screen's bottom
    QSize snapshotSize;        // device pixels
    QPoint rootOfTopLeft, rootOfBottomRight;
  } expected[] = {
      {"primary", QRect(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), QSize(1920, 1080), {0, 0}, {1919, 1079}},
      {"ratio 2", QRect(1920, 200, 1280, 720), QRectF(1920, 160, 1280, 720), QSize(2560, 1440), {1920, 200},
       {4479, 1639}},
  };
  for (size_t i = 0; i < windows.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    OverlayWindow* w = windows[i];
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->geometry(), expected[i].geometry);
    EXPECT_EQ(w->overlayView()->geometry(), QRect(QPoint(0, 0), expected[i].geometry.size()));
    EXPECT_EQ(w->frameInScreenPoints(), expected[i].frameInPoints);
    const QImage& snapshot = w->desktopSnapshot();
    ASSERT_EQ(snapshot.size(), expected[i].snapshotSize);
    EXPECT_EQ(rootPointOf(snapshot.pixel(0, 0)), expected[i].rootOfTopLeft);
    EXPECT_EQ(rootPointOf(snapshot.pixel(snapshot.width() - 1, snapshot.height() - 1)), expected[i].rootOfBottomRight);
  }
}

// The program puts the parts of a capture together once and gives them to
// the triggers: every window they open, on each screen and in a later capture
// on the windows kept as spares, calls those parts and no others.
TEST_F(TwoScreenCapture, EveryCaptureWindowCallsThePartsTheTriggersWereGiven) {
  const auto toolbar = std::make_shared<CaptureToolbar>();
  const auto panel = std::make_shared<CapturePanel>();
  OverlayCollaborators seams;
  seams.toolbar = toolbar;
  seams.capturePanel = panel;
  CaptureTriggers triggers({}, seams);
  seams = OverlayCollaborators{};  // the triggers keep what they were given
  for (const char* round : {"first capture", "next capture"}) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(triggers.presentOverlaysWithMode(0));
    const auto windows = windowsByScreen();
    ASSERT_EQ(windows.size(), 2u);
    for (OverlayWindow* w : windows) {
      EXPECT_EQ(captureSeams(*w).toolbar, toolbar);
      EXPECT_EQ(captureSeams(*w->overlayView()).capturePanel, panel);
    }
    closeAllOverlayWindows();
  }
}

TEST_F(TwoScreenCapture, FrozenPixelsComeFromTheRightScreenAtItsScale) {
  CaptureTriggers triggers({}, OverlayCollaborators{});
  ASSERT_TRUE(triggers.presentOverlaysWithMode(0));
  const auto windows = windowsByScreen();
  ASSERT_EQ(windows.size(), 2u);
  OverlayWindow* primary = windows[0];
  OverlayWindow* retina = windows[1];

  struct Case {
    const char* name;
    OverlayWindow* window;
    QRectF screenRect;  // global screen points
    QSize size;         // pixels of the result; empty: no image
    QPoint rootOfTopLeft;
  } cases[] = {
      {"inside the ratio-2 screen", retina, QRectF(2000, 780, 100, 50), QSize(200, 100), {2080, 300}},
      {"fractional points widen to whole pixels", retina, QRectF(2000.25, 780, 100, 50), QSize(201, 100), {2080, 300}},
      {"straddling, cut to the ratio-2 screen", retina, QRectF(1900, 780, 100, 50), QSize(160, 100), {1920, 300}},
      {"straddling, cut to the primary screen", primary, QRectF(1900, 780, 100, 50), QSize(20, 50), {1900, 250}},
      {"primary screen's top-left corner", primary, QRectF(0, 1040, 30, 40), QSize(30, 40), {0, 0}},
      {"ratio-2 screen's bottom-left corner", retina, QRectF(1920, 160, 10, 10), QSize(20, 20), {1920, 1620}},
      {"on the other screen", retina, QRectF(100, 100, 50, 50), QSize(), {}},
      {"smaller than 2 x 2 points", retina, QRectF(2000, 780, 1.5, 50), QSize(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = c.window->copyFrozenImageForScreenRect(c.screenRect);
    if (c.size.isEmpty()) {
      EXPECT_TRUE(image.isNull());
      continue;
    }
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(rootPointOf(image.pixel(0, 0)), c.rootOfTopLeft);
    EXPECT_EQ(rootPointOf(image.pixel(c.size.width() - 1, c.size.height() - 1)),
              c.rootOfTopLeft + QPoint(c.size.width() - 1, c.size.height() - 1));
  }
}

TEST_F(TwoScreenCapture, SelectionMapsToGlobalPointsThroughThePrimaryScreen) {
  CaptureTriggers triggers({}, OverlayCollaborators{});
  ASSERT_TRUE(triggers.presentOverlaysWithMode(0));
  const auto windows = windowsByScreen();
  ASSERT_EQ(windows.size(), 2u);
  struct Case {
    const char* name;
    size_t window;
    QRectF selection;     // window coordinates, y up from the window's bottom
    QRectF screenRect;    // global screen points
    QPoint rootOfTopLeft;  // of the selection's frozen pixels
    QSize pixels;
  } cases[] = {
      {"primary screen", 0, QRectF(100, 200, 300, 100), QRectF(100, 200, 300, 100), {100, 780}, QSize(300, 100)},
      {"ratio-2 screen", 1, QRectF(80, 50, 100, 50), QRectF(2000, 210, 100, 50), {2080, 1440}, QSize(200, 100)},
      {"ratio-2 screen, top edge", 1, QRectF(0, 670, 1280, 50), QRectF(1920, 830, 1280, 50), {1920, 200},
       QSize(2560, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayWindow* w = windows[c.window];
    w->state().setSelectedRect(c.selection);
    const QRectF global = w->overlayView()->selectedRectInScreenCoordinates();
    EXPECT_EQ(global, c.screenRect);
    const QImage pixels = w->copyFrozenImageForScreenRect(global);
    ASSERT_EQ(pixels.size(), c.pixels);
    EXPECT_EQ(rootPointOf(pixels.pixel(0, 0)), c.rootOfTopLeft);
  }
  // Display coordinates (top-left of the primary screen, y down) into the ratio-2 view.
  EXPECT_EQ(windows[1]->overlayView()->convertScreenRectToView(QRectF(2000, 250, 100, 50)), QRectF(80, 620, 100, 50));
  EXPECT_EQ(windows[0]->overlayView()->convertScreenRectToView(QRectF(100, 100, 300, 100)), QRectF(100, 880, 300, 100));
}

TEST_F(TwoScreenCapture, AClosedCaptureLeavesOnlyItsWindowsForTheNextOne) {
  int pinsRestored = 0;
  CaptureTriggerHooks hooks;
  hooks.restorePinsAfterCapture = [&] { ++pinsRestored; };
  CaptureTriggers triggers(hooks, OverlayCollaborators{});
  ASSERT_TRUE(triggers.presentOverlaysWithMode(0));
  const auto first = windowsByScreen();
  ASSERT_EQ(first.size(), 2u);
  std::vector<QPointer<OverlayView>> oldViews;
  for (OverlayWindow* w : first) oldViews.emplace_back(w->overlayView());
  int closesSeenByOldWatcher = 0;
  QObject::connect(first[1], &OverlayWindow::captureWindowWillClose, [&] { ++closesSeenByOldWatcher; });
  first[1]->state().setSelectedRect(QRectF(10, 10, 300, 200));
  first[1]->overlayView()->state().model.appendAnnotationAndRecord(vex::annotation::storedItem(QVariantMap{{"tool", "arrow"}}));
  const qint64 oldSnapshot = first[1]->desktopSnapshot().cacheKey();

  closeAllOverlayWindows();
  EXPECT_TRUE(OverlayWindow::openWindows().empty());
  EXPECT_FALSE(triggers.hasOpenCaptureWindows());
  EXPECT_EQ(pinsRestored, 1);
  EXPECT_EQ(closesSeenByOldWatcher, 1);
  EXPECT_EQ(spareCaptureWindowCount(), 2u);
  for (OverlayWindow* w : first) {
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->desktopSnapshot().isNull());
  }
  EXPECT_EQ(escapeMonitorReferenceCount(), 0);

  // The next capture takes the kept windows, each on its own screen, and
  // starts fresh in them.
  ASSERT_TRUE(triggers.presentOverlaysWithMode(4));
  processDeletions();
  const auto second = windowsByScreen();
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(spareCaptureWindowCount(), 0u);
  EXPECT_EQ(OverlayWindow::openWindows().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(second[i], first[i]);
    EXPECT_TRUE(oldViews[i].isNull()) << "the closed capture's view is gone";
    ASSERT_NE(second[i]->overlayView(), nullptr);
    EXPECT_EQ(second[i]->geometry(), second[i]->targetScreen()->geometry());
    EXPECT_TRUE(second[i]->isVisible());
    EXPECT_FALSE(second[i]->captureClosed());
    EXPECT_EQ(second[i]->state().shape.currentMode, 4);
    EXPECT_EQ(second[i]->state().shape.cornerRadii.size(), 4u);
    EXPECT_FALSE(second[i]->state().selectedRect().isValid());
    EXPECT_TRUE(second[i]->overlayView()->state().model.annotations.isEmpty());
  }
  EXPECT_NE(second[1]->desktopSnapshot().cacheKey(), oldSnapshot);
  EXPECT_EQ(grabber_.grabs.size(), 4u);
  EXPECT_EQ(escapeMonitorReferenceCount(), 2);

  closeAllOverlayWindows();
  EXPECT_EQ(closesSeenByOldWatcher, 1) << "a watcher of the closed capture does not see the next one";
  EXPECT_EQ(pinsRestored, 2);
  EXPECT_FALSE(triggers.hasOpenCaptureWindows());

  // The relief frees the kept windows.
  QPointer<OverlayWindow> kept = first[0];
  releaseSpareCaptureWindows();
  processDeletions();
  EXPECT_EQ(spareCaptureWindowCount(), 0u);
  EXPECT_TRUE(kept.isNull());
}

// A closed capture's grab buffers wait for the next capture with its kept
// windows, even when the capture was open longer than that wait, and go with
// them: unmapped when the windows are released, and a buffer whose image was
// still held then is unmapped the moment that image goes.
TEST_F(TwoScreenCapture, GrabBuffersWaitWithTheKeptWindowsAndGoWithThem) {
  grabber_.pooledImages = true;
  CaptureTriggers triggers(CaptureTriggerHooks{}, OverlayCollaborators{});
  ASSERT_TRUE(triggers.presentOverlaysWithMode(0));
  const auto windows = windowsByScreen();
  ASSERT_EQ(windows.size(), 2u);
  std::vector<const uchar*> buffers;
  for (OverlayWindow* w : windows) buffers.push_back(w->desktopSnapshot().constBits());
  QImage held = windows[1]->desktopSnapshot();
  // The capture stays open past the wait for spares, which ends it meanwhile.
  platform::releaseSpareScreenImages();

  closeAllOverlayWindows();
  ASSERT_EQ(spareCaptureWindowCount(), 2u);
  EXPECT_EQ(platform::spareScreenImageCount(), 1u) << "the first screen's buffer waits for the next capture";
  for (const uchar* buffer : buffers) EXPECT_TRUE(mapped(buffer));

  releaseSpareCaptureWindows();
  EXPECT_EQ(platform::spareScreenImageCount(), 0u);
  EXPECT_FALSE(mapped(buffers[0]));
  ASSERT_TRUE(mapped(buffers[1])) << "still shown by the held copy";
  held = QImage();
  EXPECT_FALSE(mapped(buffers[1])) << "a buffer given back after the release must not be kept";
  EXPECT_EQ(platform::spareScreenImageCount(), 0u);
}

// Which start options a trigger's capture hands to its windows, which stay
// set for the capture after it, and what the window kept for reuse holds when
// that next capture takes it. The pointer is on the second screen: only its
// window gets the initial selection with its lock and ratio.
TEST_F(TwoScreenCapture, StartOptionsReachTheWindowsAndOnlyTheShapeOnesOutliveTheCapture) {
  using Options = std::remove_reference_t<decltype(std::declval<CaptureTriggers&>().pending())>;
  const QSizeF size(300, 200);
  struct Case {
    const char* name;
    std::function<void(Options&)> set;
    std::function<bool(const Options&)> pending;       // the trigger still holds it
    std::function<bool(const OverlayWindow&)> window;  // the window holds it
    bool pointerScreen, otherScreen, staysPending, nextCapture;
  } cases[] = {
      {"freehand irregular path", [](Options& o) { o.irregularMode = kIrregularFreehand; },
       [](const Options& o) { return o.irregularMode == kIrregularFreehand; },
       [](const OverlayWindow& w) { return w.state().shape.irregularMode == kIrregularFreehand; }, true, true, true, true},
      {"seven polygon sides", [](Options& o) { o.fixedPolygonSides = 7; },
       [](const Options& o) { return o.fixedPolygonSides == 7; },
       [](const OverlayWindow& w) { return w.state().shape.fixedPolygonSides == 7; }, true, true, true, true},
      {"initial selection size (kept without its flag)",
       [&](Options& o) { o.initialSelectionSize = size, o.hasInitialSelectionSize = true; },
       [&](const Options& o) { return o.initialSelectionSize == size; },
       [&](const OverlayWindow& w) { return w.state().initialSelectionSize == size; }, true, true, true, true},
      {"initial selection", [&](Options& o) { o.initialSelectionSize = size, o.hasInitialSelectionSize = true; },
       [](const Options& o) { return o.hasInitialSelectionSize; },
       [&](const OverlayWindow& w) {
         return w.state().hasInitialSelectionSize && w.state().selectedRect().size() == size;
       },
       true, false, false, false},
      {"size locked",
       [&](Options& o) { o.initialSelectionSize = size, o.hasInitialSelectionSize = o.selectionSizeLocked = true; },
       [](const Options& o) { return o.selectionSizeLocked; },
       [](const OverlayWindow& w) { return w.state().selectionSizeLocked; }, true, false, false, false},
      {"ratio 16:9",
       [](Options& o) {
         o.initialSelectionSize = QSizeF(16, 9), o.hasInitialSelectionSize = true;
         o.selectionRatioWidth = 16, o.selectionRatioHeight = 9;
       },
       [](const Options& o) { return o.selectionRatioWidth == 16 && o.selectionRatioHeight == 9; },
       [](const OverlayWindow& w) { return w.state().selectionRatioWidth == 16 && w.state().selectionRatioHeight == 9; },
       true, false, false, false},
      {"automation output: save", [](Options& o) { o.automationOutput = 2; },
       [](const Options& o) { return o.automationOutput == 2; },
       [](const OverlayWindow& w) { return w.state().automationOutput == 2; }, true, true, false, false},
      {"horizontal scrolling", [](Options& o) { o.automationHorizontalLongCapture = true; },
       [](const Options& o) { return o.automationHorizontalLongCapture; },
       [](const OverlayWindow& w) {
         return w.state().automationHorizontalLongCapture && w.overlayView()->state().live.longScrollHorizontal;
       },
       true, true, false, false},
      {"automation target path", [](Options& o) { o.automationTargetPath = QStringLiteral("/tmp/out.png"); },
       [](const Options& o) { return o.automationTargetPath == QStringLiteral("/tmp/out.png"); },
       [](const OverlayWindow& w) { return w.state().automationTargetPath == QStringLiteral("/tmp/out.png"); }, true,
       true, false, false},
  };
  QCursor::setPos(QPoint(2400, 500));
  ASSERT_EQ(QGuiApplication::screenAt(QCursor::pos()), QGuiApplication::screens().at(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureTriggers triggers({}, OverlayCollaborators{});
    c.set(triggers.pending());
    ASSERT_TRUE(triggers.presentOverlaysWithMode(kModeRect));
    const auto first = windowsByScreen();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(c.window(*first[1]), c.pointerScreen);
    EXPECT_EQ(c.window(*first[0]), c.otherScreen);
    EXPECT_EQ(c.pending(triggers.pending()), c.staysPending);
    closeAllOverlayWindows();

    ASSERT_TRUE(triggers.presentOverlaysWithMode(kModeRect));
    const auto next = windowsByScreen();
    ASSERT_EQ(next, first) << "the next capture takes the kept windows";
    EXPECT_EQ(c.window(*next[1]), c.nextCapture);
    EXPECT_EQ(c.window(*next[0]), c.nextCapture);
    closeAllOverlayWindows();
  }
}

TEST_F(TwoScreenCapture, OneKeptWindowPerScreen) {
  QScreen* screen = QGuiApplication::screens().at(1);
  QImage picture(2560, 1440, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::blue);
  QPointer<OverlayWindow> a = OverlayWindow::create(screen, 0, OverlayCollaborators{}, picture);
  QPointer<OverlayWindow> b = OverlayWindow::create(screen, 0, OverlayCollaborators{}, picture);
  ASSERT_TRUE(a && b);
  a->closeCapture();
  b->closeCapture();
  processDeletions();
  EXPECT_EQ(spareCaptureWindowCount(), 1u);
  EXPECT_FALSE(a.isNull());
  EXPECT_TRUE(b.isNull());
  // A prepared picture goes straight into the kept window; the grabber is not asked.
  QPointer<OverlayWindow> c = OverlayWindow::create(screen, 0, OverlayCollaborators{}, picture);
  EXPECT_EQ(c.data(), a.data());
  EXPECT_EQ(c->desktopSnapshot().cacheKey(), picture.cacheKey());
  EXPECT_TRUE(grabber_.grabs.empty());
}

}  // namespace
}  // namespace overlay_screens_test
}  // namespace vex::capture
