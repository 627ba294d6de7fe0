#pragma once
// The OCR tab: the external recognition service or program, written only by
// its Save button; the authorization value is write-only.

#include <QObject>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace vex::settings {

class OcrSettingsPage : public QObject {
  Q_OBJECT
 public:
  explicit OcrSettingsPage(QWidget* page);
  // The narrowest page on which every title and field shows whole.
  static int requiredPageWidth();

  void refreshSettingsOcrEditor();
  void settingsOcrTransportChanged(bool byUser);
  void settingsSaveOcr();
  void settingsTestOcr();
  void settingsClearOcrAuthorization();
  void settingsShowOcrHelp(int tag);

  QComboBox* transportPopUp() const { return transport_; }
  QComboBox* outputPopUp() const { return output_; }
  QLineEdit* endpointField() const { return endpoint_; }
  QCheckBox* allowRemoteButton() const { return allowRemote_; }
  QLineEdit* executableField() const { return executable_; }
  QPlainTextEdit* argumentsView() const { return arguments_; }
  QLineEdit* textPointerField() const { return textPointer_; }
  QLineEdit* timeoutField() const { return timeout_; }
  QLineEdit* authorizationField() const { return authorization_; }
  QLabel* statusLabel() const { return status_; }

 private:
  void setStatus(const QString& chinese, bool error);
  QWidget* page_;
  QComboBox* transport_ = nullptr;
  QLineEdit* endpoint_ = nullptr;
  QCheckBox* allowRemote_ = nullptr;
  QLineEdit* executable_ = nullptr;
  QPlainTextEdit* arguments_ = nullptr;
  QComboBox* output_ = nullptr;
  QLineEdit* textPointer_ = nullptr;
  QLineEdit* timeout_ = nullptr;
  QLineEdit* authorization_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace vex::settings
