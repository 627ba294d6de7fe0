/*
 * Builds the tray's custom-size menu from plain data and turns a click on an entry into a call to
 * one of the caller's hooks. rebuildCustomSizeMenu walks the fixed groups and then the stored
 * presets, which are first filtered into the same item type, and addItem puts each item on its
 * submenu. The item's ratio flag decides there which capture hook receives the two numbers. A
 * change in the presets shows only after the next rebuild.
 */
#include "app/custom_size_menu.h"

#include "app/localized_text.h"
#include "app/tray_icons.h"

#include <QAction>
#include <QMenu>
#include <QVariantMap>

namespace vex::app {

namespace {

// {1200, 630} becomes the title "1200 x 630" with ratio false, so a click asks for a fixed size.
std::vector<CustomSizeItem> sizes(std::initializer_list<std::pair<int64_t, int64_t>> list) {
  std::vector<CustomSizeItem> items;
  for (const auto& [w, h] : list) {
    items.push_back({QStringLiteral("%1 x %2").arg(w).arg(h), w, h, false});
  }
  return items;
}

// {16, 9} becomes "16:9" with ratio true: the two numbers are proportions, not lengths.
std::vector<CustomSizeItem> ratios(std::initializer_list<std::pair<int64_t, int64_t>> list) {
  std::vector<CustomSizeItem> items;
  for (const auto& [w, h] : list) items.push_back({QStringLiteral("%1:%2").arg(w).arg(h), w, h, true});
  return items;
}

// An integer stored as a number (an integral real counts, as in Foundation).
std::optional<int64_t> integerValue(const QVariant& value) {
  bool ok = false;
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
      return value.toLongLong(&ok);
    case QMetaType::Double: {
      const double d = value.toDouble();
      // The bounds lie just inside the int64_t range (about 9.22e18), because casting a double
      // beyond it is undefined. NaN fails the comparisons and gives nullopt too.
      if (d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
      return std::nullopt;
    }
    // Strings are refused even when they read as numbers, and so is the invalid QVariant that a
    // missing key yields.
    default:
      return std::nullopt;
  }
}

void addItem(QMenu& menu, const CustomSizeItem& item, const QString& symbol, const QString& fallback,
             const CustomSizeMenuHooks& hooks) {
  QAction* action = menu.addAction(menuItemSymbolIcon(symbol, fallback), item.title);
  const int64_t w = item.width, h = item.height;
  if (item.ratio) {
    // The lambda keeps its own copy of the hooks, so the caller's struct need not outlive the
    // call. With the menu as context, the connection ends when the menu is destroyed.
    QObject::connect(action, &QAction::triggered, &menu, [hooks, w, h] {
      if (hooks.startRatioCapture) hooks.startRatioCapture(w, h);
    });
  } else {
    QObject::connect(action, &QAction::triggered, &menu, [hooks, w, h] {
      if (hooks.startSizeCapture) hooks.startSizeCapture(double(w), double(h));
    });
  }
}

}  // namespace

const std::vector<CustomSizeGroup>& fixedCustomSizeGroups() {
  static const std::vector<CustomSizeGroup> groups = {
      {QStringLiteral("比例截图"), QStringLiteral("rectangle"), QStringLiteral("square"),
       ratios({{1, 1}, {4, 3}, {3, 2}, {16, 9}, {9, 16}, {21, 9}})},
      {QStringLiteral("Logo 尺寸"), QStringLiteral("textformat.size"), QStringLiteral("rectangle"),
       sizes({{1200, 630}, {1024, 512}, {800, 320}, {512, 256}})},
      {QStringLiteral("图标尺寸"), QStringLiteral("app"), QStringLiteral("square"),
       sizes({{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}, {512, 512}})},
  };
  return groups;
}

std::vector<CustomSizeItem> userCustomSizeItems(const QVariantList& presets) {
  std::vector<CustomSizeItem> items;
  for (const QVariant& preset : presets) {
    if (preset.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap map = preset.toMap();
    const auto w = integerValue(map.value(QStringLiteral("w")));
    const auto h = integerValue(map.value(QStringLiteral("h")));
    // Both sides must pass: 800 and 600 give "800 x 600", while 1 and 600 drop the preset.
    // Duplicates are kept.
    if (!w || !h || *w < 2 || *h < 2) continue;
    items.push_back({QStringLiteral("%1 x %2").arg(*w).arg(*h), *w, *h, false});
  }
  return items;
}

void rebuildCustomSizeMenu(QMenu& menu, const QVariantList& presets, const CustomSizeMenuHooks& hooks) {
  menu.clear();
  QAction* add = menu.addAction(menuItemSymbolIcon(QStringLiteral("aspectratio"), QStringLiteral("rectangle")),
                                localizedText(QStringLiteral("新增尺寸...")));
  QObject::connect(add, &QAction::triggered, &menu, [hooks] {
    if (hooks.addPreset) hooks.addPreset();
  });
  menu.addSeparator();
  for (const CustomSizeGroup& group : fixedCustomSizeGroups()) {
    QMenu* submenu = menu.addMenu(menuItemSymbolIcon(group.symbol, group.fallbackSymbol), localizedText(group.title));
    // One look at the first item is enough, since ratios() and sizes() each set the same flag on a
    // whole group.
    const bool ratio = !group.items.empty() && group.items.front().ratio;
    const QString symbol = ratio ? QStringLiteral("rectangle") : group.symbol == QLatin1String("app") ? QStringLiteral("app") : QStringLiteral("rectangle");
    const QString fallback = QStringLiteral("square");
    for (const CustomSizeItem& item : group.items) addItem(*submenu, item, symbol, fallback, hooks);
  }
  if (presets.isEmpty()) return;
  menu.addSeparator();
  QMenu* mine = menu.addMenu(menuItemSymbolIcon(QStringLiteral("bookmark"), QStringLiteral("rectangle")),
                             localizedText(QStringLiteral("我的尺寸")));
  for (const CustomSizeItem& item : userCustomSizeItems(presets)) {
    addItem(*mine, item, QStringLiteral("rectangle"), QStringLiteral("square"), hooks);
  }
}

}  // namespace vex::app
