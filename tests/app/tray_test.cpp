/*
 * Takes the tray from data to behaviour. buildTrayMenuModel turns stored shortcuts and a version
 * into a list of items, the icon functions turn symbol names into theme or drawn icons, and
 * TrayController shows the menu and reports clicks through the functions in TrayHooks. The UI
 * language is process-wide state read while a menu is built, so tests switch it around the build
 * and then switch it back. The controller tests share a fixture whose hooks count calls and return
 * values a test can change between two openings.
 */
#include "app/tray/tray_controller.h"
#include "app/tray/tray_icons.h"
#include "app/tray/tray_menu_model.h"

#include "app/text/localized_text.h"
#include "support/memory_shortcut_store.h"
#include "support/qt_app_fixture.h"
#include "support/stand_in_backend.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include "support/qstring_printer.h"

#include <gtest/gtest.h>
#include "support/slowness.h"

namespace tray_test {

using namespace vex::app;

namespace {

// One expected menu item. A null title marks a separator, and the other fields are then not
// compared.
struct Row {
  const char* title;
  int tag;
  // What menuShortcutText returns. Submenu items such as "异型" leave it empty and carry their
  // shortcut in the title, after a tab.
  const char* shortcut;
  TrayAction action;
  // Tells apart items that share an action: StartCapture has 0, 2, 3 and 5 here, with 1 and 4
  // inside submenus. The number has meaning together with the action, since ToggleDesktopTool
  // counts from 0 again.
  int represented;  // -1: none
  const char* primary;
  const char* fallback;
  bool submenu;
};

TEST(TrayMenuModel, ItemsInOrderWithTagsShortcutsCommandsAndSymbols) {
  setUiLanguageIsEnglish(false);
  // A server with every feature: no item is switched off for a missing one.
  const vex::test::ScopedStandInBackend server(vex::test::kEveryDisplayCapability);
  // Nothing is stored, so the shortcuts in the table are the built-in defaults.
  MemoryShortcutStore store;
  const TrayMenuModel menu = buildTrayMenuModel(store, QStringLiteral("1.0.0"));
  const Row rows[] = {
      {"框选截图", 0, "Super+Shift+A", TrayAction::StartCapture, 0, "viewfinder", "crop", false},
      {"贴图", 9003, "Super+Shift+V", TrayAction::TriggerClipboardPin, -1, "pin.fill", "pin", false},
      {"贴图组", 9018, "", TrayAction::None, -1, "pin.fill", "pin", true},
      {"异型\tSuper+Alt+Y", 9012, "", TrayAction::None, -1, "scribble.variable", "scribble", true},
      {"长截图", 9011, "Super+Alt+L", TrayAction::StartCapture, 2, "rectangle.portrait", "rectangle", false},
      {"GIF 截图", 9014, "Super+Alt+G", TrayAction::StartCapture, 3, "photo.stack", "photo", false},
      {"延时截图", 9017, "Super+Alt+D", TrayAction::StartCapture, 5, "timer", "clock", false},
      {"固定形状\tSuper+Alt+F", 9013, "", TrayAction::None, -1, "square", "square", true},
      {"自定义", 9002, "", TrayAction::None, -1, "aspectratio", "rectangle", true},
      {nullptr, 0, "", TrayAction::None, -1, "", "", false},
      {"白板", 0, "Super+Alt+W", TrayAction::ToggleDesktopTool, 0, "rectangle.and.pencil.and.ellipsis", "rectangle", false},
      {"比例尺", 0, "Super+Alt+R", TrayAction::ToggleDesktopTool, 1, "ruler", "rectangle", false},
      {"角尺", 0, "Super+Alt+C", TrayAction::ToggleDesktopTool, 2, "lines.measurement.horizontal", "ruler", false},
      {"角度测量", 0, "Super+Alt+M", TrayAction::ToggleDesktopTool, 3, "angle", "ruler", false},
      {nullptr, 0, "", TrayAction::None, -1, "", "", false},
      {"本地历史", 0, "", TrayAction::None, -1, "clock.arrow.circlepath", "clock", true},
      {"设置...", 0, "Ctrl+,", TrayAction::ShowSettings, -1, "gearshape", "gear", false},
      {"恢复穿透贴图", 9005, "P", TrayAction::RestorePinMouseInput, -1, "cursorarrow.rays", "cursorarrow", false},
      {nullptr, 0, "", TrayAction::None, -1, "", "", false},
      {"版本 1.0.0", 9015, "", TrayAction::CheckForUpdates, -1, "info.circle", "circle", false},
      {"帮助", 0, "", TrayAction::ShowHelp, -1, "questionmark.circle", "circle", false},
      {"退出", 0, "", TrayAction::QuitApp, -1, "power", "xmark.circle", false},
  };
  // Fatal on a mismatch, because the loop below runs to menu.size() and uses the same index into
  // rows.
  ASSERT_EQ(menu.size(), std::size(rows));
  for (size_t i = 0; i < menu.size(); ++i) {
    const Row& r = rows[i];
    const TrayMenuItem& it = menu[i];
    SCOPED_TRACE(i);
    if (!r.title) {
      EXPECT_TRUE(it.separator);
      continue;
    }
    EXPECT_EQ(it.title, QString::fromUtf8(r.title));
    // The table spells the tags as numbers, not as kTrayTag constants, so a renumbered tag shows
    // up here.
    EXPECT_EQ(it.tag, r.tag);
    EXPECT_EQ(menuShortcutText(it), QString::fromUtf8(r.shortcut));
    EXPECT_EQ(it.action, r.action);
    // 0 is a real value, so an absent one is mapped to -1 to keep the two apart.
    EXPECT_EQ(it.representedObject.value_or(-1), r.represented);
    EXPECT_EQ(it.primarySymbol, QString::fromUtf8(r.primary));
    EXPECT_EQ(it.fallbackSymbol, QString::fromUtf8(r.fallback));
    EXPECT_EQ(it.hasSubmenu, r.submenu);
    // This includes "恢复穿透贴图", which the model leaves enabled; the controller switches it off on
    // opening when no pin lets the mouse through.
    EXPECT_TRUE(it.enabled);
  }
  // Submenus.
  EXPECT_EQ(menu[3].submenu.size(), 2u);
  // The fixed indices below follow the table, separators included: 3 is freeform, 7 fixed shape, 8
  // custom and 15 local history.
  EXPECT_EQ(menu[3].submenu[1].title, QStringLiteral("钢笔路径截图(默认)"));
  EXPECT_EQ(menu[3].submenu[1].representedObject, 1);
  EXPECT_EQ(menu[7].submenu[0].representedObject, 4);
  EXPECT_EQ(menu[7].submenu[1].action, TrayAction::StartCustomFixedShapeCapture);
  // The custom submenu starts with a single disabled "loading" entry. The check is fatal because
  // the next lines read that entry.
  ASSERT_EQ(menu[8].submenu.size(), 1u);
  EXPECT_EQ(menu[8].submenu[0].title, QStringLiteral("加载中…"));
  EXPECT_FALSE(menu[8].submenu[0].enabled);
  EXPECT_EQ(menu[15].submenu[0].tag, 9008);
  EXPECT_EQ(menu[15].submenu[2].tag, 9009);
}

// A switched-off slot loses its shortcut wherever it is shown: after the tab in a submenu's title,
// or in the key and modifiers of a plain item. A slot that is on but whose key types no character
// loses just the key.
TEST(TrayMenuModel, SwitchedOffSlotsAndTheEnglishUi) {
  MemoryShortcutStore store;
  store.setBool("IrregularHotkey_Enabled", false);
  store.setBool("LongHotkey_Enabled", false);
  store.setBool("FixedHotkey_Enabled", false);
  store.setInteger("GifHotkey_KeyCode", 122);  // F1 types no character
  setUiLanguageIsEnglish(true);
  TrayMenuModel menu = buildTrayMenuModel(store, QString());
  // The titles were fixed during the build, so the model stays English after the switch back.
  setUiLanguageIsEnglish(false);

  EXPECT_EQ(menu[0].title, QStringLiteral("Region Capture"));
  // The plain title, as the table translates it.
  setUiLanguageIsEnglish(true);
  // localizedText translates at the moment of the call, so English has to be on again here.
  EXPECT_EQ(menu[3].title, localizedText(QStringLiteral("异型")));
  setUiLanguageIsEnglish(false);
  EXPECT_FALSE(menu[3].title.contains(QLatin1Char('\t')));
  EXPECT_EQ(menu[7].title, QStringLiteral("Fixed Shape"));
  // An empty version string is shown as "Unknown" and not as a bare "Version ".
  EXPECT_EQ(findMenuItemWithTag(menu, kTrayTagVersion)->title, QStringLiteral("Version Unknown"));

  TrayMenuItem* scrolling = findMenuItemWithTag(menu, kTrayTagScrollingCapture);
  EXPECT_TRUE(scrolling->keyEquivalent.isEmpty());
  EXPECT_EQ(scrolling->keyModifiers, 0u);
  TrayMenuItem* gif = findMenuItemWithTag(menu, kTrayTagGifCapture);
  EXPECT_TRUE(gif->keyEquivalent.isEmpty());
  // Only the key code was stored, so the modifiers are still the default Super+Alt, which is
  // 0x1800.
  EXPECT_EQ(gif->keyModifiers, 0x1800u) << "an empty key keeps its modifiers";
}

// The shortcut follows a tab in the title, in English as in Chinese.
TEST(TrayMenuModel, EnglishTitlesKeepTheShortcutAfterATab) {
  MemoryShortcutStore store;
  setUiLanguageIsEnglish(true);
  TrayMenuModel menu = buildTrayMenuModel(store, QStringLiteral("1.0.0"));
  setUiLanguageIsEnglish(false);
  EXPECT_EQ(findMenuItemWithTag(menu, kTrayTagFreeformSubmenu)->title,
            QStringLiteral("Freeform\tSuper+Alt+Y"));
  EXPECT_EQ(findMenuItemWithTag(menu, kTrayTagFixedShapeSubmenu)->title,
            QStringLiteral("Fixed Shape\tSuper+Alt+F"));
}

// Tag 7 is both a child of the first item and the second top-level item. Depth-first order reaches
// the child first, where a search level by level would return menu[1].
TEST(TrayMenuModel, FindMenuItemWithTagIsDepthFirst) {
  TrayMenuModel menu(2);
  menu[0].tag = 1;
  menu[0].submenu.resize(1);
  menu[0].submenu[0].tag = 7;
  menu[1].tag = 7;
  // Addresses are compared: the result points into the model passed in, so callers can edit the
  // item in place, and resizing the lists would leave the pointer dangling.
  EXPECT_EQ(findMenuItemWithTag(menu, 7), &menu[0].submenu[0]);
  EXPECT_EQ(findMenuItemWithTag(menu, 8), nullptr);
}

// A symbol with a freedesktop name, such as "trash", can come from the icon theme. One without
// gets an empty name and must still yield an icon that is drawn.
TEST(TrayIcons, SymbolsBecomeThemeNamesOrDrawnIcons) {
  vex::test::ensureApplication();
  EXPECT_EQ(freedesktopIconNameForSymbol(QStringLiteral("trash")), QStringLiteral("user-trash"));
  EXPECT_TRUE(freedesktopIconNameForSymbol(QStringLiteral("cursorarrow.rays")).isEmpty());
  EXPECT_FALSE(menuItemSymbolIcon(QStringLiteral("cursorarrow.rays"), QStringLiteral("cursorarrow")).isNull());
  const QIcon icon = trayIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage image = icon.pixmap(18, 18).toImage();
  // The centre of the 18 by 18 icon must not be fully transparent; a non-null icon could still
  // paint nothing.
  EXPECT_GT(qAlpha(image.pixel(9, 9)), 0);
}

// The menus are built at launch and most never open: an item's symbol is
// looked up in the icon theme when the icon is first drawn, not when the item
// is made, so the theme in effect then is the one that shows.
TEST(TrayIcons, SymbolsAreLookedUpInTheThemeWhenFirstDrawn) {
  vex::test::ensureApplication();
  // Theme paths and name are global to the process, so they are kept here and put back at the end.
  const QStringList searchPaths = QIcon::themeSearchPaths();
  const QString themeName = QIcon::themeName();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QIcon::setThemeSearchPaths({dir.path()});
  // No folder of this name exists under the search path, so a lookup made now would find no trash
  // icon there.
  QIcon::setThemeName(QStringLiteral("vex-empty"));
  const QIcon trash = menuItemSymbolIcon(QStringLiteral("trash"), QStringLiteral("trash"));
  const QIcon drawn = menuItemSymbolIcon(QStringLiteral("cursorarrow.rays"), QStringLiteral("cursorarrow"));

  // A theme with a red "user-trash" comes only after the items were made.
  const QString folder = dir.path() + QStringLiteral("/vex-red/16x16/places");
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile index(dir.path() + QStringLiteral("/vex-red/index.theme"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  // The index has to list the folder and its size for Qt to find the image. Size 16 of type Fixed
  // matches the 16 pixel request below.
  index.write("[Icon Theme]\nName=vex-red\nDirectories=16x16/places\n\n"
              "[16x16/places]\nSize=16\nType=Fixed\n");
  // Closing writes out the buffered text before the theme is loaded.
  index.close();
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(folder + QStringLiteral("/user-trash.png")));
  // Named only after the index and the image are on disk, since Qt reads them when it loads the
  // theme.
  QIcon::setThemeName(QStringLiteral("vex-red"));

  const QImage shown = trash.pixmap(QSize(16, 16), 1.0).toImage();
  ASSERT_FALSE(shown.isNull());
  // Red can come only from the theme installed after the icon was made, so this pixel shows when
  // the lookup took place.
  EXPECT_EQ(shown.pixelColor(8, 8), QColor(255, 0, 0)) << "the symbol was looked up before the theme came";
  EXPECT_EQ(trash.name(), QStringLiteral("user-trash"));
  // A symbol the theme has no name for is drawn, at either scale.
  EXPECT_TRUE(drawn.name().isEmpty());
  for (const qreal scale : {1.0, 2.0}) {
    const QPixmap pixmap = drawn.pixmap(QSize(16, 16), scale);
    // Sizes here are in device pixels: scale 2.0 must give 32 by 32, not a 16 by 16 image to be
    // stretched.
    EXPECT_EQ(pixmap.size(), QSize(16, 16) * scale);
    const QImage image = pixmap.toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0;
    // The ink needed grows with the area: more than 8 of 256 pixels at scale 1, more than 32 of
    // 1024 at scale 2.
    EXPECT_GT(inked, 8 * scale * scale) << "scale " << scale;
  }
  QIcon::setThemeName(themeName);
  QIcon::setThemeSearchPaths(searchPaths);
}

// Builds a controller whose hooks write to and read from the members below. The lambdas capture
// this, so a test can change front or historyEntries after SetUp and the controller sees it at the
// next call. The store is also shared: values set later take effect when the menu opens.
class TrayControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vex::test::ensureApplication();
    setUiLanguageIsEnglish(false);
    hooks.performAction = [this](TrayAction a, std::optional<int> r) { performed.push_back({a, r.value_or(-1)}); };
    hooks.startRegionCaptureFromClick = [this] { ++regionCaptures; };
    hooks.frontmostApplication = [this] { return front; };
    hooks.hasAnyHistoryEntry = [this] { return historyEntries > 0; };
    // No pin lets the mouse through in these tests, so the item that restores such pins is
    // expected to be disabled after opening.
    hooks.hasMousePassthroughPins = [] { return false; };
    hooks.scheduleMemoryRelief = [this] { ++reliefs; };
    hooks.version = QStringLiteral("1.0.0");
    tray = std::make_unique<TrayController>(store, hooks);
    tray->setupTray();
  }
  void TearDown() override {
    if (tray->trayMenu()) tray->trayMenu()->hide();
    // Destroyed here and not with the fixture: performed, the counters and front are declared
    // after tray, so they would be gone first, and a hook called during destruction would touch
    // dead members.
    tray.reset();
  }
  // Runs the pending events once, which is what the step deferred by closing the menu needs.
  static void turn() { QCoreApplication::processEvents(); }

