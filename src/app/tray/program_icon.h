#pragma once
// The program's own icon (a rounded tile with viewfinder corners and a dot),
// drawn once here for the tray and for the icon files an install provides.

class QPainter;

namespace vex::app {

// Paints the icon into the square (0, 0, size, size) of the painter.
void paintProgramIcon(QPainter& painter, double size);

}  // namespace vex::app
