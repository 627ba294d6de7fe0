/*
 * Starts one diagnostic chosen by an environment variable and holds the short ones for the user
 * guide, the help window and HDR capture. The dispatcher maps the name to a mode and runs the
 * matching method at once or from a timer; flags in state_ are set before the cancel run that
 * three modes share. The diagnostics here write their result line before ending the process,
 * either by exitSelfTestProcess with 0 or 1, or by terminate(), which goes through a hook and
 * carries no status.
 */
#include "selftest/self_test_runner.h"

#include "app/help/help_content.h"
#include "app/help/help_window.h"
#include "app/text/localized_text.h"
#include "app/system/permissions.h"
#include "capture/grab/hdr_image.h"
#include "capture/grab/screen_capture.h"
#include "platform/base/system_log.h"
#include "selftest/self_test_catalog.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"
#include "selftest/self_test_user_guide.h"
#include "selftest/self_test_verdicts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace vex::selftest {

// Wall-clock time, because it is set against the launch time a hook supplies as an absolute time;
// a steady clock counts from an origin of its own.
double selfTestNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

SelfTestRunner::SelfTestRunner(SelfTestHooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

void SelfTestRunner::after(int milliseconds, std::function<void()> step) {
  QTimer::singleShot(milliseconds, this, std::move(step));
}

void SelfTestRunner::terminate() {
  if (hooks_.terminate) hooks_.terminate();
}

void SelfTestRunner::runSelfTestIfRequested() {
  const std::optional<SelfTestEntry> test = selfTestNamed(qEnvironmentVariable("VEXMORA_SELF_TEST").toStdString());
  if (!test) return;
  switch (test->mode) {
    case SelfTestMode::SingleInstance:
      writeSelfTestText("single-instance=primary\n");
      after(8000, [this] {
        writeSelfTestText("single-instance=timeout\n");
        terminate();
      });
      return;
    case SelfTestMode::Tray:
    case SelfTestMode::Selection:
    case SelfTestMode::UiRecognition:
      return;  // they run at launch, in place of the hot-key set-up
    case SelfTestMode::Pin:
      after(0, [this] { runPinSelfTest(); });
      return;
    case SelfTestMode::Markdown:
      after(0, [this] { runMarkdownSelfTest(); });
      return;
    case SelfTestMode::Cancel:
      runCancelSelfTest();
      return;
    case SelfTestMode::WhiteboardMemory:
      // Set before the call: plain Cancel starts the same run with the flag clear.
      state_.whiteboardMemoryActive = true;
      runCancelSelfTest();
      return;
    case SelfTestMode::Perf: {
      state_.perfActive = true;
      // Without the hook both readings are taken back to back, so the startup time comes out near
      // 0. It is fixed before the 1000 ms wait, which therefore stays out of the figure.
      const double launched = hooks_.processLaunchTime ? hooks_.processLaunchTime() : selfTestNow();
      state_.perfStartupMilliseconds = elapsedMilliseconds(launched, selfTestNow());
      after(1000, [this] { runCancelSelfTest(); });
      return;
    }
    case SelfTestMode::TrayMemory:
      runTrayMemorySelfTest();
      return;
    case SelfTestMode::Help:
      runHelpSelfTest();
      return;
    case SelfTestMode::HelpWindow:
      runHelpWindowSelfTest();
      return;
    case SelfTestMode::SettingsWindow:
      runSettingsWindowSelfTest();
      return;
    case SelfTestMode::DesktopTools:
      runDesktopToolsSelfTest();
      return;
    case SelfTestMode::DesktopMemory:
      runDesktopMemorySelfTest();
      return;
    case SelfTestMode::DesktopVisual:
      runDesktopVisualSelfTest();
      return;
    case SelfTestMode::HdrCapture:
      after(0, [this] { runHdrCaptureSelfTest(); });
      return;
    case SelfTestMode::TextFit:
      after(0, [this] { runTextFitSelfTest(); });
      return;
  }
}

void SelfTestRunner::reportUnavailable(std::string_view name) {
  // A diagnostic this build does not carry fails rather than leave the
  // caller waiting for a line that never comes.
  writeSelfTestText(failedReasonLine(name, "unavailable"));
  exitSelfTestProcess(1);
}

void SelfTestRunner::runHelpSelfTest() {
  const bool ok = userGuidePasses(builtInUserGuide());
  writeSelfTestText(helpLine(ok));
  exitSelfTestProcess(ok ? 0 : 1);
}

namespace {

struct HelpWindowFindings {
  bool copyButton = false;
  bool helpIdentifier = false;
};

HelpWindowFindings walkHelpWindow(QWidget* root) {
  HelpWindowFindings found;
  // findChildren goes down to any depth, so a button or name nested in the pages is found; the
  // window's own object name is not looked at.
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->text() == QStringLiteral("复制完整说明"))
      found.copyButton = true;
    if (widget->objectName().startsWith(QStringLiteral("help-"))) found.helpIdentifier = true;
  }
  return found;
}

}  // namespace

