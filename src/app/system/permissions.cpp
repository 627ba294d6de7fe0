#include "app/system/permissions.h"

#include "app/text/localized_text.h"
#include "platform/desktop/accessibility_status.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>
#include <QThread>

#include <cmath>

namespace vex::app {

bool hasScreenCapturePermission() { return true; }

// Kept by the status monitor and updated when the bus announces a change:
// asked at every capture and tray opening, it never waits for the bus there.
// The main thread never waits for the first read either (false until it
// answers; the monitor's enabledChanged follows); other threads may.
bool hasAccessibilityPermission() {
  auto& monitor = vex::platform::AccessibilityStatusMonitor::shared();
  const QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) return monitor.isEnabledNow();
  return monitor.isEnabled();
}

QLabel* permissionDescriptionLabelWithText(const QString& chineseText, const QRect& frame, QWidget* parent) {
  auto* label = new QLabel(localizedText(chineseText), parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont font = label->font();
  font.setPixelSize(12);
  label->setFont(font);
  // The secondary label colour: the text colour at reduced strength.
  QPalette palette = label->palette();
  QColor secondary = palette.color(QPalette::Active, QPalette::WindowText);
  secondary.setAlphaF(0.55);
  palette.setColor(QPalette::WindowText, secondary);
  label->setPalette(palette);
  // At most two lines: anything longer is cut below the second line.
  label->setMaximumHeight(int(std::ceil(QFontMetricsF(font).lineSpacing() * 2)));
  label->setGeometry(frame);
  return label;
}

}  // namespace vex::app
