#include "history/dock/history_dock.h"

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "history/dock/history_dock_index.h"
#include "history/dock/history_dock_layout.h"
#include "history/dock/history_dock_panels.h"
#include "history/dock/history_dock_thumbnails.h"
#include "history/dock/history_dock_view.h"
#include "platform/base/serial_queue.h"
#include "platform/base/system_log.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>

namespace vex::history {

using namespace vex::history::dock;

namespace {

// Shared with the preview worker, which drops a load that is no longer wanted.
std::atomic<uint64_t> gPreviewGeneration{0};

// Gives the panel its place and size in one request to the window system.
// Told only the place, the toolkit moves the window at the size the X server
// last reported, and the widget may take a change of the listing's width
// for a move alone: a report of the old size, sent by a window manager while
// it answered an earlier request, then leaves the dock at the new listing's
// place with the old listing's width.
void setPanelFrame(QWidget* panel, const QRect& frame) {
  if (QWindow* window = panel->windowHandle()) window->setGeometry(frame);
  panel->setGeometry(frame);
}

void showWarning(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(app::kAlertTitle), app::localizedText(title));
  box.setInformativeText(text);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // The notice takes the keyboard from the dock (also with no window manager
  // to hand it over), so Return or Escape closes it.
  QTimer::singleShot(0, &box, [&box] { activatePanel(&box); });
  box.exec();
}

}  // namespace

VexmoraHistoryDock& VexmoraHistoryDock::sharedDock() {
  static auto* dock = new VexmoraHistoryDock(VexmoraCaptureHistory::sharedHistory());
  return *dock;
}

VexmoraHistoryDock::VexmoraHistoryDock(VexmoraCaptureHistory& store)
    : store_(store),
      index_(std::make_unique<HistoryDockIndex>(store)),
      thumbnails_(std::make_unique<HistoryDockThumbnails>()) {
  thumbnails_->setArrived([this](const QString& identifier) { thumbnailArrived(identifier); });
  index_->setSearchTextsArrived([this] {
    if (!searchQuery_.isEmpty() && isVisible()) reloadPage();
  });
  // The dock lists the history as it is: captures and pins saved while it is
  // open change the store's stamp, and the page is listed again.
  storeWatch_ = new QTimer(this);
  storeWatch_->setInterval(kStoreWatchMilliseconds);
  connect(storeWatch_, &QTimer::timeout, this, [this] {
    if (!shutDown_ && isVisible() && index_->isStale()) reloadPage();
  });
}

VexmoraHistoryDock::~VexmoraHistoryDock() { shutdown(); }

QWidget* VexmoraHistoryDock::dockPanel() const { return dockPanel_.data(); }
QWidget* VexmoraHistoryDock::searchPanel() const { return searchPanel_.data(); }

bool VexmoraHistoryDock::listingIsCurrent() const { return !index_->isStale(); }

bool VexmoraHistoryDock::isVisible() const { return dockPanel_ && dockPanel_->isVisible(); }

QScreen* VexmoraHistoryDock::targetScreen() const {
  if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen;
  const auto screens = QGuiApplication::screens();
  return screens.isEmpty() ? nullptr : screens.first();
}

