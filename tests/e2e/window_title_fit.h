#pragma once
// Whether a window manager's title bar shows a window's whole title: the
// label openbox draws the title into is at least as wide as the title needs
// in openbox's title font (its default theme: sans, bold, 8 points, which is
// 10.7 px at the X server's 96 dpi; measured at 11 px so that a title that
// only just fits in the measure fits on screen too). A title wider than its
// label is shortened in its middle ("Allow the external r… erform this
// action?"). The tests that use it define TEXT_PICTURE_TOOL.

#include <QTemporaryDir>

#include <optional>

#include "e2e/text_picture.h"
#include "e2e/x11_test_client.h"

namespace vex::test {

// The width of the title's ink in the window manager's title font.
inline std::optional<int> titleWidthInTheWindowManagersFont(const QString& title) {
  QTemporaryDir folder;
  if (!folder.isValid()) return std::nullopt;
  const std::optional<QRect> ink = drawTextLine(folder.filePath(QStringLiteral("title.png")), QSize(2400, 40),
                                                QPoint(4, 28), 11, title, QStringLiteral("DejaVu Sans:bold"));
  if (!ink) return std::nullopt;
  return ink->width();
}

struct TitleRoom {
  int needed = -1;  // the title's width in the window manager's font
  int given = -1;   // the width of the title bar's label
  bool whole() const { return needed > 0 && given >= needed + 2; }
};

// Waits until the window's title bar has room for its whole title (a window
// manager may still be laying out a frame it just made); answers what it
// found last.
inline TitleRoom waitForRoomForTheTitle(X11TestClient& screen, uint32_t window, int milliseconds = 10000) {
  TitleRoom room;
  const std::optional<int> needed = titleWidthInTheWindowManagersFont(screen.windowTitle(window));
  if (!needed) return room;
  room.needed = *needed;
  waitFor(
      [&] {
        const std::optional<QRect> label = screen.titleLabelGeometry(window);
        room.given = label ? label->width() : -1;
        return room.whole();
      },
      milliseconds);
  return room;
}

}  // namespace vex::test
