#include "app/alert_titles.h"

#include "app/text/path_line_breaks.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QSpacerItem>

#include <algorithm>
#include <cmath>

namespace vex::app {

namespace {

// Room a title bar takes besides the title: the window menu and the three
// buttons of the usual themes, and the margins around them.
constexpr int kTitleBarRoom = 150;

class AlertTitleWidth final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
      if (auto* alert = qobject_cast<QMessageBox*>(watched)) return copyTexts(*alert);
    // Before the box's own show handling, which sizes it from its layout.
    if (event->type() == QEvent::Show) {
      if (auto* alert = qobject_cast<QMessageBox*>(watched)) {
        // The texts first: setting a detail can lay the box out anew,
        // which would drop the title's room.
        breakPathsBetweenParts(*alert);
        widen(*alert);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Ctrl+C copies the alert's title and texts (Qt's boxes do so on Windows
  // only), as the user reads them: without the word joiners that keep a
  // path's names whole, which a path pasted into a shell would carry inside
  // its names.
  static bool copyTexts(const QMessageBox& alert) {
    QStringList lines;
    for (const QString& text : {alert.windowTitle(), alert.text(), alert.informativeText()})
      if (!text.isEmpty() && (lines.isEmpty() || lines.back() != text)) lines << withoutWordJoiners(text);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    return true;
  }

  // A path in the text or the detail wraps after a '/', never inside a name.
  static void breakPathsBetweenParts(QMessageBox& alert) {
    const QString text = pathsBreakingOnlyBetweenParts(alert.text());
    if (text != alert.text()) alert.setText(text);
    const QString detail = pathsBreakingOnlyBetweenParts(alert.informativeText());
    if (detail != alert.informativeText()) alert.setInformativeText(detail);
  }

  static void widen(QMessageBox& alert) {
    auto* grid = qobject_cast<QGridLayout*>(alert.layout());
    if (!grid || alert.property("vexTitleRoom").toBool()) return;
    alert.setProperty("vexTitleRoom", true);
    const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
    const int width = alertWidthForTitle(alert) - margins;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
};

}  // namespace

int alertWidthForTitle(QMessageBox& alert) {
  const QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  QFont bold = titleFont;
  bold.setBold(true);
  return int(std::ceil(QFontMetrics(bold).horizontalAdvance(alert.windowTitle()))) + kTitleBarRoom;
}

void keepAlertsWideEnoughForTheirTitles(QApplication& application) {
  application.installEventFilter(new AlertTitleWidth(&application));
}

int alertDetailRoom(const QScreen* screen) {
  const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
  // The message box's own bound, less its icon and margins.
  const int boxWidth = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
  return std::max(boxWidth - 200, 120);
}

QString pathPartsElidedInTheMiddle(const QString& lines, const QFontMetricsF& metrics, double width) {
  QStringList shown = lines.split(QLatin1Char('\n'));
  for (QString& line : shown) {
    QStringList parts = line.split(QLatin1Char('/'));
    for (QString& part : parts)
      if (metrics.horizontalAdvance(part) > width) part = metrics.elidedText(part, Qt::ElideMiddle, width);
    line = parts.join(QLatin1Char('/'));
  }
  return shown.join(QLatin1Char('\n'));
}

}  // namespace vex::app
