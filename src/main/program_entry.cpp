#include "main/program_entry.h"

#include "platform/backend/display_backend.h"

#include "app/alert_titles.h"
#include "app/placement/file_dialog_names.h"
#include "app/popup_keyboard.h"
#include "app/placement/window_placement_dialogs.h"
#include "main/app_delegate.h"
#include "app/help/command_reference.h"
#include "main/program_entry_subsystems.h"
#include "main/termination_signals.h"
#include "automation/action_arguments_parser.h"
#include "automation/external_requests.h"
#include "automation/utf8_text.h"
#include "platform/desktop/accessibility_bridge_start.h"
#include "platform/desktop/tray_host_question.h"
#include "platform/text_recognition/tesseract_recognizer.h"
#include "pins/markdown/markdown_renderer_service.h"
#include "platform/data/image_decoding.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <vector>
#include <unistd.h>

namespace vex::app {
namespace {

double launchTime = 0;
// How long the launch waits for the worker to learn whether the accessibility
// bus launcher answers: a working launcher answers within it; a silent one
// costs the launch no more than this.
constexpr int kAccessibilityAnswerWaitMilliseconds = 150;
// How long the end of a quit waits for the text recognisers to be released.
constexpr int kEngineReleaseWaitMilliseconds = 400;

double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// SIGTERM (logout, `kill`), SIGINT and SIGHUP end the resident instance the
// way the tray's quit does, so its shutdown steps (pin groups written, history
// flushed) still run. The handler (installed first thing in main()) only
// writes to a pipe that the event loop reads. Before the main loop runs, the
// launch stops at its next step instead; a nested loop of the launch (an
// alert of a request given on the command line) ends at once.
QSocketNotifier* quitOnTerminationSignals(AppDelegate& delegate, const bool& mainLoopRunning) {
  const int fd = terminationSignalFileDescriptor();
  if (fd < 0) return nullptr;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &delegate);
  QObject::connect(notifier, &QSocketNotifier::activated, &delegate, [&delegate, &mainLoopRunning] {
    drainTerminationPipe();
    if (mainLoopRunning)
      delegate.quitApp();
    else
      QCoreApplication::exit(0);
  });
  return notifier;
}

// Parks the history's unwritten entries the moment a termination signal
// arrives, on a thread of its own: the main thread may still be busy with the
// copy the user made just before, and the session does not wait for it. The
// quit's own history step then finds the work done (or waits for it).
class HistoryParkingOnSignal {
 public:
  explicit HistoryParkingOnSignal(std::function<void()> park) {
    const int fd = terminationSignalWatchFileDescriptor();
    if (fd < 0 || !park) return;
    watcher_ = std::thread([this, fd, park = std::move(park)] {
      while (!stop_.load()) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) > 0 && (entry.revents & POLLIN)) {
          park();
          return;
        }
      }
    });
  }
  ~HistoryParkingOnSignal() {
    stop_.store(true);
    if (watcher_.joinable()) watcher_.join();
  }
  HistoryParkingOnSignal(const HistoryParkingOnSignal&) = delete;
  HistoryParkingOnSignal& operator=(const HistoryParkingOnSignal&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread watcher_;
};

}  // namespace

double processLaunchTime() { return launchTime; }

int helpFormatForArguments(int argc, const char* const* argv) {
  if (argc != 2 || !argv || !argv[1]) return 0;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) return kCliHelpFormatText;
  if (std::strcmp(argv[1], "--help-json") == 0) return kCliHelpFormatJson;
  return 0;
}

