#include "platform/text_recognition/tesseract_recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#ifdef _OPENMP
#include <omp.h>
#endif

#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <locale.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/global_queues.h"
#include "platform/base/serial_queue.h"
#include "platform/text_recognition/tesseract_bands.h"
#include "platform/base/system_log.h"

namespace vex::platform {

namespace {

struct Engine {
  std::unique_ptr<tesseract::TessBaseAPI> api;
  std::string languages;
  bool ready = false;
};

// Tesseract parallelises parts of its network with OpenMP, whose waiting
// threads spin: with several engines at once on a busy machine they starve one
// another (a page took minutes). The bands are the parallelism here, so each
// engine's worker runs its OpenMP regions on itself alone.
void keepOpenMpToThisThread() {
#ifdef _OPENMP
  omp_set_max_active_levels(0);
  omp_set_num_threads(1);
  omp_set_dynamic(0);
#endif
}

Engine startEngine() {
  keepOpenMpToThisThread();
  Engine instance;
  // Tesseract reads its numbers in the C locale. Only this thread's locale is
  // switched (the process-wide one belongs to the main thread), so several
  // engines can start at once.
  locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
  instance.api = std::make_unique<tesseract::TessBaseAPI>();
  for (const char* languages : {"chi_sim+eng", "eng", "chi_sim"}) {
    if (instance.api->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) == 0) {
      instance.languages = languages;
      instance.ready = true;
      break;
    }
  }
  if (cLocale) {
    uselocale(previous);
    freelocale(cLocale);
  }
  if (!instance.ready) logLine("system text recognition cannot start: no Tesseract language data");
  return instance;
}

// An engine is not thread-safe: each lives on its own serial worker. A dense
// screen is read in bands by several of them at once. Starting an engine takes
// seconds on a busy machine, so the pool is started ahead of time (the
// pointer is on a capture's OCR button) and a recognition uses the engines
// ready by then; engines unused for a quiet period are freed again.
void noteActivity();
void releaseEnginesAtExit();

struct EngineWorker {
  explicit EngineWorker(int index) : queue("com.vexmora.Vexmora.system-ocr." + std::to_string(index)) {}
  SerialQueue queue;
  std::optional<Engine> engine;    // only touched on `queue`
  std::atomic<bool> ready{false};     // an engine is started and usable
  std::atomic<bool> starting{false};  // asked to start ahead of time, not up yet
  Engine& get() {
    if (!engine) {
      engine = startEngine();
      ready = engine->ready;
      starting = false;
      // Tesseract's shared caches are statics made by the first start; the
      // engines must be gone before they are, or the exit frees twice.
      static const bool exitHandler = (std::atexit(releaseEnginesAtExit), true);
      (void)exitHandler;
      // A start counts as use: an engine that came up after the others were
      // freed is freed after its own quiet period.
      noteActivity();
    }
    return *engine;
  }
  void release() {
    ready = false;
    starting = false;
    engine.reset();
  }
};

// More engines than this cost memory (about 60 MB each) for little more speed.
constexpr int kEngineCap = 4;

int poolSize() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores), 1, kEngineCap);
}

std::vector<std::unique_ptr<EngineWorker>>& enginePool() {
  static std::vector<std::unique_ptr<EngineWorker>> pool = [] {
    std::vector<std::unique_ptr<EngineWorker>> workers;
    for (int i = 0; i < poolSize(); ++i) workers.push_back(std::make_unique<EngineWorker>(i));
    return workers;
  }();
  return pool;
}

// Every start, end or preparation of a recognition is activity; the engines
// are freed once none has happened for the quiet period.
std::atomic<uint64_t> activitySerial{0};
std::atomic<int> quietPeriodMs{90000};

void releaseIfStillQuiet(uint64_t serial) {
  for (auto& worker : enginePool()) {
    EngineWorker* w = worker.get();
    // Queued behind any recognition still running on that engine.
    w->queue.async([w, serial] {
      if (activitySerial.load() != serial || !w->engine) return;
      w->release();
      malloc_trim(0);  // hand the engine's memory back to the system
    });
  }
}

void releaseEnginesAtExit() { tesseractReleaseEngines(); }

