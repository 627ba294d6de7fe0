// The About page: the installed version and the maker's legal pages.

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "settings/settings_controls.h"
#include "settings/settings_window.h"

namespace vex::settings {

// Any tag other than the user agreement's leads to the privacy policy, so a new link needs its own
// case here.
QUrl legalPageUrl(int tag) {
  return QUrl(tag == kUserAgreementTag ? QStringLiteral("https://vexmora.com/eula.html")
                                       : QStringLiteral("https://vexmora.com/privacy_policy.html"));
}

void SettingsController::buildAboutPage(QWidget* page) {
  const int w = page->width();
  QString version = host_.applicationVersion ? host_.applicationVersion() : QString();
  if (version.isEmpty()) version = app::localizedText(QStringLiteral("未知"));
  const QString line = app::localizedFormattedText(QStringLiteral("版本 %@ · 原生轻量"), {version});
  aboutDescriptionLabel_ = settingsDescriptionLabel(QString(), QRect(0, 40, w, 20), page);
  aboutDescriptionLabel_->setText(line);
  aboutDescriptionLabel_->setToolTip(line);
  aboutDescriptionLabel_->setWordWrap(false);
  aboutDescriptionLabel_->setAlignment(Qt::AlignCenter);

  // The widths are measured with the same font that the buttons get below, otherwise the titles
  // could be cut off.
  QFont font = page->font();
  font.setPixelSize(12);
  const QFontMetrics metrics(font);
  struct Link {
    const char* title;
    int tag;
  };
  const Link links[] = {{"用户协议", kUserAgreementTag}, {"隐私政策", kPrivacyPolicyTag}};
  int widths[2];
  for (int i = 0; i < 2; ++i) widths[i] = metrics.horizontalAdvance(app::localizedText(QString::fromUtf8(links[i].title))) + 8;
  // Both widths must be known before the first button is placed, because the row is centred as a
  // whole. With w = 500 and widths of 56 each, the row takes 122 and starts at 189; the bar
  // follows at 245 and the second link at 255.
  int x = (w - (widths[0] + 10 + widths[1])) / 2;
  for (int i = 0; i < 2; ++i) {
    const QString title = app::localizedText(QString::fromUtf8(links[i].title));
    auto* button = new QPushButton(title, page);
    button->setFlat(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("color: palette(link); border: none;"));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("tag", links[i].tag);
    button->setToolTip(app::localizedFormattedText(QStringLiteral("在浏览器中打开%@"), {title}));
    button->setGeometry(x, 66, widths[i], 20);
    // The tag is copied for the click handler, since the array of links is gone once the page is
    // built.
    const int tag = links[i].tag;
    connect(button, &QPushButton::clicked, this, [this, tag] { openLegalPage(tag); });
    x += widths[i];
    if (i == 0) {
      QLabel* bar = settingsDescriptionLabel(QString(), QRect(x, 66, 10, 20), page);
      bar->setText(QStringLiteral("|"));
      bar->setAlignment(Qt::AlignCenter);
      x += 10;
    }
  }
}

void SettingsController::openLegalPage(int tag) {
  const QUrl url = legalPageUrl(tag);
  // The opener tells a failure later, when the settings may have gone.
  const auto told = [controller = QPointer<SettingsController>(this)] {
    if (controller) controller->showLegalPageUnavailableAlert();
  };
  // True means that the opener took the request, and a later failure arrives through the callback.
  // An invalid address, a missing opener or a refusal shows the alert at once.
  if (url.isValid() && host_.openUrl && host_.openUrl(url, told)) return;
  showLegalPageUnavailableAlert();
}

void SettingsController::showLegalPageUnavailableAlert() {
  QMessageBox* alert = new QMessageBox(window_);
  alert->setWindowTitle(QString::fromUtf8(app::kAlertTitle));
  alert->setIcon(QMessageBox::Warning);
  alert->setText(app::localizedText(QStringLiteral("无法打开网页")));
  alert->setInformativeText(app::localizedText(QStringLiteral("请稍后重试，或前往 Vexmora 官网查看用户协议和隐私政策。")));
  alert->addButton(app::localizedText(QStringLiteral("好")), QMessageBox::AcceptRole);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  // With a window the alert is opened without blocking, so it must live on the heap and delete
  // itself when closed. Without one it runs its own loop until answered.
  if (window_) alert->open();
  else alert->exec();
}

}  // namespace vex::settings
