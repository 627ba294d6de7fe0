#pragma once
// Blocking calls on the session bus that any thread may make.
//
// Qt's shared session connection (QDBusConnection::sessionBus()) keeps the
// error of its last blocking call in one member that every call() writes
// without a lock: two threads in call() at once release the same strings
// twice, and the heap is corrupted. Whatever we ask with a blocking call off
// the main thread therefore goes through callSessionBus, which lends each
// caller a connection of its own for the time of its call.

#include <QDBusMessage>

namespace vex::platform {

// Sends the call and waits for its answer (at most the time-out) on a
// connection to the session bus that no other caller uses meanwhile. Without
// a session bus the answer is an error that sessionBusUnreachable tells.
QDBusMessage callSessionBus(const QDBusMessage& call, int timeoutMilliseconds);

// Whether an answer of callSessionBus says that no session bus could be reached.
bool sessionBusUnreachable(const QDBusMessage& reply);

}  // namespace vex::platform
