// The "selection" diagnostic: the frontmost application's (or a given
// process's) selected text or files, read through the current-selection
// reader as the tray's pin-selection command reads it. It runs at launch
// instead of the hot-key set-up.

#include "platform/desktop/accessibility_status.h"
#include "selftest/self_test_runner.h"

#include "app/system/permissions.h"
#include "app/tray/tray_controller.h"
#include "selftest/self_test_lines.h"
#include "selftest/self_test_output.h"

#include <QCoreApplication>

namespace vex::selftest {

void SelfTestRunner::runCurrentSelectionSelfTest() {
  // A diagnostic run at launch waits for the bus's answer the resident never waits for.
  if (!platform::AccessibilityStatusMonitor::shared().isEnabled()) {
    writeSelfTestText(failedReasonLine("selection", "accessibility"));
    exitSelfTestProcess(1);
  }
  bool numeric = false;
  const qint64 requested = qEnvironmentVariable("VEXMORA_SELF_TEST_SELECTION_PID").toLongLong(&numeric);
  app::FrontmostApplication target;
  if (numeric && requested >= 1) {
    target.pid = requested;
  } else {
    target = app::currentFrontmostApplication();
  }
  if (target.pid <= 0 || target.pid == QCoreApplication::applicationPid()) {
    writeSelfTestText(failedReasonLine("selection", "frontmost"));
    exitSelfTestProcess(1);
  }
  const CurrentSelectionSlot& reader = hooks_.currentSelection;
  if (!reader.request) reportUnavailable("selection");
  const QString expected = qEnvironmentVariable("VEXMORA_SELF_TEST_EXPECTED_TEXT");
  const bool isFinder = reader.isFileManager && reader.isFileManager(target.pid, target.bundleIdentifier);
  reader.request(target.pid, isFinder, [expected](const SelectionReadResult& result) {
    const bool limitsKept = !result.textTooLong && !result.tooManyFiles;
    const bool found = expected.isEmpty() ? result.kind != 0 : result.kind == 1 && result.text.contains(expected);
    const bool ok = found && limitsKept;
    writeSelfTestText(selectionLine(ok, result.kind, static_cast<uint64_t>(result.text.size())));
    exitSelfTestProcess(ok ? 0 : 1);
  });
}

}  // namespace vex::selftest
