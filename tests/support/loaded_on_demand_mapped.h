#pragma once
// The pieces of what the program loads only on demand that a process has
// mapped, read from its memory map (/proc/<pid>/maps): the web engine (Qt
// WebEngine's libraries and the program's module that links them) and the
// text recogniser (Tesseract, Leptonica and the program's module).

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>

#include <initializer_list>

namespace vex::test {

inline QByteArrayList piecesMapped(const QString& mapsPath, std::initializer_list<const char*> prefixes) {
  QFile maps(mapsPath);
  if (!maps.open(QIODevice::ReadOnly)) return {(mapsPath + QStringLiteral(" unreadable")).toUtf8()};
  QByteArrayList pieces;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QByteArray file = line.mid(line.lastIndexOf('/') + 1);
    for (const char* prefix : prefixes) {
      if (file.startsWith(prefix) && !pieces.contains(file)) pieces.append(file);
    }
  }
  return pieces;
}

inline QByteArrayList webEnginePiecesMapped(const QString& mapsPath) {
  return piecesMapped(mapsPath, {"libQt6WebEngine", "vexmora-markdown-engine"});
}

inline QByteArrayList textRecognitionPiecesMapped(const QString& mapsPath) {
  return piecesMapped(mapsPath, {"libtesseract", "liblept", "vexmora-text-recognition"});
}

}  // namespace vex::test
