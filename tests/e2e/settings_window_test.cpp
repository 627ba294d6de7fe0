// The settings window as a person uses it: the real vexmora binary on a
// private Xvfb and D-Bus session, its icon docked in a system tray (trayer),
// without a window manager and under openbox. "设置..." is chosen in the tray
// menu by the keyboard; a click on "截图清屏" switches the stored setting off;
// a click on the region-capture row and Ctrl+Alt+K record a new capture
// shortcut, which then opens a capture.

#include <QMap>

#include <optional>

#include "e2e/resident_fixture.h"
#include "platform/user_defaults.h"

namespace {

using namespace vex::test;

// Where controls sit inside the window (its content area): the tabs are 76
// px wide from (8, 8), pages start 36 px down, sub-pages 28 px further.
constexpr QPoint kCaptureClearCheckbox(8 + 18 + 40, 36 + 80 + 24 * 4 + 11);
constexpr QPoint kShortcutsTab(8 + 76 * 2 + 38, 8 + 14);
constexpr QPoint kRegionShortcutButton(8 + 176 + 84, 36 + 28 + 12 + 12);

class SettingsWindowE2E : public ResidentTest {
 protected:
  void TearDown() override {
    ResidentTest::TearDown();
    if (tray_.state() != QProcess::NotRunning) {
      tray_.kill();
      tray_.waitForFinished(5000);
    }
  }

  QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(env_);
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  // Where a visible window shows its content on the screen, by its name
  // (xwininfo's absolute place holds under a window manager's frame too).
  std::optional<QRect> windowNamed(const QString& pattern) {
    const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--name"), pattern})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (ids.isEmpty()) return std::nullopt;
    QMap<QString, int> values;
    for (const QString& line : run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), ids.first()}).split(QLatin1Char('\n'))) {
      const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
      if (colon > 0) values.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed().toInt());
    }
    const int width = values.value(QStringLiteral("Width")), height = values.value(QStringLiteral("Height"));
    if (width < 16 || !values.contains(QStringLiteral("Absolute upper-left X"))) return std::nullopt;
    return QRect(values.value(QStringLiteral("Absolute upper-left X")), values.value(QStringLiteral("Absolute upper-left Y")),
                 width, height);
  }

  void startTray() {
    tray_.setProcessEnvironment(env_);
    tray_.start(QStringLiteral("trayer"),
                {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"), QStringLiteral("left"),
                 QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("64"),
                 QStringLiteral("--heighttype"), QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("32"),
                 QStringLiteral("--SetDockType"), QStringLiteral("true"), QStringLiteral("--expand"),
                 QStringLiteral("false"), QStringLiteral("--transparent"), QStringLiteral("false")});
    ASSERT_TRUE(tray_.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return windowNamed(QStringLiteral("^panel$")).has_value(); }, 15000))
        << "the tray did not show";
  }

  // Right-clicks the tray icon and chooses "设置..." with the keyboard.
  std::optional<QRect> openSettingsFromTray() {
    const std::optional<QRect> tray = windowNamed(QStringLiteral("^panel$"));
    if (!tray) return std::nullopt;
    std::optional<QRect> settings;
    for (int attempt = 0; attempt < 4 && !settings; ++attempt) {
      screen_.movePointer(tray->x() + 10, tray->center().y());
      screen_.pressButton(3);
      screen_.releaseButton(3);
      // The menu opens a moment after the click; its first Down selects the first item.
      std::optional<MappedWindow> menu;
      if (!waitFor([&] { return (menu = residentPopup()).has_value(); }, 8000)) {
        std::printf("no tray menu\n");
        continue;
      }
      // Keys go to the menu once it is drawn and holds the keyboard.
      QImage shown, previous;
      waitFor(
          [&] {
            previous = shown;
            shown = screen_.grabScreen(menu->geometry);
            return !shown.isNull() && shown == previous;
          },
          5000);
      // Fourteen items above it, separators skipped: capture modes, custom size, tools, history.
      for (int i = 0; i < 15; ++i) keys_.tap({keys_.keycodeForKeysym(0xff54)});
      keys_.tap({keys_.keycodeForKeysym(0xff0d)});
      waitFor([&] { return (settings = settingsWindow()).has_value(); }, 10000);
      if (!settings) {
        for (const MappedWindow& w : screen_.mappedTopLevels())
          std::printf("window %u pid %lld at %d,%d %dx%d\n", w.id, (long long)w.pid, w.geometry.x(), w.geometry.y(),
                      w.geometry.width(), w.geometry.height());
        for (int i = 0; i < 3; ++i) keys_.tap({keys_.keycodeForKeysym(0xff1b)});
      }
    }
    return settings;
  }

  std::optional<MappedWindow> residentPopup() {
    for (const MappedWindow& w : screen_.mappedTopLevels()) {
      if (w.pid == resident_.processId() && w.geometry.width() > 60 && w.geometry.height() > 100) return w;
    }
    return std::nullopt;
  }

  std::optional<QRect> settingsWindow() {
    const std::optional<QRect> window = windowNamed(QStringLiteral("^Vexmora "));
    if (!window || window->width() != 500) return std::nullopt;
    return window;
  }

  void click(const QRect& window, QPoint place) {
    screen_.movePointer(window.x() + place.x(), window.y() + place.y());
    screen_.pressButton(1);
    screen_.releaseButton(1);
  }

  QVariant storedValue(const QString& key) {
    vex::platform::UserDefaults defaults(env_.value(QStringLiteral("XDG_CONFIG_HOME")) +
                                         QStringLiteral("/com.vexmora.Vexmora/defaults.plist"));
    return defaults.hasStoredObject(key) ? defaults.objectForKey(key) : QVariant();
  }

  void writeDefaults(const QByteArray& dictionary) {
    const QString config = env_.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/com.vexmora.Vexmora");
    ASSERT_TRUE(QDir().mkpath(config));
    QFile file(config + QStringLiteral("/defaults.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictionary +
               "</dict></plist>\n");
  }

  QProcess tray_;
};

