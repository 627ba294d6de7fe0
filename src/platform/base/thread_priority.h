#pragma once
// Background work that must not hold up what the user waits for: the calling
// thread is made to give way to the program's other threads and the display
// server when the processors are busy.

namespace vex::platform {

// Lowers the calling thread's scheduling priority (a niceness of 5: about a
// third of a normal thread's share of a busy processor); false
// when the system refuses. Only ever lowered: the thread keeps it until it ends.
bool lowerThisThreadPriority();

}  // namespace vex::platform
