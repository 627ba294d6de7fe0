/*
 * Checks how the registrar turns stored shortcut settings into global grabs and reports the
 * outcome. A test edits the in-memory store or makes the fake hotkey backend refuse, calls a
 * register method, then looks at the backend's live grabs, the registrar's refs, the tray items,
 * the feedback and the log. Settings are read anew on each registration, so a store change takes
 * effect at the next register call. Grabs whose combination is unchanged are expected to survive
 * that call.
 */
#include "app/hotkeys/hotkey_registrar.h"

#include "app/text/localized_text.h"
#include "support/fake_global_hotkeys.h"
#include "support/memory_shortcut_store.h"

#include "platform/base/system_log.h"

#include <QCoreApplication>
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hotkey_registrar_test {

using namespace vex::app;
using vex::test::FakeGlobalHotkeys;

namespace {

// The registrar is built on references to hotkeys and store, so both are declared before it and
// are destroyed after it.
class HotkeyRegistrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setUiLanguageIsEnglish(false);
    // The sink is global and captures this fixture, so TearDown has to replace it before the
    // fixture goes away.
    vex::platform::setLogSink([this](std::string_view line) { logs.emplace_back(line); });
    HotkeyRegistrarHooks hooks;
    hooks.updateRectShortcutMenuItem = [this](uint32_t k, uint32_t m) { rectItem = {int(k), int(m)}; };
    hooks.clearRectShortcutMenuItem = [this] { rectItem = {-1, -1}; };
    hooks.updateClipboardShortcutMenuItem = [this](uint32_t k, uint32_t m) { pinItem = {int(k), int(m)}; };
    hooks.clearClipboardShortcutMenuItem = [this] { pinItem = {-1, -1}; };
    hooks.showFeedbackOnMainScreen = [this](const QString& t) { feedback << t; };
    registrar = std::make_unique<HotkeyRegistrar>(hotkeys, store, hooks);
  }
  void TearDown() override {
    // The registrar goes first, while the backend it releases its grabs on and the log sink are
    // both still in place.
    registrar.reset();
    vex::platform::setLogSink({});
    setUiLanguageIsEnglish(false);
  }

  FakeGlobalHotkeys hotkeys;
  MemoryShortcutStore store;
  std::unique_ptr<HotkeyRegistrar> registrar;
  // {-2, -2} means no hook has run, {-1, -1} means the item was cleared, and other values are the
  // key code and modifiers shown on the tray.
  std::pair<int, int> rectItem{-2, -2}, pinItem{-2, -2};
  QStringList feedback;
  std::vector<std::string> logs;
};

TEST_F(HotkeyRegistrarTest, DefaultsRegisterCapturePinAndHistoryAndShowThemOnTheTray) {
  EXPECT_TRUE(registrar->registerGlobalHotkey());
  EXPECT_TRUE(registrar->registerClipboardHotkey());
  EXPECT_TRUE(registrar->registerHistoryHotkey());
  ASSERT_NE(hotkeys.findById(1), nullptr);
  EXPECT_EQ(hotkeys.findById(1)->keyCode, 0u);
  EXPECT_EQ(hotkeys.findById(1)->modifiers, 0x1200u);
  EXPECT_EQ(hotkeys.findById(6)->keyCode, 9u);
  EXPECT_EQ(hotkeys.findById(7)->keyCode, 4u);
  EXPECT_EQ(rectItem, std::make_pair(0, 0x1200));
  EXPECT_EQ(pinItem, std::make_pair(9, 0x1200));
  EXPECT_TRUE(feedback.isEmpty());

  // Registering again replaces the registration instead of doubling it.
  EXPECT_TRUE(registrar->registerGlobalHotkey());
  // Three slots were registered and one of them twice, so three live grabs remain, not four.
  EXPECT_EQ(hotkeys.live.size(), 3u);
}

// A slot that is switched off counts as success, not failure: the call returns true, although it
// drops the grab, sets the ref to 0 and clears the tray item.
TEST_F(HotkeyRegistrarTest, SwitchedOffPinSlotIsReleasedAndLeavesTheTrayItemBare) {
  ASSERT_TRUE(registrar->registerClipboardHotkey());
  store.setBool("ClipboardHotkey_Enabled", false);
  EXPECT_TRUE(registrar->registerClipboardHotkey());
  EXPECT_EQ(hotkeys.findById(6), nullptr);
  EXPECT_EQ(registrar->clipboardHotKeyRef(), 0u);
  EXPECT_EQ(pinItem, std::make_pair(-1, -1));
}

