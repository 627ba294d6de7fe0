// The whole path on a real X server: slot defaults -> XGrabKey -> an XTest key
// press -> the hot-key handler -> the slot's command.

#include "app/hotkeys/hotkey_registrar.h"

#include "support/memory_shortcut_store.h"
#include "support/x11_key_driver.h"

#include "platform/x11/input/global_hotkeys_x11.h"
#include "platform/base/system_log.h"

#include <QCoreApplication>
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace hotkey_registrar_x11_test {

using namespace vex::app;
using vex::test::waitUntil;
using vex::test::X11KeyDriver;

namespace {

class HotkeyRegistrarX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "hotkey_registrar_x11_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override {
    vex::platform::setLogSink([](std::string_view) {});
    ASSERT_TRUE(driver.connected());
    hotkeys = vex::platform::X11GlobalHotkeys::open();
    ASSERT_NE(hotkeys, nullptr);
    HotkeyRegistrarHooks hooks;
    hooks.showFeedbackOnMainScreen = [this](const QString& text) { feedback << text; };
    registrar = std::make_unique<HotkeyRegistrar>(*hotkeys, store, hooks);
    HotkeyActions actions;
    actions.triggerScreenshotWithMode = [this](int64_t mode) { captures.push_back(mode); };
    actions.triggerClipboardPin = [this] { ++pins; };
    actions.toggleDesktopTool = [this](int64_t kind) { tools.push_back(kind); };
    registrar->setupHotKeyHandler(actions);
  }
  void TearDown() override {
    registrar.reset();
    vex::platform::setLogSink({});
  }

  X11KeyDriver driver;
  MemoryShortcutStore store;
  std::unique_ptr<vex::platform::X11GlobalHotkeys> hotkeys;
  std::unique_ptr<HotkeyRegistrar> registrar;
  std::vector<int64_t> captures, tools;
  int pins = 0;
  QStringList feedback;
};

TEST_F(HotkeyRegistrarX11Test, DefaultShortcutsStartTheirCommands) {
  ASSERT_TRUE(registrar->registerGlobalHotkey());
  ASSERT_TRUE(registrar->registerClipboardHotkey());
  registrar->registerModeHotkeys();
  const uint8_t super = driver.keycodeForKeysym(0xffeb), shift = driver.keycodeForKeysym(0xffe1),
                alt = driver.keycodeForKeysym(0xffe9);

  driver.tap({super, shift, 30 + 8});  // Super+Shift+A: region capture
  ASSERT_TRUE(waitUntil([&] { return captures.size() == 1; }));
  EXPECT_EQ(captures[0], 0);

  driver.tap({super, shift, 47 + 8});  // Super+Shift+V: pin
  ASSERT_TRUE(waitUntil([&] { return pins == 1; }));

  driver.tap({super, alt, 34 + 8});  // Super+Alt+G: GIF capture (slot 6, id 5)
  ASSERT_TRUE(waitUntil([&] { return captures.size() == 2; }));
  EXPECT_EQ(captures[1], 3);

  driver.tap({super, alt, 19 + 8});  // Super+Alt+R: scale ruler
  ASSERT_TRUE(waitUntil([&] { return tools.size() == 1; }));
  EXPECT_EQ(tools[0], 1);

  // Alt+letter stays free for the menus of other applications: another client
  // can still grab it while every default is registered.
  X11KeyDriver other;
  for (uint8_t key : {34 + 8, 19 + 8, 33 + 8, 32 + 8}) EXPECT_EQ(other.grabKey(key, 0x08), 0) << int(key);  // G R F D
}

TEST_F(HotkeyRegistrarX11Test, ShortcutHeldByAnotherClientIsReported) {
  // Another application holds Super+Shift+V (all lock states).
  X11KeyDriver other;
  for (uint16_t lock : {0, 0x02, 0x10, 0x12}) ASSERT_EQ(other.grabKey(47 + 8, 0x40 | 0x01 | lock), 0);
  EXPECT_FALSE(registrar->registerClipboardHotkey());
  EXPECT_EQ(registrar->clipboardHotKeyRef(), 0u);
  ASSERT_EQ(feedback.size(), 1);
  EXPECT_EQ(feedback[0], QStringLiteral("贴图快捷键已被占用，请重新设置"));

  // The user picks another shortcut: it registers.
  store.setInteger("ClipboardHotkey_KeyCode", 35);  // P
  EXPECT_TRUE(registrar->registerClipboardHotkey());
}

}  // namespace

}  // namespace hotkey_registrar_x11_test
