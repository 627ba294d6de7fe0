#include "app/placement/file_dialog_names.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>

namespace vex::app {

namespace {

class FileDialogNames final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Its fields exist by its first show, before any key reaches them.
    if (event->type() == QEvent::Show)
      if (auto* dialog = qobject_cast<QFileDialog*>(watched))
        for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) field->setCompleter(nullptr);
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void openFileDialogsWithoutCompletions(QApplication& application) {
  application.installEventFilter(new FileDialogNames(&application));
}

}  // namespace vex::app