// The refusal has to come before the old grab is released, so the same ref stays live and the user
// keeps a working shortcut. The log carries status -50 here, while a combination that is already
// taken gives -9878.
TEST_F(HotkeyRegistrarTest, StoredCtrlVIsRefusedAndTheOldRegistrationStays) {
  ASSERT_TRUE(registrar->registerGlobalHotkey());
  const auto before = registrar->hotKeyRef();
  store.setInteger("Hotkey_KeyCode", 9);
  store.setInteger("Hotkey_Modifiers", 0x100);
  EXPECT_FALSE(registrar->registerGlobalHotkey());
  EXPECT_EQ(registrar->hotKeyRef(), before);
  EXPECT_NE(hotkeys.findById(1), nullptr);
  ASSERT_EQ(feedback.size(), 1);
  EXPECT_EQ(feedback[0], QStringLiteral("截图快捷键已被占用，请重新设置"));
  ASSERT_FALSE(logs.empty());
  EXPECT_NE(logs.back().find("截图快捷键注册失败，OSStatus=-50"), std::string::npos) << logs.back();
}

TEST_F(HotkeyRegistrarTest, TakenShortcutsAreReportedInTheUiLanguage) {
  // Pairs of key code and modifiers that the backend will refuse: the defaults of the pin and
  // history slots.
  hotkeys.taken = {{9, 0x1200}, {4, 0x1200}};
  setUiLanguageIsEnglish(true);
  EXPECT_FALSE(registrar->registerClipboardHotkey());
  EXPECT_EQ(pinItem, std::make_pair(-1, -1));
  EXPECT_FALSE(registrar->registerHistoryHotkey());
  ASSERT_EQ(feedback.size(), 2);
  // The name is looked up on its own and filled into the looked-up format.
  EXPECT_EQ(feedback[0], localizedFormattedText(QStringLiteral("%@快捷键已被占用，请重新设置"),
                                                {localizedText(QStringLiteral("贴图"))}));
  EXPECT_EQ(feedback[0], QStringLiteral("Pin shortcut is in use. Please set it again"));
  EXPECT_EQ(feedback[1], QStringLiteral("History shortcut Super+Shift+H is already in use"));
  // The log text stays Chinese although the UI language is English; only the feedback is
  // translated.
  ASSERT_GE(logs.size(), 2u);
  EXPECT_NE(logs[0].find("贴图快捷键注册失败，OSStatus=-9878"), std::string::npos) << logs[0];
  EXPECT_NE(logs[1].find("历史 Dock 快捷键注册失败，OSStatus=-9878"), std::string::npos) << logs[1];
}

// Slot numbers and hotkey ids are separate: slot 6 uses id 5 and slot 7 uses id 8. Two rows stay
// unregistered, one because its combination is taken and one because it is switched off. Neither
// stops the remaining slots from registering.
TEST_F(HotkeyRegistrarTest, ModeHotkeysUseTheirIdsAndFailSilently) {
  hotkeys.taken = {{37, 0x1800}};  // scrolling capture's default
  store.setBool("CaliperHotkey_Enabled", false);
  registrar->registerModeHotkeys();
  struct Row { int slot; uint32_t id; bool registered; } rows[] = {
      {1, 2, true}, {2, 3, false}, {3, 4, true}, {6, 5, true}, {7, 8, true}, {8, 9, true},
      {9, 10, true}, {10, 11, false}, {11, 12, true}, {12, 13, true}, {13, 14, true}, {14, 15, true}};
  for (const Row& r : rows) {
    EXPECT_EQ(hotkeys.findById(r.id) != nullptr, r.registered) << r.slot;
    EXPECT_EQ(registrar->refForSlot(r.slot) != 0, r.registered) << r.slot;
  }
  EXPECT_TRUE(feedback.isEmpty());
  registrar->unregisterModeHotkeys();
  EXPECT_TRUE(hotkeys.live.empty());
}

TEST_F(HotkeyRegistrarTest, FailedUnregisterKeepsTheOldRegistration) {
  ASSERT_TRUE(registrar->registerHistoryHotkey());
  // Without this change the registrar would keep the existing grab and never reach the failing
  // unregister.
  store.setInteger("HistoryHotkey_KeyCode", 5);  // a new combination: the old grab must go
  hotkeys.failUnregister = true;
  EXPECT_FALSE(registrar->registerHistoryHotkey());
  // The ref must survive the failed release, since the old grab is still held and the registrar
  // needs the ref to let go of it later.
  EXPECT_NE(registrar->historyHotKeyRef(), 0u);
  EXPECT_NE(logs.back().find("历史 Dock 快捷键注销失败"), std::string::npos);
  // Lets the backend release grabs again before TearDown destroys the registrar.
  hotkeys.failUnregister = false;
}

