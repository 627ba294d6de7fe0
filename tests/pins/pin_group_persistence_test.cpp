// Pin groups on disk for real (a temporary pin-group folder, Xvfb): files and
// manifest written by the writer, the clean-up that deletes only the store's
// own unreferenced files, the restore of hidden dormant pins, showing a group
// again, and the group commands.
#include "pins/pin_group_persistence.h"
#include "pins/model/pin_manifest.h"
#include "pins/pin_window_fixture.h"

#include "platform/data/image_decoding.h"
#include "platform/data/property_list.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QMenu>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pin_group_persistence_test {

using namespace vex::pins;
using namespace vex::pins::fixture;

namespace {

QImage gradientImage(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 3 % 256, y * 5 % 256, (x + y) % 256));
  return image;
}

bool touch(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

class PinGroupPersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vex::test::ensureApplication();
    ASSERT_TRUE(folder_.isValid());
    qputenv("VEXMORA_PIN_GROUP_DIRECTORY", folder_.path().toUtf8());
    qunsetenv("VEXMORA_SELF_TEST");
    resetStore();
    installPinGroupPersistence();
    PinStore::shared().hooks().postPinGroupHud = [this](const QString& text) { huds_ << text; };
  }
  void TearDown() override {
    PinStore& store = PinStore::shared();
    store.pinGroupsShutDown = true;
    closeAllPins();
    PinGroupPersistence::shared().waitForPendingWrites();
    resetStore();
    qunsetenv("VEXMORA_PIN_GROUP_DIRECTORY");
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

  QTemporaryDir folder_;
  QStringList huds_;
};

TEST_F(PinGroupPersistenceTest, ANewPinWritesItsFilesAndTheManifestNamesThem) {
  PinWindow* pin = PinWindow::initWithImage(gradientImage(60, 40), {200, 200, 60, 40});
  ASSERT_NE(pin, nullptr);
  const QString base = pin->identifier() + QStringLiteral(".1");
  EXPECT_EQ(files(), (QStringList{base + QStringLiteral(".edit"), base + QStringLiteral(".png"),
                                  base + QStringLiteral(".source.png"), QStringLiteral("manifest.plist")}));
  const QVariantMap m = manifest();
  EXPECT_EQ(m.value(QStringLiteral("schema")).toLongLong(), 1);
  EXPECT_EQ(m.value(QStringLiteral("currentGroup")).toString(), QString::fromUtf8(kDefaultPinGroupName));
  const QVariantList pins = m.value(QStringLiteral("pins")).toList();
  ASSERT_EQ(pins.size(), 1);
  const QVariantMap record = pins[0].toMap();
  EXPECT_EQ(record.value(QStringLiteral("image")).toString(), base + QStringLiteral(".png"));
  EXPECT_EQ(record.value(QStringLiteral("x")).toDouble(), 190);
  EXPECT_EQ(record.value(QStringLiteral("width")).toDouble(), 80);
  EXPECT_EQ(record.value(QStringLiteral("editableSource")).toString(), base + QStringLiteral(".source.png"));
  QImage written(folder_.filePath(base + QStringLiteral(".png")));
  EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), gradientImage(60, 40));
}

