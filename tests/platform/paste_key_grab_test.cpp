// Ctrl+V taken over for smart paste, for real under Xvfb: the key is grabbed
// with every CapsLock/NumLock combination, NumLock's modifier read from the
// keymap (not assumed to be Mod2), and grabbed anew when the keymap moves it.
// Another client's attempt to grab a combination tells whether it is taken.

#include "platform/paste_key_grab.h"

#include "support/x11_key_driver.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

using vex::platform::PasteFocus;
using vex::platform::PasteKeyGrab;
using vex::test::X11KeyDriver;
using vex::test::waitUntil;

constexpr int kBadAccess = 10;
constexpr int kMod2 = 4, kMod3 = 5;  // modifier indices

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "paste-key-grab-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// The Ctrl+V combinations another client cannot grab (taken by the paste grab).
std::vector<uint16_t> takenVariants(X11KeyDriver& other, uint8_t keycodeV, uint16_t numLock) {
  std::vector<uint16_t> taken;
  for (uint16_t variant : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock, uint16_t(XCB_MOD_MASK_LOCK | numLock)}) {
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | variant;
    if (other.grabKey(keycodeV, modifiers) == kBadAccess) {
      taken.push_back(variant);
    } else {
      other.ungrabKey(keycodeV, modifiers);
    }
  }
  return taken;
}

TEST(PasteKeyGrab, EveryLockVariantOfTheKeymapsNumLockIsGrabbed) {
  application();
  X11KeyDriver other;
  ASSERT_TRUE(other.connected());
  const uint8_t v = other.keycodeForKeysym('v');
  const std::vector<uint16_t> all2 = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
  const std::vector<uint16_t> all3 = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_3, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_3};

  PasteKeyGrab grab;
  bool wanted = true;
  grab.wantsGrab = [&](const PasteFocus&) { return wanted; };
  ASSERT_TRUE(grab.start());
  ASSERT_TRUE(grab.isGrabbed());
  EXPECT_EQ(takenVariants(other, v, XCB_MOD_MASK_2), all2);

  // NumLock moves to Mod3: the grab follows the keymap.
  ASSERT_TRUE(other.moveModifier(kMod2, kMod3));
  const bool followed = waitUntil([&] { return takenVariants(other, v, XCB_MOD_MASK_3) == all3; }, 15000);
  const std::vector<uint16_t> oldBitTaken = takenVariants(other, v, XCB_MOD_MASK_2);
  // A grab started on this keymap finds NumLock on Mod3 at once.
  grab.stop();
  PasteKeyGrab fresh;
  fresh.wantsGrab = [](const PasteFocus&) { return true; };
  const bool freshStarted = fresh.start();
  const std::vector<uint16_t> freshTaken = takenVariants(other, v, XCB_MOD_MASK_3);
  fresh.stop();
  ASSERT_TRUE(other.moveModifier(kMod3, kMod2));
  EXPECT_TRUE(followed);
  EXPECT_EQ(oldBitTaken, (std::vector<uint16_t>{0, XCB_MOD_MASK_LOCK})) << "Mod2 no longer means NumLock";
  EXPECT_TRUE(freshStarted);
  EXPECT_EQ(freshTaken, all3);

  // Let go: every combination is free again.
  EXPECT_TRUE(takenVariants(other, v, XCB_MOD_MASK_2).empty());
}

}  // namespace
