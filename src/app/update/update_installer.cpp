/*
 * Carries an accepted manifest through download, digest check and installation.
 * downloadAndStartUpdate starts the transfer, whose callback enters downloadFinished; a matching
 * digest leads to installDownloadedPackage, which does the slow work on a pool thread and returns
 * to the main thread with an InstallOutcome. A nonzero downloadId_ marks the whole run, not just
 * the transfer, and closeUpdateProgress ends it by resetting the shared state. The temporary
 * folder is handed from step to step, and the step that ends the run deletes it.
 */
#include "app/update/update_controller.h"

#include "app/text/localized_text.h"
#include "app/text/text_format.h"
#include "app/update/update_installation.h"
#include "platform/desktop/update_http.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace vex::app {

namespace {

constexpr qint64 kPackageMaxBytes = 512LL * 1024 * 1024;
constexpr int kDownloadTimeoutMs = 60000;

// What the work off the main thread found.
struct InstallOutcome {
  // Installed leads to quitting, KeepForManualInstall to a copy in the download folder, and the
  // other two to a message. Only Failed carries an error text.
  enum Kind { Installed, KeepForManualInstall, VersionMismatch, Failed } kind = Failed;
  QString error;
};

}  // namespace

void UpdateController::downloadAndStartUpdate(const UpdateManifest& manifest) {
  // downloadId_ stays set during the digest check and the installation too, so a second request is
  // ignored until closeUpdateProgress clears it.
  if (downloadId_ != 0) return;
  // The trust tests are repeated right before the URL is used, because the manifest comes in from
  // the caller. Nothing has been created yet, so a refusal needs no clean-up.
  if (!recheckUpdateManifest(manifest, configuration_.trust)) {
    presentUpdateMessage(QStringLiteral("更新清单不安全"), QStringLiteral("下载地址或 SHA-256 校验值无效，已拒绝更新。"));
    return;
  }
  const QString folder = makeUpdateWorkFolder();
  if (folder.isEmpty()) {
    presentUpdateMessage(QStringLiteral("无法准备更新"), QStringLiteral("临时文件移动失败。"));
    return;
  }
  // From here until closeUpdateProgress the update counts as a check in progress. The flags are
  // set before the menu item is refreshed, so that it can show the new state.
  updateAvailable_ = false;
  updateCheckInProgress_ = true;
  updateUpdateMenuItem();
  showUpdateProgressForVersion(manifest.version);

  const QString file =
      folder + QLatin1Char('/') + updateDownloadFileName(manifest.url, QUuid::createUuid().toString(QUuid::WithoutBraces));
  QPointer<UpdateController> self(this);
  downloadFolder_ = folder;
  downloadId_ = http().download(
      manifest.url, file, kDownloadTimeoutMs, kPackageMaxBytes, nullptr,
      [self, manifest, folder](platform::DownloadResult r) {
        // If the controller is gone, nobody else knows the folder, so the callback deletes it.
        // This is why the folder is captured by value and not read from the member.
        if (!self) {
          removeFolderTree(folder);
          return;
        }
        self->downloadFinished(manifest, folder, r.transportOk, r.status, r.cancelled, r.tooLarge,
                               r.errorDescription, r.filePath, r.sha256Hex);
      });
  auto* timer = new QTimer(this);
  timer->setInterval(100);
  // The timer keeps its own copy of the id, so a late tick asks about this download even after
  // downloadId_ has been reset.
  const int id = downloadId_;
  auto tick = [this, id] {
    // An expected size of -1 stands for unknown, which the panel shows as a busy bar.
    std::int64_t received = 0, expected = -1;
    if (http().downloadProgress(id, &received, &expected)) updateUpdateProgressReceived(received, expected);
  };
  connect(timer, &QTimer::timeout, this, tick);
  timer->start();
  progressTimer_ = timer;
  tick();
}

