#pragma once
// One QApplication for a test program; tests that make windows need it.

#include <QApplication>

namespace vex::test {

inline QApplication& ensureApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "vexmora-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace vex::test
