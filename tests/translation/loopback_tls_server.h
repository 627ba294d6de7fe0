#pragma once
// A small HTTPS server on 127.0.0.1 for the translation tests: it records each
// request as it arrived on the wire and answers with the bytes the test gives.
// Its certificate comes from a test authority that only the tests trust.

#include <QByteArray>
#include <QList>
#include <QSslServer>
#include <QString>

#include <functional>
#include <map>
#include <string>

namespace vex::testing {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

class LoopbackTlsServer : public QObject {
  Q_OBJECT
 public:
  using Responder = std::function<QByteArray(const RecordedRequest&)>;
  LoopbackTlsServer();
  // Empty when listening, else what went wrong.
  std::string start();
  QString authorityFile() const;  // PEM of the test authority
  QString origin() const;          // https://127.0.0.1:<port>
  void setResponder(Responder responder) { responder_ = std::move(responder); }
  const QList<RecordedRequest>& requests() const { return requests_; }
  // Tests that must see a request in flight hold the answer back.
  void setHoldAnswers(bool hold) { hold_ = hold; }

  static QByteArray jsonAnswer(int status, const QByteArray& body);

 private:
  QSslServer server_;
  Responder responder_;
  QList<RecordedRequest> requests_;
  bool hold_ = false;
};

// Waits for the condition while the event loop runs; false after the deadline.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000);

}  // namespace vex::testing
