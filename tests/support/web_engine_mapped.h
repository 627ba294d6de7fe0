#pragma once
// The pieces of the web engine a process has mapped, read from its memory map
// (/proc/<pid>/maps): Qt WebEngine's libraries and the program's module that
// links them.

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>

namespace vex::test {

inline QByteArrayList webEnginePiecesMapped(const QString& mapsPath) {
  QFile maps(mapsPath);
  if (!maps.open(QIODevice::ReadOnly)) return {(mapsPath + QStringLiteral(" unreadable")).toUtf8()};
  QByteArrayList pieces;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QByteArray file = line.mid(line.lastIndexOf('/') + 1);
    const bool piece = file.startsWith("libQt6WebEngine") || file.startsWith("vexmora-markdown-engine");
    if (piece && !pieces.contains(file)) pieces.append(file);
  }
  return pieces;
}

}  // namespace vex::test
