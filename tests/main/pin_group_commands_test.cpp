// The shell's pin-group commands under Xvfb: the tray's submenu lists the
// groups with their pin counts and marks the current one, deleting is
// offered only for a group other than the default, and the selector walks
// the groups and switches on commit.
#include "app/text/localized_text.h"
#include "main/app_delegate.h"
#include "main/pins/app_delegate_pins.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"

#include "support/qt_app_fixture.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace pin_group_commands_test {

namespace {

using vex::pins::PinStore;

class PinGroupCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vex::test::ensureApplication();
    qputenv("VEXMORA_SELF_TEST", "pin-groups");  // keep the disk untouched
    qunsetenv("VEXMORA_PIN_GROUP_DIRECTORY");
    PinStore& store = PinStore::shared();
    store.pinGroups = {{QString::fromUtf8(vex::pins::kDefaultPinGroupName), false}};
    store.currentPinGroupName = QString::fromUtf8(vex::pins::kDefaultPinGroupName);
    store.hooks() = {};
    store.hooks().postPinGroupHud = [this](const QString& text) { huds_ << text; };
  }
  void TearDown() override { qunsetenv("VEXMORA_SELF_TEST"); }
  QStringList huds_;
};

TEST_F(PinGroupCommandsTest, TheSubmenuListsGroupsWithCountsAndOffersDeletingOnlyOtherGroups) {
  PinStore& store = PinStore::shared();
  ASSERT_TRUE(store.addPinGroupNamed(QStringLiteral("工作"), false));
  QMenu menu;
  vex::app::rebuildPinGroupMenu(menu);
  const auto actions = menu.actions();
  ASSERT_EQ(actions.size(), 6);  // add, separator, two groups, separator, delete
  EXPECT_EQ(actions[0]->text(), QStringLiteral("新增贴图组"));
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text(), QStringLiteral("默认组    0"));
  EXPECT_TRUE(actions[2]->isChecked());
  EXPECT_EQ(actions[3]->text(), QStringLiteral("工作    0"));
  EXPECT_FALSE(actions[3]->isChecked());
  EXPECT_FALSE(actions[5]->isEnabled());
  actions[3]->trigger();
  EXPECT_EQ(store.currentPinGroupName, QStringLiteral("工作"));
  EXPECT_EQ(huds_.last(), QStringLiteral("工作"));
  vex::app::rebuildPinGroupMenu(menu);
  EXPECT_EQ(menu.actions().size(), 6);  // rebuilt, not appended
  EXPECT_TRUE(menu.actions()[5]->isEnabled());
}

TEST_F(PinGroupCommandsTest, TheSelectorWalksTheGroupsAndSwitchesOnCommit) {
  PinStore& store = PinStore::shared();
  ASSERT_TRUE(store.addPinGroupNamed(QStringLiteral("A"), false));
  ASSERT_TRUE(store.addPinGroupNamed(QStringLiteral("B"), false));
  vex::app::AppDelegate delegate;
  vex::app::beginPinGroupSelection(delegate);
  EXPECT_TRUE(vex::app::pinGroupSelectorIsOpen());
  EXPECT_TRUE(delegate.pinGroupSelectorMainKeyDown);
  vex::app::advancePinGroupSelection();
  vex::app::advancePinGroupSelection();
  vex::app::commitPinGroupSelection(delegate);
  EXPECT_FALSE(vex::app::pinGroupSelectorIsOpen());
  EXPECT_EQ(store.currentPinGroupName, QStringLiteral("B"));
  // A stopped selection switches nothing; the highlight wraps past the last group.
  vex::app::beginPinGroupSelection(delegate);
  vex::app::advancePinGroupSelection();
  vex::app::stopPinGroupSelection(delegate);
  EXPECT_EQ(store.currentPinGroupName, QStringLiteral("B"));
  vex::app::beginPinGroupSelection(delegate);
  vex::app::advancePinGroupSelection();
  vex::app::commitPinGroupSelection(delegate);
  EXPECT_EQ(store.currentPinGroupName, QString::fromUtf8(vex::pins::kDefaultPinGroupName));
}

// The group HUD counts its pins in words of the UI language, the count's word
// in its form for the number (Super+H's show and hide among its callers).
TEST_F(PinGroupCommandsTest, TheGroupHudCountsInTheWordsOfTheUiLanguage) {
  struct Case {
    bool english;
    const char* name;
    qint64 count;
    const char* shown;
  } cases[] = {
      {true, "默认组", 0, "Default Group · 0 Pins"}, {true, "Team", 1, "Team · 1 Pin"},
      {true, "Team", 4, "Team · 4 Pins"},            {false, "默认组", 4, "默认组 · 4 张"},
  };
  for (const Case& c : cases) {
    vex::app::setUiLanguageIsEnglish(c.english);
    EXPECT_EQ(vex::pins::pinGroupCountText(QString::fromUtf8(c.name), c.count), QString::fromUtf8(c.shown)) << c.shown;
  }
  vex::app::setUiLanguageIsEnglish(true);
  PinStore& store = PinStore::shared();
  store.visiblePinGroupNames = {QString::fromUtf8(vex::pins::kDefaultPinGroupName)};
  ASSERT_TRUE(store.toggleCurrentPinGroupVisibility());
  ASSERT_TRUE(store.toggleCurrentPinGroupVisibility());
  vex::app::setUiLanguageIsEnglish(false);
  ASSERT_EQ(huds_.size(), 2);
  for (const QString& hud : huds_) EXPECT_EQ(hud, QStringLiteral("Default Group · 0 Pins"));
}

}  // namespace

}  // namespace pin_group_commands_test
