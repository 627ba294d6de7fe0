#include "settings/settings_tab_view.h"

#include <algorithm>

namespace vex::settings {

EvenTabBar::EvenTabBar(QWidget* parent) : QTabBar(parent) {
  setExpanding(false);
  setDrawBase(true);
  setElideMode(Qt::ElideNone);
  setUsesScrollButtons(false);
}

void EvenTabBar::setTabWidth(int width) {
  if (width == tabWidth_) return;
  tabWidth_ = width;
  // The bar lays its tabs out again only when told their sizes changed.
  const QSignalBlocker block(this);
  setIconSize(iconSize());
  updateGeometry();
  for (int i = 0; i < count(); ++i) setTabText(i, tabText(i));
}

int EvenTabBar::widestTitleWidth() const {
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, QTabBar::tabSizeHint(i).width());
  return widest;
}

QSize EvenTabBar::tabSizeHint(int index) const {
  if (tabWidth_ <= 0) return QTabBar::tabSizeHint(index);
  return QSize(tabWidth_, SettingsTabView::kTabBarHeight);
}

SettingsTabView::SettingsTabView(QWidget* parent) : QWidget(parent) {
  bar_ = new EvenTabBar(this);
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

int SettingsTabView::requiredRowWidth() const {
  return count() * std::max(kTabWidth, bar_->widestTitleWidth());
}

void SettingsTabView::setFrame(const QRect& frame) {
  setGeometry(frame);
  bar_->setTabWidth(evenTabWidth(frame.width(), count()));
  bar_->setGeometry(0, 0, frame.width(), kTabBarHeight);
  for (QWidget* page : pages_) page->setGeometry(QRect(QPoint(0, kTabBarHeight), pageSize()));
}

}  // namespace vex::settings
