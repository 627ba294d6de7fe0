// Road A end to end, as a person does it: a known picture on the screen, the
// capture hot key, a drag, then the toolbar's buttons clicked where they show
// (or the in-app copy key). Another X client reads the clipboard, the saved
// file is read from disk, and the screen itself shows what stands in front.
// Every case runs without a window manager and under openbox.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include <xcb/xcb.h>

#include "e2e/vexmora_e2e.h"

namespace road_a_test {

namespace {

using namespace vex::test;

// Top-level windows shown with a geometry that `matches`, as the X server
// reports them to a client of its own from the watch's start: a message shown
// for a moment is seen however late the test looks, and however busy the
// machine is.
class ShownWindowWatch {
 public:
  explicit ShownWindowWatch(std::function<bool(const QRect&)> matches)
      : connection_(xcb_connect(nullptr, nullptr)), matches_(std::move(matches)) {
    if (xcb_connection_has_error(connection_)) return;
    const uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  ~ShownWindowWatch() { xcb_disconnect(connection_); }
  ShownWindowWatch(const ShownWindowWatch&) = delete;
  ShownWindowWatch& operator=(const ShownWindowWatch&) = delete;

  // Whether such a window was mapped since the watch started.
  bool seen() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
          const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
          windows_[e->window] = {QRect(e->x, e->y, e->width, e->height), false};
          break;
        }
        case XCB_CONFIGURE_NOTIFY: {
          const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
          windows_[e->window].place = QRect(e->x, e->y, e->width, e->height);
          break;
        }
        case XCB_MAP_NOTIFY:
          windows_[reinterpret_cast<const xcb_map_notify_event_t*>(event)->window].mapped = true;
          break;
        case XCB_UNMAP_NOTIFY:
          windows_[reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window].mapped = false;
          break;
        default:
          break;
      }
      for (const auto& [id, window] : windows_) seen_ = seen_ || (window.mapped && matches_(window.place));
      std::free(event);
    }
    return seen_;
  }

 private:
  struct Window {
    QRect place;
    bool mapped = false;
  };
  xcb_connection_t* connection_;
  const std::function<bool(const QRect&)> matches_;
  std::map<uint32_t, Window> windows_;
  bool seen_ = false;
};

class RoadA : public VexmoraE2eTest {
 protected:
  // Every probe point of the screen shows the picture dimmed (the frozen
  // snapshot is painted), away from the pointer and its guide.
  bool frozenPictureShownDimmed(const std::vector<QPoint>& probes) {
    for (QPoint p : probes)
      if (!shownDimmed(screen().pixelAt(p), patternColor(p.x(), p.y()))) return false;
    return true;
  }

  // The known picture on the screen, the resident up, the capture hot key
  // pressed and a selection dragged out: what the user sees at each step.
  void openCaptureAndDrag() {
    ASSERT_NO_FATAL_FAILURE(setPatternBackground());
    const QSize size = screen().screenSize();
    // Far from the pointer (the guide shows beside it) and from the selection.
    dimmedProbes_ = {{size.width() - 40, size.height() - 40}, {40, size.height() - 40}, {size.width() - 40, 40}};

    ASSERT_NO_FATAL_FAILURE(startResident());
    screen().movePointer(selection_.x(), selection_.y());
    ASSERT_TRUE(openCapture());
    ASSERT_TRUE(waitFor([&] { return frozenPictureShownDimmed(dimmedProbes_); }, 8000));
    EXPECT_EQ(captureWindows().size(), 1u);  // one screen, one capture window

    drag(selection_);
    // The selection shows the picture undimmed, the rest stays dimmed (until
    // the drag is handled, the hover highlight of the desktop under the
    // pointer may show all of it undimmed).
    const QRect centre(selection_.center() - QPoint(16, 16), QSize(32, 32));
    ASSERT_TRUE(waitFor([&] { return pictureShownUndimmed(centre) && frozenPictureShownDimmed(dimmedProbes_); }, 8000));
    EXPECT_EQ(captureWindows().size(), 1u);
  }

