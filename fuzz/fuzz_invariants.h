#pragma once
// Properties every parser outcome must have, whatever the input. A broken one
// aborts, so libFuzzer records the input as a finding.

#include "automation/action_request.h"
#include "automation/action_validation.h"
#include "fuzz_require.h"

namespace vex::fuzz {

inline void checkOutcome(const automation::ActionOutcome& outcome) {
  using automation::OutcomeKind;
  switch (outcome.kind) {
    case OutcomeKind::Nothing:
      require(outcome.errorText.empty(), "nothing outcome carries a message");
      break;
    case OutcomeKind::Action:
      require(automation::validateActionRequest(outcome.request), "parsed request fails validation");
      require(outcome.errorText.empty(), "action outcome carries a message");
      break;
    case OutcomeKind::Help:
      require(outcome.request.action == 28, "help outcome is not the help action");
      break;
    case OutcomeKind::Error:
      require(!outcome.errorText.empty(), "error outcome without a message");
      break;
    default:
      require(false, "unknown outcome kind");
  }
}

}  // namespace vex::fuzz
