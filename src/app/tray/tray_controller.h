#pragma once
// The tray icon and its menu. A left click starts a region capture; a right
// click, or a left click with Ctrl (or Super) held, opens the menu at the
// pointer. The menu is rebuilt in one piece from the model and kept current by
// small upkeep steps each time it opens. Commands of other subsystems are
// plugged in through TrayHooks; an empty hook means the feature is not there.

#include "app/tray/tray_menu_model.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace vex::app {

struct FrontmostApplication {
  qint64 pid = 0;
  QString bundleIdentifier;  // the window class on Linux
};

// The owner of the active window, as the window manager names it.
FrontmostApplication currentFrontmostApplication();

struct TrayHooks {
  // A menu command, with the item's represented object when it has one.
  std::function<void(TrayAction action, std::optional<int> representedObject)> performAction;
  // A plain left click: region capture with fresh options.
  std::function<void()> startRegionCaptureFromClick;
  // Empty: currentFrontmostApplication().
  std::function<FrontmostApplication()> frontmostApplication;
  std::function<bool()> hasAnyHistoryEntry;
  std::function<bool()> hasMousePassthroughPins;
  std::function<void(QMenu& menu, QAction& versionItem)> updateUpdateMenuItem;
  std::function<void()> startSmartPasteIfNeeded;
  std::function<void(QMenu& submenu)> rebuildCustomSizeMenu;
  std::function<void(QMenu& submenu)> rebuildPinGroupMenu;
  std::function<void()> scheduleMemoryRelief;
  // Launch at login; setLaunchAtLogin answers false with the reason in *error.
  std::function<bool()> isLaunchAtLoginEnabled;
  std::function<bool(bool enabled, QString* error)> setLaunchAtLogin;
  // A modal warning (message, informative text, button); empty: a QMessageBox.
  std::function<void(const QString&, const QString&, const QString&)> showWarningAlert;
  // The program's version; empty when unknown.
  QString version;
};

class TrayController final : public QObject {
 public:
  TrayController(const ShortcutSettingsStore& store, TrayHooks hooks, QObject* parent = nullptr);
  ~TrayController() override;

  // Builds the menu now and makes the icon once the tray host is known
  // (statusItem() is null until then).
  void setupTray();
  void updateTrayIconToolTip();
  void rebuildTrayMenu();
  void showTrayMenu();
  // Closes the menu and its open submenus when it shows (before a capture's snapshot).
  bool closeTrayMenu();  // answers whether it was open
  // rightButton: a right click or the context request of the tray host.
  void handleTrayIconClick(bool rightButton, Qt::KeyboardModifiers modifiers);
  void updateHistoryMenuItems();
  void updateRestorePinMouseInputMenuItem();
  // Flips launch at login; a failure is shown in a warning alert.
  void toggleLaunchAtLogin();
  // Says that launch at login could not be changed (`error`: the system's
  // reason, empty when it gave none).
  void showLaunchAtLoginFailure(const QString& error);

  // Region (first item, represented object 0) and pin (tag 9003) shortcuts,
  // kept equal to the registered hot keys.
  void updateRectShortcutMenuItem(uint32_t keyCode, uint32_t carbonModifiers);
  void clearRectShortcutMenuItem();
  void updateClipboardShortcutMenuItem(uint32_t keyCode, uint32_t carbonModifiers);
  void clearClipboardShortcutMenuItem();

  QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
  QMenu* trayMenu() const { return trayMenu_.get(); }
  const TrayMenuModel& menuModel() const { return model_; }
  QAction* actionWithTag(int tag) const;
  QAction* firstAction() const;
  quint64 trayMenuGeneration() const { return trayMenuGeneration_; }
  qint64 traySelectionSourcePID() const { return traySelectionSourcePID_; }
  const QString& traySelectionSourceBundleIdentifier() const { return traySelectionSourceBundleIdentifier_; }

  // Menu delegate steps (connected to the root menu's aboutToShow / aboutToHide).
  void menuWillOpen();
  void menuDidClose();

  // The key a menu item shows beside it with Ctrl alone ("Settings...
  // Ctrl+,") runs its item while a window of ours has the keyboard, the open
  // menu among them (a capture takes its own keys). True when it ran one.
  bool performInAppKeyEquivalent(int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void makeStatusItem();
  void openPendingMenu();
  void populate(QMenu& menu, const std::vector<TrayMenuItem>& items);
  void refreshAction(const TrayMenuItem& item);
  void setShortcut(TrayMenuItem* item, const QString& key, uint32_t modifiers);
  // The capture and pin items name the shortcut last registered (or none when
  // it failed or is off), also in a menu built anew for another language.
  struct ShortcutInForce {
    bool known = false;  // registration has reported on the item
    bool shown = false;
    uint32_t keyCode = 0, modifiers = 0;
  };
  void applyShortcutInForce(TrayMenuItem* item, const ShortcutInForce& shortcut);
  ShortcutInForce regionShortcut_, pinShortcut_;

  const ShortcutSettingsStore& store_;
  TrayHooks hooks_;
  std::unique_ptr<QSystemTrayIcon> statusItem_;
  std::unique_ptr<QMenu> trayMenu_;
  TrayMenuModel model_;
  std::map<const TrayMenuItem*, QPointer<QAction>> actions_;
  // Where a menu asked for while the keyboard was leaving us opens, once it has left.
  std::optional<QPoint> pendingMenuPosition_;
  QTimer pendingMenuDeadline_;
  quint64 trayMenuGeneration_ = 0;
  qint64 traySelectionSourcePID_ = 0;
  QString traySelectionSourceBundleIdentifier_;
};

}  // namespace vex::app
