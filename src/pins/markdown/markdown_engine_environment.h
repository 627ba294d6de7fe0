#pragma once
// What the text-card engine reads from the process when it starts, settled
// before the application object exists and without loading the engine: its
// sandbox and GPU switches (environment variables it reads when its first
// page is made) and the context shared with the toolkit's OpenGL that it
// expects the application object to make.

namespace vex::pins::markdown {

void prepareMarkdownEngineEnvironment(bool toolkitOpenGL);

}  // namespace vex::pins::markdown
