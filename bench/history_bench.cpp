// Capture history: how long a 3840x2160 submission blocks the calling thread
// and how long until the entry is listed; listing 10000 entries; a search that
// lists once and reads every entry's search file through its known name; and
// a lookup by identifier among 10000 entries; and the quit after a burst of
// 45 full-screen copies with their editable sources, none written yet: the
// time the quit takes to park them and the bytes it writes, packed against
// the raw pixels the first release parked (then the time a sync takes to put
// those bytes on the disk). Prints medians.
//
//   history_bench [--runs=N] [--quit-only]

#include "history/capture_history.h"
#include "history/history_entry_format.h"
#include "history/history_quit_spool.h"
#include "platform/data/user_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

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

// Something like a desktop: flat panels, text-like strokes and one photo area.
QImage screenLikeImage(int width, int height, unsigned seed) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    const bool textRow = (y % 24) < 14 && (y / 24) % 3 != 0;
    for (int x = 0; x < width; ++x) {
      quint32 pixel = 0xFFF2F2F5u;
      if (x > width * 2 / 3 && y < height / 2) {
        pixel = 0xFF000000u | (next() & 0x3F3F3Fu) | 0x406080u;  // photo-like noise
      } else if (textRow && (x % 70) < 52 && (next() & 3) == 0) {
        pixel = 0xFF202124u;
      } else if (x < 280) {
        pixel = 0xFFE8EAEDu;  // side bar
      }
      line[x] = pixel;
    }
  }
  return image;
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

void benchSubmission(int runs) {
  QTemporaryDir home;
  setHome(home.path());
  VexmoraCaptureHistory store;
  std::vector<QImage> images;
  for (int i = 0; i < 3; ++i) images.push_back(screenLikeImage(3840, 2160, unsigned(i + 1)));
  std::vector<double> blocked, listed;
  for (int run = 0; run < runs; ++run) {
    auto artifact = vex::capture::VexmoraCaptureArtifact::initWithImage(
        images[size_t(run) % images.size()], vex::capture::kArtifactSourceScreenCapture, 0,
        QRectF(0, 0, 1920, 1080), vex::capture::kArtifactFlagRegionCapture);
    const QString id = artifact->identifier();
    const auto start = Clock::now();
    if (!store.submitArtifact(artifact)) {
      std::fprintf(stderr, "submission refused\n");
      std::exit(1);
    }
    blocked.push_back(millisecondsSince(start));
    artifact.reset();
    while (!store.entryForIdentifier(id)) std::this_thread::sleep_for(std::chrono::microseconds(500));
    listed.push_back(millisecondsSince(start));
    store.waitUntilIdle();  // let the clean-up finish before the next run
  }
  store.shutdown();
  std::printf("submit 3840x2160: caller blocked median %.3f ms (max %.3f ms); listed after median %.1f ms (%d runs)\n",
              median(blocked), *std::max_element(blocked.begin(), blocked.end()), median(listed), runs);
}

void benchListingAndSearch(int runs) {
  QTemporaryDir home;
  setHome(home.path());
  VexmoraCaptureHistory store;
  store.updateRetentionDays(365, 10000);
  store.waitUntilIdle();
  const QString folderPath = store.historyDirectoryCreatingIfNeeded(true);
  const QByteArray folder = QFile::encodeName(folderPath) + "/";

  // 10000 entries of a small PNG, a meta file and a search text, written
  // directly (the store's writer would flush every file to disk).
  auto sample = vex::capture::VexmoraCaptureArtifact::initWithImage(
      screenLikeImage(64, 40, 9), 1, 0, QRectF(0, 0, 64, 40), 0);
  store.persistArtifact(sample, "图片", std::nullopt, store.currentGeneration());
  const QByteArray png = [&] {
    QFile f(store.entriesWithLimit(1).first().imagePath());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  const int64_t base = vex::capture::currentUnixMilliseconds() - 3600 * 1000;
  std::vector<QString> ids;
  for (int i = 0; i < 10000; ++i) {
    vex::capture::ArtifactMetadata m = sample->captureMetadata();
    m.identifier = vex::capture::makeArtifactIdentifier();
    m.createdUnixMilliseconds = base + i;
    const QByteArray stem = QByteArray::fromStdString(makeHistoryStem(m.createdUnixMilliseconds, m.identifier));
    auto put = [&](const char* extension, const QByteArray& bytes) {
      QFile f(QFile::decodeName(folder + stem + extension));
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
    };
    put(".meta", QByteArray::fromStdString(formatHistoryMeta(m, "图片")));
    put(".search", "recognised text of capture " + QByteArray::number(i) + (i % 100 == 0 ? " needle" : ""));
    put(".png", png);
    ids.push_back(QString::fromStdString(m.identifier));
  }

  std::vector<double> listing, search, lookup;
  size_t listedCount = 0, matches = 0;
  for (int run = 0; run < runs; ++run) {
    auto start = Clock::now();
    auto entries = store.entriesWithLimit(10000);
    listing.push_back(millisecondsSince(start));
    listedCount = size_t(entries.size());

    start = Clock::now();
    auto all = store.entriesWithLimit(10000);
    matches = 0;
    for (const auto& text : store.searchTextsForEntries(all)) {
      if (text && text->contains(QStringLiteral("needle"), Qt::CaseInsensitive)) ++matches;
    }
    search.push_back(millisecondsSince(start));

    start = Clock::now();
    auto found = store.entryForIdentifier(ids[size_t(run * 997) % ids.size()]);
    lookup.push_back(millisecondsSince(start));
    if (!found) std::fprintf(stderr, "lookup failed\n");
  }
  std::printf("list 10000 entries: median %.1f ms (%zu listed)\n", median(listing), listedCount);
  std::printf("search 10000 entries (one listing + each search file by stem): median %.1f ms (%zu matches)\n",
              median(search), matches);
  std::printf("look up one identifier among 10000: median %.2f ms\n", median(lookup));
  store.shutdown();
}

qint64 bytesUnder(const QStringList& folders) {
  qint64 bytes = 0;
  for (const QString& folder : folders) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) bytes += it.nextFileInfo().size();
  }
  return bytes;
}

