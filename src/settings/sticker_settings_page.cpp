/*
 * Builds the sticker settings page and keeps its grid in step with the sticker store. The
 * constructor makes the widgets but leaves the grid empty, so refreshSettingsStickerGrid must run
 * before stickers show. Imports and deletions go to the store first; a refresh then reads the list
 * back into urls_ and builds the cells anew. Between refreshes, urls_ gives relayout its cell
 * count and the delete handler a fallback. Each refresh also writes the status line, so an error
 * message has to be set after it.
 */
#include "settings/sticker_settings_page.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

#include "app/text/localized_text.h"
#include "settings/settings_controls.h"
#include "toolbar/stickers/sticker_image_reading.h"
#include "toolbar/stickers/sticker_store.h"

namespace vex::settings {

namespace {

// Pitch less side leaves an 8 px gap between neighbouring cells, the same as the inset at the
// grid's edge.
constexpr int kCellPitch = 56;
constexpr int kCellSide = 48;
constexpr int kGridInset = 8;
constexpr int kThumbnailSide = 32;
constexpr int kDeleteButtonSide = 24;

// The red cross of a cell's delete button, drawn so it reads on any theme.
QIcon deleteIcon() {
  // Drawn at 32 px but shown at 16 by the button's icon size, which leaves spare pixels for a
  // display scaled to 200%.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xff, 0x3b, 0x30));
  painter.drawEllipse(QRectF(4, 4, 24, 24));
  painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(11, 11), QPointF(21, 21));
  painter.drawLine(QPointF(21, 11), QPointF(11, 21));
  return QIcon(pixmap);
}

// Returns at once; the answer arrives later through done, which may be after the caller has gone.
// The dialog deletes itself on closing.
void chooseImageFiles(QWidget* parent, std::function<void(const QList<QUrl>&)> done) {
  auto* dialog = new QFileDialog(parent ? parent->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setWindowTitle(app::localizedText(QStringLiteral("添加贴纸")));
  // Each extension is listed in both cases because name matching can be case sensitive.
  dialog->setNameFilter(app::localizedText(QStringLiteral("图片 (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.heic *.HEIC *.tif *.TIF *.tiff "
                                       "*.TIFF *.bmp *.BMP)")));
  // finished is emitted for acceptance and for cancelling alike, so done gets an answer either
  // way; an empty list stands for cancelling.
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
    done(result == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>());
  });
  dialog->open();
}

}  // namespace

// Nine stickers give 7 columns, (9 + 6) / 7 = 2 rows and 2 * 56 + 8 = 120 px, or the visible
// height if that is larger. With a count of zero or less the clamp keeps columns at 1, so the
// division is valid, and one row of 64 px remains.
StickerGridLayout stickerGridLayout(int count, int visibleHeight) {
  StickerGridLayout layout;
  const int n = std::max(count, 0);
  layout.columns = std::clamp(n, 1, 7);
  layout.rows = std::max(1, (n + layout.columns - 1) / layout.columns);
  layout.height = std::max(layout.rows * kCellPitch + kGridInset, visibleHeight);
  return layout;
}

// columns must not be zero. Index 8 in 7 columns is row 1, column 1, so its box starts at (64,
// 64).
QRect stickerCellFrame(int index, int columns) {
  const int row = index / columns, column = index % columns;
  return QRect(kGridInset + kCellPitch * column, kGridInset + kCellPitch * row, kCellSide, kCellSide);
}

