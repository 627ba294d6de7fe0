/*
 * Builds the tray menu from top to bottom as a list of plain items, using small helpers for
 * entries, separators and submenus, and reads the hotkey slots from the settings store on the way.
 * Slot shortcuts appear in two forms: parents of submenus carry theirs as text in the title, other
 * entries as a key and modifier mask that menuShortcutText turns into words. The model is a
 * snapshot: changed settings show only once it is rebuilt or its items are updated, and tagged
 * items can be found again for that.
 */
#include "app/tray/tray_menu_model.h"

#include "app/shell_services.h"
#include "platform/backend/display_backend.h"

namespace vex::app {

namespace {

// The Chinese text is also the key for the look-up, which happens here, so a later change of
// language leaves a finished item as it is. A represented value of 0 is a real value, distinct
// from none; a tag of 0 marks an item without a tag.
TrayMenuItem item(const char* chinese, TrayAction action, const char* primary, const char* fallback,
                  int tag = 0, std::optional<int> represented = std::nullopt) {
  TrayMenuItem it;
  it.title = shellLocalizedText(QString::fromUtf8(chinese));
  it.action = action;
  it.primarySymbol = QString::fromUtf8(primary);
  it.fallbackSymbol = QString::fromUtf8(fallback);
  it.tag = tag;
  it.representedObject = represented;
  return it;
}

TrayMenuItem separator() {
  TrayMenuItem it;
  it.separator = true;
  return it;
}

// The parent comes by value, so the caller's item stays unchanged and the result has to be used.
// hasSubmenu is set even for an empty list, which keeps a submenu that is filled later
// recognisable as one.
TrayMenuItem submenu(TrayMenuItem parent, const char* submenuTitle, std::vector<TrayMenuItem> items) {
  parent.hasSubmenu = true;
  parent.submenuTitle = shellLocalizedText(QString::fromUtf8(submenuTitle));
  parent.submenu = std::move(items);
  return parent;
}

constexpr int kSlot(HotkeySlot s) { return static_cast<int>(s); }

}  // namespace

QString slotTitleWithShortcut(const QString& chineseWithShortcut, const QString& chinesePlain,
                              const ShortcutSettingsStore& store, int slot) {
  if (hotkeySlotEnabled(store, slot)) {
    const QString shortcut =
        shortcutDisplayString(hotkeySlotKeyCode(store, slot), hotkeySlotModifiers(store, slot));
    // A key without a display string would leave the title ending in a tab and nothing after it,
    // so it falls through to the plain title.
    if (!shortcut.isEmpty()) {
      return shellLocalizedFormat(chineseWithShortcut, {shortcut});
    }
  }
  return shellLocalizedText(chinesePlain);
}

void applySlotKeyEquivalent(TrayMenuItem& it, const ShortcutSettingsStore& store, int slot) {
  if (!hotkeySlotEnabled(store, slot)) {
    // The item may still hold a key from an earlier call, so both fields are reset when the slot
    // is off.
    it.keyEquivalent.clear();
    it.keyModifiers = 0;
    return;
  }
  it.keyEquivalent = keyCharacterForKeyCode(hotkeySlotKeyCode(store, slot));
  // Bits outside the known modifier masks are dropped before they reach the menu.
  it.keyModifiers = hotkeySlotModifiers(store, slot) & kCarbonModifierMasks;
}

QString menuShortcutText(const TrayMenuItem& it) {
  if (it.keyEquivalent.isEmpty()) return QString();
  // Keys are kept in the case they were given, such as "a" for region capture, and turned to
  // capitals only for display. Modifiers without a key give an empty text above.
  return QString::fromStdString(modifierDisplayPrefix(it.keyModifiers)) + it.keyEquivalent.toUpper();
}

TrayMenuModel buildTrayMenuModel(const ShortcutSettingsStore& store, const QString& version) {
  TrayMenuModel menu;

  // Of the two closing zeros the first is the tag, meaning none, and the second the represented
  // object, capture mode 0.
  TrayMenuItem region = item("框选截图", TrayAction::StartCapture, "viewfinder", "crop", 0, 0);
  region.keyEquivalent = QStringLiteral("a");
  region.keyModifiers = kCarbonControlMask | kCarbonShiftMask;
  menu.push_back(region);

  TrayMenuItem pin = item("贴图", TrayAction::TriggerClipboardPin, "pin.fill", "pin", kTrayTagPin);
  pin.keyEquivalent = QStringLiteral("v");
  pin.keyModifiers = kCarbonControlMask | kCarbonShiftMask;
  menu.push_back(pin);

  // Filled by the pin-group code at build time and on every opening.
  menu.push_back(submenu(item("贴图组", TrayAction::None, "pin.fill", "pin", kTrayTagPinGroups), "贴图组", {}));

  TrayMenuItem freeform = item("异型", TrayAction::None, "scribble.variable", "scribble", kTrayTagFreeformSubmenu);
  // Replaces the title set by item() so that the slot's shortcut can follow it; the submenu's own
  // title stays plain.
  freeform.title = slotTitleWithShortcut(QStringLiteral("异型\t%@"), QStringLiteral("异型"), store,
                                         kSlot(HotkeySlot::Irregular));
  menu.push_back(submenu(freeform, "异型",
                         {item("自由路径截图", TrayAction::StartIrregularCapture, "pencil", "scribble", 0, 0),
                          item("钢笔路径截图(默认)", TrayAction::StartIrregularCapture, "pencil.tip", "pencil", 0, 1)}));

  TrayMenuItem scrolling = item("长截图", TrayAction::StartCapture, "rectangle.portrait", "rectangle",
                                kTrayTagScrollingCapture, 2);
  applySlotKeyEquivalent(scrolling, store, kSlot(HotkeySlot::Long));
  // Every scrolling capture turns other programs' windows with posted wheel
  // notches: without them there is no scrolling capture to start.
  scrolling.enabled = platform::displayBackend().capabilities().scrollingInput;
  menu.push_back(scrolling);

  TrayMenuItem gif = item("GIF 截图", TrayAction::StartCapture, "photo.stack", "photo", kTrayTagGifCapture, 3);
  applySlotKeyEquivalent(gif, store, kSlot(HotkeySlot::Gif));
  menu.push_back(gif);

  TrayMenuItem timed = item("延时截图", TrayAction::StartCapture, "timer", "clock", kTrayTagTimedCapture, 5);
  applySlotKeyEquivalent(timed, store, kSlot(HotkeySlot::Delay));
  menu.push_back(timed);

  TrayMenuItem fixed = item("固定形状", TrayAction::None, "square", "square", kTrayTagFixedShapeSubmenu);
  fixed.title = slotTitleWithShortcut(QStringLiteral("固定形状\t%@"), QStringLiteral("固定形状"), store,
                                      kSlot(HotkeySlot::Fixed));
  menu.push_back(submenu(fixed, "固定形状",
                         {item("正4边形(默认)", TrayAction::StartFixedShapeCapture, "square", "square", 0, 4),
                          item("自定义边数", TrayAction::StartCustomFixedShapeCapture, "hexagon", "square")}));

  // A single greyed entry keeps this submenu from opening empty; the parent's tag lets other code
  // find it again.
  TrayMenuItem loading = item("加载中…", TrayAction::None, "aspectratio", "rectangle");
  loading.enabled = false;
  menu.push_back(submenu(item("自定义", TrayAction::None, "aspectratio", "rectangle", kTrayTagCustomSize),
                         "自定义", {loading}));

  menu.push_back(separator());

  struct Tool {
    const char* title;
    HotkeySlot slot;
    const char* primary;
    const char* fallback;
  } tools[] = {
      {"白板", HotkeySlot::Whiteboard, "rectangle.and.pencil.and.ellipsis", "rectangle"},
      {"比例尺", HotkeySlot::ScaleRuler, "ruler", "rectangle"},
      {"角尺", HotkeySlot::Caliper, "lines.measurement.horizontal", "ruler"},
      {"角度测量", HotkeySlot::AngleMeasure, "angle", "ruler"},
  };
  // The row index is also the represented object, so the order of the table carries meaning:
  // moving the second row would change which tool its entry toggles from kind 1 to another. The
  // bound has to match the number of rows, or rows are skipped or read past the end.
  for (int kind = 0; kind < 4; ++kind) {
    TrayMenuItem tool = item(tools[kind].title, TrayAction::ToggleDesktopTool, tools[kind].primary,
                             tools[kind].fallback, 0, kind);
    applySlotKeyEquivalent(tool, store, kSlot(tools[kind].slot));
    menu.push_back(tool);
  }

  menu.push_back(separator());

  menu.push_back(submenu(
      item("本地历史", TrayAction::None, "clock.arrow.circlepath", "clock"), "本地历史",
      {item("贴出最近截图", TrayAction::PinLatestHistoryEntry, "pin.circle", "pin", kTrayTagPinLatestHistoryEntry),
       item("打开历史文件夹", TrayAction::OpenHistoryFolder, "folder", "folder"),
       item("清空历史...", TrayAction::ClearHistory, "trash", "trash", kTrayTagClearHistory)}));

  // Settings has a fixed shortcut that does not come from a hotkey slot, so the store has no say
  // in it.
  TrayMenuItem settings = item("设置...", TrayAction::ShowSettings, "gearshape", "gear");
  settings.keyEquivalent = QStringLiteral(",");
  settings.keyModifiers = kCarbonCommandMask;
  menu.push_back(settings);

  TrayMenuItem restore = item("恢复穿透贴图", TrayAction::RestorePinMouseInput, "cursorarrow.rays",
                              "cursorarrow", kTrayTagRestoreClickThroughPins);
  restore.keyEquivalent = QStringLiteral("p");
  menu.push_back(restore);

  menu.push_back(separator());

  TrayMenuItem versionItem = item("版本 %@", TrayAction::CheckForUpdates, "info.circle", "circle", kTrayTagVersion);
  // Fills the pattern that item() left as the title: version 1.2.0 gives "版本 1.2.0" in Chinese,
  // and an empty version the word for unknown.
  versionItem.title = shellLocalizedFormat(
      QStringLiteral("版本 %@"), {version.isEmpty() ? shellLocalizedText(QStringLiteral("未知")) : version});
  menu.push_back(versionItem);
  menu.push_back(item("帮助", TrayAction::ShowHelp, "questionmark.circle", "circle"));
  menu.push_back(item("退出", TrayAction::QuitApp, "power", "xmark.circle"));
  return menu;
}

// The pointer leads into the model's own vectors, so adding or removing items can leave it
// dangling. If a tag occurs twice the first item in menu order wins; tag 0 finds just the first
// untagged item.
TrayMenuItem* findMenuItemWithTag(TrayMenuModel& menu, int tag) {
  for (TrayMenuItem& it : menu) {
    if (it.tag == tag) return &it;
    if (TrayMenuItem* inner = findMenuItemWithTag(it.submenu, tag)) return inner;
  }
  return nullptr;
}

}  // namespace vex::app
