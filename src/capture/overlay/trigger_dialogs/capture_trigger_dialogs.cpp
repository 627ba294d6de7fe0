/*
 * Collects typed numbers through modal prompts and leaves their checking to parsePolygonSides and
 * parseCustomSize. Both prompts fill a plain accessory widget with line edits, hand it to an
 * AccessoryAlert on the stack and read the edits once runModal answers 0, while the alert still
 * lives. They part ways on bad input: the side count asks again, the size prompt warns and
 * returns. A valid size is compared with the stored presets, and only a new one is written to the
 * user defaults.
 */
#include "capture/overlay/trigger_dialogs/capture_trigger_dialogs.h"

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "app/text/text_format.h"
#include "capture/overlay/capture_triggers.h"
#include "platform/data/user_defaults.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace vex::capture {

namespace {

QString text(const char* chinese) { return app::localizedText(QString::fromUtf8(chinese)); }

// The format needs two integer placeholders, the minimum first and the maximum second; a
// translation has to keep both.
QString textWithRange(const char* chineseFormat) {
  return app::localizedFormattedText(QString::fromUtf8(chineseFormat),
                                     {QVariant::fromValue<qlonglong>(kMinimumPolygonSides),
                                      QVariant::fromValue<qlonglong>(kMaximumPolygonSides)});
}

// An alert with a message, an informative text, an accessory view and buttons
// in order; the first button is the default. Answers the index of the button
// that ended it, -1 when it was closed otherwise.
class AccessoryAlert final : public QDialog {
 public:
  AccessoryAlert(QWidget* parent, const QString& message, const QString& informative, QWidget* accessory,
                 const QStringList& buttons)
      : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setWindowTitle(message);
    setModal(true);
    // A window manager shortens a title wider than its bar: the alert is wide
    // enough for its whole title in the bar's bold font beside the window
    // menu and the three buttons of the usual themes.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    constexpr int kTitleBarButtonsRoom = 150;
    // A minimum, not a fixed width: a title measuring 180 pixels gives at least 330, and the
    // layout may still ask for more.
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(message) + kTitleBarButtonsRoom);
    auto* layout = new QVBoxLayout(this);
    auto* messageLabel = new QLabel(message, this);
    QFont bold = messageLabel->font();
    bold.setBold(true);
    messageLabel->setFont(bold);
    messageLabel->setObjectName(QStringLiteral("alertMessage"));
    auto* informativeLabel = new QLabel(informative, this);
    informativeLabel->setObjectName(QStringLiteral("alertInformativeText"));
    informativeLabel->setWordWrap(true);
    layout->addWidget(messageLabel);
    layout->addWidget(informativeLabel);
    // The alert owns the accessory from here on, so callers create it without a parent and never
    // delete it. It must not be null, and its fields stay readable until the alert is destroyed,
    // not merely closed.
    accessory->setParent(this);
    layout->addWidget(accessory);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // The stretch holds index 0 of the row, so each insertion at 1 pushes the earlier buttons to
    // the right: Save then Cancel ends up as stretch, Cancel, Save.
    for (int i = 0; i < buttons.size(); ++i) {
      auto* button = new QPushButton(buttons[i], this);
      // Buttons in a dialog are auto-default unless told otherwise, and a focused one would then
      // take Enter; switched off, Enter in a field goes to button 0.
      button->setAutoDefault(false);
      button->setDefault(i == 0);
      connect(button, &QPushButton::clicked, this, [this, i] {
        // Every button ends the dialog through accept(), Cancel included, so the result of exec()
        // cannot tell them apart; only this index does.
        answer_ = i;
        accept();
      });
      // The default button sits rightmost, as the platform's alerts place it.
      row->insertWidget(1, button);
    }
    layout->addLayout(row);
  }

  int runModal() {
    // The same alert may run several times. Escape or the window's close control leaves this value
    // untouched, so without the reset a 0 from an earlier round would pass for a confirmation.
    answer_ = -1;
    exec();
    return answer_;
  }

 private:
  int answer_ = -1;
};

void showWarning(QWidget* parent, const QString& message, const QString& informative, const QString& button) {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(app::kAlertTitle), message, QMessageBox::NoButton, parent);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setInformativeText(informative);
  box.addButton(button, QMessageBox::AcceptRole);
  box.exec();
}

QLineEdit* makeField(QWidget* parent, const char* objectName, const char* placeholder, const QString& initial) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(objectName));
  field->setPlaceholderText(text(placeholder));
  field->setText(initial);
  return field;
}

}  // namespace

