#pragma once
// The history dock: a strip of cards at the bottom of the screen under the
// pointer that pages through the capture history, newest first, with a hover
// preview, a search field above it, pinning, deleting and clearing. One dock
// per process (sharedDock); everything runs on the main thread except the
// preview's artifact load, the thumbnails and the search texts.

#include "history/capture_history.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QScreen;
class QTimer;
class QWidget;

namespace vex::platform {
class SerialQueue;
}

namespace vex::history {

class VexmoraHistoryDockView;
namespace dock {
class HistoryDockIndex;
class HistoryDockThumbnails;
}  // namespace dock

// What the dock needs of the pins and the shell.
struct HistoryDockHooks {
  // Brings forward the pin that shows this entry; false when none does.
  std::function<bool(const QString& identifier)> activateExistingPin;
  // A new pin of the artifact within the screen's visible frame, key and in front.
  std::function<bool(const VexmoraCaptureHistory::ArtifactPointer& artifact,
                     const std::optional<VexmoraCaptureHistory::Content>& content, QScreen* screen)>
      pinArtifact;
  std::function<void()> scheduleMemoryRelief;
  // The dock's windows on the screen (Qt global) whenever they show, move or
  // go (none then): the desktop tools keep their controls clear of them.
  std::function<void(std::vector<QRect> frames)> framesChanged;
};

class VexmoraHistoryDock final : public QObject {
 public:
  static VexmoraHistoryDock& sharedDock();
  explicit VexmoraHistoryDock(VexmoraCaptureHistory& store);
  ~VexmoraHistoryDock() override;

  HistoryDockHooks& hooks() { return hooks_; }

  void show();
  void hide();
  void toggle();
  bool isVisible() const;
  void reloadIfVisible();
  void shutdown();
  // Takes the first listing on a worker, so the first open needs none.
  void warmUp();
  void showSearch();
  void hideSearch();

  // From the view.
  void hoveredIndexDidChange(std::optional<std::size_t> index);
  void changePage(int delta);
  void pinEntryAtIndex(std::size_t index);
  void deleteEntryAtIndex(std::size_t index);
  void clearHistory();
  void closePanel();
  // From the search field.
  void searchTextDidChange(const QString& text);

  // State a test or the automation reads.
  std::size_t page() const { return page_; }
  unsigned capacity() const { return capacity_; }
  const QString& searchQuery() const { return searchQuery_; }
  qsizetype filteredCount() const { return allEntries_.size(); }
  // The page shows a listing taken after the store's last change.
  bool listingIsCurrent() const;
  QWidget* dockPanel() const;
  QWidget* searchPanel() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QScreen* targetScreen() const;
  void ensurePanels();
  void ensureSearchPanel();
  // `listNow`: take a fresh listing before showing the page (after our own
  // deletions); otherwise a stale listing is shown at once and replaced as
  // soon as a listing on a worker has finished.
  void reloadPage(bool listNow = false);
  void positionSearchPanel();
  // Tells the hook where the dock and its search field show now.
  void reportFrames();
  // Reports the panels' frames once the events at hand are handled.
  void reportFramesSoon();
  void showPreviewImage(const QImage& image);
  void hidePreview();
  void activateDock();
  void thumbnailArrived(const QString& identifier);

  VexmoraCaptureHistory& store_;
  HistoryDockHooks hooks_;
  QPointer<QWidget> dockPanel_, previewPanel_, searchPanel_;
  QPointer<VexmoraHistoryDockView> dockView_;
  QPointer<QLineEdit> searchField_;
  std::unique_ptr<dock::HistoryDockIndex> index_;
  std::unique_ptr<dock::HistoryDockThumbnails> thumbnails_;
  std::unique_ptr<platform::SerialQueue> previewQueue_;
  QList<VexmoraCaptureHistoryEntry> allEntries_;
  QString searchQuery_;
  std::size_t page_ = 0;
  unsigned capacity_ = 0;
  uint64_t previewGeneration_ = 0;
  VexmoraCaptureHistory::ArtifactPointer previewArtifact_;
  static constexpr int kStoreWatchMilliseconds = 250;
  QTimer* storeWatch_ = nullptr;
  bool monitoringKeys_ = false;
  bool framesReportPending_ = false;
  bool shutDown_ = false;
};

}  // namespace vex::history