TEST_P(SettingsWindowE2E, TrayOpensSettingsACheckboxIsStoredAndARecordedShortcutCaptures) {
  picture_ = noisePicture(screen_.screenSize());
  ASSERT_TRUE(screen_.setRootBackground(picture_));
  // The permission page has had its one automatic showing already.
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>PermissionPageShownAtLaunch</key><true/>"));
  ASSERT_NO_FATAL_FAILURE(startTray());
  ASSERT_NO_FATAL_FAILURE(startResident());

  std::optional<QRect> window = openSettingsFromTray();
  ASSERT_TRUE(window.has_value()) << "no settings window from the tray menu";
  EXPECT_EQ(window->height(), 614) << "the General tab's height";

  // "截图清屏" starts on (its default) and is stored off by one click.
  click(*window, kCaptureClearCheckbox);
  EXPECT_TRUE(waitFor([&] { return storedValue(QStringLiteral("CaptureClearEnabled")) == QVariant(false); }, 10000))
      << "the click did not store CaptureClearEnabled = NO";

  // The Shortcuts tab is shorter; the window keeps its top edge.
  click(*window, kShortcutsTab);
  ASSERT_TRUE(waitFor([&] { return (window = settingsWindow()) && window->height() == 580; }, 10000));
  click(*window, kRegionShortcutButton);
  const uint8_t ctrl = keys_.keycodeForKeysym(0xffe3), alt = keys_.keycodeForKeysym(0xffe9);
  const uint8_t keyK = keys_.keycodeForKeysym('k');
  // The recorder may take the keyboard a moment after the click: press until stored.
  ASSERT_TRUE(waitFor(
      [&] {
        keys_.tap({ctrl, alt, keyK});
        return waitFor(
            [&] {
              return storedValue(QStringLiteral("Hotkey_KeyCode")).toLongLong() == 40 &&
                     storedValue(QStringLiteral("Hotkey_Enabled")).toBool();
            },
            1500);
      },
      15000))
      << "Ctrl+Alt+K was not recorded";
  EXPECT_EQ(storedValue(QStringLiteral("Hotkey_Modifiers")).toLongLong(), 0x100 | 0x800);

  // The new combination opens a capture.
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    keys_.tap({ctrl, alt, keyK});
    opened = waitFor([&] { return !captureWindows().empty(); }, 5000);
  }
  EXPECT_TRUE(opened) << "Ctrl+Alt+K opened no capture";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SettingsWindowE2E, ::testing::Values(false, true), windowManagerName);

}  // namespace
