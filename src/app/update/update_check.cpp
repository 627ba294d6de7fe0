/*
 * Runs an update check from request to outcome: it asks the service, sorts the answer by
 * transport, status and content, and for an accepted manifest marks the version item and posts a
 * notification. updateCheckInProgress_ admits one check at a time. pendingUpdateManifest_ holds
 * the accepted manifest until the menu or the notification takes it and starts the download,
 * whichever comes first. A manual check reports failures and "up to date" in a message; an
 * automatic one stays silent on screen unless there is an update.
 */
#include "app/update/update_controller.h"

#include "app/text/localized_text.h"
#include "app/text/text_format.h"
#include "platform/base/system_log.h"
#include "platform/base/user_folders.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/update_http.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>

namespace vex::app {

namespace {

constexpr int kCheckTimeoutMs = 15000;
constexpr qint64 kManifestMaxBytes = 1 << 20;

// Posting, withdrawing and matching a reply all build their names here, so the strings agree.
QString bundleName(const char* suffix) { return QString::fromLatin1(platform::kBundleIdentifier) + suffix; }

}  // namespace

UpdateController::UpdateController(UpdateHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {
  notifications_ = new platform::DesktopNotifications(QStringLiteral("Vexmora"), this);
  notifications_->onAction = [this](const QString& tag, const QString& action) {
    // Replies to notifications with another tag are ignored.
    if (tag == bundleName(".update-available")) notificationResponse(action);
  };
}

UpdateController::~UpdateController() {
  // The progress panel is a window of its own, shown until the update is
  // done; a controller that goes first (the program quits mid-download, or
  // the new version is starting) takes it along.
  delete updateProgressPanel_.data();
}

// configuration_ has to be loaded before the first call, because the client keeps the certificate
// file it was built with. Later checks reload configuration_ but go on using the same client.
platform::UpdateHttpClient& UpdateController::http() {
  // Built on first use so that the overrides read at that moment apply.
  if (!http_) http_ = std::make_unique<platform::UpdateHttpClient>(configuration_.caCertificateFile, this);
  return *http_;
}

void UpdateController::checkForUpdatesAutomatically(bool automatic) {
  if (updateCheckInProgress_) return;
  configuration_ = currentUpdateConfiguration();
  // A build without an update service leaves updates to the package manager:
  // no connection at all, and a manual check says so.
  if (!configuration_.serviceConfigured()) {
    if (!automatic) presentUpdateMessage(QString::fromUtf8(kUpdatesFromPackageManagerText), currentVersionText());
    return;
  }
  // Drops the result of an earlier check before asking again, so a failed check leaves no update
  // on offer. The flags are set before the menu item is refreshed, as the refresh reads them.
  updateCheckInProgress_ = true;
  updateAvailable_ = false;
  pendingUpdateManifest_.reset();
  updateUpdateMenuItem();
  // An unknown version counts as 0.0.0, both in the address and when the manifest is judged.
  const QString installed = hooks_.installedVersion.isEmpty() ? QStringLiteral("0.0.0") : hooks_.installedVersion;
  const QString url = updateCheckUrl(configuration_.baseUrl, updatePlatformSegment(), installed);
  // The answer may come after the controller is gone; the QPointer is null by then and the answer
  // is dropped.
  QPointer<UpdateController> self(this);
  http().get(url, kCheckTimeoutMs, kManifestMaxBytes, [self, automatic, installed](platform::HttpResult r) {
    if (!self) return;
    self->handleCheckAnswer(automatic, installed, r.status, r.transportOk, r.body, r.errorDescription);
  });
}

void UpdateController::handleCheckAnswer(bool automatic, const QString& installedVersion, int status,
                                         bool transportOk, const QByteArray& body, const QString& error) {
  // Comes first so that each return below leaves the check finished and the menu item usable
  // again, also while a message box is open.
  finishUpdateCheck();
  const QString networkHint = QStringLiteral("请检查网络后重试。");
  // A check at launch tells nobody when it fails: the log says why.
  if (!transportOk || (status != 200 && status != 204)) {
    platform::logLine(QStringLiteral("检查更新失败: HTTP %1 %2").arg(status).arg(error).toStdString());
  }
  if (!transportOk) {
    if (!automatic) presentUpdateMessage(QStringLiteral("检查更新失败"), error.isEmpty() ? networkHint : error);
    return;
  }
  // 204 means the service answered but has no content to offer, so it counts as up to date and is
  // not logged as a failure.
  if (status == 204) {
    if (!automatic) presentUpdateMessage(QStringLiteral("已是最新版本"), currentVersionText());
    return;
  }
  // Catches other statuses, such as 404 or 500, and also a 200 without a body, which could not be
  // parsed.
  if (status != 200 || body.isEmpty()) {
    if (!automatic) presentUpdateMessage(QStringLiteral("检查更新失败"), networkHint);
    return;
  }
  const QJsonDocument document = QJsonDocument::fromJson(body);
  // Text that is not JSON gives a null document, so this one test refuses broken input as well as
  // a top-level array.
  if (!document.isObject()) {
    if (!automatic) {
      presentUpdateMessage(QStringLiteral("更新信息无效"), QStringLiteral("服务器返回的更新清单不是有效对象。"));
    }
    return;
  }
  // Nothing from the answer is stored until the manifest is accepted against the installed version
  // and the configured trust; a refused one leaves updateAvailable_ false.
  const auto manifest = acceptUpdateManifest(document.object(), installedVersion, configuration_.trust);
  if (!manifest) {
    if (!automatic) {
      presentUpdateMessage(QStringLiteral("更新信息无效"), QStringLiteral("服务器返回的版本信息无法验证。"));
    }
    return;
  }
  handleAvailableUpdate(*manifest);
}

void UpdateController::checkForUpdatesFromMenu() {
  if (updateCheckInProgress_) return;
  if (updateAvailable_ && pendingUpdateManifest_) {
    // Copied before the reset, which destroys the stored manifest. updateAvailable_ stays true, so
    // the marker remains, but with nothing pending the next click starts a new check.
    const UpdateManifest manifest = *pendingUpdateManifest_;
    pendingUpdateManifest_.reset();
    dismissUpdateAvailableNotification();
    downloadAndStartUpdate(manifest);
    return;
  }
  checkForUpdatesAutomatically(false);
}

QString UpdateController::currentVersionText() const {
  const QString installed = hooks_.installedVersion.isEmpty() ? QStringLiteral("0.0.0") : hooks_.installedVersion;
  return formatText(localizedText(QStringLiteral("当前版本：%@")), {installed});
}

void UpdateController::finishUpdateCheck() {
  updateCheckInProgress_ = false;
  updateUpdateMenuItem();
}

void UpdateController::handleAvailableUpdate(const UpdateManifest& manifest) {
  updateAvailable_ = true;
  pendingUpdateManifest_ = manifest;
  updateUpdateMenuItem();
  // Withdraws a notice for an earlier find before the new one is posted under the same tag.
  dismissUpdateAvailableNotification();
  deliverUpdateAvailableNotificationForVersion(manifest.version);
}

// The hook takes the place of the message box and gets the texts without the look-up done for the
// box. exec() blocks, so the signal goes out only after the box is closed.
void UpdateController::presentUpdateMessage(const QString& title, const QString& text) {
  if (hooks_.presentMessage) {
    hooks_.presentMessage(title, text);
  } else {
    QMessageBox alert(QMessageBox::Information, localizedText(QStringLiteral("Vexmora 更新")), localizedText(title));
    alert.setInformativeText(localizedText(text));
    alert.addButton(localizedText(QStringLiteral("好")), QMessageBox::AcceptRole);
    alert.exec();
  }
  emit updateMessagePresented(title, text);
}

void UpdateController::updateUpdateMenuItem() {
  // Both the hook and the action it returns may be absent; then there is no item to refresh.
  if (!hooks_.versionItem) return;
  if (QAction* item = hooks_.versionItem()) updateUpdateMenuItem(*item);
}

void UpdateController::updateUpdateMenuItem(QAction& item) {
  const QString version = hooks_.installedVersion.isEmpty() ? localizedText(QStringLiteral("未知"))
                                                            : hooks_.installedVersion;
  // Menus show the text after a tab in the shortcut column: the marker sits
  // where the design puts its key equivalent.
  QString title = formatText(localizedText(QStringLiteral("版本 %@")), {version});
  if (updateAvailable_) title += QStringLiteral("\t●");
  item.setText(title);
  // Reads the configuration afresh instead of using configuration_, so it also works before the
  // first check. The item stays enabled because a click then explains where updates come from.
  if (!updateServiceConfigured()) {
    const QString packageManager = localizedText(QString::fromUtf8(kUpdatesFromPackageManagerText));
    item.setToolTip(packageManager);
    item.setStatusTip(packageManager);
    item.setEnabled(true);
    return;
  }
  item.setToolTip(localizedText(updateAvailable_ ? QStringLiteral("有新版本可用") : QStringLiteral("检查更新")));
  item.setStatusTip(formatText(
      localizedText(updateAvailable_ ? QStringLiteral("版本 %@，有新版本") : QStringLiteral("版本 %@，检查更新")),
      {version}));
  // Greyed out during a check, when a click would be ignored anyway.
  item.setEnabled(!updateCheckInProgress_);
}

void UpdateController::deliverUpdateAvailableNotificationForVersion(const QString& version) {
  // Title and body are shown as they stand, in either language; the action's
  // button speaks the UI language.
  const QString action = localizedText(QStringLiteral("更新"));
  // The list holds pairs of action name and label. Desktops send "default" for a click on the
  // notification itself, so it and the button both lead to the update.
  notifications_->post(bundleName(".update-available"), QStringLiteral("Vexmora 更新"),
                       formatText(QStringLiteral("发现新版本 %@。点击通知进行更新，或稍后从托盘更新。"), {version}),
                       {QStringLiteral("default"), action, bundleName(".update-action"), action});
}

void UpdateController::dismissUpdateAvailableNotification() {
  notifications_->withdraw(bundleName(".update-available"));
}

void UpdateController::notificationResponse(const QString& action) {
  dismissUpdateAvailableNotification();
  // Any other action only withdraws the notification; the manifest stays pending and can still be
  // used from the menu.
  if (action != QLatin1String("default") && action != bundleName(".update-action")) return;
  // Empty when the menu has already taken the manifest or a newer check has cleared it.
  if (!pendingUpdateManifest_) return;
  const UpdateManifest manifest = *pendingUpdateManifest_;
  pendingUpdateManifest_.reset();
  downloadAndStartUpdate(manifest);
}

}  // namespace vex::app
