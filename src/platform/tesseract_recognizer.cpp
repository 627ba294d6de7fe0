/*
 * Reads text from images with Tesseract and returns each line with boxes for its characters. Every
 * entry point hands its work to one serial queue, and the first task that needs the engine starts
 * it there. A recognition converts the image, runs the engine, then walks lines, words and symbols
 * to build the text and its boxes, and clears the engine for the next image.
 */
#include "platform/tesseract_recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QImage>
#include <QString>

#include <clocale>
#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "platform/serial_queue.h"
#include "platform/system_log.h"

namespace vex::platform {

namespace {

SerialQueue& recognizerQueue() {
  static SerialQueue queue("com.vexmora.Vexmora.system-ocr");
  return queue;
}

struct Engine {
  std::unique_ptr<tesseract::TessBaseAPI> api;
  std::string languages;
  bool ready = false;
};

// Only touched on the recogniser's queue.
Engine& engine() {
  // A plain flag is enough because only the queue comes here. It is set before the attempt, so a
  // failed start is not tried again in this process.
  static Engine instance;
  static bool started = false;
  if (!started) {
    started = true;
    instance.api = std::make_unique<tesseract::TessBaseAPI>();
    // Tesseract refuses to start unless numbers are read in the C locale.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string the previous one
    // returned.
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "C");
    // The first set that Init accepts (0 is success) is kept. The null path leaves Tesseract to
    // find its data directory.
    for (const char* languages : {"chi_sim+eng", "eng", "chi_sim"}) {
      if (instance.api->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) == 0) {
        instance.languages = languages;
        instance.ready = true;
        break;
      }
    }
    // The locale belongs to the whole process, so it is put back whether or not a language was
    // loaded.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!instance.ready) logLine("system text recognition cannot start: no Tesseract language data");
  }
  return instance;
}

// Besides ideographs this covers kana, CJK punctuation and full-width forms, so a full-width comma
// next to a Chinese character gets no space either.
bool isCjk(char32_t c) {
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F) ||
         (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3040 && c <= 0x30FF);
}

// Goes through UCS-4 so that a surrogate pair counts as one character; an empty string gives 0,
// which isCjk rejects.
char32_t firstCodePoint(const QString& s) { return s.isEmpty() ? 0 : s.toUcs4().value(0); }
char32_t lastCodePoint(const QString& s) { return s.isEmpty() ? 0 : s.toUcs4().constLast(); }

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Tesseract measures from the top left, so the vertical axis is flipped: top 10 and bottom 30 in a
// height of 100 give y 0.7 and height 0.2. Width and height must not be zero.
TesseractBox normalized(const Box& b, int width, int height) {
  // Unit square with its origin at the bottom left.
  return {static_cast<double>(b.left) / width, static_cast<double>(height - b.bottom) / height,
          static_cast<double>(b.right - b.left) / width, static_cast<double>(b.bottom - b.top) / height};
}

// Tesseract polls this while it recognises. Relaxed order is enough, since the flag guards no
// other data.
bool cancelRequested(void* flag, int) {
  return flag && static_cast<std::atomic<bool>*>(flag)->load(std::memory_order_relaxed);
}

TesseractOutcome recognizeOnQueue(const QImage& source, std::atomic<bool>* cancel = nullptr) {
  TesseractOutcome outcome;
  // Checked before the engine is touched, so a request cancelled while queued does not even start
  // it.
  if (cancel && cancel->load()) {
    outcome.error = "文字识别已取消";
    return outcome;
  }
  Engine& e = engine();
  if (!e.ready) {
    outcome.error = "文字识别引擎不可用";
    return outcome;
  }
  // An empty image is a success without lines; returning here also keeps zero out of the divisions
  // in normalized().
  if (source.isNull() || source.width() <= 0 || source.height() <= 0) {
    outcome.ok = true;
    return outcome;
  }
  QImage image = source.convertToFormat(QImage::Format_RGB888);
  const int width = image.width();
  const int height = image.height();
  // The 3 is the bytes per pixel of RGB888. The stride is passed on its own because QImage pads
  // rows to 4 bytes: 5 pixels take 15 bytes in a row of 16.
  e.api->SetImage(image.constBits(), width, height, 3, static_cast<int>(image.bytesPerLine()));
  // Has to follow SetImage, as it applies to the image set there.
  e.api->SetSourceResolution(96);
  tesseract::ETEXT_DESC monitor;
  monitor.cancel = &cancelRequested;
  monitor.cancel_this = cancel;
  const int recognized = e.api->Recognize(cancel ? &monitor : nullptr);
  // Tested before the return code, so a cancelled run is reported as cancelled whatever Recognize
  // returned.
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
      // In a do-while, `continue` goes to the condition, which still advances the iterator, so
      // empty items are passed over without looping forever.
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
          // The caller owns the returned array, and it was made with new[], hence the array form
          // of unique_ptr.
          std::unique_ptr<char[]> symbolText(it->GetUTF8Text(tesseract::RIL_SYMBOL));
          if (!symbolText || !symbolText[0]) continue;
          const QString symbol = QString::fromUtf8(symbolText.get());
          // Words are parted by a space unless both neighbours are CJK: "Hi" and "世" get one, "世"
          // and "界" do not.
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
          // Keyed after any space was counted: in "Hi 世" the keys are 0, 1 and 3. `bytes` must
          // grow exactly as the UTF-8 form of `line` does, or later boxes belong to the wrong
          // characters.
          unitBoxes[bytes] = normalized(symbolBox, width, height);
          line += symbol;
          bytes += static_cast<size_t>(symbol.toUtf8().size());
        } while (!it->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
                 it->Next(tesseract::RIL_SYMBOL));
      } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) && it->Next(tesseract::RIL_WORD));

      TesseractLine recognized;
      recognized.box = normalized(lineBox, width, height);
      recognized.text = line.toStdString();
      recognized.boxesByByteOffset = std::move(unitBoxes);
      outcome.lines.push_back(std::move(recognized));
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  e.api->Clear();
  outcome.ok = true;
  return outcome;
}

}  // namespace

void tesseractRecognizeAsync(const QImage& image, std::function<void(TesseractOutcome)> completion) {
  QImage copy = image;  // implicitly shared, safe to hand to the worker
  recognizerQueue().async([copy, completion = std::move(completion)] { completion(recognizeOnQueue(copy)); });
}

// The task holds a share of the flag, which keeps it alive while the engine polls the raw pointer.
// The completion runs on the queue, so a slow one delays the next recognition.
void tesseractRecognizeAsync(const QImage& image, std::shared_ptr<std::atomic<bool>> cancel,
                             std::function<void(TesseractOutcome)> completion) {
  QImage copy = image;
  recognizerQueue().async([copy, cancel = std::move(cancel), completion = std::move(completion)] {
    completion(recognizeOnQueue(copy, cancel.get()));
  });
}

TesseractOutcome tesseractRecognize(const QImage& image) {
  TesseractOutcome outcome;
  recognizerQueue().sync([&] { outcome = recognizeOnQueue(image); });
  return outcome;
}

// Starts the engine if nothing has yet; the result is empty when no language could be loaded.
std::string tesseractLanguages() {
  std::string languages;
  recognizerQueue().sync([&] { languages = engine().languages; });
  return languages;
}

}  // namespace vex::platform