void noteActivity() {
  const uint64_t serial = ++activitySerial;
  dispatchGlobalAfter(GlobalQueue::Utility, quietPeriodMs.load(), [serial] {
    if (activitySerial.load() == serial) releaseIfStillQuiet(serial);
  });
}

// Where whole recognitions are split, handed out and merged, one at a time.
SerialQueue& recognizerQueue() {
  static SerialQueue queue("com.vexmora.Vexmora.system-ocr");
  return queue;
}

bool isCjk(char32_t c) {
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F) ||
         (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3040 && c <= 0x30FF);
}

char32_t firstCodePoint(const QString& s) { return s.isEmpty() ? 0 : s.toUcs4().value(0); }
char32_t lastCodePoint(const QString& s) { return s.isEmpty() ? 0 : s.toUcs4().constLast(); }

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A band's box in the whole picture: its rows start `yOffset` rows down a
// picture `height` rows high.
TesseractBox normalized(const Box& b, int width, int height, int yOffset) {
  // Unit square with its origin at the bottom left.
  // A band's padding lies outside the picture: boxes stay inside it.
  const int top = std::clamp(b.top + yOffset, 0, height), bottom = std::clamp(b.bottom + yOffset, 0, height);
  return {static_cast<double>(b.left) / width, static_cast<double>(height - bottom) / height,
          static_cast<double>(b.right - b.left) / width, static_cast<double>(bottom - top) / height};
}

bool cancelRequested(void* flag, int) {
  return flag && static_cast<std::atomic<bool>*>(flag)->load(std::memory_order_relaxed);
}

