#include "app/tray/tray_controller.h"

#include "app/alert_titles.h"
#include "app/shell_services.h"
#include "app/tray/tray_icons.h"
#include "platform/backend/display_backend.h"
#include "platform/desktop/tray_host_question.h"
#include "platform/windows/window_role.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace vex::app {

namespace {

QString actionText(const TrayMenuItem& item) {
  const QString shortcut = menuShortcutText(item);
  // Text after a tab is drawn in the menu's shortcut column.
  return shortcut.isEmpty() ? item.title : item.title + QLatin1Char('\t') + shortcut;
}

// The toolkit still names a window that has gone (a capture that ended, a
// window closed while it had the keyboard) as the one holding the keyboard: it
// learns that the keyboard has left the program a moment later, and then
// closes every open menu, so a menu opened meanwhile vanishes at once.
bool keyboardStillLeaving() {
  const QWindow* focus = QGuiApplication::focusWindow();
  return focus && !focus->isVisible();
}

// Longer than the toolkit takes to learn that the keyboard has left.
constexpr int kKeyboardLeaveDeadlineMs = 1000;

}  // namespace

FrontmostApplication currentFrontmostApplication() {
  const std::optional<platform::ActiveApplication> app = platform::displayBackend().activeApplication();
  if (!app) return {};
  return {app->pid, app->windowClassName};
}

TrayController::TrayController(const ShortcutSettingsStore& store, TrayHooks hooks, QObject* parent)
    : QObject(parent), store_(store), hooks_(std::move(hooks)) {
  pendingMenuDeadline_.setSingleShot(true);
  pendingMenuDeadline_.setInterval(kKeyboardLeaveDeadlineMs);
  connect(&pendingMenuDeadline_, &QTimer::timeout, this, &TrayController::openPendingMenu);
  // Once the toolkit has caught up (the keyboard went elsewhere, or back to a
  // window of ours), in a later turn: the same change closes open menus first.
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
    if (pendingMenuPosition_ && !keyboardStillLeaving()) QTimer::singleShot(0, this, &TrayController::openPendingMenu);
  });
  qGuiApp->installEventFilter(this);
}

bool TrayController::performInAppKeyEquivalent(int key, Qt::KeyboardModifiers modifiers) {
  if ((modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
  for (const TrayMenuItem& item : model_) {
    // Items whose key is Command (Ctrl) alone; the others name global hot keys.
    if (item.separator || item.hasSubmenu || item.action == TrayAction::None || !item.enabled ||
        item.keyEquivalent.isEmpty() || item.keyModifiers != kCarbonCommandMask)
      continue;
    const QKeySequence sequence(item.keyEquivalent);
    if (sequence.isEmpty() || sequence[0].key() != key) continue;
    closeTrayMenu();
    if (hooks_.performAction) hooks_.performAction(item.action, item.representedObject);
    return true;
  }
  return false;
}

bool TrayController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->isAutoRepeat()) return false;
  QWidget* window = static_cast<QWidget*>(watched)->window();
  // A capture's windows and a question waiting for its answer keep their keys.
  if (platform::isUnmanagedWindow(window)) return false;
  if (QApplication::activeModalWidget()) return false;
  return performInAppKeyEquivalent(key->key(), key->modifiers());
}

TrayController::~TrayController() = default;

void TrayController::setupTray() {
  // The menu is ours and exists from here on (a second start opens it at the
  // pointer); the icon comes once Qt knows which tray host to hand it to:
  // making it before would wait on that host here, on the main thread.
  rebuildTrayMenu();
  platform::whenTrayHostKnown(this, [this] { makeStatusItem(); });
}

