#include "toolbar/pickers/font_name_face.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include "annotation/render/text_fonts.h"

namespace vex::toolbar {

bool faceWritesItsName(const QFont& face, const QString& name) {
  const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(face.family());
  // A symbol face (a symbol character map: dingbats, the PostScript Symbol
  // font) also claims Latin, since its pictures sit at the Latin letters'
  // codes: it draws no name readably.
  if (systems.contains(QFontDatabase::Symbol)) return false;
  const QFontMetrics metrics(face);
  for (const QChar c : name) {
    if (c.isSpace() || c.isPunct()) continue;
    if (!metrics.inFont(c)) return false;
    // A face that only writes symbols maps Latin letters to pictures.
    if (c.unicode() < 0x250 && c.isLetterOrNumber() && !systems.contains(QFontDatabase::Latin)) return false;
  }
  return true;
}

QFont fontForFamilyName(const QString& family, double size) {
  const QFont system = annotation::systemFont(size, false);
  if (family.isEmpty() || !QFontDatabase::hasFamily(family)) return system;
  const QFont face = annotation::fontForTextAnnotation(family, false, false, size);
  return faceWritesItsName(face, family) ? face : system;
}

}  // namespace vex::toolbar
