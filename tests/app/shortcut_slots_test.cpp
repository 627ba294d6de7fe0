/*
 * Checks how each shortcut slot gets its key code, modifiers, on/off state and title, from a
 * settings store or from built-in defaults. Tables of accessors let one helper check the global
 * hot keys and the in-app shortcuts alike. Each test that needs settings fills its own in-memory
 * store, so no stored key leaks into another test. The clean-up tests follow in-app shortcuts that
 * collide with another shortcut, and the display tests turn a key code and a modifier mask into
 * the text a person reads.
 */
#include "app/hotkeys/shortcut_slots.h"

#include "support/memory_shortcut_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace shortcut_slots_test {

using namespace vex::app;

namespace {

// A slot's prefix, title and, with nothing stored, its default key.
struct SlotRow {
  // Rows are listed from slot 0 without gaps, because the helper takes the number of rows as the
  // first index past the table.
  int slot;
  const char* prefix;
  uint32_t keyCode;
  // A bit mask: 0x100 is Ctrl, 0x200 Shift, 0x800 Alt and 0x1000 Super, so 0x1800 reads as
  // Super+Alt and 0x1200 as Super+Shift.
  uint32_t modifiers;
  const char* title;
};

// The accessors of one kind of slot: the global hot keys or the in-app shortcuts.
struct SlotAccessors {
  // Prefix and title depend on the slot alone; the other three also read the store, where the
  // prefix starts the key names, as in "HistoryHotkey_KeyCode".
  const char* (*prefix)(int);
  uint32_t (*keyCode)(const ShortcutSettingsStore&, int);
  uint32_t (*modifiers)(const ShortcutSettingsStore&, int);
  bool (*enabled)(const ShortcutSettingsStore&, int);
  const char* (*title)(int);
};
// The order has to follow the members: prefix and title share one type, as do key code and
// modifiers, so a swapped pair would still compile.
constexpr SlotAccessors kGlobalSlots{hotkeySlotPrefix, hotkeySlotKeyCode, hotkeySlotModifiers, hotkeySlotEnabled,
                                     hotkeySlotTitle};
constexpr SlotAccessors kInAppSlots{inAppShortcutPrefix, inAppShortcutKeyCode, inAppShortcutModifiers,
                                    inAppShortcutEnabled, inAppShortcutTitle};

// Every row's slot reads as the row says, and the slot after the last is off.
void expectSlotsWithNothingStored(const SlotAccessors& slots, const std::vector<SlotRow>& rows) {
  MemoryShortcutStore empty;
  for (const SlotRow& r : rows) {
    SCOPED_TRACE(r.prefix);
    EXPECT_STREQ(slots.prefix(r.slot), r.prefix);
    EXPECT_EQ(slots.keyCode(empty, r.slot), r.keyCode);
    EXPECT_EQ(slots.modifiers(empty, r.slot), r.modifiers);
    EXPECT_TRUE(slots.enabled(empty, r.slot));
    EXPECT_STREQ(slots.title(r.slot), r.title);
  }
  // With fifteen global rows this asks for slot 15, and with five in-app rows for slot 5; an index
  // out of range reads as off.
  EXPECT_FALSE(slots.enabled(empty, int(rows.size())));
}

TEST(ShortcutSlotTable, GlobalSlotsHaveTheirPrefixesIdsAndDefaults) {
  const std::vector<SlotRow> rows = {
      {0, "Hotkey", 0, 0x1200, "框选截图"},
      {1, "IrregularHotkey", 16, 0x1800, "异型截图"},
      {2, "LongHotkey", 37, 0x1800, "长截图"},
      {3, "FixedHotkey", 3, 0x1800, "固定形状"},
      {4, "ClipboardHotkey", 9, 0x1200, "贴图"},
      {5, "HistoryHotkey", 4, 0x1200, "历史记录"},
      {6, "GifHotkey", 5, 0x1800, "GIF 截图"},
      {7, "DelayHotkey", 2, 0x1800, "延时截图"},
      {8, "WhiteboardHotkey", 13, 0x1800, "白板"},
      {9, "ScaleRulerHotkey", 15, 0x1800, "比例尺"},
      {10, "CaliperHotkey", 8, 0x1800, "角尺"},
      {11, "AngleMeasureHotkey", 46, 0x1800, "角度测量"},
      {12, "PinGroupSelectHotkey", 7, 0x1200, "选择贴图组"},
      {13, "PinGroupNextHotkey", 45, 0x1000, "下一贴图组"},
      {14, "PinGroupToggleHotkey", 4, 0x1000, "当前贴图组显隐"},
  };
  expectSlotsWithNothingStored(kGlobalSlots, rows);
  // The hot-key ids, in the order the slots register them.
  const uint32_t ids[] = {1, 2, 3, 4, 6, 7, 5, 8, 9, 10, 11, 12, 13, 14, 15};
  // An id is not simply the slot plus one: slots 4, 5 and 6 have ids 6, 7 and 5. Both directions
  // are checked, so a change to one mapping alone fails.
  for (int slot = 0; slot < int(std::size(ids)); ++slot) {
    EXPECT_EQ(hotkeyIdentifierForSlot(slot), ids[slot]) << slot;
    EXPECT_EQ(hotkeySlotForIdentifier(ids[slot]), slot);
  }
  // An id that belongs to no slot gives an empty result, not some fallback slot.
  EXPECT_FALSE(hotkeySlotForIdentifier(1001).has_value());
}

TEST(ShortcutSlotTable, InAppSlotsAndTheFortyDefaults) {
  expectSlotsWithNothingStored(kInAppSlots, {
                                                {0, "AnnotationUndo", 6, 0x100, "撤销"},
                                                {1, "AnnotationRedo", 6, 0x300, "重做"},
                                                {2, "AnnotationDelete", 51, 0, "删除"},
                                                {3, "AnnotationSave", 1, 0x100, "保存"},
                                                {4, "AnnotationCopy", 8, 0x100, "复制"},
                                            });

  const auto& table = shortcutDefaultTable();
  // The flat table holds 5 in-app codes, 15 global codes, 15 global masks and 5 in-app masks, in
  // that order. Global slot 5 thus has its key code at index 5 + 5 = 10, which is 4, and its mask
  // at 20 + 5 = 25, which is 0x1200.
  const std::array<int32_t, 40> expected = {
      6, 6, 51, 1, 8,                                           // in-app key codes
      0, 16, 37, 3, 9, 4, 5, 2, 13, 15, 8, 46, 7, 45, 4,        // global key codes
      0x1200, 0x1800, 0x1800, 0x1800, 0x1200, 0x1200, 0x1800, 0x1800, 0x1800, 0x1800, 0x1800, 0x1800,
      0x1200, 0x1000, 0x1000,                                   // global masks
      0x100, 0x300, 0, 0x100, 0x100};                           // in-app masks
  EXPECT_EQ(table, expected);
  // A set drops repeats, so a size of 20 shows that the five in-app and fifteen global titles all
  // differ.
  EXPECT_EQ(std::set<std::string>(shortcutTitleTable().begin(), shortcutTitleTable().end()).size(), 20u);
}

// Alt+letter opens menus in every Linux application (Alt+F the File menu), so
// no default may take one away from them.
TEST(ShortcutSlotTable, NoDefaultGlobalShortcutIsABareAltLetter) {
  MemoryShortcutStore empty;
  for (int slot = 0; slot < kHotkeySlotCount; ++slot) {
    const uint32_t modifiers = hotkeySlotModifiers(empty, slot);
    // Passing "y" for every slot makes a mask of Alt alone show as "Alt+Y", whatever key the slot
    // really uses.
    const std::string shown = shortcutDisplayStringForCharacter(hotkeySlotKeyCode(empty, slot), modifiers, "y");
    // Masking ignores bits that are not modifiers. 0x1800 passes because Super is held too, while
    // 0x800 alone would fail.
    EXPECT_NE(modifiers & kCarbonModifierMasks, kCarbonOptionMask) << hotkeySlotPrefix(slot) << " " << shown;
    EXPECT_NE(shown, "Alt+Y") << hotkeySlotPrefix(slot);
    // A default without a modifier would take a plain key away from every application.
    EXPECT_NE(modifiers & kCarbonModifierMasks, 0u) << hotkeySlotPrefix(slot);
  }
  EXPECT_EQ(shortcutDisplayStringForCharacter(16, hotkeySlotModifiers(empty, 1), "y"), "Super+Alt+Y");
}

TEST(ShortcutSlotAccessors, StoredValuesWinAndDeleteSlotIsFixed) {
  MemoryShortcutStore store;
  store.setInteger("HistoryHotkey_KeyCode", 11);
  store.setInteger("HistoryHotkey_Modifiers", 0x900);
  store.setBool("GifHotkey_Enabled", false);
  // All three values stored for the Delete slot are to be ignored: it still reads as key 51, no
  // modifiers, switched on.
  store.setInteger("AnnotationDelete_KeyCode", 7);
  store.setInteger("AnnotationDelete_Modifiers", 0x100);
  store.setBool("AnnotationDelete_Enabled", false);
  store.setBool("AnnotationSave_Enabled", false);
  store.setWrongType("LongHotkey_KeyCode");  // reads as the default
  store.setInteger("IrregularHotkey_Modifiers", 0x800);  // an Alt+Y the user chose stays

  EXPECT_EQ(hotkeySlotKeyCode(store, 5), 11u);
  EXPECT_EQ(hotkeySlotModifiers(store, 5), 0x900u);
  EXPECT_FALSE(hotkeySlotEnabled(store, 6));
  EXPECT_EQ(hotkeySlotKeyCode(store, 2), 37u);
  EXPECT_EQ(hotkeySlotModifiers(store, 1), 0x800u);
  // The key code and modifiers of a slot fall back separately, so a key code of the wrong type
  // does not disturb the mask.
  EXPECT_EQ(hotkeySlotModifiers(store, 2), 0x1800u);
  EXPECT_EQ(inAppShortcutKeyCode(store, 2), 51u);
  EXPECT_EQ(inAppShortcutModifiers(store, 2), 0u);
  EXPECT_TRUE(inAppShortcutEnabled(store, 2));
  EXPECT_FALSE(inAppShortcutEnabled(store, 3));
}

// A damaged or hand-edited defaults file: values outside their range read as
// not stored, so the slot shows and registers its default, never "Key 4294967295".
TEST(ShortcutSlotAccessors, OutOfRangeStoredValuesReadAsTheDefault) {
  // The two values built from 4294967296 would both become 5 if cut to 32 bits, and 5 is a valid
  // key code. The range 0 to 127 therefore has to be tested on the 64-bit value before it is
  // narrowed.
  struct Case {
    int64_t stored;
    bool kept;
  } keyCodes[] = {{-1, false}, {128, false}, {4294967295LL, false}, {4294967296LL + 5, false},
                  {-4294967296LL + 5, false}, {0, true}, {126, true}, {127, true}};
  for (const Case& c : keyCodes) {
    SCOPED_TRACE(c.stored);
    MemoryShortcutStore store;
    store.setInteger("HistoryHotkey_KeyCode", c.stored);
    store.setInteger("AnnotationUndo_KeyCode", c.stored);
    // The two slots have different defaults, 4 for history and 6 for undo, and neither equals the
    // 5 that a cut value would give.
    const uint32_t expected = c.kept ? uint32_t(c.stored) : 4u;
    EXPECT_EQ(hotkeySlotKeyCode(store, 5), expected);
    EXPECT_EQ(inAppShortcutKeyCode(store, 0), c.kept ? uint32_t(c.stored) : 6u);
    const std::string shown = shortcutDisplayStringForCharacter(hotkeySlotKeyCode(store, 5), 0, "");
    EXPECT_EQ(shown.find("4294967295"), std::string::npos) << shown;
  }
  // Masks are kept from 0 to 0xFFFF. A stored 0 is a real value meaning no modifiers and does not
  // bring back the default.
  const Case modifiers[] = {{-1, false}, {0x10000, false}, {0x1200, true}, {0, true}, {0xFFFF, true}};
  for (const Case& c : modifiers) {
    SCOPED_TRACE(c.stored);
    MemoryShortcutStore store;
    store.setInteger("HistoryHotkey_Modifiers", c.stored);
    store.setInteger("AnnotationRedo_Modifiers", c.stored);
    EXPECT_EQ(hotkeySlotModifiers(store, 5), c.kept ? uint32_t(c.stored) : 0x1200u);
    EXPECT_EQ(inAppShortcutModifiers(store, 1), c.kept ? uint32_t(c.stored) : 0x300u);
  }
}

struct CleanUpCase {
  const char* name;
  std::vector<std::pair<std::string, int64_t>> integers;
  std::vector<std::pair<std::string, bool>> bools;
  std::vector<int> switchedOff;  // in-app slots turned off by the clean-up
  // True when a slot was switched off, and also when only stored Delete keys were removed.
  bool changed;
};

// An in-app slot is switched off when it equals Ctrl+V, an enabled global hot key or an enabled
// in-app slot with a lower number. Delete is slot 2, so Redo (1) may repeat key 51 while Save (3)
// may not. Key code 0 is exempt: Undo stored as 0 with 0x1200 equals the first global default and
// still stays on.
TEST(InAppShortcutCleanUp, Table) {
  const CleanUpCase cases[] = {
      {"defaults change nothing", {}, {}, {}, false},
      {"copy stored as Ctrl+V is switched off",
       {{"AnnotationCopy_KeyCode", 9}, {"AnnotationCopy_Modifiers", 0x100}}, {}, {4}, true},
      {"Ctrl+Shift+V is not the paste shortcut",
       {{"AnnotationCopy_KeyCode", 9}, {"AnnotationCopy_Modifiers", 0x300}}, {}, {}, false},
      {"save equal to undo: the later slot goes",
       {{"AnnotationSave_KeyCode", 6}, {"AnnotationSave_Modifiers", 0x100}}, {}, {3}, true},
      {"save equal to a disabled undo stays",
       {{"AnnotationSave_KeyCode", 6}, {"AnnotationSave_Modifiers", 0x100}},
       {{"AnnotationUndo_Enabled", false}}, {}, false},
      {"equal to an enabled global slot",
       {{"AnnotationUndo_KeyCode", 16}, {"AnnotationUndo_Modifiers", 0x1800}}, {}, {0}, true},
      {"equal to a disabled global slot stays",
       {{"AnnotationUndo_KeyCode", 16}, {"AnnotationUndo_Modifiers", 0x1800}},
       {{"IrregularHotkey_Enabled", false}}, {}, false},
      {"key code 0 is never compared",
       {{"AnnotationUndo_KeyCode", 0}, {"AnnotationUndo_Modifiers", 0x1200}}, {}, {}, false},
      {"equal to the fixed Delete slot before it stays",
       {{"AnnotationRedo_KeyCode", 51}, {"AnnotationRedo_Modifiers", 0}}, {}, {}, false},
      {"equal to the fixed Delete slot after it",
       {{"AnnotationSave_KeyCode", 51}, {"AnnotationSave_Modifiers", 0}}, {}, {3}, true},
      {"stored Delete keys disappear",
       {{"AnnotationDelete_KeyCode", 6}, {"AnnotationDelete_Modifiers", 0x100}}, {}, {}, true},
  };
  for (const CleanUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryShortcutStore store;
    for (const auto& [key, value] : c.integers) store.setInteger(key, value);
    for (const auto& [key, value] : c.bools) store.setBool(key, value);
    // Filling the store must not count towards the synchronize calls checked below.
    store.resetCounters();

    const bool changed = cleanUpInAppShortcuts(store);
    EXPECT_EQ(changed, c.changed);
    // The store is synchronized once for all changes together, and not at all when nothing
    // changed.
    EXPECT_EQ(store.synchronizeCount(), changed ? 1 : 0);
    for (int slot = 0; slot < kInAppShortcutSlotCount; ++slot) {
      // The Delete slot is fixed and reads as on whatever is stored; its keys are checked after
      // this loop.
      if (slot == 2) continue;
      const bool off = std::find(c.switchedOff.begin(), c.switchedOff.end(), slot) != c.switchedOff.end();
      // A slot the clean-up left alone keeps its stored state, and one with nothing stored is on.
      // In the disabled undo case this expects undo to stay off although it is not listed as
      // switched off.
      EXPECT_EQ(inAppShortcutEnabled(store, slot), !off && store.storedBool(enabledKey(inAppShortcutPrefix(slot))).value_or(true)) << slot;
      // Being off has to come from a stored false, since a missing value would read as on.
      if (off) {
        EXPECT_EQ(store.storedBool(enabledKey(inAppShortcutPrefix(slot))), false) << slot;
      }
    }
    // No Delete key may remain after any case, even one in which nothing was switched off.
    for (const char* suffix : {"_KeyCode", "_Modifiers", "_Enabled"}) {
      EXPECT_FALSE(store.hasStoredValue(std::string("AnnotationDelete") + suffix));
    }
  }
}

TEST(InAppShortcutCleanUp, EarlierSlotSwitchedOffDoesNotBlockLaterOnes) {
  // Undo is Ctrl+V (switched off); Save repeats it but undo's record is empty.
  MemoryShortcutStore store;
  store.setInteger("AnnotationUndo_KeyCode", 9);
  store.setInteger("AnnotationUndo_Modifiers", 0x100);
  // Redo now holds key 1 with Ctrl, the default of Save. Save comes later and gives way although
  // nothing was stored for it, and Undo having been switched off just before does not stop that
  // comparison.
  store.setInteger("AnnotationRedo_KeyCode", 1);
  store.setInteger("AnnotationRedo_Modifiers", 0x100);
  EXPECT_TRUE(cleanUpInAppShortcuts(store));
  EXPECT_EQ(store.storedBool("AnnotationUndo_Enabled"), false);
  // A slot that wins its comparison gets no stored value, so it goes on following the default.
  EXPECT_FALSE(store.storedBool("AnnotationRedo_Enabled").has_value());
  EXPECT_EQ(store.storedBool("AnnotationSave_Enabled"), false) << "save (Ctrl+S) repeats redo";
}

// Modifiers appear in the order Super, Ctrl, Alt, Shift whatever the mask, and the typed letter is
// shown in upper case. Keys with a name of their own, such as Esc, Space or F5, use it; another
// key whose character is empty or a control character falls back to its number, as in "Key 10".
TEST(ShortcutDisplayString, LinuxNames) {
  struct Case {
    uint32_t keyCode;
    uint32_t modifiers;
    const char* character;
    const char* text;
  } cases[] = {
      {0, 0x1200, "a", "Super+Shift+A"},
      {6, 0x100, "z", "Ctrl+Z"},
      {6, 0x300, "z", "Ctrl+Shift+Z"},
      {37, 0x800, "l", "Alt+L"},
      {0, 0x1b00, "q", "Super+Ctrl+Alt+Shift+Q"},  // another layout types another letter
      {50, 0x800, "", "Alt+Key 50"},                // a key that types nothing
      {10, 0, "\x7f", "Key 10"},
      {53, 0x100, "\x1b", "Ctrl+Esc"},
      {49, 0x800, " ", "Alt+Space"},
      {51, 0, "\x08", "Backspace"},
      {96, 0x1000, "", "Super+F5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcutDisplayStringForCharacter(c.keyCode, c.modifiers, c.character), c.text);
  }
  // Without modifiers the prefix is empty, so no stray plus sign comes before the key.
  EXPECT_EQ(modifierDisplayPrefix(0), "");
}

}  // namespace

}  // namespace shortcut_slots_test
