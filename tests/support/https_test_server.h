#pragma once
// A small HTTPS server for update tests: a test certificate authority and a
// certificate for "localhost" made with the openssl tool, answers served from
// a table of paths. Listens on 127.0.0.1 at the given port (443 inside a
// private network namespace).

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

class QSslServer;
class QSslSocket;

namespace vex::test {

struct HttpAnswer {
  int status = 200;
  QByteArray body;
  bool sendLength = true;
};

class HttpsTestServer : public QObject {
 public:
  explicit HttpsTestServer(QObject* parent = nullptr);
  ~HttpsTestServer() override;

  // Makes the authority and the certificate; false when openssl failed.
  bool makeCertificates();
  bool listen(quint16 port);
  QString caCertificateFile() const;

  void setAnswer(const QString& path, const HttpAnswer& answer) { answers_[path] = answer; }
  QStringList requestedPaths() const { return requested_; }

 private:
  void serve(QSslSocket* socket);
  QTemporaryDir folder_;
  QSslServer* server_ = nullptr;
  QMap<QString, HttpAnswer> answers_;
  QStringList requested_;
};

}  // namespace vex::test
