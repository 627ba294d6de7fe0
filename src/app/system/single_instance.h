#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vex::platform {
class InstanceBus;
}

namespace vex::app {

// The family of processes that share one resident instance: the bundle
// identifier, or a test namespace in the single-instance self-test.
QString singleInstanceNamespaceFor(const QString& selfTestMode, const QString& testId);
// Every self-test but "single-instance" runs without the guard.
bool bypassesSingleInstanceCheck(const QString& selfTestMode);
// Exit code of a second instance for the "result" of a reply.
int exitCodeForForwardedResult(const QVariant& result);
// The name a reply is sent under, one per request: the prefix, this
// process's id and a random 128-bit token.
QString responseNameFor(const QString& prefix);
// $XDG_CACHE_HOME/com.vexmora.Vexmora (default ~/.cache/...).
QString singleInstanceLockFolder();

// One resident process per user and namespace: an flock on a file in the
// cache folder decides the role, the session bus carries the wake and reply.
class SingleInstanceGuard : public QObject {
  Q_OBJECT

 public:
  struct Options {
    QString lockFolder;
    // How long a second instance waits for the answer before it withdraws
    // its request, and then how long for the resident to confirm that.
    std::chrono::milliseconds replyWait{std::chrono::seconds(300)};
    std::chrono::milliseconds withdrawWait{std::chrono::seconds(10)};
    std::optional<uint> expectedPeerUid;  // empty: getuid()
    QString busConnectionName;            // empty: the session bus
    bool selfTest = false;                // the single-instance self-test
    std::function<void(const std::string&)> log;
  };

  SingleInstanceGuard(QString singleInstanceNamespace, Options options);
  ~SingleInstanceGuard() override;

  const QString& singleInstanceNamespace() const { return namespace_; }
  QString wakeName() const;
  QString responseName() const { return responseName_; }
  int lockFileDescriptor() const { return lockFd_; }
  bool isSecondary() const { return secondary_; }
  // This process's unique name on the session bus; empty before connecting.
  QString busUniqueName() const;

  // Takes the lock (no application object needed). False only when another
  // process holds it: this process is then a second instance.
  bool acquireLock();

  // Resident: receive wakes from processes of the same user. Failures are
  // logged; the process stays resident either way. `arguments` is empty
  // (nullopt) when the wake carried none or carried something malformed.
  using WakeHandler = std::function<void(const std::optional<QStringList>& arguments,
                                         const QString& responseName, const QString& requester)>;
  void startListening(WakeHandler handler);
  // A wake whose "arguments" array holds something other than text. Without
  // this handler such a wake counts as one without arguments.
  using InvalidArgumentsHandler = std::function<void(const QString& responseName, const QString& requester)>;
  void setInvalidArgumentsHandler(InvalidArgumentsHandler handler) { invalidArgumentsHandler_ = std::move(handler); }
  // The answer to a forwarded request: its result and the message the
  // resident showed for it (empty when none), which a command line prints.
  void postReply(const QString& requester, const QString& responseName, int result, const QString& message = {});

  // Resident: a second instance whose wait ran out takes its request back
  // (named by the reply name it gave). Only wakes from the same user count.
  QString withdrawName() const;
  using WithdrawHandler = std::function<void(const QString& responseName, const QString& requester)>;
  void setWithdrawHandler(WithdrawHandler handler) { withdrawHandler_ = std::move(handler); }
  // Resident: `gone` runs once the requester has left the bus (at once when
  // it already has), for as long as the returned watch lives. A request
  // whose sender is gone has nobody to answer: it is taken back as well.
  std::unique_ptr<QObject> watchRequester(const QString& requester, std::function<void()> gone);

  // Resident: files handed over by the file manager's "Use Vexmora Pin" entry
  // (a helper program of ours posts them), from processes of the same user
  // only. The answer is an error text, empty when the files are taken.
  QString pinFilesName() const;
  using PinFilesHandler = std::function<QString(const QStringList& paths)>;
  void setPinFilesHandler(PinFilesHandler handler) { pinFilesHandler_ = std::move(handler); }

  // Second instance: wakes the resident one and calls `finish` once with the
  // exit code and the message to print (0 at once without arguments; the
  // mapped reply and its message). When no answer comes within the wait the
  // request is withdrawn: the resident's confirmation is the answer, or 1
  // when none comes either (or the session bus is unreachable).
  using Finish = std::function<void(int exitCode, const QString& message)>;
  void forward(const QStringList& arguments, Finish finish);

  void release();

 private:
  void log(const std::string& line) const;
  void sendWake(const QString& owner);
  void complete(int exitCode, const QString& message = {});
  void withdraw();

  QString namespace_;
  Options options_;
  int lockFd_ = -1;
  bool secondary_ = false;
  QString responseName_;
  QStringList forwardedArguments_;
  QString residentOwner_;
  bool wakeSent_ = false;
  Finish finish_;
  bool withdrawing_ = false;
  std::unique_ptr<platform::InstanceBus> bus_;
  WakeHandler wakeHandler_;
  InvalidArgumentsHandler invalidArgumentsHandler_;
  WithdrawHandler withdrawHandler_;
  PinFilesHandler pinFilesHandler_;
  void handlePinFiles(const QString& sender, const QVariantMap& info);
};

}  // namespace vex::app
