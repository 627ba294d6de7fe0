#include "main/app_delegate.h"

#include "app/single_instance.h"
#include "platform/system_log.h"

#include <QCoreApplication>

#include <cstdio>

namespace vex::app {

namespace {
QString selfTestMode() { return qEnvironmentVariable("VEXMORA_SELF_TEST"); }
}  // namespace

QString AppDelegate::singleInstanceNamespace() const {
  return singleInstanceNamespaceFor(selfTestMode(), qEnvironmentVariable("VEXMORA_SINGLE_INSTANCE_TEST_ID"));
}

bool AppDelegate::shouldBypassSingleInstanceCheck() const { return bypassesSingleInstanceCheck(selfTestMode()); }

void AppDelegate::applicationWillFinishLaunching() { configureSingleInstance(); }

bool AppDelegate::configureSingleInstance() {
  if (shouldBypassSingleInstanceCheck()) return true;
  SingleInstanceGuard::Options options;
  options.lockFolder = options_.lockFolder;
  options.replyWait = options_.replyWait;
  options.expectedPeerUid = options_.expectedPeerUid;
  options.busConnectionName = options_.busConnectionName;
  options.selfTest = selfTestMode() == QLatin1String("single-instance");
  options.log = [](const std::string& line) { platform::logRaw(line); };
  singleInstance_ = std::make_unique<SingleInstanceGuard>(singleInstanceNamespace(), std::move(options));
  if (singleInstance_->acquireLock()) return true;
  secondaryInstance_ = true;
  return false;
}

int AppDelegate::singleInstanceLockFileDescriptor() const {
  return singleInstance_ ? singleInstance_->lockFileDescriptor() : -1;
}

QString AppDelegate::singleInstanceNotificationName() const {
  return singleInstance_ ? singleInstance_->wakeName() : QString();
}

SingleInstanceGuard* AppDelegate::residentInstanceGuard() const {
  return secondaryInstance_ ? nullptr : singleInstance_.get();
}

void AppDelegate::releaseSingleInstanceResources() {
  if (singleInstance_ && !secondaryInstance_) singleInstance_->release();
}

void AppDelegate::runSecondaryInstance() {
  // A request with an undecodable argument means something else than what
  // the user typed: refuse it here rather than hand over a changed one.
  if (startupArgumentsInvalid_ || !singleInstance_) {
    finishSecondaryInstance(2);
    return;
  }
  singleInstance_->forward(startupActionArguments_, [this](int code) { finishSecondaryInstance(code); });
}

void AppDelegate::finishSecondaryInstance(int exitCode) {
  processExitCode_ = exitCode;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

void AppDelegate::handleSingleInstanceWake(const std::optional<QStringList>& arguments,
                                           const QString& responseName, const QString& requester) {
  if (secondaryInstance_) return;
  const bool hasArguments = arguments && !arguments->isEmpty();
  if (selfTestMode() == QLatin1String("single-instance")) {
    std::fputs("single-instance=wake\n", stderr);
    if (hasArguments) {
      const int result = handleExternalArguments(*arguments);
      if (!responseName.isEmpty()) singleInstance_->postReply(requester, responseName, result);
    }
    quitApp();
    return;
  }
  if (hasArguments) {
    QueuedExternalRequest request{*arguments, responseName, requester};
    if (statusItemReady_) {
      answerForwardedRequest(request);
    } else {
      if (!queuedExternalRequests_) queuedExternalRequests_.emplace();
      queuedExternalRequests_->push_back(std::move(request));
    }
    return;
  }
  const auto& bringSettings = services_.settings.bringVisibleSettingsWindowToFront;
  if (bringSettings && bringSettings()) return;
  showTrayMenu();
}

void AppDelegate::answerForwardedRequest(const QueuedExternalRequest& request) {
  const int result = handleExternalArguments(request.arguments);
  if (!request.responseName.isEmpty() && singleInstance_) {
    singleInstance_->postReply(request.requester, request.responseName, result);
  }
}

void AppDelegate::runQueuedExternalRequests() {
  if (!queuedExternalRequests_) return;
  // Taken out first: a request that runs a nested loop may let more wakes in,
  // and those now run at once because the tray exists.
  const std::vector<QueuedExternalRequest> requests = std::move(*queuedExternalRequests_);
  queuedExternalRequests_.reset();
  for (const QueuedExternalRequest& request : requests) answerForwardedRequest(request);
}

}  // namespace vex::app
