// The history dock over 10000 entries and the clipboard history's main-thread
// share: opening the dock until its first page is painted (the first open
// lists the folder; later opens reuse the kept listing), each keystroke of a
// search until the filtered page is painted, and the main thread's time for
// one recorded 3840 x 2160 copied image (the read and decode run on the
// recorder's worker). Prints medians. Runs with QT_QPA_PLATFORM=offscreen.
//
//   history_dock_bench [--runs=N]

#include "history/capture_history.h"
#include "history/clipboard_history_recorder.h"
#include "history/clipboard_recording.h"
#include "history/dock/history_dock.h"
#include "history/history_entry_format.h"
#include "platform/data/user_defaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vex::history;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void setHome(const QString& root) {
  for (const char* sub : {"data", "config", "cache"}) QDir(root).mkdir(sub);
  ::setenv("HOME", root.toUtf8().constData(), 1);
  ::setenv("XDG_DATA_HOME", (root + "/data").toUtf8().constData(), 1);
  ::setenv("XDG_CONFIG_HOME", (root + "/config").toUtf8().constData(), 1);
  ::setenv("XDG_CACHE_HOME", (root + "/cache").toUtf8().constData(), 1);
  ::unsetenv("VEXMORA_SELF_TEST");
  vex::platform::UserDefaults::resetStandard();
}

// 10000 entries written directly (the store's writer flushes every file).
void fillHistory(VexmoraCaptureHistory& store) {
  store.updateRetentionDays(365, 10000);
  const QByteArray folder = QFile::encodeName(store.historyDirectoryCreatingIfNeeded(true)) + "/";
  QImage small(64, 40, QImage::Format_ARGB32_Premultiplied);
  small.fill(QColor(40, 90, 160));
  auto sample = vex::capture::VexmoraCaptureArtifact::initWithImage(small, 1, 0, QRectF(0, 0, 64, 40), 0);
  store.persistArtifact(sample, "图片", std::nullopt, store.currentGeneration());
  QFile first(store.entriesWithLimit(1).first().imagePath());
  first.open(QIODevice::ReadOnly);
  const QByteArray png = first.readAll();
  const int64_t base = vex::capture::currentUnixMilliseconds() - 3600 * 1000;
  for (int i = 0; i < 10000; ++i) {
    vex::capture::ArtifactMetadata m = sample->captureMetadata();
    m.identifier = vex::capture::makeArtifactIdentifier();
    m.createdUnixMilliseconds = base + i;
    const QByteArray stem = QByteArray::fromStdString(makeHistoryStem(m.createdUnixMilliseconds, m.identifier));
    const auto put = [&](const char* extension, const QByteArray& bytes) {
      QFile f(QFile::decodeName(folder + stem + extension));
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
    };
    put(".meta", QByteArray::fromStdString(formatHistoryMeta(m, "图片")));
    put(".search", "recognised text of capture " + QByteArray::number(i) + (i % 100 == 0 ? " needle" : ""));
    put(".png", png);
  }
}

// Paints the dock now, as the next screen update would.
void paintDock(VexmoraHistoryDock& dock) {
  QApplication::processEvents();
  (void)dock.dockPanel()->grab();
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int runs = 9;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  }
  QApplication app(argc, argv);
  QTemporaryDir home;
  setHome(home.path());
  VexmoraCaptureHistory store;
  fillHistory(store);

  VexmoraHistoryDock dock(store);
  std::vector<double> firstOpen, relisted, reopen, keystrokes;
  for (int run = 0; run < runs; ++run) {
    // A store change before the open: the listing is taken again.
    store.attachSearchText(QStringLiteral("touch %1").arg(run), store.entriesWithLimit(1).first().identifier);
    store.waitUntilIdle();
    auto start = Clock::now();
    dock.show();
    paintDock(dock);
    firstOpen.push_back(millisecondsSince(start));
    while (!dock.listingIsCurrent()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    paintDock(dock);
    relisted.push_back(millisecondsSince(start));
    dock.hide();
    start = Clock::now();
    dock.show();
    paintDock(dock);
    reopen.push_back(millisecondsSince(start));
    // Wait for the search texts, then type "needle" one key at a time.
    while (dock.filteredCount() == 0) QApplication::processEvents();
    dock.showSearch();
    for (int length = 1; length <= 6; ++length) {
      QApplication::processEvents();
      const auto keyStart = Clock::now();
      dock.searchTextDidChange(QStringLiteral("needle").left(length));
      paintDock(dock);
      keystrokes.push_back(millisecondsSince(keyStart));
    }
    dock.hide();
  }
  std::printf("dock open until painted, 10000 entries: after a store change median %.1f ms (its new listing painted "
              "after %.1f ms); unchanged median %.1f ms\n",
              median(firstOpen), median(relisted), median(reopen));
  std::printf("search keystroke until painted, 10000 entries: median %.1f ms (max %.1f ms)\n", median(keystrokes),
              *std::max_element(keystrokes.begin(), keystrokes.end()));

  // The main thread's part of recording a copied 3840 x 2160 image.
  store.setClipboardHistoryEnabled(true);
  VexmoraClipboardHistory recorder(store);
  std::vector<double> recording;
  QImage big(3840, 2160, QImage::Format_ARGB32_Premultiplied);
  for (int run = 0; run < runs; ++run) {
    big.fill(QColor(run * 20 % 255, 40, 90));
    ClipboardRecording read;
    read.artifact = vex::capture::VexmoraCaptureArtifact::initWithImage(big, 4, -1, QRectF(0, 0, 3840, 2160), 0);
    read.typeLabel = QStringLiteral("图片");
    read.fingerprint = fingerprintForImage(big);
    store.waitUntilIdle();
    const auto start = Clock::now();
    recorder.finishRead(read, -1);
    recording.push_back(millisecondsSince(start));
  }
  store.shutdown();
  std::printf("recorded 3840x2160 copied image, main thread: median %.2f ms\n", median(recording));
  dock.shutdown();
  return 0;
}
