#include "e2e/vexmora_e2e.h"

#include "e2e/crash_report.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <signal.h>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include <poll.h>

#include <xcb/xcb.h>

#include "platform/data/user_defaults.h"
#include "support/signal_process.h"
#include "support/slowness.h"
#include "toolbar/toolbar_action_table.h"
#include "toolbar/toolbar_geometry.h"

namespace vex::test {
namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "vexmora_e2e";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

QImage patternImage(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = patternColor(x, y);
  }
  return image;
}

// The toolbar the resident builds with its registered defaults (every item).
std::vector<toolbar::ToolbarAction> defaultToolbarItems() {
  return toolbar::visibleToolbarItemsForMask(toolbar::normalizedToolbarVisibleMask(std::nullopt), false);
}

// Asks the server, on a watch's own connection, to report the root window's
// children (made, mapped, unmapped), and gives the root, its size and the
// atom that names a window's process.
void listenToRootChildren(xcb_connection_t* c, uint32_t& root, QSize& screenSize, uint32_t& pidAtom) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  root = screen->root;
  screenSize = QSize(screen->width_in_pixels, screen->height_in_pixels);
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  static const char kPid[] = "_NET_WM_PID";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kPid - 1, kPid), nullptr), &std::free);
  if (atom) pidAtom = atom->atom;
}

}  // namespace

CoverWatch::CoverWatch() : c_(xcb_connect(nullptr, nullptr)) {
  if (xcb_connection_has_error(c_)) return;
  listenToRootChildren(c_, root_, screenSize_, pidAtom_);
  xcb_flush(c_);
}

CoverWatch::~CoverWatch() { xcb_disconnect(c_); }

void CoverWatch::forgetEarlierMaps() {
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) std::free(event);
  made_.clear();
}

bool CoverWatch::waitForEvent(int milliseconds, const std::function<bool(const void* event)>& matches) {
  // Waits on the connection itself, so the answer comes as soon as the server
  // reports the event (a test stops the resident at that moment).
  const int deadline = scaledDeadline(milliseconds);
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() <= deadline) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
      if (matches(event)) return true;
    }
    pollfd ready{xcb_get_file_descriptor(c_), POLLIN, 0};
    ::poll(&ready, 1, 20);
  }
  return false;
}

bool CoverWatch::waitForCover(int64_t pid, int milliseconds, const std::function<void()>& shown,
                              const std::function<void()>& notOurs) {
  return waitForEvent(milliseconds, [&](const void* received) {
    const auto* event = static_cast<const xcb_generic_event_t*>(received);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      const auto* made = reinterpret_cast<const xcb_create_notify_event_t*>(event);
      if (made->parent == root_ && made->override_redirect && QSize(made->width, made->height) == screenSize_)
        made_.push_back(made->window);
      return false;
    }
    if (type != XCB_MAP_NOTIFY) return false;
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    if (std::find(made_.begin(), made_.end(), map->window) == made_.end()) return false;
    // No round trip before `shown`: the capture windows come up a few of the
    // resident's own round trips after its cover, and a test short of the CPU
    // that asked the server first could act after they showed.
    shown();
    if (ownedBy(map->window, pid)) return true;
    notOurs();
    return false;
  });
}

void CoverWatch::watchUnmap(uint32_t window) {
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
  forgetEarlierMaps();
}

bool CoverWatch::waitForUnmap(uint32_t window, int milliseconds, const std::function<void()>& unmapped) {
  return waitForEvent(milliseconds, [&](const void* received) {
    const auto* event = static_cast<const xcb_generic_event_t*>(received);
    if ((event->response_type & 0x7f) != XCB_UNMAP_NOTIFY) return false;
    if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window != window) return false;
    unmapped();
    return true;
  });
}

bool CoverWatch::exists(uint32_t window) {
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr), &std::free);
  return geometry != nullptr;
}

bool CoverWatch::ownedBy(uint32_t window, int64_t pid) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> owner(
      xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr),
      &std::free);
  // Gone already: only a cover goes that soon (its capture stands by then,
  // which the test that paused then sees).
  if (!owner) return true;
  return owner->format == 32 && xcb_get_property_value_length(owner.get()) == 4 &&
         *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) == uint32_t(pid);
}

CaptureStartWatch::CaptureStartWatch() : c_(xcb_connect(nullptr, nullptr)) {
  if (xcb_connection_has_error(c_)) return;
  listenToRootChildren(c_, root_, screenSize_, pidAtom_);
  // The round trip makes the selection stand before anything that follows.
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

CaptureStartWatch::~CaptureStartWatch() { xcb_disconnect(c_); }

bool CaptureStartWatch::started(int64_t pid) {
  if (started_ || xcb_connection_has_error(c_)) return started_;
  while (xcb_generic_event_t* received = xcb_poll_for_event(c_)) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(received, &std::free);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      // Made since the watch began, on the root window, over the whole
      // screen, without a window manager's say: a cover or a new capture window.
      const auto* made = reinterpret_cast<const xcb_create_notify_event_t*>(event.get());
      if (made->parent == root_ && made->override_redirect && QSize(made->width, made->height) == screenSize_)
        made_.push_back(made->window);
    } else if (type == XCB_MAP_NOTIFY && !started_) {
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
      if (std::find(made_.begin(), made_.end(), map->window) == made_.end()) continue;
      // Another program's window is not ours; a window already gone is
      // (only the cover goes that soon).
      std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> owner(
          xcb_get_property_reply(c_, xcb_get_property(c_, 0, map->window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr),
          &std::free);
      const bool gone = !owner;
      const bool ours = owner && owner->format == 32 && xcb_get_property_value_length(owner.get()) == 4 &&
                        *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) == uint32_t(pid);
      if (ours || gone) started_ = true;
    }
  }
  return started_;
}

bool tapHeldHotKey(X11TestClient& screen, X11KeyDriver& keys, const std::vector<uint8_t>& keycodes,
                   const std::function<bool()>& done, int milliseconds) {
  if (!waitFor([&] { return screen.hotKeyHeldByAnotherClient(keycodes); }, 30000)) return false;
  keys.tap(keycodes);
  return waitFor(done, milliseconds);
}

std::string windowManagerName(const ::testing::TestParamInfo<WindowManager>& info) {
  return info.param == WindowManager::Openbox ? "UnderOpenbox" : "WithoutWindowManager";
}


QRgb patternColor(int x, int y) {
  const int cx = x / 48, cy = y / 48;
  return qRgb(20 + (cx * 53) % 200 + (x % 5) * 4, 20 + (cy * 71) % 200 + (y % 5) * 4,
              20 + ((cx + 2 * cy) * 29) % 200 + ((x + y) % 3) * 6);
}

bool shownDimmed(QRgb shown, QRgb original) {
  auto near = [](int value, int full) { return std::abs(value - full * 3 / 5) <= 4; };
  return near(qRed(shown), qRed(original)) && near(qGreen(shown), qGreen(original)) &&
         near(qBlue(shown), qBlue(original));
}

bool isDarkPanelPixel(QRgb shown) { return qRed(shown) < 48 && qGreen(shown) < 48 && qBlue(shown) < 48; }

Difference compareWithPattern(const QImage& image, QPoint origin) {
  Difference d;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb expected = patternColor(origin.x() + x, origin.y() + y);
      if (line[x] == expected) continue;
      if (++d.count <= 3) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d,%d): %08x, expected %08x; ", x, y, line[x], expected);
        d.first += text;
      }
    }
  }
  return d;
}

