#pragma once
// Sends one translation request over HTTPS: redirects are never followed, the
// answer is capped (a declared length over the cap stops it before any body
// arrives), and the whole transfer has a time limit of its own on top of the
// inactivity time-out.

#include <QObject>

#include <functional>
#include <string>

#include "translation/translation_requests.h"

class QNetworkAccessManager;

namespace vex::translation {

struct TransferOutcome {
  int httpStatus = 0;           // 0: no accepted response
  bool transportError = false;  // includes refusal, cut-off and cancellation
  std::string body;
};

class TranslationTransfer : public QObject {
  Q_OBJECT
 public:
  // The extra authority (a PEM file) is trusted besides the system's own;
  // tests use it for their local server.
  explicit TranslationTransfer(std::string extraCertificateAuthorityFile = {}, QObject* parent = nullptr);
  ~TranslationTransfer() override;

  // Main thread. The completion runs once, on the main thread, unless the
  // transfer is cancelled first.
  void perform(const TranslationHttpRequest& request, size_t maximumResponseBytes,
               std::function<void(TransferOutcome)> completion);
  // Stops every transfer in flight; their completions never run.
  void cancelAll();

  static constexpr int kTotalTimeoutMilliseconds = 12000;

 private:
  QNetworkAccessManager* manager_;
  std::string extraAuthorityFile_;
};

}  // namespace vex::translation
