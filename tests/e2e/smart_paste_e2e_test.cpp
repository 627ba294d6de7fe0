// Smart paste as a person sees it: the real vexmora binary on a private Xvfb
// and D-Bus session (accessibility switched on), without a window manager and
// under openbox. Another client holds a PNG on the clipboard; Ctrl+V in the
// test's file-manager window writes the PNG into the folder the window shows,
// and the window never sees the key. In a folder that cannot take the file the
// window gets its Ctrl+V as usual.

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include "e2e/resident_fixture.h"

namespace {

using namespace vex::test;

class SmartPasteEndToEnd : public ResidentTest {
 protected:
  void TearDown() override {
    for (QProcess* p : {&manager_, &owner_}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
    ResidentTest::TearDown();
  }

  void enableAccessibility() {
    QDBusInterface bus(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.freedesktop.DBus.Properties"));
    ASSERT_TRUE(bus.isValid()) << "no accessibility bus";
    bus.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
             QVariant::fromValue(QDBusVariant(true)));
    // Every toolkit registers with the accessibility registry at start: it
    // must be up before the resident starts, or the resident's start waits on it.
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

  void showFolder(const QString& folder) {
    if (manager_.state() != QProcess::NotRunning) {
      manager_.kill();
      manager_.waitForFinished(3000);
    }
    managerOutput_.clear();
    manager_.setProcessEnvironment(env_);
    manager_.start(QStringLiteral(FAKE_FILE_MANAGER), {folder});
    ASSERT_TRUE(manager_.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return managerSaid("ready"); }, 15000)) << "the file-manager window has no focus";
  }

  bool managerSaid(const char* word) {
    managerOutput_ += manager_.readAllStandardOutput();
    return managerOutput_.contains(word);
  }
  int pastesSeen() {
    managerOutput_ += manager_.readAllStandardOutput();
    return int(managerOutput_.count("paste"));
  }

  QStringList savedPictures(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("Vexmora_Screenshot_*.png")}, QDir::Files);
  }

  void pressPaste() { keys_.tap({keys_.keycodeForKeysym(0xffe3), keys_.keycodeForKeysym('v')}); }

  QProcess manager_, owner_;
  QByteArray managerOutput_;
};

TEST_P(SmartPasteEndToEnd, CtrlVInTheFileManagerSavesTheClipboardImageThere) {
  picture_ = noisePicture(screen_.screenSize());
  ASSERT_TRUE(screen_.setRootBackground(picture_));
  ASSERT_NO_FATAL_FAILURE(enableAccessibility());
  ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>SmartPasteEnabled</key><true/>"));
  ASSERT_NO_FATAL_FAILURE(startResident());
  ASSERT_NO_FATAL_FAILURE(waitUntilLaunched());

  const QImage copied = noisePicture(QSize(120, 90));
  const QString png = home_.filePath(QStringLiteral("copied.png"));
  ASSERT_TRUE(copied.save(png, "PNG"));
  owner_.setProcessEnvironment(env_);
  owner_.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                         QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), png});
  ASSERT_TRUE(owner_.waitForStarted(5000));

  const QString folder = home_.filePath(QStringLiteral("Pictures"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_NO_FATAL_FAILURE(showFolder(folder));
  // The key is taken over once the focus and the clipboard have been seen; a
  // press before that reaches the window, and pressing again is harmless.
  bool saved = false;
  for (int attempt = 0; attempt < 6 && !saved; ++attempt) {
    pressPaste();
    saved = waitFor([&] { return !savedPictures(folder).isEmpty(); }, 4000);
  }
  ASSERT_TRUE(saved) << "no PNG was written into the folder";
  const QStringList pictures = savedPictures(folder);
  ASSERT_EQ(pictures.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Vexmora_Screenshot_[0-9]{14}_[0-9]{3}\\.png$"))
                  .match(pictures.first()).hasMatch());
  QImage written;
  ASSERT_TRUE(waitFor([&] { return written.load(QDir(folder).filePath(pictures.first()), "PNG"); }, 5000));
  EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), copied.convertToFormat(QImage::Format_RGB32));
  // A paste taken over never reaches the window.
  const int pastesBefore = pastesSeen();
  pressPaste();
  ASSERT_TRUE(waitFor([&] { return savedPictures(folder).size() == 2; }, 15000));
  EXPECT_EQ(pastesSeen(), pastesBefore);
  EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".Vexmora-*")}, QDir::Files | QDir::Hidden).isEmpty());

  // A folder that cannot take the file: the window gets its own Ctrl+V. (Root
  // may write anywhere, so there a folder of the kernel's stands in.)
  QString locked = home_.filePath(QStringLiteral("Locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  ::chmod(QFile::encodeName(locked).constData(), 0500);
  if (::geteuid() == 0) locked = QStringLiteral("/sys/kernel");
  ASSERT_NO_FATAL_FAILURE(showFolder(locked));
  EXPECT_TRUE(waitFor(
      [&] {
        if (pastesSeen() > 0) return true;
        pressPaste();
        return waitFor([&] { return pastesSeen() > 0; }, 3000);
      },
      20000))
      << "the Ctrl+V did not reach the window";
  EXPECT_TRUE(savedPictures(locked).isEmpty());
  ::chmod(QFile::encodeName(home_.filePath(QStringLiteral("Locked"))).constData(), 0700);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SmartPasteEndToEnd, ::testing::Values(false, true), windowManagerName);

}  // namespace
