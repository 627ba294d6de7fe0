#pragma once
// The non-image content of a pin (a colour, a text, a list of files), the
// builders that make it, and its stored form, the content file: a binary
// property list of at most 1 MiB that the capture history and the pin groups
// keep. Builders, encoder and decoder keep no state and never throw; failure
// is an empty optional with, for the text builder, a reason code.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>

namespace vex::history {

enum PinContentKind : int {
  kPinContentImage = 0,     // a pasteboard image; never stored as a content file
  kPinContentColor = 1,
  kPinContentText = 2,
  kPinContentFileList = 3,
};

enum PinContentRejectReason : int {
  kPinContentRejectNone = 0,        // empty, undecodable or changed input
  kPinContentRejectTextTooLong = 1, // more than 4000 code points or 1 MiB
  kPinContentRejectTooManyFiles = 2,
  // A NUL character in a text or a path: neither the content file nor the
  // history could keep it, so such content is refused instead of losing it.
  kPinContentRejectNulCharacter = 3,
};

inline constexpr int kPinTextMaximumCodePoints = 4000;
inline constexpr qsizetype kPinContentMaximumBytes = 1048576;
inline constexpr qsizetype kPinFileListMaximumCount = 256;
// Sizes of a file-list entry besides a byte count.
inline constexpr qint64 kPinFileSizeFolder = -1;
inline constexpr qint64 kPinFileSizeUnknown = -2;

// The laid-out text of a rendered text card (glyph records of 40 bytes each).
struct VexmoraPinTextLayout {
  QString text;
  QByteArray glyphData;
  QSizeF sourceSize{0, 0};
};

struct VexmoraPinContentData {
  int kind = kPinContentImage;  // PinContentKind
  QString sourceText;           // kinds 1 and 2: the text exactly as given
  QString renderText;           // kind 2: what the renderer draws
  QVariantList colorRows;       // kind 1: nine {"name", "value"} maps
  QList<QUrl> fileURLs;         // kind 3
  QList<qint64> fileSizes;      // kind 3: empty or one per file (-1 folder, -2 unknown)
  QList<QImage> fileIcons;      // kind 3: empty or one per file (null image: none)
  int textRenderMode = 0;       // TextRenderMode, kind 2
  qint64 clipboardChangeCount = 0;
  std::shared_ptr<VexmoraPinTextLayout> textLayout;  // kind 2 after rendering
};

// Kind 1 (one colour) or kind 2 (text) from a text.
std::optional<VexmoraPinContentData> classifyPinText(const QString& text,
                                                     PinContentRejectReason* reason = nullptr);
// Kind 3 from 1 to 256 local file URLs; the files themselves are not looked at.
std::optional<VexmoraPinContentData> makeFilePinContent(const QList<QUrl>& urls);

// The content file's bytes; nothing for no content, kind 0 or content that no
// longer checks.
std::optional<QByteArray> encodePinContent(const VexmoraPinContentData* content);
std::optional<QByteArray> encodePinContent(const std::optional<VexmoraPinContentData>& content);
// Content read back from content-file bytes (render text and colour rows are
// recomputed from the stored text).
std::optional<VexmoraPinContentData> decodePinContent(const QByteArray& data);

// The nine colour rows of a colour as {"name", "value"} maps.
QVariantList colorRowDictionaries(double red, double green, double blue, double alpha);

// UTF-8 bytes of a text only when it converts without loss: an unpaired
// surrogate has no UTF-8 form, and U+FFFD in a path is what a lossy decoding of
// a non-UTF-8 file name leaves behind, so both are refused where asked.
std::optional<QByteArray> losslessUtf8(const QString& text, bool refuseReplacementCharacter);

}  // namespace vex::history
