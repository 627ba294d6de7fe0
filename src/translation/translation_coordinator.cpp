/*
 * Runs one translation request at a time, through a local helper process, an online provider, or
 * the first and then the second. translateText cancels what is running, takes a new generation and
 * picks the route; results and failures go through finishGeneration, which delivers them on the
 * main thread. The generation number ties the asynchronous steps together: each step compares its
 * own with the current one and stops when they differ. Online requests are built on a worker
 * thread, which reaches the coordinator only through a shared pointer cell that the destructor
 * clears.
 */
#include "translation/translation_coordinator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <ctime>

#include "platform/base/global_queues.h"
#include "platform/base/main_queue.h"
#include "platform/data/user_defaults.h"
#include "translation/translation_languages.h"
#include "translation/translation_transfer.h"

namespace vex::translation {
namespace {

std::string newUpperUuid() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

RequestEnvironment liveEnvironment() {
  RequestEnvironment e;
  e.unixTime = static_cast<int64_t>(std::time(nullptr));
  e.uuid = newUpperUuid();
  return e;
}

// The client identifier is created on first use and kept.
std::string clientId(platform::UserDefaults& defaults) {
  QString id = defaults.stringForKey("translation.clientId");
  if (id.isEmpty()) {
    id = QString::fromStdString(newUpperUuid());
    defaults.setObject("translation.clientId", id);
  }
  return id.toStdString();
}

// A secret that is not stored comes back as an empty string, which runOnline later tests to report
// missing credentials.
ProviderCredentials readCredentials(int provider) {
  ProviderCredentials c;
  auto read = [provider](const char* field) {
    return VexmoraTranslationSettings::secretForProvider(provider, field).value_or(std::string());
  };
  if (provider == kProviderTencent || provider == kProviderYoudao) {
    c.key = read("key");
    c.secret = read("secret");
    if (provider == kProviderTencent) c.token = read("token");
  } else {
    c.authorization = read("authorization");
  }
  return c;
}

}  // namespace

std::string installedTranslationHelperPath() {
  // applicationDirPath needs an application object; without one the current folder stands in. A
  // program in /usr/bin gives /usr/libexec/vexmora/vexmora-translation-helper.
  QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return QDir::cleanPath(dir + "/../libexec/vexmora/vexmora-translation-helper").toStdString();
}

VexmoraTranslationCoordinator::VexmoraTranslationCoordinator(TranslationCoordinatorOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), self_(std::make_shared<VexmoraTranslationCoordinator*>(this)),
      selfMutex_(std::make_shared<std::mutex>()) {
  // Writing to a helper that has already exited must fail the run, not end us.
  std::signal(SIGPIPE, SIG_IGN);
  if (options_.helperPath.empty()) options_.helperPath = installedTranslationHelperPath();
  if (!options_.environment) options_.environment = liveEnvironment;
  transfer_ = new TranslationTransfer(TranslationEndpoints::load().extraCertificateAuthorityFile, this);
}

VexmoraTranslationCoordinator::~VexmoraTranslationCoordinator() {
  // Cancelling comes first, while the members it uses still exist. Taking selfMutex_ then waits
  // for a worker that is in the middle of its check in runOnline. The worker takes mutex_ while
  // holding selfMutex_, so code here must not nest them the other way round.
  cancel();
  std::lock_guard lock(*selfMutex_);
  *self_ = nullptr;
}

platform::UserDefaults& VexmoraTranslationCoordinator::defaults() {
  return options_.defaults ? *options_.defaults : platform::UserDefaults::standard();
}

uint64_t VexmoraTranslationCoordinator::translateText(const std::string& text, const std::string& sourceLanguage,
                                                       std::string targetLanguage, TranslationCompletion completion) {
  // Resolved before the checks below, so that a target which turns out to equal the source is
  // refused too.
  if (targetLanguage == "auto") targetLanguage = resolveAutoTargetLanguage(sourceLanguage, text);
  // Both limits apply: 2000 three-byte characters are 6000 bytes and pass, while 2001 ASCII
  // letters fail on the unit count. A refused call returns before cancel(), so a request already
  // running goes on.
  if (!completion || text.empty() || text.size() > kMaximumTextBytes || utf16Length(text) > kMaximumTextUnits ||
      sourceLanguage.empty() || targetLanguage.empty() || targetLanguage == "auto" || sourceLanguage == targetLanguage)
    return 0;
  cancel();
  Request request;
  {
    std::lock_guard lock(mutex_);
    // cancel() has already advanced the counter once, so the first request gets generation 2, and
    // 0 stays free to mean refused.
    request.generation = ++generation_;
  }
  request.text = text;
  request.source = sourceLanguage;
  request.target = targetLanguage;
  request.completion = std::move(completion);
  std::string preferred = options_.preferredLanguage;
  request.settings = options_.preferredLanguage.empty() && !options_.defaults
                         ? VexmoraTranslationSettings::load()
                         : VexmoraTranslationSettings::load(defaults(), preferred);
  if (request.settings.route == kRouteOnlineOnly) runOnline(request);
  else runOnDevice(request);
  return request.generation;
}

void VexmoraTranslationCoordinator::cancel() {
  QPointer<QProcess> task;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    task = localTask_;
    // Cleared under the lock before the kill, so a finish handler that still runs no longer finds
    // its process here and does nothing.
    localTask_ = nullptr;
  }
  if (task) {
    // Disconnecting first keeps the kill from being reported as a failed run, which could start
    // the online route.
    task->disconnect(this);
    task->kill();
    task->deleteLater();
  }
  transfer_->cancelAll();
}

