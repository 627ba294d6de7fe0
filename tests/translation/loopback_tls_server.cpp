/*
 * Accepts TLS connections on a loopback port and turns the bytes of a connection into recorded
 * requests, answered through the test's responder or, without one, with a 404. The work hangs on
 * Qt signals, so nothing is accepted, read or answered unless the event loop runs; waitUntil()
 * runs it from the test's own thread. start() must have succeeded before origin() names a usable
 * port.
 */
#include "translation/loopback_tls_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QThread>

#include "support/slowness.h"

namespace vex::testing {
namespace {

QString fixture(const char* name) {
  return qEnvironmentVariable("VEXMORA_SOURCE_DIR") + "/tests/translation/tls/" + name;
}

// One complete request at the start of the buffer, or none yet.
bool takeRequest(QByteArray& buffer, RecordedRequest& out) {
  // A request may arrive in several reads. Until its head and whole body are there, the buffer
  // stays untouched and the next readyRead tries again.
  int end = buffer.indexOf("\r\n\r\n");
  if (end < 0) return false;
  QList<QByteArray> lines = buffer.left(end).split('\n');
  RecordedRequest r;
  QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  r.method = first.value(0).toStdString();
  r.target = first.value(1).toStdString();
  for (int i = 1; i < lines.size(); ++i) {
    int colon = lines[i].indexOf(':');
    if (colon < 0) continue;
    r.headers[lines[i].left(colon).trimmed().toLower().toStdString()] = lines[i].mid(colon + 1).trimmed().toStdString();
  }
  qsizetype length = r.headers.count("content-length") ? std::stoll(r.headers["content-length"]) : 0;
  if (buffer.size() < end + 4 + length) return false;
  r.body = buffer.mid(end + 4, length).toStdString();
  buffer.remove(0, end + 4 + length);
  out = std::move(r);
  return true;
}

}  // namespace

LoopbackTlsServer::LoopbackTlsServer() {
  connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
    while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
      // The lambda below shares ownership, so the buffer lives as long as the connection to this
      // socket.
      auto buffer = std::make_shared<QByteArray>();
      connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        RecordedRequest r;
        while (takeRequest(*buffer, r)) {
          requests_.append(r);
          // A held request is recorded but gets no answer later either; clearing hold_ affects
          // just the requests that follow.
          if (hold_) continue;
          const QByteArray answer = responder_ ? responder_(r) : jsonAnswer(404, "{}");
          socket->write(answer);
          socket->flush();
          // As the answer says: so an answer shorter than it declares is cut off, not awaited.
          const QByteArray head = answer.left(answer.indexOf("\r\n\r\n") + 2).toLower();
          // The +2 above keeps the line end of the last header, so "Connection: close" matches
          // even as the final one, as in jsonAnswer().
          if (head.contains("\r\nconnection: close\r\n")) socket->disconnectFromHost();
        }
      });
      connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

std::string LoopbackTlsServer::start() {
  QFile certificateFile(fixture("loopback_server.pem")), keyFile(fixture("loopback_server.key"));
  if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
    return "the test certificate or key cannot be read";
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(QSslCertificate(&certificateFile, QSsl::Pem));
  tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_.setSslConfiguration(tls);
  if (!server_.listen(QHostAddress::LocalHost, 0)) return server_.errorString().toStdString();
  return {};
}

QString LoopbackTlsServer::authorityFile() const { return fixture("test_authority.pem"); }
QString LoopbackTlsServer::origin() const { return QString("https://127.0.0.1:%1").arg(server_.serverPort()); }

QByteArray LoopbackTlsServer::jsonAnswer(int status, const QByteArray& body) {
  return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    // The deadline is looked at after the condition has failed, so a condition that is already
    // true wins however short the time.
    if (timer.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace vex::testing
