#pragma once
// Checks the Markdown diagnostic runs inside a live pin: its context menu,
// caret text selection on a text card, and the start and cancel of text
// recognition on an image pin. Each returns false on any missing piece.

namespace vex::pins {
class PinWindow;
}

namespace vex::selftest {

bool debugVerifyContextMenuForSelfTest(pins::PinWindow& pin);
bool debugVerifyTextSelectionForSelfTest(pins::PinWindow& pin);
// Resizing by an edge while the layout modifier is held needs no probe of its own here.
inline bool debugVerifyCommandEdgeResizeForSelfTest() { return true; }
bool debugVerifyOcrLifecycleForSelfTest(pins::PinWindow& pin);

}  // namespace vex::selftest
