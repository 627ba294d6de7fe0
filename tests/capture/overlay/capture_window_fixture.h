#pragma once
// What the tests of annotations in a real capture window (offscreen) share:
// HOME and the XDG folders in a private folder, a capture of a solid screen
// with its selection made, and mouse, wheel and key events sent to the
// capture view at view points (y up, as the view's state keeps them).
#include "annotation/model/annotation_item.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "support/qt_app_fixture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace vex::capture::fixture {

class CaptureWindowTest : public ::testing::Test {
 public:
  static inline const QRectF kSelection{100, 100, 400, 300};  // view points, y up

 protected:
  CaptureWindowTest() { test::ensureApplication(); }

  void usePrivateHome() {
    ASSERT_TRUE(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home_.path() + "/cache").toUtf8());
  }

  // A picture of the whole primary screen in one colour, in device pixels.
  static QImage screenPicture(QColor colour) {
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage picture(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
  }

  // A capture of `picture` in front, its selection at kSelection, calling
  // seams_; a capture the test opened before is closed first.
  void openCapture(const QImage& picture) {
    if (window_) window_->closeCapture();
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    window_ = OverlayWindow::create(QGuiApplication::primaryScreen(), kModeRect, seams_, picture);
    ASSERT_NE(window_, nullptr);
    window_->orderFront(true);
    view_ = window_->overlayView();
    ASSERT_NE(view_, nullptr);
    window_->state().setSelectedRect(kSelection);
    view_->refreshSelectionOverlay();
  }

  QPointF widgetPoint(QPointF viewPoint) const { return {viewPoint.x(), view_->height() - viewPoint.y()}; }

  void mouse(QEvent::Type type, QPointF viewPoint, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF local = widgetPoint(viewPoint);
    QMouseEvent event(type, local, view_->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view_, &event);
  }
  void press(QPointF p) { mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
  void dragTo(QPointF p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
  void release(QPointF p) { mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
  void click(QPointF p) {
    press(p);
    release(p);
  }
  // A press, four drag steps and the release.
  void drag(QPointF from, QPointF to) {
    press(from);
    for (int k = 1; k <= 4; ++k) dragTo(from + (to - from) * (k / 4.0));
    release(to);
  }
  void wheel(QPointF viewPoint, QPoint pixelDelta, QPoint angleDelta) {
    const QPointF local = widgetPoint(viewPoint);
    QWheelEvent event(local, view_->mapToGlobal(local), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view_, &event);
  }
  // A key as the keyboard grab delivers it: to the capture view.
  void key(int code, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QCoreApplication::sendEvent(view_, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QCoreApplication::sendEvent(view_, &release);
  }

  // One turn of the event loop: what was queued for it (the coalesced
  // repaints, the editor a closed capture let go of) is done.
  void turnEventLoop() { QCoreApplication::sendPostedEvents(); }

  const QList<annotation::AnnotationItem>& items() const { return view_->state().model.annotations; }

  QTemporaryDir home_;
  // What the test's captures are opened with: the null implementations until
  // a test puts its parts in.
  OverlayCollaborators seams_;
  OverlayWindow* window_ = nullptr;
  OverlayView* view_ = nullptr;
};

}  // namespace vex::capture::fixture
