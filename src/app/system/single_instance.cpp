#include "app/system/single_instance.h"

#include "platform/desktop/instance_bus.h"
#include "platform/desktop/lock_file.h"
#include "platform/base/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace vex::app {
namespace {

// Without arguments a second instance does not wait long for a resident that
// is still starting: it has nothing to hand over.
constexpr int kWakeOnlyOwnerWaitMs = 2000;
// How long a wake without arguments waits for the resident to handle it. The
// resident asks the bus who sent the wake; a sender gone by then looks like
// another user's, so on a busy machine this must outlast a slow resident.
constexpr int kWakeHandlingWaitMs = 15000;

}  // namespace

QString singleInstanceNamespaceFor(const QString& selfTestMode, const QString& testId) {
  const QString bundle = QString::fromLatin1(platform::kBundleIdentifier);
  if (selfTestMode != QLatin1String("single-instance") || testId.isEmpty()) return bundle;
  QString cleaned;
  // Letters and digits of any script count; a surrogate pair counts when its
  // code point does.
  const auto ucs4 = testId.toUcs4();
  for (const char32_t code : ucs4) {
    if (QChar::isLetterOrNumber(code)) cleaned.append(QString::fromUcs4(&code, 1));
  }
  if (cleaned.isEmpty()) return bundle + QStringLiteral(".single-instance-test");
  return QStringLiteral("%1.single-instance-test.%2").arg(bundle, cleaned);
}

bool bypassesSingleInstanceCheck(const QString& selfTestMode) {
  return !selfTestMode.isEmpty() && selfTestMode != QLatin1String("single-instance");
}

int exitCodeForForwardedResult(const QVariant& result) {
  bool ok = false;
  quint64 value = 0;
  switch (result.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
      value = static_cast<quint64>(result.toLongLong(&ok));
      break;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
      value = result.toULongLong(&ok);
      break;
    case QMetaType::Bool:
      value = result.toBool() ? 1 : 0;
      ok = true;
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      value = static_cast<quint64>(static_cast<qint64>(result.toDouble()));
      ok = true;
      break;
    default:
      break;
  }
  if (!ok) return 1;
  const quint64 low = value & 0xFF;
  if (low <= 1) return 0;
  if (low <= 7) return static_cast<int>(low);
  return 1;
}

QString singleInstanceLockFolder() { return platform::userCacheFolder(); }

QString responseNameFor(const QString& prefix) {
  // The process id alone names the process, not the request: a process id
  // comes round again, and an answer meant for an earlier request (one taken
  // back at its wait limit and answered late) must never be taken for this one.
  QRandomGenerator* random = QRandomGenerator::system();
  const quint64 high = random->generate64();
  const quint64 low = random->generate64();
  return QStringLiteral("%1.%2.%3%4")
      .arg(prefix)
      .arg(::getpid())
      .arg(high, 16, 16, QLatin1Char('0'))
      .arg(low, 16, 16, QLatin1Char('0'));
}
SingleInstanceGuard::SingleInstanceGuard(QString singleInstanceNamespace, Options options)
    : namespace_(std::move(singleInstanceNamespace)), options_(std::move(options)) {}

SingleInstanceGuard::~SingleInstanceGuard() { release(); }

QString SingleInstanceGuard::wakeName() const { return namespace_ + QStringLiteral(".wake-existing-instance"); }

QString SingleInstanceGuard::withdrawName() const { return namespace_ + QStringLiteral(".withdraw-request"); }

QString SingleInstanceGuard::pinFilesName() const { return namespace_ + QStringLiteral(".pin-selected-files"); }

void SingleInstanceGuard::handlePinFiles(const QString& sender, const QVariantMap& info) {
  QStringList paths;
  const QVariant raw = info.value(QStringLiteral("paths"));
  if (raw.typeId() == QMetaType::QStringList) {
    paths = raw.toStringList();
  } else if (raw.typeId() == QMetaType::QVariantList) {
    for (const QVariant& element : raw.toList())
      if (element.typeId() == QMetaType::QString) paths << element.toString();
  }
  const QVariant rawResponse = info.value(QStringLiteral("responseName"));
  const QString responseName = rawResponse.typeId() == QMetaType::QString ? rawResponse.toString() : QString();
  QMetaObject::invokeMethod(
      this,
      [this, paths, responseName, sender] {
        const QString error = pinFilesHandler_ ? pinFilesHandler_(paths) : QStringLiteral("Vexmora is starting");
        if (!bus_ || !bus_->isOpen() || responseName.isEmpty()) return;
        QVariantMap reply;
        reply.insert(QStringLiteral("result"), QVariant::fromValue(static_cast<uint>(error.isEmpty() ? 0 : 1)));
        reply.insert(QStringLiteral("error"), error);
        bus_->post(sender, responseName, reply);
      },
      Qt::QueuedConnection);
}

QString SingleInstanceGuard::busUniqueName() const { return bus_ ? bus_->uniqueName() : QString(); }