QImage noisePicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  std::mt19937 random(7);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
  }
  return image;
}

QMap<QString, QString> readKeyValues(const QString& path) {
  QMap<QString, QString> values;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return values;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1));
  }
  return values;
}

namespace {

constexpr char kStoppedByTheTest[] = "stoppedByTheTest";
// The resident's process id, kept past its end for the report of a crash.
constexpr char kResidentPid[] = "residentPid";

// A second `vexmora` of a command line: one still running when it goes (the
// test is over) did not end by itself, which fails the test.
class CommandLineProcess final : public QProcess {
 public:
  ~CommandLineProcess() override {
    if (state() != QProcess::NotRunning) {
      ADD_FAILURE() << "the second vexmora " << arguments().join(QLatin1Char(' ')).toStdString()
                    << " did not end by itself";
      terminate();
      if (!waitForFinished(scaledDeadline(10000))) kill();
      waitForFinished(2000);
    } else if (exitStatus() == QProcess::CrashExit && !property(kStoppedByTheTest).toBool()) {
      ADD_FAILURE() << "the second vexmora " << arguments().join(QLatin1Char(' ')).toStdString() << " crashed";
    }
  }
};

// Sized for a quiet machine: the resident writes its state before it ends.
constexpr int kResidentExitMilliseconds = 30000;

// With VEX_E2E_TRACE_STEPS=1 in the environment the harness reports on stderr
// how long each of its own steps took ("e2e step: <step> <ms> ms"), so that
// scripts/test-costs can part a test's start-up and tear-down from the work of
// its cases.
void traceStep(const char* step, const QElapsedTimer& timer) {
  static const bool tracing = std::getenv("VEX_E2E_TRACE_STEPS") != nullptr;
  if (tracing) std::fprintf(stderr, "e2e step: %s %lld ms\n", step, static_cast<long long>(timer.elapsed()));
}

QString buildTreeProgram() {
  const QString chosen = qEnvironmentVariable("VEX_E2E_VEXMORA_BINARY");
  return chosen.isEmpty() ? QStringLiteral(VEXMORA_BINARY) : chosen;
}

QString defaultsPath(const QProcessEnvironment& env) {
  return env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/com.vexmora.Vexmora/defaults.plist");
}

}  // namespace

VexmoraE2eTest::VexmoraE2eTest() : VexmoraE2eTest(buildTreeProgram()) {}

VexmoraE2eTest::VexmoraE2eTest(QString program) : program_(std::move(program)) {}

void VexmoraE2eTest::SetUp() {
  QElapsedTimer timer;
  timer.start();
  // How slow the machine is as this test starts: every deadline of the
  // test waits that much longer (logged, and kept in the test's XML record).
  RecordProperty("slowness", std::to_string(measureSlowness()));
  application();
  ASSERT_TRUE(home_.isValid());
  ASSERT_TRUE(screen_.connected());
  ASSERT_TRUE(keys_.connected());
  env_ = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
    const QString path = home_.path() + QLatin1Char('/') + QLatin1String(name);
    ASSERT_TRUE(QDir().mkpath(path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env_.insert(QLatin1String(name), path);
  }
  env_.remove(QStringLiteral("VEXMORA_SELF_TEST"));
  // Whatever the machine's session asks for, the accessibility bus is the
  // desktop's setting, read from the bus alone.
  for (const char* name : {"QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "NO_AT_BRIDGE"})
    env_.remove(QLatin1String(name));
  env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env_.insert(QStringLiteral("VEXMORA_LOG_STDERR"), QStringLiteral("1"));
  // No request leaves the machine (the launch's update check): HTTP and HTTPS
  // go to a proxy on a closed local port and fail at once, silently for an
  // automatic check; servers of the tests on the loopback are reached directly.
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    env_.insert(QLatin1String(name), QStringLiteral("http://127.0.0.1:9"));
  for (const char* name : {"no_proxy", "NO_PROXY"})
    env_.insert(QLatin1String(name), QStringLiteral("localhost,127.0.0.1,::1"));
  resident_.setProcessChannelMode(QProcess::MergedChannels);
  // The keyboard has been used before, as at any login: the first key of the
  // XTest keyboard tells every client of a new keyboard, and a hot key tapped
  // while that notice travels may go astray in the server.
  keys_.tap({keys_.keycodeForKeysym(0xffe1)});
  // No button is held down from an earlier test of this program that ended
  // in the middle of a drag: the next press of it would never arrive.
  screen_.releaseHeldButtons();
  ASSERT_NO_FATAL_FAILURE(turnAccessibilityBusOff());
  ASSERT_NO_FATAL_FAILURE(startWindowManager());
  traceStep("set-up", timer);
}

void VexmoraE2eTest::stopProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(scaledDeadline(5000))) {
    process.kill();
    process.waitForFinished(2000);
  }
}

void VexmoraE2eTest::TearDown() {
  QElapsedTimer timer;
  timer.start();
  if (textOwner_.state() != QProcess::NotRunning) {
    textOwner_.kill();
    textOwner_.waitForFinished(2000);
  }
  resumeWindowManager();
  resumeResident();
  if (HasFailure()) {
    for (const MappedWindow& w : residentWindows()) {
      std::fprintf(stderr, "resident window 0x%x at %d,%d %dx%d\n", w.id, w.geometry.x(), w.geometry.y(),
                   w.geometry.width(), w.geometry.height());
    }
    for (const MappedWindow& w : screen_.mappedTopLevels()) {
      std::fprintf(stderr, "top-level 0x%x pid %lld at %d,%d %dx%d\n", w.id, static_cast<long long>(w.pid),
                   w.geometry.x(), w.geometry.y(), w.geometry.width(), w.geometry.height());
    }
  }
  if (resident_.state() != QProcess::NotRunning) {
    stopResident();
  } else if (residentStarted_ && !residentExitChecked_) {
    checkResidentExit("ended by itself");
  }
  if (HasFailure()) std::fprintf(stderr, "vexmora output:\n%s\n", residentOutput().c_str());
  stopProcess(tray_);
  stopProcess(windowManager_);
  traceStep("tear-down", timer);
}

void VexmoraE2eTest::pauseWindowManager() {
  ASSERT_EQ(windowManager_.state(), QProcess::Running) << "no window manager to pause";
  ASSERT_TRUE(vex::test::signalProcess(windowManager_.processId(), SIGSTOP));
  windowManagerPaused_ = true;
}

void VexmoraE2eTest::resumeWindowManager() {
  if (!windowManagerPaused_) return;
  windowManagerPaused_ = false;
  vex::test::signalProcess(windowManager_.processId(), SIGCONT);
}

void VexmoraE2eTest::pauseResident() {
  ASSERT_EQ(resident_.state(), QProcess::Running) << "no resident to pause";
  ASSERT_TRUE(vex::test::signalProcess(resident_.processId(), SIGSTOP));
  residentPaused_ = true;
}

void VexmoraE2eTest::resumeResident() {
  if (!residentPaused_) return;
  residentPaused_ = false;
  vex::test::signalProcess(resident_.processId(), SIGCONT);
}

void VexmoraE2eTest::checkResidentExit(const char* how) {
  residentExitChecked_ = true;
  EXPECT_EQ(resident_.exitStatus(), QProcess::NormalExit)
      << "vexmora " << how << " with a crash (signal " << resident_.exitCode() << ")\n"
      << crashReport(resident_, resident_.property(kResidentPid).toLongLong(), resident_.program(), home_.path());
  if (resident_.exitStatus() == QProcess::NormalExit) {
    EXPECT_EQ(resident_.exitCode(), 0) << "vexmora " << how << " with exit code " << resident_.exitCode();
  }
}

void VexmoraE2eTest::turnAccessibilityBusOff() {
  // The bus launcher of an earlier test in this session may still run with
  // the bus switched on: a new user's desktop has it off.
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  ASSERT_NE(bus, nullptr) << "no session bus";
  if (!bus->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value()) return;
  QDBusMessage off = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Set"));
  off << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(false));
  const QDBusMessage answer = QDBusConnection::sessionBus().call(off, QDBus::Block, scaledDeadline(10000));
  ASSERT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
}

