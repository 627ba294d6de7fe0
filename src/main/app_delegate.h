#pragma once

#include "main/app_delegate_services.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QDialog;
class QScreen;

namespace vex::app {

class SingleInstanceGuard;

// A request forwarded by a second instance before the tray existed.
struct QueuedExternalRequest {
  QStringList arguments;
  QString responseName;  // empty when the wake carried none
  QString requester;     // bus name the reply goes to
};

// The application delegate: one object for the whole process. It decides the
// process's role, runs launch and shutdown in their fixed order and owns the
// shell's state. Other subsystems plug in through services().
class AppDelegate : public QObject {
  Q_OBJECT

 public:
  struct Options {
    QString lockFolder;  // empty: the per-user cache folder
    std::chrono::milliseconds replyWait{std::chrono::seconds(300)};
    std::optional<uint> expectedPeerUid;  // empty: this process's uid
    QString busConnectionName;            // empty: the session bus
  };

  AppDelegate();
  explicit AppDelegate(Options options);
  ~AppDelegate() override;

  AppServices& services() { return services_; }

  // Process and automation.
  void setStartupActionArguments(const QStringList& arguments) { startupActionArguments_ = arguments; }
  const QStringList& startupActionArguments() const { return startupActionArguments_; }
  // An argument could not be decoded: the startup request is invalid as a whole.
  void setStartupArgumentsInvalid(bool invalid) { startupArgumentsInvalid_ = invalid; }
  int processExitCode() const { return processExitCode_; }

  // Role decision; needs no application object and no display.
  void applicationWillFinishLaunching();
  bool secondaryInstance() const { return secondaryInstance_; }
  // Second instance: forwards the startup arguments and ends the event loop
  // with the exit code (needs a QCoreApplication).
  void runSecondaryInstance();

  // Resident lifecycle, on the main thread.
  // Asked between the launch's steps: once it answers true (a SIGTERM came
  // during the launch) the launch goes no further, and the quit's shutdown
  // steps then wind down only what it started.
  void setLaunchStopRequested(std::function<bool()> requested) { launchStopRequested_ = std::move(requested); }
  void applicationDidFinishLaunching();
  void applicationDidBecomeActive();
  void applicationWillTerminate();
  void quitApp();

  // Single instance.
  QString singleInstanceNamespace() const;
  bool shouldBypassSingleInstanceCheck() const;
  bool configureSingleInstance();
  void releaseSingleInstanceResources();
  int singleInstanceLockFileDescriptor() const;
  QString singleInstanceNotificationName() const;
  // The resident's guard (none in a second instance or a self-test without it).
  SingleInstanceGuard* residentInstanceGuard() const;
  bool hasQueuedExternalRequests() const { return queuedExternalRequests_.has_value(); }

  // Automation entry for startup and forwarded arguments.
  int handleExternalArguments(const QStringList& arguments);
  // The feedback message automation showed for the request now running (the
  // innermost one while a consent alert lets another in); it goes back with
  // the answer so that a command line can print it.
  void noteAutomationMessage(const QString& text);
  // The request now running was taken back by its sender: its alerts close
  // and answer no, and no new one opens.
  bool runningRequestWithdrawn() const;
  // An alert of the request now running (closed when it is taken back).
  void trackRequestAlert(QDialog* alert);
  // A forwarded argument list holding something other than text: refused with
  // "invalid forwarded argument" (2), shown as a feedback message.
  int handleInvalidForwardedArguments();

  // Shell parts (tray, hot keys, feedback message).
  bool statusItemExists() const { return statusItemReady_; }
  void setupTray();
  void showTrayMenu();
  void setupHotKeyHandler();
  bool registerGlobalHotkey();
  bool registerClipboardHotkey();
  bool registerHistoryHotkey();
  void registerModeHotkeys();
  void unregisterModeHotkeys();
  void showClipboardFeedback(const QString& text, QScreen* screen);

  // The program's version ("1.0.0"); empty when unknown.
  void setApplicationVersion(const QString& version) { applicationVersion_ = version; }
  const QString& applicationVersion() const { return applicationVersion_; }

  // Smart paste.
  void startSmartPasteIfNeeded();
  void ensureSmartPasteMonitor();
  void configureSmartPasteMonitor();
  void stopSmartPasteMonitor();
  // Flips SmartPasteEnabled: off stops and drops the monitor; on asks for the
  // accessibility bus when it is off, then starts the monitor and says so when
  // it cannot.
  void toggleSmartPaste();
  SmartPasteMonitor* smartPasteMonitor() const { return smartPasteMonitor_.get(); }

  // The options of the next capture, set by each trigger.
  PendingCaptureOptions& pendingCaptureOptions() { return pendingCapture_; }
  // The pin-group select hot key's main key is held since its last press.
  bool pinGroupSelectorMainKeyDown = false;

  // Tray, hot keys and feedback message of the running shell (resident
  // instance, after the application object exists); released before it goes.
  void installShellParts();
  void releaseShellParts();

 private:
  bool launchStopped() const { return launchStopRequested_ && launchStopRequested_(); }
  void registerLaunchDefaults();
  void settleUiLanguage();
  // A settings file found damaged at this start: the user is told once.
  void tellOfDamagedDefaults();
  void cleanUpInAppShortcuts();
  void resetPendingCaptureOptions();
  void runQueuedExternalRequests();
  void handleSingleInstanceWake(const std::optional<QStringList>& arguments, const QString& responseName,
                                const QString& requester);
  void answerForwardedRequest(const QueuedExternalRequest& request);
  // Runs a command-line request as the running one; its result and message.
  int runRequest(const QString& requester, const QString& responseName, const std::function<int()>& run,
                 QString* message);
  void withdrawForwardedRequest(const QString& responseName, const QString& requester);
  void finishSecondaryInstance(int exitCode, const QString& message = {});

  Options options_;
  AppServices services_;
  QStringList startupActionArguments_;
  bool startupArgumentsInvalid_ = false;
  int processExitCode_ = 0;
  bool secondaryInstance_ = false;
  bool launched_ = false;
  bool terminated_ = false;
  bool statusItemReady_ = false;
  std::function<bool()> launchStopRequested_;
  // The stored pin groups were read: only then may the shutdown write them back.
  bool pinGroupsRestored_ = false;
  std::optional<std::vector<QueuedExternalRequest>> queuedExternalRequests_;
  struct RunningRequest {
    QString requester;
    QString responseName;
    bool withdrawn = false;
    QString message;
    std::vector<QPointer<QDialog>> alerts;
  };
  std::vector<RunningRequest*> runningRequests_;  // innermost last
  // Taken back before they ran (behind an alert, or queued at launch):
  // requester and reply name.
  std::set<std::pair<QString, QString>> withdrawnRequests_;
  std::unique_ptr<SingleInstanceGuard> singleInstance_;
  std::unique_ptr<SmartPasteMonitor> smartPasteMonitor_;
  quint64 smartPasteGeneration_ = 0;
  PendingCaptureOptions pendingCapture_;
  QPointer<QObject> shellParts_;
  QString applicationVersion_;
};

}  // namespace vex::app
