/*
 * Runs the update's GET requests through one network manager and turns each reply into one result
 * for the caller's callback. Short answers gather in memory, while downloads go chunk by chunk
 * into a file and a running hash. A download's state is shared by its reply's handlers,
 * cancelDownload and downloadProgress. An oversized body, a failed write or a cancel first sets
 * its flag and then aborts the reply; the finished handler reads the flags, so that order matters.
 */
#include "platform/desktop/update_http.h"

#include "platform/data/update_crypto.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <fcntl.h>
#include <unistd.h>

namespace vex::platform {

// Held by the downloads_ map and by the reply's handlers, so it outlives its map entry while a
// handler still runs.
struct UpdateHttpClient::Download {
  QPointer<QNetworkReply> reply;
  int fd = -1;
  QString filePath;
  Sha256Stream hash;
  // Counts bytes already written to the file, not bytes the network has delivered.
  std::int64_t received = 0;
  std::int64_t expected = -1;
  std::int64_t maxBytes = 0;
  bool tooLarge = false;
  bool writeFailed = false;
  bool cancelled = false;
  // Stays true after fd is closed and set back to -1, so the end of the download can still tell
  // that the file is ours to remove.
  bool opened = false;
};

UpdateHttpClient::UpdateHttpClient(const QString& extraCaPemFile, QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
  if (!extraCaPemFile.isEmpty()) {
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(extraCaPemFile, QSsl::Pem);
    // A file that yields no certificate leaves the configuration as it was.
    if (!extra.isEmpty()) {
      // Starts from the current default so that the system's authorities stay. The default is
      // process-wide: other requests that use it accept the extra authorities too.
      QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
      configuration.addCaCertificates(extra);
      QSslConfiguration::setDefaultConfiguration(configuration);
    }
  }
}

UpdateHttpClient::~UpdateHttpClient() {
  for (auto& [id, d] : downloads_) {
    if (d->reply) d->reply->abort();
    if (d->fd >= 0) ::close(d->fd);
  }
}

QNetworkReply* UpdateHttpClient::startGet(const QString& url, int timeoutMs) {
  QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // A redirect is not followed but comes back as an ordinary answer, for example with status 302,
  // which download does not take as a success.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // Limits the time without any transferred bytes, not the length of the whole transfer.
  request.setTransferTimeout(timeoutMs);
  return manager_->get(request);
}

namespace {

// Gives 0 while no status line has arrived, as after a failed connection; the results count that
// as a transport failure.
int statusOf(QNetworkReply* reply) {
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

}  // namespace

void UpdateHttpClient::get(const QString& url, int timeoutMs, std::int64_t maxBytes,
                           std::function<void(HttpResult)> done) {
  QNetworkReply* reply = startGet(url, timeoutMs);
  // Both handlers below outlive this call and need the same buffer and flag, hence the shared
  // pointers.
  auto body = std::make_shared<QByteArray>();
  auto tooLarge = std::make_shared<bool>(false);
  connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge, maxBytes] {
    const QByteArray chunk = reply->readAll();
    if (body->size() + chunk.size() > maxBytes) {
      *tooLarge = true;
      reply->abort();
      return;
    }
    body->append(chunk);
  });
  connect(reply, &QNetworkReply::finished, this, [reply, body, tooLarge, done = std::move(done)] {
    reply->deleteLater();
    HttpResult result;
    result.tooLarge = *tooLarge;
    if (!*tooLarge) body->append(reply->readAll());
    result.status = statusOf(reply);
    const auto error = reply->error();
    // An HTTP error status is an answer, not a transport failure.
    result.transportOk = !*tooLarge && result.status > 0 &&
                         (error == QNetworkReply::NoError || error >= QNetworkReply::ContentAccessDenied);
    if (!result.transportOk && !*tooLarge) result.errorDescription = reply->errorString();
    // Our own abort of an oversized body also ends in OperationCanceledError; the flag keeps it
    // from being reported as a cancel.
    result.cancelled = error == QNetworkReply::OperationCanceledError && !*tooLarge;
    result.body = *body;
    done(result);
  });
}

