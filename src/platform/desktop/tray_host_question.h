#pragma once
// Qt decides once per process, as the first tray icon is made, where tray
// icons go: to a StatusNotifierItem host over the session bus, or to the
// XEmbed tray. To decide, it asks the bus who owns
// org.kde.StatusNotifierWatcher and then asks that watcher itself, waiting
// for the answer on the calling thread: 25 s when the watcher owns its name
// but hangs (or is still starting on a busy machine). The answer is kept for
// the rest of the process.
//
// So the question is put to Qt on a worker at launch, and the tray icon is
// made on the main thread only once Qt has its answer: nothing on the main
// thread waits for the watcher. While it stays silent the hot keys and every
// window work; a line on standard error says why the icon is late.

#include <QObject>

#include <functional>

namespace vex::platform {

// Puts Qt's question on a worker. Call once the application object exists,
// on the main thread; later calls do nothing.
void askTrayHost();

// Whether Qt has its answer: a tray icon made now waits on nobody.
bool trayHostKnown();

// Runs `known` on the main thread once Qt has its answer (asking first when
// nobody has asked): at once when it already has it. Dropped when `context`
// has gone by then.
void whenTrayHostKnown(QObject* context, std::function<void()> known);

// Whether the worker that asks the host still runs: it waits for the host's
// answer (a silent watcher, until the bus gives up on it), or has just had it
// and is handing it to the main thread.
bool trayHostStillAsked();

// The line that tells a person at a terminal why the tray icon is late.
const char* trayHostLateNotice();

}  // namespace vex::platform