void VexmoraHistoryDock::ensurePanels() {
  if (shutDown_) return;
  if (!dockPanel_) {
    dockPanel_ = makeDockPanel(kDockCornerRadius);
    dockPanel_->setWindowTitle(QStringLiteral("Vexmora History"));
    dockPanel_->resize(1, int(kDockHeight));
    auto* layout = new QVBoxLayout(dockPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    dockView_ = new VexmoraHistoryDockView(this, dockPanel_);
    layout->addWidget(dockView_);
  }
  if (!previewPanel_) {
    previewPanel_ = new PreviewPanel();
    previewPanel_->installEventFilter(this);
    dockPanel_->installEventFilter(this);
  }
}

void VexmoraHistoryDock::show() {
  ensurePanels();
  if (!dockPanel_ || isVisible()) return;
  page_ = 0;
  reloadPage();
  dockPanel_->show();
  reportFrames();
  storeWatch_->start();
  activateDock();
  // A pointer resting where a card appears lights that card up, as a move there would.
  if (dockView_) dockView_->hoverUnderPointer();
  if (!monitoringKeys_) {
    qApp->installEventFilter(this);
    monitoringKeys_ = true;
  }
}

void VexmoraHistoryDock::activateDock() {
  activatePanel(dockPanel_);
  if (dockView_) dockView_->setFocus(Qt::OtherFocusReason);
}

void VexmoraHistoryDock::warmUp() {
  if (shutDown_ || index_->hasListing()) return;
  index_->refreshInBackground({});
}

void VexmoraHistoryDock::hide() {
  if (isVisible()) closePanel();
}

void VexmoraHistoryDock::toggle() {
  if (isVisible()) {
    hide();
  } else {
    show();
  }
}

void VexmoraHistoryDock::reloadIfVisible() {
  if (isVisible()) reloadPage();
}

void VexmoraHistoryDock::closePanel() {
  hideSearch();
  if (monitoringKeys_) {
    qApp->removeEventFilter(this);
    monitoringKeys_ = false;
  }
  if (dockPanel_) dockPanel_->hide();
  reportFrames();
  storeWatch_->stop();
  hidePreview();
  if (dockView_) {
    dockView_->clearHover();
    dockView_->setPage({}, {}, false, false);
  }
  allEntries_.clear();
  // The index stays (the next open needs no listing unless the store changed);
  // the pictures go.
  thumbnails_->clear();
  page_ = 0;
  capacity_ = 0;
  if (hooks_.scheduleMemoryRelief) hooks_.scheduleMemoryRelief();
}

void VexmoraHistoryDock::shutdown() {
  if (shutDown_) return;
  closePanel();
  shutDown_ = true;
  gPreviewGeneration.fetch_add(1);
  previewQueue_.reset();  // waits for a load still running
  delete searchPanel_.data();
  delete previewPanel_.data();
  delete dockPanel_.data();
}

void VexmoraHistoryDock::reloadPage(bool listNow) {
  QScreen* screen = targetScreen();
  if (!screen || !dockView_) return;
  const QRect visible = screen->availableGeometry();
  capacity_ = dockCapacity(visible.width());
  if (listNow || !index_->hasListing()) {
    index_->refreshIfStale();
  } else if (index_->isStale()) {
    QPointer<VexmoraHistoryDock> self(this);
    index_->refreshInBackground([self] {
      if (self && self->isVisible()) self->reloadPage();
    });
  }
  allEntries_ = index_->filtered(searchQuery_);
  const std::size_t count = std::size_t(allEntries_.size());
  page_ = clampedPage(page_, count, capacity_);
  const PageSlice slice = pageSlice(page_, count, capacity_);
  const QList<VexmoraCaptureHistoryEntry> visibleEntries =
      slice.count == 0 ? QList<VexmoraCaptureHistoryEntry>() : allEntries_.mid(qsizetype(slice.start), qsizetype(slice.count));
  QList<QImage> images;
  QList<bool> damaged;
  images.reserve(visibleEntries.size());
  damaged.reserve(visibleEntries.size());
  for (const VexmoraCaptureHistoryEntry& entry : visibleEntries) {
    bool failed = false;
    images.append(thumbnails_->thumbnail(entry.identifier, entry.imagePath(), &failed));
    damaged.append(failed);
  }
  dockView_->setPage(visibleEntries, images, hasPreviousPage(page_, count, capacity_),
                     hasNextPage(page_, count, capacity_), damaged);
  const int width = int(dockPanelWidth(slice.count));
  const int height = int(kDockHeight);
  const int x = visible.x() + (visible.width() - width) / 2;
  const int y = visible.y() + visible.height() - int(kDockBottomMargin) - height;
  setPanelFrame(dockPanel_, QRect(x, y, width, height));
  positionSearchPanel();
  reportFrames();
  hidePreview();
  // The pointer may rest on a card of the new page: it shows its preview as
  // after a move there.
  dockView_->hoverUnderPointer();
}

void VexmoraHistoryDock::thumbnailArrived(const QString& identifier) {
  if (!dockView_) return;
  const auto& entries = dockView_->entries();
  for (qsizetype i = 0; i < entries.size(); ++i) {
    if (entries[i].identifier == identifier) {
      bool failed = false;
      const QImage thumbnail = thumbnails_->thumbnail(identifier, entries[i].imagePath(), &failed);
      dockView_->setThumbnailAt(i, thumbnail, failed);
    }
  }
}

void VexmoraHistoryDock::changePage(int delta) {
  if (capacity_ == 0 || allEntries_.isEmpty() || delta == 0) return;
  const std::size_t next = steppedPage(page_, delta, std::size_t(allEntries_.size()), capacity_);
  if (next == page_) return;
  page_ = next;
  reloadPage();
  if (dockView_) {
    const bool shown = dockView_->dockActionsVisible();
    dockView_->setPageHover(delta < 0 && shown, delta > 0 && shown);
    dockView_->setFocus(Qt::OtherFocusReason);
  }
}

void VexmoraHistoryDock::hidePreview() {
  gPreviewGeneration.fetch_add(1);
  previewArtifact_.reset();
  if (auto* preview = static_cast<PreviewPanel*>(previewPanel_.data())) {
    preview->hide();
    preview->setImage({});
  }
}

void VexmoraHistoryDock::hoveredIndexDidChange(std::optional<std::size_t> index) {
  hidePreview();
  if (!index || !dockView_ || *index >= std::size_t(dockView_->entries().size())) return;
  const uint64_t generation = gPreviewGeneration.load();
  const QString identifier = dockView_->entries()[qsizetype(*index)].identifier;
  const std::size_t hovered = *index;
  QPointer<VexmoraHistoryDock> self(this);
  QTimer::singleShot(90, this, [self, generation, identifier, hovered] {
    if (!self || gPreviewGeneration.load() != generation || !self->isVisible()) return;
    if (!self->previewQueue_) {
      self->previewQueue_ = std::make_unique<platform::SerialQueue>("com.vexmora.Vexmora.history-preview");
    }
    VexmoraCaptureHistory* store = &self->store_;
    self->previewQueue_->async([self, store, generation, identifier, hovered] {
      if (gPreviewGeneration.load() != generation) return;
      VexmoraCaptureHistory::ArtifactPointer artifact = store->loadArtifactWithIdentifier(identifier);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, generation, hovered, artifact] {
            if (!self || gPreviewGeneration.load() != generation || !self->isVisible() || !artifact) return;
            if (!self->dockView_ || self->dockView_->hoveredIndex() != hovered) return;
            self->previewArtifact_ = artifact;
            self->showPreviewImage(artifact->image());
          },
          Qt::QueuedConnection);
    });
  });
}

