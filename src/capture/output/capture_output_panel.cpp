#include "capture/output/capture_output_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

#include "app/screen_areas.h"
#include "app/text/localized_text.h"

namespace vex::capture {

namespace {

// How much wider the folder box of a file dialog must be to show its folder's
// path whole (the box cuts it in the middle where it is too narrow): its text
// and icon beside the box's arrow and margins. 0 where it fits, or for a
// panel that has no folder box.
int folderPathShortfall(QWidget& panel) {
  auto* box = panel.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
  if (!box || box->currentText().isEmpty()) return 0;
  // Laid out at its present size (a hidden panel's children have no place yet).
  if (panel.layout()) panel.layout()->setGeometry(panel.rect());
  QStyleOptionComboBox option;
  option.initFrom(box);
  option.editable = box->isEditable();
  const QRect room = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
  const int needed = box->fontMetrics().horizontalAdvance(box->currentText()) + box->iconSize().width() + 4;
  return std::max(0, needed - room.width());
}

// The panel's place on the monitors' areas: the folder's path whole where the
// monitor is wide enough, the whole panel on a monitor that holds it.
void placePanel(QWidget& panel) {
  const QSize size = panel.size() + QSize(folderPathShortfall(panel), 0);
  const app::ScreenArea place = app::windowOpening(size.width(), size.height(), app::screenAreas());
  // A monitor lower or narrower than the panel's least size still shows it whole.
  panel.setMinimumSize(panel.minimumSize().boundedTo(QSize(place.width, place.height)));
  app::moveWindowToPlace(panel, place);
}

// A folder whose path is longer than the box shows widens the panel, as far
// as its monitor leaves room, keeping it on that monitor.
void widenForFolderPath(QWidget& panel) {
  const int shortfall = folderPathShortfall(panel);
  QScreen* monitor = panel.screen();
  if (shortfall <= 0 || !monitor) return;
  const QRect area = monitor->availableGeometry();
  const int width = std::min(panel.width() + shortfall, area.width() - 2 * app::kWindowFrameSideRoom);
  if (width <= panel.width()) return;
  const int x = std::clamp(panel.x(), area.left() + app::kWindowFrameSideRoom,
                           std::max(area.left() + app::kWindowFrameSideRoom, area.right() + 1 - app::kWindowFrameSideRoom - width));
  panel.resize(width, panel.height());
  panel.move(x, panel.y());
}

}  // namespace

void presentPanelFrontmost(QWidget* panel) {
  if (panel == nullptr) return;
  panel->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  panel->adjustSize();
  placePanel(*panel);
  if (auto* dialog = qobject_cast<QFileDialog*>(panel))
    // Once the box shows the new folder.
    QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [dialog] { widenForFolderPath(*dialog); },
                     Qt::QueuedConnection);
  panel->show();
  panel->raise();
  panel->activateWindow();
}

namespace {

// Puts ".png" on the typed name before the panel accepts it, so the panel's
// own replace confirmation asks about the file that is really written.
class PngSavePanel final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !files.first().isEmpty()) {
      const QString png = pngFileNameForTypedName(files.first());
      if (png != files.first()) selectFile(png);
    }
    QFileDialog::accept();
  }
};

}  // namespace

QString pngFileNameForTypedName(const QString& typed) {
  if (typed.isEmpty() || typed.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) return typed;
  return typed + QStringLiteral(".png");
}

std::optional<QString> runScreenshotSavePanel(const QString& proposedFileName, QWidget* parent) {
  PngSavePanel panel(parent);
  panel.setOption(QFileDialog::DontUseNativeDialog, true);
  panel.setAcceptMode(QFileDialog::AcceptSave);
  panel.setFileMode(QFileDialog::AnyFile);
  panel.setNameFilter(QStringLiteral("PNG (*.png)"));
  panel.setDefaultSuffix(QStringLiteral("png"));
  QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  panel.setDirectory(folder);
  panel.selectFile(proposedFileName);
  // Modal from its first show (exec() after a show would leave it modeless):
  // the program knows a dialog is running and holds back what must wait for it.
  panel.setWindowModality(Qt::ApplicationModal);
  presentPanelFrontmost(&panel);
  if (panel.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = panel.selectedFiles();
  if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
  return pngFileNameForTypedName(files.first());
}

std::optional<QString> runGifSavePanel(const QString& proposedFileName, QWidget* parent) {
  QFileDialog panel(parent);
  panel.setOption(QFileDialog::DontUseNativeDialog, true);
  panel.setAcceptMode(QFileDialog::AcceptSave);
  panel.setFileMode(QFileDialog::AnyFile);
  panel.setNameFilter(app::localizedText(QStringLiteral("GIF 动图 (*.gif)")));
  panel.setDefaultSuffix(QStringLiteral("gif"));
  QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  panel.setDirectory(folder);
  panel.selectFile(proposedFileName);
  presentPanelFrontmost(&panel);
  if (panel.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = panel.selectedFiles();
  if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
  return files.first();
}

}  // namespace vex::capture
