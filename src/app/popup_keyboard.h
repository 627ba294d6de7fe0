#pragma once
// Menus and other popups of ours hold the keyboard while they show. The
// toolkit asks for the keyboard once, as a popup opens; when another client
// holds it just then (a window manager's or another program's brief grab),
// that one refusal would leave the menu without keys for as long as it shows.

class QApplication;

namespace vex::app {

// From now on an outermost popup whose keyboard grab was refused asks again
// until it has the keyboard or closes; once it has it, it also holds the
// pointer, so that a click elsewhere closes it as it would have.
void keepPopupsHoldingTheKeyboard(QApplication& application);

}  // namespace vex::app
