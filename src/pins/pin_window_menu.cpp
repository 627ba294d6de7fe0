// The pin's context menu and the commands only it offers: copying colour
// values and paths, opening and revealing pinned files, recognised text,
// saving the image, moving the pin to another group,
// hiding it, its layout group or its group, showing every group, locking
// the group's sizes and discarding the pin.
#include "pins/pin_window.h"

#include "app/text/localized_text.h"
#include "capture/grab/hdr_image.h"
#include "capture/output/capture_output.h"
#include "capture/output/capture_output_files.h"
#include "capture/output/capture_output_panel.h"
#include "capture/output/screenshot_file_name.h"
#include "ocr/pin/pin_text_recognition.h"
#include "pins/pin_store.h"
#include "platform/desktop/file_manager.h"
#include "platform/backend/display_backend.h"
#include "platform/base/system_log.h"

#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMenu>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <unistd.h>

namespace vex::pins {

using history::VexmoraPinContentData;
using history::kPinContentColor;
using history::kPinContentFileList;
using history::kPinContentText;
using history::kPinFileSizeFolder;

namespace {

// Menu titles are shown literally: a '&' in a text is no mnemonic.
QString t(const char* chinese) { return app::literalMenuText(app::localizedText(QString::fromUtf8(chinese))); }

// Where a menu of `extent` opened at `click` starts along one axis of the
// monitor's [low, high): at the click, else ending at it, else moved from the
// click only as far as the monitor asks. The toolkit's own rule puts a menu
// that fits on neither side at the monitor's top, far from the click.
int menuStart(int click, int extent, int low, int high) {
  if (click + extent <= high) return click;
  if (click - extent >= low) return click - extent;
  return std::max(low, high - extent);
}

QPoint menuOriginAt(QPoint click, QSize size) {
  const QScreen* screen = QGuiApplication::screenAt(click);
  if (!screen || size.isEmpty()) return click;
  const QRect m = screen->availableGeometry();
  return {menuStart(click.x(), size.width(), m.left(), m.right() + 1),
          menuStart(click.y(), size.height(), m.top(), m.bottom() + 1)};
}

bool isFolderEntry(const VexmoraPinContentData& content) {
  return content.fileSizes.size() == 1 && content.fileSizes.first() == kPinFileSizeFolder;
}

QString copyTitle(const std::optional<VexmoraPinContentData>& content, bool hasSelectedText) {
  if (content && content->kind == kPinContentFileList) return t("复制文件");
  if (content && content->kind == kPinContentText) return hasSelectedText ? t("复制所选文本") : t("复制文本");
  if (content && content->kind == kPinContentColor) return t("复制颜色");
  return t("复制图片");
}

}  // namespace

bool writePinImagePng(const QImage& image, const QString& path, QString* reason) {
  if (image.isNull() || path.isEmpty()) return false;
  // The capture's own atomic write: it names what failed and the system's
  // reason, in the UI language.
  const QByteArray png = capture::encodePng(image);
  capture::CaptureOutputError error;
  if (png.isEmpty()) {
    error.message = app::localizedText(QStringLiteral("PNG 编码失败"));
  } else if (capture::writeFileReplacingAtomically(path, png, &error)) {
    return true;
  }
  if (reason) *reason = error.message;
  return false;
}

bool writePinImagePngNoReplace(const QImage& image, const QString& path) {
  if (image.isNull() || path.isEmpty()) return false;
  // Written beside the destination, then linked to its name: a link never
  // replaces a file that appeared meanwhile, where a rename would.
  QTemporaryFile temporary(path + QStringLiteral(".XXXXXX.tmp"));
  if (!temporary.open()) return false;
  QImageWriter writer(&temporary, "png");
  if (!writer.write(image) || !temporary.flush()) return false;
  const QByteArray from = QFile::encodeName(temporary.fileName()), to = QFile::encodeName(path);
  return ::link(from.constData(), to.constData()) == 0;
}

void PinWindow::savePinnedImage() {
  if (image_.isNull()) return;
  // An HDR pin is kept as it is, in half-float OpenEXR; everything else as PNG.
  const bool hdr = capture::imageIsHDR(image_);
  const QString proposed =
      hdr ? QStringLiteral("Vexmora_Pinned_HDR.exr") : QString::fromStdString(capture::defaultScreenshotFileName());
  const QString filter = hdr ? QStringLiteral("OpenEXR (*.exr)") : QStringLiteral("PNG (*.png)");
  // The capture's own save dialog: whole on the monitor, its folder's path whole.
  const QString path =
      capture::runSavePanel(proposed, filter, hdr ? QStringLiteral("exr") : QStringLiteral("png")).value_or(QString());
  if (!path.isEmpty()) {
    bool saved = false;
    QString reason;
    if (hdr) {
      capture::HDRError error;
      saved = capture::writeHDROpenEXR(image_, path, &error);
      if (!saved) platform::logLine((QStringLiteral("[Vexmora] HDR 贴图保存失败: ") + error.message).toStdString());
      reason = error.message;
    } else {
      saved = writePinImagePng(image_, path, &reason);
    }
    // A failed save is said, not swallowed, with why when the system told:
    // whole and long enough to read, as a capture's.
    const PinStoreHooks& hooks = PinStore::shared().hooks();
    if (!saved && hooks.showNotice) {
      hooks.showNotice(capture::saveFailureText(reason));
    } else if (!saved && hooks.showFeedback) {
      hooks.showFeedback(app::literalMenuText(capture::saveFailureText(reason)));
    }
  }
  orderFront(true);
}

void PinWindow::openPinnedFiles() {
  if (!content_) return;
  bool opened = false;
  for (const QUrl& url : content_->fileURLs) opened = QDesktopServices::openUrl(url) || opened;
  if (!opened) showCopyFeedback(false);
}

void PinWindow::revealPinnedFiles() {
  if (!content_ || content_->fileURLs.isEmpty() || !platform::revealFilesInFileManager(content_->fileURLs))
    showCopyFeedback(false);
}

void PinWindow::openPinnedFileWithApplication(const QString& applicationId) {
  if (applicationId.isEmpty() || !content_ || content_->fileURLs.isEmpty() ||
      !platform::openFileWithApplication(content_->fileURLs.first().toLocalFile(), applicationId))
    showCopyFeedback(false);
}

void PinWindow::openAllContainingFolders() {
  if (!content_) return;
  const QStringList folders = containingFolders(content_->fileURLs);
  if (folders.isEmpty() || folders.size() > 16) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vexmora"), QStringLiteral("Vexmora"));
    box.setInformativeText(folders.isEmpty() ? t("没有可打开的所在目录。")
                                             : t("所在目录超过 16 个，为避免一次打开过多窗口，操作已取消。"));
    box.addButton(t("好"), QMessageBox::AcceptRole);
    box.exec();
    return;
  }
  bool failed = false;
  for (const QString& folder : folders) failed = !QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) || failed;
  if (failed) showCopyFeedback(false);
}

