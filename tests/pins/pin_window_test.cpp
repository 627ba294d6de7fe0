// Pin windows for real under Xvfb: creation at the requested place, the
// pixel budget, keys, the wheel's animated zoom, thumbnails, click-through,
// hiding around captures and closing.
#include "pins/pin_window_fixture.h"

#include "platform/screen/coordinate_spaces.h"

#include <QClipboard>
#include <QDebug>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace pin_window_test {

using namespace vex::pins;
using namespace vex::history;
using namespace vex::pins::fixture;

namespace {

// The window's place and size as the X server has them, which is what a
// person sees, asked on the toolkit's own connection so that the answer comes
// after every request the pin has made. The toolkit's own geometry() is not
// that: when the server's notice of an earlier configuration (one made while
// the pin was shown) comes in after the zoom asked for its stage, the toolkit
// reads it as the stage refused and takes the older size back until the
// stage's own notice comes.
QRect geometryOnTheServer(QWidget* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return {};
  xcb_connection_t* c = x11->connection();
  const auto id = xcb_window_t(window->winId());
  xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
  xcb_translate_coordinates_reply_t* place =
      size ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, size->root, 0, 0), nullptr) : nullptr;
  QRect shown;
  if (size && place) shown = QRect(place->dst_x, place->dst_y, size->width, size->height);
  std::free(size);
  std::free(place);
  return shown;
}

// Hands the toolkit the server's notice that `window` has the geometry
// `older`, as the notice of a configuration made before the current one
// arrives when the machine is busy.
void deliverLateNotice(QWidget* window, const QRect& older) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return;
  xcb_connection_t* c = x11->connection();
  xcb_configure_notify_event_t notice{};
  notice.response_type = XCB_CONFIGURE_NOTIFY;
  notice.event = notice.window = xcb_window_t(window->winId());
  notice.x = int16_t(older.x());
  notice.y = int16_t(older.y());
  notice.width = uint16_t(older.width());
  notice.height = uint16_t(older.height());
  xcb_send_event(c, 0, notice.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notice));
  xcb_flush(c);
}

class PinWindowTest : public PinWindowFixture {
 protected:
  void SetUp() override {
    PinWindowFixture::SetUp();
    PinStore& store = PinStore::shared();
    store.hooks().submitToHistory = [this](const auto& artifact, const QString& label, const auto&) {
      submitted.push_back(label);
    };
    store.hooks().persistPinGroups = [this] { ++persists; };
    store.hooks().scheduleMemoryRelief = [this] { ++reliefs; };
    store.hooks().showPinBudgetAlert = [this] { ++budgetAlerts; };
    store.hooks().setPassthroughKeyWatch = [this](bool watch) { keyWatch = watch; };
  }

  std::vector<QString> submitted;
  int persists = 0, reliefs = 0, budgetAlerts = 0;
  bool keyWatch = false;
};

TEST_F(PinWindowTest, NewPinSitsCentredOnItsRectangleWithTheMarginAndJoinsTheStore) {
  PinWindow* pin = makePin(120, 80, {300, 400, 120, 80});
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->frame(), (PinRect{290, 390, 140, 100}));
  ASSERT_TRUE(waitFor([&] { return pin->isVisible(); }));
  // The widget stands where the frame says, in Qt's y-down space.
  const QRectF expected = vex::platform::screenRectToQtGlobal(QRectF(290, 390, 140, 100));
  EXPECT_EQ(pin->geometry(), expected.toRect());
  EXPECT_EQ(pin->imageRectInWidget(), QRectF(10, 10, 120, 80));
  EXPECT_EQ(PinStore::shared().allPins(), std::vector<PinWindow*>{pin});
  EXPECT_EQ(submitted, std::vector<QString>{QStringLiteral("图片")});
  EXPECT_GE(persists, 1);
  EXPECT_TRUE(PinStore::shared().visiblePinGroupNames.contains(QStringLiteral("默认组")));
  EXPECT_EQ(pin->state().pinGroupName, QStringLiteral("默认组"));
  EXPECT_EQ(pin->state().pinGroupRevision, 1u);
  // A plain image gets an editable document of capture mode 0.
  ASSERT_TRUE(pin->captureArtifact());
  EXPECT_TRUE(pin->captureArtifact()->hasEditableDocument());
  EXPECT_EQ(pin->captureArtifact()->editableCaptureMode(), 0);
  EXPECT_EQ(pin->captureArtifact()->captureMetadata().source, 3);
}