// The geometry is computed from the page's size at this moment, so the page must be sized
// beforehand. An empty chooser is replaced by the file dialog above.
StickerSettingsPage::StickerSettingsPage(QWidget* page, FileChooser chooser)
    : QObject(page), page_(page), chooser_(chooser ? std::move(chooser) : FileChooser(chooseImageFiles)) {
  const int w = page->width(), h = page->height();
  add_ = new QPushButton(app::localizedText(QStringLiteral("添加贴纸")), page);
  add_->setGeometry(w - 118, h - 50, 100, 24);
  // Push buttons in a dialog are auto-default unless told otherwise, and Return could then press
  // this one.
  add_->setAutoDefault(false);
  connect(add_, &QPushButton::clicked, this, [this] { settingsAddStickers(); });

  scroll_ = new QScrollArea(page);
  // The area starts at 36 and ends 54 px above the page's bottom, just clear of the button and
  // status line. relayout uses the same 90 px total, so change both together.
  scroll_->setGeometry(18, 36, w - 36, std::max(0, h - 90));
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setFrameShape(QFrame::StyledPanel);
  // The grid's size is set by hand here, in relayout and in the refresh; a resizable scroll area
  // would override it.
  scroll_->setWidgetResizable(false);
  // Made without a parent because setWidget hands it to the scroll area, which then owns it.
  grid_ = new QWidget;
  grid_->setObjectName(QStringLiteral("settingsStickerGridView"));
  scroll_->setWidget(grid_);
  grid_->resize(scroll_->viewport()->size());

  status_ = settingsLabel(QString(), QRect(18, h - 48, w - 144, 20), page);
  setStatus(QString(), false);
}

std::vector<QWidget*> StickerSettingsPage::bottomAnchoredWidgets() const { return {add_, status_}; }

// Only heights change. The cells can stay where they are, since their columns depend on the
// sticker count and not on the visible size. The scroll area is resized first because the grid's
// minimum height comes from its viewport.
void StickerSettingsPage::relayout() {
  scroll_->resize(scroll_->width(), std::max(0, page_->height() - 90));
  const QSize visible = scroll_->viewport()->size();
  grid_->resize(visible.width(), stickerGridLayout(int(urls_.size()), visible.height()).height);
}

// The tooltip repeats the text because the label has a fixed width and a long message may not fit.
void StickerSettingsPage::setStatus(const QString& text, bool error) {
  status_->setText(text);
  status_->setToolTip(text);
  const QString colour = error ? statusColorName(true) : status_->palette().color(QPalette::Disabled, QPalette::WindowText).name();
  status_->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
}

void StickerSettingsPage::refreshSettingsStickerGrid() {
  urls_ = toolbar::VexmoraStickerStore::userStickerURLs();
  // Only direct children are listed: deleting a cell also deletes its label and button, so a
  // recursive list would hold pointers that are already dead. The deletion is immediate, so this
  // must not run inside a click handler of one of these buttons.
  for (QWidget* child : grid_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;

  const QSize visible = scroll_->viewport()->size();
  const StickerGridLayout layout = stickerGridLayout(int(urls_.size()), visible.height());
  grid_->resize(visible.width(), layout.height);
  const QIcon cross = deleteIcon();
  for (int i = 0; i < urls_.size(); ++i) {
    auto* box = new QFrame(grid_);
    box->setObjectName(QStringLiteral("settingsStickerCell"));
    box->setGeometry(stickerCellFrame(i, layout.columns));
    box->setStyleSheet(QStringLiteral("QFrame#settingsStickerCell { border: 1px solid palette(mid); border-radius: 7px; "
                                      "background: palette(base); }"));
    auto* image = new QLabel(box);
    image->setGeometry((kCellSide - kThumbnailSide) / 2, (kCellSide - kThumbnailSide) / 2, kThumbnailSide, kThumbnailSide);
    image->setAlignment(Qt::AlignCenter);
    // The sticker reader's caps, decoded small where the format allows.
    const QImage picture = toolbar::readStickerPicture(urls_[i].toLocalFile(), kThumbnailSide * 2).image;
    // A picture that can't be read leaves the thumbnail blank, but the cell and its delete button
    // are still made, so the user can remove the sticker.
    if (!picture.isNull())
      image->setPixmap(QPixmap::fromImage(picture.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation)));
    auto* remove = new QToolButton(box);
    // Sits in the top right corner, from 24 to 48 px across, and overlaps the thumbnail, which
    // spans 8 to 40. It has to lie above the image to receive clicks there.
    remove->setGeometry(kCellSide - kDeleteButtonSide, 0, kDeleteButtonSide, kDeleteButtonSide);
    remove->setAutoRaise(true);
    remove->setIcon(cross);
    remove->setIconSize(QSize(16, 16));
    remove->setToolButtonStyle(Qt::ToolButtonIconOnly);
    remove->setToolTip(app::localizedText(QStringLiteral("删除贴纸")));
    remove->setAccessibleName(app::localizedText(QStringLiteral("删除贴纸")));
    remove->setAccessibleDescription(QStringLiteral("删除贴纸"));
    remove->setProperty("tag", i);
    // The URL travels with the button, so a click names its file without relying on a position in
    // urls_. The tag set above is the fallback.
    remove->setObjectName(urls_[i].toString());
    remove->raise();
    connect(remove, &QToolButton::clicked, this, [this, remove] { settingsDeleteSticker(remove); });
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    box->show();
  }
  const qsizetype n = urls_.size();
  if (n > 0)
    setStatus(app::localizedFormattedText(QStringLiteral("共 %ld 个用户贴纸"), {QVariant::fromValue<qlonglong>(n)}), false);
  else
    setStatus(app::localizedText(QStringLiteral("尚未添加用户贴纸")), false);
}

