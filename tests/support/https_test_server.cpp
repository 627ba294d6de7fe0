/*
 * Serves canned answers over TLS on the loopback address, one request per connection.
 * makeCertificates must succeed before listen, which reads the leaf files it leaves in the
 * temporary folder; a client then has to trust ca.pem for the handshake to verify. Each accepted
 * socket goes to serve, which gathers the request, records its path, looks up the answer and
 * closes. It all runs on signals, so the owning thread needs a running event loop.
 */
#include "support/https_test_server.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include "support/slowness.h"

namespace vex::test {

namespace {

// True only for a normal exit with code 0 within the scaled deadline; a tool that cannot start
// also gives false. Relative file names in the arguments resolve against the folder.
bool openssl(const QStringList& arguments, const QString& folder) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("openssl"), arguments);
  return process.waitForFinished(vex::test::scaledDeadline(60000)) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

HttpsTestServer::HttpsTestServer(QObject* parent) : QObject(parent) {}
HttpsTestServer::~HttpsTestServer() = default;

QString HttpsTestServer::caCertificateFile() const { return folder_.filePath(QStringLiteral("ca.pem")); }

bool HttpsTestServer::makeCertificates() {
  const QString f = folder_.path();
  QFile ext(folder_.filePath(QStringLiteral("leaf.ext")));
  if (!ext.open(QIODevice::WriteOnly)) return false;
  // Clients match the host name against subjectAltName, so the leaf must carry localhost there as
  // well as in its subject.
  ext.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  ext.close();
  // The order matters: the last step signs leaf.csr with ca.key, so both earlier steps must have
  // written their files, and && stops at the first failure.
  return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                  "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Vexmora Test Authority"},
                 f) &&
         openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", "leaf.key",
                  "-out", "leaf.csr", "-subj", "/CN=localhost"},
                 f) &&
         openssl({"x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                  "leaf.pem", "-days", "2", "-extfile", "leaf.ext"},
                 f);
}

bool HttpsTestServer::listen(quint16 port) {
  QFile certFile(folder_.filePath(QStringLiteral("leaf.pem")));
  QFile keyFile(folder_.filePath(QStringLiteral("leaf.key")));
  if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) return false;
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
  // The algorithm given here must match the EC key that makeCertificates generates.
  configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
  configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_ = new QSslServer(this);
  server_->setSslConfiguration(configuration);
  connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
    while (auto* socket = qobject_cast<QSslSocket*>(server_->nextPendingConnection())) serve(socket);
  });
  return server_->listen(QHostAddress::LocalHost, port);
}

void HttpsTestServer::serve(QSslSocket* socket) {
  // Shared with the lambda below, so the buffer outlives this call and lasts as long as the
  // connection.
  auto request = std::make_shared<QByteArray>();
  connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
    request->append(socket->readAll());
    // Headers may arrive in several reads; nothing is answered until the blank line that ends
    // them.
    if (!request->contains("\r\n\r\n")) return;
    // "GET /a HTTP/1.1" gives "/a"; a line without a second word gives an empty path.
    const QList<QByteArray> first = request->left(request->indexOf("\r\n")).split(' ');
    const QString path = first.size() >= 2 ? QString::fromUtf8(first[1]) : QString();
    requested_ << path;
    const HttpAnswer answer = answers_.value(path, HttpAnswer{404, {}, true});
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " " + reason(answer.status) + "\r\n";
    // Without a length, the client learns where the body ends only from the connection closing.
    if (answer.sendLength) response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    if (answer.status != 204) response += answer.body;
    socket->write(response);
    request->clear();
    connect(socket, &QSslSocket::bytesWritten, socket, [socket](qint64) {
      if (socket->bytesToWrite() == 0) socket->disconnectFromHost();
    });
  });
}

}  // namespace vex::test
