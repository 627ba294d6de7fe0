/*
 * Paints the tray's own icon at a set of fixed sizes and gives menu items icons that are worked
 * out on demand. A menu icon wraps an engine holding two symbol names; the first question that
 * needs the icon tries the theme name of the primary, then of the fallback, and draws an outline
 * when the theme has neither. The result sits in state that clones of the engine share, so later
 * questions go straight to it.
 */
#include "app/tray/tray_icons.h"

#include "app/tray/program_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <memory>
#include <optional>
#include <utility>

namespace vex::app {

namespace {

QPixmap drawTrayIcon(int size) {
  QPixmap pixmap(size, size);
  // A new QPixmap starts with undefined pixels; without the fill, whatever the painter leaves
  // untouched could show as garbage.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  paintProgramIcon(p, size);
  return pixmap;
}

// Simple outlines, one per family of symbols, in the menu's text colour.
QPixmap drawSymbol(const QString& family, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Puts the shapes below on a 16 by 16 grid whatever the size: at 32 the factor is 2, so the
  // square from 3 to 13 spans 6 to 26 and the 1.4 pen becomes 2.8 wide.
  p.scale(size / 16.0, size / 16.0);
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  if (family == QLatin1String("square")) {
    p.drawRect(QRectF(3, 3, 10, 10));
  } else if (family == QLatin1String("rectangle")) {
    p.drawRect(QRectF(2, 4, 12, 8));
  } else if (family == QLatin1String("pin")) {
    p.drawEllipse(QPointF(8, 5.5), 3.5, 3.5);
    p.drawLine(QPointF(8, 9), QPointF(8, 15));
  } else if (family == QLatin1String("clock")) {
    p.drawEllipse(QPointF(8, 8), 6, 6);
    p.drawPolyline(QPolygonF({{8, 4.5}, {8, 8}, {10.5, 9.5}}));
  } else if (family == QLatin1String("ruler")) {
    p.drawRect(QRectF(1.5, 5, 13, 6));
    for (double x : {4.5, 7.5, 10.5}) p.drawLine(QPointF(x, 5), QPointF(x, 8));
  } else if (family == QLatin1String("folder")) {
    p.drawPolygon(QPolygonF({{1.5, 4}, {6, 4}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 13}, {1.5, 13}}));
  } else if (family == QLatin1String("trash")) {
    p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
    p.drawPolygon(QPolygonF({{4, 4}, {12, 4}, {11, 14}, {5, 14}}));
  } else if (family == QLatin1String("power")) {
    // Angles are in sixteenths of a degree, counterclockwise from three o'clock: from 120 a span
    // of 300 ends at 420, that is 60, which leaves a gap at the top for the vertical line.
    p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 7.5));
  } else if (family == QLatin1String("pencil")) {
    p.drawLine(QPointF(3, 13), QPointF(12.5, 3.5));
    p.drawLine(QPointF(3, 13), QPointF(2.5, 13.5));
  } else {
    p.drawEllipse(QPointF(8, 8), 6, 6);
  }
  return pixmap;
}

QString familyOf(const QString& symbol) {
  static const std::pair<const char*, const char*> kFamilies[] = {
      {"square", "square"},     {"hexagon", "square"},       {"rectangle", "rectangle"},
      {"aspectratio", "rectangle"}, {"photo", "rectangle"}, {"viewfinder", "square"},
      {"crop", "square"},       {"pin", "pin"},             {"timer", "clock"},
      {"clock", "clock"},       {"ruler", "ruler"},         {"lines.measurement", "ruler"},
      {"angle", "ruler"},       {"folder", "folder"},       {"trash", "trash"},
      {"power", "power"},       {"pencil", "pencil"},       {"scribble", "pencil"},
  };
  // The first matching prefix wins, so "pin.fill" gives "pin" and "scribble.variable" gives
  // "pencil". A new row that extends an existing prefix has to stand before it.
  for (const auto& [prefix, family] : kFamilies) {
    if (symbol.startsWith(QLatin1String(prefix))) return QString::fromLatin1(family);
  }
  return QStringLiteral("circle");
}

}  // namespace

