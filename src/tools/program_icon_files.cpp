// vexmora-icon-files <folder> <size...>: writes the program's icon as
// <folder>/scalable/apps/vexmora.svg and <folder>/<n>x<n>/apps/vexmora.png,
// the hicolor theme's layout, for the install.
#include "app/tray/program_icon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

// Returns 2 for bad arguments and 1 when a folder or PNG cannot be written. Sizes are checked one
// by one as they are reached, so files of earlier sizes remain when a later one is refused.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  if (arguments.size() < 3) {
    std::fprintf(stderr, "usage: vexmora-icon-files <folder> <size...>\n");
    return 2;
  }
  const QDir root(arguments.at(1));
  if (!root.mkpath(QStringLiteral("scalable/apps"))) return 1;
  QSvgGenerator svg;
  svg.setFileName(root.filePath(QStringLiteral("scalable/apps/vexmora.svg")));
  svg.setSize(QSize(64, 64));
  svg.setViewBox(QRect(0, 0, 64, 64));
  svg.setTitle(QStringLiteral("Vexmora"));
  {
    // The inner scope ends the painter, which completes the SVG document.
    QPainter painter(&svg);
    vex::app::paintProgramIcon(painter, 64);
  }
  for (qsizetype i = 2; i < arguments.size(); ++i) {
    bool ok = false;
    const int size = arguments.at(i).toInt(&ok);
    if (!ok || size < 1 || size > 1024) return 2;
    // Both %1 marks take the same number: 48 gives "48x48/apps".
    const QString folder = QStringLiteral("%1x%1/apps").arg(size);
    if (!root.mkpath(folder)) return 1;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    {
      // The painter must be gone before the image is saved.
      QPainter painter(&image);
      vex::app::paintProgramIcon(painter, size);
    }
    if (!image.save(root.filePath(folder + QStringLiteral("/vexmora.png")), "PNG")) return 1;
  }
  return 0;
}
