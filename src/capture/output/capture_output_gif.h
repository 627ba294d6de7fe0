#pragma once
// The GIF branches of copy and save: a recording leaves the capture as a GIF
// file (with its annotations drawn in when there are any), never as a still.

#include "capture/output/capture_output.h"

#include <QByteArray>
#include <QString>

namespace vex::capture {

inline constexpr char kClipboardGifPattern[] = "Vexmora_Clipboard_%1.gif";
inline constexpr char kProposedGifFileName[] = "Vexmora_Recording.gif";

// Copies the rendered recording once it is ready: its bytes as "image/gif",
// and when the temporary "Vexmora_Clipboard_…" copy was written, its file URL
// and file list. Success needs the bytes, the file and a file reference; the
// file of the previous GIF copy is deleted then. Neither hides nor shows
// windows. `done` gets the outcome (never when the request was dropped).
void copyGifToClipboard(const QString& recording, const CaptureOutputHooks& hooks, OutputDone done);
// Hides the capture, then saves the rendered recording through the GIF save
// panel once it is ready; an existing file is replaced through a hidden
// temporary file beside it. The windows come back in every case.
void saveGifToFile(const QString& recording, const CaptureOutputHooks& hooks, OutputDone done);

// Offers the GIF bytes, and for a written file its URL and the file list, on
// the CLIPBOARD. True when Vexmora owns the clipboard afterwards.
bool writeGifToClipboard(const QByteArray& gif, const QString& filePath);
// The temporary file the clipboard points to now (tests).
QString lastClipboardGifPath();

}  // namespace vex::capture
