#include "capture/output/capture_output_panel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/placement/window_placement_dialogs.h"
#include "app/text/localized_text.h"

namespace vex::capture {

void presentPanelFrontmost(QWidget* panel) {
  if (panel == nullptr) return;
  panel->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  panel->adjustSize();
  // Before it maps: whole on one monitor, its folder's path whole.
  app::placeDialogWholeOnOneMonitor(*panel);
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

namespace {

// Sets `panel` up to save a file of `nameFilter` (`suffix` added to a name
// typed without one) in the pictures folder under the proposed name, shows it
// and waits for the user's answer.
std::optional<QString> runPanel(QFileDialog& panel, const QString& proposedFileName, const QString& nameFilter,
                                const QString& suffix) {
  panel.setOption(QFileDialog::DontUseNativeDialog, true);
  panel.setAcceptMode(QFileDialog::AcceptSave);
  panel.setFileMode(QFileDialog::AnyFile);
  panel.setNameFilter(nameFilter);
  panel.setDefaultSuffix(suffix);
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

}  // namespace

std::optional<QString> runScreenshotSavePanel(const QString& proposedFileName, QWidget* parent) {
  PngSavePanel panel(parent);
  // Modal from its first show (exec() after a show would leave it modeless):
  // the program knows a dialog is running and holds back what must wait for it.
  panel.setWindowModality(Qt::ApplicationModal);
  const std::optional<QString> path = runPanel(panel, proposedFileName, QStringLiteral("PNG (*.png)"), QStringLiteral("png"));
  if (!path) return std::nullopt;
  return pngFileNameForTypedName(*path);
}

std::optional<QString> runGifSavePanel(const QString& proposedFileName, QWidget* parent) {
  QFileDialog panel(parent);
  return runPanel(panel, proposedFileName, app::localizedText(QStringLiteral("GIF 动图 (*.gif)")), QStringLiteral("gif"));
}

std::optional<QString> runSavePanel(const QString& proposedFileName, const QString& nameFilter, const QString& suffix,
                                    QWidget* parent) {
  QFileDialog panel(parent);
  panel.setWindowModality(Qt::ApplicationModal);
  return runPanel(panel, proposedFileName, nameFilter, suffix);
}

}  // namespace vex::capture