// What the settings window does as a recording ends: every slot registered
// again. A slot whose combination stayed keeps its grab throughout; only
// changed ones let go (two mode slots trading theirs among them).
TEST_F(HotkeyRegistrarTest, RegisteringAgainKeepsEveryUnchangedGrabAndLetsGoOnlyOfChangedOnes) {
  const auto registerAll = [&] {
    EXPECT_TRUE(registrar->registerGlobalHotkey());
    EXPECT_TRUE(registrar->registerClipboardHotkey());
    EXPECT_TRUE(registrar->registerHistoryHotkey());
    registrar->registerModeHotkeys();
  };
  registerAll();
  // A copy, not a reference, because the live map is compared with it after the next passes.
  const auto before = hotkeys.live;
  ASSERT_EQ(before.size(), 15u);
  // Back to the untouched value, so the checks below pass only if the second pass updates the tray
  // even for grabs it keeps.
  rectItem = pinItem = {-2, -2};
  registerAll();
  EXPECT_TRUE(hotkeys.released.empty());
  EXPECT_EQ(hotkeys.live.size(), before.size());
  for (const auto& [ref, registration] : before) EXPECT_EQ(hotkeys.live.count(ref), 1u) << registration.id.id;
  EXPECT_EQ(rectItem, std::make_pair(0, 0x1200)) << "the tray shows the kept capture shortcut";
  EXPECT_EQ(pinItem, std::make_pair(9, 0x1200));

  // Both combinations are read before the store is written; read later, the trade would pick up
  // values already overwritten.
  const std::pair<uint32_t, uint32_t> scroll{hotkeySlotKeyCode(store, 1), hotkeySlotModifiers(store, 1)};
  const std::pair<uint32_t, uint32_t> ruler{hotkeySlotKeyCode(store, 3), hotkeySlotModifiers(store, 3)};
  store.setInteger("Hotkey_KeyCode", 40);
  store.setInteger("Hotkey_Modifiers", 0x900);
  for (const auto& [slot, combination] : {std::pair{1, ruler}, std::pair{3, scroll}}) {
    store.setInteger(keyCodeKey(hotkeySlotPrefix(slot)), combination.first);
    store.setInteger(modifiersKey(hotkeySlotPrefix(slot)), combination.second);
  }
  registerAll();
  // The trade works only if a slot's new combination is free when it is grabbed, and the other
  // slot held it until now. The released list must hold exactly the old capture combination, then
  // those of slots 1 and 3, with no unchanged slot in it.
  EXPECT_EQ(hotkeys.released, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0x1200}, scroll, ruler}));
  EXPECT_EQ(hotkeys.live.size(), before.size());
  ASSERT_NE(hotkeys.findById(1), nullptr);
  EXPECT_EQ(std::make_pair(hotkeys.findById(1)->keyCode, hotkeys.findById(1)->modifiers), std::make_pair(40u, 0x900u));
  // Follows the slot's ref to the live grab; a ref that is no longer live gives {0, 0} instead of
  // dereferencing end().
  const auto holds = [&](int slot) {
    const auto it = hotkeys.live.find(registrar->refForSlot(slot));
    return it == hotkeys.live.end() ? std::pair<uint32_t, uint32_t>{} : std::pair{it->second.keyCode, it->second.modifiers};
  };
  EXPECT_EQ(holds(1), ruler);
  EXPECT_EQ(holds(3), scroll);
}

// Nothing is registered here, because fire hands events straight to the installed handler. The
// modifiers are stored after the handler is set up and still decide the release: with 0, releasing
// id 13 commits.
TEST_F(HotkeyRegistrarTest, EventsReachTheCommandsAndTheSelectSlotModifiersDecideTheRelease) {
  std::vector<std::string> calls;
  HotkeyActions actions;
  bool open = false;
  actions.triggerClipboardPin = [&] { calls.push_back("pin"); };
  actions.pinGroupSelectorIsOpen = [&] { return open; };
  actions.beginPinGroupSelection = [&] { open = true; calls.push_back("begin"); };
  actions.commitPinGroupSelection = [&] { open = false; calls.push_back("commit"); };
  // These callbacks refer to locals of the test while the registrar lives on until TearDown, so no
  // event may be fired after the body ends.
  registrar->setupHotKeyHandler(actions);
  store.setInteger("PinGroupSelectHotkey_Modifiers", 0);
  hotkeys.fire(kHotkeySignature, 6, true);
  hotkeys.fire(kHotkeySignature, 13, true);
  hotkeys.fire(kHotkeySignature, 13, false);
  EXPECT_EQ(calls, (std::vector<std::string>{"pin", "begin", "commit"}));
}

TEST_F(HotkeyRegistrarTest, TeardownReleasesEverything) {
  registrar->registerGlobalHotkey();
  registrar->registerClipboardHotkey();
  registrar->registerModeHotkeys();
  // This call returns a status, with 0 for success, unlike the register methods that return true.
  EXPECT_EQ(registrar->registerValidationHotkey(1, 0x100), 0);
  EXPECT_NE(hotkeys.findById(1001), nullptr);
  // Destroying the registrar must release the validation grab as well as the slots. TearDown
  // resets the pointer again, which does nothing on an empty unique_ptr.
  registrar.reset();
  EXPECT_TRUE(hotkeys.live.empty());
}

}  // namespace

}  // namespace hotkey_registrar_test
