/*
 * Takes a finished recording out of the program as a GIF, either onto the clipboard or into a file
 * the user picks. Both entry points pass a continuation to the render step, which runs it with the
 * path of the finished file, or with none when rendering failed. The continuation reads that file
 * whole into memory, delivers the bytes, deletes the render unless it is the recording itself, and
 * then reports the outcome. The one state kept between calls is the path of the file behind the
 * last successful clipboard copy, which the next successful copy deletes.
 */
#include "capture/output/capture_output_gif.h"

#include "app/text/localized_text.h"
#include "app/text/system_error_text.h"
#include "capture/output/capture_output_files.h"
#include "platform/base/system_log.h"
#include "platform/base/user_folders.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace vex::capture {

namespace {

// Empty until a copy succeeds; only copyRenderedGif changes it.
QString& lastClipboardGif() {
  static QString path;
  return path;
}

void runHook(const std::function<void()>& hook) {
  if (hook) hook();
}

// Hands the rendered file to `then` when it is ready; false when the request
// was dropped (an export already runs).
bool renderGif(const QString& recording, const CaptureOutputHooks& hooks,
               std::function<void(std::optional<QString>)> then) {
  // With a render hook, `then` may run after this returns, so it must own whatever it uses.
  // Without one the recording is already the GIF, and `then` finishes before the return.
  if (hooks.renderGIF) return hooks.renderGIF(std::move(then));
  then(recording);
  return true;
}

void report(const OutputDone& done, bool delivered) {
  if (done) done(delivered);
}

// Without a render hook both paths are the same, and deleting the render would destroy the
// recording.
void removeUnlessRecording(const QString& rendered, const QString& recording) {
  if (rendered != recording) QFile::remove(rendered);
}

// A new file only we can read, never over an existing one.
bool writeNewPrivateFile(const QString& path, const QByteArray& bytes, QString* error) {
  const QByteArray native = QFile::encodeName(path);
  // O_EXCL decides whether the name is free; the caller's earlier existence check alone would
  // leave a gap for another process to take it.
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = app::systemErrorText(errno);
    return false;
  }
  // One write may take only part of the bytes, so `done` carries the offset into the next round.
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n <= 0) {
      *error = app::systemErrorText(errno);
      ::close(fd);
      ::unlink(native.constData());
      return false;
    }
    done += n;
  }
  // Some file systems report a failed write only at close, so the file counts as written only
  // after this succeeds.
  if (::close(fd) != 0) {
    *error = app::systemErrorText(errno);
    ::unlink(native.constData());
    return false;
  }
  return true;
}

// Finds a free name by counting up from the current millisecond: if the name for 5000 is taken,
// 5001 is tried, up to 1000 names. Empty when there is no private folder or no free name.
QString temporaryClipboardGifPath() {
  const QString folder = platform::privateTemporaryFolder();
  if (folder.isEmpty()) return {};
  qint64 ms = QDateTime::currentMSecsSinceEpoch();
  for (int attempt = 0; attempt < 1000; ++attempt, ++ms) {
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(kClipboardGifPattern).arg(ms);
    if (!QFileInfo::exists(path)) return path;
  }
  return {};
}

}  // namespace

QString lastClipboardGifPath() { return lastClipboardGif(); }

bool writeGifToClipboard(const QByteArray& gif, const QString& filePath) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || gif.isEmpty()) return false;
  auto* data = new QMimeData();
  data->setData(QStringLiteral("image/gif"), gif);
  if (!filePath.isEmpty()) {
    const QUrl url = QUrl::fromLocalFile(filePath);
    data->setUrls({url});
    // File managers that read this type expect the action on the first line and the URL below it;
    // "copy" makes a paste leave the temporary file in place.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
  }
  // The clipboard takes ownership of `data`, so it is not deleted here.
  clipboard->setMimeData(data, QClipboard::Clipboard);
  return clipboard->ownsClipboard();
}

