#pragma once
// Qt's own dialogs (the save dialog's "Look in:", "File name:", its buttons)
// speak the UI language: with the Chinese UI, Qt's Chinese catalogue is
// installed into the application; with the English UI it is removed again.

namespace vex::app {

// Installs or removes Qt's Chinese translations for the application. Does
// nothing before a QCoreApplication exists. False when the Chinese catalogue
// was asked for and could not be loaded (not installed).
bool applyQtTranslations(bool english);

}  // namespace vex::app
