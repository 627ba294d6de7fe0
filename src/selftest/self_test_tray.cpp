// The tray diagnostic: the menu's items, shortcuts, icons and update marker,
// read from the live tray menu. It runs at launch instead of the hot-key set-up.

#include "selftest/self_test_runner.h"

#include "app/shell_services.h"
#include "app/hotkeys/shortcut_slots.h"
#include "app/tray/tray_menu_model.h"
#include "app/update/update_configuration.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"

#include <QAction>
#include <QMenu>

namespace vex::selftest {

namespace {

using app::TrayMenuItem;
using app::TrayMenuModel;

constexpr uint32_t kControlShift = app::kCarbonControlMask | app::kCarbonShiftMask;

const TrayMenuItem* itemWithTag(const TrayMenuModel& menu, int tag) {
  return app::findMenuItemWithTag(const_cast<TrayMenuModel&>(menu), tag);
}

const TrayMenuItem* itemTitled(const TrayMenuModel& menu, const QString& title) {
  for (const TrayMenuItem& item : menu)
    if (!item.separator && item.title == title) return &item;
  return nullptr;
}

bool leafIs(const TrayMenuItem* item, const QString& title, const QString& key, uint32_t modifiers) {
  return item && !item->hasSubmenu && item->title == title && item->keyEquivalent == key &&
         item->keyModifiers == modifiers;
}

// A leaf carrying a shortcut slot's key: the slot's character and mask while enabled, none otherwise.
bool slotLeafIs(const TrayMenuItem* item, const QString& title, int slot) {
  const app::ShortcutSettingsStore& store = app::standardShortcutStore();
  if (!app::hotkeySlotEnabled(store, slot)) return leafIs(item, title, QString(), 0);
  return leafIs(item, title, app::keyCharacterForKeyCode(app::hotkeySlotKeyCode(store, slot)),
                app::hotkeySlotModifiers(store, slot) & app::kCarbonModifierMasks);
}

bool submenuItemIs(const TrayMenuItem* item, const char* withShortcut, const char* plain, int slot) {
  const QString title = app::slotTitleWithShortcut(QString::fromUtf8(withShortcut), QString::fromUtf8(plain),
                                                   app::standardShortcutStore(), slot);
  return item && item->hasSubmenu && item->title == title && item->keyEquivalent.isEmpty();
}

bool everyItemHasAnIcon(const QMenu& menu) {
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    if (action->icon().isNull()) return false;
    if (action->menu() && !everyItemHasAnIcon(*action->menu())) return false;
  }
  return true;
}

// The text after the tab: where a menu shows its key equivalent.
QString keyColumnOf(const QAction& action) {
  const qsizetype tab = action.text().indexOf(QLatin1Char('\t'));
  return tab < 0 ? QString() : action.text().mid(tab + 1);
}

}  // namespace

void SelfTestRunner::runTrayMenuSelfTest() {
  const TrayMenuModel model = hooks_.trayMenuModel ? hooks_.trayMenuModel() : TrayMenuModel();
  QMenu* menu = hooks_.trayMenu ? hooks_.trayMenu() : nullptr;
  QAction* updateItem = hooks_.trayActionWithTag ? hooks_.trayActionWithTag(app::kTrayTagVersion) : nullptr;

  // The update marker: X11 menus have no badge, so "●" stands in the key column.
  bool updateIndicator = false;
  if (updateItem && hooks_.setUpdateAvailable) {
    hooks_.setUpdateAvailable(true);
    // A build without an update service names the package manager as the
    // source of updates in place of the new-version wording.
    const QString announced = app::updateServiceConfigured()
                                  ? QStringLiteral("有新版本")
                                  : QString::fromUtf8(app::kUpdatesFromPackageManagerText);
    const bool shown = keyColumnOf(*updateItem) == QStringLiteral("●") && updateItem->statusTip().contains(announced);
    hooks_.setUpdateAvailable(false);
    updateIndicator = shown && keyColumnOf(*updateItem).isEmpty();
  }

  const bool icons = menu && !menu->actions().isEmpty() && everyItemHasAnIcon(*menu);

  const TrayMenuItem* first = model.empty() ? nullptr : &model.front();
  const bool items =
      leafIs(first, QStringLiteral("框选截图"), QStringLiteral("a"), kControlShift) &&
      leafIs(itemWithTag(model, app::kTrayTagPin), QStringLiteral("贴图"), QStringLiteral("v"), kControlShift) &&
      submenuItemIs(itemWithTag(model, app::kTrayTagFreeformSubmenu), "异型\t%@", "异型", 1) &&
      slotLeafIs(itemWithTag(model, app::kTrayTagScrollingCapture), QStringLiteral("长截图"), 2) &&
      slotLeafIs(itemWithTag(model, app::kTrayTagGifCapture), QStringLiteral("GIF 截图"), 6) &&
      submenuItemIs(itemWithTag(model, app::kTrayTagFixedShapeSubmenu), "固定形状\t%@", "固定形状", 3) &&
      leafIs(itemTitled(model, QStringLiteral("设置...")), QStringLiteral("设置..."), QStringLiteral(","),
             app::kCarbonCommandMask) &&
      leafIs(itemWithTag(model, app::kTrayTagRestoreClickThroughPins), QStringLiteral("恢复穿透贴图"),
             QStringLiteral("p"), 0);

  const bool ok = updateIndicator && icons && items;
  writeSelfTestText(trayLine(ok));
  exitSelfTestProcess(ok ? 0 : 1);
}

}  // namespace vex::selftest
