// Pin groups on disk for real (a temporary pin-group folder, Xvfb): files and
// manifest written by the writer, the clean-up that deletes only the store's
// own unreferenced files, the restore of hidden dormant pins, showing a group
// again, and the group commands.
#include "pins/pin_group_persistence_fixture.h"

namespace pin_group_persistence_test {

using namespace vex::pins;
using namespace vex::pins::fixture;
using namespace vex::pins::persistence_fixture;

namespace {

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
  // Files of a pin no record of this run stood for are never taken.
  EXPECT_TRUE(left.contains(stranger + QStringLiteral(".3.png")));
  EXPECT_TRUE(left.contains(stranger + QStringLiteral(".3.edit")));
  EXPECT_FALSE(left.contains(pinTemporaryFileName(QStringLiteral("manifest.plist"), 7)));
  for (const char* kept : {"notes.txt", "Photo.PNG", "other.tmp"}) EXPECT_TRUE(left.contains(QLatin1String(kept))) << kept;
  EXPECT_TRUE(left.contains(stranger + QStringLiteral(".4.png")));
  EXPECT_TRUE(left.contains(pin->identifier() + QStringLiteral(".1.png")));
  // A pin of this run that the user closes takes its files with it.
  const QString closed = pin->identifier() + QStringLiteral(".1");
  pin->closePin();
  ASSERT_TRUE(waitFor([] { return PinStore::shared().allPins().empty(); }, 30000));
  const QStringList afterClose = files();
  for (const char* extension : {".png", ".source.png", ".edit"})
    EXPECT_FALSE(afterClose.contains(closed + QLatin1String(extension))) << extension;
  EXPECT_TRUE(afterClose.contains(stranger + QStringLiteral(".3.png")));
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
  // The pixels read back are the files': nothing is written under the new
  // identifier and the pin keeps its files.
  PinGroupPersistence::shared().waitForPendingWrites();
  const QStringList left = files();
  EXPECT_FALSE(left.contains(restored->identifier() + QStringLiteral(".1.png")));
  EXPECT_TRUE(left.contains(oldImage));
  EXPECT_EQ(manifest().value(QStringLiteral("pins")).toList().value(0).toMap().value(QStringLiteral("image")), oldImage);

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

// A manifest that cannot be read costs no pin: it is kept aside under a name
// of its own, every pin whose files are whole comes back (in the default
// group, where it can be seen), with its editable document, and none of its
// files is deleted. The user is told once.
TEST_F(PinGroupPersistenceTest, AnUnreadableManifestIsKeptAsideAndEveryWholePinComesBack) {
  struct Case {
    const char* name;
    std::function<QByteArray(const QByteArray&)> damage;
  } cases[] = {
      {"garbage", [](const QByteArray& m) { return QByteArray(m.size(), '\x5a'); }},
      {"cut short", [](const QByteArray& m) { return m.left(m.size() / 2); }},
      {"cut to nothing", [](const QByteArray&) { return QByteArray(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PinStore::shared().addPinGroupNamed(QStringLiteral("Work"), true));
    PinWindow* first = PinWindow::initWithImage(gradientImage(90, 60), {300, 300, 90, 60});
    PinWindow* second = PinWindow::initWithImage(gradientImage(40, 70), {-5000, 200, 40, 70});
    ASSERT_TRUE(first && second);
    const QStringList before = files();
    ASSERT_EQ(before.size(), 7) << before.join(QLatin1Char(' ')).toStdString();  // 2 pins x 3 files, the manifest
    const QByteArray firstPicture = readFile(first->identifier() + QStringLiteral(".1.png"));
    ASSERT_NO_FATAL_FAILURE(restart());
    // A third pin whose picture is cut short cannot come back; its file is kept all the same.
    const QString brokenImage = QStringLiteral("0123456789abcdef0123456789abcdef.1.png");
    writeFile(brokenImage, firstPicture.left(60));
    const QByteArray damaged = c.damage(readFile(QStringLiteral("manifest.plist")));
    writeFile(QStringLiteral("manifest.plist"), damaged);
    feedback_.clear();

    EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
    const auto pins = PinStore::shared().allPins();
    ASSERT_EQ(pins.size(), 2u);
    for (PinWindow* pin : pins) {
      EXPECT_EQ(pin->state().pinGroupName, QString::fromUtf8(kDefaultPinGroupName));
      EXPECT_TRUE(pin->captureArtifact()->hasEditableDocumentState());
      EXPECT_TRUE(wholeOnAMonitor(pin->frame()))
          << pin->frame().x << "," << pin->frame().y << " " << pin->frame().width << "x" << pin->frame().height;
    }
    const QStringList left = files();
    for (const QString& name : before) {
      if (name != QStringLiteral("manifest.plist")) {
        EXPECT_TRUE(left.contains(name)) << name.toStdString() << " was deleted";
      }
    }
    EXPECT_EQ(readFile(brokenImage + QStringLiteral(".unreadable")), firstPicture.left(60));
    QStringList aside = QDir(folder_.path()).entryList({QStringLiteral("manifest.plist.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(aside.first()), damaged);
    const QVariantList records = manifest().value(QStringLiteral("pins")).toList();
    ASSERT_EQ(records.size(), 2);
    for (const QVariant& record : records)
      EXPECT_TRUE(record.toMap().contains(QStringLiteral("editableSource")));
    EXPECT_EQ(feedback_, QStringList{QStringLiteral("贴图记录已损坏，已恢复可读的贴图")});

    // Shown, both show their own pictures.
    EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
    QList<QSize> sizes;
    for (PinWindow* pin : pins) {
      ASSERT_FALSE(pin->image().isNull());
      sizes << pin->image().size();
      EXPECT_EQ(pin->image().convertToFormat(QImage::Format_ARGB32), gradientImage(pin->image().width(), pin->image().height()));
    }
    EXPECT_TRUE(sizes.contains(QSize(90, 60)) && sizes.contains(QSize(40, 70)));

    // The next start reads what this one wrote: nothing to tell.
    ASSERT_NO_FATAL_FAILURE(restart());
    feedback_.clear();
    EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
    EXPECT_EQ(PinStore::shared().allPins().size(), 2u);
    EXPECT_TRUE(feedback_.isEmpty());
    ASSERT_TRUE(closeAllPins());
    PinStore::shared().persistPinGroups();
    // A fresh folder for the next case (files() waits for the writer first).
    for (const QString& name : files()) ASSERT_TRUE(QFile::remove(folder_.filePath(name))) << name.toStdString();
    resetStore();
    installPinGroupPersistence();
    PinStore::shared().hooks().showFeedback = [this](const QString& text) { feedback_ << text; };
  }
}

// Numbers out of range in a record bring its pin back whole on a monitor,
// with its editable document and every file.
TEST_F(PinGroupPersistenceTest, NumbersOutOfRangeBringThePinBackOnAMonitorWithItsFiles) {
  struct Case {
    const char* name;
    QVariantMap values;
  } cases[] = {
      {"frame far off", {{"x", 1e308}, {"y", -1e308}}},
      {"frame of endless size", {{"width", 1e308}, {"height", 1e308}}},
      {"everything", {{"x", 1e308}, {"y", 1e308}, {"width", 1e308}, {"height", 1e308}, {"rotation", 1e308},
                      {"alpha", 1e308}, {"cornerRadius", 1e308}, {"editorWidth", 1e308}, {"editorHeight", -1e308},
                      {"editableCaptureMode", 1e308}}},
      {"no numbers at all", {{"x", std::nan("")}, {"width", std::numeric_limits<double>::infinity()},
                             {"editorWidth", std::nan("")}, {"editableCaptureMode", qint64(3)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PinWindow* pin = PinWindow::initWithImage(gradientImage(80, 50), {300, 300, 80, 50});
    ASSERT_NE(pin, nullptr);
    const QString base = pin->identifier() + QStringLiteral(".1");
    ASSERT_NO_FATAL_FAILURE(restart());
    QVariantMap root = manifest();
    QVariantList pins = root.value(QStringLiteral("pins")).toList();
    ASSERT_EQ(pins.size(), 1);
    QVariantMap record = pins[0].toMap();
    for (auto it = c.values.begin(); it != c.values.end(); ++it) record.insert(it.key(), it.value());
    pins[0] = record;
    root.insert(QStringLiteral("pins"), pins);
    writeFile(QStringLiteral("manifest.plist"), *vex::platform::writeBinaryPropertyList(root));

    EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
    auto restored = PinStore::shared().allPins();
    ASSERT_EQ(restored.size(), 1u);
    PinWindow* back = restored[0];
    EXPECT_TRUE(wholeOnAMonitor(back->frame()))
        << back->frame().x << "," << back->frame().y << " " << back->frame().width << "x" << back->frame().height;
    EXPECT_TRUE(back->captureArtifact()->hasEditableDocumentState());
    EXPECT_GE(back->state().alpha, 0.1);
    EXPECT_LE(back->state().alpha, 1.0);
    EXPECT_TRUE(std::isfinite(back->state().currentRotation));
    const QVariantMap written = manifest().value(QStringLiteral("pins")).toList().value(0).toMap();
    EXPECT_EQ(written.value(QStringLiteral("editableSource")).toString(), base + QStringLiteral(".source.png"));
    for (const char* extension : {".png", ".source.png", ".edit"})
      EXPECT_TRUE(files().contains(base + QLatin1String(extension))) << extension;

    EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
    ASSERT_FALSE(back->image().isNull());
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(wholeOnAMonitor(back->frame()));
    ASSERT_TRUE(closeAllPins());
    PinStore::shared().persistPinGroups();
    ASSERT_NO_FATAL_FAILURE(restart());
  }
}

// The pin-group folder is the user's alone, as the history folder is; what
// an earlier version left readable to others is tightened at the next start.
TEST_F(PinGroupPersistenceTest, ThePinFolderAndItsFilesAreTheUsersAlone) {
  PinWindow* pin = PinWindow::initWithImage(gradientImage(20, 20), {100, 100, 20, 20});
  ASSERT_NE(pin, nullptr);
  const QStringList written = files();
  ASSERT_EQ(written.size(), 4);
  for (const QString& name : written) EXPECT_EQ(mode(folder_.filePath(name)), 0600) << name.toStdString();
  ASSERT_NO_FATAL_FAILURE(restart());

  // As an earlier version left them.
  ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
  for (const QString& name : written)
    ASSERT_EQ(::chmod(QFile::encodeName(folder_.filePath(name)).constData(), 0644), 0);
  writeFile(QStringLiteral("notes.txt"), "mine");
  ASSERT_EQ(::chmod(QFile::encodeName(folder_.filePath(QStringLiteral("notes.txt"))).constData(), 0664), 0);
  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  EXPECT_EQ(mode(folder_.path()), 0700);
  for (const QString& name : files()) EXPECT_EQ(mode(folder_.filePath(name)), 0600) << name.toStdString();

  // A folder made new is private from the start.
  ASSERT_TRUE(closeAllPins());
  const QString fresh = folder_.filePath(QStringLiteral("fresh/PinGroups"));
  qputenv("VEXMORA_PIN_GROUP_DIRECTORY", fresh.toUtf8());
  EXPECT_EQ(PinGroupPersistence::shared().pinGroupDirectory(), fresh);
  EXPECT_EQ(mode(fresh), 0700);
  EXPECT_EQ(mode(folder_.filePath(QStringLiteral("fresh"))), 0700);
  qputenv("VEXMORA_PIN_GROUP_DIRECTORY", folder_.path().toUtf8());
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
  // With the system's reason, for the message that says it.
  QString reason;
  EXPECT_FALSE(writePinImagePng(gradientImage(4, 4), QStringLiteral("/proc/vexmora-pin.png"), &reason));
  EXPECT_TRUE(reason.startsWith(QStringLiteral("无法在 /proc 中创建文件："))) << reason.toStdString();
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
    feedback_.clear();
    PinWindow* pin = PinWindow::initWithImage(gradientImage(70, 30), {250, 250, 70, 30});
    ASSERT_NE(pin, nullptr);
    pin->orderFront(false);
    const QString base = pin->identifier() + QStringLiteral(".1");
    PinStore::shared().persistPinGroups();
    // The user hears at once that the pin waits for room, once for all its files.
    PinGroupPersistence::shared().waitForPendingWrites();
    ASSERT_TRUE(deliverPostedWork());
    EXPECT_EQ(feedback_, QStringList{QString::fromUtf8(kPinsWaitForRoomNotice)});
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

// A damaged picture or editable source costs no file: a pin comes back from
// what is whole (its picture; else its source with its document drawn over
// it), what cannot be read goes aside under names the clean-up never takes,
// and the user is told once.
TEST_F(PinGroupPersistenceTest, DamagedPinFilesGoAsideAndThePinComesBackFromWhatIsWhole) {
  PinWindow* a = PinWindow::initWithImage(gradientImage(60, 40), {200, 200, 60, 40});
  PinWindow* b = PinWindow::initWithImage(gradientImage(80, 50), {400, 300, 80, 50});
  ASSERT_TRUE(a && b);
  const QString baseA = a->identifier() + QStringLiteral(".1"), baseB = b->identifier() + QStringLiteral(".1");
  PinStore::shared().persistPinGroups();
  ASSERT_NO_FATAL_FAILURE(restart());
  const QByteArray pictureA = readFile(baseA + QStringLiteral(".png"));
  const QByteArray sourceB = readFile(baseB + QStringLiteral(".source.png"));
  ASSERT_NO_FATAL_FAILURE(writeFile(baseA + QStringLiteral(".png"), QByteArray(pictureA.size(), '\x5a')));
  ASSERT_NO_FATAL_FAILURE(writeFile(baseB + QStringLiteral(".source.png"), sourceB.left(sourceB.size() / 2)));

  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  const auto pins = PinStore::shared().allPins();
  ASSERT_EQ(pins.size(), 2u);
  // A from its source, with its document; B as its picture alone.
  EXPECT_TRUE(pins[0]->captureArtifact()->hasEditableDocumentState());
  EXPECT_FALSE(pins[1]->captureArtifact()->hasEditableDocumentState());
  const QStringList left = files();
  for (const QString& aside : {baseA + QStringLiteral(".png"), baseB + QStringLiteral(".source.png"),
                               baseB + QStringLiteral(".edit")}) {
    EXPECT_TRUE(left.contains(pinFileKeptAsideName(aside))) << aside.toStdString();
  }
  EXPECT_EQ(readFile(pinFileKeptAsideName(baseA + QStringLiteral(".png"))), QByteArray(pictureA.size(), '\x5a'));
  EXPECT_EQ(feedback_, QStringList{QString::fromUtf8(kDamagedPinFilesNotice)});
  EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
  ASSERT_FALSE(pins[0]->image().isNull());
  ASSERT_FALSE(pins[1]->image().isNull());
  EXPECT_EQ(pins[0]->image().convertToFormat(QImage::Format_ARGB32), gradientImage(60, 40));
  EXPECT_EQ(pins[1]->image().convertToFormat(QImage::Format_ARGB32), gradientImage(80, 50));
  // Shown, the pins keep the files they came back from; what went aside stays.
  PinStore::shared().persistPinGroups();
  PinGroupPersistence::shared().waitForPendingWrites();
  EXPECT_TRUE(files().contains(baseB + QStringLiteral(".png")));
  EXPECT_TRUE(files().contains(baseA + QStringLiteral(".png")));
  for (const QString& aside : {baseA + QStringLiteral(".png"), baseB + QStringLiteral(".source.png")})
    EXPECT_TRUE(files().contains(pinFileKeptAsideName(aside))) << aside.toStdString();

  // With the manifest damaged as well, the pin whose picture is damaged
  // comes back from its source all the same; only its picture goes aside.
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  PinWindow* c = PinWindow::initWithImage(gradientImage(50, 30), {300, 300, 50, 30});
  ASSERT_NE(c, nullptr);
  const QString base = c->identifier() + QStringLiteral(".1");
  PinStore::shared().persistPinGroups();
  ASSERT_NO_FATAL_FAILURE(restart());
  ASSERT_NO_FATAL_FAILURE(writeFile(base + QStringLiteral(".png"), QByteArray(100, '\x5a')));
  ASSERT_NO_FATAL_FAILURE(writeFile(QStringLiteral("manifest.plist"), QByteArray(100, '\x5a')));
  feedback_.clear();
  EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
  EXPECT_EQ(PinStore::shared().allPins().size(), 3u);  // A, B and C, from their files
  EXPECT_TRUE(files().contains(pinFileKeptAsideName(base + QStringLiteral(".png"))));
  for (const char* extension : {".png", ".source.png", ".edit"})
    EXPECT_TRUE(files().contains(base + QLatin1String(extension))) << extension;
  EXPECT_EQ(feedback_.size(), 1);
}

// The state of a document with one red frame from (4, 4) to (26, 16) pt
// over a selection at (100, 100) (y up), as the editor writes it.
QByteArray stateWithAFrame() {
  using namespace vex::annotation;
  const AnnotationItem frame = decodeAnnotation(QVariantMap{{"tool", "frame"},
                                                            {"annotationId", 1},
                                                            {"start", pointDictionary({104, 104})},
                                                            {"end", pointDictionary({126, 116})},
                                                            {"color", 0xFFFF0000u},
                                                            {"lineWidth", 3}});
  EditableCapture capture;
  capture.selectedRect = QRectF(100, 100, 60, 40);
  return serializeEditableState({frame}, WatermarkSettingsState{}, capture).value_or(QByteArray());
}

bool reddish(QRgb c) { return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90; }

// A pin whose picture is damaged comes back from its editable source with its
// document drawn over it, with the manifest whole or damaged too, and keeps
// its document; a document that cannot be read leaves the source alone as the
// picture. The damaged picture goes aside, never deleted.
TEST_F(PinGroupPersistenceTest, APinWhosePictureIsDamagedComesBackFromItsSourceWithItsDocumentDrawn) {
  const QByteArray frameState = stateWithAFrame();
  ASSERT_FALSE(frameState.isEmpty());
  const QImage source = gradientImage(60, 40);
  struct Case {
    const char* name;
    bool manifestDamaged;
    QByteArray state;
    bool frameDrawn;
  } cases[] = {
      {"a frame, manifest whole", false, frameState, true},
      {"a frame, manifest damaged", true, frameState, true},
      {"a document that is no property list", false, QByteArray(64, '\x5a'), false},
      {"a document that is no property list, manifest damaged", true, QByteArray(64, '\x5a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(restartEmpty());
    PinWindow* pin = PinWindow::initWithImage(source, {200, 200, 60, 40});
    ASSERT_NE(pin, nullptr);
    const QString base = pin->identifier() + QStringLiteral(".1");
    PinStore::shared().persistPinGroups();
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_TRUE(files().contains(base + QStringLiteral(".edit")));
    ASSERT_NO_FATAL_FAILURE(writeFile(base + QStringLiteral(".edit"), c.state));
    const QByteArray damaged(readFile(base + QStringLiteral(".png")).size(), '\x5a');
    ASSERT_NO_FATAL_FAILURE(writeFile(base + QStringLiteral(".png"), damaged));
    if (c.manifestDamaged) {
      ASSERT_NO_FATAL_FAILURE(writeFile(QStringLiteral("manifest.plist"), QByteArray(100, '\x5a')));
    }

    EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
    const auto pins = PinStore::shared().allPins();
    ASSERT_EQ(pins.size(), 1u) << files().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readFile(pinFileKeptAsideName(base + QStringLiteral(".png"))), damaged);
    if (c.frameDrawn) { EXPECT_TRUE(pins[0]->captureArtifact()->hasEditableDocumentState()); }
    EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
    ASSERT_FALSE(pins[0]->image().isNull());
    const QImage shown = pins[0]->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), source.size());
    if (!c.frameDrawn) {
      EXPECT_EQ(shown, source);
      continue;
    }
    // The items are y-up from the selection's lower left corner: the frame's
    // edges run along the picture's rows 40 - 16 and 40 - 4, from x = 4 to
    // 26; inside and beside it the source is as it was.
    for (const int row : {24, 36}) {
      int red = 0;
      for (int x = 6; x < 24; ++x) red += reddish(shown.pixel(x, row)) ? 1 : 0;
      EXPECT_GE(red, 15) << "row " << row;
    }
    for (const QPoint p : {QPoint(15, 30), QPoint(45, 30), QPoint(15, 10)})
      EXPECT_EQ(shown.pixel(p), source.pixel(p)) << p.x() << "," << p.y();
  }
}

// Pins whose files the folder refuses up to the quit are parked; the next
// start writes them into the folder and the manifest once there is room, and
// until then they stay parked.
TEST_F(PinGroupPersistenceTest, PinsAQuitCouldNotWriteAreParkedAndWrittenAtTheNextStartWithRoom) {
  PinStore::shared().addPinGroupNamed(QStringLiteral("工作"), true);
  PinGroupPersistence::shared().refuseWritesForTesting([](const QString&) { return true; });
  PinWindow* pin = PinWindow::initWithImage(gradientImage(70, 30), {250, 250, 70, 30});
  ASSERT_NE(pin, nullptr);
  pin->orderFront(false);
  pin->toggleMirror();
  const QString base = pin->identifier() + QStringLiteral(".1");
  ASSERT_NO_FATAL_FAILURE(restart());
  const QString spool = home_.filePath(QStringLiteral("data/Vexmora/PinSpool"));
  const QStringList parked = QDir(spool).entryList({QStringLiteral("*.parked")}, QDir::Files);
  ASSERT_EQ(parked.size(), 1) << files().join(QLatin1Char(' ')).toStdString();
  EXPECT_FALSE(files().contains(base + QStringLiteral(".png")));

  // Still no room: it stays parked.
  ASSERT_NO_FATAL_FAILURE(startAgain());
  EXPECT_TRUE(PinStore::shared().allPins().empty());
  EXPECT_EQ(QDir(spool).entryList({QStringLiteral("*.parked")}, QDir::Files), parked);

  PinGroupPersistence::shared().refuseWritesForTesting({});
  ASSERT_NO_FATAL_FAILURE(restart());
  ASSERT_NO_FATAL_FAILURE(startAgain());
  for (const char* extension : {".png", ".source.png", ".edit"})
    EXPECT_TRUE(files().contains(base + QLatin1String(extension))) << extension;
  EXPECT_TRUE(QDir(spool).entryList({QStringLiteral("*.parked")}, QDir::Files).isEmpty());
  EXPECT_EQ(manifest().value(QStringLiteral("pins")).toList().size(), 1);
  const auto restored = PinStore::shared().allPins();
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0]->state().pinGroupName, QStringLiteral("工作"));
  EXPECT_TRUE(restored[0]->state().isMirrored);
  EXPECT_TRUE(restored[0]->captureArtifact()->hasEditableDocumentState());
  PinStore::shared().selectPinGroupNamed(QStringLiteral("工作"));
  EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
  ASSERT_FALSE(restored[0]->image().isNull());
  EXPECT_EQ(restored[0]->image().convertToFormat(QImage::Format_ARGB32), gradientImage(70, 30));
}

// Pins a quit could not keep are told at the next start, also when the same
// start tells of damaged pin files, and the count stays until the notice has
// been on the screen.
TEST_F(PinGroupPersistenceTest, PinsLostAtTheLastQuitAreToldUntilTheNoticeHasShown) {
  struct Told {
    QString text;
    std::function<void()> shown;
  };
  std::vector<Told> told;
  vex::app::setRecoveredWorkNoticeRoute(
      [&told](const QString& text, vex::app::RecoveredWorkPlace, std::function<void()> shown) {
        told.push_back({text, std::move(shown)});
      });
  const QString lost = QString::fromUtf8(kPinsLostAtQuitNotice);
  const QString damaged = QString::fromUtf8(kDamagedPinFilesNotice);
  ASSERT_TRUE(notePinsLostAtQuit(2));
  // A picture that cannot be read: this start also tells of damaged files.
  const QString picture = QStringLiteral("0123456789abcdef0123456789abcdef.1.png");
  writeFile(picture, QByteArray("not a picture"));
  const QVariantMap record{{QStringLiteral("image"), picture}, {QStringLiteral("group"), QString::fromUtf8(kDefaultPinGroupName)},
                           {QStringLiteral("x"), 100.0}, {QStringLiteral("y"), 100.0},
                           {QStringLiteral("width"), 90.0}, {QStringLiteral("height"), 50.0}};
  writeFile(QStringLiteral("manifest.plist"),
            *vex::platform::writeBinaryPropertyList(QVariantMap{
                {QStringLiteral("schema"), qint64(1)},
                {QStringLiteral("groups"), QVariantList{QVariantMap{{QStringLiteral("name"), QString::fromUtf8(kDefaultPinGroupName)}}}},
                {QStringLiteral("currentGroup"), QString::fromUtf8(kDefaultPinGroupName)},
                {QStringLiteral("compositions"), QVariantList{}},
                {QStringLiteral("pins"), QVariantList{record}}}));

  // The first start ends before its notices show; the second shows them.
  const struct {
    bool shown;
    std::vector<QString> texts;
    int noted;
  } starts[] = {
      {false, {damaged, lost}, 2},
      {true, {lost}, 0},
      {true, {}, 0},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(&start - starts);
    told.clear();
    EXPECT_TRUE(PinGroupPersistence::shared().restorePersistedPinGroups());
    std::vector<QString> texts;
    for (const Told& t : told) texts.push_back(t.text);
    EXPECT_EQ(texts, start.texts);
    if (start.shown)
      for (const Told& t : told) t.shown();
    EXPECT_EQ(readPinsLostAtQuit(), start.noted);
    ASSERT_NO_FATAL_FAILURE(restart());
  }
  vex::app::setRecoveredWorkNoticeRoute({});
}

// A record of two parked pins cut in the second one (the machine stopped
// while the quit wrote it): the first pin comes back whole, and the user
// hears that one could not be kept.
TEST_F(PinGroupPersistenceTest, ACutParkedRecordBringsBackThePinsItHoldsWhole) {
  PinGroupPersistence::shared().refuseWritesForTesting([](const QString&) { return true; });
  PinWindow* first = PinWindow::initWithImage(gradientImage(70, 30), {250, 250, 70, 30});
  PinWindow* second = PinWindow::initWithImage(gradientImage(50, 60), {450, 250, 50, 60});
  ASSERT_TRUE(first && second);
  const QString firstId = first->identifier(), secondId = second->identifier();
  ASSERT_NO_FATAL_FAILURE(restart());
  PinGroupPersistence::shared().refuseWritesForTesting({});
  const QDir spool(home_.filePath(QStringLiteral("data/Vexmora/PinSpool")));
  const QStringList parked = spool.entryList({QStringLiteral("*.parked")}, QDir::Files);
  ASSERT_EQ(parked.size(), 1);
  QFile record(spool.filePath(parked[0]));
  ASSERT_TRUE(record.open(QIODevice::ReadWrite));
  const QByteArray bytes = record.readAll();
  const qsizetype firstAt = bytes.indexOf(firstId.toLatin1()), secondAt = bytes.indexOf(secondId.toLatin1());
  ASSERT_TRUE(firstAt > 0 && secondAt > 0);
  // Cut inside whichever pin the quit wrote last.
  ASSERT_TRUE(record.resize(std::max(firstAt, secondAt) + 10));
  record.close();
  const QString whole = firstAt < secondAt ? firstId : secondId;

  feedback_.clear();
  ASSERT_NO_FATAL_FAILURE(startAgain());
  const auto restored = PinStore::shared().allPins();
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0]->state().persistedImageName.section(QLatin1Char('.'), 0, 0), whole);
  EXPECT_TRUE(restored[0]->captureArtifact()->hasEditableDocumentState());
  EXPECT_EQ(feedback_, QStringList{QString::fromUtf8(kPinsLostAtQuitNotice)});
  EXPECT_TRUE(spool.entryList({QStringLiteral("*.parked")}, QDir::Files).isEmpty());
  EXPECT_EQ(manifest().value(QStringLiteral("pins")).toList().size(), 1);
}

// A state file that does not read (garbage where the document was): the pin
// comes back as its picture, the editable files go aside, the user is told,
// and the manifest no longer calls it editable. A whole state is kept.
TEST_F(PinGroupPersistenceTest, AnEditableStateThatDoesNotReadGoesAsideAndThePinStaysAPicture) {
  PinWindow* garbage = PinWindow::initWithImage(gradientImage(60, 40), {200, 200, 60, 40});
  PinWindow* kept = PinWindow::initWithImage(gradientImage(50, 30), {400, 300, 50, 30});
  ASSERT_TRUE(garbage && kept);
  const QString base = garbage->identifier() + QStringLiteral(".1");
  PinStore::shared().persistPinGroups();
  ASSERT_NO_FATAL_FAILURE(restart());
  ASSERT_TRUE(files().contains(base + QStringLiteral(".edit")));
  const QByteArray junk(300, '\x5a');
  ASSERT_NO_FATAL_FAILURE(writeFile(base + QStringLiteral(".edit"), junk));

  feedback_.clear();
  ASSERT_NO_FATAL_FAILURE(startAgain());
  const auto pins = PinStore::shared().allPins();
  ASSERT_EQ(pins.size(), 2u);
  EXPECT_FALSE(pins[0]->captureArtifact()->hasEditableDocumentState());
  EXPECT_TRUE(pins[1]->captureArtifact()->hasEditableDocumentState());
  EXPECT_EQ(readFile(pinFileKeptAsideName(base + QStringLiteral(".edit"))), junk);
  EXPECT_TRUE(files().contains(pinFileKeptAsideName(base + QStringLiteral(".source.png"))));
  EXPECT_EQ(feedback_, QStringList{QString::fromUtf8(kDamagedPinFilesNotice)});
  const QVariantList records = manifest().value(QStringLiteral("pins")).toList();
  ASSERT_EQ(records.size(), 2);
  EXPECT_FALSE(records[0].toMap().contains(QStringLiteral("editableState")));
  EXPECT_TRUE(records[1].toMap().contains(QStringLiteral("editableState")));
  // Shown, it keeps its picture's file, and no editable file comes back with it.
  EXPECT_TRUE(PinStore::shared().toggleCurrentPinGroupVisibility());
  PinStore::shared().persistPinGroups();
  PinGroupPersistence::shared().waitForPendingWrites();
  const QString now = pins[0]->identifier() + QStringLiteral(".1");
  EXPECT_TRUE(files().contains(base + QStringLiteral(".png")));
  EXPECT_FALSE(files().contains(now + QStringLiteral(".png")));
  EXPECT_FALSE(files().contains(base + QStringLiteral(".edit")));
  EXPECT_FALSE(files().contains(now + QStringLiteral(".edit")));
}

// Pins whose records hold no usable place come back in the monitor's middle,
// each offset from the one before, so that none hides another.
TEST_F(PinGroupPersistenceTest, PinsWithoutAUsablePlaceAreNotPutOnOneSpot) {
  for (int i = 0; i < 4; ++i) ASSERT_NE(PinWindow::initWithImage(gradientImage(60, 40), {200, 200, 60, 40}), nullptr);
  PinStore::shared().persistPinGroups();
  ASSERT_NO_FATAL_FAILURE(restart());
  QVariantMap root = manifest();
  QVariantList records = root.value(QStringLiteral("pins")).toList();
  ASSERT_EQ(records.size(), 4);
  const double nan = std::nan("");
  const double far = -1e9;
  for (qsizetype i = 0; i < records.size(); ++i) {
    QVariantMap r = records[i].toMap();
    r.insert(QStringLiteral("x"), i % 2 ? far : nan);  // not a number, or on no monitor
    r.insert(QStringLiteral("y"), i % 2 ? far : nan);
    records[i] = r;
  }
  root.insert(QStringLiteral("pins"), records);
  const auto bytes = vex::platform::writeBinaryPropertyList(root);
  ASSERT_TRUE(bytes.has_value());
  ASSERT_NO_FATAL_FAILURE(writeFile(QStringLiteral("manifest.plist"), *bytes));

  ASSERT_NO_FATAL_FAILURE(startAgain());
  const auto pins = PinStore::shared().allPins();
  ASSERT_EQ(pins.size(), 4u);
  for (size_t i = 0; i < pins.size(); ++i) {
    EXPECT_TRUE(wholeOnAMonitor(pins[i]->frame())) << i;
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(pins[i]->frame().x == pins[j]->frame().x && pins[i]->frame().y == pins[j]->frame().y)
          << "pins " << j << " and " << i << " on one spot";
  }
}

ParkedPin parkedPin(const QString& id, const char* group) {
  ParkedPin pin;
  pin.record = {{QStringLiteral("image"), id + QStringLiteral(".1.png")}, {QStringLiteral("group"), QString::fromUtf8(group)},
                {QStringLiteral("mirrored"), true}};
  pin.files.insert(id + QStringLiteral(".1.png"), QByteArray(3000, 'p'));
  pin.files.insert(id + QStringLiteral(".1.edit"), QByteArray());
  return pin;
}

// A quit's record of parked pins reads back pin by pin: one cut while it was
// written (the machine stopped) keeps every pin before the cut and says how
// many it held; a record of the first layout, all pins in one list, still reads.
TEST(PinQuitSpool, ACutRecordKeepsThePinsBeforeTheCutAndCountsThem) {
  const QString first = QStringLiteral("0123456789abcdef0123456789abcdef");
  const QString second = QStringLiteral("fedcba9876543210fedcba9876543210");
  ParkedPins parked;
  parked.groups = {{QString::fromUtf8(kDefaultPinGroupName), false}, {QStringLiteral("工作"), true}};
  parked.pins = {parkedPin(first, "工作"), parkedPin(second, "默认组")};
  const QByteArray bytes = encodeParkedPins(parked);
  const qsizetype secondStarts = bytes.indexOf(second.toLatin1());
  ASSERT_GT(secondStarts, 0);

  struct Case {
    const char* name;
    QByteArray bytes;
    std::vector<QString> pins;  // the images that come back
  } cases[] = {
      {"whole", bytes, {first + QStringLiteral(".1.png"), second + QStringLiteral(".1.png")}},
      {"cut in the second pin", bytes.left(secondStarts + 10), {first + QStringLiteral(".1.png")}},
      {"cut by one byte", bytes.left(bytes.size() - 1), {first + QStringLiteral(".1.png")}},
      {"cut in the first pin", bytes.left(bytes.indexOf(first.toLatin1()) + 10), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto back = decodeParkedPins(c.bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->expected, 2);
    EXPECT_EQ(back->groups, parked.groups);
    ASSERT_EQ(back->pins.size(), c.pins.size());
    for (size_t i = 0; i < c.pins.size(); ++i) {
      EXPECT_EQ(back->pins[i].record.value(QStringLiteral("image")).toString(), c.pins[i]);
      EXPECT_EQ(back->pins[i].files, parked.pins[i].files);
    }
  }

  // The first layout: the magic, then one property list of every pin.
  QVariantList pins;
  for (const ParkedPin& pin : parked.pins) {
    QVariantMap files;
    for (auto it = pin.files.begin(); it != pin.files.end(); ++it) files.insert(it.key(), it.value());
    pins.append(QVariantMap{{QStringLiteral("record"), pin.record}, {QStringLiteral("files"), files}});
  }
  const auto list = vex::platform::writeBinaryPropertyList(QVariantMap{
      {QStringLiteral("groups"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("工作")},
                                                          {QStringLiteral("lockSizes"), true}}}},
      {QStringLiteral("pins"), pins}});
  ASSERT_TRUE(list.has_value());
  const auto old = decodeParkedPins(QByteArray("VXPINQ1\n") + *list);
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->pins.size(), 2u);
  EXPECT_EQ(old->expected, 2);
  EXPECT_EQ(old->pins[1].files, parked.pins[1].files);

  ParkedPins outside = parked;
  outside.pins[0].files.insert(QStringLiteral("../elsewhere.png"), QByteArray("x"));
  const auto refused = decodeParkedPins(encodeParkedPins(outside));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->pins.size(), 1u) << "a pin with a file outside the folder";
  for (const QByteArray& notOurs : {QByteArray(bytes.size(), '\x5a'), QByteArray(), bytes.left(12)})
    EXPECT_FALSE(decodeParkedPins(notOurs).has_value());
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
// A pin edited in place while the disk refuses its new files stays in the
// manifest under its older files, which are kept, until the new ones are on
// disk; then the manifest names the new ones and the older files go.
TEST_F(PinGroupPersistenceTest, AnEditedPinStaysUnderItsOlderFilesUntilTheNewOnesAreOnDisk) {
  PinWindow* pin = PinWindow::initWithImage(gradientImage(80, 60), {200, 200, 80, 60});
  ASSERT_NE(pin, nullptr);
  const QString older = pin->identifier() + QStringLiteral(".1.png");
  PinStore::shared().persistPinGroups();
  ASSERT_TRUE(files().contains(older));
  PinGroupPersistence::shared().refuseWritesForTesting(
      [older](const QString& name) { return name != QStringLiteral("manifest.plist") && !name.startsWith(older.section(QLatin1Char('.'), 0, 0)); });
  const QImage edited = gradientImage(90, 70);
  ASSERT_TRUE(pin->applyEditedArtifact(
      vex::capture::VexmoraCaptureArtifact::initWithImage(edited, 1, 0, QRectF(0, 0, edited.width(), edited.height()), 0)));
  PinStore::shared().persistPinGroups();
  const QString newer = pin->state().persistedImageName;
  ASSERT_NE(newer, older);
  EXPECT_FALSE(files().contains(newer));
  EXPECT_TRUE(files().contains(older)) << "the older picture went before its replacement was on disk";
  QVariantList records = manifest().value(QStringLiteral("pins")).toList();
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].toMap().value(QStringLiteral("image")).toString(), older);

  PinGroupPersistence::shared().refuseWritesForTesting({});
  PinGroupPersistence::shared().retryFailedWrites();
  EXPECT_TRUE(files().contains(newer));
  EXPECT_FALSE(files().contains(older));
  records = manifest().value(QStringLiteral("pins")).toList();
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].toMap().value(QStringLiteral("image")).toString(), newer);
}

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
