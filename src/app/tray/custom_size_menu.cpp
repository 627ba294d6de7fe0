/*
 * Fills the tray's custom-size submenu from fixed tables and the user's stored sizes, and turns a
 * click into a call of a function the caller supplied. A rebuild removes the old content, then
 * adds items and groups through small helpers that set title and icon. Stored entries pass through
 * a filter first, so a malformed one gets no item. Click handlers hold their own copies of the
 * function and numbers, so they do not depend on the arguments after the rebuild returns.
 */
#include "app/tray/custom_size_menu.h"

#include "app/text/localized_text.h"
#include "app/tray/tray_icons.h"

#include <QAction>
#include <QMenu>
#include <QMetaType>
#include <QVariantMap>

#include <optional>

namespace vex::app {
namespace {

// Integer values only: a real or a text is not a size.
std::optional<int64_t> integerValue(const QVariant& value) {
  // Tests the stored type, because toLongLong() alone would also convert a text such as "300" or a
  // real such as 2.5.
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
      return value.toLongLong();
    default:
      return std::nullopt;
  }
}

QAction* addItem(QMenu& menu, const QString& title, const char* primary, const char* fallback) {
  QAction* action = menu.addAction(title);
  action->setIcon(menuItemSymbolIcon(QString::fromLatin1(primary), QString::fromLatin1(fallback)));
  return action;
}

QMenu* addGroup(QMenu& menu, const char* chineseTitle, const char* primary, const char* fallback) {
  QMenu* group = menu.addMenu(localizedText(QString::fromUtf8(chineseTitle)));
  group->menuAction()->setIcon(menuItemSymbolIcon(QString::fromLatin1(primary), QString::fromLatin1(fallback)));
  return group;
}

QString sizeTitle(int64_t width, int64_t height) { return QStringLiteral("%1 x %2").arg(width).arg(height); }

}  // namespace

std::vector<std::pair<int64_t, int64_t>> usableCustomSizePresets(const QVariantList& stored) {
  std::vector<std::pair<int64_t, int64_t>> sizes;
  for (const QVariant& entry : stored) {
    if (entry.metaType().id() != QMetaType::QVariantMap) continue;
    const QVariantMap map = entry.toMap();
    const auto w = integerValue(map.value(QStringLiteral("w")));
    const auto h = integerValue(map.value(QStringLiteral("h")));
    // A missing key yields an invalid QVariant, which integerValue() rejects like a wrong type. So
    // 300 x 1 is dropped and 2 x 2 stays; duplicates are kept and there is no upper limit.
    if (!w || !h || *w < 2 || *h < 2) continue;
    sizes.emplace_back(*w, *h);
  }
  return sizes;
}

void rebuildCustomSizeMenu(QMenu& submenu, const QVariantList& stored, const CustomSizeMenuActions& actions) {
  // Group menus belong to the submenu, not to its actions: clear() alone would keep them.
  for (QMenu* group : submenu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete group;
  submenu.clear();
  QAction* add = addItem(submenu, localizedText(QStringLiteral("新增尺寸...")), "aspectratio", "rectangle");
  // Copies the function, since `actions` is only borrowed for this call; an empty one makes the
  // click do nothing.
  QObject::connect(add, &QAction::triggered, &submenu, [f = actions.addCustomSizePreset] {
    if (f) f();
  });
  submenu.addSeparator();

  const auto sizeItem = [&actions](QMenu& menu, int64_t w, int64_t h, const char* primary, const char* fallback) {
    QAction* item = addItem(menu, sizeTitle(w, h), primary, fallback);
    // The menu is the connection's context, so deleting the group on the next rebuild also drops
    // this handler.
    QObject::connect(item, &QAction::triggered, &menu, [f = actions.startCustomSizeCapture, w, h] {
      if (f) f(double(w), double(h));
    });
  };

  QMenu* ratios = addGroup(submenu, "比例截图", "rectangle", "square");
  static constexpr std::pair<int64_t, int64_t> kRatios[] = {{1, 1}, {4, 3}, {3, 2}, {16, 9}, {9, 16}, {21, 9}};
  for (const auto& [rw, rh] : kRatios) {
    QAction* item = addItem(*ratios, QStringLiteral("%1:%2").arg(rw).arg(rh), "rectangle", "square");
    // The ratio is passed on as whole numbers, 16 and 9 for "16:9", not as a size in pixels.
    QObject::connect(item, &QAction::triggered, ratios, [f = actions.startRatioCapture, rw = rw, rh = rh] {
      if (f) f(rw, rh);
    });
  }

  QMenu* logos = addGroup(submenu, "Logo 尺寸", "textformat.size", "rectangle");
  static constexpr std::pair<int64_t, int64_t> kLogos[] = {{1200, 630}, {1024, 512}, {800, 320}, {512, 256}};
  for (const auto& [w, h] : kLogos) sizeItem(*logos, w, h, "rectangle", "square");

  QMenu* icons = addGroup(submenu, "图标尺寸", "app", "square");
  for (int64_t side : {16, 32, 48, 64, 128, 256, 512}) sizeItem(*icons, side, side, "app", "square");

  // With nothing stored, both the separator and the user's group are left out.
  if (stored.isEmpty()) return;
  submenu.addSeparator();
  QMenu* mine = addGroup(submenu, "我的尺寸", "bookmark", "rectangle");
  for (const auto& [w, h] : usableCustomSizePresets(stored)) sizeItem(*mine, w, h, "rectangle", "square");
}

}  // namespace vex::app