// Recognises `source`, whose first row is row `yOffset` of a picture
// `fullHeight` rows high, with one engine on its own worker. A set `cancel`
// stops Tesseract through its progress monitor.
TesseractOutcome recognizeWithEngine(Engine& e, const QImage& source, int yOffset, int fullHeight,
                                     std::atomic<bool>* cancel) {
  TesseractOutcome outcome;
  if (cancel && cancel->load()) {
    outcome.error = "文字识别已取消";
    return outcome;
  }
  if (!e.ready) {
    outcome.error = "文字识别引擎不可用";
    return outcome;
  }
  if (source.isNull() || source.width() <= 0 || source.height() <= 0) {
    outcome.ok = true;
    return outcome;
  }
  QImage image = source.convertToFormat(QImage::Format_RGB888);
  const int width = image.width();
  const int height = fullHeight;
  e.api->SetImage(image.constBits(), width, image.height(), 3, static_cast<int>(image.bytesPerLine()));
  e.api->SetSourceResolution(96);
  tesseract::ETEXT_DESC monitor;
  monitor.cancel = &cancelRequested;
  monitor.cancel_this = cancel;
  const int recognized = e.api->Recognize(cancel ? &monitor : nullptr);
  if (cancel && cancel->load()) {
    outcome.error = "文字识别已取消";
    e.api->Clear();
    return outcome;
  }
  if (recognized != 0) {
    outcome.error = "Tesseract 识别失败";
    e.api->Clear();
    return outcome;
  }
  std::unique_ptr<tesseract::ResultIterator> it(e.api->GetIterator());
  if (it) {
    it->Begin();
    do {
      if (it->Empty(tesseract::RIL_TEXTLINE)) continue;
      Box lineBox;
      it->BoundingBox(tesseract::RIL_TEXTLINE, &lineBox.left, &lineBox.top, &lineBox.right, &lineBox.bottom);
      QString line;
      std::map<size_t, TesseractBox> unitBoxes;  // by UTF-8 byte offset in the line
      size_t bytes = 0;
      // Walk the words of this line, and the symbols of each word.
      do {
        if (it->Empty(tesseract::RIL_WORD)) continue;
        Box wordBox;
        it->BoundingBox(tesseract::RIL_WORD, &wordBox.left, &wordBox.top, &wordBox.right, &wordBox.bottom);
        bool firstSymbol = true;
        do {
          std::unique_ptr<char[]> symbolText(it->GetUTF8Text(tesseract::RIL_SYMBOL));
          if (!symbolText || !symbolText[0]) continue;
          const QString symbol = QString::fromUtf8(symbolText.get());
          if (firstSymbol && !line.isEmpty() && !(isCjk(lastCodePoint(line)) && isCjk(firstCodePoint(symbol)))) {
            line += ' ';
            bytes += 1;
          }
          firstSymbol = false;
          Box symbolBox = wordBox;
          if (isCjk(firstCodePoint(symbol))) {
            it->BoundingBox(tesseract::RIL_SYMBOL, &symbolBox.left, &symbolBox.top, &symbolBox.right,
                            &symbolBox.bottom);
          }
          unitBoxes[bytes] = normalized(symbolBox, width, height, yOffset);
          line += symbol;
          bytes += static_cast<size_t>(symbol.toUtf8().size());
        } while (!it->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
                 it->Next(tesseract::RIL_SYMBOL));
      } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && it->Next(tesseract::RIL_WORD));

      TesseractLine recognized;
      recognized.box = normalized(lineBox, width, height, yOffset);
      recognized.text = line.toStdString();
      recognized.boxesByByteOffset = std::move(unitBoxes);
      outcome.lines.push_back(std::move(recognized));
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  e.api->Clear();
  outcome.ok = true;
  return outcome;
}


// Blank rows added above and below a band, so no text touches its edge.
constexpr int kBandPadding = 8;

// A picture is cut into a few bands per engine, and each engine takes the next
// band as soon as it is free: on a busy machine one engine's thread often gets
// less of a core than the others, and one band per engine would leave the
// whole recognition waiting for the slowest.
constexpr int kBandsPerEngine = 3;

// The band's rows between blank rows of its own colour, and where its first
// row lies in the whole picture.
QImage bandPicture(const QImage& source, const RowSpan& band, int* offset) {
  if (band.top == 0 && band.bottom == source.height()) {
    *offset = 0;
    return source;
  }
  QImage piece(source.width(), band.bottom - band.top + 2 * kBandPadding, QImage::Format_RGB32);
  const int edgeRow = band.top > 0 ? band.top : std::max(0, band.bottom - 1);
  piece.fill(source.pixelColor(0, edgeRow));
  QPainter painter(&piece);
  painter.drawImage(QPoint(0, kBandPadding), source, QRect(0, band.top, source.width(), band.bottom - band.top));
  painter.end();
  *offset = band.top - kBandPadding;
  return piece;
}

// One recognition's bands, handed out one at a time to whichever engine is
// free. Shared with the engines' workers, so a worker that comes late (its
// engine was still starting) finds nothing left and leaves.
struct BandWork {
  QImage source;
  std::vector<RowSpan> bands;
  std::atomic<bool>* cancel = nullptr;
  std::shared_ptr<std::atomic<bool>> cancelKeeper;
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  size_t done = 0;                       // under mutex
  std::vector<TesseractOutcome> parts;   // by band, under mutex

  // Reads bands with this worker's engine until none are left. The engine is
  // up before a band is taken, so no band waits for an engine to start while
  // another engine is free; a worker that comes after the last band was taken
  // starts nothing.
  void readBands(EngineWorker& worker) {
    if (next.load() >= bands.size()) return;
    // A cancelled recognition (a quit) starts no engine for its bands.
    Engine* engine = nullptr;
    for (size_t i = next++; i < bands.size(); i = next++) {
      TesseractOutcome part;
      if (cancel && cancel->load()) {
        part.error = "文字识别已取消";
      } else {
        if (!engine) engine = &worker.get();
        int offset = 0;
        const QImage piece = bandPicture(source, bands[i], &offset);
        part = recognizeWithEngine(*engine, piece, offset, source.height(), cancel);
      }
      std::lock_guard lock(mutex);
      parts[i] = std::move(part);
      if (++done == bands.size()) finished.notify_all();
    }
  }
};

TesseractOutcome recognizeBanded(const QImage& source, std::shared_ptr<std::atomic<bool>> cancel = nullptr) {
  auto& pool = enginePool();
  noteActivity();
  struct ActivityAtEnd {
    ~ActivityAtEnd() { noteActivity(); }
  } activityAtEnd;
  if (cancel && cancel->load()) {
    TesseractOutcome outcome;
    outcome.error = "文字识别已取消";
    return outcome;
  }
  if (source.isNull() || source.width() <= 0 || source.height() <= 0) {
    TesseractOutcome outcome;
    pool.front()->queue.sync([&] {
      outcome.ok = pool.front()->get().ready;
      if (!outcome.ok) outcome.error = "文字识别引擎不可用";
    });
    return outcome;
  }
  // The engines started by now, and those being started ahead of time (they
  // join in once up); without any, the first starts for this picture.
  std::vector<EngineWorker*> workers;
  for (auto& worker : pool)
    if (worker->ready.load() || worker->starting.load()) workers.push_back(worker.get());
  if (workers.empty()) workers.push_back(pool.front().get());
  auto work = std::make_shared<BandWork>();
  work->source = source;
  work->cancel = cancel.get();
  work->cancelKeeper = std::move(cancel);
  const int engines = static_cast<int>(workers.size());
  work->bands = recognitionBands(inkRows(source), engines == 1 ? 1 : engines * kBandsPerEngine);
  work->parts.resize(work->bands.size());
  bool accepted = false;
  for (EngineWorker* worker : workers)
    accepted = worker->queue.async([worker, work] { work->readBands(*worker); }) || accepted;
  TesseractOutcome merged;
  if (!accepted) {
    merged.error = "文字识别引擎不可用";
    return merged;
  }
  {
    std::unique_lock lock(work->mutex);
    work->finished.wait(lock, [&] { return work->done == work->bands.size(); });
  }
  merged.ok = true;
  for (TesseractOutcome& part : work->parts) {
    if (!part.ok) return part;
    // Bands run top to bottom, so their lines keep the reading order.
    for (TesseractLine& line : part.lines) merged.lines.push_back(std::move(line));
  }
  return merged;
}

}  // namespace

