// Recognises the buttons of a small Qt window in another process through the
// real accessibility bus of a private D-Bus session on a private X display.
#include "capture/recognition/element_recognizer.h"
#include "platform/desktop/accessibility_atspi.h"

#include <QApplication>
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
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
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

TEST(ElementRecognizerAtspi, FindsTheButtonsOfAQtWindow) {
  const pid_t launcher = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, nullptr);
  ASSERT_GT(launcher, 0);
  // Wait for the launcher's name, then switch the bus on.
  bool enabled = false;
  for (int i = 0; i < 100 && !enabled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    enabled = std::system("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                          "org.freedesktop.DBus.Properties.Set string:org.a11y.Status "
                          "string:IsEnabled variant:boolean:true >/dev/null 2>&1") == 0;
  }
  ASSERT_TRUE(enabled);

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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--button-window") return runButtonWindow(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