void TrayController::makeStatusItem() {
  if (statusItem_) return;
  // The tray object exists from here on, whether or not a tray host shows it.
  statusItem_ = std::make_unique<QSystemTrayIcon>();
  statusItem_->setIcon(trayIcon());
  connect(statusItem_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Context) {
              handleTrayIconClick(true, QGuiApplication::queryKeyboardModifiers());
            } else if (reason == QSystemTrayIcon::Trigger) {
              // The activation carries no event: ask the keyboard directly.
              handleTrayIconClick(false, QGuiApplication::queryKeyboardModifiers());
            }
          });
  updateTrayIconToolTip();
  statusItem_->show();
}

void TrayController::updateTrayIconToolTip() {
  if (!statusItem_) return;
  const QString version = hooks_.version.isEmpty() ? QStringLiteral("0.0.0") : hooks_.version;
  statusItem_->setToolTip(QStringLiteral("Vexmora ") + version);
}

void TrayController::rebuildTrayMenu() {
  model_ = buildTrayMenuModel(store_, hooks_.version);
  actions_.clear();
  if (!model_.empty() && model_.front().representedObject == 0) applyShortcutInForce(&model_.front(), regionShortcut_);
  applyShortcutInForce(findMenuItemWithTag(model_, kTrayTagPin), pinShortcut_);
  auto menu = std::make_unique<QMenu>();
  populate(*menu, model_);
  QMenu* raw = menu.get();
  connect(raw, &QMenu::aboutToShow, this, &TrayController::menuWillOpen);
  connect(raw, &QMenu::aboutToHide, this, &TrayController::menuDidClose);
  trayMenu_ = std::move(menu);
  if (hooks_.rebuildPinGroupMenu) {
    if (QAction* groups = actionWithTag(kTrayTagPinGroups); groups && groups->menu()) {
      hooks_.rebuildPinGroupMenu(*groups->menu());
    }
  }
}

void TrayController::populate(QMenu& menu, const std::vector<TrayMenuItem>& items) {
  for (const TrayMenuItem& item : items) {
    if (item.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (item.hasSubmenu) {
      QMenu* sub = menu.addMenu(item.submenuTitle);
      populate(*sub, item.submenu);
      action = sub->menuAction();
    } else {
      action = menu.addAction(QString());
    }
    action->setIcon(menuItemSymbolIcon(item.primarySymbol, item.fallbackSymbol));
    action->setData(item.tag);
    if (item.action != TrayAction::None) {
      const TrayAction command = item.action;
      const std::optional<int> represented = item.representedObject;
      connect(action, &QAction::triggered, this, [this, command, represented] {
        if (hooks_.performAction) hooks_.performAction(command, represented);
      });
    }
    actions_[&item] = action;
    refreshAction(item);
  }
}

void TrayController::refreshAction(const TrayMenuItem& item) {
  auto it = actions_.find(&item);
  if (it == actions_.end() || !it->second) return;
  it->second->setText(actionText(item));
  it->second->setEnabled(item.enabled);
}

QAction* TrayController::actionWithTag(int tag) const {
  TrayMenuItem* item = findMenuItemWithTag(const_cast<TrayMenuModel&>(model_), tag);
  if (!item) return nullptr;
  auto it = actions_.find(item);
  return it == actions_.end() ? nullptr : it->second.data();
}

QAction* TrayController::firstAction() const {
  if (model_.empty()) return nullptr;
  auto it = actions_.find(&model_.front());
  return it == actions_.end() ? nullptr : it->second.data();
}

void TrayController::showTrayMenu() {
  // The menu opens at the pointer, with or without the icon.
  if (!trayMenu_) return;
  // A tray host cannot be asked to open a menu: pop it up at the pointer.
  pendingMenuPosition_ = QCursor::pos();
  if (keyboardStillLeaving()) {
    pendingMenuDeadline_.start();
    return;
  }
  openPendingMenu();
}

void TrayController::openPendingMenu() {
  pendingMenuDeadline_.stop();
  const std::optional<QPoint> position = std::exchange(pendingMenuPosition_, std::nullopt);
  if (!position || !trayMenu_) return;
  trayMenu_->popup(*position);
}

bool TrayController::closeTrayMenu() {
  pendingMenuDeadline_.stop();
  pendingMenuPosition_.reset();
  if (!trayMenu_ || !trayMenu_->isVisible()) return false;
  // Open submenus are popups above the menu: the innermost closes first.
  for (int guard = 0; guard < 16; ++guard) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
    if (popup == trayMenu_.get()) break;
  }
  trayMenu_->hide();
  return true;
}

