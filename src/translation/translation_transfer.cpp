/*
 * Posts a request through its own network manager, gathers the answer under a byte cap and reports
 * the result through a callback. The handlers of one reply share two heap values: the outcome
 * being filled and a flag that says it was refused. A length or body over the cap, or the total
 * time limit, sets the flag and aborts the reply. The finished handler then chooses between an
 * answer with an HTTP status and a transport error. A cancelled reply is marked before it is
 * aborted, and that handler drops it without calling back.
 */
#include "translation/translation_transfer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace vex::translation {

TranslationTransfer::TranslationTransfer(std::string extraCertificateAuthorityFile, QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)),
      extraAuthorityFile_(std::move(extraCertificateAuthorityFile)) {
  // No cookies, no disk cache: nothing of a translation stays behind.
  manager_->setCookieJar(nullptr);
  manager_->setCache(nullptr);
}

TranslationTransfer::~TranslationTransfer() { cancelAll(); }

void TranslationTransfer::perform(const TranslationHttpRequest& request, size_t maximumResponseBytes,
                                  std::function<void(TransferOutcome)> completion) {
  QNetworkRequest q(QUrl(QString::fromStdString(request.url)));
  q.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  q.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  q.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  q.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  q.setTransferTimeout(kRequestTimeoutMilliseconds);
  for (const auto& [name, value] : request.headers)
    q.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  if (!extraAuthorityFile_.empty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // These are added to the default authorities, so servers that verify without the extra file
    // still do with it.
    tls.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(extraAuthorityFile_)));
    q.setSslConfiguration(tls);
  }

  QNetworkReply* reply = manager_->post(q, QByteArray::fromStdString(request.body));
  auto outcome = std::make_shared<TransferOutcome>();
  auto refused = std::make_shared<bool>(false);
  // The flag goes up before the abort because abort() brings on the finished signal, whose handler
  // reads the flag to tell a refusal from an answer.
  auto refuse = [reply, refused] {
    *refused = true;
    reply->abort();
  };
  connect(reply, &QNetworkReply::metaDataChanged, this, [reply, maximumResponseBytes, refuse] {
    QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toULongLong() > maximumResponseBytes) refuse();
  });
  connect(reply, &QNetworkReply::readyRead, this, [reply, outcome, maximumResponseBytes, refuse, refused] {
    if (*refused) return;
    QByteArray chunk = reply->readAll();
    // Counted before appending, so the stored body never passes the cap. With a cap of 1000 and
    // 900 bytes held, a chunk of 100 fits and one of 101 is refused.
    if (outcome->body.size() + static_cast<size_t>(chunk.size()) > maximumResponseBytes) {
      refuse();
      return;
    }
    outcome->body.append(chunk.constData(), static_cast<size_t>(chunk.size()));
  });
  // The inactivity time-out starts over whenever bytes move, so a slow trickle could outlast it;
  // this timer does not start over. As a child of the reply it is deleted with it.
  auto* totalTimer = new QTimer(reply);
  totalTimer->setSingleShot(true);
  connect(totalTimer, &QTimer::timeout, reply, refuse);
  totalTimer->start(kTotalTimeoutMilliseconds);

  connect(reply, &QNetworkReply::finished, this,
          [reply, outcome, refused, maximumResponseBytes, completion = std::move(completion)] {
            reply->deleteLater();
            if (reply->property("vexCancelled").toBool()) return;
            if (!*refused) {
              QByteArray rest = reply->readAll();
              if (outcome->body.size() + static_cast<size_t>(rest.size()) > maximumResponseBytes) *refused = true;
              else outcome->body.append(rest.constData(), static_cast<size_t>(rest.size()));
            }
            QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // A connection lost or broken after the response head is a cut-off
            // response, not an answer (an HTTP error status is one).
            const QNetworkReply::NetworkError error = reply->error();
            // Codes below ContentAccessDenied are connection and proxy errors. A 404 gives
            // ContentNotFoundError, which lies above them, so it is delivered with its status and
            // body.
            const bool transportFailed =
                (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
                error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
            if (*refused || transportFailed || !status.isValid()) {
              outcome->httpStatus = 0;
              outcome->transportError = true;
              outcome->body.clear();
            } else {
              // An HTTP error status is a response, not a transport failure.
              outcome->httpStatus = status.toInt();
            }
            completion(std::move(*outcome));
          });
}

void TranslationTransfer::cancelAll() {
  for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) {
    if (reply->isFinished()) continue;
    // Set before the abort, or the finished handler would report a transport error to the caller.
    reply->setProperty("vexCancelled", true);
    reply->abort();
  }
}

}  // namespace vex::translation

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_translation_transfer.cpp"
