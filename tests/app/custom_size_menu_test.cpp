// The tray's custom-size submenu: its groups in order, the fixed sizes and
// ratios reaching their capture commands, the user's own sizes (bad entries
// skipped), and a refill that leaves nothing of the last one behind.
#include "app/tray/custom_size_menu.h"

#include "support/qstring_printer.h"
#include "support/qt_app_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QVariantMap>

namespace vex::app {

namespace custom_size_menu_test {
namespace {

QStringList titles(const QMenu& menu) {
  QStringList out;
  for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

QMenu* group(const QMenu& menu, const QString& title) {
  for (QAction* a : menu.actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

QAction* item(const QMenu* menu, const QString& title) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == title) return a;
  return nullptr;
}

QVariantMap size(QVariant w, QVariant h) { return {{QStringLiteral("w"), w}, {QStringLiteral("h"), h}}; }

TEST(CustomSizeMenu, GroupsSizesAndTheUsersOwnReachTheirCommands) {
  vex::test::ensureApplication();
  std::vector<std::pair<double, double>> sizes;
  std::vector<std::pair<int64_t, int64_t>> ratios;
  int adds = 0;
  CustomSizeMenuActions actions;
  actions.addCustomSizePreset = [&] { ++adds; };
  actions.startCustomSizeCapture = [&](double w, double h) { sizes.emplace_back(w, h); };
  actions.startRatioCapture = [&](int64_t rw, int64_t rh) { ratios.emplace_back(rw, rh); };

  const QVariantList stored = {size(qint64(1), qint64(500)), size(qint64(640), qint64(480)), QStringLiteral("junk"),
                               size(2.5, qint64(40)), size(quint64(2), quint64(2))};
  QMenu menu;
  for (int round = 0; round < 2; ++round) {  // the second opening refills the same menu
    rebuildCustomSizeMenu(menu, stored, actions);
    EXPECT_EQ(titles(menu), (QStringList{"新增尺寸...", "-", "比例截图", "Logo 尺寸", "图标尺寸", "-", "我的尺寸"}));
    EXPECT_EQ(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 4) << "groups of an earlier opening kept";
  }
  EXPECT_EQ(titles(*group(menu, "比例截图")), (QStringList{"1:1", "4:3", "3:2", "16:9", "9:16", "21:9"}));
  EXPECT_EQ(titles(*group(menu, "Logo 尺寸")),
            (QStringList{"1200 x 630", "1024 x 512", "800 x 320", "512 x 256"}));
  EXPECT_EQ(titles(*group(menu, "图标尺寸")),
            (QStringList{"16 x 16", "32 x 32", "48 x 48", "64 x 64", "128 x 128", "256 x 256", "512 x 512"}));
  EXPECT_EQ(titles(*group(menu, "我的尺寸")), (QStringList{"640 x 480", "2 x 2"}));

  item(&menu, "新增尺寸...")->trigger();
  item(group(menu, "Logo 尺寸"), "512 x 256")->trigger();
  item(group(menu, "我的尺寸"), "2 x 2")->trigger();
  item(group(menu, "比例截图"), "9:16")->trigger();
  EXPECT_EQ(adds, 1);
  EXPECT_EQ(sizes, (std::vector<std::pair<double, double>>{{512, 256}, {2, 2}}));
  EXPECT_EQ(ratios, (std::vector<std::pair<int64_t, int64_t>>{{9, 16}}));

  // No stored sizes: no separator and no "我的尺寸"; only bad ones: an empty group.
  rebuildCustomSizeMenu(menu, {}, actions);
  EXPECT_EQ(titles(menu).last(), QStringLiteral("图标尺寸"));
  rebuildCustomSizeMenu(menu, {size(qint64(1), qint64(500))}, actions);
  ASSERT_NE(group(menu, "我的尺寸"), nullptr);
  EXPECT_TRUE(group(menu, "我的尺寸")->actions().isEmpty());
}

}  // namespace
}  // namespace custom_size_menu_test

}  // namespace vex::app
