#pragma once
// The reason the C library gives for a failed call (an errno value), in the
// UI language. The C library speaks the language of the process's locale,
// which need not be the UI's (a Chinese UI on a machine without a Chinese
// locale would read English there), so the common reasons are our own texts.

#include <QString>

namespace vex::app {

// The reason for `errnoValue` in the UI language: our text for the common
// reasons; otherwise the C library's English in the English UI and
// "系统错误 <number>" in the Chinese one.
QString systemErrorText(int errnoValue);

// Whether `errnoValue` has a text of our own (not the C library's).
bool systemErrorHasOwnText(int errnoValue);

}  // namespace vex::app
