// Time from starting the program as a new user (fresh home, first launch)
// until its capture hot key is grabbed on the X server (the tray icon is made
// just before, in the same step of the launch, once the toolkit knows the tray
// host: it is asked on a worker from the start) and until the first-launch
// settings window is on the screen. Run it on a display of its own, with no
// other program's windows:
//   scripts/with-display build/launch_bench [ROUNDS] [--busy] [--pins=N] [--history=N] [--program=PATH]
// --busy runs one busy loop per core beside it, as a parallel build does.
// --pins=N starts each round with N pins of a busy full-screen picture, each
// with its editable source and state, in the new user's pin folder (as the
// last quit left them).
// --history=N starts each round with N history entries of that picture (the
// picture and its meta file each), which the program reads through after
// the start.
// Once the window is shown and the program has gone idle (no processor time
// spent for half a second), it also reports the processor time the launch
// took (user and system) and the resident set size.
#include "bench_support.h"

#include "platform/data/property_list.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QImage>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {


class Screen {
 public:
  Screen() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'a');
    key_ = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(symbols);
  }
  ~Screen() { xcb_disconnect(c_); }
  bool connected() const { return !xcb_connection_has_error(c_) && key_; }
  int width() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->width_in_pixels; }
  int height() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->height_in_pixels; }

  // Another client holds the capture hot key (Super+Shift+A): our grab is refused.
  bool hotKeyGrabbed() {
    return vex::bench::keyGrabbedByAnotherClient(c_, root_, key_, XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT);
  }

  // A viewable top-level window of settings-window size.
  bool largeWindowShown() {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    if (!tree) return false;
    bool found = false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
      const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      free(a);
      if (!viewable) continue;
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr);
      found = g && g->width >= 400 && g->height >= 300 && g->width < 1900;
      free(g);
    }
    free(tree);
    return found;
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_keycode_t key_ = 0;
};

// User plus system processor time of a process so far, in milliseconds.
double processorMilliseconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // The fields after the command name, which may hold blanks: utime and stime are the 12th and 13th.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The resident set size of a process, in MB.
double residentMegabytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return -1;
}

// Waits until the process has spent no processor time for half a second (at
// most 10 s) and returns its processor time then.
double processorMillisecondsOnceIdle(qint64 pid) {
  double last = processorMilliseconds(pid);
  QElapsedTimer quiet, total;
  quiet.start();
  total.start();
  while (quiet.elapsed() < 500 && total.elapsed() < 10000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double now = processorMilliseconds(pid);
    if (now != last) {
      last = now;
      quiet.restart();
    }
  }
  return last;
}

// `count` pins of a busy picture of the screen's size, each with its
// editable source and state, written once into `folder`.
QByteArray busyPicturePng(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    // Windows, text and gradients: runs of colour with noise in them.
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int block = ((x / 37) * 7 + (y / 23) * 13) & 255;
      row[x] = (seed >> 28) < 5 ? qRgb(seed >> 8 & 255, seed >> 16 & 255, seed >> 24 & 255)
                                : qRgb(block, (block * 3 + y) & 255, (x + block) & 255);
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  return picture.save(&buffer, "PNG") ? png : QByteArray();
}

bool writePinTemplate(const QString& folder, int count, int width, int height) {
  const QByteArray png = busyPicturePng(width, height);
  if (!QDir().mkpath(folder) || png.isEmpty()) return false;
  const auto write = [&folder](const QString& name, const QByteArray& bytes) {
    QFile file(folder + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  QVariantList records;
  for (int i = 0; i < count; ++i) {
    const QString base = QStringLiteral("%1.1").arg(i + 1, 32, 16, QLatin1Char('0'));
    if (!write(base + QStringLiteral(".png"), png) || !write(base + QStringLiteral(".source.png"), png) ||
        !write(base + QStringLiteral(".edit"), QByteArray()))
      return false;
    records.append(QVariantMap{{QStringLiteral("image"), base + QStringLiteral(".png")},
                               {QStringLiteral("group"), QStringLiteral("默认组")},
                               {QStringLiteral("revision"), qint64(1)},
                               {QStringLiteral("x"), 10.0 * i},
                               {QStringLiteral("y"), 10.0 * i},
                               {QStringLiteral("width"), width / 2.0},
                               {QStringLiteral("height"), height / 2.0},
                               {QStringLiteral("alpha"), 1.0},
                               {QStringLiteral("editableSource"), base + QStringLiteral(".source.png")},
                               {QStringLiteral("editableState"), base + QStringLiteral(".edit")},
                               {QStringLiteral("editorWidth"), double(width)},
                               {QStringLiteral("editorHeight"), double(height)},
                               {QStringLiteral("editableCaptureMode"), qint64(0)}});
  }
  const auto manifest = vex::platform::writeBinaryPropertyList(QVariantMap{
      {QStringLiteral("schema"), qint64(1)},
      {QStringLiteral("groups"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("默认组")}}}},
      {QStringLiteral("currentGroup"), QStringLiteral("默认组")},
      {QStringLiteral("pins"), records}});
  return manifest && write(QStringLiteral("manifest.plist"), *manifest);
}

