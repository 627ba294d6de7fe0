#pragma once
// What the tests of real pin windows under Xvfb share: a wait that keeps the
// event loop (and deferred deletes) turning, plain images to pin, and a
// fixture that gives each test a store without hooks and closes every pin
// the test left open.
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "support/qt_app_fixture.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include "support/slowness.h"

namespace vex::pins::fixture {

// Turns the event loop until `done` holds; false when the deadline passed first.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(2);
  }
  return true;
}

inline QImage solidImage(int w, int h, QColor colour = QColor(200, 40, 90)) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// Closes every pin of the store and waits until they are gone.
inline bool closeAllPins() {
  for (PinWindow* pin : PinStore::shared().allPins()) pin->closePin();
  const bool closed = waitFor([] { return PinStore::shared().allPins().empty(); }, 30000);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return closed;
}

// The application exists before a derived fixture's own widgets do; a test
// installs the hooks it watches in its SetUp after this one's.
class PinWindowFixture : public ::testing::Test {
 protected:
  PinWindowFixture() { vex::test::ensureApplication(); }

  void SetUp() override {
    PinStore& store = PinStore::shared();
    store.hooks() = {};
    store.visiblePinGroupNames.clear();
  }
  void TearDown() override {
    closeAllPins();
    PinStore::shared().hooks() = {};
  }

  // A solid pin of w x h pixels shown at `at`.
  static PinWindow* makePin(int w, int h, PinRect at) {
    PinWindow* pin = PinWindow::initWithImage(solidImage(w, h), at);
    if (pin) pin->orderFront(false);
    return pin;
  }
};

}  // namespace vex::pins::fixture