TEST_F(PinWindowTest, TinyRectanglesAndImagesOverTheBudgetAreRefused) {
  EXPECT_EQ(PinWindow::initWithImage(solidImage(10, 10), {0, 0, 1.5, 10}), nullptr);
  const uint64_t before = PinStore::shared().totalPinnedBytes;
  PinStore::shared().totalPinnedBytes = kPinnedImageBudgetBytes - 1;
  EXPECT_EQ(PinWindow::initWithImage(solidImage(10, 10), {100, 100, 10, 10}), nullptr);
  EXPECT_TRUE(waitFor([&] { return budgetAlerts == 1; }));
  PinStore::shared().totalPinnedBytes = before;

  PinWindow* pin = makePin(100, 50, {200, 200, 100, 50});
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(PinStore::shared().totalPinnedBytes, before + 100 * 4 * 50);
  pin->closePin();
  pin->closePin();  // a second close changes nothing
  EXPECT_EQ(PinStore::shared().totalPinnedBytes, before);
  EXPECT_EQ(reliefs, 1);
  EXPECT_TRUE(PinStore::shared().allPins().empty());
}

// The quit's end: no pin outlives the program's objects, neither one still
// open nor one closed just before, whose deletion the ended loop never ran.
TEST_F(PinWindowTest, ReleasingAllPinsDeletesTheOpenOnesAndOneClosedJustBefore) {
  const uint64_t before = PinStore::shared().totalPinnedBytes;
  QPointer<PinWindow> open = makePin(60, 40, {100, 100, 60, 40});
  QPointer<PinWindow> hidden = makePin(60, 40, {300, 100, 60, 40});
  QPointer<PinWindow> closed = makePin(60, 40, {500, 100, 60, 40});
  ASSERT_TRUE(open && hidden && closed);
  hidden->orderOut();
  closed->closePin();
  ASSERT_TRUE(closed);  // its deletion waits for the loop
  PinStore::shared().releaseAllPins();
  EXPECT_FALSE(open);
  EXPECT_FALSE(hidden);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(PinStore::shared().allPins().empty());
  EXPECT_EQ(PinStore::shared().totalPinnedBytes, before);
}

TEST_F(PinWindowTest, KeysRotateMirrorAndCloseThePin) {
  PinWindow* pin = makePin(200, 100, {400, 400, 200, 100});
  ASSERT_NE(pin, nullptr);
  auto press = [pin](int key, Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, m, QString(), repeat);
    QCoreApplication::sendEvent(pin, &event);
  };
  press(Qt::Key_I);
  press(Qt::Key_I);
  EXPECT_EQ(pin->state().currentRotation, 360);  // not normalised
  press(Qt::Key_H);
  EXPECT_TRUE(pin->state().isMirrored);
  press(Qt::Key_H);
  EXPECT_FALSE(pin->state().isMirrored);
  const PinRect before = pin->frame();
  press(Qt::Key_R, Qt::ShiftModifier);  // any modifiers rotate
  EXPECT_EQ(pin->state().currentRotation, 90);
  EXPECT_EQ(pin->frame(), (PinRect{before.x + 50, before.y - 50, before.height, before.width}));
  press(Qt::Key_L);
  EXPECT_EQ(pin->state().currentRotation, 0);
  EXPECT_EQ(pin->frame(), before);
  // P makes the pin click-through; a held P does nothing more.
  press(Qt::Key_P, Qt::NoModifier, true);
  EXPECT_FALSE(pin->state().mousePassthrough);
  press(Qt::Key_P);
  EXPECT_TRUE(pin->state().mousePassthrough);
  EXPECT_TRUE(pin->isVisible());
  EXPECT_TRUE(keyWatch);
  // Only the mouse passes: the pin's own P brings it back.
  press(Qt::Key_P);
  EXPECT_FALSE(pin->state().mousePassthrough);
  EXPECT_FALSE(keyWatch);
  press(Qt::Key_P);
  EXPECT_TRUE(pin->state().mousePassthrough);
  PinStore::shared().restoreAllMousePassthroughPins();
  EXPECT_FALSE(pin->state().mousePassthrough);
  EXPECT_FALSE(keyWatch);
  press(Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_TRUE(waitFor([] { return PinStore::shared().allPins().empty(); }));
}

