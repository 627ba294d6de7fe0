#pragma once
// File dialogs take a typed name as it was typed. Qt's own dialog offers a
// list of completions under its name field; the list takes the keyboard while
// it shows, and keys typed faster than a busy machine draws it reach a list
// that has already closed again and are lost (a letter of the name, or the
// Return that accepts it). Every file dialog of ours goes without that list:
// the save panels and the settings' pickers alike.

class QApplication;

namespace vex::app {

// From now on every file dialog the program shows goes without that list,
// the ones Qt's static functions open as well.
void openFileDialogsWithoutCompletions(QApplication& application);

}  // namespace vex::app
