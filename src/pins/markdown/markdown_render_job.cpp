/*
 * Converts at the border between Qt types and the engine's plain ones. markdownJobSource()
 * prepares what the engine is given, and deliverRenderOutcome() turns what it gives back into the
 * arguments of the program's completion.
 */
#include "pins/markdown/markdown_render_job.h"

#include "pins/markdown/markdown_failure_text.h"

#include <QPointer>
#include <QScreen>

namespace vex::pins::markdown {

namespace {

// Copies text and records, so the result does not depend on the engine's layout living on.
// glyphData is the raw memory of the PinGlyphRecord array: a reader must use the same struct, and
// changing its fields changes this format. A missing layout stays null.
std::shared_ptr<VexmoraPinTextLayout> toPinTextLayout(const std::shared_ptr<const PageLayout>& layout) {
  if (!layout) return nullptr;
  auto out = std::make_shared<VexmoraPinTextLayout>();
  out->text = QString::fromUtf16(layout->text.data(), qsizetype(layout->text.size()));
  out->glyphData = QByteArray(reinterpret_cast<const char*>(layout->records.data()),
                              qsizetype(layout->records.size() * sizeof(PinGlyphRecord)));
  out->sourceSize = QSizeF(layout->width, layout->height);
  return out;
}

}  // namespace

MarkdownJobSource markdownJobSource(const QString& text, QScreen* screen) {
  MarkdownJobSource source;
  const auto utf8 = history::losslessUtf8(text, false);
  if (utf8) source.utf8.assign(utf8->constData(), size_t(utf8->size()));
  // Empty text counts as lossless whatever the conversion returned; other text without a
  // conversion leaves utf8 empty and the flag false.
  source.lossless = utf8.has_value() || text.isEmpty();
  QPointer<QScreen> weakScreen(screen);
  // The screen may be unplugged while the job waits, so the closure holds a QPointer, which turns
  // null when the screen is deleted, and reads the scale at call time.
  source.screenScale = [weakScreen] { return weakScreen ? weakScreen->devicePixelRatio() : 1.0; };
  return source;
}

void deliverRenderOutcome(const RenderOutcome& outcome, const MarkdownRenderCompletion& completion) {
  QImage picture;
  // An outcome without a QImage, such as a failed job, leaves the picture null; the completion is
  // called all the same.
  if (const auto* image = std::any_cast<QImage>(&outcome.picture)) picture = *image;
  completion(picture, outcome.pageIndex, outcome.pageCount, toPinTextLayout(outcome.layout),
             outcome.error.empty() ? QString() : renderFailureText(outcome.error, outcome.detail));
}

}  // namespace vex::pins::markdown