TEST_F(PinWindowTest, WheelZoomAnimatesToTheTargetAndPersistsWhenItArrives) {
  PinWindow* pin = makePin(100, 100, {500, 500, 100, 100});
  ASSERT_NE(pin, nullptr);
  ASSERT_TRUE(waitFor([&] { return pin->isVisible(); }));
  const int persistsBefore = persists;
  const QPointF centre(pin->width() / 2.0, pin->height() / 2.0);
  QWheelEvent wheel(centre, pin->mapToGlobal(centre), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  const QRect startGeometry = pin->geometry();
  QCoreApplication::sendEvent(pin, &wheel);
  EXPECT_TRUE(pin->isZoomAnimating());
  EXPECT_TRUE(pin->scaleBadgeShown());
  EXPECT_EQ(pin->state().targetZoomFrame, (PinRect{487, 487, 126, 126}));
  // While it runs the window keeps one geometry that holds the start and the
  // target; the pin is drawn at its frame inside it.
  ASSERT_TRUE(pin->zoomStageActive());
  const QRect stage = pin->geometry();
  EXPECT_TRUE(stage.contains(startGeometry));
  EXPECT_EQ(stage.size(), QSize(126, 126));
  // A notice of the start size that comes late changes nothing on the screen.
  deliverLateNotice(pin, QRect(stage.topLeft(), startGeometry.size()));
  bool framesInside = true;
  QString firstStrayStep;
  int steps = 0;
  ASSERT_TRUE(waitFor([&] {
    if (pin->isZoomAnimating()) {
      ++steps;
      const QRectF box = pin->frameRectInWidget();
      const QRect shown = geometryOnTheServer(pin);
      // The window's shape keeps the rest of the stage out of sight and reach.
      const bool inside = shown == stage && QRectF(QPointF(0, 0), QSizeF(shown.size())).contains(box) &&
                          !pin->mask().isEmpty() && box.adjusted(-1, -1, 1, 1).contains(pin->mask().boundingRect());
      if (!inside && framesInside) {
        QDebug(&firstStrayStep) << "step" << steps << "window" << shown << "frame" << box << "shape"
                                << pin->mask().boundingRect();
      }
      framesInside = framesInside && inside;
    }
    return !pin->isZoomAnimating();
  }));
  EXPECT_GT(steps, 0);
  EXPECT_TRUE(framesInside) << firstStrayStep.toStdString();
  EXPECT_FALSE(pin->zoomStageActive());
  EXPECT_EQ(pin->frame(), (PinRect{487, 487, 126, 126}));
  EXPECT_EQ(pin->size(), QSize(126, 126));
  EXPECT_EQ(pin->frameRectInWidget(), QRectF(0, 0, 126, 126));
  EXPECT_EQ(pin->state().logicalContentSize, (PinSize{106, 106}));
  EXPECT_FALSE(pin->scaleBadgeShown());
  EXPECT_GT(persists, persistsBefore);
  // Alt+wheel changes the opacity, down to 0.1.
  for (int i = 0; i < 30; ++i) {
    QWheelEvent down(centre, pin->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::AltModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pin, &down);
  }
  EXPECT_NEAR(pin->state().alpha, 0.1, 1e-9);
}

TEST_F(PinWindowTest, ShiftDoubleClickFoldsIntoANamedThumbnailAndBack) {
  PinWindow* pin = makePin(300, 200, {400, 300, 300, 200});
  ASSERT_NE(pin, nullptr);
  ASSERT_TRUE(waitFor([&] { return pin->isVisible(); }));
  const PinRect full = pin->frame();
  // Outside the image (in the margin): nothing happens.
  EXPECT_FALSE(pin->toggleThumbnailAtViewPoint(QPointF(2, 2)));
  const QPointF click(60, 50);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, click, pin->mapToGlobal(click), Qt::LeftButton, Qt::LeftButton,
                  Qt::ShiftModifier);
  QCoreApplication::sendEvent(pin, &dbl);
  ASSERT_TRUE(pin->state().thumbnailActive);
  EXPECT_EQ(pin->frame().width, 96);
  EXPECT_EQ(pin->frame().height, 52 + 34);
  EXPECT_TRUE(pin->state().thumbnailName.startsWith(QStringLiteral("vexmora_52x52_")));
  ASSERT_TRUE(waitFor([&] { return pin->thumbnailNamePanel() && pin->thumbnailNamePanel()->isVisible(); }));
  // The name panel follows a moved thumbnail and stays open.
  const QPoint panelAt = pin->thumbnailNamePanel()->pos();
  PinRect nudged = pin->frame();
  nudged.x += 12;
  pin->applyPinnedFrame(nudged);
  ASSERT_NE(pin->thumbnailNamePanel(), nullptr);
  EXPECT_EQ(pin->thumbnailNamePanel()->pos(), panelAt + QPoint(12, 0));
  nudged.x -= 12;
  pin->applyPinnedFrame(nudged);
  // Typing a name and Return keeps it.
  auto* field = pin->thumbnailNamePanel();
  for (QChar c : QStringLiteral("  shot ")) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &key);
  }
  QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(field, &ret);
  ASSERT_TRUE(waitFor([&] { return pin->thumbnailNamePanel() == nullptr; }));
  EXPECT_EQ(pin->state().thumbnailName, QStringLiteral("shot"));
  // Moving the thumbnail moves the full pin's place with it.
  PinRect moved = pin->frame();
  moved.x += 40;
  moved.y -= 30;
  pin->applyPinnedFrame(moved);
  EXPECT_TRUE(pin->toggleThumbnailAtViewPoint(QPointF(5, 5)));
  EXPECT_FALSE(pin->state().thumbnailActive);
  EXPECT_EQ(pin->frame(), (PinRect{full.x + 40, full.y - 30, full.width, full.height}));
}

