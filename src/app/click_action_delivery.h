#pragma once
// When a button's action runs (the capture toolbar, its pickers, the capture
// panel): after the click has been handled (the action may close or rebuild
// the window whose view is handling the click),
// on a later turn of the main loop, yet always before the next mouse, key or
// wheel input is handled. A program that is behind with its input has the
// click on a tool and the drag in the selection that follows it queued
// together; the drag must find the tool chosen. Input queued behind the click
// for a window the action took away (a copy closes the capture) is dropped.

#include <functional>

namespace vex::app {

// Runs `action` on a later turn of the main loop, or at the start of the next
// input event if that comes first. Without an application object the action
// is dropped (there is no loop to run it).
void runAfterThisClick(std::function<void()> action);

}  // namespace vex::app