  MemoryShortcutStore store;
  TrayHooks hooks;
  std::unique_ptr<TrayController> tray;
  // The commands in the order they were triggered, with -1 where an item carried no number.
  std::vector<std::pair<TrayAction, int>> performed;
  int regionCaptures = 0, reliefs = 0, historyEntries = 0;
  FrontmostApplication front;
};

TEST_F(TrayControllerTest, TrayObjectExistsWithoutATrayHost) {
  // The icon comes once the toolkit knows where tray icons go, on a later turn.
  QElapsedTimer waited;
  waited.start();
  while (!tray->statusItem() && waited.elapsed() < vex::test::scaledDeadline(30000)) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // Fatal, because the lines below dereference the pointer; it is still null if the wait ran out.
  ASSERT_NE(tray->statusItem(), nullptr);
  ASSERT_NE(tray->trayMenu(), nullptr);
  EXPECT_EQ(tray->statusItem()->toolTip(), QStringLiteral("Vexmora 1.0.0"));
  EXPECT_FALSE(tray->statusItem()->icon().isNull());
  // QMenu shows the text after a tab in its shortcut column. The model keeps title and shortcut
  // apart for this item, and the action's text joins them.
  EXPECT_EQ(tray->firstAction()->text(), QStringLiteral("框选截图\tSuper+Shift+A"));
  EXPECT_EQ(tray->actionWithTag(kTrayTagPin)->text(), QStringLiteral("贴图\tSuper+Shift+V"));
}

// Shift makes no difference to a left click, while Ctrl turns it into a menu click. The capture
// count stays at 2 to the end, so opening the menu must not start a capture as well.
TEST_F(TrayControllerTest, LeftClickCapturesAndOnlyRightOrCtrlClickOpensTheMenu) {
  tray->handleTrayIconClick(false, Qt::NoModifier);
  tray->handleTrayIconClick(false, Qt::ShiftModifier);
  EXPECT_EQ(regionCaptures, 2);
  EXPECT_FALSE(tray->trayMenu()->isVisible());

  tray->handleTrayIconClick(false, Qt::ControlModifier);
  EXPECT_TRUE(tray->trayMenu()->isVisible());
  // Hidden first, so that the next check can pass only if the right click opened the menu again.
  tray->trayMenu()->hide();
  tray->handleTrayIconClick(true, Qt::NoModifier);
  EXPECT_TRUE(tray->trayMenu()->isVisible());
  EXPECT_EQ(regionCaptures, 2);
}

TEST_F(TrayControllerTest, MenuCommandsCarryTheirRepresentedObject) {
  tray->actionWithTag(kTrayTagGifCapture)->trigger();
  tray->trayMenu()->actions().last()->trigger();  // quit
  ASSERT_EQ(performed.size(), 2u);
  EXPECT_EQ(performed[0], std::make_pair(TrayAction::StartCapture, 3));
  EXPECT_EQ(performed[1], std::make_pair(TrayAction::QuitApp, -1));
}

// The application in front is recorded when the menu opens and forgotten by a step that runs one
// event-loop turn after it closes. If the menu is open again by then, that step must do nothing.
TEST_F(TrayControllerTest, OpeningRecordsTheSourceUntilOneTurnAfterClosing) {
  front = {4242, QStringLiteral("gedit")};
  tray->showTrayMenu();
  EXPECT_EQ(tray->trayMenuGeneration(), 1u);
  EXPECT_EQ(tray->traySelectionSourcePID(), 4242);
  EXPECT_EQ(tray->traySelectionSourceBundleIdentifier(), QStringLiteral("gedit"));

  tray->trayMenu()->hide();
  EXPECT_EQ(tray->traySelectionSourcePID(), 4242) << "kept until the next turn";
  tray->showTrayMenu();  // reopened before the deferred step ran
  turn();
  EXPECT_EQ(tray->traySelectionSourcePID(), 4242);
  // The step left over from the first closing has run by now; it must neither drop the source nor
  // ask for memory relief while the menu is open.
  EXPECT_EQ(reliefs, 0);

  tray->trayMenu()->hide();
  turn();
  EXPECT_EQ(tray->traySelectionSourcePID(), 0);
  EXPECT_TRUE(tray->traySelectionSourceBundleIdentifier().isEmpty());
  EXPECT_EQ(reliefs, 1);

  // The tray's own process must be recorded as 0, the value that also stands for no source.
  front = {QCoreApplication::applicationPid(), QStringLiteral("vexmora")};
  tray->showTrayMenu();
  EXPECT_EQ(tray->traySelectionSourcePID(), 0) << "our own process is no source";
}

// Opening updates the existing menu in place: history, switches and key codes change between the
// two openings, and no rebuild is requested.
TEST_F(TrayControllerTest, UpkeepOnOpeningFollowsHistoryAndSlots) {
  tray->showTrayMenu();
  EXPECT_FALSE(tray->actionWithTag(kTrayTagPinLatestHistoryEntry)->isEnabled());
  EXPECT_FALSE(tray->actionWithTag(kTrayTagClearHistory)->isEnabled());
  EXPECT_FALSE(tray->actionWithTag(kTrayTagRestoreClickThroughPins)->isEnabled());
  tray->trayMenu()->hide();

  historyEntries = 1;
  store.setBool("DelayHotkey_Enabled", false);
  store.setInteger("IrregularHotkey_KeyCode", 31);  // O
  tray->showTrayMenu();
  EXPECT_TRUE(tray->actionWithTag(kTrayTagPinLatestHistoryEntry)->isEnabled());
  EXPECT_TRUE(tray->actionWithTag(kTrayTagClearHistory)->isEnabled());
  EXPECT_EQ(tray->actionWithTag(kTrayTagTimedCapture)->text(), QStringLiteral("延时截图"));
  // Only the key code changed, so the default Super+Alt stays and the Y becomes O.
  EXPECT_EQ(tray->actionWithTag(kTrayTagFreeformSubmenu)->text(), QStringLiteral("异型\tSuper+Alt+O"));
}

TEST_F(TrayControllerTest, RegisteredShortcutsFollowTheHotKeysAndLanguageChangeRebuilds) {
  tray->updateRectShortcutMenuItem(15, 0x900);  // Ctrl+Alt+R
  EXPECT_EQ(tray->firstAction()->text(), QStringLiteral("框选截图\tCtrl+Alt+R"));
  // Clearing removes the tab as well as the shortcut text, and leaves the store untouched.
  tray->clearRectShortcutMenuItem();
  tray->clearClipboardShortcutMenuItem();
  EXPECT_EQ(tray->firstAction()->text(), QStringLiteral("框选截图"));
  EXPECT_EQ(tray->actionWithTag(kTrayTagPin)->text(), QStringLiteral("贴图"));

  // A menu made anew (another UI language) names the shortcuts in force:
  // none here, as the hot keys left them, not the defaults.
  setUiLanguageIsEnglish(true);
  tray->rebuildTrayMenu();
  setUiLanguageIsEnglish(false);
  // The actions are fetched again after the rebuild, since pointers taken from the old menu may no
  // longer be valid.
  EXPECT_EQ(tray->firstAction()->text(), QStringLiteral("Region Capture"));
  EXPECT_EQ(tray->actionWithTag(kTrayTagPin)->text(), QStringLiteral("Pin"));
  EXPECT_EQ(tray->trayMenu()->actions().last()->text(), QStringLiteral("Quit"));

  // The user's own shortcuts, registered, and the language switched back.
  tray->updateRectShortcutMenuItem(0, 0x900);       // Ctrl+Alt+A
  tray->updateClipboardShortcutMenuItem(9, 0x900);  // Ctrl+Alt+V
  tray->rebuildTrayMenu();
  // The shortcuts last handed to the controller outlive the rebuild; the store would have given
  // the defaults Super+Shift+A and Super+Shift+V.
  EXPECT_EQ(tray->firstAction()->text(), QStringLiteral("框选截图\tCtrl+Alt+A"));
  EXPECT_EQ(tray->actionWithTag(kTrayTagPin)->text(), QStringLiteral("贴图\tCtrl+Alt+V"));
}

TEST_F(TrayControllerTest, LaunchAtLoginFlipsOrShowsWhyNot) {
  // A controller with its own hooks: the setter fails once with a reason and
  // once without, then succeeds.
  bool enabled = false;
  std::vector<QString> alerts;
  QString nextError = QStringLiteral("autostart folder is read-only");
  bool fail = true;
  TrayHooks h;
  h.isLaunchAtLoginEnabled = [&] { return enabled; };
  // Returns false on failure and may leave the reason empty. enabled changes only on success, so
  // the three toggles all ask for on.
  h.setLaunchAtLogin = [&](bool on, QString* error) {
    if (fail) {
      *error = nextError;
      return false;
    }
    enabled = on;
    return true;
  };
  // Message, explanation and button are joined with bars so that one comparison covers the whole
  // alert.
  h.showWarningAlert = [&](const QString& m, const QString& i, const QString& b) {
    alerts.push_back(m + "|" + i + "|" + b);
  };
  // setupTray is not called: toggling needs the hooks but no tray icon or menu.
  TrayController t(store, h);
  t.toggleLaunchAtLogin();
  nextError.clear();
  t.toggleLaunchAtLogin();
  fail = false;
  t.toggleLaunchAtLogin();
  EXPECT_TRUE(enabled);
  // Two failures give two alerts, and the successful third call adds none. With an empty reason
  // the alert falls back to a general hint about the system settings.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0], QStringLiteral("无法设置开机启动|autostart folder is read-only|好"));
  EXPECT_EQ(alerts[1], QStringLiteral("无法设置开机启动|请在系统设置中手动允许 Vexmora 登录时打开。|好"));
}

}  // namespace

}  // namespace tray_test