TEST_F(PinWindowTest, CaptureHidesShownPinsAndBringsBackOnlyThoseOfShownGroups) {
  PinWindow* a = makePin(50, 50, {100, 100, 50, 50});
  PinWindow* b = makePin(50, 50, {300, 100, 50, 50});
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(waitFor([&] { return a->isVisible() && b->isVisible(); }));
  b->orderOut();  // already out (a hidden pin) before the capture
  PinStore& store = PinStore::shared();
  store.hideAllForCapture();
  EXPECT_FALSE(a->isVisible());
  store.restoreAllAfterCapture();
  EXPECT_TRUE(a->isVisible());
  EXPECT_FALSE(b->isVisible());
  // A group hidden while the capture runs stays hidden afterwards.
  store.hideAllForCapture();
  store.visiblePinGroupNames.remove(a->state().pinGroupName);
  store.restoreAllAfterCapture();
  EXPECT_FALSE(a->isVisible());
}

TEST_F(PinWindowTest, CommandClicksAndCommandGTieTwoPinsIntoALayoutGroupThatMovesAsOne) {
  std::vector<QString> huds;
  PinStore::shared().hooks().postPinGroupHud = [&huds](const QString& text) { huds.push_back(text); };
  PinWindow* a = makePin(100, 60, {100, 500, 100, 60});
  PinWindow* b = makePin(100, 60, {400, 500, 100, 60});
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(waitFor([&] { return a->isVisible() && b->isVisible(); }));
  auto click = [](PinWindow* pin, Qt::KeyboardModifiers m, QPointF at = QPointF(60, 40)) {
    QMouseEvent press(QEvent::MouseButtonPress, at, pin->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, m);
    QCoreApplication::sendEvent(pin, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, pin->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, m);
    QCoreApplication::sendEvent(pin, &release);
  };
  auto commandG = [](PinWindow* pin) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier);
    QCoreApplication::sendEvent(pin, &key);
  };
  click(a, Qt::ControlModifier);
  commandG(a);
  EXPECT_EQ(huds.back(), QStringLiteral("编组失败.至少2张"));
  click(b, Qt::ControlModifier);
  EXPECT_EQ(PinStore::shared().layoutSelection(), (std::vector<PinWindow*>{a, b}));
  commandG(b);
  EXPECT_EQ(huds.back(), QStringLiteral("编组成功.2张"));
  ASSERT_FALSE(a->state().compositionId.isEmpty());
  EXPECT_EQ(a->state().compositionId, b->state().compositionId);
  EXPECT_TRUE(PinStore::shared().layoutGroupColor(a->state().compositionId).has_value());

  // Dragging a member moves the whole layout group by the same distance.
  const PinRect aBefore = a->frame(), bBefore = b->frame();
  const QPointF at(60, 40);
  QMouseEvent press(QEvent::MouseButtonPress, at, a->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(a, &press);
  const QPointF to = a->mapToGlobal(at) + QPointF(30, 20);
  QMouseEvent move(QEvent::MouseMove, at + QPointF(30, 20), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(a, &move);
  // The release is lost: the next motion without buttons ends the drag.
  QMouseEvent free(QEvent::MouseMove, at + QPointF(90, 90), to + QPointF(60, 70), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(a, &free);
  EXPECT_EQ(a->frame(), (PinRect{aBefore.x + 30, aBefore.y - 20, aBefore.width, aBefore.height}));
  EXPECT_EQ(b->frame(), (PinRect{bBefore.x + 30, bBefore.y - 20, bBefore.width, bBefore.height}));

  // An edge of a member resizes the whole layout group about the opposite
  // edge of the group's bounds (aspect kept): 400 pt of bounds grow by 40 pt.
  const PinRect aContent = pinContentRectForFrame(a->frame()), bContent = pinContentRectForFrame(b->frame());
  const QPointF edge(a->width() - 5, 40);
  QMouseEvent edgePress(QEvent::MouseButtonPress, edge, a->mapToGlobal(edge), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
  QCoreApplication::sendEvent(a, &edgePress);
  const QPointF pulled = a->mapToGlobal(edge) + QPointF(40, 0);
  QMouseEvent edgeMove(QEvent::MouseMove, edge + QPointF(40, 0), pulled, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(a, &edgeMove);
  QMouseEvent edgeRelease(QEvent::MouseButtonRelease, edge + QPointF(40, 0), pulled, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
  QCoreApplication::sendEvent(a, &edgeRelease);
  const double k = 1.1, left = aContent.x, middle = aContent.midY();
  for (const auto& [pin, before] : {std::pair{a, aContent}, std::pair{b, bContent}}) {
    const PinRect now = pinContentRectForFrame(pin->frame());
    EXPECT_NEAR(now.x, left + (before.x - left) * k, 1);
    EXPECT_NEAR(now.y, middle + (before.y - middle) * k, 1);
    EXPECT_NEAR(now.width, before.width * k, 1);
    EXPECT_NEAR(now.height, before.height * k, 1);
  }

  // Closing one member dissolves the layout group.
  b->closePin();
  EXPECT_TRUE(a->state().compositionId.isEmpty());
  EXPECT_TRUE(PinStore::shared().layoutGroupRecords.isEmpty());
}

TEST_F(PinWindowTest, AlignLeftLinesUpTheCurrentGroupOnTheScreen) {
  PinWindow* a = makePin(100, 60, {300, 500, 100, 60});
  PinWindow* b = makePin(80, 40, {700, 300, 80, 40});
  ASSERT_TRUE(a && b);
  const PinRect visible = visibleFrameOfScreen(screenContainingRectCentre(a->frame()));
  ASSERT_TRUE(PinStore::shared().performPinGroupAlignment(a, 0));
  EXPECT_EQ(a->frame().x + 10, visible.x);
  EXPECT_EQ(b->frame().x + 10, visible.x);
  EXPECT_EQ(b->frame().y, 290);  // the other axis stays
  EXPECT_FALSE(PinStore::shared().performPinGroupAlignment(a, 9));
}

TEST_F(PinWindowTest, AutomationSnapshotsAndControlCommands) {
  PinWindow* a = makePin(400, 300, {400, 300, 400, 300});
  PinWindow* b = makePin(40, 30, {100, 100, 40, 30});
  ASSERT_TRUE(a && b);
  PinStore& store = PinStore::shared();
  a->setPinAlpha(0.125);
  a->rotatePinnedWindowByDegrees(-90);
  auto snaps = store.snapshots();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps[0].identifier, a->identifier());
  EXPECT_EQ(snaps[0].opacityPercent, 13);
  EXPECT_EQ(snaps[0].rotationDegrees, 270);
  EXPECT_EQ(snaps[0].scalePercent, 100);  // a quarter turn measures against the height
  a->rotatePinnedWindowByDegrees(90);
  // Scale 50 % about the centre.
  a->applyPinnedFrame(PinRect{100, 100, 420, 320});
  const int persistsBefore = persists;
  EXPECT_TRUE(store.controlIdentifier(a->identifier(), 8, 50, false, QString()));
  EXPECT_EQ(a->frame(), (PinRect{200, 175, 220, 170}));
  EXPECT_GT(persists, persistsBefore);
  EXPECT_EQ(store.snapshots()[0].scalePercent, 50);
  EXPECT_TRUE(store.controlIdentifier(QStringLiteral("all"), 7, 50, false, QString()));
  EXPECT_EQ(store.snapshots()[1].opacityPercent, 50);
  EXPECT_FALSE(store.controlIdentifier(QStringLiteral("0123456789abcdef0123456789abcdef"), 6, 0, false, QString()));
  EXPECT_FALSE(store.controlIdentifier(a->identifier(), 12, 0, false, QString()));
  // Save all: numbered names that skip existing files, never replacing one.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"shot-1.png", "shot-2.png"}) {
    QFile f(dir.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_TRUE(store.controlIdentifier(QStringLiteral("all"), 11, 0, false, dir.filePath(QStringLiteral("shot.png"))));
  EXPECT_EQ(QImage(dir.filePath(QStringLiteral("shot-3.png"))).size(), QSize(400, 300));
  EXPECT_EQ(QImage(dir.filePath(QStringLiteral("shot-4.png"))).size(), QSize(40, 30));
  EXPECT_FALSE(store.controlIdentifier(a->identifier(), 11, 0, false, dir.filePath(QStringLiteral("shot-3.png"))));
  EXPECT_TRUE(store.controlIdentifier(a->identifier(), 9, 0, false, QString()));  // reset
  EXPECT_EQ(store.snapshots()[0].opacityPercent, 100);
  EXPECT_EQ(store.snapshots()[0].scalePercent, 100);
}

// A file-list pin's copy puts its files on the clipboard as our own write
// (the clipboard history leaves it out), like every other copy of a pin.
TEST_F(PinWindowTest, CopyingAFileListPinIsNotedAsOurOwnWrite) {
  int noted = 0;
  PinStore::shared().hooks().noteOwnClipboardWrite = [&noted] { ++noted; };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QList<QUrl> files{QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.txt"))),
                          QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.txt")))};
  auto content = makeFilePinContent(files);
  ASSERT_TRUE(content);
  PinWindow* pin = PinWindow::initWithImage(solidImage(80, 60), {300, 300, 80, 60}, content);
  ASSERT_NE(pin, nullptr);
  EXPECT_TRUE(pin->copyOriginalImage());
  EXPECT_EQ(noted, 1);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->urls(), files);
}

TEST_F(PinWindowTest, ADragWhoseReleaseNeverComesEndsAndIsStored) {
  struct Case {
    const char* name;
    std::function<void(PinWindow*)> breakTheDrag;
  };
  const Case cases[] = {
      {"motion without buttons",
       [](PinWindow* pin) {
         QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), pin->mapToGlobal(QPointF(60, 40)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
         QCoreApplication::sendEvent(pin, &move);
       }},
      {"the pin is hidden", [](PinWindow* pin) { pin->orderOut(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PinWindow* pin = makePin(200, 100, {400, 400, 200, 100});
    ASSERT_NE(pin, nullptr);
    ASSERT_TRUE(waitFor([&] { return pin->isVisible(); }));
    const QPointF at(100, 60);
    QMouseEvent press(QEvent::MouseButtonPress, at, pin->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(pin, &press);
    const QPointF to = at + QPointF(30, 20);
    QMouseEvent drag(QEvent::MouseMove, to, pin->mapToGlobal(at) + QPointF(30, 20), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(pin, &drag);
    const PinRect moved = pin->frame();
    EXPECT_EQ(moved.x, 390 + 30);
    const int persistsBefore = persists;
    c.breakTheDrag(pin);
    EXPECT_GT(persists, persistsBefore) << "the moved frame is stored when the drag ends";
    EXPECT_EQ(pin->state().targetZoomFrame, moved);
    // Later motion with a button held (another press's) does not move the pin any more.
    QMouseEvent stray(QEvent::MouseMove, to + QPointF(50, 50), pin->mapToGlobal(to) + QPointF(50, 50), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pin, &stray);
    EXPECT_EQ(pin->frame(), moved);
    pin->closePin();
    waitFor([] { return PinStore::shared().allPins().empty(); });
  }
}

}  // namespace
}  // namespace pin_window_test