namespace {

// Whether the window manager takes new windows on yet: a probe window of our
// own, once mapped, is reparented into its frame. It owns its selection a
// while before that; a window mapped in between may never be shown.
bool windowManagerTakesWindowsOn(int milliseconds) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_window_t probe = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const auto reparented = [&] {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr);
    const bool inFrame = tree && tree->parent != root;
    std::free(tree);
    return inFrame;
  };
  // Mapped again while not taken on: a map made before the manager listens
  // for maps is never taken on by it. Openbox loses the first map made in
  // its first few hundred milliseconds even after it redirects the root's
  // children and has set its root properties, and frames the next one at once:
  // the first look is short, each later one twice as long (a busy manager
  // gets its time), up to two seconds.
  int look = 250;
  const bool framed = waitFor(
      [&] {
        xcb_unmap_window(c, probe);
        xcb_map_window(c, probe);
        xcb_flush(c);
        const bool inFrame = waitFor(reparented, look);
        look = std::min(2 * look, 2000);
        return inFrame;
      },
      milliseconds);
  xcb_destroy_window(c, probe);
  xcb_disconnect(c);
  return framed;
}

// Whether the window manager has read every event the server sent it before
// this call: it answers a _NET_REQUEST_FRAME_EXTENTS for a window of our own
// (never mapped) by setting the window's _NET_FRAME_EXTENTS, and it reads the
// request after those events.
bool windowManagerAnswers(int milliseconds) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  const auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
  };
  const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS"), extents = atom("_NET_FRAME_EXTENTS");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_window_t probe = xcb_generate_id(c);
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = probe;
  message.type = request;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
  bool answered = false;
  const int deadline = scaledDeadline(milliseconds);
  QElapsedTimer waited;
  waited.start();
  while (!answered && waited.elapsed() <= deadline) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      answered = answered || ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                              reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == extents);
      std::free(event);
    }
    if (answered || xcb_connection_has_error(c)) break;
    pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&ready, 1, 20);
  }
  xcb_destroy_window(c, probe);
  xcb_disconnect(c);
  return answered;
}

}  // namespace

void VexmoraE2eTest::startWindowManager() {
  if (GetParam() != WindowManager::Openbox) return;
  windowManager_.setProcessEnvironment(env_);
  windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer timer;
  timer.start();
  windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
  ASSERT_TRUE(windowManager_.waitForStarted(scaledDeadline(5000)));
  ASSERT_TRUE(waitFor([&] { return screen_.selectionOwner("WM_S0") != 0; }, 20000)) << "openbox did not start";
  traceStep("window manager", timer);
}

void VexmoraE2eTest::waitUntilWindowsAreTakenOn() {
  if (GetParam() == WindowManager::Openbox) {
    ASSERT_TRUE(windowManagerTakesWindowsOn(20000)) << "openbox takes no window on";
  }
}

void VexmoraE2eTest::waitUntilWindowManagerCaughtUp() {
  if (GetParam() != WindowManager::Openbox) return;
  ASSERT_FALSE(windowManagerPaused_) << "the window manager is paused";
  // The server has taken in the input played so far before the request goes.
  screen_.sync();
  ASSERT_TRUE(windowManagerAnswers(20000)) << "openbox did not answer";
}

void VexmoraE2eTest::startTray() {
  ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn());
  // The tray of the test before may hold the tray selection until the server
  // has let go of its connection: a tray started then stays undocked.
  ASSERT_TRUE(waitFor([&] { return screen_.selectionOwner("_NET_SYSTEM_TRAY_S0") == 0; }, 20000))
      << "the tray of an earlier test still holds the tray selection";
  tray_.setProcessEnvironment(env_);
  tray_.setProcessChannelMode(QProcess::MergedChannels);
  tray_.start(QStringLiteral("trayer"),
              {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
               QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
               QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--transparent"),
               QStringLiteral("false")});
  ASSERT_TRUE(tray_.waitForStarted(scaledDeadline(5000)));
  ASSERT_TRUE(waitFor([&] { return screen_.selectionOwner("_NET_SYSTEM_TRAY_S0") != 0; }, 30000))
      << "trayer did not take the tray selection: " << tray_.readAll().toStdString();
  // Its window on the screen at the top-right corner (framed by the window
  // manager, if one runs) before any icon docks into it.
  const QRect trayArea(screen_.screenSize().width() - 120, 0, 120, 32);
  ASSERT_TRUE(waitFor(
      [&] {
        for (const MappedWindow& w : screen_.mappedTopLevels())
          if (w.geometry.contains(trayArea.center()) && w.geometry.width() < screen_.screenSize().width()) return true;
        return false;
      },
      30000))
      << "trayer's window does not show; trayer " << (tray_.state() == QProcess::Running ? "runs" : "ended")
      << ", its output: " << tray_.readAll().toStdString();
}

void VexmoraE2eTest::setPatternBackground() {
  const QSize size = screen_.screenSize();
  ASSERT_GE(size.width(), 1024);
  ASSERT_GE(size.height(), 768);
  ASSERT_TRUE(screen_.setRootBackground(patternImage(size)));
  ASSERT_TRUE(pictureShownUndimmed(QRect(500, 300, 64, 64)));
}

bool VexmoraE2eTest::showPicture(const QImage& picture) {
  picture_ = picture.convertToFormat(QImage::Format_RGB32);
  return screen_.setRootBackground(picture_);
}

bool VexmoraE2eTest::firstLaunchWindowExpected() {
  // The permission page opens once, at a launch that finds the bus off.
  return !accessibilityEnabled_ && !storedValue(QStringLiteral("PermissionPageShownAtLaunch")).toBool();
}

void VexmoraE2eTest::startResident() { startResidentProgram(program_); }

void VexmoraE2eTest::launchResident(const QString& program) {
  // A window the resident maps before the window manager takes windows on is
  // never shown (the first launch's settings window, on a busy machine): the
  // manager owns its selection a while before that.
  if (!windowManagerPaused_) { ASSERT_NO_FATAL_FAILURE(waitUntilWindowsAreTakenOn()); }
  resident_.setProcessEnvironment(env_);
  resident_.setWorkingDirectory(home_.path());
  keepCoreFiles(resident_);
  resident_.start(program.isEmpty() ? program_ : program, {});
  ASSERT_TRUE(resident_.waitForStarted(scaledDeadline(5000)));
  resident_.setProperty(kResidentPid, resident_.processId());
  residentStarted_ = true;
  residentExitChecked_ = false;
}