void VexmoraHistoryDock::showPreviewImage(const QImage& image) {
  QScreen* screen = targetScreen();
  auto* preview = static_cast<PreviewPanel*>(previewPanel_.data());
  if (!screen || !preview || image.isNull()) return;
  const QRect visible = screen->availableGeometry();
  const PreviewSize size = previewPanelSize(visible.width(), visible.height(), image.width(), image.height());
  const QRect frame(visible.x() + int((visible.width() - size.panelWidth) / 2),
                    visible.y() + int((visible.height() - size.panelHeight) / 2), int(size.panelWidth),
                    int(size.panelHeight));
  preview->setImage(image);
  preview->setGeometry(frame);
  preview->show();
  if (dockPanel_) dockPanel_->raise();
}

void VexmoraHistoryDock::pinEntryAtIndex(std::size_t index) {
  if (!dockView_ || index >= std::size_t(dockView_->entries().size())) return;
  const VexmoraCaptureHistoryEntry entry = dockView_->entries()[qsizetype(index)];
  if (!(hooks_.activateExistingPin && hooks_.activateExistingPin(entry.identifier))) {
    QString whyNot;
    VexmoraCaptureHistory::ArtifactPointer artifact =
        previewArtifact_ && previewArtifact_->identifier() == entry.identifier
            ? previewArtifact_
            : store_.loadArtifactWithIdentifier(entry.identifier, &whyNot);
    if (!artifact && !whyNot.isEmpty()) {
      // A card whose picture cannot be read says why instead of doing nothing.
      showWarning(QStringLiteral("无法贴出历史图片"), app::localizedText(whyNot));
      activateDock();
      return;
    }
    const auto content = store_.loadPinContentWithIdentifier(entry.identifier);
    QScreen* screen = targetScreen();
    if (artifact && screen && hooks_.pinArtifact) hooks_.pinArtifact(artifact, content, screen);
  }
  if (dockPanel_) dockPanel_->raise();
}

void VexmoraHistoryDock::deleteEntryAtIndex(std::size_t index) {
  if (!dockView_ || index >= std::size_t(dockView_->entries().size())) return;
  const QString identifier = dockView_->entries()[qsizetype(index)].identifier;
  if (store_.deleteArtifactWithIdentifier(identifier)) {
    hidePreview();
    reloadPage(true);
    if (dockView_) dockView_->setFocus(Qt::OtherFocusReason);
    return;
  }
  showWarning(QStringLiteral("历史记录删除失败"),
              app::localizedText(QStringLiteral("图片或关联数据仍在磁盘中，请检查历史目录权限后重试。")));
}

void VexmoraHistoryDock::clearHistory() {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(app::kAlertTitle),
                  app::localizedText(QStringLiteral("清空本地历史？")));
  box.setInformativeText(app::localizedText(QStringLiteral("此操作无法撤销。")));
  QPushButton* cancel = box.addButton(app::localizedText(QStringLiteral("取消")), QMessageBox::RejectRole);
  QPushButton* clear = box.addButton(app::localizedText(QStringLiteral("清空")), QMessageBox::AcceptRole);
  // Return keeps the history: only a deliberate choice of "清空" clears it.
  box.setDefaultButton(cancel);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // The question takes the keyboard from the dock (also with no window manager to hand it over).
  QTimer::singleShot(0, &box, [&box] { activatePanel(&box); });
  box.exec();
  if (box.clickedButton() != clear) {
    activateDock();
    return;
  }
  HistoryError error;
  if (store_.clearHistory(&error)) {
    hidePreview();
    reloadPage(true);
    activateDock();
    return;
  }
  platform::logLine(QStringLiteral("Failed to clear capture history from Dock: %1").arg(error.message).toStdString());
  showWarning(QStringLiteral("历史记录清空失败"),
              error.message.isEmpty()
                  ? app::localizedText(QStringLiteral("历史目录仍包含未删除的数据，请检查目录权限后重试。"))
                  : error.message);
}

