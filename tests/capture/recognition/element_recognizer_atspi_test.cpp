// Recognises the buttons of a small Qt window in another process through the
// real accessibility bus of a private D-Bus session on a private X display.
#include "capture/recognition/element_recognizer.h"
#include "platform/desktop/accessibility_atspi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <algorithm>
#include <thread>
#include <atomic>

#include <glib.h>
#include <unistd.h>

extern char** environ;

namespace {

// The window process: two buttons, their global rectangles printed once shown.
int runButtonWindow(int argc, char** argv) {
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("buttons");
  auto* layout = new QHBoxLayout(&window);
  auto* first = new QPushButton("First", &window);
  auto* second = new QPushButton("Second", &window);
  first->setFixedSize(120, 40);
  second->setFixedSize(160, 50);
  layout->addWidget(first);
  layout->addWidget(second);
  window.setGeometry(200, 150, 420, 160);
  window.show();
  // With --churn, a third button comes and goes every 20 ms: each time the
  // window's bridge tells every client of the bus's caches of the change.
  QTimer churn;
  QPushButton* extra = nullptr;
  if (argc > 2 && std::string(argv[2]) == "--churn") {
    QObject::connect(&churn, &QTimer::timeout, [&] {
      if (extra) {
        delete extra;
        extra = nullptr;
      } else {
        extra = new QPushButton("Third", &window);
        layout->addWidget(extra);
      }
    });
    churn.start(20);
  }
  QTimer::singleShot(500, [&] {
    for (QPushButton* button : {first, second}) {
      const QPoint origin = button->mapToGlobal(QPoint(0, 0));
      std::printf("%d %d %d %d\n", origin.x(), origin.y(), button->width(), button->height());
    }
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    std::printf("%d %d %d %d\n", origin.x(), origin.y(), window.width(), window.height());
    std::fflush(stdout);
  });
  return app.exec();
}

pid_t spawn(std::vector<std::string> args, int* stdoutFd) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeFds[2] = {-1, -1};
  if (stdoutFd) {
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  } else {
    // The bus and the registry it starts may outlive the launcher briefly:
    // they must not hold the test's output open.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (stdoutFd) {
    close(pipeFds[1]);
    *stdoutFd = pipeFds[0];
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

std::string readLines(int fd, int count) {
  std::string text;
  char c;
  const auto start = std::chrono::steady_clock::now();
  while (count > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    if (read(fd, &c, 1) != 1) break;
    text += c;
    if (c == '\n') --count;
  }
  return text;
}

using vex::capture::ElementRect;

// The descriptors the default main context (the one the program's event loop
// runs, on the main thread) would poll now.
std::set<int> pollFdsOfTheDefaultContext() {
  GMainContext* context = g_main_context_default();
  std::set<int> fds;
  if (!g_main_context_acquire(context)) return fds;
  gint priority = 0;
  g_main_context_prepare(context, &priority);
  GPollFD polled[256];
  gint timeout = 0;
  const gint count = std::min(g_main_context_query(context, G_MAXINT, &timeout, polled, 256), 256);
  for (gint i = 0; i < count; ++i) fds.insert(polled[i].fd);
  g_main_context_check(context, G_MAXINT, polled, count);
  g_main_context_release(context);
  return fds;
}

// Starts the session's accessibility bus and switches it on.
void startAccessibilityBus(pid_t* launcher) {
  *launcher = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, nullptr);
  ASSERT_GT(*launcher, 0);
  // Wait for the launcher's name, then switch the bus on.
  bool enabled = false;
  for (int i = 0; i < 100 && !enabled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    enabled = std::system("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                          "org.freedesktop.DBus.Properties.Set string:org.a11y.Status "
                          "string:IsEnabled variant:boolean:true >/dev/null 2>&1") == 0;
  }
  ASSERT_TRUE(enabled);
}

TEST(ElementRecognizerAtspi, FindsTheButtonsOfAQtWindow) {
  pid_t launcher = -1;
  ASSERT_NO_FATAL_FAILURE(startAccessibilityBus(&launcher));

  int windowOut = -1;
  const pid_t window = spawn({"/proc/self/exe", "--button-window"}, &windowOut);
  ASSERT_GT(window, 0);
  std::istringstream lines(readLines(windowOut, 3));
  ElementRect buttons[2];
  ElementRect windowRect;
  for (ElementRect* r : {&buttons[0], &buttons[1], &windowRect}) {
    lines >> r->x >> r->y >> r->width >> r->height;
  }
  ASSERT_GT(windowRect.width, 0) << "the test window did not come up";

  // A loaded CI machine answers slower than a desktop; the walk's own time
  // budget is what this test checks, not the bus's speed.
  vex::platform::AtspiServiceOptions options;
  options.messagingTimeoutMilliseconds = 1000;
  auto service = vex::platform::createAtspiAccessibilityService(options);
  EXPECT_TRUE(service->isTrusted());
  // The window's bridge registers with the registry shortly after it starts.
  for (int i = 0; i < 100 && !service->applicationElement(window); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(service->applicationElement(window), nullptr);

  auto steady = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  // Seconds that pass at a tenth of the real rate, so that the 0.16 s budget
  // covers the slower calls allowed above.
  auto slowSteady = [steady] { return steady() / 10; };
  for (const ElementRect& button : buttons) {
    vex::capture::VexmoraUIElementRecognitionRequest request;
    request.accessibilityX = button.x + button.width / 2;
    request.accessibilityY = button.y + button.height / 2;
    request.displayBounds = {0, 0, 1920, 1080};
    request.targetWindowRect = windowRect;
    request.targetProcessIdentifier = window;
    request.excludedProcessIdentifier = getpid();
    // A first walk may meet a cold registry cache; give it a few tries.
    const vex::capture::VexmoraUIElementCandidate* best = nullptr;
    std::vector<vex::capture::VexmoraUIElementCandidate> candidates;
    for (int attempt = 0; attempt < 5 && (!best || best->semanticRank != 4); ++attempt) {
      candidates = vex::capture::collectCandidatesForRequest(*service, request, slowSteady);
      best = vex::capture::bestCandidateAtPoint(candidates, request.accessibilityX,
                                                request.accessibilityY);
    }
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->semanticRank, 4);
    EXPECT_NEAR(best->rect.x, button.x, 1);
    EXPECT_NEAR(best->rect.y, button.y, 1);
    EXPECT_NEAR(best->rect.width, button.width, 1);
    EXPECT_NEAR(best->rect.height, button.height, 1);
  }

  close(windowOut);
  stop(window);
  stop(launcher);
}

// The program asks the bus from worker threads while its main thread runs the
// event loop. The library behind the service is not thread-safe: what the bus
// sends meanwhile (here a window whose buttons come and go, which every client
// hears of) must never be handled on the main thread while a worker is inside
// a call. So the bus's connection stays out of the main loop's context; and
// with the main thread doing what the program's loop does, iterating that
// context, calls on a worker find what they look for (a sanitized build
// reports any overlap).
TEST(ElementRecognizerAtspi, BusMessagesNeverRaceACallOnAnotherThread) {
  const std::set<int> polledBefore = pollFdsOfTheDefaultContext();
  pid_t launcher = -1;
  ASSERT_NO_FATAL_FAILURE(startAccessibilityBus(&launcher));
  int windowOut = -1;
  const pid_t window = spawn({"/proc/self/exe", "--button-window", "--churn"}, &windowOut);
  ASSERT_GT(window, 0);
  std::istringstream lines(readLines(windowOut, 3));
  ElementRect first, second, windowRect;
  for (ElementRect* r : {&first, &second, &windowRect}) lines >> r->x >> r->y >> r->width >> r->height;
  ASSERT_GT(windowRect.width, 0) << "the test window did not come up";

  vex::platform::AtspiServiceOptions options;
  options.messagingTimeoutMilliseconds = 1000;
  auto service = vex::platform::createAtspiAccessibilityService(options);
  for (int i = 0; i < 100 && !service->applicationElement(window); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(service->applicationElement(window), nullptr);
  for (int fd : pollFdsOfTheDefaultContext())
    EXPECT_TRUE(polledBefore.count(fd)) << "the main loop's context now polls descriptor " << fd << " "
                                        << std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();

  std::atomic<bool> done{false};
  std::atomic<int> found{0};
  std::thread worker([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < until) {
      const auto application = service->applicationElement(window);
      if (!application) continue;
      for (const auto& shown : service->windows(application)) {
        if (shown) shown->children();
      }
      if (service->elementAtPosition(application, first.x + first.width / 2.0, first.y + first.height / 2.0))
        ++found;
    }
    done = true;
  });
  while (!done) g_main_context_iteration(nullptr, FALSE);
  worker.join();
  EXPECT_GT(found.load(), 0);

  close(windowOut);
  stop(window);
  stop(launcher);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--button-window") return runButtonWindow(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
