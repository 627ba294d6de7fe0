#pragma once
// What the text-card engine reads from the process when it starts, settled
// before the application object exists and without loading the engine: its
// sandbox and GPU switches (environment variables it reads when its first
// page is made) and the context shared with the toolkit's OpenGL that it
// expects the application object to make.

namespace vex::pins::markdown {

// Sets the variables only: it runs early in every process, a second
// instance's command line too, whose terminal hears nothing of it.
void prepareMarkdownEngineEnvironment(bool toolkitOpenGL);
// Tells the log, once, what the preparation chose that a person may want to
// know (the sandbox left off for a process running as root); called as the
// engine is first loaded.
void logMarkdownEngineEnvironment();

}  // namespace vex::pins::markdown
