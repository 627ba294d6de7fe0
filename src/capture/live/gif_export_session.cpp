// The main thread's side of a GIF export. It runs no event loop of its own:
// the worker renders while the application's loop keeps the capture
// responsive, and it reports back on the main thread. Esc cancels the export
// alone; the capture stays open and may export again at once, while the
// cancelled worker winds down beside it.
#include "app/text/localized_text.h"
#include "capture/live/gif_export.h"
#include "capture/live/gif_recording_files.h"
#include "capture/live/live_capture_state.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "capture/overlay/overlay_window.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace vex::capture {

namespace {

struct ExportShared {
  std::atomic<bool> cancel{false};
  std::atomic<bool> succeeded{false};
};

class GifExportSession;

// The one export not cancelled: a second copy or save while it runs is dropped.
QPointer<GifExportSession>& runningSession() {
  static QPointer<GifExportSession> session;
  return session;
}

void showIndicatorText(OverlayWindow* window, const QString& text) {
  if (window) window->modeIndicator()->showText(text);
}

void hideIndicator(OverlayWindow* window) {
  if (!window) return;
  if (ModeIndicatorWindow* indicator = window->existingModeIndicator()) indicator->hideImmediately();
}

void showExportFailedAlert() {
  runLiveAlert(QStringLiteral("GIF 导出失败，请重试。"), QString(), QStringLiteral("确定"));
}

class GifExportSession final : public QObject {
 public:
  GifExportSession(OverlayWindow* window, QString output, RenderedGifDone done)
      : window_(window), output_(std::move(output)), done_(std::move(done)) {
    // The export belongs to its capture: closing the capture ends it, and
    // nothing is delivered to a capture that is gone.
    if (window) {
      setParent(window);
      connect(window, &OverlayWindow::captureWindowWillClose, this, [this] { abandon(); });
    } else {
      setParent(qApp);
    }
    qApp->installEventFilter(this);
  }

  ~GifExportSession() override {
    shared_->cancel.store(true);
    if (worker_.joinable()) worker_.join();
    if (qApp) qApp->removeEventFilter(this);
    if (!delivered_) QFile::remove(output_);
  }

  void start(const QString& recording, const GifExportSnapshot& snapshot) {
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    auto shared = shared_;
    // The worker reaches this object only through queued calls: the
    // destructor joins the worker before the object goes, and a call still
    // queued then is dropped with it.
    GifExportSession* self = this;
    worker_ = std::thread([self, shared, recording, output = output_, snapshot, threads] {
      const bool ok = writeAnnotatedGif(recording.toStdString(), output.toStdString(), snapshot, shared->cancel, threads,
                                        [self](int written, int total) {
                                          QMetaObject::invokeMethod(
                                              self, [self, written, total] { self->showProgress(written, total); },
                                              Qt::QueuedConnection);
                                        });
      shared->succeeded.store(ok);
      QMetaObject::invokeMethod(self, [self] { self->finish(); }, Qt::QueuedConnection);
    });
  }

 protected:
  // Esc cancels the export and nothing else: its press and release are taken
  // from the capture. A later Esc belongs to the capture again.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
    if (event->type() == QEvent::KeyRelease) {
      if (!takeEscapeRelease_) return false;
      takeEscapeRelease_ = false;
      return true;
    }
    if (cancelled_) return false;
    takeEscapeRelease_ = true;
    cancel();
    return true;
  }

 private:
  void cancel() {
    cancelled_ = true;
    shared_->cancel.store(true);
    if (runningSession() == this) runningSession() = nullptr;
    hideIndicator(window_);
    // The caller learns at once: it may export again while this worker stops.
    deliver(std::nullopt);
  }

  void abandon() {
    cancelled_ = true;
    shared_->cancel.store(true);
    if (runningSession() == this) runningSession() = nullptr;
    done_ = nullptr;
    deleteLater();
  }

  void showProgress(int written, int total) {
    if (cancelled_) return;
    showIndicatorText(window_, app::localizedText(QStringLiteral("正在导出 GIF… %u/%u (Esc 取消)"))
                                   .replace(QStringLiteral("%u/%u"), QStringLiteral("%1/%2").arg(written).arg(total)));
  }

  // The worker has ended (its last queued call).
  void finish() {
    if (worker_.joinable()) worker_.join();
    if (runningSession() == this) runningSession() = nullptr;
    deleteLater();
    if (cancelled_) return;
    hideIndicator(window_);
    if (shared_->succeeded.load()) {
      delivered_ = true;
      deliver(output_);
      return;
    }
    QFile::remove(output_);
    showExportFailedAlert();
    deliver(std::nullopt);
  }

  void deliver(std::optional<QString> file) {
    if (!done_) return;
    RenderedGifDone done = std::move(done_);
    done_ = nullptr;
    done(std::move(file));
  }

  std::shared_ptr<ExportShared> shared_ = std::make_shared<ExportShared>();
  std::thread worker_;
  QPointer<OverlayWindow> window_;
  QString output_;
  RenderedGifDone done_;
  bool cancelled_ = false;
  bool delivered_ = false;
  bool takeEscapeRelease_ = false;
};

}  // namespace

bool renderedGIFRunning() { return !runningSession().isNull(); }

bool startRenderedGIF(const QString& recording, const GifExportSnapshot& snapshot, OverlayWindow* window,
                      RenderedGifDone done) {
  if (recording.isEmpty()) {
    if (done) done(std::nullopt);
    return true;
  }
  if (!gifExportNeedsRendering(snapshot)) {
    if (done) done(recording);
    return true;
  }
  if (renderedGIFRunning()) return false;
  showIndicatorText(window, app::localizedText(QStringLiteral("正在导出 GIF… (Esc 取消)")));
  const QString output = newTemporaryGifPath(QStringLiteral("Vexmora_Annotated_%1.gif"));
  if (output.isEmpty()) {
    hideIndicator(window);
    showExportFailedAlert();
    if (done) done(std::nullopt);
    return true;
  }
  auto* session = new GifExportSession(window, output, std::move(done));
  runningSession() = session;
  session->start(recording, snapshot);
  return true;
}

}  // namespace vex::capture
