// Grabs by a rectangle of the desktop on a real X server (Xvfb, no window
// manager): a window of a known colour read back where it stands, through the
// plain form and the asynchronous one (answered on the main thread), and the
// refusal of an empty or off-screen rectangle through both.
#include "platform/screen/global_pixel_grab.h"

#include "platform/x11_window_reads.h"
#include "support/qt_app_fixture.h"

#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

namespace global_pixel_grab_test {

namespace {

using vex::platform::GlobalPixelGrab;
using vex::platform::ScreenGrabErrorCode;

bool allOf(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xffffff) != (colour & 0xffffff)) return false;
  return true;
}

GlobalPixelGrab grabOnWorker(const QRectF& rect, bool* onMainThread) {
  std::optional<GlobalPixelGrab> answer;
  vex::platform::grabGlobalRectAsync(rect, [&](GlobalPixelGrab grab) {
    *onMainThread = QThread::currentThread() == qApp->thread();
    answer = std::move(grab);
  });
  EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
  return answer.value_or(GlobalPixelGrab{});
}

TEST(GlobalPixelGrab, ReadsTheScreenWhereAWindowStandsBothWays) {
  vex::test::ensureApplication();
  const QColor colour(30, 160, 90);
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setStyleSheet(QStringLiteral("background: rgb(30, 160, 90)"));
  window.setAutoFillBackground(true);
  window.setGeometry(120, 90, 80, 60);
  window.show();
  const QRectF inside(130, 100, 40, 30);
  ASSERT_TRUE(waitFor([&] {
    const GlobalPixelGrab grab = vex::platform::grabGlobalRect(inside);
    return grab.image && allOf(*grab.image, colour.rgb());
  })) << "the window never showed";

  struct GrabCase {
    const char* name;
    QRectF rect;
    bool image;
    ScreenGrabErrorCode refusal;
  };
  const GrabCase cases[] = {
      {"inside the window", inside, true, {}},
      {"empty", QRectF(130, 100, 0, 30), false, ScreenGrabErrorCode::EmptyRect},
      {"off the screen", QRectF(-500, -500, 40, 30), false, ScreenGrabErrorCode::EmptyRect},
  };
  for (const GrabCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool onMainThread = false;
    for (const GlobalPixelGrab& grab : {vex::platform::grabGlobalRect(c.rect), grabOnWorker(c.rect, &onMainThread)}) {
      ASSERT_EQ(grab.image.has_value(), c.image) << grab.error.message.toStdString();
      if (c.image) {
        EXPECT_EQ(grab.image->size(), c.rect.toRect().size());
        EXPECT_TRUE(allOf(*grab.image, colour.rgb()));
      } else {
        EXPECT_EQ(grab.error.code, int(c.refusal));
      }
    }
    EXPECT_TRUE(onMainThread) << "the answer came on the worker";
  }
}

}  // namespace

}  // namespace global_pixel_grab_test
