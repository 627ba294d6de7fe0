#pragma once
// The update: the check against the maker's service, the pending manifest,
// the tray's version item and the notification, then the download, the
// checks of the package and the installation into the program's install tree.
// Everything here runs on the main thread.

#include "app/update/update_configuration.h"
#include "app/update/update_manifest.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;

namespace vex::platform {
class DesktopNotifications;
class UpdateHttpClient;
}  // namespace vex::platform

namespace vex::app {

struct UpdateHooks {
  QString installedVersion;  // empty: unknown ("0.0.0" is asked for)
  QString programPath;       // the running executable
  qint64 programPid = 0;     // the process the relaunch waits for
  // Shows a finished, not yet localised title and text; empty: a modal alert.
  std::function<void(const QString& title, const QString& text)> presentMessage;
  // The tray's version item, when the tray exists.
  std::function<QAction*()> versionItem;
  std::function<void()> quitApp;
  // Opens a folder for the user; empty: the desktop's default handler.
  std::function<void(const QString& folder)> openFolder;
  // The user's download folder; empty: the desktop's.
  std::function<QString()> downloadFolder;
};

class UpdateController : public QObject {
  Q_OBJECT

 public:
  explicit UpdateController(UpdateHooks hooks, QObject* parent = nullptr);
  ~UpdateController() override;

  // The check.
  void checkForUpdatesAutomatically(bool automatic);
  void checkForUpdatesFromMenu();
  // The service's answer to a check (`transportOk` false: no answer at all);
  // a check the user asked for says how it ended.
  void handleCheckAnswer(bool automatic, const QString& installedVersion, int status, bool transportOk,
                         const QByteArray& body, const QString& error);
  void finishUpdateCheck();
  void handleAvailableUpdate(const UpdateManifest& manifest);
  void presentUpdateMessage(const QString& title, const QString& text);
  void updateUpdateMenuItem();
  // With no update service the item says that the package manager updates
  // the program, and choosing it says so again.
  void updateUpdateMenuItem(QAction& item);
  void deliverUpdateAvailableNotificationForVersion(const QString& version);
  void dismissUpdateAvailableNotification();
  // A click on the notification ("default") or its action.
  void notificationResponse(const QString& action);

  bool updateCheckInProgress() const { return updateCheckInProgress_; }
  bool updateAvailable() const { return updateAvailable_; }
  void setUpdateAvailable(bool available) { updateAvailable_ = available; }
  const std::optional<UpdateManifest>& pendingUpdateManifest() const { return pendingUpdateManifest_; }

  // Download and installation.
  void downloadAndStartUpdate(const UpdateManifest& manifest);
  void cancelUpdateDownload();
  void showUpdateProgressForVersion(const QString& version);
  void updateUpdateProgressReceived(qint64 received, qint64 expected);
  void setUpdateProgressStage(const QString& text);
  void closeUpdateProgress();
  bool downloadRunning() const { return downloadId_ != 0; }
  QWidget* updateProgressPanel() const;
  QString updateProgressLabelText() const;

 signals:
  // A message was shown (after presentMessage returned); for observers.
  void updateMessagePresented(const QString& title, const QString& text);

 private:
  void downloadFinished(const UpdateManifest& manifest, const QString& folder, bool ok, int status, bool cancelled,
                        bool tooLarge, const QString& error, const QString& file, const QString& sha256);
  void installDownloadedPackage(const UpdateManifest& manifest, const QString& folder, const QString& file);
  void keepPackageForManualInstall(const QString& folder, const QString& file);
  platform::UpdateHttpClient& http();
  QString currentVersionText() const;

  UpdateHooks hooks_;
  UpdateConfiguration configuration_;
  std::unique_ptr<platform::UpdateHttpClient> http_;
  platform::DesktopNotifications* notifications_ = nullptr;
  bool updateCheckInProgress_ = false;
  bool updateAvailable_ = false;
  std::optional<UpdateManifest> pendingUpdateManifest_;
  int downloadId_ = 0;
  QString downloadFolder_;
  QPointer<QWidget> updateProgressPanel_;
  QPointer<QLabel> updateProgressLabel_;
  QPointer<QProgressBar> updateProgressIndicator_;
  QPointer<QTimer> progressTimer_;
};

}  // namespace vex::app
