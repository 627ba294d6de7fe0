// The ocr action in the running program: the system or the external
// recogniser, the automation result panel and the feedback messages.
#include "main/automation/app_delegate_automation.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "app/text/localized_text.h"
#include "app/text/text_format.h"
#include "automation/automation_ocr_request.h"
#include "history/capture_history.h"
#include "main/app_delegate.h"
#include "main/pins/app_delegate_pins.h"
#include "ocr/external_ocr_settings.h"
#include "ocr/panel/ocr_result_panel.h"
#include "ocr/text_recognition.h"

namespace vex::app {

namespace {

// Connects text recognition requested by automation to the running program. installAutomationOcr
// bundles the recogniser, history images, clipboard, panel and feedback into hooks for one request
// object, and performOcrAction passes requests to that object, so installation has to come first.
// This shared state also keeps the result panel and a text waiting for it: while a capture is open
// the text is parked here, and showPendingAutomationOcrText brings it up later.
struct AutomationOcrState {
  automation::AutomationOcrRequests* requests = nullptr;
  // Becomes null by itself when the panel is destroyed, so showPanelNow then builds a new one
  // instead of using a dangling pointer.
  QPointer<ocr::VexmoraOcrResultPanel> panel;
  // Room for one text: a later result replaces one still waiting.
  std::optional<QString> pendingPanelText;
};

AutomationOcrState& state() {
  static AutomationOcrState instance;
  return instance;
}

std::vector<automation::OcrRegion> regionsOf(const std::vector<ocr::OcrTextItem>& items, double width, double height) {
  std::vector<automation::OcrRegion> regions;
  regions.reserve(items.size());
  for (const ocr::OcrTextItem& item : items) {
    regions.push_back({item.text, item.separator, item.line.value_or(0), item.box.x / width, item.box.y / height,
                       item.box.width / width, item.box.height / height});
  }
  return regions;
}

void showPanelNow(AppDelegate& delegate, const QString& text) {
  (void)delegate;
  AutomationOcrState& s = state();
  if (!s.panel) s.panel = new ocr::VexmoraOcrResultPanel();
  QScreen* screen = QGuiApplication::primaryScreen();
  s.panel->showCenteredText(text, screen, ocr::PanelLevel::Managed);
  if (QWidget* window = s.panel->window()) {
    window->raise();
    window->activateWindow();
  }
}

}  // namespace

void installAutomationOcr(AppDelegate& delegate) {
  AppServices& services = delegate.services();
  automation::AutomationOcrHooks hooks;
  hooks.recognize = [](const QImage& image, std::shared_ptr<std::atomic<bool>> cancel,
                       std::function<void(automation::AutomationOcrAnswer)> done) {
    // Copied now because the callback may run after this call has returned, when the image
    // reference may no longer be valid.
    const double width = image.width(), height = image.height();
    // Asked on each request, so a changed setting applies from the next one.
    if (ocr::VexmoraExternalOcrRunner::isEnabled()) {
      ocr::recognizeWithExternalRecognizer(
          image, 0, [done, width, height](uint64_t, std::optional<ocr::OcrResult> result,
                                          std::optional<ocr::RecognitionError> error) {
            automation::AutomationOcrAnswer answer;
            // A result counts only when no error came with it; with neither, the answer carries an
            // empty error text.
            if (result && !error) {
              answer.ok = true;
              answer.text = result->fullText;
              answer.regions = regionsOf(result->items, width, height);
            } else {
              answer.error = error ? error->message : std::string();
            }
            done(std::move(answer));
          });
      return;
    }
    // Recognition order as the recogniser gives it; boxes already fractions of the image.
    ocr::recognizeWithSystemRecognizer(
        image, ocr::OcrBox{0, 0, 1, 1}, 0, false, std::move(cancel),
        [done](uint64_t, std::optional<ocr::OcrResult> result, std::optional<ocr::RecognitionError> error) {
          automation::AutomationOcrAnswer answer;
          if (result && !error) {
            answer.ok = true;
            answer.text = result->fullText;
            // Dividing by 1 leaves these boxes as they are.
            answer.regions = regionsOf(result->items, 1, 1);
          } else {
            answer.error = error ? error->message : std::string();
          }
          done(std::move(answer));
        });
  };
  // Gives a time limit for the external recogniser alone; nullopt means none is set from here.
  hooks.recognizerTimeout = []() -> std::optional<std::chrono::seconds> {
    if (!ocr::VexmoraExternalOcrRunner::isEnabled()) return std::nullopt;
    return std::chrono::seconds(ocr::VexmoraExternalOcrSettings::loadConfiguration().timeoutSeconds);
  };
  hooks.loadHistoryImage = [](const QString& identifier) -> std::optional<QImage> {
    const auto artifact = history::VexmoraCaptureHistory::sharedHistory().loadArtifactWithIdentifier(identifier);
    if (!artifact) return std::nullopt;
    return artifact->image();
  };
  // Goes through the service slot, not straight to showPanelNow, so that the check for open
  // captures applies. The slot is looked up when called, as it is filled further down.
  hooks.showPanelText = [&services](const QString& text) {
    if (services.automation.showAutomationOcrText) services.automation.showAutomationOcrText(text);
  };
  hooks.copyText = [](const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->clear();
    clipboard->setText(text);
    // setText returns nothing, so reading the text back is how a failed copy is noticed.
    return clipboard->text() == text;
  };
  hooks.showFeedback = [&delegate](const QString& text, const QString& argument) {
    // A null argument means there is nothing to insert; an empty but non-null one is still
    // formatted into the text.
    const QString shown = argument.isNull() ? localizedText(text)
                                            : formatText(localizedText(text), {localizedText(argument)});
    delegate.showClipboardFeedback(shown, targetScreenForPin());
  };
  hooks.localize = [](const QString& text) { return localizedText(text); };
  state().requests = new automation::AutomationOcrRequests(std::move(hooks), &delegate);

  services.automation.showAutomationOcrText = [&delegate, &services](const QString& text) {
    // Held back while a capture is on screen; shown when the last one closes.
    if (services.commands.hasOpenCaptureWindows && services.commands.hasOpenCaptureWindows()) {
      state().pendingPanelText = text;
      return;
    }
    showPanelNow(delegate, text);
  };
  services.automation.showPendingAutomationOcrText = [&delegate] {
    std::optional<QString> text = std::move(state().pendingPanelText);
    // Moving from an optional leaves it engaged, so without this reset a later call would still
    // find a value waiting.
    state().pendingPanelText.reset();
    if (text && !text->isEmpty()) showPanelNow(delegate, *text);
  };
}

int performOcrAction(AppDelegate& delegate, const automation::ActionRequest& request,
                     const automation::ActionRequest& asGiven) {
  (void)delegate;
  if (!state().requests) return static_cast<int>(automation::AutomationResult::Unsupported);
  // The document names the image as the request gave it; the file read is the canonical one.
  const std::string label = asGiven.paths.size() == 1 ? asGiven.paths[0] : std::string();
  return state().requests->recognize(request, label);
}

}  // namespace vex::app
