#pragma once
// The tray menu as plain data: every item with its title (already in the UI
// language), tag, shortcut, command, represented object, symbol names and
// enabled state. The QMenu is drawn from it; tests read it without a tray.

#include "app/hotkeys/shortcut_slots.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vex::app {

// Tags by which upkeep code finds items again.
enum TrayMenuTag : int {
  kTrayTagCustomSize = 9002,
  kTrayTagPin = 9003,
  kTrayTagRestoreClickThroughPins = 9005,
  kTrayTagPinLatestHistoryEntry = 9008,
  kTrayTagClearHistory = 9009,
  kTrayTagScrollingCapture = 9011,
  kTrayTagFreeformSubmenu = 9012,
  kTrayTagFixedShapeSubmenu = 9013,
  kTrayTagGifCapture = 9014,
  kTrayTagVersion = 9015,
  kTrayTagTimedCapture = 9017,
  kTrayTagPinGroups = 9018,
};

enum class TrayAction {
  None,
  StartCapture,                  // represented object: capture mode
  StartIrregularCapture,         // represented object: irregular mode
  StartFixedShapeCapture,        // represented object: polygon sides
  StartCustomFixedShapeCapture,
  ToggleDesktopTool,             // represented object: desktop tool kind
  TriggerClipboardPin,
  PinLatestHistoryEntry,
  OpenHistoryFolder,
  ClearHistory,
  ShowSettings,
  RestorePinMouseInput,
  CheckForUpdates,
  ShowHelp,
  QuitApp,
};

struct TrayMenuItem {
  bool separator = false;
  QString title;
  int tag = 0;
  // The character of the key (empty: none) and its Carbon modifier mask.
  QString keyEquivalent;
  uint32_t keyModifiers = 0;
  TrayAction action = TrayAction::None;
  std::optional<int> representedObject;
  QString primarySymbol;
  QString fallbackSymbol;
  bool enabled = true;
  bool hasSubmenu = false;
  QString submenuTitle;
  std::vector<TrayMenuItem> submenu;
};

using TrayMenuModel = std::vector<TrayMenuItem>;

// The whole menu in order. version: the program's version, empty when unknown.
TrayMenuModel buildTrayMenuModel(const ShortcutSettingsStore& store, const QString& version);

// Depth-first, in order; an item is found before its submenu is searched.
TrayMenuItem* findMenuItemWithTag(TrayMenuModel& menu, int tag);

// "异型\tAlt+Y" while the slot is enabled and has a display string, else the
// plain title (both looked up).
QString slotTitleWithShortcut(const QString& chineseWithShortcut, const QString& chinesePlain,
                              const ShortcutSettingsStore& store, int slot);
// The slot's key equivalent while enabled; cleared otherwise.
void applySlotKeyEquivalent(TrayMenuItem& item, const ShortcutSettingsStore& store, int slot);
// What the menu shows in its shortcut column ("Super+Shift+A"); empty without a key.
QString menuShortcutText(const TrayMenuItem& item);

}  // namespace vex::app