void VexmoraE2eTest::startResidentProgram(const QString& program) {
  QElapsedTimer timer;
  timer.start();
  const bool settingsWindowExpected = firstLaunchWindowExpected();
  ASSERT_NO_FATAL_FAILURE(launchResident(program));
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  ASSERT_NE(bus, nullptr);
  ASSERT_TRUE(
      waitFor([&] { return bus->isServiceRegistered(QStringLiteral("com.vexmora.Vexmora")).value(); }, 20000));
  if (settingsWindowExpected) {
    ASSERT_TRUE(waitFor([&] { return settingsWindowShown().has_value(); }, 20000))
        << "the first launch did not show the settings window";
  }
  traceStep(settingsWindowExpected ? "resident start (first launch)" : "resident start", timer);
}

void VexmoraE2eTest::stopResident() {
  log_ += resident_.readAll();
  if (resident_.state() != QProcess::NotRunning) {
    QElapsedTimer timer;
    timer.start();
    resident_.terminate();
    const int exitDeadline = scaledDeadline(kResidentExitMilliseconds);
    if (!resident_.waitForFinished(exitDeadline)) {
      ADD_FAILURE() << "vexmora did not end within " << exitDeadline << " ms of SIGTERM";
      // Where it hangs, for the one who reads the failure (when gdb is there).
      QProcess debugger;
      debugger.setProcessChannelMode(QProcess::MergedChannels);
      debugger.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(resident_.processId()),
                                             QStringLiteral("-batch"), QStringLiteral("-ex"),
                                             QStringLiteral("thread apply all bt")});
      if (debugger.waitForFinished(120000))
        std::fprintf(stderr, "vexmora's threads after SIGTERM:\n%s\n", debugger.readAll().constData());
      resident_.kill();
      resident_.waitForFinished(scaledDeadline(5000));
      residentExitChecked_ = true;
    } else {
      traceStep("resident stop", timer);
      checkResidentExit("ended after SIGTERM");
    }
  }
  log_ += resident_.readAll();
}

void VexmoraE2eTest::killResident() {
  log_ += resident_.readAll();
  if (resident_.state() != QProcess::NotRunning) {
    resident_.kill();
    EXPECT_TRUE(resident_.waitForFinished(scaledDeadline(10000))) << "vexmora still runs after SIGKILL";
  }
  residentExitChecked_ = true;
  log_ += resident_.readAll();
}

bool VexmoraE2eTest::waitForResidentExit(int milliseconds) {
  if (!waitFor([&] { return resident_.state() == QProcess::NotRunning; }, milliseconds)) return false;
  log_ += resident_.readAll();
  checkResidentExit("ended by itself");
  return true;
}

std::unique_ptr<QProcess> VexmoraE2eTest::startCommandLine(const QStringList& arguments,
                                                           const std::function<void(QProcess&)>& prepare) {
  auto process = std::make_unique<CommandLineProcess>();
  process->setProcessEnvironment(env_);
  process->setWorkingDirectory(home_.path());
  process->setProcessChannelMode(QProcess::MergedChannels);
  if (prepare) prepare(*process);
  process->start(program_, arguments);
  EXPECT_TRUE(process->waitForStarted(scaledDeadline(10000)));
  return process;
}

void VexmoraE2eTest::stopCommandLine(QProcess& process) {
  process.setProperty(kStoppedByTheTest, true);
  process.kill();
  process.waitForFinished(scaledDeadline(10000));
}

int VexmoraE2eTest::commandLineExitCode(QProcess& process, int milliseconds) {
  if (!waitFor([&] { return process.state() == QProcess::NotRunning; }, milliseconds)) return -1;
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::string VexmoraE2eTest::residentOutput() {
  log_ += resident_.readAll();
  return log_.toStdString();
}

std::vector<MappedWindow> VexmoraE2eTest::residentWindows() {
  if (resident_.state() != QProcess::Running) return {};
  return screen_.viewableWindowsOf(resident_.processId());
}

std::optional<MappedWindow> VexmoraE2eTest::waitForResidentWindow(
    const std::function<bool(const MappedWindow&)>& matches, int milliseconds, std::source_location where) {
  std::optional<MappedWindow> found;
  waitFor(
      [&] {
        for (const MappedWindow& w : residentWindows())
          if (matches(w)) {
            found = w;
            return true;
          }
        return false;
      },
      milliseconds, where);
  return found;
}

std::vector<MappedWindow> VexmoraE2eTest::captureWindows() {
  // Known by its title too: while a capture opens, the frozen screen's cover
  // (untitled) is a full-screen window of ours as well. A press on the cover
  // reaches no capture window, and a capture window used again may stand
  // mapped below it for a moment: the capture counts as shown once the cover
  // has gone.
  std::vector<MappedWindow> result;
  for (const MappedWindow& w : residentWindows()) {
    if (w.geometry != screenRect()) continue;
    const QString title = screen_.windowTitle(w.id);
    if (title.isEmpty()) return {};
    if (title == QLatin1String(kCaptureWindowTitle)) result.push_back(w);
  }
  return result;
}

double VexmoraE2eTest::uiScale() const {
  bool ok = false;
  const double scale = env_.value(QStringLiteral("QT_SCALE_FACTOR")).toDouble(&ok);
  return ok && scale > 0 ? scale : 1.0;
}

std::optional<MappedWindow> VexmoraE2eTest::toolbarWindow(int milliseconds, std::source_location where) {
  const QSize size = (toolbar::toolbarSizeForItemCount(int(defaultToolbarItems().size()), false) * uiScale()).toSize();
  return waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == size; }, milliseconds, where);
}

std::optional<MappedWindow> VexmoraE2eTest::colorHudWindow(std::source_location where) {
  return waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(135, 218); }, 8000,
                               where);
}

std::optional<MappedWindow> VexmoraE2eTest::trayIconWindow(int milliseconds) {
  // Docked into the tray and laid out there: small, and wholly inside the tray
  // at the top-right corner. On its way in, the icon's window first shows at
  // the screen's origin, then in the tray before the tray has given it its
  // place (at the tray's corner, reaching a pixel past its edges, for a moment
  // that a busy machine stretches): a click at either place reaches nothing
  // of ours.
  const QRect trayArea(screen_.screenSize().width() - 120, 0, 120, 64);
  return waitForResidentWindow(
      [&](const MappedWindow& w) {
        return w.geometry.width() <= 64 && w.geometry.height() <= 64 && w.geometry.width() >= 8 &&
               trayArea.contains(w.geometry);
      },
      milliseconds);
}

bool VexmoraE2eTest::openCapture() {
  // Watched from before the key: the start's cover may come and go at once.
  CaptureStartWatch start;
  return tapHotKey('a', {0xffeb, 0xffe1},  // Super+Shift+A
                   [&] { return start.started(residentPid()) && !captureWindows().empty(); });
}

std::vector<uint32_t> VexmoraE2eTest::captureWindowIds() {
  std::vector<uint32_t> result;
  if (resident_.state() != QProcess::Running) return result;
  for (const uint32_t id : screen_.allWindowsOf(resident_.processId()))
    if (screen_.windowTitle(id) == QLatin1String(kCaptureWindowTitle)) result.push_back(id);
  return result;
}

bool VexmoraE2eTest::waitUntilCaptureEnded(int milliseconds, std::source_location where) {
  return waitFor([&] { return captureWindowIds().empty(); }, milliseconds, where);
}