QStringList containingFolders(const QList<QUrl>& files) {
  QStringList folders;
  for (const QUrl& url : files) {
    const QString path = url.toLocalFile();
    if (path.isEmpty()) continue;
    // A folder's own parent, not the folder itself.
    const QString folder = QFileInfo(QDir::cleanPath(path)).absolutePath();
    if (!folder.isEmpty() && !folders.contains(folder)) folders << folder;
  }
  return folders;
}

QMenu* PinWindow::contextMenu() {
  PinStore& store = PinStore::shared();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<PinWindow> self(this);
  auto add = [menu](const QString& title, std::function<void()> action) {
    QAction* item = menu->addAction(title);
    QObject::connect(item, &QAction::triggered, menu, std::move(action));
    return item;
  };
  add(copyTitle(content_, !selectedText().isEmpty()), [self] { if (self) self->copyPinnedImage(); });
  if (isEditableStaticImagePin()) add(t("再次编辑"), [self] { if (self) self->editPinnedImage(); });
  if (content_ && content_->kind == kPinContentColor) {
    QMenu* values = menu->addMenu(t("复制颜色值"));
    for (const QVariant& row : content_->colorRows) {
      const QVariantMap map = row.toMap();
      const QString value = map.value(QStringLiteral("value")).toString();
      QAction* item = values->addAction(app::literalMenuText(map.value(QStringLiteral("name")).toString() + QStringLiteral("    ") + value));
      QObject::connect(item, &QAction::triggered, menu, [self, value] {
        if (!self) return;
        if (value.isEmpty()) {
          QGuiApplication::clipboard()->clear();
        } else {
          QGuiApplication::clipboard()->setText(value);
        }
        self->showCopyFeedback(!value.isEmpty());
      });
    }
  }
  if (content_ && content_->kind == kPinContentFileList) {
    add(t("复制完整路径"), [self] {
      if (!self || !self->content_) return;
      QStringList paths;
      for (const QUrl& url : self->content_->fileURLs) {
        if (!url.toLocalFile().isEmpty()) paths << url.toLocalFile();
      }
      if (!paths.isEmpty()) QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
      self->showCopyFeedback(!paths.isEmpty());
    });
  }
  if (content_ && content_->kind == kPinContentFileList && content_->fileURLs.size() == 1) {
    add(t("打开"), [self] { if (self) self->openPinnedFiles(); });
    add(t("在文件夹中显示"), [self] { if (self) self->revealPinnedFiles(); });
    if (!isFolderEntry(*content_)) {
      const QString path = content_->fileURLs.first().toLocalFile();
      auto* openWith = new QMenu(t("打开方式"), menu);
      for (const platform::FileApplication& app : platform::applicationsForFile(path)) {
        QAction* item = openWith->addAction(app::literalMenuText(app.name));
        const QString id = app.id;
        QObject::connect(item, &QAction::triggered, menu, [self, id] {
          if (self) self->openPinnedFileWithApplication(id);
        });
      }
      if (!openWith->isEmpty()) {
        menu->addMenu(openWith)->setText(t("打开方式..."));
      } else {
        delete openWith;
      }
    }
  }
  if (content_ && content_->kind == kPinContentFileList && content_->fileURLs.size() > 1) {
    add(t("打开全部所在目录"), [self] { if (self) self->openAllContainingFolders(); });
  }
  ocr::prepareRecognizerWhenHighlighted(add(t("文字识别"), [self] { if (self) self->recognizePinnedImage(); }));
  if (!selectedOcrText().isEmpty()) {
    add(t("复制所选文本"), [self] { if (self) self->textRecognition().copySelectedOcrText(); });
    add(t("翻译所选文本"), [self] { if (self) self->textRecognition().translateSelectedOcrText(); });
  }
  if (!ocrSourceText().isEmpty()) {
    add(t("复制全部文本"), [self] { if (self) self->textRecognition().copyAllOcrText(); });
  }
  // Once the menu has closed and handed the keyboard back: the save dialog
  // opened after that keeps it.
  add(t("保存图片..."), [self] {
    QTimer::singleShot(0, self, [self] { if (self) self->savePinnedImage(); });
  });
  menu->addSeparator();
  add(t("顺时针旋转 90°"), [self] { if (self) self->rotatePinnedWindowClockwise(); });
  add(t("逆时针旋转 90°"), [self] { if (self) self->rotatePinnedWindowCounterclockwise(); });
  add(t("水平镜像"), [self] { if (self) self->toggleMirror(); });
  QMenu* groups = menu->addMenu(t("移至其他贴图组"));
  for (const QString& name : store.pinGroupNames()) {
    QAction* item = groups->addAction(app::literalMenuText(QStringLiteral("%1    %2").arg(app::localizedText(name)).arg(store.pinCountForGroupNamed(name))));
    item->setCheckable(true);
    item->setChecked(name == state_.pinGroupName);
    item->setEnabled(name != state_.pinGroupName);
    QObject::connect(item, &QAction::triggered, menu, [self, name] {
      if (self) PinStore::shared().moveToPinGroup(self, name);
    });
  }
  QMenu* align = menu->addMenu(t("对齐与均分"));
  QAction* lock = align->addAction(t("锁定大小（禁止缩放）"));
  lock->setCheckable(true);
  lock->setChecked(store.currentPinGroupLocksSizes());
  QObject::connect(lock, &QAction::triggered, menu, [] { PinStore::shared().togglePinGroupLockSizes(); });
  // Aligning moves pins to places on the desktop: a display server that does
  // not place windows where we ask leaves only the size lock.
  const bool placesPins = platform::displayBackend().capabilities().globalPinPositions;
  align->addSeparator()->setVisible(placesPins);
  const char* alignments[] = {"左对齐", "右对齐", "顶部对齐", "水平居中", "垂直居中", "底部对齐", "垂直均分", "水平均分"};
  for (int action = 0; action < 8; ++action) {
    if (action == 6) align->addSeparator()->setVisible(placesPins);
    QAction* item = align->addAction(t(alignments[action]));
    item->setVisible(placesPins);
    item->setData(action);
    QObject::connect(item, &QAction::triggered, menu, [self, action] {
      if (self) PinStore::shared().performPinGroupAlignment(self, action);
    });
  }
  menu->addSeparator();
  const bool layoutTarget = store.isPinInLayoutSelection(this) && store.layoutSelectionAnchor() != this;
  add(layoutTarget ? t("隐藏布局组") : t("隐藏贴图"), [self] {
    if (self) PinStore::shared().hideContextTarget(self);
  });
  add(t("隐藏贴图组"), [self] { if (self) PinStore::shared().hidePinGroup(self->state().pinGroupName); });
  add(t("显示贴图组"), [] { PinStore::shared().showPinGroups(); });
  menu->addSeparator();
  add(t("销毁"), [self] { if (self) self->closePin(); });
  return menu;
}

void PinWindow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // One right-click, one menu. Qt can deliver a right press's context-menu
  // event twice; a menu opened inside the first delivery was closed again by
  // the rest of the click, leaving no menu. The menu opens once the click's
  // own events are through, and further requests meanwhile are dropped.
  if (menuPending_ || (openMenu_ && openMenu_->isVisible())) return;
  menuPending_ = true;
  const QPoint at = event->globalPos();
  QMetaObject::invokeMethod(
      this,
      [this, at] {
        menuPending_ = false;
        if (state_.closed) return;
        orderFront(true);
        openMenu_ = contextMenu();
        openMenu_->popup(menuOriginAt(at, openMenu_->sizeHint()));
      },
      Qt::QueuedConnection);
}

}  // namespace vex::pins
