#pragma once
// What the tests of the pin groups on disk share: a temporary pin-group
// folder and home per test, a store with the persistence installed, a quit
// and a start as the program does them, and the folder's files.
#include "app/text/recovered_work_notice_route.h"
#include "pins/pin_group_persistence.h"
#include "pins/pin_write_notice.h"
#include "platform/base/main_queue.h"
#include "pins/pin_quit_spool.h"
#include "pins/model/pin_manifest.h"
#include "pins/pin_window_fixture.h"

#include "annotation/model/annotation_codec.h"
#include "annotation/model/annotation_item.h"
#include "annotation/model/editable_state.h"
#include "platform/data/image_decoding.h"
#include "platform/data/property_list.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QMenu>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <sys/stat.h>

namespace vex::pins::persistence_fixture {

using namespace vex::pins;
using namespace vex::pins::fixture;

inline QImage gradientImage(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 3 % 256, y * 5 % 256, (x + y) % 256));
  return image;
}

inline bool touch(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

class PinGroupPersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vex::test::ensureApplication();
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(home_.isValid());
    qputenv("VEXMORA_PIN_GROUP_DIRECTORY", folder_.path().toUtf8());
    // Where a quit parks what the folder did not take.
    qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home_.filePath(QStringLiteral("cache")).toUtf8());
    // ... and where the note of what a quit lost may go besides.
    qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
    runtime_ = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("VEXMORA_SELF_TEST");
    resetStore();
    installPinGroupPersistence();
    PinStore::shared().hooks().postPinGroupHud = [this](const QString& text) { huds_ << text; };
    PinStore::shared().hooks().showFeedback = [this](const QString& text) { feedback_ << text; };
  }
  void TearDown() override {
    PinStore& store = PinStore::shared();
    store.pinGroupsShutDown = true;
    closeAllPins();
    PinGroupPersistence::shared().waitForPendingWrites();
    resetStore();
    qunsetenv("VEXMORA_PIN_GROUP_DIRECTORY");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    if (!runtime_.isNull()) qputenv("XDG_RUNTIME_DIR", runtime_);
  }
  static void resetStore() {
    PinStore& store = PinStore::shared();
    store.hooks() = {};
    store.pinGroupsShutDown = false;
    store.restoringPinGroups = false;
    store.visiblePinGroupNames.clear();
    store.hiddenPins.clear();
    store.pinGroups = {{QString::fromUtf8(kDefaultPinGroupName), false}};
    store.currentPinGroupName = QString::fromUtf8(kDefaultPinGroupName);
    store.layoutGroupRecords.clear();
  }
  // Quits as the program does, then starts again with the same folder.
  void restart() {
    PinGroupPersistence::shared().shutdownPinGroups();
    ASSERT_TRUE(closeAllPins());
    resetStore();
    installPinGroupPersistence();
    PinStore::shared().hooks().postPinGroupHud = [this](const QString& text) { huds_ << text; };
    PinStore::shared().hooks().showFeedback = [this](const QString& text) { feedback_ << text; };
  }
  // Quits and starts again with nothing in the folder.
  void restartEmpty() {
    ASSERT_NO_FATAL_FAILURE(restart());
    for (const QString& name : files()) ASSERT_TRUE(QFile::remove(folder_.filePath(name)));
  }
  QVariantMap manifest() {
    PinGroupPersistence::shared().waitForPendingWrites();
    QFile f(folder_.filePath(QStringLiteral("manifest.plist")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return vex::platform::readPropertyList(f.readAll()).value_or(QVariant()).toMap();
  }
  QStringList files() {
    PinGroupPersistence::shared().waitForPendingWrites();
    return QDir(folder_.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  QByteArray readFile(const QString& name) {
    QFile f(folder_.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(folder_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  // Every pin shows whole on a monitor (inside some screen's geometry).
  static bool wholeOnAMonitor(const PinRect& frame) {
    for (QScreen* screen : QGuiApplication::screens()) {
      const PinRect visible = visibleFrameOfScreen(screen);
      if (frame.x >= visible.x && frame.y >= visible.y && frame.maxX() <= visible.maxX() &&
          frame.maxY() <= visible.maxY())
        return true;
    }
    return false;
  }
  // The checks a restore leaves for after the start have come back.
  static bool checksEnd() {
    QElapsedTimer timer;
    timer.start();
    while (PinGroupPersistence::shared().restoreChecksRunning() && timer.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return !PinGroupPersistence::shared().restoreChecksRunning();
  }
  // Starts again: the parked pins taken, the groups restored, the checks done.
  void startAgain() {
    PinGroupPersistence::shared().finishParkedPins();
    EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
    ASSERT_TRUE(checksEnd());
    // What they found written down (a record goes once the manifest names its pins).
    PinGroupPersistence::shared().waitForPendingWrites();
  }
  static int mode(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
  }

  // Runs the main loop until everything posted to it so far has run.
  static bool deliverPostedWork() {
    bool reached = false;
    vex::platform::dispatchToMain([&reached] { reached = true; });
    QDeadlineTimer deadline(10000);
    while (!reached && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return reached;
  }

  QTemporaryDir folder_;
  QTemporaryDir home_;
  QByteArray runtime_;
  QStringList huds_;
  QStringList feedback_;
};


}  // namespace vex::pins::persistence_fixture