  // The PNG another client reads off the clipboard holds exactly the dragged
  // part of the picture.
  void expectSelectionOnTheClipboard() {
    QByteArray png;
    ASSERT_TRUE(waitFor([&] { return (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG\r\n\x1a\n"); },
                        15000))
        << png.left(64).toStdString();
    QImage copied;
    ASSERT_TRUE(copied.loadFromData(png, "PNG"));
    EXPECT_EQ(copied.size(), selection_.size());  // Xvfb has a scale of 1
    const Difference difference = compareWithPattern(copied, selection_.topLeft());
    EXPECT_EQ(difference.count, 0) << difference.first;
  }

  // Odd sizes and offsets, so that halving, rounding or flipping shows.
  const QRect selection_{QPoint(333, 217), QSize(401, 263)};
  std::vector<QPoint> dimmedProbes_;
};

TEST_P(RoadA, EscClosesTheCaptureAndLeavesTheClipboardAsItWas) {
  ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard("kept text"));
  ASSERT_NO_FATAL_FAILURE(openCaptureAndDrag());
  tapKey(0xff1b);
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000));
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(QRect(dimmedProbes_.front() - QPoint(8, 8), QSize(16, 16))); },
                      2000))
      << "the screen is back to the plain picture";
  EXPECT_EQ(readClipboard(QStringLiteral("UTF8_STRING")), QByteArray("kept text"));
  EXPECT_TRUE(textOwnerRunning());
  EXPECT_TRUE(QDir(historyFolder()).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty());
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(RoadA, HotKeyDragAndCopyKeyPutTheSelectionOnTheClipboardAndInTheHistory) {
  ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard("replaced text"));
  ASSERT_NO_FATAL_FAILURE(openCaptureAndDrag());
  const QSize dragged = selection_.size();
  const QPoint from = selection_.topLeft();

  // "已复制到剪贴板" shows centred on the screen (240 x 48) for a moment after
  // the copy, then goes by itself.
  const QRect screenRect(QPoint(0, 0), screen().screenSize());
  const auto isNotice = [&](const QRect& window) {
    return window.size() == QSize(240, 48) && (window.center() - screenRect.center()).manhattanLength() <= 2;
  };
  ShownWindowWatch notice(isNotice);

  // The in-app copy shortcut: Command-C, which is Ctrl+C here.
  QElapsedTimer sinceCopy;
  sinceCopy.start();
  tapKey('c', {0xffe3});
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 15000));
  const qint64 closedAfter = sinceCopy.elapsed();

  // Another X client reads the PNG the resident serves.
  // The capture leaves the screen before its image is made: until the new
  // image is on the clipboard the old owner may still answer.
  QByteArray png;
  ASSERT_TRUE(waitFor([&] { return (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG\r\n\x1a\n"); }, 10000))
      << png.left(64).toStdString();
  const qint64 servedAfter = sinceCopy.elapsed();
  std::printf("copy key to capture windows closed %lld ms, to the PNG read by xclip %lld ms\n",
              static_cast<long long>(closedAfter), static_cast<long long>(servedAfter));
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(png, "PNG"));
  // Xvfb has a scale of 1: the image is the drag's size in pixels.
  EXPECT_EQ(copied.size(), dragged);
  const Difference copiedDifference = compareWithPattern(copied, from);
  EXPECT_EQ(copiedDifference.count, 0) << copiedDifference.first;
  EXPECT_TRUE(waitFor([&] { return pictureShownUndimmed(QRect(dimmedProbes_.front() - QPoint(8, 8), QSize(16, 16))); },
                      2000))
      << "the screen is back to the plain picture";
  EXPECT_TRUE(waitFor([&] { return notice.seen(); }, 3000)) << "the copied notice did not show";
  auto feedbackShown = [&] {
    for (const MappedWindow& w : residentWindows())
      if (isNotice(w.geometry)) return true;
    return false;
  };
  EXPECT_TRUE(waitFor([&] { return !feedbackShown(); }, 10000));
  // The text's owner was told it no longer holds the clipboard.
  EXPECT_TRUE(waitFor([&] { return !textOwnerRunning(); }, 10000));

  // The history entry: its metadata and the same pixels, written in the
  // background after the copy.
  const QDir folder(historyFolder());
  const QRegularExpression stem(QStringLiteral("^[1-9][0-9]{0,17}_[0-9a-f]{32}$"));
  QString entryStem;
  ASSERT_TRUE(waitFor(
      [&] {
        for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
          const QString base = name.chopped(4);
          if (stem.match(base).hasMatch()) {
            entryStem = base;
            return true;
          }
        }
        return false;
      },
      10000))
      << folder.path().toStdString();
  const QMap<QString, QString> meta = readKeyValues(folder.filePath(entryStem + QStringLiteral(".meta")));
  EXPECT_EQ(meta.value(QStringLiteral("type")), QStringLiteral("图片"));
  EXPECT_EQ(meta.value(QStringLiteral("id")), entryStem.section(QLatin1Char('_'), 1));
  EXPECT_EQ(meta.value(QStringLiteral("created")), entryStem.section(QLatin1Char('_'), 0, 0));
  EXPECT_EQ(meta.value(QStringLiteral("source")), QStringLiteral("1"));  // screen capture
  EXPECT_EQ(meta.value(QStringLiteral("mode")), QStringLiteral("0"));    // rectangle
  EXPECT_EQ(meta.value(QStringLiteral("pixelWidth")).toInt(), dragged.width());
  EXPECT_EQ(meta.value(QStringLiteral("pixelHeight")).toInt(), dragged.height());
  EXPECT_TRUE(meta.value(QStringLiteral("flags")).toUInt() & 0x1u) << "a region capture";
  QImage recorded;
  ASSERT_TRUE(recorded.load(folder.filePath(entryStem + QStringLiteral(".png")), "PNG"));
  EXPECT_EQ(recorded.size(), dragged);
  const Difference recordedDifference = compareWithPattern(recorded, from);
  EXPECT_EQ(recordedDifference.count, 0) << recordedDifference.first;
  EXPECT_TRUE(folder.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());

  // The clipboard stays served while the resident runs.
  EXPECT_EQ(readClipboard(QStringLiteral("image/png")), png);
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(RoadA, ClickingCopyOnTheToolbarPutsTheSelectionOnTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(putTextOnTheClipboard("replaced text"));
  ASSERT_NO_FATAL_FAILURE(openCaptureAndDrag());
  // The toolbar shows under the selection, right edges aligned, 10 px below,
  // and it is in front: its dark strip is on the screen, not the dimmed picture.
  const std::optional<MappedWindow> bar = toolbarWindow();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->geometry.right(), selection_.right());
  EXPECT_EQ(bar->geometry.top(), selection_.bottom() + 1 + 10);
  EXPECT_TRUE(waitFor([&] { return fractionShown(bar->geometry, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.6; },
                      8000))
      << "the toolbar is drawn under the capture window";

  ASSERT_TRUE(clickToolbarAction("copy"));
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000)) << "the click did not reach the toolbar";
  ASSERT_NO_FATAL_FAILURE(expectSelectionOnTheClipboard());
  EXPECT_TRUE(waitFor([&] { return !textOwnerRunning(); }, 10000));
  EXPECT_TRUE(waitFor([&] { return !toolbarWindow(0).has_value() || residentWindows().empty(); }, 10000));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(RoadA, ClickingSaveWritesTheSelectionToTheFileNamedInTheDialog) {
  ASSERT_NO_FATAL_FAILURE(openCaptureAndDrag());
  ASSERT_TRUE(clickToolbarAction("save"));
  // The save dialog, with the keyboard; the capture has left the screen for it.
  const QString path = saveThroughTheDialog(QStringLiteral("road-a-saved.png"));
  ASSERT_FALSE(path.isEmpty()) << "nothing saved";
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 8000));
  QImage image;
  ASSERT_TRUE(waitFor([&] { return image.load(path, "PNG"); }, 10000)) << path.toStdString();
  EXPECT_EQ(image.size(), selection_.size());
  const Difference difference = compareWithPattern(image, selection_.topLeft());
  EXPECT_EQ(difference.count, 0) << difference.first;
  // The save ends the capture: its windows go, not only hide as they do for the dialog.
  EXPECT_TRUE(waitUntilCaptureEnded()) << "the capture did not end after the save";
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(RoadA, TheScreenShowsTheColourHudBesideThePointerAndTheShortcutGuideAboveTheDimmedDesktop) {
  ASSERT_NO_FATAL_FAILURE(setPatternBackground());
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QPoint pointer(700, 400);
  screen().movePointer(pointer.x(), pointer.y());
  ASSERT_TRUE(openCapture());
  // The dimmed desktop, away from the pointer (before a move lets the
  // highlight of what lies under the pointer show it undimmed).
  const QSize size = screen().screenSize();
  const QRect corner(size.width() - 48, 32, 16, 16);
  EXPECT_TRUE(waitFor([&] { return pictureShownDimmed(corner); }, 8000)) << "the desktop is not dimmed";

  // A move as a hand makes it brings the HUD to the pointer.
  screen().movePointer(pointer.x() + 2, pointer.y() + 1);
  screen().movePointer(pointer.x() + 4, pointer.y() + 2);
  const QPoint at = pointer + QPoint(4, 2);
  const std::optional<MappedWindow> hud = colorHudWindow();
  ASSERT_TRUE(hud) << "no colour HUD";
  // Beside the pointer, not over it.
  EXPECT_FALSE(hud->geometry.contains(at));
  EXPECT_LE(std::abs(hud->geometry.center().x() - at.x()), 135 + 40);
  EXPECT_LE(std::abs(hud->geometry.center().y() - at.y()), 218 + 40);
  // In front of the capture window: the screen shows the HUD's own pixels,
  // neither the dimmed nor the plain picture.
  const auto notThePicture = [](QPoint p, QRgb c) {
    const QRgb picture = patternColor(p.x(), p.y());
    return c != picture && !shownDimmed(c, picture);
  };
  EXPECT_TRUE(waitFor([&] { return fractionShown(hud->geometry.adjusted(12, 12, -12, -12), notThePicture) > 0.9; }, 8000))
      << "the colour HUD is drawn under the capture window";

  // The shortcut guide: one more window of ours, neither the capture window
  // nor the HUD, in front of the capture window.
  const std::optional<MappedWindow> guide = waitForResidentWindow([&](const MappedWindow& w) {
    return w.geometry != screenRect() && w.geometry.size() != QSize(135, 218) && w.geometry.width() > 100 &&
           screenRect().contains(w.geometry);
  });
  ASSERT_TRUE(guide) << "no shortcut guide";
  EXPECT_TRUE(waitFor([&] { return fractionShown(guide->geometry.adjusted(8, 8, -8, -8), notThePicture) > 0.9; }, 8000))
      << "the shortcut guide is drawn under the capture window";
  tapKey(0xff1b);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 8000));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, RoadA, kAllWindowManagers, windowManagerName);

}  // namespace

}  // namespace road_a_test
