// The current-selection reader as the delegate uses it: made at launch, asked
// by the pin command for the selected text of the application in front, and
// cancelled at termination.
#include "main/app_delegate.h"
#include "main/pins/app_delegate_pins.h"

#include "app/text/localized_text.h"
#include "history/selection/current_selection_reader.h"
#include "history/smart_paste/smart_paste_target_folder.h"
#include "history/content/pin_content.h"
#include "platform/backend/display_backend.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScreen>

#include <memory>
#include <tuple>

namespace vex::app {

namespace {

// The one reader shared by the three hooks below. It stays null until the create hook runs, so
// each user tests it first.
std::unique_ptr<history::VexmoraCurrentSelectionReader>& selectionReader() {
  static std::unique_ptr<history::VexmoraCurrentSelectionReader> reader;
  return reader;
}

// Turns the reader's answer into one of three outcomes: a too-long message, a pin made from the
// text, or the clipboard pin as the fallback. Text over the limit stops here, so the user is not
// handed a pin of unrelated clipboard content instead.
void answerSelection(AppDelegate& delegate, QScreen* screen, bool answered, const QString& text, bool textTooLong) {
  if (answered && textTooLong) {
    delegate.showClipboardFeedback(pinReadErrorMessage(history::kPinContentRejectTextTooLong, {}), screen);
    return;
  }
  if (answered) {
    history::PinContentRejectReason reason = history::kPinContentRejectNone;
    if (const auto content = history::classifyPinText(text, &reason)) {
      presentPinContent(delegate, *content, screen);
      return;
    }
    if (reason == history::kPinContentRejectTextTooLong) {
      delegate.showClipboardFeedback(pinReadErrorMessage(reason, {}), screen);
      return;
    }
  }
  // Nothing selected, no answer in time, or nothing that makes a pin.
  triggerClipboardPinFromPasteboardOnScreen(delegate, screen);
}

}  // namespace

void installCurrentSelection(AppDelegate& delegate) {
  HistoryServices& h = delegate.services().history;
  // A second call keeps the existing reader, along with any request it has pending.
  h.createCurrentSelectionReader = [] {
    if (!selectionReader()) selectionReader() = std::make_unique<history::VexmoraCurrentSelectionReader>();
  };
  h.cancelPendingSelectionRequest = [] {
    if (selectionReader()) selectionReader()->cancelPendingRequest();
  };
  // False means there is no reader and `answer` will not be called. True means the request was
  // handed over; an empty result then arrives as not answered, with empty text and no length flag.
  h.requestCurrentSelection = [](int32_t processIdentifier, bool isFileManager,
                                 std::function<void(bool, const QString&, bool)> answer) {
    if (!selectionReader()) return false;
    selectionReader()->requestSelectionForProcessIdentifier(
        processIdentifier, isFileManager, [answer](const std::optional<history::VexmoraCurrentSelectionResult>& result) {
          if (answer) answer(result.has_value(), result ? result->text : QString(), result && result->textTooLong);
        });
    return true;
  };
}

// False tells the caller that no selection was requested: no usable process, no permission, or no
// reader. True promises just that the request was made; the pin or message follows from the
// callback.
bool pinFocusedSelection(AppDelegate& delegate, QScreen* screen) {
  AppServices& s = delegate.services();
  // The application in front, unless it is this one; else the one that was
  // in front when the tray menu opened.
  qint64 pid = 0;
  QString windowClass;
  const auto front = platform::displayBackend().activeApplication();
  // Without the test for the own process, a pin command given from one of this application's
  // windows would read its own selection.
  if (front && front->pid > 0 && front->pid != QCoreApplication::applicationPid()) {
    pid = front->pid;
    windowClass = front->windowClassName;
  } else if (s.shell.traySelectionSource) {
    std::tie(pid, windowClass) = s.shell.traySelectionSource();
  }
  if (pid <= 0 || !s.shell.hasAccessibilityPermission || !s.shell.hasAccessibilityPermission()) return false;
  if (!s.history.requestCurrentSelection) return false;
  platform::PasteFocus focus;
  // Just the window class is filled in, which is what the file-manager check gets to judge by.
  focus.wmInstance = windowClass.toUtf8();
  // The answer can arrive after the delegate or the screen is gone. Without the delegate it is
  // dropped; without the screen, the pin goes to the current target screen.
  QPointer<AppDelegate> weak(&delegate);
  QPointer<QScreen> weakScreen(screen);
  return s.history.requestCurrentSelection(
      int32_t(pid), history::isFileManagerWindow(focus),
      [weak, weakScreen](bool answered, const QString& text, bool textTooLong) {
        if (!weak) return;
        answerSelection(*weak, weakScreen ? weakScreen.data() : targetScreenForPin(), answered, text, textTooLong);
      });
}

}  // namespace vex::app
