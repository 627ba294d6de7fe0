// Fuzzes the clipboard history's text path: the offered types of a copy and
// the text as recorded. Text that is not only white space is recorded as a
// non-empty prefix of itself, trimmed, at most 4000 units long and never cut
// inside a surrogate pair it did not hold split already.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QList>
#include <QString>

#include "history/clipboard_recording.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::history;
  if (size == 0) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  // The first byte says how the rest is read: offered type names, or text as
  // UTF-8 or as UTF-16 (combining marks and surrogates come easier so).
  if (data[0] % 3 == 0) {
    const ClipboardOffer offer = classifyClipboardTargets(rest.split('\n'));
    for (const QByteArray& type : offer.imageTypes) vex::fuzz::require(type.startsWith("image/"), "a non-image type");
    return 0;
  }
  const QString text = data[0] % 3 == 1
                           ? QString::fromUtf8(rest)
                           : QString(reinterpret_cast<const QChar*>(rest.constData()), rest.size() / 2);
  const QString trimmed = text.trimmed();
  const QString recorded = clipboardTextForRecording(text);
  vex::fuzz::require(recorded.size() <= kClipboardTextMaximumUnits, "recorded text over the limit");
  vex::fuzz::require(trimmed.startsWith(recorded), "recorded text is not a prefix of the copy");
  vex::fuzz::require(trimmed.isEmpty() == recorded.isEmpty(), "a copy with text was recorded as nothing");
  if (recorded.size() < trimmed.size()) {
    vex::fuzz::require(recorded.isEmpty() || !recorded.back().isHighSurrogate() ||
                           !trimmed[recorded.size()].isLowSurrogate(),
                       "recorded text ends inside a surrogate pair");
  }
  vex::fuzz::require(fingerprintForText(recorded) == QStringLiteral("t:") + recorded, "a text fingerprint of another text");
  return 0;
}
