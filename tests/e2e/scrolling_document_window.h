#pragma once
// A window of the test that shows one part of a long document and scrolls it
// when the wheel turns over it (buttons 4 and 5, a fixed number of rows a
// notch), like any list or text view. The document's rows are known
// (`HardDocument` unless another document is given), so a stitched image can
// be compared row by row with `documentPixel`. Each view is drawn off screen and copied in one request, as
// a double-buffered toolkit does, so no grab sees half of a scroll. It runs on
// its own X connection and thread and stays above other normal windows as an
// override-redirect window at a fixed place, unless it is made `Managed`: an
// ordinary window then, without decorations, that a window manager stacks
// with the others.

#include <QImage>
#include <QRect>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "e2e/scrolling_document_rows.h"

struct xcb_connection_t;

namespace vex::test {

class ScrollingDocumentWindow {
 public:
  enum class Stacking { AboveAll, Managed };
  ScrollingDocumentWindow(QRect geometry, int documentRows, int rowsPerNotch, Stacking stacking = Stacking::AboveAll);
  // 0xRRGGBB of the pixel at column x (of the window) of document row `row`.
  using DocumentPixels = std::function<uint32_t(int x, int row)>;
  ScrollingDocumentWindow(QRect geometry, DocumentPixels pixels, int documentRows, int rowsPerNotch,
                          Stacking stacking = Stacking::AboveAll);
  ~ScrollingDocumentWindow();
  bool shown() const { return shown_.load(); }
  // The document row at the window's top edge, as the screen shows it: a
  // view counts once the server has drawn it, so a test that waits for a row
  // finds that row on the screen when it goes on.
  int offset() const { return offset_.load(); }
  int maximumOffset() const { return documentRows_ - geometry_.height(); }
  // Where the window stands on the screen (a window manager may have moved it).
  QRect geometry() const { return QRect(QPoint(left_.load(), top_edge_.load()), geometry_.size()); }
  uint32_t windowId() const { return window_; }
  // Once the view has reached `row`, the window is busy for `milliseconds`
  // (a program working before it reads its input again): notches that come
  // meanwhile wait in its queue, and the view stands still.
  void busyOnceAt(int row, int milliseconds) {
    busyAtRow_ = row;
    busyMilliseconds_ = milliseconds;
  }
  // Each view reaches the screen `milliseconds` after the notch or the
  // exposure that asked for it, as in a program slow to repaint; an exposed
  // part shows the window's black background meanwhile.
  void paintAfter(int milliseconds) { paintMilliseconds_ = milliseconds; }
  // Only the views the wheel asked for come that late (exposures are drawn
  // at once): a program that, on a busy machine, shows a scroll later than a
  // scrolling capture's first wait for it.
  void paintScrollsAfter(int milliseconds) { scrollPaintMilliseconds_ = milliseconds; }
  QRgb documentPixel(int x, int row) const { return 0xff000000u | pixels_(x, row); }

 private:
  void run();
  void draw();

  QRect geometry_;
  DocumentPixels pixels_;
  int documentRows_;
  int rowsPerNotch_;
  xcb_connection_t* c_ = nullptr;
  uint32_t window_ = 0, gc_ = 0, pixmap_ = 0;
  uint8_t depth_ = 24;
  int top_ = 0;  // the row the input has scrolled to (the window's thread only)
  std::atomic<int> offset_{0};
  std::atomic<int> left_{0}, top_edge_{0};
  std::atomic<int> busyAtRow_{-1}, busyMilliseconds_{0}, paintMilliseconds_{0}, scrollPaintMilliseconds_{0};
  std::atomic<bool> shown_{false}, stop_{false};
  std::thread thread_;
};

}  // namespace vex::test
