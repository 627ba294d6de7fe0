// Wires the pins into the application: the capture's Pin creates a pin at the
// selection, captures hide and bring back the pins, quitting ends
// click-through, the Markdown renderer shuts down, and the pin store reaches
// the history, the clipboard and the shell's memory relief.
#include "main/pins/app_delegate_pins.h"

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "app/system/memory_relief.h"
#include "app/system/single_instance.h"
#include "capture/output/capture_output_clipboard.h"
#include "capture/overlay/overlay_window.h"
#include "history/capture_history.h"
#include "history/dock/history_dock.h"
#include "history/pasteboard_readers.h"
#include "main/app_delegate.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "pins/markdown/markdown_renderer_service.h"
#include "pins/pin_group_persistence.h"
#include "pins/pin_quit_spool.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/backend/display_backend.h"
#include "platform/input/key_watch.h"
#include "platform/base/system_log.h"
#include "platform/data/user_defaults.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QMessageBox>
#include <QPointer>

namespace vex::app {

namespace {

class PinHandOffToPins final : public capture::PinHandOff {
 public:
  bool applyEditedArtifact(const capture::ArtifactPointer& artifact) override {
    pins::PinWindow* pin = pins::PinStore::shared().editingPin();
    if (!pin || !pin->applyEditedArtifact(artifact)) return false;
    lastPin_ = pin;
    return true;
  }

  bool pinArtifact(const capture::ArtifactPointer& artifact, const QRectF& frame) override {
    pins::PinWindow* pin = pins::PinWindow::initWithCaptureArtifact(
        artifact, pins::PinRect{frame.x(), frame.y(), frame.width(), frame.height()});
    if (!pin) return false;
    lastPin_ = pin;
    pin->orderFront(false);
    return true;
  }

  void finishPinning(bool editedExistingPin) override {
    // An edited pin leaves its editor before the capture window that owns it closes.
    if (editedExistingPin && lastPin_) lastPin_->endPinnedImageEditing();
    capture::closeAllOverlayWindows();
    // The capture windows are gone: the new pin comes forward and takes the keys.
    if (lastPin_) lastPin_->orderFront(true);
    lastPin_ = nullptr;
  }

 private:
  QPointer<pins::PinWindow> lastPin_;
};

void showPinBudgetAlert() {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kAlertTitle), localizedText(QStringLiteral("贴图数量过多")));
  box.setInformativeText(localizedText(QStringLiteral("贴图总像素已达到低内存保护上限，请关闭部分贴图后重试。")));
  box.addButton(localizedText(QStringLiteral("好")), QMessageBox::AcceptRole);
  box.exec();
}

}  // namespace

std::shared_ptr<capture::PinHandOff> makePinHandOff() { return std::make_shared<PinHandOffToPins>(); }

