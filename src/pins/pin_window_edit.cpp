// Editing a pinned capture again inside its pin: the capture editor's view is
// hosted in the pin's content area, its toolbar stands under the pin, and the
// edited result replaces the pin's image within the pinned-image budget.
//
// Widgets cannot be drawn scaled, so the editor shows its document at the
// document's own size: a pin shown at another size takes the document's size
// (fitted to the screen, scrolled where it does not fit) while it is edited and
// gets its geometry back afterwards.
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/windows/window_stacking.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace vex::pins {

namespace {

constexpr int64_t kGifCaptureMode = 3;
constexpr double kEditingScreenMargin = 26;

PinRect insetBy(const PinRect& r, double d) { return {r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d}; }

bool sameSize(const PinSize& a, double width, double height) {
  return std::abs(a.width - width) < 0.5 && std::abs(a.height - height) < 0.5;
}

}  // namespace

bool PinWindow::isEditableStaticImagePin() const {
  if (state_.thumbnailActive || !artifact_ || state_.closed) return false;
  if (!artifact_->hasEditableDocument() && !artifact_->hasEditableDocumentState()) return false;
  return artifact_->captureMetadata().captureMode != kGifCaptureMode &&
         artifact_->editableCaptureMode() != kGifCaptureMode;
}

void PinWindow::editPinnedImage() {
  if (editing_ || !isEditableStaticImagePin()) return;
  PinStore& store = PinStore::shared();
  if (!store.hooks().presentEditableArtifact) return;
  // The editable source may still be on disk (pixels are loaded lazily).
  if (artifact_->editableSourceImage().isNull() && store.hooks().restorePresentationResources &&
      !store.hooks().restorePresentationResources(this))
    return;
  stopZoomAnimation();
  const ArtifactPointer artifact = artifact_;
  store.hooks().presentEditableArtifact(this, artifact, insetBy(frame_, kPinWindowMargin));
}

bool PinWindow::attachEditingView(PinEditingSession session, const PinSize& logicalSize) {
  if (!session.view || !session.controller || editing_ || state_.closed) return false;
  if (!(logicalSize.width > 0 && logicalSize.height > 0)) return false;
  editing_ = std::move(session);
  state_.editingLogicalSize = logicalSize;
  const PinRect content = insetBy(frame_, kPinWindowMargin);
  if (!sameSize(logicalSize, content.width, content.height) && !beginEditingGeometry()) {
    editing_.reset();
    state_.editingLogicalSize = {};
    return false;
  }

  // The scroller shows the document at its own size inside the content area.
  auto* host = new QScrollArea(this);
  host->setFrameShape(QFrame::NoFrame);
  host->setWidgetResizable(false);
  host->setAlignment(Qt::AlignCenter);
  host->setFocusPolicy(Qt::NoFocus);
  host->viewport()->setAutoFillBackground(false);
  host->setAutoFillBackground(false);
  QWidget* view = editing_->view;
  view->resize(qRound(logicalSize.width), qRound(logicalSize.height));
  host->setWidget(view);
  view->show();
  editingHost_ = host;
  host->show();
  host->raise();

  orderFront(true);
  layoutEditingView();
  if (QWidget* toolbar = editing_->toolbar ? editing_->toolbar() : nullptr) {
    toolbar->show();
    toolbar->raise();
  }
  restackEditingToolbar();
  view->setFocus(Qt::OtherFocusReason);
  update();
  return true;
}

void PinWindow::layoutEditingView() {
  if (!editing_ || !editing_->view || !editingHost_) return;
  const QRectF content = imageRectInWidget();
  editingHost_->setGeometry(content.toAlignedRect());
  QWidget* toolbar = editing_->toolbar ? editing_->toolbar() : nullptr;
  if (!toolbar) return;
  QScreen* screen = screenForFrame(frame_);
  const PinRect visible = screen ? visibleFrameOfScreen(screen) : frame_;
  const QSizeF size = toolbar->size();
  const PinPoint origin = editingToolbarOrigin(insetBy(frame_, kPinWindowMargin), visible, size.width(), size.height());
  const QRectF q = platform::screenRectToQtGlobal(QRectF(origin.x, origin.y, size.width(), size.height()));
  toolbar->move(q.topLeft().toPoint());
}

bool PinWindow::beginEditingGeometry() {
  if (state_.editingGeometrySnapshotActive || !(state_.editingLogicalSize.width > 0) ||
      !(state_.editingLogicalSize.height > 0))
    return false;
  QScreen* screen = screenContainingRectCentre(frame_);
  if (!screen) return false;
  const PinRect visible = visibleFrameOfScreen(screen);
  PinRect r = fitEditingGeometry(insetBy(frame_, kPinWindowMargin), visible, state_.editingLogicalSize,
                                 kEditingScreenMargin);
  state_.editingGeometrySnapshotActive = true;
  state_.editingGeometrySnapshotFrame = frame_;
  state_.editingGeometrySnapshotLogicalContentSize = state_.logicalContentSize;
  state_.editingGeometrySnapshotTargetZoomFrame = state_.targetZoomFrame;
  applyPinnedFrame(pinFrameForContentRect(r));
  state_.targetZoomFrame = frame_;
  return true;
}

void PinWindow::restoreEditingGeometry() {
  if (!state_.editingGeometrySnapshotActive) return;
  state_.editingGeometrySnapshotActive = false;
  applyPinnedFrame(state_.editingGeometrySnapshotFrame, false);
  state_.logicalContentSize = state_.editingGeometrySnapshotLogicalContentSize;
  state_.targetZoomFrame = state_.editingGeometrySnapshotTargetZoomFrame;
  PinStore::shared().persistPinGroups();
}

bool PinWindow::applyEditedArtifact(const ArtifactPointer& artifact) {
  if (!artifact || state_.closed) return false;
  const QImage image = artifact->image();
  if (image.isNull()) return false;
  const auto bytes = pinnedImageBytes(image.width(), image.height(), image.bytesPerLine());
  if (!bytes) return false;
  PinStore& store = PinStore::shared();
  const auto total =
      budgetTotalAfterReplacing(store.totalPinnedBytes, state_.pinnedImageBytes, state_.pinBudgetAccounted, *bytes);
  if (!total) return false;
  // The old share leaves and the new one enters in one step: the edit is counted once.
  if (state_.pinBudgetAccounted) store.returnBudgetBytes(state_.pinnedImageBytes);
  store.addBudgetBytes(*bytes);
  state_.pinBudgetAccounted = true;
  state_.pinnedImageBytes = *bytes;
  image_ = image;
  artifact_ = artifact;
  state_.pinGroupRevision += 1;
  store.persistPinGroups();
  update();
  return true;
}

void PinWindow::endPinnedImageEditing() {
  if (!editing_) return;
  PinEditingSession session = std::move(*editing_);
  editing_.reset();
  editingEndedClock_.start();
  if (editingHost_) {
    // The view goes back to the capture window that owns it and is torn down with it.
    QWidget* view = editingHost_->takeWidget();
    if (view) {
      view->hide();
      if (auto* owner = qobject_cast<QWidget*>(session.controller.data())) view->setParent(owner);
    }
    editingHost_->hide();
    editingHost_->deleteLater();
    editingHost_ = nullptr;
  }
  state_.editingLogicalSize = {};
  restoreEditingGeometry();
  layoutPinLayers();
}

void PinWindow::closeEditingController() {
  if (!editing_) return;
  auto close = editing_->closeController;
  endPinnedImageEditing();
  if (close) close();
}

void PinWindow::restackEditingToolbar() {
  if (!editing_ || !isVisible()) return;
  QWidget* toolbar = editing_->toolbar ? editing_->toolbar() : nullptr;
  if (!toolbar || !toolbar->isVisible()) return;
  platform::WindowStacking::instance().stackAbove(toolbar, this);
  // Once more when the window manager has finished its own restacking.
  QPointer<PinWindow> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->editing_) return;
    QWidget* again = self->editing_->toolbar ? self->editing_->toolbar() : nullptr;
    if (again && again->isVisible()) platform::WindowStacking::instance().stackAbove(again, self);
  });
}

}  // namespace vex::pins
