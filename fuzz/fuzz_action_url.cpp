// Fuzzes the vexmora:// URL parser and its percent decoding. The input is the
// URL text itself; inputs not starting with the scheme are given one, so the
// fuzzer spends its time past the first check.

#include <cstddef>
#include <cstdint>
#include <string>

#include "automation/action_url_parser.h"
#include "automation/input_path_forwarding.h"
#include "automation/utf8_text.h"
#include "fuzz_invariants.h"

using namespace vex::automation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string url = (raw.size() >= 10 && asciiEqualsIgnoringCase(raw.substr(0, 10), "vexmora://"))
                              ? raw
                              : "vexmora://" + raw;

  const ActionOutcome outcome = parseActionURL(url);
  vex::fuzz::checkOutcome(outcome);
  if (outcome.kind == OutcomeKind::Action || outcome.kind == OutcomeKind::Help) {
    vex::fuzz::require(outcome.request.source == kSourceUrlScheme, "URL request without URL source");
  }

  const ActionOutcome forwarded = parseActionURL(absolutizeInputPaths({url}, "/fuzz/cwd")[0]);
  vex::fuzz::checkOutcome(forwarded);
  if (forwarded.kind == OutcomeKind::Action) {
    for (const auto& path : forwarded.request.paths) {
      vex::fuzz::require(!path.empty() && path.front() == '/', "forwarded input path is relative");
    }
  }

  // Decoding: every decoded component is control-free UTF-8, and an
  // encoded component decodes back to itself.
  for (bool plusIsSpace : {false, true}) {
    if (const auto decoded = percentDecodeUrlComponent(raw, plusIsSpace)) {
      vex::fuzz::require(isValidUtf8(*decoded), "decoded component is not UTF-8");
      for (unsigned char byte : *decoded) vex::fuzz::require(byte >= 0x20 && byte != 0x7F, "control byte decoded");
      vex::fuzz::require(percentDecodeUrlComponent(percentEncodeUrlComponent(*decoded), plusIsSpace) == decoded,
                         "encode/decode round trip");
    }
  }
  return 0;
}
