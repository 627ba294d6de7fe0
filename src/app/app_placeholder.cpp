// Replaced by the application shell.
namespace vex::app { int placeholder() { return 0; } }