void UpdateController::downloadFinished(const UpdateManifest& manifest, const QString& folder, bool ok, int status,
                                        bool cancelled, bool tooLarge, const QString& error, const QString& file,
                                        const QString& sha256) {
  // Polling ends before the stage texts appear; another tick would overwrite them with the
  // download text.
  if (progressTimer_) progressTimer_->deleteLater();
  // Shared ending for each failure: the folder goes, the state is reset, then the message is
  // shown. An empty title means no message.
  auto fail = [this, folder](const QString& title, const QString& text) {
    removeFolderTree(folder);
    closeUpdateProgress();
    if (!title.isEmpty()) presentUpdateMessage(title, text);
  };
  // Cancelling is the user's own choice and ends silently. It is tested before the transport
  // result, so that it is not reported as a failed download.
  if (cancelled) return fail({}, {});
  if (tooLarge) return fail(QStringLiteral("更新下载失败"), QStringLiteral("安装包超过 512 MB 安全上限，已停止下载。"));
  if (!ok || status != 200 || file.isEmpty()) {
    return fail(QStringLiteral("更新下载失败"), error.isEmpty() ? QStringLiteral("服务器未返回有效安装包。") : error);
  }
  setUpdateProgressStage(QStringLiteral("正在校验安装包…"));
  // The manifest keeps the digest as it was sent, so upper-case digits must match as well. An
  // empty digest is refused explicitly.
  if (sha256.isEmpty() || sha256.compare(manifest.sha256, Qt::CaseInsensitive) != 0) {
    return fail(QStringLiteral("更新校验失败"), QStringLiteral("安装包 SHA-256 与服务器清单不一致，已拒绝打开。"));
  }
  installDownloadedPackage(manifest, folder, file);
}

// Splits the work: paths and pid are read here on the main thread, the worker gets copies, and the
// watcher's finished handler brings the outcome back to the main thread, where widgets may be
// touched.
void UpdateController::installDownloadedPackage(const UpdateManifest& manifest, const QString& folder,
                                                const QString& file) {
  setUpdateProgressStage(QStringLiteral("校验完成，正在安装更新…"));
  const std::optional<QString> tree = installTreeForProgram(hooks_.programPath);
  const qint64 pid = hooks_.programPid;
  const QString version = manifest.version;
  auto* watcher = new QFutureWatcher<InstallOutcome>(this);
  connect(watcher, &QFutureWatcher<InstallOutcome>::finished, this, [this, watcher, folder, file] {
    watcher->deleteLater();
    const InstallOutcome outcome = watcher->result();
    switch (outcome.kind) {
      case InstallOutcome::Installed:
        // The folder can go because swapInstallTree installed a copy of the unpacked tree.
        // Quitting is needed next: the relaunch helper waits for this process to end.
        removeFolderTree(folder);
        if (hooks_.quitApp) hooks_.quitApp();
        return;
      case InstallOutcome::KeepForManualInstall:
        keepPackageForManualInstall(folder, file);
        return;
      case InstallOutcome::VersionMismatch:
        removeFolderTree(folder);
        closeUpdateProgress();
        presentUpdateMessage(QStringLiteral("更新校验失败"), QStringLiteral("更新包校验失败：版本不符。"));
        return;
      case InstallOutcome::Failed:
        removeFolderTree(folder);
        closeUpdateProgress();
        presentUpdateMessage(QStringLiteral("无法启动更新"), outcome.error);
        return;
    }
  });
  // The lambda must not capture this: it runs on a pool thread, and the controller may be
  // destroyed meanwhile.
  watcher->setFuture(QtConcurrent::run([tree, pid, version, folder, file]() -> InstallOutcome {
    QString unpacked;
    const UnpackResult unpack = unpackAndCheckPackage(file, folder + QStringLiteral("/unpacked"), version, &unpacked);
    if (unpack == UnpackResult::UnpackFailed) return {InstallOutcome::Failed, QStringLiteral("无法解开更新包。")};
    if (unpack == UnpackResult::VersionMismatch) return {InstallOutcome::VersionMismatch, {}};
    // Tested only after unpacking, so that a package handed over for manual installation has
    // passed the version check too. An empty tree means the program does not run from a folder of
    // its own.
    if (!tree || !isWritableInstallTree(*tree)) return {InstallOutcome::KeepForManualInstall, {}};
    const SwapResult swap = swapInstallTree(unpacked, *tree);
    if (!swap.ok) return {InstallOutcome::Failed, swap.error};
    if (!startRelaunchHelper(*tree, pid, swap.backupTree)) {
      return {InstallOutcome::Failed, QStringLiteral("更新已安装，但无法自动重新启动。")};
    }
    return {InstallOutcome::Installed, {}};
  }));
}

