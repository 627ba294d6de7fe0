#pragma once
// The face a row of the font list draws a family's name in: the family's own
// face where it writes the letters of its name, else the UI font (a family
// the system cannot give, or a symbol or dingbat face whose letters are
// pictures, would show an unreadable name).

#include <QFont>
#include <QString>

namespace vex::toolbar {

// Whether `face` draws each letter of `name` as that letter.
bool faceWritesItsName(const QFont& face, const QString& name);

// The font of the row naming `family` ("" is the system default) at `size` points.
QFont fontForFamilyName(const QString& family, double size);

}  // namespace vex::toolbar
