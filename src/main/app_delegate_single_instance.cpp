#include "main/app_delegate.h"

#include "app/text/localized_text.h"
#include "app/system/single_instance.h"
#include "automation/external_requests.h"
#include "platform/base/system_log.h"

#include <QCoreApplication>
#include <QDialog>

#include <algorithm>
#include <cstdio>

namespace vex::app {

namespace {
QString selfTestMode() { return qEnvironmentVariable("VEXMORA_SELF_TEST"); }

// What a request taken back by its sender answers: it did not run.
constexpr int kWithdrawnResult = 5;
const QString& withdrawnMessage() {
  static const QString text = QStringLiteral("外部请求未获回答，已撤回");
  return text;
}

// A second instance waits this long for the answer (VEXMORA_REQUEST_WAIT_SECONDS,
// whole seconds from 1 to a day, overrides it) before it takes the request back.
std::chrono::milliseconds requestWait(std::chrono::milliseconds fallback) {
  bool ok = false;
  const int seconds = qEnvironmentVariableIntValue("VEXMORA_REQUEST_WAIT_SECONDS", &ok);
  if (!ok || seconds < 1 || seconds > 86400) return fallback;
  return std::chrono::seconds(seconds);
}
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
  options.replyWait = requestWait(options_.replyWait);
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
  singleInstance_->forward(startupActionArguments_,
                           [this](int code, const QString& message) { finishSecondaryInstance(code, message); });
}

void AppDelegate::finishSecondaryInstance(int exitCode, const QString& message) {
  processExitCode_ = exitCode;
  // A refusal the resident showed as a toast is also the command line's, and
  // so is an answer (the status, a count): a terminal sees what the screen did.
  if (!message.isEmpty()) {
    if (exitCode != 0) {
      std::fprintf(stderr, "vexmora: %s\n", message.toLocal8Bit().constData());
    } else {
      std::printf("%s\n", message.toLocal8Bit().constData());
      std::fflush(stdout);
    }
  }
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
  // Taken back while it waited its turn: answered then, never run.
  if (withdrawnRequests_.erase({request.requester, request.responseName}) != 0) return;
  QString message;
  const int result = runRequest(request.requester, request.responseName,
                                [&] { return handleExternalArguments(request.arguments); }, &message);
  if (!request.responseName.isEmpty() && singleInstance_) {
    singleInstance_->postReply(request.requester, request.responseName, result, message);
  }
}

int AppDelegate::runRequest(const QString& requester, const QString& responseName, const std::function<int()>& run,
                            QString* message) {
  RunningRequest running{requester, responseName, false, {}, {}};
  runningRequests_.push_back(&running);
  // A sender that goes away (a script stopped, Ctrl-C) takes its request back.
  std::unique_ptr<QObject> senderWatch;
  if (!requester.isEmpty() && singleInstance_ && !secondaryInstance_) {
    senderWatch = singleInstance_->watchRequester(
        requester, [this, requester, responseName] { withdrawForwardedRequest(responseName, requester); });
  }
  int result = run();
  senderWatch.reset();
  runningRequests_.erase(std::find(runningRequests_.begin(), runningRequests_.end(), &running));
  if (running.withdrawn && result == kWithdrawnResult) {
    // Its alert closed under the user's eyes: say why.
    showClipboardFeedback(withdrawnMessage(), automation::automationTargetScreen());
    running.message = localizedText(withdrawnMessage());
  }
  if (message) *message = running.message;
  return result;
}

void AppDelegate::noteAutomationMessage(const QString& text) {
  if (!runningRequests_.empty()) runningRequests_.back()->message = localizedText(text);
}

bool AppDelegate::runningRequestWithdrawn() const {
  return !runningRequests_.empty() && runningRequests_.back()->withdrawn;
}

void AppDelegate::trackRequestAlert(QDialog* alert) {
  if (!runningRequests_.empty() && alert) runningRequests_.back()->alerts.emplace_back(alert);
}

void AppDelegate::withdrawForwardedRequest(const QString& responseName, const QString& requester) {
  if (secondaryInstance_ || !singleInstance_) return;
  if (queuedExternalRequests_) {
    auto& queue = *queuedExternalRequests_;
    const auto found = std::find_if(queue.begin(), queue.end(), [&](const QueuedExternalRequest& r) {
      return r.requester == requester && r.responseName == responseName;
    });
    if (found != queue.end()) {
      queue.erase(found);
      singleInstance_->postReply(requester, responseName, kWithdrawnResult, localizedText(withdrawnMessage()));
      return;
    }
  }
  for (RunningRequest* running : runningRequests_) {
    if (running->requester != requester || running->responseName != responseName) continue;
    // The request answers when its alerts have closed (as declined).
    running->withdrawn = true;
    for (const QPointer<QDialog>& alert : running->alerts)
      if (alert) alert->reject();
    return;
  }
  // Not started yet (waiting behind an alert of another request), or already
  // answered (then this second answer reaches nobody).
  withdrawnRequests_.insert({requester, responseName});
  singleInstance_->postReply(requester, responseName, kWithdrawnResult, localizedText(withdrawnMessage()));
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
