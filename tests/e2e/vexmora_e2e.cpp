#include "e2e/vexmora_e2e.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/user_defaults.h"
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

}  // namespace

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

void VexmoraE2eTest::SetUp() {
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
  env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env_.insert(QStringLiteral("VEXMORA_LOG_STDERR"), QStringLiteral("1"));
  // No update check reaches out of the test.
  const QString defaults =
      env_.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/com.vexmora.Vexmora/defaults.plist");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(defaults).path()));
  ASSERT_TRUE(platform::UserDefaults(defaults).setBool(QStringLiteral("AutoUpdateEnabled"), false));
  resident_.setProcessChannelMode(QProcess::MergedChannels);
  ASSERT_NO_FATAL_FAILURE(startWindowManager());
}

void VexmoraE2eTest::stopProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(2000);
  }
}

void VexmoraE2eTest::TearDown() {
  if (textOwner_.state() != QProcess::NotRunning) {
    textOwner_.kill();
    textOwner_.waitForFinished(2000);
  }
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
  stopProcess(resident_);
  if (HasFailure()) std::fprintf(stderr, "vexmora output:\n%s\n", residentOutput().c_str());
  stopProcess(tray_);
  stopProcess(windowManager_);
}

void VexmoraE2eTest::startWindowManager() {
  if (GetParam() != WindowManager::Openbox) return;
  windowManager_.setProcessEnvironment(env_);
  windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
  ASSERT_TRUE(windowManager_.waitForStarted(5000));
  ASSERT_TRUE(waitFor([&] { return screen_.selectionOwner("WM_S0") != 0; }, 20000)) << "openbox did not start";
}

void VexmoraE2eTest::startTray() {
  tray_.setProcessEnvironment(env_);
  tray_.setProcessChannelMode(QProcess::MergedChannels);
  tray_.start(QStringLiteral("trayer"),
              {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
               QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
               QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--transparent"),
               QStringLiteral("false")});
  ASSERT_TRUE(tray_.waitForStarted(5000));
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
      << "trayer's window does not show";
}

void VexmoraE2eTest::setPatternBackground() {
  const QSize size = screen_.screenSize();
  ASSERT_GE(size.width(), 1024);
  ASSERT_GE(size.height(), 768);
  ASSERT_TRUE(screen_.setRootBackground(patternImage(size)));
  ASSERT_TRUE(pictureShownUndimmed(QRect(500, 300, 64, 64)));
}

void VexmoraE2eTest::startResident() {
  resident_.setProcessEnvironment(env_);
  resident_.setWorkingDirectory(home_.path());
  resident_.start(QStringLiteral(VEXMORA_BINARY), {});
  ASSERT_TRUE(resident_.waitForStarted(5000));
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  ASSERT_NE(bus, nullptr);
  ASSERT_TRUE(
      waitFor([&] { return bus->isServiceRegistered(QStringLiteral("com.vexmora.Vexmora")).value(); }, 20000));
}

void VexmoraE2eTest::stopResident() {
  log_ += resident_.readAll();
  stopProcess(resident_);
  log_ += resident_.readAll();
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
  std::vector<MappedWindow> result;
  for (const MappedWindow& w : residentWindows())
    if (w.geometry == screenRect()) result.push_back(w);
  return result;
}

std::optional<MappedWindow> VexmoraE2eTest::toolbarWindow(int milliseconds, std::source_location where) {
  const QSize size = toolbar::toolbarSizeForItemCount(int(defaultToolbarItems().size()), false).toSize();
  return waitForResidentWindow([&](const MappedWindow& w) { return w.geometry.size() == size; }, milliseconds, where);
}

std::optional<MappedWindow> VexmoraE2eTest::colorHudWindow(std::source_location where) {
  return waitForResidentWindow([](const MappedWindow& w) { return w.geometry.size() == QSize(135, 218); }, 8000,
                               where);
}

std::optional<MappedWindow> VexmoraE2eTest::trayIconWindow() {
  // Docked into the tray: small, and inside the tray at the top-right corner
  // (before the tray takes it in, the icon's window shows at the screen's
  // origin, where a click reaches nothing of ours).
  const QRect trayArea(screen_.screenSize().width() - 120, 0, 120, 64);
  return waitForResidentWindow(
      [&](const MappedWindow& w) {
        return w.geometry.width() <= 64 && w.geometry.height() <= 64 && w.geometry.width() >= 8 &&
               trayArea.contains(w.geometry.center());
      },
      30000);
}

bool VexmoraE2eTest::openCapture() {
  // The resident's bus name is up a moment before its hot keys are grabbed.
  return tapHotKey('a', {0xffeb, 0xffe1}, [&] { return !captureWindows().empty(); });  // Super+Shift+A
}

bool VexmoraE2eTest::tapHotKey(uint32_t keysym, std::vector<uint32_t> modifierKeysyms,
                               const std::function<bool()>& shown) {
  return tapHotKeyUntil([&] { tapKey(keysym, modifierKeysyms); }, keys_.keycodeForKeysym(keysym), shown);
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
  const QRectF button =
      toolbar::toolbarActionRect(action, defaultToolbarItems(), QSizeF(bar->geometry.size()), false);
  if (button.isEmpty()) return std::nullopt;
  return bar->geometry.topLeft() + button.center().toPoint();
}

bool VexmoraE2eTest::clickToolbarAction(std::string_view action) {
  const std::optional<QPoint> centre = toolbarActionCentre(action);
  if (!centre) return false;
  // Hovering first, as a hand does: the view sees the pointer enter.
  screen_.movePointer(centre->x() - 3, centre->y());
  screen_.click(*centre);
  return true;
}

void VexmoraE2eTest::tapKey(uint32_t keysym, std::vector<uint32_t> modifierKeysyms) {
  std::vector<uint8_t> codes;
  for (uint32_t m : modifierKeysyms) codes.push_back(keys_.keycodeForKeysym(m));
  codes.push_back(keys_.keycodeForKeysym(keysym));
  keys_.tap(codes);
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
  if (!xclip.waitForFinished(10000)) {
    xclip.kill();
    xclip.waitForFinished(2000);
    return {};
  }
  if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return {};
  return xclip.readAllStandardOutput();
}

void VexmoraE2eTest::putTextOnTheClipboard(const QByteArray& text) {
  textOwner_.setProcessEnvironment(env_);
  textOwner_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                             QStringLiteral("clipboard"), QStringLiteral("-i")});
  ASSERT_TRUE(textOwner_.waitForStarted(5000));
  textOwner_.write(text);
  textOwner_.closeWriteChannel();
  ASSERT_TRUE(waitFor([&] { return readClipboard(QStringLiteral("UTF8_STRING")) == text; }, 10000));
}

QString VexmoraE2eTest::historyFolder() const {
  return env_.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/History");
}

}  // namespace vex::test
