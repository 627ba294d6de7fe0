/*
 * Fills the watermark tab with widgets and keeps them in step with an editing copy of the presets.
 * A slot that changes a value or the list works on that copy first, then calls
 * settingsSaveWatermarks, which commits the controls into the selected preset, hands the presets
 * to the shared store and discards pending images. The other way round, refreshWatermarkEditor
 * rebuilds the rows and refreshWatermarkEditorControls loads the selected preset into the
 * controls. A commit takes whatever the controls show, so they must be reloaded after the
 * selection or the list changes and before the next save.
 */
#include "settings/watermark_settings_page.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

#include <pwd.h>
#include <unistd.h>

#include "app/text/localized_text.h"
#include "settings/settings_controls.h"
#include "toolbar/watermark_settings.h"

namespace vex::settings {

namespace {

toolbar::VexmoraWatermarkSettings& store() { return toolbar::VexmoraWatermarkSettings::sharedSettings(); }

// getpwuid returns null when the user has no passwd entry. That case and an empty name both fall
// back to "Vexmora", so the result is never empty.
QString loginUserName() {
  const passwd* entry = getpwuid(getuid());
  const QString name = entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
  return name.isEmpty() ? QStringLiteral("Vexmora") : name;
}

// Distance from one row's top to the next. Rows are 38 high and start at 4 + 42 * i, so row 2
// starts at 88 and a gap of 4 stays between rows.
constexpr int kRowHeight = 42;

// List thumbnails, at most six, kept for the life of the process.
QPixmap thumbnailForImage(const QString& path) {
  static QHash<QString, QPixmap> cache;
  if (auto it = cache.constFind(path); it != cache.constEnd()) return *it;
  QImageReader reader(path);
  reader.setAutoTransform(true);
  // size() normally comes from the file header, so a large image is decoded straight to at most 56
  // x 56 instead of in full. The scaled size has to be set before read(). When the size is not
  // known beforehand, the image is read unscaled.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > 56 || size.height() > 56))
    reader.setScaledSize(size.scaled(56, 56, Qt::KeepAspectRatio));
  const QImage image = reader.read();
  // A failed read is not cached, so the next rebuild of the list tries the file again.
  if (image.isNull()) return {};
  QPixmap thumbnail = QPixmap::fromImage(image);
  // Makes the longer side 28 logical pixels whatever the image's size: 200 x 100 is read as 56 x
  // 28, the ratio is 2, and it shows as 28 x 14. A 14 pixel image gets 0.5 and is enlarged to 28.
  thumbnail.setDevicePixelRatio(std::max(image.width(), image.height()) / 28.0);
  // QHash has no order, so the entry dropped here is an arbitrary one, not the oldest.
  if (cache.size() >= 6) cache.erase(cache.begin());
  cache.insert(path, thumbnail);
  return thumbnail;
}

}  // namespace

// The page is the QObject parent, so this object is deleted with it. Geometry is computed once
// from the page's size, so the page needs its final size before this runs.
WatermarkSettingsPage::WatermarkSettingsPage(QWidget* page)
    : QObject(page), page_(page), copy_(std::make_unique<WatermarkEditingCopy>(store().presets())) {
  const int w = page->width(), h = page->height();
  settingsLabel(QStringLiteral("类型"), QRect(18, 18, 110, 20), page);
  type_ = new QComboBox(page);
  type_->addItems({app::localizedText(QStringLiteral("文本")), app::localizedText(QStringLiteral("图片"))});
  type_->setGeometry(18, 46, 110, 24);
  configureTruncatingPopUp(type_);
  // activated is emitted for the user's choice only, not for setCurrentIndex, so loading a preset
  // into the pop-up does not start a save.
  connect(type_, &QComboBox::activated, this, [this] { settingsWatermarkTypeChanged(); });
  settingsLabel(QStringLiteral("内容"), QRect(140, 18, 80, 20), page);
  text_ = new QLineEdit(page);
  text_->setGeometry(140, 47, w - 190, 22);
  configureSingleLineTruncatingField(text_);
  // Fires on Return or loss of focus, so typing does not save at each key.
  connect(text_, &QLineEdit::editingFinished, this, [this] { settingsSaveWatermarks(); });
  username_ = new QPushButton(page);
  username_->setFlat(true);
  username_->setIcon(page->style()->standardIcon(QStyle::SP_ComputerIcon));
  username_->setAccessibleDescription(QStringLiteral("使用本机用户名"));
  username_->setToolTip(app::localizedText(QStringLiteral("使用本机登录用户名")));
  username_->setGeometry(w - 42, 47, 24, 22);
  connect(username_, &QPushButton::clicked, this, [this] { settingsUseLoginUsername(); });
  // Takes the same rectangle as text_; the preset's kind decides which of the two is visible.
  imageField_ = new QLineEdit(page);
  imageField_->setReadOnly(true);
  imageField_->setGeometry(140, 47, w - 190, 22);
  configureSingleLineTruncatingField(imageField_);
  imageButton_ = new QPushButton(page);
  imageButton_->setFlat(true);
  imageButton_->setIcon(page->style()->standardIcon(QStyle::SP_DirOpenIcon));
  imageButton_->setAccessibleDescription(app::localizedText(QStringLiteral("选择图片")));
  imageButton_->setToolTip(app::localizedText(QStringLiteral("单帧图片 ≤ 5 MB、≤ 4096px。")));
  imageButton_->setGeometry(w - 42, 47, 24, 22);
  connect(imageButton_, &QPushButton::clicked, this, [this] { settingsChooseWatermarkImage(); });

  const QLabel* positionTitle = settingsLabel(QStringLiteral("水印位置"), QRect(18, 74, 110, 20), page);
  position_ = new QComboBox(page);
  for (const auto& choice : watermarkPositionChoices()) position_->addItem(app::localizedText(QString::fromUtf8(choice.title)));
  position_->setGeometry(18, 98, 110, 24);
  configureTruncatingPopUp(position_);
  connect(position_, &QComboBox::activated, this, [this] { settingsWatermarkPositionChanged(); });
  // A position title wider than its column pushes the opacity title right.
  const int opacityTitleX = std::max(140, positionTitle->geometry().right() + 1 + 8);
  settingsLabel(QStringLiteral("透明度"), QRect(opacityTitleX, 74, 76, 20), page);
  opacity_ = new QSlider(Qt::Horizontal, page);
  opacity_->setRange(0, 100);
  // Without tracking, valueChanged waits for the release of the handle, so one drag gives one
  // save.
  opacity_->setTracking(false);
  opacity_->setGeometry(140, 98, w - 238, 22);
  connect(opacity_, &QSlider::valueChanged, this, [this] { settingsWatermarkOpacityChanged(); });
  opacityValue_ = new QLabel(QStringLiteral("35%"), page);
  opacityValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  opacityValue_->setGeometry(w - 90, 98, 72, 22);

  list_ = new QWidget(page);
  list_->setGeometry(18, 128, w - 36, h - 188);
  status_ = new QLabel(page);
  status_->setGeometry(18, h - 58, w - 36, 20);
  enabled_ = settingsCheckbox(QStringLiteral("截图默认添加水印"), QRect(18, h - 36, 200, 22), page);
  enabled_->setChecked(store().isEnabled());
  // clicked is not emitted by the setChecked above, so opening the page saves nothing.
  connect(enabled_, &QCheckBox::clicked, this, [this] { settingsSaveWatermarks(); });
  add_ = new QPushButton(app::localizedText(QStringLiteral("添加水印")), page);
  // A longer translation widens the button to the left; its right edge stays 18 from the page's
  // edge.
  const int addWidth = std::max(100, add_->sizeHint().width());
  add_->setGeometry(w - 18 - addWidth, h - 37, addWidth, 24);
  connect(add_, &QPushButton::clicked, this, [this] { settingsWatermarkAdd(); });
  // Has to come last: it touches the list, the editor controls, the checkbox and the add button.
  refreshWatermarkEditor();
}

// A successful save empties the pending set, so what is left here was marked after the last one
// that succeeded.
WatermarkSettingsPage::~WatermarkSettingsPage() {
  for (const QString& path : copy_->pendingImagePaths()) store().discardManagedImageAtPath(path);
}

// The y of these three is derived from the page height. list_ starts at a fixed 128 and takes the
// height into its size instead.
QList<QWidget*> WatermarkSettingsPage::bottomAnchoredWidgets() const { return {status_, enabled_, add_}; }

// The values follow the member order of WatermarkEditorFields. The type pop-up's index doubles as
// the kind: 0 text, 1 image.
WatermarkEditorFields WatermarkSettingsPage::editorFields() const {
  return {type_->currentIndex(), position_->currentIndex(), opacity_->value(), text_->text()};
}

void WatermarkSettingsPage::setStatus(const QString& chinese, bool error, bool green) {
  // Callers pass the Chinese text; shown in the UI language at the moment it shows.
  const QString text = app::localizedText(chinese);
  status_->setText(text);
  status_->setToolTip(text);
  // A plain message clears the style sheet, so the colour of an earlier error or success does not
  // stay.
  status_->setStyleSheet(error || green ? QStringLiteral("color: %1;").arg(statusColorName(error)) : QString());
}

// Needed when the number of presets, a kind or an image changes, since these alter the rows
// themselves. A mere change of selection needs only refreshWatermarkEditorControls.
void WatermarkSettingsPage::refreshWatermarkEditor() {
  if (copy_->presets().isEmpty()) return;
  copy_->clampSelection();
  for (QWidget* row : list_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete row;
  const int lw = list_->width();
  for (int i = 0; i < copy_->presets().size(); ++i) {
    const auto& preset = copy_->presets()[i];
    auto* row = new QWidget(list_);
    // The index in the name is how the highlight and settingsSaveWatermarks find a row again, so
    // it must match the preset's place in the list.
    row->setObjectName(QStringLiteral("settings-watermark-row-%1").arg(i));
    row->setGeometry(4, 4 + kRowHeight * i, lw - 8, 38);
    row->setAttribute(Qt::WA_StyledBackground);
    const int b = lw - 8;
    // Image rows keep 4 + 28 + 4 free for the thumbnail, also while no image is chosen.
    const int x = preset.kind == 1 ? 36 : 4;
    if (preset.kind == 1 && !preset.imagePath.isEmpty()) {
      auto* thumb = new QLabel(row);
      thumb->setGeometry(4, 5, 28, 28);
      thumb->setScaledContents(false);
      thumb->setAlignment(Qt::AlignCenter);
      thumb->setPixmap(thumbnailForImage(preset.imagePath));
      thumb->setToolTip(preset.imagePath);
    }
    auto* label = new QLabel(watermarkRowLabel(preset), row);
    label->setGeometry(x, 10, b - x - 34, 18);
    label->setToolTip(watermarkRowToolTip(preset));
    // Created after the label, so it lies above it and takes its clicks. It ends 34 short of the
    // row's edge, which leaves the delete button reachable.
    auto* select = new QPushButton(row);
    select->setObjectName(QStringLiteral("select"));
    select->setFlat(true);
    select->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    select->setGeometry(0, 0, b - 34, 38);
    select->setToolTip(label->toolTip());
    select->setAccessibleName(label->toolTip());
    // The index is captured by value and stays right because adding and deleting rebuild all rows.
    connect(select, &QPushButton::clicked, this, [this, i] { selectWatermarkAtIndex(i); });
    auto* remove = new QPushButton(row);
    remove->setObjectName(QStringLiteral("delete"));
    remove->setFlat(true);
    remove->setIcon(row->style()->standardIcon(QStyle::SP_DialogCloseButton));
    remove->setAccessibleDescription(QStringLiteral("删除水印"));
    remove->setToolTip(app::localizedText(QStringLiteral("删除此水印")));
    remove->setGeometry(b - 30, 7, 24, 24);
    connect(remove, &QPushButton::clicked, this, [this, i] { settingsWatermarkDeleteItem(i); });
    // A child added to a parent that is already visible stays hidden until it is shown.
    row->show();
  }
  refreshWatermarkEditorControls();
}

void WatermarkSettingsPage::refreshWatermarkEditorControls() {
  if (copy_->presets().isEmpty()) return;
  copy_->clampSelection();
  const int selected = copy_->selectedIndex();
  for (QWidget* row : list_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const bool isSelected = row->objectName() == QStringLiteral("settings-watermark-row-%1").arg(selected);
    // The id selector keeps the background on the row; a bare rule would also reach its labels and
    // buttons.
    row->setStyleSheet(isSelected ? QStringLiteral("QWidget#%1 { background: rgba(10, 132, 255, 40); border-radius: 6px; }")
                                        .arg(row->objectName())
                                  : QString());
  }
  const auto& preset = copy_->presets()[selected];
  // setValue would otherwise emit valueChanged and start a save halfway through loading, while
  // text_ still holds the previous preset's text, which would then be committed into this one.
  const QSignalBlocker blockSlider(opacity_);
  type_->setCurrentIndex(preset.kind == 1 ? 1 : 0);
  position_->setCurrentIndex(watermarkPositionChoiceIndex(preset.positions));
  // An opacity outside 0..1, NaN included, shows as 35; 0.6 shows as 60.
  opacity_->setValue(preset.opacity >= 0 && preset.opacity <= 1 ? int(std::lround(preset.opacity * 100)) : 35);
  opacityValue_->setText(QStringLiteral("%1%").arg(opacity_->value()));
  text_->setText(preset.text.isEmpty() ? QStringLiteral("Vexmora") : preset.text);
  imageField_->setText(preset.imagePath.isEmpty() ? QStringLiteral("未选择图片") : QFileInfo(preset.imagePath).fileName());
  imageField_->setToolTip(preset.imagePath.isEmpty() ? QStringLiteral("未选择图片") : preset.imagePath);
  type_->setToolTip(type_->currentText());
  position_->setToolTip(position_->currentText());
  const bool image = preset.kind == 1;
  text_->setVisible(!image);
  username_->setVisible(!image);
  imageField_->setVisible(image);
  imageButton_->setVisible(image);
  refreshSettingsWatermarkEditingState();
}

void WatermarkSettingsPage::refreshSettingsWatermarkEditingState() {
  for (QWidget* w : std::initializer_list<QWidget*>{type_, position_, opacity_, text_, imageField_, username_, imageButton_, enabled_})
    w->setEnabled(true);
  add_->setEnabled(copy_->presets().size() < kMaximumWatermarkPresets);
  // The last preset cannot be deleted, so the buttons work from two presets up.
  for (QPushButton* remove : list_->findChildren<QPushButton*>(QStringLiteral("delete")))
    remove->setEnabled(copy_->presets().size() >= 2);
}

// The fields go along because the controls still show the preset being left. On an error the
// controls are not reloaded, so the user's input stays. Nothing is written to the store here.
bool WatermarkSettingsPage::selectWatermarkAtIndex(int index) {
  if (auto error = copy_->select(index, editorFields())) {
    if (!error->message.isEmpty()) setStatus(error->message, true);
    return false;
  }
  setStatus(QString(), false);
  refreshWatermarkEditorControls();
  return true;
}

// The kind goes into the copy first, because the refresh loads the pop-up from the copy and would
// put the old kind back. After a switch to image without a picture, the image button is already
// there when the save reports an error.
void WatermarkSettingsPage::settingsWatermarkTypeChanged() {
  if (!copy_->hasSelection()) return;
  copy_->presets()[copy_->selectedIndex()].kind = type_->currentIndex() == 1 ? 1 : 0;
  refreshWatermarkEditor();
  settingsSaveWatermarks();
}

void WatermarkSettingsPage::settingsWatermarkPositionChanged() {
  const int index = position_->currentIndex();
  // Ten choices give the indexes 0..9, and operator[] on the array does not check them.
  if (!copy_->hasSelection() || index < 0 || index > 9) return;
  copy_->presets()[copy_->selectedIndex()].positions = watermarkPositionChoices()[index].mask;
  position_->setToolTip(position_->currentText());
  settingsSaveWatermarks();
}

void WatermarkSettingsPage::settingsWatermarkOpacityChanged() {
  if (!copy_->hasSelection()) return;
  const double opacity = watermarkOpacityForSliderValue(opacity_->value());
  copy_->presets()[copy_->selectedIndex()].opacity = opacity;
  opacityValue_->setText(QStringLiteral("%1%").arg(std::lround(opacity * 100)));
  settingsSaveWatermarks();
}

// setText does not emit editingFinished, so the save is called here.
void WatermarkSettingsPage::settingsUseLoginUsername() {
  const QString name = loginUserName();
  text_->setText(name);
  if (copy_->hasSelection()) copy_->presets()[copy_->selectedIndex()].text = name;
  settingsSaveWatermarks();
}

void WatermarkSettingsPage::settingsChooseWatermarkImage() {
  const QString path = QFileDialog::getOpenFileName(
      page_->window(), app::localizedText(QStringLiteral("选择图片")), QString(),
      app::localizedText(QStringLiteral("图片 (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp *.webp)")));
  // A cancelled dialog returns an empty path and leaves the preset as it is.
  if (!path.isEmpty()) importWatermarkImage(path);
}

void WatermarkSettingsPage::importWatermarkImage(const QString& path) {
  toolbar::WatermarkError error;
  const std::optional<QString> managed = store().importImageAtURL(QUrl::fromLocalFile(path), &error);
  if (!managed) {
    setStatus(error.message.isEmpty() ? QStringLiteral("图片水印无法导入") : error.message, true);
    return;
  }
  // Reached only after a successful import, so a refused file leaves the preset and its present
  // image alone.
  copy_->useImage(*managed);
  refreshWatermarkEditor();
  settingsSaveWatermarks();
}

void WatermarkSettingsPage::settingsWatermarkAdd() {
  if (auto error = copy_->add(editorFields())) {
    setStatus(error->message, true);
    return;
  }
  setStatus(QString(), false);
  // Before the save, which commits the controls into the preset now selected; until this refresh
  // they show the one edited before.
  refreshWatermarkEditor();
  settingsSaveWatermarks();
}

void WatermarkSettingsPage::settingsWatermarkDeleteItem(int index) {
  bool removed = false;
  if (auto error = copy_->remove(index, editorFields(), &removed)) {
    setStatus(error->message, true);
    return;
  }
  // A refused deletion brings no error, so it ends without a message or a save.
  if (!removed) return;
  refreshWatermarkEditor();
  settingsSaveWatermarks();
}

// The order matters: commit checks the controls, then the store may refuse the list, and only
// after both is the checkbox stored and are images discarded. An early return keeps the pending
// paths for a later save or the destructor.
void WatermarkSettingsPage::settingsSaveWatermarks() {
  if (auto error = copy_->commit(editorFields())) {
    setStatus(error->message.isEmpty() ? QStringLiteral("水印设置无效") : error->message, true);
    return;
  }
  toolbar::WatermarkError storeError;
  if (!store().replacePresets(copy_->presets(), &storeError)) {
    setStatus(storeError.message.isEmpty() ? QStringLiteral("水印设置无效") : storeError.message, true);
    return;
  }
  store().setEnabled(enabled_->isChecked());
  // Until replacePresets has succeeded, the stored presets may still refer to these files.
  for (const QString& path : copy_->pendingImagePaths()) store().discardManagedImageAtPath(path);
  copy_->pendingImagePaths().clear();
  setStatus(QStringLiteral("已自动保存"), false, true);
  // The row of the selected preset shows what was saved.
  if (copy_->hasSelection()) {
    const int i = copy_->selectedIndex();
    if (QWidget* row = list_->findChild<QWidget*>(QStringLiteral("settings-watermark-row-%1").arg(i))) {
      const auto& preset = copy_->presets()[i];
      for (QLabel* label : row->findChildren<QLabel*>()) {
        // The thumbnail is recognised by its tool tip, the image path. It is skipped because
        // setText would replace its pixmap.
        if (label->toolTip() != preset.imagePath || preset.imagePath.isEmpty()) {
          label->setText(watermarkRowLabel(preset));
          label->setToolTip(watermarkRowToolTip(preset));
        }
      }
      for (QPushButton* button : row->findChildren<QPushButton*>())
        if (button->objectName() != QStringLiteral("delete")) button->setToolTip(watermarkRowToolTip(preset));
    }
  }
  // Puts the add and delete buttons back in line with the number of presets after the save.
  refreshSettingsWatermarkEditingState();
}

}  // namespace vex::settings

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_watermark_settings_page.cpp"
