#pragma once
// The settings window of the real vexmora binary as a person reaches it: the
// icon docked in a system tray (trayer), "设置..." chosen in its menu by the
// keyboard, controls clicked at their places in the window.

#include <QMap>

#include <optional>

#include "e2e/resident_fixture.h"
#include "platform/user_defaults.h"

namespace vex::test {

// Where the tabs sit inside the window (its content area): the tabs of a row
// share its width evenly (the row is the window's width less 8 px each side)
// from (8, 8); pages start 36 px down, sub-pages 28 px further.
inline QPoint settingsTabCentre(int index, int windowWidth = 500, int count = 6) {
  const int tab = (windowWidth - 16) / count;
  return QPoint(8 + tab * index + tab / 2, 8 + 14);
}
inline QPoint settingsSubTabCentre(int index, int count = 3, int windowWidth = 500) {
  const int tab = (windowWidth - 16) / count;
  return QPoint(8 + tab * index + tab / 2, 36 + 14);
}
inline constexpr QPoint kSettingsPageOrigin(8, 36);
inline constexpr QPoint kSettingsSubPageOrigin(8, 64);

class SettingsE2E : public ResidentTest {
 protected:
  void SetUp() override {
    // A window manager of an earlier test leaves its mark on the root window;
    // without it, the wait for this test's openbox waits for this one.
    QProcess::execute(QStringLiteral("xprop"),
                      {QStringLiteral("-root"), QStringLiteral("-remove"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    ResidentTest::SetUp();
  }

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
    return windowPlace(ids.first());
  }

  // The visible client windows of the resident, wherever a window manager framed them.
  std::vector<QRect> residentClientWindows() {
    std::vector<QRect> places;
    const QStringList ids =
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                        QString::number(resident_.processId())})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& id : ids)
      if (auto place = windowPlace(id)) places.push_back(*place);
    return places;
  }

  std::optional<QRect> windowPlace(const QString& id) {
    QMap<QString, int> values;
    for (const QString& line : run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).split(QLatin1Char('\n'))) {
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
    ASSERT_TRUE(waitFor([&] { return windowNamed(QStringLiteral("^panel$")).has_value(); }, 30000))
        << "the tray did not show";
  }

  // Right-clicks the tray icon and chooses "设置..." with the keyboard.
  std::optional<QRect> openSettingsFromTray() {
    // The panel may be remapped for a moment while the icon docks.
    std::optional<QRect> tray;
    waitFor([&] { return (tray = windowNamed(QStringLiteral("^panel$"))).has_value(); }, 15000);
    if (!tray) return std::nullopt;
    std::optional<QRect> settings;
    // The icon docks a while after the resident starts on a loaded machine: try for a minute.
    QElapsedTimer trying;
    trying.start();
    while (!settings && trying.elapsed() < 60000) {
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
    // 500 wide, or wider where a row of tab titles needs more.
    if (!window || window->width() < 500) return std::nullopt;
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

}  // namespace vex::test
