// Build step: renders the built-in stickers to sticker-01.png .. sticker-29.png
// in the folder given as the only argument.
#include <QDir>

#include <cstdio>

#include "toolbar/stickers/builtin_sticker_drawings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;
  for (int n = 1; n <= vex::toolbar::kBuiltInStickerCount; ++n) {
    const QString path = folder + QLatin1Char('/') + vex::toolbar::builtInStickerFileName(n);
    if (!vex::toolbar::drawBuiltInSticker(n).save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
