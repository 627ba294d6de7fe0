#include "app/placement/window_placement_dialogs.h"

#include "app/placement/screen_areas.h"
#include "app/placement/window_placement.h"
#include "platform/windows/window_role.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace vex::app {

namespace {

// Set once a dialog has been placed at its first show.
constexpr char kPlacedProperty[] = "vexPlacedOnAMonitor";
// Whether the caller had moved the dialog before its first show (Qt's own
// show handling forgets it).
constexpr char kCallerPlacedProperty[] = "vexPlacedByCaller";

// How much wider the folder box of a file dialog must be to show its folder's
// path whole (the box cuts it in the middle where it is too narrow): its text
// and icon beside the box's arrow and margins. 0 where it fits, or for a
// dialog that has no folder box.
int folderPathShortfall(QWidget& dialog) {
  auto* box = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
  if (!box || box->currentText().isEmpty()) return 0;
  // Laid out at its present size (a hidden dialog's children have no place yet).
  if (dialog.layout()) dialog.layout()->setGeometry(dialog.rect());
  QStyleOptionComboBox option;
  option.initFrom(box);
  option.editable = box->isEditable();
  const QRect room = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
  const int needed = box->fontMetrics().horizontalAdvance(box->currentText()) + box->iconSize().width() + 4;
  return std::max(0, needed - room.width());
}

// A folder whose path is longer than the box shows widens the dialog, as far
// as its monitor leaves room, keeping it on that monitor.
void widenForFolderPath(QWidget& dialog) {
  const int shortfall = folderPathShortfall(dialog);
  QScreen* monitor = dialog.screen();
  if (shortfall <= 0 || !monitor) return;
  const QRect area = monitor->availableGeometry();
  const int width = std::min(dialog.width() + shortfall, area.width() - 2 * kWindowFrameSideRoom);
  if (width <= dialog.width()) return;
  const int x = std::clamp(dialog.x(), area.left() + kWindowFrameSideRoom,
                           std::max(area.left() + kWindowFrameSideRoom, area.right() + 1 - kWindowFrameSideRoom - width));
  dialog.resize(width, dialog.height());
  dialog.move(x, dialog.y());
}

// The detail view's size, type and date columns as wide as their texts
// (Chinese headers and dates are wider than the toolkit's default widths,
// which cut them), once the folder's entries are there.
void fitDetailColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view || !view->model()) return;
  for (int column = 1; column < view->model()->columnCount(); ++column) {
    const int header = view->header()->sectionSizeHint(column);
    view->resizeColumnToContents(column);
    if (view->columnWidth(column) < header) view->setColumnWidth(column, header);
  }
}

// The content of the dialog's parent window, where it shows.
std::optional<ScreenArea> parentContent(const QWidget& dialog) {
  const QWidget* parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
  if (!parent || !parent->isVisible()) return std::nullopt;
  return screenAreaOf(parent->geometry());
}

// The monitor a dialog belongs on: its parent window's, else the pointer's,
// else the primary (none asked of Qt is the primary).
const QScreen* homeMonitor(const QWidget& dialog) {
  if (const std::optional<ScreenArea> parent = parentContent(dialog))
    if (QScreen* monitor = QGuiApplication::screenAt(QRect(parent->x, parent->y, parent->width, parent->height).center()))
      return monitor;
  return QGuiApplication::screenAt(QCursor::pos());
}

// The frame the dialog has, or will have once a window manager adds its
// title bar above the content.
ScreenArea frameOf(const QWidget& dialog) {
  const QRect frame = dialog.frameGeometry();
  if (frame.height() > dialog.height()) return screenAreaOf(frame);
  return {frame.x(), frame.y(), frame.width(), frame.height() + kWindowTitleBarRoom};
}

class DialogPlacement final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (auto* dialog = qobject_cast<QDialog*>(watched)) {
      // Before the dialog's own show handling.
      if (dialog->isWindow() && !dialog->property(kPlacedProperty).toBool())
        dialog->setProperty(kCallerPlacedProperty, dialog->testAttribute(Qt::WA_Moved));
    } else if (auto* window = qobject_cast<QWindow*>(watched)) {
      // The dialog sized and laid out by its own show handling, its window
      // not yet mapped: a place set now is the one it maps at.
      if (QDialog* shown = dialogOf(window)) place(*shown);
    }
    return false;
  }

 private:
  static QDialog* dialogOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->windowHandle() == window) return qobject_cast<QDialog*>(widget);
    return nullptr;
  }

  static void place(QDialog& dialog) {
    if (platform::isUnmanagedWindow(&dialog)) return;
    const bool first = !dialog.property(kPlacedProperty).toBool();
    dialog.setProperty(kPlacedProperty, true);
    if (auto* files = first ? qobject_cast<QFileDialog*>(&dialog) : nullptr) {
      // Once the box shows the new folder.
      QObject::connect(files, &QFileDialog::directoryEntered, files, [files] { widenForFolderPath(*files); },
                       Qt::QueuedConnection);
      // Once the folder's entries are there.
      if (auto* model = files->findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::directoryLoaded, files, [files] { fitDetailColumns(*files); },
                         Qt::QueuedConnection);
      fitDetailColumns(*files);
    }
    // A place of its caller's, or one the user gave it, is kept while it is whole.
    const bool keep = !first || dialog.property(kCallerPlacedProperty).toBool();
    if (keep && wholeOnOneArea(frameOf(dialog), screenAreas())) return;
    placeDialogWholeOnOneMonitor(dialog);
  }
};

}  // namespace

void placeDialogWholeOnOneMonitor(QWidget& dialog) {
  const QSize size = dialog.size() + QSize(folderPathShortfall(dialog), 0);
  const ScreenArea place =
      dialogOpening(size.width(), size.height(), screenAreas(homeMonitor(dialog)), parentContent(dialog));
  dialog.setMinimumSize(dialog.minimumSize().boundedTo(QSize(place.width, place.height)));
  // Its window on that monitor first: Qt turns a window's place into the
  // display's pixels through its monitor's origin and scale, and a window
  // still counted on another monitor of a scaled desk would map elsewhere.
  QScreen* monitor = QGuiApplication::screenAt(QPoint(place.x + place.width / 2, place.y + place.height / 2));
  if (monitor && monitor != dialog.screen()) dialog.setScreen(monitor);
  moveWindowToPlace(dialog, place);
}

void openDialogsWholeOnOneMonitor(QApplication& application) {
  application.installEventFilter(new DialogPlacement(&application));
}

}  // namespace vex::app
