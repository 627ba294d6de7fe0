// The custom-size submenu: its fixed groups, the user's own sizes read from
// stored presets (malformed and too small ones skipped), and the menu filled
// from them with each item starting the right capture.

#include "app/custom_size_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QVariantMap>

namespace {

using namespace vex::app;

QVariantMap size(QVariant w, QVariant h) { return {{QStringLiteral("w"), w}, {QStringLiteral("h"), h}}; }

std::vector<QString> titles(const std::vector<CustomSizeItem>& items) {
  std::vector<QString> result;
  for (const auto& item : items) result.push_back(item.title);
  return result;
}

TEST(CustomSizeMenu, FixedGroupsInMenuOrder) {
  const auto& groups = fixedCustomSizeGroups();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].title, QStringLiteral("比例截图"));
  EXPECT_EQ(titles(groups[0].items), (std::vector<QString>{"1:1", "4:3", "3:2", "16:9", "9:16", "21:9"}));
  EXPECT_TRUE(groups[0].items[3].ratio);
  EXPECT_EQ(groups[1].title, QStringLiteral("Logo 尺寸"));
  EXPECT_EQ(titles(groups[1].items), (std::vector<QString>{"1200 x 630", "1024 x 512", "800 x 320", "512 x 256"}));
  EXPECT_EQ(groups[2].title, QStringLiteral("图标尺寸"));
  EXPECT_EQ(titles(groups[2].items), (std::vector<QString>{"16 x 16", "32 x 32", "48 x 48", "64 x 64", "128 x 128",
                                                           "256 x 256", "512 x 512"}));
  EXPECT_EQ((CustomSizeItem{groups[1].items[0]}), (CustomSizeItem{"1200 x 630", 1200, 630, false}));
}

TEST(CustomSizeMenu, UserSizesSkipWhatCannotBeASize) {
  const QVariantList presets = {
      size(300, 200),
      size(1, 500),                       // too narrow
      QStringLiteral("640x480"),          // not a dictionary
      size(QStringLiteral("400"), 300),   // width not a number
      QVariantMap{{QStringLiteral("w"), 50}},  // no height
      size(800.0, 600.0),                 // numbers stored as reals
  };
  EXPECT_EQ(userCustomSizeItems(presets),
            (std::vector<CustomSizeItem>{{"300 x 200", 300, 200, false}, {"800 x 600", 800, 600, false}}));
}

TEST(CustomSizeMenu, MenuItemsStartTheirCaptures) {
  QMenu menu;
  std::vector<std::pair<double, double>> sizes;
  std::vector<std::pair<int64_t, int64_t>> ratios;
  int added = 0;
  CustomSizeMenuHooks hooks;
  hooks.addPreset = [&] { ++added; };
  hooks.startRatioCapture = [&](int64_t w, int64_t h) { ratios.emplace_back(w, h); };
  hooks.startSizeCapture = [&](double w, double h) { sizes.emplace_back(w, h); };
  rebuildCustomSizeMenu(menu, {size(1, 500)}, hooks);
  const auto actions = menu.actions();
  // Add, separator, three groups, separator, "My sizes" (empty: its only preset is too small).
  ASSERT_EQ(actions.size(), 7);
  QMenu* mine = actions[6]->menu();
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->actions().isEmpty());
  actions[0]->trigger();
  actions[2]->menu()->actions()[3]->trigger();  // 16:9
  actions[3]->menu()->actions()[0]->trigger();  // 1200 x 630
  EXPECT_EQ(added, 1);
  EXPECT_EQ(ratios, (std::vector<std::pair<int64_t, int64_t>>{{16, 9}}));
  EXPECT_EQ(sizes, (std::vector<std::pair<double, double>>{{1200, 630}}));
  // Without presets the submenu ends after the fixed groups; a refill replaces everything.
  rebuildCustomSizeMenu(menu, {}, hooks);
  EXPECT_EQ(menu.actions().size(), 5);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