void SingleInstanceGuard::log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

bool SingleInstanceGuard::acquireLock() {
  const QString folder = options_.lockFolder.isEmpty() ? singleInstanceLockFolder() : options_.lockFolder;
  const platform::LockAttempt attempt =
      platform::acquireExclusiveFileLock(folder.toStdString(), (namespace_ + QStringLiteral(".lock")).toStdString());
  switch (attempt.outcome) {
    case platform::LockOutcome::Acquired:
      lockFd_ = attempt.fileDescriptor;
      return true;
    case platform::LockOutcome::HeldElsewhere:
      secondary_ = true;
      return false;
    case platform::LockOutcome::Failed:
      log(attempt.message);
      return true;
  }
  return true;
}

void SingleInstanceGuard::startListening(WakeHandler handler) {
  wakeHandler_ = std::move(handler);
  bus_ = std::make_unique<platform::InstanceBus>(options_.busConnectionName);
  QString error;
  if (!bus_->open(&error)) {
    log("[Vexmora] 无法连接会话总线，单实例唤醒不可用: " + error.toStdString());
    return;
  }
  const uint expectedUid = options_.expectedPeerUid.value_or(::getuid());
  bus_->setHandler([this, expectedUid](const QString& sender, const QString& name, const QVariantMap& info) {
    // A second instance receives nothing but its reply; the resident only
    // wakes, takes requests back, or takes files.
    if (secondary_ || (name != wakeName() && name != pinFilesName() && name != withdrawName())) return;
    const std::optional<uint> uid = bus_->peerUid(sender);
    if (!uid || *uid != expectedUid) {
      log("[Vexmora] 忽略来自其他用户的唤醒请求: " + sender.toStdString());
      return;
    }
    if (name == pinFilesName()) {
      handlePinFiles(sender, info);
      return;
    }
    if (name == withdrawName()) {
      const QVariant rawResponse = info.value(QStringLiteral("responseName"));
      if (rawResponse.typeId() != QMetaType::QString || rawResponse.toString().isEmpty()) return;
      // Queued behind the wake it takes back, so the resident knows the request by then.
      QMetaObject::invokeMethod(
          this,
          [this, responseName = rawResponse.toString(), sender] {
            if (withdrawHandler_) withdrawHandler_(responseName, sender);
          },
          Qt::QueuedConnection);
      return;
    }
    std::optional<QStringList> arguments;
    bool nonTextArgument = false;
    const QVariant rawArguments = info.value(QStringLiteral("arguments"));
    if (rawArguments.typeId() == QMetaType::QStringList) {
      arguments = rawArguments.toStringList();
    } else if (rawArguments.typeId() == QMetaType::QVariantList) {
      QStringList texts;
      for (const QVariant& element : rawArguments.toList()) {
        if (element.typeId() != QMetaType::QString) {
          nonTextArgument = true;
          break;
        }
        texts.append(element.toString());
      }
      if (!nonTextArgument) arguments = texts;
    }
    QString responseName;
    const QVariant rawResponse = info.value(QStringLiteral("responseName"));
    if (rawResponse.typeId() == QMetaType::QString) responseName = rawResponse.toString();
    if (nonTextArgument && invalidArgumentsHandler_) {
      QMetaObject::invokeMethod(
          this,
          [this, responseName, sender] {
            if (invalidArgumentsHandler_) invalidArgumentsHandler_(responseName, sender);
          },
          Qt::QueuedConnection);
      return;
    }
    // The work runs on a later turn of the event loop, never inside the bus callback.
    QMetaObject::invokeMethod(
        this,
        [this, arguments, responseName, sender] {
          if (wakeHandler_) wakeHandler_(arguments, responseName, sender);
        },
        Qt::QueuedConnection);
  });
  if (!bus_->ownName(platform::InstanceBus::busNameForNamespace(namespace_), &error)) {
    log("[Vexmora] 无法注册单实例总线名称，继续启动: " + error.toStdString());
  }
}

std::unique_ptr<QObject> SingleInstanceGuard::watchRequester(const QString& requester, std::function<void()> gone) {
  if (!bus_ || !bus_->isOpen() || requester.isEmpty()) return nullptr;
  std::unique_ptr<QObject> watch = bus_->watchPeerDeparture(requester, gone);
  // Watching starts now: a requester that left before is noticed by asking.
  if (!bus_->ownerOf(requester)) QMetaObject::invokeMethod(this, [gone] { gone(); }, Qt::QueuedConnection);
  return watch;
}

void SingleInstanceGuard::postReply(const QString& requester, const QString& responseName, int result,
                                    const QString& message) {
  if (!bus_ || !bus_->isOpen() || requester.isEmpty() || responseName.isEmpty()) return;
  QVariantMap info;
  info.insert(QStringLiteral("result"), QVariant::fromValue(static_cast<uint>(result)));
  if (!message.isEmpty()) info.insert(QStringLiteral("message"), message);
  bus_->post(requester, responseName, info);
}

