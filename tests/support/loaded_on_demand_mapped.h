#pragma once
// The pieces of what the program loads only on demand that a process has
// mapped, read from its memory map (/proc/<pid>/maps): the web engine (Qt
// WebEngine's libraries and the program's module that links them) and the
// text recogniser (Tesseract, Leptonica and the program's module); and the
// toolkit's image format plugins.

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

// The toolkit's image format plugins (GIF, JPEG, SVG, TIFF, WebP...): all of
// them are loaded at once the first time an image file is read without its
// format named.
inline QByteArrayList imageFormatPluginsMapped(const QString& mapsPath) {
  QFile maps(mapsPath);
  if (!maps.open(QIODevice::ReadOnly)) return {(mapsPath + QStringLiteral(" unreadable")).toUtf8()};
  QByteArrayList plugins;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const qsizetype folder = line.indexOf("/imageformats/");
    if (folder < 0) continue;
    const QByteArray file = line.mid(folder + qsizetype(sizeof("/imageformats/")) - 1);
    if (!plugins.contains(file)) plugins.append(file);
  }
  return plugins;
}

}  // namespace vex::test
