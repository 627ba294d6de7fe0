#include <QAction>

#include "ocr/pin/pin_text_recognition.h"
#include "ocr/text_recognition.h"

namespace vex::ocr {

QAction* prepareRecognizerWhenHighlighted(QAction* recogniseRow) {
  // Every highlight counts: a menu left open past the quiet period frees the
  // engines, and coming back to the row starts them again.
  if (recogniseRow) QObject::connect(recogniseRow, &QAction::hovered, recogniseRow, [] { prepareSystemRecognizer(); });
  return recogniseRow;
}

}  // namespace vex::ocr
