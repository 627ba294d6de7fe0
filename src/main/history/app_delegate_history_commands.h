#pragma once
// The history's commands in the delegate's services: the dock, the tray's
// history and custom-size commands.

#include "history/capture_history.h"

#include <functional>

class QMessageBox;

namespace vex::app {

class AppDelegate;

void installHistoryCommands(AppDelegate& delegate);

// Asks before clearing: 0 cleared, 5 declined, 8 failed (its alert shown).
// `runAlert` runs each alert modally (tests answer it themselves).
int requestHistoryClearWithConfirmation(const std::function<bool(history::HistoryError*)>& clear,
                                        const std::function<int(QMessageBox&)>& runAlert);

}  // namespace vex::app