int UpdateHttpClient::download(const QString& url, const QString& filePath, int timeoutMs, std::int64_t maxBytes,
                               std::function<void(std::int64_t, std::int64_t)> progress,
                               std::function<void(DownloadResult)> done) {
  const int id = nextId_++;
  auto d = std::make_shared<Download>();
  d->filePath = filePath;
  d->maxBytes = maxBytes;
  // O_EXCL makes an already existing file a failure instead of overwriting it. The failure is only
  // noted here and reaches the caller through done.
  d->fd = ::open(QFile::encodeName(filePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  d->opened = d->fd >= 0;
  d->writeFailed = !d->opened;
  downloads_[id] = d;
  QNetworkReply* reply = startGet(url, timeoutMs);
  d->reply = reply;
  auto writeChunk = [d, reply] {
    // Read before any check, so that the body of an error answer is drained and dropped instead of
    // piling up in the reply.
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty() || d->tooLarge || d->writeFailed) return;
    // Checked before writing, so the file never exceeds the cap: with a cap of 100 and 90
    // received, a chunk of 10 is written, one of 20 ends the download with none of it written.
    if (d->received + chunk.size() > d->maxBytes) {
      d->tooLarge = true;
      reply->abort();
      return;
    }
    // Only a successful answer's body is the package.
    if (statusOf(reply) != 200) return;
    // write may take fewer bytes than offered, so the rest is offered again from the new offset.
    qsizetype offset = 0;
    while (offset < chunk.size()) {
      const ssize_t n = ::write(d->fd, chunk.constData() + offset, static_cast<size_t>(chunk.size() - offset));
      if (n <= 0) {
        d->writeFailed = true;
        reply->abort();
        return;
      }
      offset += n;
    }
    // Reached only once the whole chunk is in the file, which keeps the hash and the count equal
    // to what was written.
    d->hash.update(chunk.constData(), static_cast<size_t>(chunk.size()));
    d->received += chunk.size();
  };
  connect(reply, &QNetworkReply::readyRead, reply, writeChunk);
  connect(reply, &QNetworkReply::downloadProgress, reply, [d, progress, maxBytes](qint64, qint64 total) {
    d->expected = total > 0 ? total : -1;
    // An announced size over the cap ends the download without waiting for that many bytes to
    // arrive.
    if (total > maxBytes && d->reply) {
      d->tooLarge = true;
      d->reply->abort();
      return;
    }
    if (progress) progress(d->received, d->expected);
  });
  connect(reply, &QNetworkReply::finished, this, [this, id, d, reply, writeChunk, done = std::move(done)] {
    // Takes what arrived since the last readyRead. It may still set tooLarge or writeFailed, so it
    // must come before the flags are read.
    writeChunk();
    reply->deleteLater();
    DownloadResult result;
    result.status = statusOf(reply);
    result.tooLarge = d->tooLarge;
    result.cancelled = d->cancelled;
    const auto error = reply->error();
    // An answer such as 404 counts as transported, yet its filePath stays empty and the file is
    // removed below.
    result.transportOk = !d->tooLarge && !d->writeFailed && !d->cancelled && result.status > 0 &&
                         (error == QNetworkReply::NoError || error >= QNetworkReply::ContentAccessDenied);
    if (!result.transportOk && !d->tooLarge && !d->cancelled) {
      result.errorDescription = d->writeFailed ? QStringLiteral("Cannot write the download file.") : reply->errorString();
    }
    if (d->fd >= 0) {
      // Some write errors show only at close; the download then counts as failed and its file is
      // removed.
      if (::close(d->fd) != 0) result.transportOk = false;
      d->fd = -1;
    }
    if (result.transportOk && result.status == 200) {
      result.filePath = d->filePath;
      result.sha256Hex = QString::fromStdString(d->hash.finishHex());
    } else if (d->opened) {
      QFile::remove(d->filePath);
    }
    // Erased before the callback, so inside done the id is already unknown to cancelDownload and
    // downloadProgress.
    downloads_.erase(id);
    done(result);
  });
  // The abort still emits finished, so a file that could not be created is reported like other
  // failed downloads.
  if (!d->opened) reply->abort();
  return id;
}

void UpdateHttpClient::cancelDownload(int id) {
  const auto it = downloads_.find(id);
  if (it == downloads_.end()) return;
  // Set before the abort, because the finished handler reads it to tell a cancel from a network
  // error. An ended or unknown id was ignored above.
  it->second->cancelled = true;
  if (it->second->reply) it->second->reply->abort();
}

bool UpdateHttpClient::downloadProgress(int id, std::int64_t* received, std::int64_t* expected) const {
  const auto it = downloads_.find(id);
  if (it == downloads_.end()) return false;
  // Either pointer may be null when the caller wants only the other number.
  if (received) *received = it->second->received;
  if (expected) *expected = it->second->expected;
  return true;
}

}  // namespace vex::platform

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_update_http.cpp"