// 45 full-screen copies, each with its editable source, queued behind a
// writer that has just started on the first: the quit parks them all.
void benchQuitAfterBurst(int runs) {
  constexpr int kCopies = 45;
  std::vector<QImage> images;
  for (int i = 0; i < 3; ++i) images.push_back(screenLikeImage(1920, 1080, unsigned(i + 11)));
  // The two ways in turn, run after run, so that both meet the same machine.
  const QuitSpoolPacking packings[] = {QuitSpoolPacking::Packed, QuitSpoolPacking::Raw};
  std::vector<double> quit[2], synced[2];
  qint64 written[2] = {0, 0};
  for (int run = 0; run < runs; ++run) {
    for (int way = 0; way < 2; ++way) {
      const QuitSpoolPacking packing = packings[way];
      QTemporaryDir home;
      setHome(home.path());
      auto store = std::make_unique<VexmoraCaptureHistory>();
      store->waitUntilIdle();
      store->setQuitPackingForTesting(packing);
      std::atomic<bool> held{false}, released{false};
      store->setWriteProbeForTesting([&] {
        held = true;
        while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
      for (int i = 0; i < kCopies; ++i) {
        const QImage& image = images[size_t(i) % images.size()];
        auto artifact = vex::capture::VexmoraCaptureArtifact::initWithImage(
            image, vex::capture::kArtifactSourceScreenCapture, 0, QRectF(0, 0, 1920, 1080),
            vex::capture::kArtifactFlagRegionCapture);
        artifact->configureEditableSourceImage(image, QByteArray(64, 'e'), QSizeF(1920, 1080), 0, false);
        if (!store->submitArtifact(artifact)) {
          std::fprintf(stderr, "submission refused\n");
          std::exit(1);
        }
      }
      while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ::sync();  // the spool of the burst is on the disk before the quit
      released = true;  // the writer starts encoding the first copy as the quit comes
      const auto start = Clock::now();
      store->shutdown();
      quit[way].push_back(millisecondsSince(start));
      const auto syncStart = Clock::now();
      ::sync();
      synced[way].push_back(millisecondsSince(syncStart));
      written[way] = bytesUnder(historyQuitSpoolFolders());
      store.reset();
    }
  }
  for (int way = 0; way < 2; ++way) {
    std::printf("quit after %d full-screen copies, %s: median %.0f ms (max %.0f ms), then sync %.0f ms; %.1f MB parked (%d runs)\n",
                kCopies, way == 0 ? "packed (LZ4)" : "raw pixels", median(quit[way]),
                *std::max_element(quit[way].begin(), quit[way].end()), median(synced[way]), double(written[way]) / 1e6,
                runs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int runs = 9;
  bool quitOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    if (std::strcmp(argv[i], "--quit-only") == 0) quitOnly = true;
  }
  if (!quitOnly) {
    if (!std::getenv("HISTORY_BENCH_SKIP_SUBMIT")) benchSubmission(runs);
    benchListingAndSearch(runs);
  }
  benchQuitAfterBurst(std::min(runs, 5));
  return 0;
}
