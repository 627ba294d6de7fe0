#pragma once
// One QApplication for a test program on Qt's offscreen platform with two
// screens of different pixel ratios: the primary screen (1920 x 1080, ratio 1)
// and a 2560 x 1440 screen with ratio 2 to its right, 200 pixels lower. The
// offscreen platform lays them out as the xcb one does (each screen keeps its
// native top-left, only its size is halved).

#include <QApplication>
#include <QFile>
#include <QString>

#include <string>

namespace vex::test {

// Writes the screens' description into `folder` and starts the application
// named `program` there, unless the program has one already.
inline void ensureTwoScreenApplication(const QString& folder, const char* program) {
  if (QCoreApplication::instance()) return;
  const QString config = folder + QStringLiteral("/screens.json");
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(R"({"screens": [
    {"name": "primary", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "retina", "x": 1920, "y": 200, "width": 2560, "height": 1440, "logicalDpi": 192, "logicalBaseDpi": 96, "dpr": 1}
  ]})");
  file.close();
  // The arguments outlive the application, which is left for the process to end.
  static std::string name = program;
  static QByteArray platform = ("offscreen:configfile=" + config).toLocal8Bit();
  static int argc = 3;
  static char flag[] = "-platform";
  static char* argv[] = {name.data(), flag, platform.data(), nullptr};
  new QApplication(argc, argv);
}

}  // namespace vex::test
