#pragma once
// Translates one text at a time for one owner (a capture's or a pin's OCR
// panel): first the on-device helper program, then, as the user's route
// allows, the chosen online provider. Every request gets a new generation;
// a newer request or cancel() makes the earlier ones stale, and a stale
// result is dropped without calling anyone.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "translation/translation_requests.h"
#include "translation/translation_result.h"
#include "translation/translation_settings.h"

class QProcess;

namespace vex::platform {
class UserDefaults;
}

namespace vex::translation {

class TranslationTransfer;

using TranslationCompletion = std::function<void(uint64_t generation, const VexmoraTranslationResult&)>;

struct TranslationCoordinatorOptions {
  platform::UserDefaults* defaults = nullptr;  // null: the standard store
  std::string helperPath;                      // empty: the installed helper
  std::string preferredLanguage;               // empty: the system's first UI language
  std::function<RequestEnvironment()> environment;  // null: the clock and a new UUID
};

// <prefix>/libexec/vexmora/vexmora-translation-helper beside the running program.
std::string installedTranslationHelperPath();

class VexmoraTranslationCoordinator : public QObject {
  Q_OBJECT
 public:
  explicit VexmoraTranslationCoordinator(TranslationCoordinatorOptions options = {}, QObject* parent = nullptr);
  ~VexmoraTranslationCoordinator() override;

  static constexpr size_t kMaximumTextBytes = 8000;
  static constexpr size_t kMaximumTextUnits = 2000;  // UTF-16
  static constexpr int kHelperTimeoutMilliseconds = 12000;
  static constexpr size_t kMaximumHelperOutputBytes = 65536;

  // Main thread. Returns the request's generation, or 0 when it is refused
  // (the completion then never runs).
  uint64_t translateText(const std::string& text, const std::string& sourceLanguage, std::string targetLanguage,
                         TranslationCompletion completion);
  void cancel();
  bool isCurrentGeneration(uint64_t generation);
  void finishGeneration(uint64_t generation, const VexmoraTranslationResult& result,
                        const TranslationCompletion& completion);

 private:
  struct Request {
    std::string text, source, target;
    uint64_t generation = 0;
    VexmoraTranslationSettings settings;
    TranslationCompletion completion;
  };
  void runOnDevice(const Request& request);
  void onDeviceFailed(const Request& request);
  void runOnline(const Request& request);
  void startTransfer(const Request& request, const TranslationHttpRequest& http);
  platform::UserDefaults& defaults();

  TranslationCoordinatorOptions options_;
  std::mutex mutex_;
  uint64_t generation_ = 0;
  QPointer<QProcess> localTask_;
  TranslationTransfer* transfer_ = nullptr;
  // Cleared on destruction so late worker-thread work finds no coordinator.
  std::shared_ptr<VexmoraTranslationCoordinator*> self_;
  std::shared_ptr<std::mutex> selfMutex_;
};

}  // namespace vex::translation
