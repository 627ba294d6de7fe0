#include "capture/output/capture_output_panel.h"

#include <QApplication>
#include <QDir>
#include "app/localized_text.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>

namespace vex::capture {

void presentPanelFrontmost(QWidget* panel) {
  if (panel == nullptr) return;
  panel->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  panel->adjustSize();
  if (QScreen* screen = panel->screen() ? panel->screen() : QGuiApplication::primaryScreen()) {
    QRect frame = panel->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    panel->move(frame.topLeft());
  }
  panel->show();
  panel->raise();
  panel->activateWindow();
}

std::optional<QString> runScreenshotSavePanel(const QString& proposedFileName, QWidget* parent) {
  QFileDialog panel(parent);
  panel.setOption(QFileDialog::DontUseNativeDialog, true);
  panel.setAcceptMode(QFileDialog::AcceptSave);
  panel.setFileMode(QFileDialog::AnyFile);
  panel.setNameFilter(QStringLiteral("PNG (*.png)"));
  panel.setDefaultSuffix(QStringLiteral("png"));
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
