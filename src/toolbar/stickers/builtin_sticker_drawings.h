#pragma once
// The 29 built-in stickers, drawn by code. The build renders each to
// "sticker-NN.png" and compiles them into the program under ":/stickers/";
// their order is fixed because the chosen sticker's index is stored.

#include <QImage>
#include <QString>

namespace vex::toolbar {

inline constexpr int kBuiltInStickerCount = 29;
inline constexpr int kBuiltInStickerSide = 256;

// Sticker 1..29 as a 256 x 256 premultiplied ARGB picture; null outside.
QImage drawBuiltInSticker(int number);
// "sticker-%02ld.png" for a number.
QString builtInStickerFileName(int number);
// Where the program finds a built-in sticker: ":/stickers/sticker-NN.png".
QString builtInStickerResourcePath(int number);

}  // namespace vex::toolbar
