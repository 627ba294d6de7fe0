// Fuzzes the reader of pin content files (history ".content" files and pin
// groups' content files). Content that reads is written and read back alike.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QUrl>

#include "history/content/pin_content.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto content = vex::history::decodePinContent(bytes);
  if (!content) return 0;
  const auto written = vex::history::encodePinContent(&*content);
  // A property-list string cannot hold NUL, so a damaged file's text or path
  // with one reads but is not written again; anything else must be.
  if (content->sourceText.contains(QChar(0))) return 0;
  for (const QUrl& url : content->fileURLs) {
    if (url.toLocalFile().contains(QChar(0))) return 0;
  }
  vex::fuzz::require(written.has_value(), "content that reads cannot be written");
  const auto again = vex::history::decodePinContent(*written);
  vex::fuzz::require(again.has_value() && again->kind == content->kind && again->sourceText == content->sourceText &&
                         again->fileURLs == content->fileURLs,
                     "content does not round-trip");
  return 0;
}