void tesseractRecognizeAsync(const QImage& image, std::function<void(TesseractOutcome)> completion) {
  QImage copy = image;  // implicitly shared, safe to hand to the worker
  recognizerQueue().async([copy, completion = std::move(completion)] { completion(recognizeBanded(copy)); });
}

void tesseractRecognizeAsync(const QImage& image, std::shared_ptr<std::atomic<bool>> cancel,
                             std::function<void(TesseractOutcome)> completion) {
  QImage copy = image;
  recognizerQueue().async([copy, cancel = std::move(cancel), completion = std::move(completion)] {
    completion(recognizeBanded(copy, cancel));
  });
}

TesseractOutcome tesseractRecognize(const QImage& image) {
  TesseractOutcome outcome;
  recognizerQueue().sync([&] { outcome = recognizeBanded(image); });
  return outcome;
}

std::string tesseractLanguages() {
  noteActivity();
  std::string languages;
  EngineWorker& first = *enginePool().front();
  first.queue.sync([&] { languages = first.get().languages; });
  return languages;
}

int tesseractEnginePoolSize() { return static_cast<int>(enginePool().size()); }

void tesseractReleaseEngines() {
  for (auto& worker : enginePool()) {
    EngineWorker* w = worker.get();
    w->queue.sync([w] { w->release(); });
  }
}

void tesseractPrepareEngines() {
  noteActivity();
  auto& pool = enginePool();
  for (auto& worker : pool)
    if (!worker->ready.load()) worker->starting = true;
  auto startOthers = [&pool] {
    for (size_t i = 1; i < pool.size(); ++i) {
      EngineWorker* w = pool[i].get();
      if (!w->ready.load()) w->queue.async([w] { w->get(); });
    }
  };
  EngineWorker* first = pool.front().get();
  if (first->ready.load()) {
    startOthers();
    return;
  }
  // The first engine alone, then the others: a recognition asked for right
  // away waits only for one start, not for one among several competing.
  first->queue.async([first, startOthers] {
    first->get();
    startOthers();
  });
}

int tesseractReadyEngineCount() {
  int ready = 0;
  for (auto& worker : enginePool()) ready += worker->ready.load() ? 1 : 0;
  return ready;
}

void tesseractSetQuietPeriod(int milliseconds) {
  quietPeriodMs = std::max(milliseconds, 0);
  noteActivity();
}

}  // namespace vex::platform