bool VexmoraTranslationCoordinator::isCurrentGeneration(uint64_t generation) {
  // The mutex is not recursive: callers must not hold mutex_ here.
  std::lock_guard lock(mutex_);
  return generation == generation_;
}

void VexmoraTranslationCoordinator::finishGeneration(uint64_t generation, const VexmoraTranslationResult& result,
                                                     const TranslationCompletion& completion) {
  if (!isCurrentGeneration(generation)) return;
  QPointer<VexmoraTranslationCoordinator> guard(this);
  // Checked again on the main thread, because the request may be cancelled or the coordinator
  // destroyed while the call is queued.
  platform::dispatchToMain([guard, generation, result, completion] {
    if (guard && guard->isCurrentGeneration(generation)) completion(generation, result);
  });
}

void VexmoraTranslationCoordinator::onDeviceFailed(const Request& request) {
  if (request.settings.route == kRouteOnDeviceOnly)
    finishGeneration(request.generation, makeTranslationFailure(kTranslationOnDeviceUnavailable), request.completion);
  else
    runOnline(request);
}

// The helper gets the two language codes as arguments and the text on standard input, and answers
// with one JSON object on standard output. A failure of any kind ends in onDeviceFailed, which
// goes online unless the route is on-device only.
void VexmoraTranslationCoordinator::runOnDevice(const Request& request) {
  QFileInfo helper(QString::fromStdString(options_.helperPath));
  if (!helper.isFile() || !helper.isExecutable()) {
    onDeviceFailed(request);
    return;
  }
  auto* process = new QProcess(this);
  // Never read, but drained so that a chatty helper cannot fill the pipe and stall.
  process->setStandardErrorFile(QProcess::nullDevice());
  // Shared, since the signal handlers and the timer use them after this function has returned.
  auto output = std::make_shared<QByteArray>();
  auto failed = std::make_shared<bool>(false);
  uint64_t generation = request.generation;
  auto finish = [this, process, output, failed, request] {
    {
      std::lock_guard lock(mutex_);
      // The first handler to arrive claims the run by clearing localTask_, so the outcome is
      // handled once.
      if (localTask_ != process) return;  // stale or already handled
      localTask_ = nullptr;
    }
    // This runs inside a signal of the process, so it cannot be deleted directly.
    process->deleteLater();
    bool ok = !*failed && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0 &&
              !output->isEmpty() && static_cast<size_t>(output->size()) <= kMaximumHelperOutputBytes;
    QJsonObject answer;
    if (ok) {
      QJsonDocument document = QJsonDocument::fromJson(*output);
      answer = document.object();
      ok = document.isObject() && answer.value("status").toString() == "complete" &&
           answer.value("translated_text").isString();
    }
    if (!ok) {
      onDeviceFailed(request);
      return;
    }
    VexmoraTranslationResult result;
    result.status = kTranslationComplete;
    result.translatedText = answer.value("translated_text").toString().toStdString();
    QJsonValue reported = answer.value("source_language");
    // The language the helper reports wins; without one, the requested source is used.
    result.sourceLanguage =
        normalizeHelperLanguageCode(reported.isString() ? reported.toString().toStdString() : request.source);
    result.targetLanguage = request.target;
    finishGeneration(request.generation, result, request.completion);
  };
  connect(process, &QProcess::readyReadStandardOutput, this, [process, output, failed] {
    output->append(process->readAllStandardOutput());
    // Checked as data arrives, so an endless answer is stopped early. The kill leads to the
    // finished signal, and the failed flag makes finish() discard the output.
    if (static_cast<size_t>(output->size()) > kMaximumHelperOutputBytes) {
      *failed = true;
      process->kill();
    }
  });
  connect(process, &QProcess::finished, this, [process, output, finish] {
    output->append(process->readAllStandardOutput());
    finish();
  });
  connect(process, &QProcess::errorOccurred, this, [process, failed, finish](QProcess::ProcessError error) {
    *failed = true;  // a write to a helper that has gone is a failed run
    // A process that never started sends no finished signal, so the run is ended here. After other
    // errors finished still comes, once the process is dead.
    if (error == QProcess::FailedToStart) finish();
    else if (process->state() != QProcess::NotRunning) process->kill();
  });
  {
    std::lock_guard lock(mutex_);
    // Set before start(), which may report a failure at once; finish() would otherwise take the
    // run for a stale one.
    localTask_ = process;
  }
  process->start(QString::fromStdString(options_.helperPath),
                 {QString::fromStdString(request.source), QString::fromStdString(request.target)});
  if (!localTask_) return;  // failed to start and already handled
  process->write(QByteArray::fromStdString(request.text));
  // The helper sees the end of its input once the pending text is written.
  process->closeWriteChannel();
  QPointer<QProcess> watched(process);
  // After 12 seconds the kill takes the usual failure path through finished, so a hanging helper
  // can still fall back to the online route.
  QTimer::singleShot(kHelperTimeoutMilliseconds, this, [this, watched, generation, failed] {
    if (watched && isCurrentGeneration(generation) && watched->state() != QProcess::NotRunning) {
      *failed = true;
      watched->kill();
    }
  });
}

