// A small application of the end-to-end tests that other programs read
// through the accessibility bus (run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1):
//   accessible_window text <text>     a text field holding <text>, all of it selected
//   accessible_window files <folder>  a file manager's window: a location bar
//                                     showing <folder> and a focused file list
// It prints "ready" once its window is active with the focus where it should
// be, "paste" for every Ctrl+V that reaches it and "busy" when it starts being
// busy. Run the file manager with
// RESOURCE_NAME set to a file manager's name, which becomes its WM_CLASS.
// With BUSY_AFTER_CONTROL_MS set it stays busy that long after each press of
// Control, answering nobody meanwhile (a file manager on a loaded machine).

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

void sayPaste() {
  std::printf("paste\n");
  std::fflush(stdout);
}

// A text field takes Ctrl+V itself, before any shortcut sees it.
class PasteWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) &&
        qobject_cast<QLineEdit*>(watched)) {
      sayPaste();
    }
    return QObject::eventFilter(watched, event);
  }
};

// Busy after each press of Control: neither the keyboard nor the
// accessibility bus is heard meanwhile.
class BusyAfterControl : public QObject {
 public:
  explicit BusyAfterControl(int milliseconds) : milliseconds_(milliseconds) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat() && watched->isWindowType()) {
      std::printf("busy\n");
      std::fflush(stdout);
      QThread::msleep(static_cast<unsigned long>(milliseconds_));
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  int milliseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) return 2;
  const bool files = args.at(1) == QLatin1String("files");

  QWidget window;
  window.setWindowTitle(files ? QStringLiteral("Files") : QStringLiteral("Notes"));
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit(args.at(2), &window);
  field->setAccessibleName(files ? QStringLiteral("Location") : QStringLiteral("Note"));
  layout->addWidget(field);
  QWidget* focusTarget = field;
  if (files) {
    auto* list = new QListWidget(&window);
    list->setAccessibleName(QStringLiteral("Files"));
    list->addItems({QStringLiteral("notes.txt"), QStringLiteral("photo.jpg")});
    list->setCurrentRow(0);
    layout->addWidget(list);
    focusTarget = list;
  }
  auto* paste = new QShortcut(QKeySequence::Paste, &window);
  QObject::connect(paste, &QShortcut::activated, sayPaste);
  PasteWatch watchPastes;
  field->installEventFilter(&watchPastes);
  BusyAfterControl busy(qEnvironmentVariableIntValue("BUSY_AFTER_CONTROL_MS"));
  if (qEnvironmentVariableIntValue("BUSY_AFTER_CONTROL_MS") > 0) app.installEventFilter(&busy);
  window.setGeometry(120, 140, 360, files ? 260 : 90);
  window.show();
  window.activateWindow();
  focusTarget->setFocus();
  if (!files) field->selectAll();

  QTimer watch;
  bool announced = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!window.isActiveWindow()) {
      announced = false;
      window.activateWindow();
      return;
    }
    if (QApplication::focusWidget() != focusTarget) focusTarget->setFocus();
    if (!files && !field->hasSelectedText()) field->selectAll();
    if (!announced && QApplication::focusWidget() == focusTarget) {
      std::printf("ready\n");
      std::fflush(stdout);
      announced = true;
    }
  });
  watch.start(50);
  return app.exec();
}