bool writeHelpDocument(int fd, const std::string& document) {
  // One blocking write of the whole document; nothing waits for a reader to
  // take it, so a caller that reads only after the exit never waits forever.
  // Written straight to the descriptor, there is no buffer left to flush.
  std::size_t written = 0;
  while (written < document.size()) {
    const ssize_t n = ::write(fd, document.data() + written, document.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor the caller left non-blocking: wait until it takes more.
      pollfd entry{fd, POLLOUT, 0};
      if (::poll(&entry, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (n == 0) errno = EIO;  // took nothing and said no more
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

int printDocument(const std::string& document, const char* what) {
  if (writeHelpDocument(STDOUT_FILENO, document)) return 0;
  // Standard output is what failed: the reason goes to standard error, so
  // that a failed exit never comes without a word.
  const int error = errno;
  std::fprintf(stderr, "vexmora: cannot write %s: %s\n", what, std::strerror(error));
  return 1;
}

StartupArguments decodeStartupArguments(int argc, const char* const* argv) {
  StartupArguments result;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    if (!automation::isValidUtf8(argv[i])) {
      result.hasInvalidArgument = true;
      continue;
    }
    result.arguments.append(QString::fromUtf8(argv[i]));
  }
  return result;
}

bool isVersionRequest(int argc, const char* const* argv) {
  return argc == 2 && argv && argv[1] && std::strcmp(argv[1], "--version") == 0;
}

std::optional<std::string> commandLineRefusal(int argc, const char* const* argv, const QStringList& arguments) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && !automation::isValidUtf8(argv[i]))
      return "argument " + std::to_string(i) + " is not valid UTF-8; nothing was done";
  }
  if (arguments.isEmpty()) return std::nullopt;
  std::vector<std::string> utf8;
  utf8.reserve(static_cast<size_t>(arguments.size()));
  for (const QString& argument : arguments) utf8.push_back(argument.toStdString());
  const automation::ActionOutcome outcome = automation::parseRequestArguments(utf8);
  if (outcome.kind != automation::OutcomeKind::Error) return std::nullopt;
  return outcome.errorText.empty() ? std::string("invalid arguments") : outcome.errorText;
}

int programMain(int argc, char** argv, const char* version, const char* buildVersion) {
  // main() installed it already; a second call only makes sure of it.
  installTerminationSignalHandler();
  launchTime = nowSeconds();
  // A closed pipe must turn into a failed write, never into a killed process.
  std::signal(SIGPIPE, SIG_IGN);

  // Only the resident winds down on a signal: whatever else this process
  // is (help, version, a refused command line, a second instance) ends by
  // it as any command line does.
  if (const int format = helpFormatForArguments(argc, argv)) {
    restoreDefaultTerminationHandling();
    return printDocument(cliHelpDocument(format), "the help");
  }

  if (isVersionRequest(argc, argv)) {
    restoreDefaultTerminationHandling();
    const char* shown = buildVersion && *buildVersion ? buildVersion : version;
    const std::string line = std::string("vexmora ") + (shown ? shown : "") + "\n";
    return printDocument(line, "the version");
  }

  const StartupArguments startup = decodeStartupArguments(argc, argv);
  // Relative input paths mean what the user typed only against this
  // process's working folder, which the resident instance does not share.
  const QStringList startupArguments = automation::absolutizeInputPaths(startup.arguments);
  // A command line that cannot be a request starts nothing and wakes nobody:
  // neither a resident left behind by a typo nor a request changed on the way.
  if (const auto refusal = commandLineRefusal(argc, argv, startupArguments)) {
    restoreDefaultTerminationHandling();
    std::fprintf(stderr, "vexmora: %s\n", refusal->c_str());
    return static_cast<int>(automation::AutomationResult::InvalidArguments);
  }
  AppDelegate delegate;
  delegate.setApplicationVersion(QString::fromUtf8(version ? version : ""));
  delegate.setStartupActionArguments(startupArguments);
  delegate.setStartupArgumentsInvalid(startup.hasInvalidArgument);
  // Every change this process makes to its environment comes before its
  // first thread: the session bus's connection thread, made while the role
  // is decided, reads the environment without a lock (libdbus's getenv), and
  // a variable added meanwhile moves the array it reads. The display backend
  // settles the toolkit's plugin, the Markdown engine its variables; neither
  // needs a display, and a second instance never reads them. Qt's
  // accessibility switch goes in too, for the bridge to keep or take away
  // later: taking a variable away moves nothing.
  platform::chooseDisplayBackend();
  if (const auto& prepare = pins::markdownRendererService().prepareBeforeApplication) prepare();
  platform::reserveAccessibilitySwitch();
  // The role is decided before anything needs a display, so a second
  // instance works from a terminal without DISPLAY.
  delegate.applicationWillFinishLaunching();

  // Qt sees only the program name: options such as -platform, -display or
  // -session on our command line belong to the request, not to Qt.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};

  if (delegate.secondaryInstance()) {
    platform::releaseAccessibilitySwitch();
    restoreDefaultTerminationHandling();
    QCoreApplication app(qtArgc, qtArgv);
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.runSecondaryInstance(); });
    app.exec();
    return delegate.processExitCode();
  }

  // From here on a signal stops the launch at its next step: what ran is
  // wound down (the lock and the bus name released with the delegate), and
  // the process ends with exit 0 as after a quit.
  delegate.setLaunchStopRequested(&terminationRequested);
  if (terminationRequested()) return delegate.processExitCode();
  // Once, before any decode: each decode checks its own budget against this.
  platform::installImageAllocationLimit();
  if (terminationRequested()) return delegate.processExitCode();
  QApplication app(qtArgc, qtArgv);
  platform::displayBackend().applicationObjectMade();
  if (terminationRequested()) return delegate.processExitCode();
  bool mainLoopRunning = false;
  QPointer<QSocketNotifier> terminationNotifier = quitOnTerminationSignals(delegate, mainLoopRunning);
  platform::askAccessibilityBusLauncher();
  // The tray host is asked as early: the tray icon is made once it is known.
  platform::askTrayHost();
  QApplication::setQuitOnLastWindowClosed(false);
  openDialogsWholeOnOneMonitor(app);
  openFileDialogsWithoutCompletions(app);
  keepAlertsWideEnoughForTheirTitles(app);
  keepPopupsHoldingTheKeyboard(app);
  // Before the first widget asks about accessibility: a bus launcher that does
  // not answer must not hold up the tray, the hot keys or any window.
  platform::startQtAccessibilityBridge(kAccessibilityAnswerWaitMilliseconds);
  delegate.installShellParts();
  InstalledSubsystems subsystems = installSubsystems(delegate);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                   [&delegate] { delegate.applicationWillTerminate(); });
  QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate,
                   [&delegate](Qt::ApplicationState state) {
                     if (state == Qt::ApplicationActive) delegate.applicationDidBecomeActive();
                   });
  delegate.applicationDidFinishLaunching();
  std::optional<HistoryParkingOnSignal> historyParking;
  historyParking.emplace(delegate.services().history.parkCaptureHistoryForQuit);
  if (terminationRequested()) {
    delegate.applicationWillTerminate();
  } else {
    mainLoopRunning = true;
    app.exec();
  }
  historyParking.reset();
  // Everything built after the application object goes before it, in the
  // reverse order of launch: what a part watches still exists while it goes.
  releaseSubsystems(delegate, subsystems);
  delegate.releaseShellParts();
  delete terminationNotifier.data();
  // The text recognisers go while the program still runs, not among the
  // statics at exit, where Tesseract's own caches may already be gone. A
  // recogniser still starting (a start cannot be interrupted; a recognition
  // itself was cancelled at quit) is not waited for: everything of ours is
  // written and released by now, so the process ends without it.
  auto released = std::make_shared<std::promise<void>>();
  std::future<void> enginesReleased = released->get_future();
  std::thread releasing;
  try {
    releasing = std::thread([released] {
      platform::tesseractReleaseEngines();
      released->set_value();
    });
  } catch (...) {
    platform::tesseractReleaseEngines();
    released->set_value();
  }
  if (enginesReleased.wait_for(std::chrono::milliseconds(kEngineReleaseWaitMilliseconds)) !=
      std::future_status::ready) {
    std::fflush(nullptr);
    std::_Exit(delegate.processExitCode());
  }
  // Released: the thread only ends now. No thread of ours is still ending
  // while the statics go (and a sanitized build's leak check stops them).
  if (releasing.joinable()) releasing.join();
  // A tray host that never answered still holds the worker that asked it,
  // until the bus gives up on it (25 s), and the application object would
  // wait for that worker as it goes. Everything of ours is written and
  // released by now: the process ends without that wait.
  if (platform::trayHostStillAsked()) {
    std::fflush(nullptr);
    std::_Exit(delegate.processExitCode());
  }
  return delegate.processExitCode();
}

}  // namespace vex::app
