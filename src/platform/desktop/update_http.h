#pragma once
// The HTTPS client of the update: redirects refused, time-outs, a size cap,
// and an optional extra certificate authority added to the system's ones.
// Downloads stream to a file and are hashed as they arrive.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace vex::platform {

struct HttpResult {
  bool transportOk = false;  // a status line arrived and the body was read whole
  int status = 0;
  QByteArray body;
  QString errorDescription;  // empty when the failure has none
  bool cancelled = false;
  bool tooLarge = false;
};

struct DownloadResult {
  bool transportOk = false;
  int status = 0;
  QString errorDescription;
  bool cancelled = false;
  bool tooLarge = false;
  QString filePath;   // the written file (removed again when the download failed)
  QString sha256Hex;  // lower case, of exactly the bytes written
};

class UpdateHttpClient : public QObject {
  Q_OBJECT

 public:
  // extraCaPemFile: a PEM file of further trusted authorities; empty for none.
  explicit UpdateHttpClient(const QString& extraCaPemFile, QObject* parent = nullptr);
  ~UpdateHttpClient() override;

  // A GET without cache; the reply's body is capped at maxBytes.
  void get(const QString& url, int timeoutMs, std::int64_t maxBytes, std::function<void(HttpResult)> done);

  // Streams the body into filePath (created exclusively, mode 0600).
  // progress(received, expected) is called as data arrives (expected -1 when
  // unknown). Returns an id for cancelDownload.
  int download(const QString& url, const QString& filePath, int timeoutMs, std::int64_t maxBytes,
               std::function<void(std::int64_t, std::int64_t)> progress, std::function<void(DownloadResult)> done);
  void cancelDownload(int id);
  // Received and expected bytes of a running download; false when none runs.
  bool downloadProgress(int id, std::int64_t* received, std::int64_t* expected) const;

 private:
  QNetworkReply* startGet(const QString& url, int timeoutMs);
  struct Download;
  QNetworkAccessManager* manager_;
  std::map<int, std::shared_ptr<Download>> downloads_;
  int nextId_ = 1;
};

}  // namespace vex::platform
