#pragma once
// The Personalisation tab's sticker page: the user's own stickers as a grid
// of thumbnails with a delete button each, an import button and a status
// line. The sticker folder is the only truth; the grid is read again at
// every rebuild.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

namespace vex::settings {

// Grid placement of the cells: columns are the count limited to 1..7, the
// grid at least one row tall and never shorter than the visible area.
struct StickerGridLayout {
  int columns = 1;
  int rows = 1;
  int height = 0;
};
StickerGridLayout stickerGridLayout(int count, int visibleHeight);
// A cell's box in the grid (top-left origin).
QRect stickerCellFrame(int index, int columns);

class StickerSettingsPage : public QObject {
  Q_OBJECT
 public:
  // Asks the user for image files and calls back with them (none: cancelled).
  using FileChooser = std::function<void(QWidget* parent, std::function<void(const QList<QUrl>&)> done)>;
  explicit StickerSettingsPage(QWidget* page, FileChooser chooser = {});

  void refreshSettingsStickerGrid();
  void settingsAddStickers();
  void importStickerFiles(const QList<QUrl>& files);
  void settingsDeleteSticker(QToolButton* sender);
  // The scroll view follows the page's height.
  void relayout();

  QPushButton* addButton() const { return add_; }
  QLabel* statusLabel() const { return status_; }
  QWidget* gridView() const { return grid_; }
  QScrollArea* scrollView() const { return scroll_; }
  const QList<QUrl>& stickerURLs() const { return urls_; }
  // The add button and the status line keep their distance from the bottom.
  std::vector<QWidget*> bottomAnchoredWidgets() const;

 private:
  void setStatus(const QString& text, bool error);
  QWidget* page_;
  FileChooser chooser_;
  QPushButton* add_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* grid_ = nullptr;
  QLabel* status_ = nullptr;
  QList<QUrl> urls_;
};

}  // namespace vex::settings