void VexmoraHistoryDock::ensureSearchPanel() {
  if (searchPanel_ || shutDown_) return;
  searchPanel_ = makeDockPanel(kSearchCornerRadius);
  searchPanel_->setWindowTitle(QStringLiteral("Vexmora History Search"));
  searchPanel_->installEventFilter(this);
  searchPanel_->resize(280, int(kSearchHeight));
  auto* layout = new QVBoxLayout(searchPanel_);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* background = new SearchBackground(searchPanel_);
  layout->addWidget(background);
  searchField_ = background->field();
  connect(searchField_, &QLineEdit::textEdited, this, &VexmoraHistoryDock::searchTextDidChange);
}

void VexmoraHistoryDock::showSearch() {
  if (!isVisible()) return;
  ensureSearchPanel();
  if (!searchPanel_) return;
  positionSearchPanel();
  searchPanel_->show();
  positionSearchPanel();
  reportFrames();
  activatePanel(searchPanel_);
  if (searchField_) {
    searchField_->setFocus(Qt::OtherFocusReason);
    searchField_->selectAll();
  }
}

void VexmoraHistoryDock::reportFrames() {
  if (!hooks_.framesChanged) return;
  std::vector<QRect> frames;
  // Both panels are frameless: the window's own rectangle is what the screen
  // shows. (The toolkit's frame margins are read from the server and came out
  // wrong, and stayed so while the dock was open, when a window manager was
  // still taking the window on as it grew.)
  for (const QWidget* panel : {static_cast<QWidget*>(dockPanel_.data()), static_cast<QWidget*>(searchPanel_.data())})
    if (panel && panel->isVisible()) frames.push_back(panel->geometry());
  hooks_.framesChanged(std::move(frames));
}

void VexmoraHistoryDock::reportFramesSoon() {
  if (framesReportPending_) return;
  framesReportPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        framesReportPending_ = false;
        reportFrames();
      },
      Qt::QueuedConnection);
}

void VexmoraHistoryDock::positionSearchPanel() {
  if (!dockPanel_ || !searchPanel_ || !dockPanel_->isVisible()) return;
  const QRect dock = dockPanel_->geometry();
  const int width = std::clamp(dock.width(), 200, 320);
  const int height = int(kSearchHeight);
  searchPanel_->setGeometry(dock.x() + (dock.width() - width) / 2, dock.y() - int(kSearchGap) - height, width,
                            height);
}

void VexmoraHistoryDock::searchTextDidChange(const QString& text) {
  searchQuery_ = text;
  page_ = 0;
  reloadPage();
}

void VexmoraHistoryDock::hideSearch() {
  const bool hadQuery = !searchQuery_.isEmpty();
  if (searchPanel_) searchPanel_->hide();
  reportFrames();
  searchQuery_.clear();
  if (searchField_) searchField_->clear();
  if (!isVisible()) return;
  if (hadQuery) reloadPage();
  activateDock();
}

bool VexmoraHistoryDock::eventFilter(QObject* watched, QEvent* event) {
  // The preview shows only while its card is hovered: it goes with the dock
  // (a capture hides both), and a window shown again after a capture finds
  // no card hovered and hides.
  if (watched == dockPanel_ && event->type() == QEvent::Hide) hidePreview();
  // A window manager may place or size a panel otherwise than asked, or late:
  // the tools behind follow where it really is.
  if ((watched == dockPanel_ || watched == searchPanel_) &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    reportFramesSoon();
  if (watched == previewPanel_ && event->type() == QEvent::Show && !previewArtifact_)
    QMetaObject::invokeMethod(this, [this] { if (!previewArtifact_ && previewPanel_) previewPanel_->hide(); },
                              Qt::QueuedConnection);
  if (event->type() != QEvent::KeyPress || !isVisible() || !watched->isWidgetType()) {
    return QObject::eventFilter(watched, event);
  }
  // Only keys aimed at the dock's own windows.
  QWidget* window = static_cast<QWidget*>(watched)->window();
  if (window != dockPanel_ && window != searchPanel_) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (isDockSearchKey(key->key(), key->modifiers())) {
    showSearch();
    return true;
  }
  if (key->key() == Qt::Key_Escape && searchPanel_ && searchPanel_->isVisible()) {
    hideSearch();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vex::history