bool VexmoraE2eTest::waitUntilKeptCaptureWindowsGone(int milliseconds, std::source_location where) {
  return waitFor(
      [&] {
        const std::vector<uint32_t> windows = screen_.allWindowsOf(residentPid());
        return std::none_of(windows.begin(), windows.end(), [&](uint32_t id) {
          return screen_.windowTitle(id) == QLatin1String(kSpareCaptureWindowTitle);
        });
      },
      milliseconds, where);
}

bool VexmoraE2eTest::tapHotKey(uint32_t keysym, std::vector<uint32_t> modifierKeysyms,
                               const std::function<bool()>& shown) {
  return tapHeldHotKey(screen_, keys_, keycodesFor(keysym, modifierKeysyms), shown);
}

void VexmoraE2eTest::drag(const QRect& from) {
  screen_.movePointer(from.x(), from.y());
  screen_.pressButton(1);
  // In steps, as a hand makes it.
  for (int step = 1; step <= 8; ++step) {
    screen_.movePointer(from.x() + from.width() * step / 8, from.y() + from.height() * step / 8);
  }
  screen_.releaseButton(1);
}

std::optional<QPoint> VexmoraE2eTest::toolbarActionCentre(std::string_view action) {
  const std::optional<MappedWindow> bar = toolbarWindow();
  if (!bar) return std::nullopt;
  return toolbarActionCentreOn(*bar, action);
}

std::optional<QPoint> VexmoraE2eTest::toolbarActionCentreOn(const MappedWindow& bar, std::string_view action) const {
  // The toolbar lays its buttons out in points; the screen shows them scaled.
  const double scale = uiScale();
  const QRectF button =
      toolbar::toolbarActionRect(action, defaultToolbarItems(), QSizeF(bar.geometry.size()) / scale, false);
  if (button.isEmpty()) return std::nullopt;
  return bar.geometry.topLeft() + (button.center() * scale).toPoint();
}

std::optional<MappedWindow> VexmoraE2eTest::drawnToolbarWindow() {
  // Mapped is not yet shown: a person clicks a button once the toolbar's dark
  // strip is on the screen, and at the place it then keeps (read twice alike).
  std::optional<MappedWindow> bar, previous;
  waitFor(
      [&] {
        previous = bar;
        bar = toolbarWindow(0);
        return bar && previous && bar->id == previous->id && bar->geometry == previous->geometry &&
               fractionShown(bar->geometry, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.5;
      },
      15000);
  if (bar && previous && bar->geometry == previous->geometry) return bar;
  return std::nullopt;
}

bool VexmoraE2eTest::clickToolbarAction(std::string_view action) {
  const std::optional<MappedWindow> bar = drawnToolbarWindow();
  if (!bar) return false;
  const std::optional<QPoint> found = toolbarActionCentreOn(*bar, action);
  if (!found) return false;
  const QPoint centre = *found;
  // Hovering first, as a hand does: the view sees the pointer enter.
  screen_.movePointer(centre.x() - 3, centre.y());
  screen_.click(centre);
  return true;
}

std::optional<QPoint> VexmoraE2eTest::whiteboardToolbarActionCentre(std::string_view action) {
  const auto items = toolbar::visibleToolbarItemsForMask(toolbar::normalizedToolbarVisibleMask(std::nullopt), true);
  const double scale = uiScale();
  const QSizeF points = toolbar::toolbarSizeForItemCount(int(items.size()), false);
  const QSize barSize = (points * scale).toSize();
  std::optional<MappedWindow> bar;
  const bool drawn = waitFor(
      [&] {
        bar = waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == barSize; }, 1000);
        return bar && fractionShown(bar->geometry, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) > 0.5;
      },
      15000);
  if (!drawn) return std::nullopt;
  const QRectF button = toolbar::toolbarActionRect(action, items, points, false);
  if (button.isEmpty()) return std::nullopt;
  return bar->geometry.topLeft() + (button.center() * scale).toPoint();
}

void VexmoraE2eTest::expectNoticeReadableFor3s(const QRect& place, const QElapsedTimer& sinceShown,
                                               const std::function<bool()>& stillShown) {
  const int scale = int(uiScale());
  EXPECT_GT(fractionShown(place, [](QPoint, QRgb c) { return qGray(c) > 200; }), 0.01) << "no text on the panel";
  // The text is whole: its ink keeps clear of the panel's left and right
  // edges (read between the rounded corners).
  const QImage drawn = screen_.grabScreen(place);
  int firstInk = drawn.width(), lastInk = -1;
  for (int x = 0; x < drawn.width(); ++x)
    for (int y = 14 * scale; y < drawn.height() - 14 * scale; ++y)
      if (qGray(drawn.pixel(x, y)) > 200) {
        firstInk = std::min(firstInk, x);
        lastInk = std::max(lastInk, x);
      }
  EXPECT_GE(firstInk, 6 * scale) << "the text runs into the panel's left edge";
  EXPECT_LE(lastInk, drawn.width() - 1 - 6 * scale) << "the text runs into the panel's right edge";
  // Still there 3 s after it showed.
  const int left = 3000 - int(sinceShown.elapsed());
  if (left > 0) { EXPECT_FALSE(happensWithin([&] { return !stillShown(); }, left)) << "the notice went before 3 s"; }
  EXPECT_TRUE(stillShown()) << "the notice went before 3 s";
}

void VexmoraE2eTest::clickHistoryDockBin(const QRect& dock) {
  // The dock's view is 102 points high; the bin 15 points in from its bottom
  // right, its tip (86 points or wider) ending 28 points from the right.
  const int s = qRound(uiScale());
  const QPoint bin = dock.topLeft() + QPoint(dock.width() - 15 * s, (102 - 15) * s);
  const QRect binBox(bin - QPoint(8, 8) * s, QSize(16, 16) * s);
  const QRect tip(dock.right() - (28 + 86) * s, dock.top() + (102 - 26) * s, 86 * s, 18 * s);
  screen_.movePointer(bin.x(), bin.y() - 30 * s);
  ASSERT_TRUE(waitFor(
      [&] {
        return fractionShown(binBox, [](QPoint, QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; }) >
               0.05;
      },
      15000))
      << "the dock shows no bin with the pointer beside its cards";
  screen_.movePointer(bin.x(), bin.y());
  ASSERT_TRUE(waitFor([&] { return fractionShown(tip, [](QPoint, QRgb c) { return qGray(c) > 200; }) > 0.04; }, 15000))
      << "the bin shows no tip under the pointer";
  screen_.click(bin);
}

bool VexmoraE2eTest::isPinOf(const QRect& selection, const QRect& geometry) {
  const QRect pin = selection.adjusted(-10, -10, 10, 10);
  return std::abs(geometry.left() - pin.left()) <= 2 && std::abs(geometry.top() - pin.top()) <= 2 &&
         std::abs(geometry.right() - pin.right()) <= 2 && std::abs(geometry.bottom() - pin.bottom()) <= 2;
}

std::optional<MappedWindow> VexmoraE2eTest::pinWindowOf(const QRect& selection, int milliseconds) {
  return waitForResidentWindow([&](const MappedWindow& w) { return isPinOf(selection, w.geometry); }, milliseconds);
}

