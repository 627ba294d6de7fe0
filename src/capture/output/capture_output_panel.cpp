#include "capture/output/capture_output_panel.h"

#include <QApplication>
#include <QDir>
#include "app/text/localized_text.h"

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
