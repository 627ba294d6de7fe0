#pragma once
// The watermark sub-tab: the list of presets and the editor of the selected
// one. Every completed change is saved at once through the watermark store.

#include <QObject>
#include <QPointer>

#include <memory>

#include "settings/watermark_editing.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace vex::settings {

class WatermarkSettingsPage : public QObject {
  Q_OBJECT
 public:
  explicit WatermarkSettingsPage(QWidget* page);
  // Imported images no stored preset uses are let go with the window.
  ~WatermarkSettingsPage() override;

  void refreshWatermarkEditor();
  void refreshWatermarkEditorControls();
  void refreshSettingsWatermarkEditingState();
  bool selectWatermarkAtIndex(int index);
  void settingsWatermarkTypeChanged();
  void settingsWatermarkPositionChanged();
  void settingsWatermarkOpacityChanged();
  void settingsUseLoginUsername();
  void settingsChooseWatermarkImage();
  void importWatermarkImage(const QString& path);
  void settingsWatermarkAdd();
  void settingsWatermarkDeleteItem(int index);
  void settingsSaveWatermarks();

  WatermarkEditingCopy& editingCopy() { return *copy_; }
  QComboBox* typePopUp() const { return type_; }
  QComboBox* positionPopUp() const { return position_; }
  QLineEdit* textField() const { return text_; }
  QSlider* opacitySlider() const { return opacity_; }
  QLabel* opacityValueLabel() const { return opacityValue_; }
  QLabel* statusLabel() const { return status_; }
  QPushButton* addButton() const { return add_; }
  QCheckBox* enabledButton() const { return enabled_; }
  QWidget* listView() const { return list_; }
  // Widgets kept at their distance from the bottom of the page.
  QList<QWidget*> bottomAnchoredWidgets() const;

 private:
  WatermarkEditorFields editorFields() const;
  void setStatus(const QString& text, bool error, bool green = false);

  QWidget* page_;
  std::unique_ptr<WatermarkEditingCopy> copy_;
  QComboBox* type_ = nullptr;
  QLineEdit* text_ = nullptr;
  QPushButton* username_ = nullptr;
  QLineEdit* imageField_ = nullptr;
  QPushButton* imageButton_ = nullptr;
  QComboBox* position_ = nullptr;
  QSlider* opacity_ = nullptr;
  QLabel* opacityValue_ = nullptr;
  QWidget* list_ = nullptr;
  QLabel* status_ = nullptr;
  QCheckBox* enabled_ = nullptr;
  QPushButton* add_ = nullptr;
};

}  // namespace vex::settings
