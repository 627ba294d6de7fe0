#pragma once
// UI texts are written in Simplified Chinese where they are used; while the UI
// language is English they are replaced, at the moment they are shown, by
// their row of the built-in table. A text without a row is shown unchanged.
//
// Lookups run on the main thread; texts produced on other threads are handed
// back to the main thread before they are localised.

#include <QString>
#include <QVariantList>

namespace vex::app {

// The process-wide UI language flag: true exactly when the stored
// `VexmoraUiLanguage` is 1. Set during launch (applyUiLanguageAtLaunch in
// app/text/ui_language.h) and by the settings window's language choice
// (storeUiLanguageChoice).
bool uiLanguageIsEnglish();
void setUiLanguageIsEnglish(bool english);

// The English text of a Chinese text while the UI language is English; the
// given string itself otherwise (also for a null or empty string, or a text
// that has no row). Keys match byte for byte, placeholders included, so
// format after the lookup (app/text/text_format.h).
QString localizedText(const QString& chinese);

// The same lookup on UTF-8 C strings. A null pointer gives "". The result is
// either the input or a string of the table and is never freed by the caller.
const char* englishTextForChinese(const char* chinese);

// localizedText followed by formatText: the common "look up, then fill in"
// step for texts with placeholders.
QString localizedFormattedText(const QString& chineseFormat, const QVariantList& args);

// localizedText for texts that show macOS key symbols (⌘ ⌥ ⌃ ⇧): the result
// shows the Linux key names ("⌘Z" -> "Ctrl+Z") in either language, while the
// text passed in stays the table's key.
QString localizedDisplayText(const QString& chinese);

// A text shown as a menu item or a button title as it stands: Qt reads a
// single '&' there as a mnemonic marker ("Align & Distribute" would show
// "Align _Distribute"), so each '&' is doubled.
QString literalMenuText(const QString& text);

// True once the lookup map has been built (the first lookup made while the
// UI language is English); it is never built while the UI stays Chinese.
bool uiTextLookupMapIsBuilt();

}  // namespace vex::app
