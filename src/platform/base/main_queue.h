#pragma once
// Work handed to the main thread's Qt event loop, from any thread.

#include <functional>

namespace vex::platform {

// Runs the function on a later turn of the main thread's event loop. Without a
// QCoreApplication the function is dropped (and logged): there is no main loop.
void dispatchToMain(std::function<void()> work);

// Runs the function on the main thread's event loop the given time after this
// call (not after the main thread gets round to it).
void dispatchToMainAfter(int milliseconds, std::function<void()> work);

// True when called on the thread that runs the application's event loop.
bool isMainThread();

}  // namespace vex::platform