std::optional<int64_t> runCustomPolygonSidesDialog(QWidget* parent) {
  auto* accessory = new QWidget();
  accessory->setFixedSize(220, 24);
  QLineEdit* field = makeField(accessory, "polygonSidesField", "多边形边数", QStringLiteral("4"));
  field->setGeometry(0, 0, 220, 24);
  AccessoryAlert alert(parent, text("自定义正多边形边数"), textWithRange("请输入 %ld 到 %ld 之间的整数。"), accessory,
                       {text("开始截图"), text("取消")});
  // The alert and its field are built once, outside the loop, which is what keeps the rejected
  // text for the next round.
  for (;;) {
    field->setFocus(Qt::OtherFocusReason);
    // Covers both Cancel (1) and a dialog closed without a button (-1).
    if (alert.runModal() != 0) return std::nullopt;
    if (const auto sides = parsePolygonSides(field->text())) return sides;
    showWarning(parent, text("边数无效"), textWithRange("边数必须是 %ld 到 %ld 之间的整数。"), text("重新输入"));
  }
}

std::optional<QVariantList> customSizePresetsWithAddition(const QVariantList& presets, int64_t width, int64_t height) {
  for (const QVariant& entry : presets) {
    const QVariantMap preset = entry.toMap();
    // A missing or non-numeric side clears its flag, so a malformed entry never counts as a
    // duplicate; it is carried over unchanged. Width and height are compared in order: 800 x 600
    // does not block 600 x 800.
    bool okW = false, okH = false;
    const qlonglong w = preset.value(QStringLiteral("w")).toLongLong(&okW);
    const qlonglong h = preset.value(QStringLiteral("h")).toLongLong(&okH);
    if (okW && okH && w == width && h == height) return std::nullopt;
  }
  QVariantList out = presets;
  out.append(QVariantMap{{QStringLiteral("w"), QVariant::fromValue<qlonglong>(width)},
                         {QStringLiteral("h"), QVariant::fromValue<qlonglong>(height)}});
  return out;
}

CustomSizeDialogOutcome runAddCustomSizePresetDialog(platform::UserDefaults& defaults, QWidget* parent) {
  auto* accessory = new QWidget();
  accessory->setFixedSize(220, 58);
  // The fields sit above the unit line (the accessory is laid out top-down).
  QLineEdit* widthField = makeField(accessory, "customWidthField", "宽度", QStringLiteral("512"));
  widthField->setGeometry(0, 4, 100, 24);
  QLineEdit* heightField = makeField(accessory, "customHeightField", "高度", QStringLiteral("512"));
  heightField->setGeometry(120, 4, 100, 24);
  auto* unit = new QLabel(text("单位：px"), accessory);
  unit->setObjectName(QStringLiteral("customSizeUnitLabel"));
  // Two 100-wide fields with a gap of 20 fill the width of 220; they end at y 28, and this line
  // runs from 38 to 58, the accessory's full height.
  unit->setGeometry(0, 38, 220, 20);
  unit->setTextInteractionFlags(Qt::NoTextInteraction);
  unit->setFrameShape(QFrame::NoFrame);
  unit->setAutoFillBackground(false);
  QFont font = unit->font();
  font.setPixelSize(12);
  unit->setFont(font);
  QPalette palette = unit->palette();
  palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
  unit->setPalette(palette);

  AccessoryAlert alert(parent, text("新增截图尺寸"), text("输入宽度和高度，保存后会出现在“自定义 > 我的尺寸”中。"),
                       accessory, {text("保存"), text("取消")});
  widthField->setFocus(Qt::OtherFocusReason);
  if (alert.runModal() != 0) return CustomSizeDialogOutcome::Cancelled;
  const auto size = parseCustomSize(widthField->text(), heightField->text());
  if (!size) {
    showWarning(parent, text("尺寸无效"), text("宽度和高度必须在 2 到 20000 之间。"), text("好"));
    return CustomSizeDialogOutcome::Invalid;
  }
  const QString key = QString::fromLatin1(kCustomSizePresetsKey);
  // The list is read only after the prompt has closed, so presets changed while it was open are
  // taken into account.
  const auto presets = customSizePresetsWithAddition(defaults.arrayForKey(key), size->first, size->second);
  if (!presets) return CustomSizeDialogOutcome::AlreadyPresent;
  // synchronize() runs only once setObject() has succeeded; a failure of either reports NotStored.
  if (!defaults.setObject(key, *presets) || !defaults.synchronize()) return CustomSizeDialogOutcome::NotStored;
  return CustomSizeDialogOutcome::Added;
}

}  // namespace vex::capture
