#pragma once
// Test helper for end-to-end tests of the real vexmora binary: a private
// HOME and XDG folders, the resident process on the test's Xvfb and D-Bus
// session, optionally under openbox, driven through XTest like a user.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "e2e/x11_test_client.h"
#include "support/x11_key_driver.h"

namespace vex::test {

inline QCoreApplication& e2eApplication() {
  static int argc = 1;
  static char name[] = "e2e_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}


// A picture that compresses badly, so that a large capture of it takes a
// while to encode and write.
inline QImage noisePicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  std::mt19937 random(7);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
  }
  return image;
}

inline QMap<QString, QString> readKeyValues(const QString& path) {
  QMap<QString, QString> values;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return values;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1));
  }
  return values;
}

// The parameter says whether openbox manages the screen.
class ResidentTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    e2eApplication();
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
    resident_.setProcessChannelMode(QProcess::MergedChannels);
    if (GetParam()) ASSERT_NO_FATAL_FAILURE(startWindowManager());
  }

  void TearDown() override {
    if (resident_.state() != QProcess::NotRunning) {
      resident_.kill();
      resident_.waitForFinished(5000);
    }
    if (HasFailure()) std::fprintf(stderr, "vexmora output:\n%s\n", residentOutput().c_str());
    if (windowManager_.state() != QProcess::NotRunning) {
      windowManager_.terminate();
      if (!windowManager_.waitForFinished(5000)) {
        windowManager_.kill();
        windowManager_.waitForFinished(2000);
      }
    }
  }

  void startWindowManager() {
    windowManager_.setProcessEnvironment(env_);
    windowManager_.start(QStringLiteral("openbox"), {});
    ASSERT_TRUE(windowManager_.waitForStarted(5000));
    // The manager announces itself on the root window once it runs.
    ASSERT_TRUE(waitFor(
        [&] {
          QProcess xprop;
          xprop.setProcessEnvironment(env_);
          xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
          return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
        },
        15000));
  }

  std::string residentOutput() {
    log_ += resident_.readAll();
    return log_.toStdString();
  }

  // No test contacts the real update service: AutoUpdateEnabled is NO unless
  // the test's own defaults file says otherwise.
  void turnOffLaunchUpdateCheck() {
    const QString folder = env_.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/com.vexmora.Vexmora");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/defaults.plist"));
    QByteArray data;
    if (file.open(QIODevice::ReadOnly)) data = file.readAll();
    file.close();
    if (data.contains("AutoUpdateEnabled")) return;
    const QByteArray entry = "<key>AutoUpdateEnabled</key><false/>";
    if (data.isEmpty()) {
      data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entry + "</dict></plist>\n";
    } else if (data.contains("<dict>")) {
      data.replace(data.indexOf("<dict>"), 6, "<dict>" + entry);
    } else {
      return;  // a binary file written by vexmora itself
    }
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(data);
  }

  void startResident() {
    turnOffLaunchUpdateCheck();
    resident_.setProcessEnvironment(env_);
    resident_.setWorkingDirectory(home_.path());
    resident_.start(QStringLiteral(VEXMORA_BINARY), {});
    ASSERT_TRUE(resident_.waitForStarted(5000));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(QStringLiteral("com.vexmora.Vexmora")).value(); },
                        15000));
  }

  std::vector<MappedWindow> captureWindows() {
    std::vector<MappedWindow> result;
    const QRect screen(QPoint(0, 0), screen_.screenSize());
    for (const MappedWindow& w : screen_.mappedTopLevels()) {
      if (w.pid == resident_.processId() && w.geometry == screen) result.push_back(w);
    }
    return result;
  }

  // The resident's bus name is up a moment before its hot keys are grabbed.
  bool openCapture() {
    const uint8_t super = keys_.keycodeForKeysym(0xffeb), shift = keys_.keycodeForKeysym(0xffe1);
    const uint8_t keyA = keys_.keycodeForKeysym('a');
    return tapHotKeyUntil([&] { keys_.tap({super, shift, keyA}); }, keyA, [&] { return !captureWindows().empty(); },
                          4000, 3);
  }

  // Presses the capture hot key, drags out the selection and waits until it
  // shows the picture undimmed.
  void dragSelection(const QRect& selection) {
    screen_.movePointer(selection.x(), selection.y());
    ASSERT_TRUE(openCapture());
    screen_.pressButton(1);
    for (int step = 1; step <= 8; ++step) {
      screen_.movePointer(selection.x() + selection.width() * step / 8, selection.y() + selection.height() * step / 8);
      QThread::msleep(5);
    }
    screen_.releaseButton(1);
    // The colour HUD may sit over part of the selection by the pointer: any
    // block near a corner or at the centre shown as it is proves the selection.
    ASSERT_TRUE(waitFor(
        [&] {
          for (const QRect& block : probeBlocks(selection))
            if (shownUndimmed(block)) return true;
          return false;
        },
        15000));
  }

  // The in-app copy key; the capture windows close once the copy is handed on.
  void copyWithTheKeyboard() {
    keys_.tap({keys_.keycodeForKeysym(0xffe3), keys_.keycodeForKeysym('c')});
    ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  }

  // Blocks of 32 x 32 inside the selection's corners and at its centre.
  static std::vector<QRect> probeBlocks(const QRect& selection) {
    const QSize block(32, 32);
    const int inset = 6;
    return {QRect(selection.center() - QPoint(16, 16), block),
            QRect(selection.topLeft() + QPoint(inset, inset), block),
            QRect(selection.topRight() + QPoint(-inset - 31, inset), block),
            QRect(selection.bottomLeft() + QPoint(inset, -inset - 31), block),
            QRect(selection.bottomRight() + QPoint(-inset - 31, -inset - 31), block)};
  }

  // The selection shows the picture as it is (outside, it is dimmed).
  bool shownUndimmed(const QRect& block) {
    const QImage shown = screen_.grabScreen(block);
    return !shown.isNull() && shown.convertToFormat(QImage::Format_RGB32) == picture_.copy(block);
  }

  // Switches the accessibility bus on and waits for its registry: every
  // toolkit registers there at start, so it must be up before the
  // applications that are read through it start.
  void enableAccessibility() {
    // The bus launcher puts its socket under XDG_RUNTIME_DIR, else in the
    // shared ~/.cache, where the launchers of parallel tests would replace
    // each other's: it gets the test's private folder.
    // One folder for the whole test program: the launcher outlives each test.
    static QTemporaryDir runtime;
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> activation;
    activation.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QDBusMessage update = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                         QStringLiteral("/org/freedesktop/DBus"),
                                                         QStringLiteral("org.freedesktop.DBus"),
                                                         QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(activation);
    const QDBusMessage updated = QDBusConnection::sessionBus().call(update, QDBus::Block, 10000);
    ASSERT_NE(updated.type(), QDBusMessage::ErrorMessage) << updated.errorMessage().toStdString();
    // The first call starts the bus launcher.
    QDBusMessage enable = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Set"));
    enable << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage enabled = QDBusConnection::sessionBus().call(enable, QDBus::Block, 30000);
    ASSERT_NE(enabled.type(), QDBusMessage::ErrorMessage) << "no accessibility bus: " << enabled.errorMessage().toStdString();
    QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"));
    const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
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
  }

  void writeDefaults(const QByteArray& entries) {
    const QString folder = env_.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/com.vexmora.Vexmora");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/defaults.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
               "</dict></plist>\n");
  }

  // The capture hot key answers once launch has registered the hot keys; a
  // loaded machine (and the accessibility bridge) can make that slow.
  void waitUntilLaunched() {
    bool opened = false;
    for (int round = 0; round < 3 && !opened; ++round) opened = openCapture();
    ASSERT_TRUE(opened) << "the capture hot key never answered";
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
      keys_.tap({keys_.keycodeForKeysym(0xff1b)});
      closed = waitFor([&] { return captureWindows().empty(); }, 3000);
    }
    ASSERT_TRUE(closed);
  }

  // Answers a question of the resident (a modal box, such as clearing the history asks):
  // waits until `findQuestion` shows it and it holds the keyboard, types
  // `keysyms` once it is drawn, and waits until it closes.
  void answerQuestion(const std::function<std::optional<MappedWindow>()>& findQuestion,
                      const std::vector<uint32_t>& keysyms) {
    std::optional<MappedWindow> question;
    ASSERT_TRUE(waitFor([&] { return (question = findQuestion()).has_value(); }, 15000)) << "nothing asked";
    ASSERT_TRUE(waitFor([&] { return screen_.inputFocus() == question->id; }, 15000))
        << "the question has no keyboard";
    QImage shown, previous;
    waitFor(
        [&] {
          previous = shown;
          shown = screen_.grabScreen(question->geometry);
          return !shown.isNull() && shown == previous;
        },
        5000);
    for (uint32_t keysym : keysyms) keys_.tap({keys_.keycodeForKeysym(keysym)});
    ASSERT_TRUE(waitFor([&] { return !screen_.isViewable(question->id); }, 15000)) << "the question stayed open";
  }

  QString historyFolder() const {
    return env_.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/History");
  }

  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess resident_;
  QProcess windowManager_;
  QByteArray log_;
  X11TestClient screen_;
  X11KeyDriver keys_;
  QImage picture_;
};

inline std::string windowManagerName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? std::string("UnderOpenbox") : std::string("WithoutWindowManager");
}

}  // namespace vex::test