namespace {

bool copyRenderedGif(const QString& recording, const std::optional<QString>& rendered, const CaptureOutputHooks& hooks) {
  if (!rendered || rendered->isEmpty()) return false;
  QFile in(*rendered);
  const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  if (bytes.isEmpty()) {
    removeUnlessRecording(*rendered, recording);
    return false;
  }
  const QString file = temporaryClipboardGifPath();
  // This text is logged only when no path was found; the write is then skipped and cannot set its
  // own error.
  QString error = QStringLiteral("no private temporary folder");
  const bool written = !file.isEmpty() && writeNewPrivateFile(file, bytes, &error);
  if (!written)
    platform::logLine(QStringLiteral("GIF 剪贴板文件写入失败: %1").arg(error).toStdString());
  // The bytes are offered even when the file could not be written, with an empty path so that no
  // dead URL is advertised. The copy still counts as failed.
  const bool set = hooks.writeClipboardGif ? hooks.writeClipboardGif(bytes, written ? file : QString())
                                           : writeGifToClipboard(bytes, written ? file : QString());
  const bool success = set && written;
  if (success) {
    // The previous file goes only after the clipboard has moved on to the new one; removed
    // earlier, a failed copy would leave the old clipboard entry pointing at nothing.
    const QString previous = lastClipboardGif();
    lastClipboardGif() = file;
    if (!previous.isEmpty() && previous != file) QFile::remove(previous);
  } else if (written) {
    // Nothing was recorded as pointing to this file, so no later copy would delete it.
    QFile::remove(file);
  }
  removeUnlessRecording(*rendered, recording);
  if (success) runHook(hooks.noteOwnClipboardWrite);
  return success;
}

bool saveRenderedGif(const QString& recording, const std::optional<QString>& rendered,
                     const CaptureOutputHooks& hooks) {
  if (!rendered || rendered->isEmpty()) {
    runHook(hooks.reshowOverlayWindows);
    return false;
  }
  // Without a chooser hook there is no destination, which is handled like a cancelled panel.
  const auto chosen =
      hooks.chooseGifSavePath ? hooks.chooseGifSavePath(QString::fromLatin1(kProposedGifFileName)) : std::nullopt;
  if (!chosen || chosen->isEmpty()) {
    removeUnlessRecording(*rendered, recording);
    runHook(hooks.reshowOverlayWindows);
    return false;
  }
  const QString destination = *chosen;
  // Written as a new file of the user's (never a copy of the private
  // recording, whose mode would follow it); one the user chose to replace
  // keeps its own mode.
  QFile in(*rendered);
  const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  CaptureOutputError failure;
  bool ok = false;
  if (bytes.isEmpty()) {
    // An unreadable and an empty render both end here, before the destination is touched.
    failure.message = app::localizedFormattedText(QStringLiteral("无法读取 %@"), {*rendered});
  } else if (QFileInfo::exists(destination)) {
    // Replacing is used only for a file that exists now. If one appears at a free name after this
    // check, the other branch fails instead of overwriting it.
    ok = writeFileReplacingAtomically(destination, bytes, &failure);
  } else {
    ok = writeFileWithoutOverwriting(destination, bytes, &failure);
  }
  const QString error = failure.message;
  removeUnlessRecording(*rendered, recording);
  if (!ok) {
    platform::logLine(QStringLiteral("GIF 保存失败: %1").arg(error).toStdString());
    if (hooks.showWarningAlert)
      hooks.showWarningAlert(app::localizedText(QStringLiteral("GIF 未能保存到所选位置")), error);
  }
  // Runs after the warning hook has returned, and on success as well as on failure.
  runHook(hooks.reshowOverlayWindows);
  return ok;
}

}  // namespace

void copyGifToClipboard(const QString& recording, const CaptureOutputHooks& hooks, OutputDone done) {
  // Recording, hooks and `done` are captured by value because the render may finish after the
  // caller's references are gone. A dropped request needs no cleanup here, since no window was
  // hidden.
  renderGif(recording, hooks, [recording, hooks, done](const std::optional<QString>& rendered) {
    report(done, copyRenderedGif(recording, rendered, hooks));
  });
}

void saveGifToFile(const QString& recording, const CaptureOutputHooks& hooks, OutputDone done) {
  runHook(hooks.hideOverlayWindows);
  // Once the render is accepted, saveRenderedGif brings the windows back on each of its paths;
  // only a dropped request leaves that to this function.
  const bool started = renderGif(recording, hooks, [recording, hooks, done](const std::optional<QString>& rendered) {
    report(done, saveRenderedGif(recording, rendered, hooks));
  });
  // Dropped while another export runs: the capture comes back as it was.
  if (!started) runHook(hooks.reshowOverlayWindows);
}

}  // namespace vex::capture
