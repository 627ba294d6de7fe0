#pragma once
// The clipboard's change count: a counter bumped each time the X11 CLIPBOARD
// selection changes owner (XFixes selection-owner events), ours included.
// Reading it first makes a round trip to the server, so every change the
// server made before the call has been counted. Main thread.

#include <cstdint>

namespace vex::platform {

// -1 when there is no X display or no XFixes.
int64_t x11ClipboardChangeCount();

// Whether the clipboard's owner window belongs to this application's own X
// connection (asked of the server, not of the toolkit's bookkeeping, which
// counts a write whose ownership the server refused). Main thread.
bool x11ClipboardOwnedByApplication();

}  // namespace vex::platform