void StickerSettingsPage::settingsAddStickers() {
  // The chooser may answer after the page has been destroyed; the guarded pointer is then null and
  // the files are ignored.
  QPointer<StickerSettingsPage> self(this);
  chooser_(page_, [self](const QList<QUrl>& files) {
    if (self && !files.isEmpty()) self->importStickerFiles(files);
  });
}

// One failure doesn't stop the rest. With five files of which two fail, the other three are
// imported and the status gives the count 2 with the first failure's text, or its file name if the
// store gave no message.
void StickerSettingsPage::importStickerFiles(const QList<QUrl>& files) {
  QStringList failures;
  for (const QUrl& file : files) {
    toolbar::StickerStoreError error;
    if (toolbar::VexmoraStickerStore::importImageAtURL(file, &error)) continue;
    failures.push_back(error.message.isEmpty() ? QFileInfo(file.toLocalFile()).fileName()
                                               : app::localizedText(error.message));
  }
  // Comes before the error status, because the refresh writes the sticker count to the same label.
  refreshSettingsStickerGrid();
  if (!failures.isEmpty())
    setStatus(app::localizedFormattedText(QStringLiteral("有 %ld 张图片导入失败：%@"),
                                          {QVariant::fromValue<qlonglong>(failures.size()), failures.first()}),
              true);
}

void StickerSettingsPage::settingsDeleteSticker(QToolButton* sender) {
  if (!sender) return;
  // The button's object name holds the sticker's URL. The tag is used only if that name is empty
  // or no valid URL, and an index outside urls_ ends the call without a deletion.
  QUrl url(sender->objectName());
  if (sender->objectName().isEmpty() || !url.isValid()) {
    const int tag = sender->property("tag").toInt();
    if (tag < 0 || tag >= urls_.size()) return;
    url = urls_[tag];
  }
  toolbar::StickerStoreError error;
  // On failure the grid is left as it is and the reason stays in the status line, since no refresh
  // follows to overwrite it.
  if (!toolbar::VexmoraStickerStore::deleteStickerAtURL(url, &error)) {
    setStatus(error.message.isEmpty() ? QStringLiteral("贴纸删除失败") : app::localizedText(error.message), true);
    return;
  }
  // The button that was clicked goes with its cell: rebuild once it has returned.
  QMetaObject::invokeMethod(this, [this] { refreshSettingsStickerGrid(); }, Qt::QueuedConnection);
}

}  // namespace vex::settings

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_sticker_settings_page.cpp"
