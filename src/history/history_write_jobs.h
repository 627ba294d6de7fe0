#pragma once
// What the history queue works on: a submission as taken from its artifact
// (pictures in memory or parked in the spool), and an entry encoded into the
// bytes of its files, which is what a failed write keeps for its next try.

#include "capture/output/capture_artifact_metadata.h"
#include "history/history_spool.h"
#include "history/content/pin_content.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>

namespace vex::history {

struct HistoryWriteJob {
  vex::capture::ArtifactMetadata metadata;
  QImage image;
  std::optional<SpooledImage> spooledImage;
  bool hasEditableDocument = false;
  QImage editableSource;
  std::optional<SpooledImage> spooledSource;
  QByteArray editableState;
  QSizeF viewport;
  int8_t editableMode = 0;
  bool horizontal = false;
  QString typeLabel;
  std::optional<vex::history::VexmoraPinContentData> content;
  uint64_t generation = 0;
  // Bytes of pictures this job holds in memory (counted by the store's budget).
  uint64_t heldBytes = 0;
  // The submitter waits for the result (a completion): a failed write is
  // reported to it and not kept for another try.
  bool reportsResult = false;
  // Written only after this is ready (a pin's own files go first).
  std::shared_future<void> prerequisite;
  // Asked after the prerequisite: whether what the entry stands for is on
  // disk (a pin's own files); until it is, the entry waits with the kept ones.
  std::function<bool()> prerequisiteMet;
  // The pictures once encoded (the raw pixels are dropped then), so that a
  // quit in the middle of the write can still park the entry.
  QByteArray png;
  QByteArray sourcePng;
  // Called on the main thread with the write's result.
  std::function<void(bool)> completion;
};

struct EncodedHistoryEntry {
  std::string stem;
  QString identifier;
  uint64_t generation = 0;
  QByteArray png;
  bool hasEditableDocument = false;
  QByteArray sourcePng;
  QByteArray meta;
  std::optional<QByteArray> content;
  std::optional<QByteArray> edit;
  QString contentSourceText;
  // The quit spool's record of this entry, removed once the entry is written.
  QString spoolPath;
  // Written only once this answers true (see HistoryWriteJob).
  std::function<bool()> prerequisiteMet;

  uint64_t bytes() const {
    return uint64_t(png.size()) + uint64_t(sourcePng.size()) + uint64_t(meta.size()) +
           uint64_t(content ? content->size() : 0) + uint64_t(edit ? edit->size() : 0);
  }
};

// How one write ended: on disk; refused as designed (invalid, or the history
// was cleared meanwhile); lost (its pictures could not be read back or
// encoded); failed in the folder and worth another try; or given up because
// the program quits (the quit parks the entry).
struct HistoryWriteOutcome {
  enum Kind { Written, Refused, Lost, Failed, Abandoned } kind = Refused;
  int errnoValue = 0;
  QString error;
};

// A picture as the history's PNG; empty when it cannot be encoded or once
// `stop` is set (the encoder gives up at its next write).
std::optional<QByteArray> encodePngForHistory(const QImage& image, const std::atomic<bool>* stop);

}  // namespace vex::history
