/*
 * Holds three fixed tables of text about the program's surroundings: the files it writes, the
 * environment variables a user may set, and those meant for tests. Each accessor hands out a
 * read-only view of one table, and nothing here opens a path or reads a variable. The rows are
 * plain string literals built at compile time, so there is no set-up and no order of calls to
 * keep. Changing a row changes what readers of the table are told, not what the program does.
 */
#include "app/help/program_files.h"

namespace vex::app {
namespace {

// The paths are text for a reader, not for opening: the leading variable is not expanded, and some
// rows are patterns, such as "*.damaged" or a name with "<UTC time>" in it. Row order matters,
// because a reader gets the rows as listed and "The same for pins, in the same places." makes
// sense only straight after the row on lost captures. Long descriptions are neighbouring literals
// that the compiler joins without a space, so each piece but the last must end in its own space.
constexpr ProgramFile kProgramFiles[] = {
    {"$XDG_CONFIG_HOME/com.vexmora.Vexmora/defaults.plist",
     "The settings, shortcuts included, as a binary property list."},
    {"$XDG_CONFIG_HOME/autostart/vexmora.desktop",
     "The launch-at-login entry, written while launch at login is on."},
    {"$XDG_DATA_HOME/Vexmora/History/",
     "The local capture history, unless another history folder is chosen in the settings."},
    {"$XDG_DATA_HOME/Vexmora/PinGroups/", "The pins and pin groups shown again after a restart."},
    {"$XDG_DATA_HOME/Vexmora/Stickers/", "The stickers the user imported."},
    {"$XDG_DATA_HOME/Vexmora/Watermarks/", "The images of the watermark presets."},
    {"$XDG_DATA_HOME/Vexmora/HistorySpool/",
     "Captures a quit could not add to the history in time, parked for the next start to write."},
    {"$XDG_DATA_HOME/Vexmora/PinSpool/", "Pins a quit could not write in time, parked for the next start to write."},
    {"$XDG_CACHE_HOME/com.vexmora.Vexmora/history-quit-spool/",
     "The captures a quit parked, where $XDG_DATA_HOME/Vexmora/HistorySpool/ could not be written."},
    {"$XDG_CACHE_HOME/com.vexmora.Vexmora/pin-quit-spool/",
     "The pins a quit parked, where $XDG_DATA_HOME/Vexmora/PinSpool/ could not be written."},
    {"$XDG_DATA_HOME/Vexmora/.history-lost-at-quit",
     "How many captures a quit could not even park, for the next start to tell; in "
     "$XDG_CACHE_HOME/com.vexmora.Vexmora/, else $XDG_CONFIG_HOME/com.vexmora.Vexmora/, else "
     "$XDG_RUNTIME_DIR/com.vexmora.Vexmora/, where this folder cannot be written."},
    {"$XDG_DATA_HOME/Vexmora/.pins-lost-at-quit", "The same for pins, in the same places."},
    {"*.damaged",
     "In the history folder, the files of a damaged capture that could not be mended, set aside rather than "
     "deleted."},
    {"*.unreadable",
     "In $XDG_DATA_HOME/Vexmora/PinGroups/, a pin's files that could not be read, set aside rather than deleted."},
    {"defaults.plist.unreadable-<UTC time>, manifest.plist.unreadable-<UTC time>",
     "The settings file or the pin list, set aside beside itself when it could not be read, before a new one "
     "replaces it."},
    {"$XDG_CACHE_HOME/com.vexmora.Vexmora/com.vexmora.Vexmora.lock",
     "The lock that keeps one resident Vexmora per user."},
    {"$XDG_CACHE_HOME/com.vexmora.Vexmora/toolbar-preferences.bin",
     "The capture toolbar's last tool settings."},
    {"$XDG_RUNTIME_DIR/com.vexmora.Vexmora/",
     "Temporary files, in a folder only the user can enter (a new vexmora-XXXXXX folder under $TMPDIR when "
     "there is no usable runtime folder)."},
};

// Some rows lean on others by name: WAYLAND_DISPLAY points to XDG_SESSION_TYPE, and LC_ALL,
// LC_MESSAGES and LANG point to LANGUAGE. Renaming or removing a row that is pointed to leaves
// those descriptions leading nowhere. Defaults such as ~/.config are quoted as text, so they have
// to be kept in step by hand with the code that applies them.
constexpr ProgramEnvironmentVariable kProgramEnvironment[] = {
    {"DISPLAY", "The X display Vexmora captures and shows its windows on; Vexmora needs an X11 session."},
    {"XDG_SESSION_TYPE", "With WAYLAND_DISPLAY, tells a Wayland session, where Vexmora says at launch that it captures only X11 windows."},
    {"WAYLAND_DISPLAY", "See XDG_SESSION_TYPE."},
    {"QT_QPA_PLATFORM", "The toolkit's display plugin; in a Wayland session Vexmora sets it to xcb unless it is set."},
    {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "When set, the toolkit's accessibility is left as the toolkit runs it. Unset, Vexmora sets it while it makes the toolkit's accessibility bridge if the accessibility bus launcher has not answered by then, so that the launch never waits for it."},
    {"AT_SPI_BUS_ADDRESS", "The accessibility bus; when set, the toolkit's accessibility is left as the toolkit runs it."},
    {"HOME", "The home folder the XDG folders default to."},
    {"XDG_CONFIG_HOME", "Where the settings and the launch-at-login entry are written (default ~/.config)."},
    {"XDG_CONFIG_DIRS", "The system folders searched for a launch-at-login entry (default /etc/xdg)."},
    {"XDG_DATA_HOME", "Where history, pins, stickers and watermarks are kept (default ~/.local/share)."},
    {"XDG_CACHE_HOME", "Where the instance lock and the toolbar settings are kept (default ~/.cache)."},
    {"XDG_RUNTIME_DIR", "The private folder temporary files go to."},
    {"TMPDIR", "Where temporary files go when XDG_RUNTIME_DIR is not usable (default /tmp)."},
    {"LANGUAGE", "With LC_ALL, LC_MESSAGES and LANG, picks Chinese or English at the first launch."},
    {"LC_ALL", "See LANGUAGE."},
    {"LC_MESSAGES", "See LANGUAGE."},
    {"LANG", "See LANGUAGE."},
    {"VEXMORA_LOG_STDERR", "When 1, log lines are copied to standard error as well as the system log."},
    {"VEXMORA_REQUEST_WAIT_SECONDS",
     "How long a second vexmora waits for the resident's answer to a forwarded command, in seconds."},
    {"VEXMORA_PIN_GROUP_DIRECTORY", "A folder that replaces $XDG_DATA_HOME/Vexmora/PinGroups."},
    {"QTWEBENGINE_CHROMIUM_FLAGS",
     "Passed to the engine that typesets Markdown pins; Vexmora adds --disable-gpu where it draws without OpenGL or no "
     "GPU is usable."},
    {"QT_XCB_GL_INTEGRATION",
     "When set, the toolkit's OpenGL is left as it says. Unset, Vexmora starts without the toolkit's OpenGL (it draws "
     "everything in software, Markdown pins included), which keeps the launch short; programs it starts do not "
     "inherit that choice."},
    {"QTWEBENGINE_DISABLE_SANDBOX", "Set by Vexmora when it runs as root, where the engine's sandbox cannot start."},
};

// Read only where the program's own tests and diagnostic self-tests run it.
constexpr ProgramEnvironmentVariable kTestEnvironment[] = {
    {"VEXMORA_SELF_TEST", "Runs the named diagnostic self-test instead of a normal launch."},
    {"VEXMORA_SELF_TEST_*", "Options of the diagnostic self-tests."},
    {"VEXMORA_SINGLE_INSTANCE_TEST_ID", "Gives the single-instance self-test a namespace of its own."},
    {"VEXMORA_STICKER_STORE_DIRECTORY", "With VEXMORA_SELF_TEST only: the sticker folder the self-test uses."},
    {"VEXMORA_TEST_*", "Point the update and translation services at the program's own test servers."},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed elsewhere. The
// array has static storage, so the view stays valid for the whole run and callers may keep it.
std::span<const ProgramFile> programFilesTable() { return kProgramFiles; }
// A starred name covers only names with that exact prefix. "VEXMORA_SELF_TEST_*" does not cover
// the bare VEXMORA_SELF_TEST, and "VEXMORA_TEST_*" does not cover VEXMORA_SINGLE_INSTANCE_TEST_ID,
// so both have rows of their own.
std::span<const ProgramEnvironmentVariable> programTestEnvironmentTable() { return kTestEnvironment; }
// Leaves the test variables out; a caller that wants both sets has to read both tables.
std::span<const ProgramEnvironmentVariable> programEnvironmentTable() { return kProgramEnvironment; }

}  // namespace vex::app