void VexmoraE2eTest::pinWithToolbar(const QRect& selection) {
  ASSERT_TRUE(openCapture());
  drag(selection);
  ASSERT_TRUE(toolbarWindow().has_value()) << "no toolbar after the selection";
  ASSERT_TRUE(clickToolbarAction("pin"));
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000)) << "the capture stays open after Pin";
  ASSERT_TRUE(pinWindowOf(selection, 15000).has_value()) << "no pin at the selection";
}

QString VexmoraE2eTest::saveThroughTheDialog(const QString& fileName,
                                             const std::function<bool(const QRect&)>& excluded) {
  if (!typeIntoTheSaveDialog(fileName, excluded)) return {};
  const QString home = env_.value(QStringLiteral("HOME"));
  const QStringList places = {home + QLatin1Char('/') + fileName, home + QStringLiteral("/Pictures/") + fileName};
  const auto written = [&] { return QFile::exists(places[0]) ? places[0] : QFile::exists(places[1]) ? places[1] : QString(); };
  if (!waitFor([&] { return !written().isEmpty(); }, 20000)) {
    // What came instead, if anything: a name that lost or gained a key, or another folder.
    QDirIterator files(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      if (QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < 60)
        std::fprintf(stderr, "written in the last minute: %s\n", qPrintable(path.mid(home.size())));
    }
  }
  return written();
}

bool VexmoraE2eTest::typeIntoTheSaveDialog(const QString& name, const std::function<bool(const QRect&)>& excluded) {
  return enterIntoTheSaveDialog(name, false, excluded);
}

bool VexmoraE2eTest::pasteIntoTheSaveDialog(const QString& name, const std::function<bool(const QRect&)>& excluded) {
  putTextOnTheClipboard(name.toUtf8());
  return enterIntoTheSaveDialog(name, true, excluded);
}

std::optional<MappedWindow> VexmoraE2eTest::saveDialogWithTheKeyboard(
    const std::function<bool(const QRect&)>& excluded, int milliseconds, std::source_location where) {
  const std::optional<MappedWindow> settings = settingsWindowShown();
  std::optional<MappedWindow> dialog;
  waitFor(
      [&] {
        const uint32_t focus = screen_.inputFocus();
        for (const MappedWindow& w : residentWindows()) {
          if (w.id != focus || w.geometry.width() < 300 || w.geometry.height() < 200) continue;
          if (w.geometry == screenRect() || screen_.windowTitle(w.id) == QLatin1String(kCaptureWindowTitle)) continue;
          if ((settings && w.id == settings->id) || (excluded && excluded(w.geometry))) continue;
          dialog = w;
          return true;
        }
        return false;
      },
      milliseconds, where);
  return dialog;
}

bool VexmoraE2eTest::enterIntoTheSaveDialog(const QString& name, bool paste,
                                            const std::function<bool(const QRect&)>& excluded) {
  // Keys typed before the dialog has the keyboard go elsewhere.
  const bool focused = saveDialogWithTheKeyboard(excluded).has_value();
  EXPECT_TRUE(focused) << "no save dialog with the keyboard";
  if (!focused) return false;
  // Ctrl+A selects the proposed name, typing or a paste replaces it.
  tapKey('a', {0xffe3});
  if (paste)
    tapKey('v', {0xffe3});
  else
    typeText(name.toStdString());
  tapKey(0xff0d);
  return true;
}

std::vector<uint8_t> VexmoraE2eTest::keycodesFor(uint32_t keysym, const std::vector<uint32_t>& modifierKeysyms) {
  std::vector<uint8_t> codes;
  for (uint32_t m : modifierKeysyms) codes.push_back(keys_.keycodeForKeysym(m));
  codes.push_back(keys_.keycodeForKeysym(keysym));
  return codes;
}

void VexmoraE2eTest::tapKey(uint32_t keysym, std::vector<uint32_t> modifierKeysyms) {
  keys_.tap(keycodesFor(keysym, modifierKeysyms));
}

void VexmoraE2eTest::typeText(std::string_view ascii) {
  static const char shifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  for (char c : ascii) {
    const bool shift = std::isupper(static_cast<unsigned char>(c)) || std::strchr(shifted, c) != nullptr;
    const uint32_t keysym = static_cast<unsigned char>(c);
    if (shift)
      tapKey(keysym, {0xffe1});
    else
      tapKey(keysym);
  }
}

double VexmoraE2eTest::fractionShown(const QRect& rect, const std::function<bool(QPoint, QRgb)>& test) {
  const QImage shown = screen_.grabScreen(rect);
  if (shown.isNull() || rect.isEmpty()) return 0;
  int passing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (test(rect.topLeft() + QPoint(x, y), shown.pixel(x, y))) ++passing;
  return double(passing) / (double(rect.width()) * rect.height());
}

bool VexmoraE2eTest::pictureShownUndimmed(const QRect& rect) {
  const QImage shown = screen_.grabScreen(rect);
  return !shown.isNull() && compareWithPattern(shown, rect.topLeft()).count == 0;
}

bool VexmoraE2eTest::pictureShownDimmed(const QRect& rect) {
  return fractionShown(rect, [](QPoint p, QRgb c) { return shownDimmed(c, patternColor(p.x(), p.y())); }) == 1.0;
}

QByteArray VexmoraE2eTest::readClipboard(const QString& type) {
  QProcess xclip;
  xclip.setProcessEnvironment(env_);
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                        type, QStringLiteral("-o")});
  if (!xclip.waitForFinished(scaledDeadline(10000))) {
    xclip.kill();
    xclip.waitForFinished(2000);
    return {};
  }
  if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return {};
  return xclip.readAllStandardOutput();
}

QImage VexmoraE2eTest::copiedImage() {
  QByteArray png;
  if (!waitFor([&] { return (png = readClipboard(QStringLiteral("image/png"))).startsWith("\x89PNG\r\n\x1a\n"); },
               20000))
    return {};
  return QImage::fromData(png, "PNG");
}

void VexmoraE2eTest::putTextOnTheClipboard(const QByteArray& text) { putOnTheClipboard(text, QString()); }

