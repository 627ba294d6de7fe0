// The main thread's side of a GIF export: the worker runs while a small event
// loop keeps the capture responsive, shows the progress and lets Esc cancel
// the export alone.
#include "app/localized_text.h"
#include "capture/live/gif_export.h"
#include "capture/live/gif_recording_files.h"
#include "capture/live/live_capture_state.h"
#include "capture/overlay/mode_indicator_window.h"
#include "capture/overlay/overlay_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace vex::capture {

namespace {

// Takes Esc presses away from the capture while the export runs: they cancel
// the export and nothing else.
class EscapeCancelsExport final : public QObject {
 public:
  explicit EscapeCancelsExport(std::atomic<bool>* cancel) : cancel_(cancel) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
    if (event->type() == QEvent::KeyPress) cancel_->store(true);
    return true;
  }

 private:
  std::atomic<bool>* cancel_;
};

struct ExportShared {
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::atomic<bool> succeeded{false};
};

}  // namespace

std::optional<QString> createRenderedGIF(const QString& recording, const GifExportSnapshot& snapshot,
                                         OverlayWindow* window) {
  if (recording.isEmpty()) return std::nullopt;
  if (!gifExportNeedsRendering(snapshot)) return recording;
  // The export's event loop handles every event: a copy or save asked for
  // while one export runs gets nothing instead of a second export inside it.
  static bool exporting = false;
  if (exporting) return std::nullopt;
  exporting = true;
  struct Done {
    ~Done() { exporting = false; }
  } done;
  const QString output = newTemporaryGifPath(QStringLiteral("Vexmora_Annotated_%1.gif"));
  QPointer<OverlayWindow> weakWindow(window);
  auto showText = [weakWindow](const QString& text) {
    if (weakWindow) weakWindow->modeIndicator()->showText(text);
  };
  showText(app::localizedText(QStringLiteral("正在导出 GIF… (Esc 取消)")));
  if (output.isEmpty()) {
    runLiveAlert(QStringLiteral("GIF 导出失败，请重试。"), QString(), QStringLiteral("确定"));
    return std::nullopt;
  }

  auto shared = std::make_shared<ExportShared>();
  // Progress texts hop to the main thread through this object; it outlives
  // the worker (joined below), and its deletion drops texts not yet shown.
  auto* progressTarget = new QObject();
  const int threads = int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
  std::thread worker([shared, recording, output, snapshot, threads, progressTarget, showText] {
    const bool ok = writeAnnotatedGif(
        recording.toStdString(), output.toStdString(), snapshot, shared->cancel, threads,
        [progressTarget, showText](int written, int total) {
          QMetaObject::invokeMethod(
              progressTarget,
              [written, total, showText] {
                showText(app::localizedText(QStringLiteral("正在导出 GIF… %u/%u (Esc 取消)"))
                             .replace(QStringLiteral("%u/%u"), QStringLiteral("%1/%2").arg(written).arg(total)));
              },
              Qt::QueuedConnection);
        });
    shared->succeeded.store(ok);
    shared->done.store(true);
  });

  EscapeCancelsExport filter(&shared->cancel);
  qApp->installEventFilter(&filter);
  {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (shared->done.load()) loop.quit();
    });
    poll.start(50);
    if (!shared->done.load()) loop.exec();
  }
  qApp->removeEventFilter(&filter);
  worker.join();
  delete progressTarget;
  if (weakWindow) {
    if (ModeIndicatorWindow* indicator = weakWindow->existingModeIndicator()) indicator->hideImmediately();
  }
  if (shared->cancel.load()) return std::nullopt;
  if (shared->succeeded.load()) return output;
  runLiveAlert(QStringLiteral("GIF 导出失败，请重试。"), QString(), QStringLiteral("确定"));
  return std::nullopt;
}

}  // namespace vex::capture