// `count` history entries of a busy picture of the screen's size, dated the
// last few seconds, with the folder's marker of the current layout.
bool writeHistoryTemplate(const QString& folder, int count, int width, int height) {
  const QByteArray png = busyPicturePng(width, height);
  if (!QDir().mkpath(folder) || png.isEmpty()) return false;
  const auto write = [&folder](const QString& name, const QByteArray& bytes) {
    QFile file(folder + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  if (!write(QStringLiteral(".editable-schema-2"), "1\n")) return false;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (int i = 0; i < count; ++i) {
    const QString id = QStringLiteral("%1").arg(i + 1, 32, 16, QLatin1Char('0'));
    const qint64 created = now - 1000 * (count - i);
    const QString stem = QStringLiteral("%1_%2").arg(created).arg(id);
    const QString meta = QStringLiteral("schema=1\nid=%1\ncreated=%2\nsource=1\nmode=0\npixelWidth=%3\npixelHeight=%4\n"
                                        "x=0\ny=0\nw=%3\nh=%4\ncoordinateSpace=1\nflags=0\ntype=图片\n")
                             .arg(id)
                             .arg(created)
                             .arg(width)
                             .arg(height);
    if (!write(stem + QStringLiteral(".png"), png) || !write(stem + QStringLiteral(".meta"), meta.toUtf8())) return false;
  }
  return true;
}

// The template's files in a round's pin folder: the pictures linked (the
// program never writes over a picture), the manifest copied.
bool placePins(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden)) {
    const QString source = from + QLatin1Char('/') + name, target = to + QLatin1Char('/') + name;
    const bool ok = name == QLatin1String("manifest.plist")
                        ? QFile::copy(source, target)
                        : ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) return false;
  }
  return true;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rounds = 5;
  int pins = 0;
  int history = 0;
  bool busy = false;
  QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/vexmora");
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("--busy")) {
      busy = true;
    } else if (arg.startsWith(QLatin1String("--pins="))) {
      pins = arg.mid(7).toInt();
    } else if (arg.startsWith(QLatin1String("--history="))) {
      history = arg.mid(10).toInt();
    } else if (arg.startsWith(QLatin1String("--program="))) {
      program = QDir(arg.mid(10)).absolutePath();
    } else if (arg.toInt() > 0) {
      rounds = arg.toInt();
    } else {
      std::fprintf(stderr, "usage: launch_bench [ROUNDS] [--busy] [--pins=N] [--history=N] [--program=PATH]\n");
      return 2;
    }
  }
  Screen screen;
  if (!screen.connected()) return 1;
  QTemporaryDir pinTemplate;
  if (pins > 0 && !writePinTemplate(pinTemplate.path(), pins, screen.width(), screen.height())) {
    std::fprintf(stderr, "launch_bench: the pins could not be written\n");
    return 1;
  }
  QTemporaryDir historyTemplate;
  if (history > 0 && !writeHistoryTemplate(historyTemplate.path(), history, screen.width(), screen.height())) {
    std::fprintf(stderr, "launch_bench: the history could not be written\n");
    return 1;
  }
  std::unique_ptr<vex::bench::EveryCoreBusy> spinning;
  if (busy) spinning = std::make_unique<vex::bench::EveryCoreBusy>();
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  const double loadBefore = load[0];
  std::vector<double> hotKeys, settings, processor, rss;
  for (int round = 0; round < rounds; ++round) {
    QTemporaryDir home;
    const QProcessEnvironment env = vex::bench::newUserEnvironment(home.path());
    if (pins > 0 && !placePins(pinTemplate.path(), env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/PinGroups"))) {
      std::fprintf(stderr, "launch_bench: the pins could not be placed\n");
      return 1;
    }
    if (history > 0 &&
        !placePins(historyTemplate.path(), env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Vexmora/History"))) {
      std::fprintf(stderr, "launch_bench: the history could not be placed\n");
      return 1;
    }
    QProcess resident;
    resident.setProcessEnvironment(env);
    resident.setWorkingDirectory(home.path());
    resident.setStandardOutputFile(QProcess::nullDevice());
    resident.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    resident.start(program, {});
    if (!resident.waitForStarted(10000)) {
      std::fprintf(stderr, "launch_bench: %s did not start\n", qPrintable(program));
      return 1;
    }
    double grabbed = -1, shown = -1;
    while (timer.elapsed() < 60000 && (grabbed < 0 || shown < 0)) {
      if (grabbed < 0 && screen.hotKeyGrabbed()) grabbed = timer.nsecsElapsed() / 1e6;
      if (shown < 0 && screen.largeWindowShown()) shown = timer.nsecsElapsed() / 1e6;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (grabbed >= 0 && shown >= 0) {
      processor.push_back(processorMillisecondsOnceIdle(resident.processId()));
      rss.push_back(residentMegabytes(resident.processId()));
    }
    resident.terminate();
    if (!resident.waitForFinished(10000)) resident.kill();
    if (grabbed < 0 || shown < 0) {
      std::fprintf(stderr, "launch_bench: round %d: hot key %.0f ms, settings window %.0f ms (-1: never)\n", round,
                   grabbed, shown);
      return 1;
    }
    hotKeys.push_back(grabbed);
    settings.push_back(shown);
  }
  getloadavg(load, 3);
  std::printf("launch (first launch, new user, %d pins, %d history entries) until the tray and hot keys / the first-launch settings window (%d rounds, %s, load average %.1f-%.1f): "
              "median %.0f / %.0f ms, max %.0f / %.0f ms (goal %s)\n",
              pins, history, rounds, busy ? "every core busy" : "no busy loops", loadBefore, load[0], percentile(hotKeys, 0.5),
              percentile(settings, 0.5), *std::max_element(hotKeys.begin(), hotKeys.end()),
              *std::max_element(settings.begin(), settings.end()), busy ? "3 s / 5 s" : "1 s / 3 s");
  std::printf("processor time of the launch once idle: median %.0f ms, max %.0f ms; resident set: median %.0f MB\n",
              percentile(processor, 0.5), *std::max_element(processor.begin(), processor.end()), percentile(rss, 0.5));
  return 0;
}
