/*
 * Builds the controls for external OCR on a given page and moves values between them and the
 * stored configuration. Loading fills the controls, then disables those the chosen transport does
 * not use. Saving and checking both gather the controls into plain fields, merge these into the
 * stored record and validate the result; only saving writes it. The authorization value travels
 * apart from that record: it has its own field and clear button, and the stored value is not
 * shown. The constructor loads nothing, so refreshSettingsOcrEditor has to run before the page
 * shows stored settings.
 */
#include "settings/ocr_settings_page.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "ocr/external_ocr_settings.h"
#include "settings/ocr_settings_rules.h"
#include "settings/settings_controls.h"

namespace vex::settings {

namespace {

using ocr::VexmoraExternalOcrSettings;

QString fromStd(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
std::string toStd(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

namespace {

// Only measured here; the constructor passes the same literals to rowLabel. A title changed in one
// place alone leaves the column measured for the wrong text.
const char* const kOcrRowTitles[] = {"识别方式", "接口地址", "执行文件", "命令参数", "输出格式",
                                     "文字字段", "超时（秒）", "认证值（可选）"};
constexpr const char* kAllowRemoteTitle = "允许向非本机地址发送截图";

// The column of the row titles: the design's 72 pt, or the longest title.
int ocrTitleColumnWidth() {
  int width = 72;
  // settingsTextWidth adds 2 itself, so with the 2 here a title 90 pixels long gives a column of
  // 94, the same text width plus 4 that rowLabel uses.
  for (const char* title : kOcrRowTitles)
    width = std::max(width, settingsTextWidth(app::localizedText(QString::fromUtf8(title))) + 2);
  return width;
}

// The fields' column: the design's 250 pt, or the remote switch's title.
int ocrFieldColumnWidth() { return std::max(250, settingsCheckboxWidth(QString::fromUtf8(kAllowRemoteTitle))); }

}  // namespace

// With the smallest columns this is 18 + 72 + 2 + 18 + 4 + 250 + 18 = 382. The sum repeats the
// offsets in the constructor, so a change to either must be made in both.
int OcrSettingsPage::requiredPageWidth() {
  // Title, help icon and gap, fields, margins: nothing laid over another.
  return 18 + ocrTitleColumnWidth() + 2 + 18 + 4 + ocrFieldColumnWidth() + 18;
}

// Positions are computed once from the page's present width and no layout follows a later resize,
// so the page needs its final width before this runs. The controls and this object are children of
// the page and are deleted with it.
OcrSettingsPage::OcrSettingsPage(QWidget* page) : QObject(page), page_(page) {
  const int w = page->width();
  settingsDescriptionLabel(QStringLiteral("调用外部 OCR 接口；服务和模型由用户自行安装、启动。"), QRect(18, 8, w - 36, 20), page);
  const int fieldWidth = ocrFieldColumnWidth();
  // Fields are aligned to the right margin: a page 400 wide with 250-pixel fields puts them at 400
  // - 18 - 250 = 132.
  const int field = w - 18 - fieldWidth;
  const int titleWidth = ocrTitleColumnWidth();
  const auto rowLabel = [&](const char* title, int y) {
    QLabel* label = settingsLabel(QString::fromUtf8(title), QRect(18, y + 2, 72, 22), page);
    // Fits the label to its text, between 72 and the title column, because the help icon is placed
    // from the label's right edge.
    label->resize(std::max(72, std::min(titleWidth, label->fontMetrics().horizontalAdvance(label->text()) + 4)), 22);
    return label;
  };
  const auto helpButton = [&](QLabel* label, int y, int tag) {
    auto* button = new QPushButton(page);
    button->setFlat(true);
    button->setIcon(page->style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    // right() is the last pixel inside the label, so + 3 leaves a gap of 2, the 2 counted in
    // requiredPageWidth.
    button->setGeometry(label->geometry().right() + 3, y + 3, 18, 18);
    button->setAccessibleDescription(QStringLiteral("查看字段示例"));
    // The field it explains, as the settings-window diagnostic finds it.
    button->setObjectName(QStringLiteral("settingsShowOcrHelp"));
    // The help buttons share one object name; the tag tells them apart and is the index into the
    // help texts.
    button->setProperty("tag", tag);
    button->setToolTip(app::localizedText(QString::fromUtf8(ocrFieldHelpTip(tag))));
    connect(button, &QPushButton::clicked, this, [this, tag] { settingsShowOcrHelp(tag); });
  };

  rowLabel("识别方式", 40);
  transport_ = new QComboBox(page);
  for (const char* item : {"系统应用", "HTTP/HTTPS API", "命令行 API"}) transport_->addItem(app::localizedText(QString::fromUtf8(item)));
  transport_->setGeometry(field, 40, fieldWidth, 26);
  configureTruncatingPopUp(transport_);
  // activated fires for a choice by the user, not for setCurrentIndex, so loading the page does
  // not report a change.
  connect(transport_, &QComboBox::activated, this, [this] { settingsOcrTransportChanged(true); });

  helpButton(rowLabel("接口地址", 76), 76, 0);
  endpoint_ = new QLineEdit(page);
  endpoint_->setPlaceholderText(app::localizedText(QStringLiteral("例如 http://127.0.0.1:8866/ocr")));
  endpoint_->setGeometry(field, 76, fieldWidth, 24);
  configureSingleLineTruncatingField(endpoint_);
  allowRemote_ = settingsCheckbox(QString::fromUtf8(kAllowRemoteTitle), QRect(field, 104, fieldWidth, 22), page);

  helpButton(rowLabel("执行文件", 132), 132, 1);
  executable_ = new QLineEdit(page);
  executable_->setPlaceholderText(app::localizedText(QStringLiteral("OCR 可执行文件的绝对路径")));
  executable_->setGeometry(field, 132, fieldWidth, 24);
  configureSingleLineTruncatingField(executable_);

  helpButton(rowLabel("命令参数", 164), 164, 2);
  arguments_ = new QPlainTextEdit(page);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  arguments_->setFont(mono);
  arguments_->setGeometry(field, 164, fieldWidth, 70);
  arguments_->setToolTip(app::localizedText(QStringLiteral("每行一个参数，例如 --input、{input}、--output、{output}")));

  helpButton(rowLabel("输出格式", 244), 244, 3);
  output_ = new QComboBox(page);
  for (const char* item : {"JSON 文件", "标准输出 JSON", "标准输出纯文本"}) output_->addItem(app::localizedText(QString::fromUtf8(item)));
  output_->setGeometry(field, 244, fieldWidth, 26);
  configureTruncatingPopUp(output_);
  connect(output_, &QComboBox::activated, this, [this] { settingsOcrTransportChanged(true); });

  helpButton(rowLabel("文字字段", 280), 280, 4);
  textPointer_ = new QLineEdit(page);
  textPointer_->setPlaceholderText(app::localizedText(QStringLiteral("例如 /text 或 /data/result/text")));
  textPointer_->setGeometry(field, 280, fieldWidth, 24);
  configureSingleLineTruncatingField(textPointer_);

  rowLabel("超时（秒）", 314);
  timeout_ = new QLineEdit(page);
  timeout_->setAlignment(Qt::AlignRight);
  timeout_->setGeometry(w - 108, 314, 90, 24);

  helpButton(rowLabel("认证值（可选）", 348), 348, 5);
  authorization_ = new QLineEdit(page);
  authorization_->setEchoMode(QLineEdit::Password);
  authorization_->setPlaceholderText(app::localizedText(QStringLiteral("留空保持已保存认证值")));
  authorization_->setGeometry(field, 348, fieldWidth - 70, 24);
  auto* clear = new QPushButton(app::localizedText(QStringLiteral("清除")), page);
  clear->setGeometry(w - 80, 348, 62, 24);
  connect(clear, &QPushButton::clicked, this, [this] { settingsClearOcrAuthorization(); });

  // Two lines where the page is laid out too narrow for a status on one.
  status_ = settingsLabel(QString(), QRect(18, 380, w - 36, 38), page);
  status_->setWordWrap(true);
  auto* check = new QPushButton(app::localizedText(QStringLiteral("检查配置")), page);
  check->setToolTip(check->text());
  check->setGeometry(w - 298, 420, 168, 30);
  connect(check, &QPushButton::clicked, this, [this] { settingsTestOcr(); });
  QPushButton* save = settingsPrimaryButton(QStringLiteral("保存"), QRect(w - 122, 420, 104, 30), page);
  connect(save, &QPushButton::clicked, this, [this] { settingsSaveOcr(); });
  connect(authorization_, &QLineEdit::returnPressed, this, [this] { settingsSaveOcr(); });
}

void OcrSettingsPage::setStatus(const QString& chinese, bool error) {
  const QString text = app::localizedText(chinese);
  status_->setText(text);
  status_->setToolTip(text);
  QPalette palette = status_->palette();
  palette.setColor(QPalette::WindowText, error ? QColor(statusColorName(true))
                                               : palette.color(QPalette::Disabled, QPalette::WindowText));
  status_->setPalette(palette);
}

void OcrSettingsPage::refreshSettingsOcrEditor() {
  const ocr::Configuration c = VexmoraExternalOcrSettings::loadConfiguration();
  // A stored number past the last entry selects the last one; an index outside the list would
  // leave the box without a selection.
  transport_->setCurrentIndex(std::min<int>(c.transport, 2));
  endpoint_->setText(fromStd(c.endpoint));
  allowRemote_->setChecked(c.allowRemoteEndpoint);
  executable_->setText(fromStd(c.executablePath));
  QStringList lines;
  for (const std::string& a : c.arguments) lines << fromStd(a);
  arguments_->setPlainText(lines.join(QLatin1Char('\n')));
  output_->setCurrentIndex(std::min<int>(c.commandOutput, 2));
  textPointer_->setText(fromStd(c.textPointer));
  timeout_->setText(QString::number(c.timeoutSeconds));
  authorization_->clear();
  // The label keeps its colour.
  const QString text = app::localizedText(c.transport == 1 || c.transport == 2 ? QStringLiteral("外部 OCR 配置已保存。")
                                                                                 : QStringLiteral("当前使用系统 OCR。"));
  status_->setText(text);
  status_->setToolTip(text);
  // Comes last, since it reads both combo boxes set above; false leaves the status text just set
  // in place.
  settingsOcrTransportChanged(false);
}

// Derives the enabled states from the two combo boxes alone, so it can be run again after either
// changes. Text in a disabled field stays and is still saved.
void OcrSettingsPage::settingsOcrTransportChanged(bool byUser) {
  const OcrControlStates s = ocrControlStates(transport_->currentIndex(), output_->currentIndex());
  endpoint_->setEnabled(s.endpoint);
  allowRemote_->setEnabled(s.allowRemote);
  authorization_->setEnabled(s.authorization);
  executable_->setEnabled(s.executable);
  arguments_->setReadOnly(!s.arguments);
  arguments_->setEnabled(s.arguments);
  output_->setEnabled(s.output);
  textPointer_->setEnabled(s.textPointer);
  if (byUser) setStatus(QStringLiteral("配置已更改，保存后生效。"), false);
}

namespace {
// Reads through the public accessors and leaves the authorization field out, so its value does not
// reach the configuration record.
OcrEditorFields fieldsOf(const OcrSettingsPage& p) {
  OcrEditorFields f;
  f.transport = p.transportPopUp()->currentIndex();
  f.endpoint = toStd(p.endpointField()->text());
  f.allowRemoteEndpoint = p.allowRemoteButton()->isChecked();
  f.executablePath = toStd(p.executableField()->text());
  f.argumentsText = toStd(p.argumentsView()->toPlainText());
  f.commandOutput = p.outputPopUp()->currentIndex();
  f.textPointer = toStd(p.textPointerField()->text());
  f.timeoutText = toStd(p.timeoutField()->text());
  return f;
}
}  // namespace

// Writes the authorization value first and the configuration second, and tries to put both back
// when the second write fails. Nothing is written until validation has passed.
void OcrSettingsPage::settingsSaveOcr() {
  const ocr::Configuration previous = VexmoraExternalOcrSettings::loadConfiguration();
  const ocr::Configuration edited = configurationFromEditor(previous, fieldsOf(*this));
  if (const int result = ocr::validateExternalOcrConfiguration(edited)) {
    setStatus(fromStd(ocr::messageForValidation(result)), true);
    return;
  }
  const QString value = authorization_->text();
  std::optional<std::string> oldValue;
  const bool newValue = !value.isEmpty();
  if (newValue) {
    // Read before the overwrite below, as the rollback has no other source for the earlier value.
    oldValue = VexmoraExternalOcrSettings::authorizationValue();
    if (const auto error = VexmoraExternalOcrSettings::setAuthorizationValue(value)) {
      setStatus(fromStd(error->message), true);
      return;
    }
  }
  const auto saveError = VexmoraExternalOcrSettings::saveConfiguration(edited);
  if (!saveError) {
    // Emptied only after success, so a failed save keeps the typed value for another try.
    authorization_->clear();
    setStatus(QStringLiteral("已保存；新的 OCR 请求将使用此配置。"), false);
    return;
  }
  bool restored = true;
  // Without an earlier value an empty string is written, the same call
  // settingsClearOcrAuthorization uses to remove one.
  if (newValue) restored = !VexmoraExternalOcrSettings::setAuthorizationValue(oldValue ? fromStd(*oldValue) : QString());
  // The save stands on the left of &&: with restored there instead, a failed restore of the
  // authorization value would skip it.
  restored = !VexmoraExternalOcrSettings::saveConfiguration(previous) && restored;
  QString text = saveError->message.empty() ? app::localizedText(QStringLiteral("OCR 设置无效。"))
                                            : app::localizedText(fromStd(saveError->message));
  if (!restored) text += app::localizedText(QStringLiteral("；旧配置恢复失败，请切回系统 OCR。"));
  // Already looked up: set as it is.
  setStatus(text, true);
}

// Checks the edited fields without saving them. For transport 2 the program is looked up as a
// file, not started.
void OcrSettingsPage::settingsTestOcr() {
  const ocr::Configuration edited =
      configurationFromEditor(VexmoraExternalOcrSettings::loadConfiguration(), fieldsOf(*this));
  if (const int result = ocr::validateExternalOcrConfiguration(edited)) {
    setStatus(fromStd(ocr::messageForValidation(result)), true);
    return;
  }
  if (edited.transport == 2) {
    const QFileInfo file(executable_->text());
    // A directory needs its own test, since on Unix its search permission makes isExecutable true.
    if (!file.exists() || file.isDir() || !file.isExecutable()) {
      setStatus(QStringLiteral("可执行文件不存在或不可执行。"), true);
      return;
    }
  }
  setStatus(edited.transport == 0 ? QStringLiteral("系统 OCR 配置可用。")
                                  : QStringLiteral("配置检查通过；请保存后用截图执行完整识别测试。"),
            false);
}

// Takes effect at once, without Save; the typed text is dropped only when the removal succeeded.
void OcrSettingsPage::settingsClearOcrAuthorization() {
  if (const auto error = VexmoraExternalOcrSettings::setAuthorizationValue(QString())) {
    setStatus(error->message.empty() ? QStringLiteral("无法清除 OCR 认证值。") : fromStd(error->message), true);
    return;
  }
  authorization_->clear();
  setStatus(QStringLiteral("已清除 OCR 认证值。"), false);
}

namespace {

// The box wraps its informative text at a width of its own choosing, which
// can fall a fraction of a pixel short of a line it cannot break (a path):
// the label grows to keep each line whole, up to a readable width, past which
// lines wrap.
void keepHelpLinesWhole(QMessageBox& alert) {
  // Caps the width: a widest line of 300.4 gives 302, while one of 500 gives 420 and wraps.
  constexpr int kWidestLine = 420;
  // The name is internal to Qt, and the label exists only once informative text is set; when it is
  // not found, the box keeps its own wrapping.
  auto* label = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  if (!label) return;
  // Applies the style's font first, so the measurement uses the font that will be drawn.
  label->ensurePolished();
  const QFontMetricsF metrics(label->font());
  qreal widest = 0;
  for (const QString& line : label->text().split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  // One pixel over the measure: the label lays its text out in whole pixels.
  label->setMinimumWidth(std::min(int(std::ceil(widest)) + 1, kWidestLine));
}

}  // namespace

void OcrSettingsPage::settingsShowOcrHelp(int tag) {
  if (tag < 0 || tag >= kOcrHelpCount) return;
  QMessageBox alert(page_->window());
  alert.setWindowTitle(QString::fromUtf8(app::kAlertTitle));
  alert.setText(app::localizedText(QStringLiteral("OCR 设置提示")));
  alert.setInformativeText(app::localizedText(QString::fromUtf8(ocrFieldHelpText(tag))));
  alert.addButton(app::localizedText(QStringLiteral("好")), QMessageBox::AcceptRole);
  keepHelpLinesWhole(alert);
  alert.exec();
}

}  // namespace vex::settings

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_ocr_settings_page.cpp"