// The downloaded file is named by a UUID of 36 characters, a dash and the published name, so
// mid(37) leaves the published name. A change to updateDownloadFileName's prefix must change this
// number too.
void UpdateController::keepPackageForManualInstall(const QString& folder, const QString& file) {
  QString downloads = hooks_.downloadFolder ? hooks_.downloadFolder()
                                            : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // The name as published, without the download's unique prefix.
  const QString published = QFileInfo(file).fileName().mid(37);
  const QString kept = downloads.isEmpty() ? QString() : keepPackageCopy(file, downloads, published);
  // Only after the copy, since the package lies inside this folder.
  removeFolderTree(folder);
  closeUpdateProgress();
  if (kept.isEmpty()) {
    presentUpdateMessage(QStringLiteral("无法准备更新"), QStringLiteral("临时文件移动失败。"));
    return;
  }
  if (hooks_.openFolder) {
    hooks_.openFolder(downloads);
  } else {
    QDesktopServices::openUrl(QUrl::fromLocalFile(downloads));
  }
  presentUpdateMessage(QStringLiteral("需要确认覆盖安装"),
                       QStringLiteral("无法写入安装目录，安装包已保存到下载文件夹，请手动安装。"));
}

// Only asks the client to stop. The folder and the state are cleaned up in downloadFinished, when
// the result arrives marked as cancelled.
void UpdateController::cancelUpdateDownload() {
  if (downloadId_ != 0) http().cancelDownload(downloadId_);
}

void UpdateController::showUpdateProgressForVersion(const QString& version) {
  if (updateProgressPanel_) {
    updateProgressPanel_->raise();
    return;
  }
  auto* panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
  panel->setAttribute(Qt::WA_ShowWithoutActivating);
  // Closing the window deletes it with its children, and the QPointer members become null. The
  // download goes on; later progress calls find null pointers and do nothing.
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowTitle(localizedText(QStringLiteral("Vexmora 更新")));
  panel->setFixedSize(360, 140);
  auto* label = new QLabel(panel);
  label->setGeometry(20, 22, 320, 22);
  label->setText(formatText(localizedText(QStringLiteral("正在下载版本 %@…")), {version}));
  auto* bar = new QProgressBar(panel);
  bar->setGeometry(20, 58, 320, 16);
  // A range of 0 to 0 makes the bar a busy indicator until a size is known.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  auto* cancel = new QPushButton(localizedText(QStringLiteral("取消")), panel);
  cancel->setGeometry(260, 92, 80, 28);
  connect(cancel, &QPushButton::clicked, this, &UpdateController::cancelUpdateDownload);
  panel->show();
  updateProgressPanel_ = panel;
  updateProgressLabel_ = label;
  updateProgressIndicator_ = bar;
}

void UpdateController::updateUpdateProgressReceived(qint64 received, qint64 expected) {
  if (!updateProgressIndicator_) return;
  // The extra 1 keeps the maximum above zero for sizes under 1024 bytes, where 0 to 0 would mean
  // busy. A package of 104857600 bytes gets the range 0 to 102401 and ends at 102400;
  // setUpdateProgressStage fills the last step.
  if (expected >= 1) {
    // The bar works in kilobytes so that a large package fits its int range.
    updateProgressIndicator_->setRange(0, static_cast<int>(expected / 1024 + 1));
    updateProgressIndicator_->setValue(static_cast<int>(received / 1024));
  } else {
    updateProgressIndicator_->setRange(0, 0);
  }
  if (updateProgressLabel_) updateProgressLabel_->setText(updateProgressText(received, expected));
}

void UpdateController::setUpdateProgressStage(const QString& text) {
  if (!updateProgressPanel_) return;
  // A maximum of 0 means the size was never known, and the bar stays busy.
  if (updateProgressIndicator_ && updateProgressIndicator_->maximum() > 0) {
    updateProgressIndicator_->setValue(updateProgressIndicator_->maximum());
  }
  if (updateProgressLabel_) updateProgressLabel_->setText(text);
}

// Ends a run and also works when the panel is already gone. Clearing downloadId_ allows the next
// download, so failure paths call this before they show their message. The menu item comes last
// because it reflects the flags reset above.
void UpdateController::closeUpdateProgress() {
  if (updateProgressPanel_) updateProgressPanel_->close();
  updateProgressPanel_ = nullptr;
  updateProgressLabel_ = nullptr;
  updateProgressIndicator_ = nullptr;
  if (progressTimer_) progressTimer_->deleteLater();
  downloadId_ = 0;
  downloadFolder_.clear();
  updateCheckInProgress_ = false;
  updateUpdateMenuItem();
}

QWidget* UpdateController::updateProgressPanel() const { return updateProgressPanel_; }

QString UpdateController::updateProgressLabelText() const {
  return updateProgressLabel_ ? updateProgressLabel_->text() : QString();
}

}  // namespace vex::app
