#pragma once
// The pieces of an OpenGL set-up a process has mapped, read from its memory
// map (/proc/<pid>/maps, or /proc/self/maps): the toolkit's GL integration
// plugins and the Mesa driver they load. The GL dispatch libraries are linked
// by the toolkit itself and always mapped, so they do not count.

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>

namespace vex::test {

inline QByteArrayList openGLPiecesMapped(const QString& mapsPath) {
  QFile maps(mapsPath);
  if (!maps.open(QIODevice::ReadOnly)) return {(mapsPath + QStringLiteral(" unreadable")).toUtf8()};
  QByteArrayList pieces;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QByteArray file = line.mid(line.lastIndexOf('/') + 1);
    const bool piece = file.startsWith("libqxcb-") || file.contains("_dri.so") || file.startsWith("libEGL_mesa") ||
                       file.startsWith("libGLX_mesa") || file.startsWith("libglapi") || file.startsWith("libgallium");
    if (piece && !pieces.contains(file)) pieces.append(file);
  }
  return pieces;
}

}  // namespace vex::test
