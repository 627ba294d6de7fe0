#pragma once
// What the clipboard history records of a copy, as plain rules: which offered
// types it looks at, the text as recorded (trimmed, cut at 4000 UTF-16 units
// without splitting a character), the fingerprints that tell a repeat, and
// the card image a text is recorded as.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace vex::history {

inline constexpr qsizetype kClipboardTextMaximumUnits = 4000;
inline constexpr int kTextCardWidth = 480;
inline constexpr int kTextCardHeight = 280;

// How the offered types are read.
struct ClipboardOffer {
  bool concealed = false;       // a password manager's copy: read the hint to be sure
  bool fileCopy = false;        // files copied in a file manager
  QList<QByteArray> imageTypes;  // in the order they are tried
  QByteArray textType;          // the best plain-text type, empty when none
};
ClipboardOffer classifyClipboardTargets(const QList<QByteArray>& targets);
// The concealed hint's value marks the content secret.
bool concealedHintMarksSecret(const QByteArray& value);

// Trimmed of white space and line breaks at both ends, then cut before the
// character that contains unit 4000; when that is the first character, its
// first 4000 units (never half a surrogate pair). Empty when nothing is left.
QString clipboardTextForRecording(const QString& text);

// "i:<width>:<height>:<16 hex digits>" over at most 127 sampled rows.
QString fingerprintForImage(const QImage& image);
QString fingerprintForText(const QString& recordedText);

// The text drawn white on a dark 480 x 280 card, wrapped 16 px inside its
// edges and cut off where it does not fit; null when it cannot be drawn.
QImage createTextCardImage(const QString& text);

}  // namespace vex::history