void VexmoraE2eTest::putOnTheClipboard(const QByteArray& data, const QString& type) {
  if (textOwner_.state() != QProcess::NotRunning) {
    textOwner_.kill();
    textOwner_.waitForFinished(2000);
  }
  QStringList arguments = {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
  if (!type.isEmpty()) arguments << QStringLiteral("-t") << type;
  textOwner_.setProcessEnvironment(env_);
  textOwner_.start(QStringLiteral("xclip"), arguments << QStringLiteral("-i"));
  ASSERT_TRUE(textOwner_.waitForStarted(scaledDeadline(5000)));
  textOwner_.write(data);
  textOwner_.closeWriteChannel();
  ASSERT_TRUE(waitFor([&] { return readClipboard(type.isEmpty() ? QStringLiteral("UTF8_STRING") : type) == data; }, 10000))
      << "another client does not own the clipboard";
}

QString VexmoraE2eTest::historyFolder() const {
  return env_.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/History");
}

namespace {

// The settings window's title, "Vexmora 设置" or "Vexmora Settings".
bool isSettingsTitle(const QString& title) {
  static const QRegularExpression pattern(QStringLiteral("^Vexmora (设置|Settings)$"));
  return pattern.match(title).hasMatch();
}

}  // namespace

bool VexmoraE2eTest::frameWholeOnTheScreen(const MappedWindow& window, int milliseconds) {
  return waitFor(
      [&] {
        const std::optional<QRect> frame = screen_.frameGeometry(window.id);
        return frame && screenRect().contains(*frame);
      },
      milliseconds);
}

std::optional<MappedWindow> VexmoraE2eTest::settingsWindowShown() {
  // 500 wide, or wider where a row of tab titles needs more. Read from the
  // server directly: a helper program per look is slow on a busy machine.
  for (const MappedWindow& w : residentWindows())
    if (w.geometry.width() >= 500 && w.geometry.height() >= 300 && isSettingsTitle(screen_.windowTitle(w.id)))
      return w;
  return std::nullopt;
}

void VexmoraE2eTest::closeSettingsWindow() {
  const std::optional<MappedWindow> window = settingsWindowShown();
  ASSERT_TRUE(window.has_value()) << "no settings window to close";
  screen_.requestClose(window->id);
  ASSERT_TRUE(waitFor([&] { return !screen_.isViewable(window->id); }, 10000)) << "the settings window stays";
}

void VexmoraE2eTest::dragSelection(const QRect& selection) {
  screen_.movePointer(selection.x(), selection.y());
  ASSERT_TRUE(openCapture());
  drag(selection);
  ASSERT_NO_FATAL_FAILURE(waitUntilSelectionShown(selection));
}

void VexmoraE2eTest::waitUntilSelectionShown(const QRect& selection) {
  // The colour HUD may sit over part of the selection by the pointer: any
  // block near a corner or at the centre shown as it is proves the selection,
  // once a block outside it is no longer shown as it is (until the drag is
  // handled, the hover highlight of the desktop under the pointer may show
  // the whole screen undimmed).
  const std::optional<QRect> outside = outsideBlock(selection, screenRect());
  ASSERT_TRUE(!outside || (screenRect().contains(*outside) && !outside->intersects(selection)))
      << "the block judged as outside lies inside the selection or off the screen";
  ASSERT_TRUE(waitFor(
      [&] {
        if (outside && shownUndimmed(*outside)) return false;
        for (const QRect& block : probeBlocks(selection))
          if (shownUndimmed(block)) return true;
        return false;
      },
      15000))
      << "the selection does not show: outside it " << (outside && shownUndimmed(*outside) ? "as it is" : "not as it is")
      << ", blocks inside shown as they are: " << [&] {
           std::string shown;
           for (const QRect& block : probeBlocks(selection)) shown += shownUndimmed(block) ? '1' : '0';
           return shown;
         }();
}

std::optional<QRect> VexmoraE2eTest::outsideBlock(const QRect& selection, const QRect& screen) {
  // In the screen's corner farthest from the selection, flush with it, and
  // never reaching into the selection: up to 16 px wide beside it, or up to
  // 16 px high above or below it, whichever side leaves more room.
  const bool right = selection.center().x() <= screen.center().x();
  const bool bottom = selection.center().y() <= screen.center().y();
  const int roomX = right ? screen.right() - selection.right() : selection.left() - screen.left();
  const int roomY = bottom ? screen.bottom() - selection.bottom() : selection.top() - screen.top();
  if (roomX <= 0 && roomY <= 0) return std::nullopt;  // the selection is the whole screen
  const QSize size = roomX >= roomY ? QSize(std::min(roomX, 16), 16) : QSize(16, std::min(roomY, 16));
  return QRect(QPoint(right ? screen.right() - size.width() + 1 : screen.left(),
                      bottom ? screen.bottom() - size.height() + 1 : screen.top()),
               size);
}

void VexmoraE2eTest::copyWithTheKeyboard() {
  tapKey('c', {0xffe3});
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
}

std::vector<QRect> VexmoraE2eTest::probeBlocks(const QRect& selection) {
  const QSize block(32, 32);
  const int inset = 6;
  return {QRect(selection.center() - QPoint(16, 16), block), QRect(selection.topLeft() + QPoint(inset, inset), block),
          QRect(selection.topRight() + QPoint(-inset - 31, inset), block),
          QRect(selection.bottomLeft() + QPoint(inset, -inset - 31), block),
          QRect(selection.bottomRight() + QPoint(-inset - 31, -inset - 31), block)};
}

bool VexmoraE2eTest::shownUndimmed(const QRect& block) {
  const QImage shown = screen_.grabScreen(block);
  return !shown.isNull() && shown.convertToFormat(QImage::Format_RGB32) == picture_.copy(block);
}

void VexmoraE2eTest::waitUntilLaunched() {
  ASSERT_TRUE(openCapture()) << "the capture hot key never answered";
  tapKey(0xff1b);
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
}

void VexmoraE2eTest::answerQuestion(const std::function<std::optional<MappedWindow>()>& findQuestion,
                                    const std::vector<uint32_t>& keysyms) {
  std::optional<MappedWindow> question;
  ASSERT_TRUE(waitFor([&] { return (question = findQuestion()).has_value(); }, 15000)) << "nothing asked";
  ASSERT_TRUE(waitFor([&] { return screen_.inputFocus() == question->id; }, 15000))
      << "the question has no keyboard (window 0x" << std::hex << question->id << " at " << std::dec
      << question->geometry.x() << "," << question->geometry.y() << " " << question->geometry.width() << "x"
      << question->geometry.height() << ", focus on 0x" << std::hex << screen_.inputFocus() << std::dec << ")";
  QImage shown, previous;
  waitFor(
      [&] {
        previous = shown;
        shown = screen_.grabScreen(question->geometry);
        return !shown.isNull() && shown == previous;
      },
      5000);
  for (uint32_t keysym : keysyms) tapKey(keysym);
  ASSERT_TRUE(waitFor([&] { return !screen_.isViewable(question->id); }, 15000)) << "the question stayed open";
}

void VexmoraE2eTest::writeDefaults(const QByteArray& entries) {
  const QString path = defaultsPath(env_);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
             "</dict></plist>\n");
}

QVariant VexmoraE2eTest::storedValue(const QString& key) {
  platform::UserDefaults defaults(defaultsPath(env_));
  return defaults.hasStoredObject(key) ? defaults.objectForKey(key) : QVariant();
}

void VexmoraE2eTest::forgetFirstLaunch() {
  platform::UserDefaults defaults(defaultsPath(env_));
  defaults.removeObject(QStringLiteral("PermissionPageShownAtLaunch"));
  defaults.removeObject(QStringLiteral("VexmoraUiLanguage"));
}

void VexmoraE2eTest::enableAccessibility() {
  // The bus launcher puts its socket under XDG_RUNTIME_DIR, else in the shared
  // ~/.cache, where the launchers of parallel tests would replace each
  // other's: it gets a private folder, one for the whole test program, since
  // the launcher outlives each test (the next test's set-up switches it off).
  static QTemporaryDir runtime;
  qDBusRegisterMetaType<QMap<QString, QString>>();
  QMap<QString, QString> activation;
  activation.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  QDBusMessage update = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
  update << QVariant::fromValue(activation);
  const QDBusMessage updated = QDBusConnection::sessionBus().call(update, QDBus::Block, scaledDeadline(10000));
  ASSERT_NE(updated.type(), QDBusMessage::ErrorMessage) << updated.errorMessage().toStdString();
  // The first call starts the bus launcher.
  QDBusMessage enable = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Set"));
  enable << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
  const QDBusMessage enabled = QDBusConnection::sessionBus().call(enable, QDBus::Block, scaledDeadline(30000));
  ASSERT_NE(enabled.type(), QDBusMessage::ErrorMessage)
      << "no accessibility bus: " << enabled.errorMessage().toStdString();
  // A plain call: a QDBusInterface would introspect the launcher and leave
  // the meta-object it builds in QtDBus's cache, found lost at exit.
  const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                     QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
      QDBus::Block, scaledDeadline(30000));
  ASSERT_TRUE(address.isValid() && !address.value().isEmpty()) << "no accessibility bus address";
  QDBusConnection a11y = QDBusConnection::connectToBus(address.value(), QStringLiteral("e2e-a11y"));
  ASSERT_TRUE(a11y.isConnected());
  const QString registry = QStringLiteral("org.a11y.atspi.Registry");
  ASSERT_TRUE(waitFor(
      [&] {
        if (a11y.interface()->isServiceRegistered(registry).value()) return true;
        a11y.interface()->startService(registry);
        return a11y.interface()->isServiceRegistered(registry).value();
      },
      30000))
      << "the accessibility registry did not start";
  accessibilityEnabled_ = true;
}

