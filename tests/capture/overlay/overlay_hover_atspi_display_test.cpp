// The whole hover path for real: a Qt window with a button in another process
// on a private X display, a private accessibility bus, the X window list and
// the AT-SPI recogniser behind a capture window. The real pointer hovers the
// button, the capture view highlights it, and a click selects exactly the
// button's rectangle.
#include "capture/recognition/hover_recognition_collaborator.h"
#include "capture/overlay/overlay_seams.h"
#include "capture/overlay/overlay_view.h"
#include "capture/overlay/overlay_window.h"
#include "platform/desktop/accessibility_atspi.h"
#include "platform/screen/coordinate_spaces.h"
#include "support/qt_app_fixture.h"
#include "support/x11_key_driver.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include "support/slowness.h"

namespace {

// The other application: one button low in its window, rectangles printed once shown.
int runButtonWindow(int argc, char** argv) {
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("hover target");
  auto* layout = new QVBoxLayout(&window);
  layout->addStretch();
  auto* button = new QPushButton("Press", &window);
  button->setFixedSize(140, 44);
  layout->addWidget(button);
  window.setGeometry(400, 250, 360, 220);
  window.show();
  QTimer::singleShot(500, [&] {
    for (QWidget* w : {static_cast<QWidget*>(button), &window}) {
      const QPoint origin = w->mapToGlobal(QPoint(0, 0));
      std::printf("%d %d %d %d\n", origin.x(), origin.y(), w->width(), w->height());
    }
    std::fflush(stdout);
  });
  return app.exec();
}

}  // namespace

namespace vex::capture {
namespace {

using test::waitUntil;

bool xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

TEST(HoverAtspiDisplay, HoveredButtonOfAnotherApplicationIsSelectedByAClick) {
  test::ensureApplication();
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());

  QProcess launcher;
  launcher.setStandardOutputFile(QProcess::nullDevice());
  launcher.setStandardErrorFile(QProcess::nullDevice());
  launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
  ASSERT_TRUE(launcher.waitForStarted());
  bool enabled = false;
  for (int i = 0; i < 100 && !enabled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    enabled = std::system("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                          "org.freedesktop.DBus.Properties.Set string:org.a11y.Status "
                          "string:IsEnabled variant:boolean:true >/dev/null 2>&1") == 0;
  }
  ASSERT_TRUE(enabled);

  QProcess target;
  target.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--button-window")});
  ASSERT_TRUE(target.waitForStarted());
  QByteArray printed;
  ASSERT_TRUE(waitUntil([&] {
    printed += target.readAllStandardOutput();
    return printed.count('\n') >= 2;
  }, 20000));
  const QList<QByteArray> lines = printed.split('\n');
  auto rectOf = [](const QByteArray& line) {
    int x = 0, y = 0, w = 0, h = 0;
    std::sscanf(line.constData(), "%d %d %d %d", &x, &y, &w, &h);
    return QRect(x, y, w, h);
  };
  const QRect button = rectOf(lines[0]);
  ASSERT_GT(button.width(), 0);

  // Slow answers of a loaded machine's bus are allowed for; the clock of
  // the walk's budgets runs at a tenth of the real rate to match.
  auto service = [] {
    platform::AtspiServiceOptions options;
    options.messagingTimeoutMilliseconds = 1000;
    return platform::createAtspiAccessibilityService(options);
  }();
  ASSERT_TRUE(waitUntil([&] { return service->applicationElement(int32_t(target.processId())) != nullptr; }, 10000));
  OverlayHoverRecognition::Sources sources;
  sources.accessibilityService = [service] { return service; };
  sources.recognizerClock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() / 10;
  };
  auto hover = std::make_shared<OverlayHoverRecognition>(sources);
  OverlayCollaborators mine;
  mine.hover = hover;

  QScreen* screen = QGuiApplication::primaryScreen();
  QImage frozen(screen->geometry().size(), QImage::Format_ARGB32_Premultiplied);
  frozen.fill(Qt::darkGray);
  OverlayWindow* window = OverlayWindow::create(screen, kModeRect, mine, frozen);
  ASSERT_TRUE(window);
  window->orderFront(true);
  ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000));
  OverlayView& view = *window->overlayView();
  const QRectF buttonInView = view.convertScreenRectToView(platform::qtGlobalToDisplayRect(QRectF(button)));

  // Small moves over the button until its highlight shows (a cold registry
  // may need a second request).
  const QPoint centre = button.center();
  bool highlighted = false;
  for (int attempt = 0; attempt < 20 && !highlighted; ++attempt) {
    ASSERT_TRUE(xdotool({"mousemove", QString::number(centre.x() + attempt % 3), QString::number(centre.y())}));
    highlighted =
        waitUntil([&] { return highlightedViewRect(view.state().recognition.highlight) == buttonInView; }, 500);
  }
  ASSERT_TRUE(highlighted);
  EXPECT_TRUE(view.state().recognition.highlight.highlightedRectIsComponent);

  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(waitUntil([&] { return selectionIsUsable(window->state().selectedRect()); }));
  EXPECT_EQ(window->state().selectedRect(), buttonInView);

  closeAllOverlayWindows();
  test::spinEventLoop(50);
  mine = OverlayCollaborators{};
  hover.reset();
  target.kill();
  target.waitForFinished(vex::test::scaledDeadline(2000));
  launcher.terminate();
  launcher.waitForFinished(vex::test::scaledDeadline(2000));
}

}  // namespace
}  // namespace vex::capture

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--button-window") return runButtonWindow(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