void SingleInstanceGuard::forward(const QStringList& arguments, Finish finish) {
  finish_ = std::move(finish);
  forwardedArguments_ = arguments;
  if (options_.selfTest) std::fputs("single-instance=secondary\n", stderr);
  bus_ = std::make_unique<platform::InstanceBus>(options_.busConnectionName);
  QString error;
  if (!bus_->open(&error)) {
    std::fprintf(stderr,
                 "Vexmora is already running, but the D-Bus session bus cannot be reached (%s); "
                 "the request cannot be handed over.\n",
                 error.toLocal8Bit().constData());
    complete(1);
    return;
  }
  if (!arguments.isEmpty()) {
    responseName_ = responseNameFor(namespace_ + QStringLiteral(".action-response"));
    bus_->setHandler([this](const QString& sender, const QString& name, const QVariantMap& info) {
      // Only the process this instance woke may answer it.
      if (!secondary_ || responseName_.isEmpty() || name != responseName_ || sender != residentOwner_) return;
      const int code = exitCodeForForwardedResult(info.value(QStringLiteral("result")));
      const QVariant rawMessage = info.value(QStringLiteral("message"));
      const QString message = rawMessage.typeId() == QMetaType::QString ? rawMessage.toString() : QString();
      responseName_.clear();
      QMetaObject::invokeMethod(this, [this, code, message] { complete(code, message); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(options_.replyWait, this, [this] { withdraw(); });
  } else {
    // No resident appeared in time: nothing to wake. A wake already sent is
    // awaited until the resident has handled it.
    QTimer::singleShot(kWakeOnlyOwnerWaitMs, this, [this] {
      if (!wakeSent_) complete(0);
    });
  }
  const QString busName = platform::InstanceBus::busNameForNamespace(namespace_);
  // Watch before asking, so a resident that appears in between is not missed.
  bus_->watchName(busName, [this](const QString& owner) {
    if (!owner.isEmpty()) sendWake(owner);
  });
  if (const std::optional<QString> owner = bus_->ownerOf(busName)) sendWake(*owner);
}

void SingleInstanceGuard::withdraw() {
  if (responseName_.isEmpty() || withdrawing_ || !finish_) return;
  withdrawing_ = true;
  const int seconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::seconds>(options_.replyWait).count());
  const QString noAnswer = QStringLiteral("Vexmora gave no answer within %1 s; the request was withdrawn.").arg(seconds);
  if (!wakeSent_) {
    // No resident ever took the request: nothing can run it any more.
    responseName_.clear();
    complete(1, noAnswer);
    return;
  }
  // The answer is still awaited: the user may have answered just now, and
  // otherwise the resident confirms the withdrawal with an answer of its own.
  QVariantMap info;
  info.insert(QStringLiteral("responseName"), responseName_);
  if (!bus_->post(residentOwner_, withdrawName(), info) || !bus_->flush()) {
    responseName_.clear();
    complete(1, noAnswer);
    return;
  }
  QTimer::singleShot(options_.withdrawWait, this, [this, noAnswer] {
    if (responseName_.isEmpty()) return;
    responseName_.clear();
    complete(1, noAnswer);
  });
}

void SingleInstanceGuard::sendWake(const QString& owner) {
  if (wakeSent_ || withdrawing_ || !finish_) return;
  wakeSent_ = true;
  residentOwner_ = owner;
  QVariantMap info;
  info.insert(QStringLiteral("requesterPID"), static_cast<int>(::getpid()));
  if (!forwardedArguments_.isEmpty()) {
    info.insert(QStringLiteral("arguments"), forwardedArguments_);
    info.insert(QStringLiteral("responseName"), responseName_);
  }
  if (forwardedArguments_.isEmpty()) {
    // The resident asks the bus who sent the wake while it handles it; leaving
    // before that answer would make this process look like another user's.
    if (!bus_->postAndWaitForHandling(owner, wakeName(), info, kWakeHandlingWaitMs, [this] { complete(0); })) {
      QMetaObject::invokeMethod(this, [this] { complete(0); }, Qt::QueuedConnection);
    }
    return;
  }
  const bool sent = bus_->post(owner, wakeName(), info) && bus_->flush();
  if (!sent) {
    responseName_.clear();
    QMetaObject::invokeMethod(
        this, [this] { complete(1, QStringLiteral("Vexmora is running, but the request could not be handed over.")); },
        Qt::QueuedConnection);
  }
}

void SingleInstanceGuard::complete(int exitCode, const QString& message) {
  if (!finish_) return;
  auto finish = std::move(finish_);
  finish_ = nullptr;
  finish(exitCode, message);
}

void SingleInstanceGuard::release() {
  responseName_.clear();
  bus_.reset();
  if (lockFd_ >= 0) {
    platform::releaseFileLock(lockFd_);
    lockFd_ = -1;
  }
}

}  // namespace vex::app

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_single_instance.cpp"
