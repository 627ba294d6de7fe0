/*
 * Forwards an artifact to the shared capture history and returns its answer; the longer call, with
 * an empty third argument, is used only when there is a completion.
 */
#include "capture/output/capture_output.h"

#include "history/capture_history.h"

namespace vex::capture {

bool submitToSharedHistory(const ArtifactPointer& artifact, const QString& typeLabel,
                           std::function<void(bool)> completion) {
  auto& history = history::VexmoraCaptureHistory::sharedHistory();
  if (completion) return history.submitArtifact(artifact, typeLabel, std::nullopt, std::move(completion));
  return history.submitArtifact(artifact, typeLabel);
}

}  // namespace vex::capture
