#include "settings/settings_tab_view.h"

namespace vex::settings {

SettingsTabView::SettingsTabView(QWidget* parent) : QWidget(parent) {
  bar_ = new QTabBar(this);
  bar_->setExpanding(false);
  bar_->setDrawBase(true);
  // Fixed tab sizes: every tab sits at the same place whatever its title.
  bar_->setStyleSheet(
      QStringLiteral("QTabBar::tab { width: %1px; height: %2px; }").arg(kTabWidth - 4).arg(kTabBarHeight - 4));
  connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
    for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(int(i) == index);
    emit didSelectTab(index);
  });
}

QWidget* SettingsTabView::addTab(const QString& title, const QString& identifier) {
  auto* page = new QWidget(this);
  page->setObjectName(identifier);
  page->setGeometry(QRect(QPoint(0, kTabBarHeight), pageSize()));
  pages_.push_back(page);
  const QSignalBlocker block(bar_);
  const int index = bar_->addTab(title);
  bar_->setTabData(index, identifier);
  for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(int(i) == bar_->currentIndex());
  return page;
}

void SettingsTabView::setCurrentIndex(int index) {
  if (index == bar_->currentIndex()) {
    emit didSelectTab(index);
    return;
  }
  bar_->setCurrentIndex(index);
}

QString SettingsTabView::identifier(int index) const { return bar_->tabData(index).toString(); }

QSize SettingsTabView::pageSize() const { return QSize(width(), std::max(0, height() - kTabBarHeight)); }

void SettingsTabView::setFrame(const QRect& frame) {
  setGeometry(frame);
  bar_->setGeometry(0, 0, frame.width(), kTabBarHeight);
  for (QWidget* page : pages_) page->setGeometry(QRect(QPoint(0, kTabBarHeight), pageSize()));
}

}  // namespace vex::settings
