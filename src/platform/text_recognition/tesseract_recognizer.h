#pragma once
// The system text recogniser: Tesseract 5 with Simplified Chinese and English.
// An engine is not thread-safe, so each is used only from its own serial
// worker. A tall picture is split at blank rows into bands that a small pool
// of engines reads at once; their lines are merged top to bottom.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QImage;

namespace vex::platform {

// A box in the unit square of the image, origin at the bottom left, y up.
struct TesseractBox {
  double x = 0, y = 0, width = 0, height = 0;
};

// One recognised line: its text, its box, and the box of the character that
// starts at each UTF-8 byte offset of the text (a Latin letter carries its
// word's box, a CJK character its own).
struct TesseractLine {
  std::string text;
  TesseractBox box;
  std::map<size_t, TesseractBox> boxesByByteOffset;
};

struct TesseractOutcome {
  bool ok = false;
  std::vector<TesseractLine> lines;  // in the engine's own order
  std::string error;                               // when !ok
};

// Recognises on the recogniser's worker and calls back there. One observation
// per text line; inside a line, Latin letters take their word's box and each
// CJK character its own symbol box.
void tesseractRecognizeAsync(const QImage& image, std::function<void(TesseractOutcome)> completion);
// The same, with a flag the engine polls while it works (its progress
// monitor's cancel hook): once set, recognition stops early and answers an
// error. A job still waiting in the queue stops before it starts.
void tesseractRecognizeAsync(const QImage& image, std::shared_ptr<std::atomic<bool>> cancel,
                             std::function<void(TesseractOutcome)> completion);
// The same, waiting for the result (not on the main thread of a window).
TesseractOutcome tesseractRecognize(const QImage& image);
// The languages the engine was started with ("chi_sim+eng" when both exist).
std::string tesseractLanguages();
// How many engines the pool holds (one per core, at most four).
int tesseractEnginePoolSize();
// Starts, each on its own worker, every engine of the pool not yet running and
// returns at once, so that a recognition soon after does not wait for engines
// to start. A recognition reads its bands with the engines ready when it
// begins (at least one). Engines unused for the quiet period are freed.
void tesseractPrepareEngines();
// Frees every engine now, waiting for one still starting or reading. Called
// before the program returns from main: Tesseract keeps shared caches in
// statics of its own that go at exit, and an engine must be gone before them.
void tesseractReleaseEngines();
// The engines started and ready now.
int tesseractReadyEngineCount();
// The time without recognition after which the engines are freed (90 s). The
// new period counts from now: engines idle since earlier go once it has passed.
void tesseractSetQuietPeriod(int milliseconds);

}  // namespace vex::platform