QIcon trayIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(drawTrayIcon(size));
  return icon;
}

QString freedesktopIconNameForSymbol(const QString& symbol) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"crop", "transform-crop"},
      {"viewfinder", "camera-photo"},
      {"photo", "image-x-generic"},
      {"timer", "chronometer"},
      {"clock", "appointment-soon"},
      {"clock.arrow.circlepath", "document-open-recent"},
      {"folder", "folder"},
      {"trash", "user-trash"},
      {"gearshape", "preferences-system"},
      {"gear", "preferences-system"},
      {"info.circle", "help-about"},
      {"questionmark.circle", "help-contents"},
      {"power", "application-exit"},
      {"xmark.circle", "window-close"},
      {"pencil", "document-edit"},
      {"square", "draw-rectangle"},
      {"ruler", "measure"},
  };
  // Whole names are compared here, unlike in familyOf: "clock" and "clock.arrow.circlepath" get
  // different icons, and "pin.fill" gets none.
  for (const auto& [name, icon] : kNames) {
    if (symbol == QLatin1String(name)) return QString::fromLatin1(icon);
  }
  return QString();
}

namespace {

QIcon resolveSymbolIcon(const QString& primary, const QString& fallback) {
  // A symbol counts only if it has a freedesktop name and the theme has that icon. "hexagon" has
  // no name, so with "square" as fallback the theme is asked for "draw-rectangle".
  for (const QString& symbol : {primary, fallback}) {
    const QString name = freedesktopIconNameForSymbol(symbol);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  }
  QIcon icon;
  // The fallback picks the outline only when the primary is empty; "gearshape" with any fallback
  // is drawn as a circle.
  const QString family = familyOf(primary.isEmpty() ? fallback : primary);
  for (int size : {16, 32}) icon.addPixmap(drawSymbol(family, size));
  return icon;
}

// A menu item's symbol, looked up in the icon theme (or drawn) the first time
// the menu asks for it: most menus are built at launch and many never open,
// and each theme look-up walks the theme's folders. Every question goes to the
// icon it stands for, so a shown menu looks the same either way.
class SymbolIconEngine final : public QIconEngine {
 public:
  SymbolIconEngine(QString primary, QString fallback)
      : symbol_(std::make_shared<Symbol>(Symbol{std::move(primary), std::move(fallback), std::nullopt})) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, 1.0, mode, state);
  }
  // For 32 by 32 at scale 2 the icon is asked for 16 by 16 at ratio 2. A scale of zero or less
  // cannot be divided by and takes the plain path.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // `size` is in device pixels here; the icon is asked in its own units.
    return scale > 0 ? icon().pixmap(size / scale, scale, mode, state) : pixmap(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  QString iconName() override { return icon().name(); }
  // Never null: the drawn symbol stands in when the theme has none.
  bool isNull() override { return false; }
  // The implicit copy constructor copies the shared pointer, not the Symbol, so a clone sees an
  // icon resolved through the original and the other way round.
  QIconEngine* clone() const override { return new SymbolIconEngine(*this); }

 private:
  struct Symbol {
    QString primary;
    QString fallback;
    std::optional<QIcon> icon;
  };

  QIcon& icon() {
    // An empty optional means not asked yet. The choice between theme and drawing then stands as
    // long as the shared state lives; no lock guards it, so the copies belong on one thread.
    if (!symbol_->icon) symbol_->icon = resolveSymbolIcon(symbol_->primary, symbol_->fallback);
    return *symbol_->icon;
  }

  // Shared by the copies Qt makes, so the look-up happens once.
  std::shared_ptr<Symbol> symbol_;
};

}  // namespace

QIcon menuItemSymbolIcon(const QString& primary, const QString& fallback) {
  // QIcon takes ownership of the engine, so nothing here deletes it.
  return QIcon(new SymbolIconEngine(primary, fallback));
}

}  // namespace vex::app
