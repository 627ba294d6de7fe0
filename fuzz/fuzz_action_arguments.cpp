// Fuzzes the command-line parser. The input is split at NUL bytes into the
// argument list (a second instance's arguments can hold any other byte).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "automation/action_arguments_parser.h"
#include "automation/input_path_forwarding.h"
#include "fuzz_invariants.h"

using namespace vex::automation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) arguments.push_back(std::move(current));

  const ActionOutcome outcome = parseActionArguments(arguments);
  vex::fuzz::checkOutcome(outcome);

  // Input paths made absolute by a forwarding instance stay absolute in the
  // request the resident instance parses.
  const ActionOutcome forwarded = parseActionArguments(absolutizeInputPaths(arguments, "/fuzz/cwd"));
  vex::fuzz::checkOutcome(forwarded);
  if (forwarded.kind == OutcomeKind::Action) {
    for (const auto& path : forwarded.request.paths) {
      vex::fuzz::require(!path.empty() && path.front() == '/', "forwarded input path is relative");
    }
  }
  return 0;
}