QString VexmoraE2eTest::run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessEnvironment(env_);
  process.start(program, arguments);
  if (!process.waitForFinished(scaledDeadline(5000))) {
    process.kill();
    process.waitForFinished(2000);
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<QRect> VexmoraE2eTest::windowNamed(const QString& pattern, const QString& requiredType) {
  const QRegularExpression title(pattern);
  // Every match: the first one may be a small helper window of the same name.
  for (const MappedWindow& w : residentWindows()) {
    if (w.geometry.width() < 16 || w.geometry.height() < 16 || !title.match(screen_.windowTitle(w.id)).hasMatch())
      continue;
    if (!requiredType.isEmpty() && !run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w.id),
                                                                 QStringLiteral("_NET_WM_WINDOW_TYPE")})
                                         .contains(requiredType))
      continue;
    return w.geometry;
  }
  return std::nullopt;
}

std::optional<QRect> VexmoraE2eTest::windowPlace(const QString& id) {
  QMap<QString, int> values;
  for (const QString& line : run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).split(QLatin1Char('\n'))) {
    const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) values.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed().toInt());
  }
  const int width = values.value(QStringLiteral("Width")), height = values.value(QStringLiteral("Height"));
  if (width < 16 || height < 16 || !values.contains(QStringLiteral("Absolute upper-left X"))) return std::nullopt;
  return QRect(values.value(QStringLiteral("Absolute upper-left X")),
               values.value(QStringLiteral("Absolute upper-left Y")), width, height);
}

std::vector<QRect> VexmoraE2eTest::residentClientWindows() {
  std::vector<QRect> places;
  const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--pid"), QString::number(residentPid())})
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& id : ids)
    if (auto place = windowPlace(id)) places.push_back(*place);
  return places;
}

std::vector<uint32_t> VexmoraE2eTest::residentWindowIds() {
  std::vector<uint32_t> ids;
  for (const MappedWindow& w : screen_.mappedTopLevels())
    if (w.pid == residentPid()) ids.push_back(w.id);
  return ids;
}

std::optional<MappedWindow> VexmoraE2eTest::residentPopup(const std::vector<uint32_t>& before) {
  // A menu stands on the root window itself, never in a window manager's
  // frame; without one the settings window does too (a capture that ended
  // may show it again just now), whatever its width.
  for (const MappedWindow& w : screen_.mappedTopLevels()) {
    if (w.pid != residentPid() || std::find(before.begin(), before.end(), w.id) != before.end()) continue;
    if (w.geometry.width() <= 60 || w.geometry.height() <= 100 || isSettingsTitle(screen_.windowTitle(w.id))) continue;
    return w;
  }
  return std::nullopt;
}

std::optional<MappedWindow> VexmoraE2eTest::openTrayMenu() {
  std::optional<MappedWindow> icon = trayIconWindow();
  EXPECT_TRUE(icon.has_value()) << "no icon in the tray";
  if (!icon) return std::nullopt;
  // A person clicks the icon once it shows in the tray, drawn (not a plain
  // patch of the tray's background), where it shows then.
  EXPECT_TRUE(waitFor(
      [&] {
        if (const std::optional<MappedWindow> now = trayIconWindow(0)) icon = now;
        const QImage shown = screen_.grabScreen(icon->geometry);
        for (int y = 0; y < shown.height(); ++y)
          for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != shown.pixel(0, 0)) return true;
        return false;
      },
      30000))
      << "the tray icon draws nothing";
  // Two clicks on one spot within the toolkit's double-click time (400 ms)
  // make one double click, not two clicks: a person's next click on the icon
  // (the menu of the last one chosen from meanwhile) comes later than that.
  if (sinceTrayIconClick_.isValid()) waitFor([&] { return sinceTrayIconClick_.elapsed() > 500; }, 2000);
  const std::vector<uint32_t> before = residentWindowIds();
  screen_.click(icon->geometry.center(), 3);
  sinceTrayIconClick_.start();
  std::optional<MappedWindow> menu;
  const bool opened = waitFor([&] { return (menu = residentPopup(before)).has_value(); }, 15000);
  EXPECT_TRUE(opened) << "a right click on the tray icon opens no menu";
  if (!opened) return std::nullopt;
  // Keys go to the menu once it holds the keyboard and is drawn.
  const bool keyboard = waitFor([&] { return screen_.keyboardGrabbedByAnotherClient(); }, 15000);
  EXPECT_TRUE(keyboard) << "the tray menu does not hold the keyboard";
  if (!keyboard) return std::nullopt;
  QImage shown, previous;
  waitFor(
      [&] {
        previous = shown;
        shown = screen_.grabScreen(menu->geometry);
        return !shown.isNull() && shown == previous;
      },
      5000);
  return menu;
}

std::optional<QRect> VexmoraE2eTest::openSettingsFromTray() {
  const std::optional<MappedWindow> menu = openTrayMenu();
  if (!menu) return std::nullopt;
  // Fifteen Downs from the top, separators skipped: capture modes, custom
  // size, tools, history, then "设置...".
  for (int i = 0; i < 15; ++i) tapKey(0xff54);
  tapKey(0xff0d);
  std::optional<QRect> settings;
  EXPECT_TRUE(waitFor([&] { return (settings = settingsWindow()).has_value(); }, 15000))
      << "the tray menu's settings item opens no settings window";
  return settings;
}

std::optional<QRect> VexmoraE2eTest::settingsWindow() {
  // Where it stands once a window manager has placed it: the same place read
  // twice in a row.
  std::optional<QRect> place, previous;
  waitFor(
      [&] {
        previous = place;
        const std::optional<MappedWindow> window = settingsWindowShown();
        place = window ? std::optional<QRect>(window->geometry) : std::nullopt;
        return !place || place == previous;
      },
      5000);
  return place;
}

void VexmoraE2eTest::click(const QRect& window, QPoint place) { screen_.click(window.topLeft() + place); }

bool VexmoraE2eTest::nameWindowsProcess(const QString& windowClass, int64_t pid) {
  const QStringList ids =
      run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), windowClass})
          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& id : ids)
    run(QStringLiteral("xprop"), {QStringLiteral("-id"), id.trimmed(), QStringLiteral("-f"), QStringLiteral("_NET_WM_PID"),
                                  QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WM_PID"),
                                  QString::number(pid)});
  return !ids.isEmpty();
}

}  // namespace vex::test