void VexmoraTranslationCoordinator::runOnline(const Request& request) {
  // Keyring reads may block: build the request on a worker thread.
  auto self = self_;
  auto selfMutex = selfMutex_;
  // The store and environment are fetched before the dispatch, since both come from members the
  // worker must not touch.
  platform::UserDefaults* store = &defaults();
  RequestEnvironment environment = options_.environment();
  platform::dispatchGlobal(platform::GlobalQueue::UserInitiated, [self, selfMutex, store, environment, request] {
    {
      // The lock keeps the destructor from completing while the worker uses the coordinator. It is
      // released before the slow reads.
      std::lock_guard lock(*selfMutex);
      if (!*self || !(*self)->isCurrentGeneration(request.generation)) return;
    }
    TranslationEndpoints endpoints = TranslationEndpoints::load();
    int provider = request.settings.onlineProvider;
    ProviderCredentials credentials = readCredentials(provider);
    std::optional<TranslationHttpRequest> http;
    if (provider == kProviderTencent)
      http = tencentRequest(request.text, request.source, request.target, request.settings.tencentRegion,
                            endpoints.tencent, credentials, environment);
    else if (provider == kProviderYoudao)
      http = youdaoRequest(request.text, request.source, request.target, endpoints.youdao, credentials, environment);
    else if (!endpoints.official.empty() && !credentials.authorization.empty())
      http = officialRequest(request.text, request.source, request.target, endpoints.official, clientId(*store),
                             credentials);
    // Two providers need a key and a secret, the other an authorization value. With that value
    // entered but no official endpoint set, credentialsMissing is false and serviceMissing is
    // true.
    const bool credentialsMissing = provider == kProviderTencent || provider == kProviderYoudao
                                        ? credentials.key.empty() || credentials.secret.empty()
                                        : credentials.authorization.empty();
    const bool serviceMissing =
        provider != kProviderTencent && provider != kProviderYoudao && endpoints.official.empty();
    platform::dispatchToMain([self, selfMutex, request, http, credentialsMissing, serviceMissing] {
      VexmoraTranslationCoordinator* coordinator = *self;
      // The request may have been replaced while the secrets were being read.
      if (!coordinator || !coordinator->isCurrentGeneration(request.generation)) return;
      if (!http) {
        // No request could be made, most often because no credentials were entered.
        VexmoraTranslationResult failure = makeTranslationFailure(kTranslationCredentialsFailure);
        failure.credentialsMissing = credentialsMissing;
        failure.serviceMissing = serviceMissing;
        coordinator->finishGeneration(request.generation, failure, request.completion);
        return;
      }
      coordinator->startTransfer(request, *http);
    });
  });
}

void VexmoraTranslationCoordinator::startTransfer(const Request& request, const TranslationHttpRequest& http) {
  // The request is captured by value, as the caller's copy is gone when the answer arrives.
  // Transport errors and HTTP failures also go to the parser, which makes the result from them.
  transfer_->perform(http, kMaximumResponseBodyBytes, [this, request](TransferOutcome outcome) {
    if (!isCurrentGeneration(request.generation)) return;
    finishGeneration(request.generation,
                     parseTranslationResponse(outcome.body, outcome.httpStatus, outcome.transportError,
                                              request.settings.onlineProvider, request.source, request.target),
                     request.completion);
  });
}

}  // namespace vex::translation

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_translation_coordinator.cpp"