void installPins(AppDelegate& delegate) {
  AppServices& s = delegate.services();
  pins::PinStore& store = pins::PinStore::shared();
  pins::PinStoreHooks& hooks = store.hooks();
  // A new pin's history entry is written only after the pin's own files
  // (queued just before): whatever an interruption leaves, an entry never
  // stands for a pin that is not on disk.
  hooks.submitToHistory = [](const capture::ArtifactPointer& artifact, const QString& label,
                             const std::optional<history::VexmoraPinContentData>& content) {
    if (!artifact) return;
    // A write that failed (a full disk) holds the entry back until the pin's
    // files are retried and on disk.
    auto& persistence = pins::PinGroupPersistence::shared();
    history::VexmoraCaptureHistory::sharedHistory().submitArtifactAfter(
        persistence.writtenSoFar(), artifact, label, content, persistence.pinOnDisk(artifact->identifier()));
  };
  hooks.scheduleMemoryRelief = [&s] {
    if (s.shell.scheduleMemoryRelief) {
      s.shell.scheduleMemoryRelief();
    } else {
      scheduleMemoryRelief();
    }
  };
  hooks.showPinBudgetAlert = [] { showPinBudgetAlert(); };
  hooks.postPinGroupHud = [](const QString& text) {
    postPinGroupHudNotification({{QStringLiteral("text"), text}, {QStringLiteral("compact"), true}});
  };
  s.commands.subscribePinGroupHudNotification = [] { subscribePinGroupHudNotification(); };
  hooks.showFeedback = [&delegate](const QString& text) { delegate.showClipboardFeedback(text, targetScreenForPin()); };
  hooks.showNotice = [](const QString& text) { showPinNotice(text); };
  pins::installPinGroupPersistence();
  // Pins the last quit parked (their disk was full) are noted now and reach
  // their folder and manifest after the restore, off the main thread; the
  // history's entries that stand for them are written as the history starts,
  // before them. What a kill in the middle of parking left goes first.
  if (!pins::PinGroupPersistence::shared().diskUntouched()) pins::removeLeftoverPinSpoolFiles();
  pins::PinGroupPersistence::shared().finishParkedPins();
  // Click-through pins come back with a plain P pressed anywhere.
  platform::KeyWatch* keyWatch = platform::displayBackend().createKeyWatch().release();
  keyWatch->setParent(&delegate);
  const auto plainPOutsideOurKeyWindows = [](const platform::WatchedKeyPress& press) {
    return platform::displayBackend().isPlainPPressOutsideOurKeyWindows(press);
  };
  hooks.setPassthroughKeyWatch = [keyWatch, plainPOutsideOurKeyWindows](bool watch) {
    if (!watch) {
      keyWatch->stop();
    } else if (!keyWatch->start(plainPOutsideOurKeyWindows, [] {
                 QMetaObject::invokeMethod(qApp, [] { pins::PinStore::shared().restoreAllMousePassthroughPins(); },
                                           Qt::QueuedConnection);
               })) {
      platform::logLine("the P key cannot be watched: no XInput2");
    }
  };
  hooks.autoPinOcrEnabled = [] {
    return platform::UserDefaults::standard().boolForKey(QStringLiteral("AutoPinOcrEnabled"));
  };
  hooks.attachSearchText = [](const QString& text, const QString& identifier) {
    history::VexmoraCaptureHistory::sharedHistory().attachSearchText(text, identifier);
  };
  hooks.noteOwnClipboardWrite = [] { history::noteOwnPasteboardWrite(); };
  hooks.showHistorySearch = [] { history::VexmoraHistoryDock::sharedDock().showSearch(); };
  hooks.writeClipboardImage = [](const QImage& image) {
    return history::noteOwnPasteboardWriteIfSucceeded(capture::writeImageToClipboard(image));
  };
  hooks.writeClipboardText = [](const QString& text) {
    QApplication::clipboard()->setText(text);
    return history::noteOwnPasteboardWriteIfSucceeded(true);
  };

  s.commands.triggerClipboardPin = [&delegate] { triggerClipboardPin(delegate); };
  // The file manager's "Use Vexmora Pin" reaches the resident through the single-instance bus.
  s.commands.registerServicesProvider = [&delegate] {
    if (SingleInstanceGuard* guard = delegate.residentInstanceGuard())
      guard->setPinFilesHandler([&delegate](const QStringList& paths) { return pinSelectedFiles(delegate, paths); });
  };
  s.commands.withdrawServicesProvider = [&delegate] {
    if (SingleInstanceGuard* guard = delegate.residentInstanceGuard()) guard->setPinFilesHandler(nullptr);
  };
  installPinGroupCommands(delegate);
  s.pins.restorePersistedPinGroups = [] { return pins::PinGroupPersistence::shared().restorePersistedPinGroups(); };
  s.pins.shutdownPinGroups = [] { pins::PinGroupPersistence::shared().shutdownPinGroups(); };
  s.pins.hideAllForCapture = [] { pins::PinStore::shared().hideAllForCapture(); };
  s.pins.restoreAllAfterCapture = [] { pins::PinStore::shared().restoreAllAfterCapture(); };
  s.pins.hasMousePassthroughPins = [] { return pins::PinStore::shared().hasMousePassthroughPins(); };
  s.pins.restoreAllMousePassthroughPins = [] { pins::PinStore::shared().restoreAllMousePassthroughPins(); };
  s.pins.shutdownMousePassthroughMonitor = [] { pins::PinStore::shared().shutdownMousePassthroughMonitor(); };
  s.pins.releasePins = [] { pins::PinStore::shared().releaseAllPins(); };
  s.pins.shutdownMarkdownRenderer = [] {
    if (const auto& shutdown = pins::markdownRendererService().shutdown) shutdown();
  };
}

}  // namespace vex::app