void TrayController::handleTrayIconClick(bool rightButton, Qt::KeyboardModifiers modifiers) {
  if (rightButton || (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
    showTrayMenu();
    return;
  }
  if (hooks_.startRegionCaptureFromClick) hooks_.startRegionCaptureFromClick();
}

void TrayController::setShortcut(TrayMenuItem* item, const QString& key, uint32_t modifiers) {
  if (!item) return;
  item->keyEquivalent = key;
  item->keyModifiers = modifiers & kCarbonModifierMasks;
  refreshAction(*item);
}

void TrayController::applyShortcutInForce(TrayMenuItem* item, const ShortcutInForce& shortcut) {
  if (!item || !shortcut.known) return;
  if (shortcut.shown)
    setShortcut(item, keyCharacterForKeyCode(shortcut.keyCode), shortcut.modifiers);
  else
    setShortcut(item, QString(), 0);
}

void TrayController::updateRectShortcutMenuItem(uint32_t keyCode, uint32_t carbonModifiers) {
  regionShortcut_ = {true, true, keyCode, carbonModifiers};
  if (model_.empty() || model_.front().representedObject != 0) return;
  applyShortcutInForce(&model_.front(), regionShortcut_);
}

void TrayController::clearRectShortcutMenuItem() {
  regionShortcut_ = {true, false, 0, 0};
  if (model_.empty() || model_.front().representedObject != 0) return;
  applyShortcutInForce(&model_.front(), regionShortcut_);
}

void TrayController::updateClipboardShortcutMenuItem(uint32_t keyCode, uint32_t carbonModifiers) {
  pinShortcut_ = {true, true, keyCode, carbonModifiers};
  applyShortcutInForce(findMenuItemWithTag(model_, kTrayTagPin), pinShortcut_);
}

void TrayController::clearClipboardShortcutMenuItem() {
  pinShortcut_ = {true, false, 0, 0};
  applyShortcutInForce(findMenuItemWithTag(model_, kTrayTagPin), pinShortcut_);
}

void TrayController::updateHistoryMenuItems() {
  const bool any = hooks_.hasAnyHistoryEntry && hooks_.hasAnyHistoryEntry();
  for (int tag : {kTrayTagPinLatestHistoryEntry, kTrayTagClearHistory}) {
    if (TrayMenuItem* item = findMenuItemWithTag(model_, tag)) {
      item->enabled = any;
      refreshAction(*item);
    }
  }
}

void TrayController::updateRestorePinMouseInputMenuItem() {
  if (TrayMenuItem* item = findMenuItemWithTag(model_, kTrayTagRestoreClickThroughPins)) {
    item->enabled = hooks_.hasMousePassthroughPins && hooks_.hasMousePassthroughPins();
    refreshAction(*item);
  }
}

void TrayController::menuWillOpen() {
  ++trayMenuGeneration_;

  const FrontmostApplication front =
      hooks_.frontmostApplication ? hooks_.frontmostApplication() : currentFrontmostApplication();
  if (front.pid <= 0 || front.pid == QCoreApplication::applicationPid()) {
    traySelectionSourcePID_ = 0;
    traySelectionSourceBundleIdentifier_.clear();
  } else {
    traySelectionSourcePID_ = front.pid;
    traySelectionSourceBundleIdentifier_ = front.bundleIdentifier;
  }

  updateHistoryMenuItems();
  updateRestorePinMouseInputMenuItem();
  if (hooks_.updateUpdateMenuItem && trayMenu_) {
    if (QAction* version = actionWithTag(kTrayTagVersion)) hooks_.updateUpdateMenuItem(*trayMenu_, *version);
  }

  if (TrayMenuItem* freeform = findMenuItemWithTag(model_, kTrayTagFreeformSubmenu)) {
    freeform->title = slotTitleWithShortcut(QStringLiteral("异型\t%@"), QStringLiteral("异型"), store_,
                                            static_cast<int>(HotkeySlot::Irregular));
    refreshAction(*freeform);
  }
  const std::pair<int, HotkeySlot> keyed[] = {{kTrayTagScrollingCapture, HotkeySlot::Long},
                                              {kTrayTagGifCapture, HotkeySlot::Gif},
                                              {kTrayTagTimedCapture, HotkeySlot::Delay}};
  for (const auto& [tag, slot] : keyed) {
    if (TrayMenuItem* item = findMenuItemWithTag(model_, tag)) {
      applySlotKeyEquivalent(*item, store_, static_cast<int>(slot));
      refreshAction(*item);
    }
  }
  if (TrayMenuItem* fixed = findMenuItemWithTag(model_, kTrayTagFixedShapeSubmenu)) {
    fixed->title = slotTitleWithShortcut(QStringLiteral("固定形状\t%@"), QStringLiteral("固定形状"), store_,
                                         static_cast<int>(HotkeySlot::Fixed));
    refreshAction(*fixed);
  }

  if (hooks_.startSmartPasteIfNeeded) hooks_.startSmartPasteIfNeeded();
  if (hooks_.rebuildCustomSizeMenu) {
    if (QAction* custom = actionWithTag(kTrayTagCustomSize); custom && custom->menu()) {
      hooks_.rebuildCustomSizeMenu(*custom->menu());
    }
  }
  if (hooks_.rebuildPinGroupMenu) {
    if (QAction* groups = actionWithTag(kTrayTagPinGroups); groups && groups->menu()) {
      hooks_.rebuildPinGroupMenu(*groups->menu());
    }
  }
}

void TrayController::menuDidClose() {
  const quint64 generation = trayMenuGeneration_;
  QPointer<TrayController> self = this;
  // One turn later, unless the menu opened again meanwhile: the command the
  // menu ran may still need the recorded source.
  QTimer::singleShot(0, this, [self, generation] {
    if (!self || self->trayMenuGeneration_ != generation) return;
    self->traySelectionSourcePID_ = 0;
    self->traySelectionSourceBundleIdentifier_.clear();
    if (self->hooks_.scheduleMemoryRelief) self->hooks_.scheduleMemoryRelief();
  });
}

}  // namespace vex::app

namespace vex::app {

void TrayController::toggleLaunchAtLogin() {
  const bool enabled = hooks_.isLaunchAtLoginEnabled && hooks_.isLaunchAtLoginEnabled();
  QString error;
  if (hooks_.setLaunchAtLogin && hooks_.setLaunchAtLogin(!enabled, &error)) return;
  showLaunchAtLoginFailure(error);
}

void TrayController::showLaunchAtLoginFailure(const QString& error) {
  const QString message = shellLocalizedText(QStringLiteral("无法设置开机启动"));
  const QString informative =
      error.isEmpty() ? shellLocalizedText(QStringLiteral("请在系统设置中手动允许 Vexmora 登录时打开。")) : error;
  const QString button = shellLocalizedText(QStringLiteral("好"));
  if (hooks_.showWarningAlert) {
    hooks_.showWarningAlert(message, informative, button);
    return;
  }
  QMessageBox alert(QMessageBox::Warning, QString::fromUtf8(kAlertTitle), message);
  alert.setInformativeText(informative);
  alert.addButton(button, QMessageBox::AcceptRole);
  alert.exec();
}

}  // namespace vex::app