void SelfTestRunner::runHelpWindowSelfTest() {
  app::showHelp();
  app::HelpWindow* window = app::currentHelpWindow();
  bool ok = false;
  double width = 0, height = 0;
  QString shown;
  if (window) {
    const HelpWindowFindings found = walkHelpWindow(window);
    QButtonGroup* sections = window->helpNavigationControl();
    QTextEdit* textView = window->helpTextView();
    // Holds the precondition first and the loop's result after it: a missing control or a wrong
    // number of section buttons skips the walk, and the first section that differs ends it.
    bool walked = sections && textView && sections->buttons().size() == int(app::kHelpSectionCount);
    for (int i = 0; walked && i < int(app::kHelpSectionCount); ++i) {
      const app::HelpSection& section = app::helpSection(static_cast<std::size_t>(i));
      const QString text =
          QString::fromUtf8(app::uiLanguageIsEnglish() ? section.english : section.chinese).trimmed();
      window->helpNavigateToSection(i);
      walked = !text.isEmpty() && textView->toPlainText() == text && sections->checkedId() == i;
    }
    // The walk ends on the last section; the text kept in shown must be the first one's, since its
    // length and headings are judged below.
    window->helpNavigateToSection(0);
    if (textView) shown = textView->toPlainText();
    width = window->width();
    height = window->height();
    const bool resizable = window->minimumSize() != window->maximumSize();
    const bool selectable = textView && (textView->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Selectable text, the copy button and a "help-" name each count against the window. The last
    // two conditions make sure one section is shown alone: the first heading must be there, while
    // the other title followed by a line break would mean that another section's text stands in
    // the view as well.
    ok = window->isVisible() && resizable && window->minimumWidth() == 600 && textView && !selectable &&
         !found.copyButton && !found.helpIdentifier && walked && shown.size() <= 1999 &&
         shown.contains(app::localizedText(QStringLiteral("快速开始"))) &&
         !shown.contains(app::localizedText(QStringLiteral("截图与标注")) + QLatin1Char('\n'));
  }
  writeSelfTestText(helpWindowLine(ok, width, height, static_cast<uint64_t>(shown.size())));
  after(250, [this] { terminate(); });
}

void SelfTestRunner::runHdrCaptureSelfTest() {
  QScreen* screen = QGuiApplication::primaryScreen();
  capture::ImageWithHeadroom image;
  if (screen) image = capture::captureHDRScreenRect(QRectF(QPointF(0, 0), QSizeF(screen->geometry().size())));
  const bool hasImage = !image.isNull();
  const double headroom = hasImage ? capture::imageContentHeadroom(image) : 0;
  // A headroom of exactly 1 is no brighter than SDR white and fails; a null image was given 0
  // above.
  const bool ok = hasImage && capture::imageIsHDR(image.image) && headroom > 1;
  // X11 presents no extended range: a screen's potential is SDR white.
  const double potential = screen ? 1.0 : 0.0;
  // depth() is bits per pixel, shared here by four components: 64 gives 16 bits each, 32 gives 8.
  const uint64_t bpc = hasImage ? static_cast<uint64_t>(image.image.depth() / 4) : 0;
  writeSelfTestText(hdrCaptureLine(ok, hasImage ? image.image.width() : 0, hasImage ? image.image.height() : 0, bpc,
                                   headroom, potential));
  exitSelfTestProcess(ok ? 0 : 1);
}

}  // namespace vex::selftest