TEST_F(PinGroupPersistenceTest, CleanUpDeletesOnlyTheStoresOwnUnreferencedFiles) {
  const QString stranger = QStringLiteral("0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(touch(folder_.filePath(stranger + QStringLiteral(".3.png"))));
  ASSERT_TRUE(touch(folder_.filePath(stranger + QStringLiteral(".3.edit"))));
  ASSERT_TRUE(touch(folder_.filePath(pinTemporaryFileName(QStringLiteral("manifest.plist"), 7))));
  ASSERT_TRUE(touch(folder_.filePath(QStringLiteral("notes.txt"))));
  ASSERT_TRUE(touch(folder_.filePath(QStringLiteral("Photo.PNG"))));
  ASSERT_TRUE(touch(folder_.filePath(QStringLiteral("other.tmp"))));
  ASSERT_TRUE(QDir(folder_.path()).mkdir(stranger + QStringLiteral(".4.png")));  // a folder of a store-like name
  PinWindow* pin = PinWindow::initWithImage(gradientImage(10, 10), {100, 100, 10, 10});
  ASSERT_NE(pin, nullptr);
  const QStringList left = files();
  EXPECT_FALSE(left.contains(stranger + QStringLiteral(".3.png")));
  EXPECT_FALSE(left.contains(stranger + QStringLiteral(".3.edit")));
  EXPECT_FALSE(left.contains(pinTemporaryFileName(QStringLiteral("manifest.plist"), 7)));
  for (const char* kept : {"notes.txt", "Photo.PNG", "other.tmp"}) EXPECT_TRUE(left.contains(QLatin1String(kept))) << kept;
  EXPECT_TRUE(left.contains(stranger + QStringLiteral(".4.png")));
  EXPECT_TRUE(left.contains(pin->identifier() + QStringLiteral(".1.png")));
}

TEST_F(PinGroupPersistenceTest, RestoredPinsStayHiddenUntilTheirGroupIsShownAndComeBackInPlace) {
  PinWindow* pin = PinWindow::initWithImage(gradientImage(80, 50), {300, 300, 80, 50});
  ASSERT_NE(pin, nullptr);
  pin->orderFront(false);
  pin->applyPinnedFrame(PinRect{410, 220, 120, 90});
  pin->setPinAlpha(0.5);
  pin->rotatePinnedWindowByDegrees(180);
  PinStore::shared().persistPinGroups();
  const QString oldImage = pin->identifier() + QStringLiteral(".1.png");
  ASSERT_NO_FATAL_FAILURE(restart());

  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  auto pins = PinStore::shared().allPins();
  ASSERT_EQ(pins.size(), 1u);
  PinWindow* restored = pins[0];
  EXPECT_FALSE(restored->isVisible());
  EXPECT_TRUE(restored->image().isNull());  // no pixels until shown
  EXPECT_EQ(PinStore::shared().totalPinnedBytes, 0u);
  EXPECT_EQ(restored->frame(), (PinRect{410, 220, 120, 90}));
  EXPECT_NEAR(restored->state().alpha, 0.5, 1e-9);
  EXPECT_EQ(restored->state().currentRotation, 180);
  EXPECT_NE(restored->identifier() + QStringLiteral(".1.png"), oldImage);  // a new identifier
  EXPECT_TRUE(PinStore::shared().currentPinGroupHidden);

  EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
  EXPECT_TRUE(restored->isVisible());
  ASSERT_FALSE(restored->image().isNull());
  EXPECT_EQ(restored->image().convertToFormat(QImage::Format_ARGB32), gradientImage(80, 50));
  EXPECT_EQ(restored->frame(), (PinRect{410, 220, 120, 90}));
  ASSERT_FALSE(huds_.isEmpty());
  EXPECT_EQ(huds_.last(), QStringLiteral("默认组 · 1 张"));
  // The reload wrote files under the new identifier and the old ones went.
  const QStringList left = files();
  EXPECT_TRUE(left.contains(restored->identifier() + QStringLiteral(".1.png")));
  EXPECT_FALSE(left.contains(oldImage));

  // Hiding the group again frees the pixels (their files are on disk).
  EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
  EXPECT_FALSE(restored->isVisible());
  EXPECT_TRUE(restored->image().isNull());
  EXPECT_EQ(PinStore::shared().totalPinnedBytes, 0u);
}

TEST_F(PinGroupPersistenceTest, ManifestOfAnotherSchemaChangesNothing) {
  QFile f(folder_.filePath(QStringLiteral("manifest.plist")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(*vex::platform::writeBinaryPropertyList(QVariantMap{{QStringLiteral("schema"), qint64(2)},
                                                              {QStringLiteral("currentGroup"), QStringLiteral("X")}}));
  f.close();
  PinStore::shared().currentPinGroupName = QString::fromUtf8(kDefaultPinGroupName);
  EXPECT_FALSE(PinGroupPersistence::shared().restorePersistedPinGroups());
  EXPECT_EQ(PinStore::shared().currentPinGroupName, QString::fromUtf8(kDefaultPinGroupName));
  EXPECT_TRUE(PinStore::shared().allPins().empty());
  // A missing manifest restores nothing and succeeds.
  ASSERT_TRUE(QFile::remove(folder_.filePath(QStringLiteral("manifest.plist"))));
  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  EXPECT_EQ(PinStore::shared().pinGroupNames(), QStringList{QString::fromUtf8(kDefaultPinGroupName)});
}

TEST_F(PinGroupPersistenceTest, GroupCommandsAddSelectCycleAndDelete) {
  PinStore& store = PinStore::shared();
  const struct {
    QString name;
    bool added;
  } adds[] = {{QStringLiteral("工作"), true}, {QStringLiteral("工作"), false}, {QStringLiteral("A\nB"), false},
              {QStringLiteral(" A"), false}, {QStringLiteral("123456789"), false}};
  for (const auto& c : adds) EXPECT_EQ(store.addPinGroupNamed(c.name, false), c.added) << c.name.toStdString();
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(store.addPinGroupNamed(QStringLiteral("g%1").arg(i), false));
  EXPECT_FALSE(store.addPinGroupNamed(QStringLiteral("extra"), false));  // 32 in all
  EXPECT_TRUE(store.selectPinGroupNamed(QStringLiteral("g29")));
  EXPECT_TRUE(store.selectNextPinGroup());  // the last wraps to the default group
  EXPECT_EQ(store.currentPinGroupName, QString::fromUtf8(kDefaultPinGroupName));
  EXPECT_FALSE(store.selectPinGroupNamed(QStringLiteral("none")));
  EXPECT_TRUE(store.selectPinGroupNamed(QStringLiteral("工作")));
  PinWindow* pin = PinWindow::initWithImage(gradientImage(10, 10), {100, 100, 10, 10});
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->state().pinGroupName, QStringLiteral("工作"));
  EXPECT_FALSE(store.deletePinGroupNamed(QString::fromUtf8(kDefaultPinGroupName)));
  EXPECT_TRUE(store.deletePinGroupNamed(QStringLiteral("工作")));
  EXPECT_TRUE(waitFor([&] { return store.allPins().empty(); }));
  EXPECT_EQ(store.currentPinGroupName, QString::fromUtf8(kDefaultPinGroupName));
  EXPECT_FALSE(store.visiblePinGroupNames.contains(QStringLiteral("工作")));
  const QVariantMap m = manifest();
  EXPECT_TRUE(m.value(QStringLiteral("pins")).toList().isEmpty());
  EXPECT_EQ(m.value(QStringLiteral("groups")).toList().size(), 31);
}

TEST_F(PinGroupPersistenceTest, TheMenuHidesMovesAndShowsPinsAndItsRowsFollowTheContent) {
  PinStore& store = PinStore::shared();
  ASSERT_TRUE(store.addPinGroupNamed(QStringLiteral("B"), false));
  PinWindow* pin = PinWindow::initWithImage(gradientImage(40, 30), {300, 300, 40, 30});
  ASSERT_NE(pin, nullptr);
  pin->orderFront(false);
  QMenu* menu = pin->contextMenu();
  QStringList titles;
  for (QAction* a : menu->actions()) titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(titles, (QStringList{QStringLiteral("复制图片"), QStringLiteral("再次编辑"), QStringLiteral("文字识别"), QStringLiteral("保存图片..."),
                                 QStringLiteral("-"),
                                 QStringLiteral("顺时针旋转 90°"), QStringLiteral("逆时针旋转 90°"),
                                 QStringLiteral("水平镜像"), QStringLiteral("移至其他贴图组"), QStringLiteral("对齐与均分"),
                                 QStringLiteral("-"), QStringLiteral("隐藏贴图"), QStringLiteral("隐藏贴图组"),
                                 QStringLiteral("显示贴图组"), QStringLiteral("-"), QStringLiteral("销毁")}));
  // The pin's own group is checked and disabled in the move submenu.
  const auto moves = menu->actions()[8]->menu()->actions();
  ASSERT_EQ(moves.size(), 2);
  EXPECT_EQ(moves[0]->text(), QStringLiteral("默认组    1"));
  EXPECT_TRUE(moves[0]->isChecked());
  EXPECT_FALSE(moves[0]->isEnabled());
  menu->actions()[11]->trigger();  // hide the pin
  EXPECT_FALSE(pin->isVisible());
  EXPECT_TRUE(pin->image().isNull());  // its files are on disk: the pixels went
  store.showPinGroups();
  EXPECT_TRUE(pin->isVisible());
  EXPECT_FALSE(pin->image().isNull());
  EXPECT_TRUE(store.visiblePinGroupNames.contains(QStringLiteral("B")));  // every group is shown now
  store.hidePinGroup(QStringLiteral("B"));
  EXPECT_EQ(huds_.last(), QStringLiteral("B · 0 张"));
  moves[1]->trigger();  // to group B, which is hidden
  EXPECT_EQ(pin->state().pinGroupName, QStringLiteral("B"));
  EXPECT_FALSE(pin->isVisible());
  delete menu;
  // A save that cannot be written is reported.
  EXPECT_FALSE(writePinImagePng(pin->image(), folder_.filePath(QStringLiteral("missing/x.png"))));
  EXPECT_TRUE(writePinImagePng(gradientImage(4, 4), folder_.filePath(QStringLiteral("saved.png"))));
  EXPECT_EQ(QImage(folder_.filePath(QStringLiteral("saved.png"))).convertToFormat(QImage::Format_ARGB32),
            gradientImage(4, 4));
}

// A disk that is full when a pin is made: nothing the pin needs is named by a
// manifest until it is written, every later persist writes it again, and what
// the failed writes left is cleaned up; after a restart the pin is back.
TEST_F(PinGroupPersistenceTest, APinMadeOnAFullDiskIsWrittenOnceThereIsRoomAgain) {
  struct Case {
    const char* name;
    std::function<bool(const QString&)> refused;
  };
  const Case cases[] = {
      {"every file", [](const QString& name) { return name.endsWith(QStringLiteral(".png")) || name.endsWith(QStringLiteral(".edit")) || name == QStringLiteral("manifest.plist"); }},
      {"the images only (the small state file fits)", [](const QString& name) { return name.endsWith(QStringLiteral(".png")); }},
      {"the editable source only", [](const QString& name) { return name.endsWith(QStringLiteral(".source.png")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PinGroupPersistence::shared().refuseWritesForTesting(c.refused);
    PinWindow* pin = PinWindow::initWithImage(gradientImage(70, 30), {250, 250, 70, 30});
    ASSERT_NE(pin, nullptr);
    pin->orderFront(false);
    const QString base = pin->identifier() + QStringLiteral(".1");
    PinStore::shared().persistPinGroups();
    // Only what was written is named, and nothing a failed write left stays.
    for (const QString& name : files()) {
      EXPECT_FALSE(name.endsWith(QStringLiteral(".tmp"))) << name.toStdString();
      if (name.endsWith(QStringLiteral(".edit")) || name.endsWith(QStringLiteral(".png"))) {
        EXPECT_EQ(name, base + QStringLiteral(".png")) << "a stray file";
      }
    }
    const QVariantList pinsBefore = manifest().value(QStringLiteral("pins")).toList();
    for (const QVariant& record : pinsBefore) {
      const QVariantMap r = record.toMap();
      EXPECT_TRUE(QFileInfo::exists(folder_.filePath(r.value(QStringLiteral("image")).toString())));
      EXPECT_FALSE(r.contains(QStringLiteral("editableSource")));
    }

    // Room again: the next change writes what is missing.
    PinGroupPersistence::shared().refuseWritesForTesting({});
    pin->toggleMirror();
    const QStringList written = files();
    EXPECT_TRUE(written.contains(base + QStringLiteral(".png")));
    EXPECT_TRUE(written.contains(base + QStringLiteral(".source.png")));
    EXPECT_TRUE(written.contains(base + QStringLiteral(".edit")));
    const QVariantList pins = manifest().value(QStringLiteral("pins")).toList();
    ASSERT_EQ(pins.size(), 1);
    EXPECT_EQ(pins[0].toMap().value(QStringLiteral("image")).toString(), base + QStringLiteral(".png"));
    EXPECT_EQ(pins[0].toMap().value(QStringLiteral("editableState")).toString(), base + QStringLiteral(".edit"));
    EXPECT_TRUE(pins[0].toMap().value(QStringLiteral("mirrored")).toBool());

    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
    const auto restored = PinStore::shared().allPins();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_TRUE(restored[0]->state().isMirrored);
    EXPECT_TRUE(restored[0]->captureArtifact()->hasEditableDocumentState());
    EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
    ASSERT_FALSE(restored[0]->image().isNull());
    EXPECT_EQ(restored[0]->image().convertToFormat(QImage::Format_ARGB32), gradientImage(70, 30));
    ASSERT_TRUE(closeAllPins());
    PinStore::shared().persistPinGroups();
  }
}

// What the capture subsystem hands a pin edited in place.
struct StandInEditor {
  std::unique_ptr<QWidget> controller = std::make_unique<QWidget>();
  QPointer<QWidget> view = new QWidget(controller.get());
  int closes = 0;

  PinEditingSession session() {
    PinEditingSession s;
    s.view = view;
    s.controller = controller.get();
    s.closeController = [this] { ++closes; };
    return s;
  }
};

// While a pin is edited in place it is shown at the document's size; the
// manifest keeps its own frame, and quitting ends the edit before the last write.
TEST_F(PinGroupPersistenceTest, APinEditedInPlaceIsWrittenAndRestoredAtItsOwnFrame) {
  StandInEditor editor;
  PinStore::shared().hooks().presentEditableArtifact = [&](PinWindow* pin, const auto&, const PinRect&) {
    return pin->attachEditingView(editor.session(), PinSize{320, 160});
  };
  PinWindow* pin = PinWindow::initWithImage(gradientImage(320, 160), {300, 300, 320, 160});
  ASSERT_NE(pin, nullptr);
  pin->orderFront(false);
  pin->applyPinnedFrame(PinRect{200, 150, 180, 100});  // zoomed out
  pin->state().targetZoomFrame = pin->frame();
  const PinRect own = pin->frame();
  PinStore::shared().persistPinGroups();
  pin->editPinnedImage();
  ASSERT_TRUE(pin->isEditing());
  ASSERT_NE(pin->frame(), own) << "the edit shows the document at its own size";
  PinStore::shared().persistPinGroups();
  const QVariantList pins = manifest().value(QStringLiteral("pins")).toList();
  ASSERT_EQ(pins.size(), 1);
  const QVariantMap r = pins[0].toMap();
  EXPECT_EQ((PinRect{r.value(QStringLiteral("x")).toDouble(), r.value(QStringLiteral("y")).toDouble(),
                     r.value(QStringLiteral("width")).toDouble(), r.value(QStringLiteral("height")).toDouble()}),
            own);

  // Quit during the edit: the edit ends and its editor closes first.
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_EQ(editor.closes, 1);
  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  const auto restored = PinStore::shared().allPins();
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0]->frame(), own);
}

// A long capture past Qt's default decode limit (128 MiB) but inside the
// pinned-image budget comes back when its group is shown after a restart.
TEST_F(PinGroupPersistenceTest, ALongCaptureAboveQtsDefaultLimitComesBackWhenShown) {
  vex::platform::installImageAllocationLimit();  // as the program does at launch
  QImage tall(1920, 17500, QImage::Format_ARGB32);
  tall.fill(qRgb(250, 250, 250));
  for (int y = 0; y < tall.height(); y += 700) tall.setPixel(y % tall.width(), y, qRgb(0, 90, 200));
  PinWindow* pin = PinWindow::initWithImage(tall, {100, 100, 960, 8750});
  ASSERT_NE(pin, nullptr);
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  const auto restored = PinStore::shared().allPins();
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
  EXPECT_TRUE(restored[0]->isVisible());
  ASSERT_EQ(restored[0]->image().size(), QSize(1920, 17500));
  EXPECT_EQ(restored[0]->image().pixel(1400, 1400), qRgb(0, 90, 200));
}

}  // namespace

}  // namespace pin_group_persistence_test
