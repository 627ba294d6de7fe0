#pragma once
// The notice a Wayland session gets at launch: the program runs there through
// XWayland, whose screen holds only the windows of X11 programs, so a capture
// shows nothing of the others. Said once, on standard error and on screen,
// and then the program runs as it does anywhere else.

#include <QString>

namespace vex::app {

class FeedbackMessage;

// How long the notice stays on screen: long enough to read a sentence.
inline constexpr int kDisplaySessionNoticeMilliseconds = 8000;

// The notice in the UI language.
QString displaySessionNoticeText();
// Gives the notice when this is a Wayland session; false (and nothing said) otherwise.
bool announceDisplaySession(FeedbackMessage& feedback);

}  // namespace vex::app
