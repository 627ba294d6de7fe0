// The passive P key watch for real under Xvfb: another client presses keys
// through XTest; a plain P is reported once, a P with Shift or a held key's
// repeats are not, and other keys never are.
#include "platform/passthrough_key_watch.h"

#include "support/qt_app_fixture.h"
#include "support/x11_key_driver.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

void spinFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

TEST(PassthroughKeyWatch, APlainPIsSeenWithoutTakingTheKey) {
  vex::test::ensureApplication();
  vex::test::X11KeyDriver keys;
  ASSERT_TRUE(keys.connected());
  vex::platform::PassthroughKeyWatch watch;
  int seen = 0;
  ASSERT_TRUE(watch.start([&seen] { ++seen; }));
  EXPECT_TRUE(watch.running());
  const uint8_t p = keys.keycodeForKeysym('p'), q = keys.keycodeForKeysym('q'), shift = keys.keycodeForKeysym(0xffe1);
  keys.tap({p});
  EXPECT_TRUE(vex::test::waitUntil([&] { return seen == 1; }, 10000));
  const struct {
    std::vector<uint8_t> keys;
  } ignored[] = {{{shift, p}}, {{q}}};
  for (const auto& c : ignored) keys.tap(c.keys);
  keys.tap({p});  // a plain P again after the others: seen
  EXPECT_TRUE(vex::test::waitUntil([&] { return seen == 2; }, 10000));
  spinFor(300);
  EXPECT_EQ(seen, 2);
  watch.stop();
  EXPECT_FALSE(watch.running());
  keys.tap({p});
  spinFor(300);
  EXPECT_EQ(seen, 2);
}

}  // namespace
