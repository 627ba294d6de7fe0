#include "settings/settings_tab_view.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "settings/settings_window_geometry.h"

namespace vex::settings {

EvenTabBar::EvenTabBar(QWidget* parent) : QTabBar(parent) {
  setExpanding(false);
  setDrawBase(true);
  setElideMode(Qt::ElideNone);
  setUsesScrollButtons(false);
}

void EvenTabBar::setTabWidths(const std::vector<int>& widths) {
  if (widths == tabWidths_) return;
  tabWidths_ = widths;
  // The bar lays its tabs out again only when told their sizes changed.
  const QSignalBlocker block(this);
  setIconSize(iconSize());
  updateGeometry();
  for (int i = 0; i < count(); ++i) setTabText(i, tabText(i));
}

std::vector<int> EvenTabBar::titleWidths() const {
  std::vector<int> widths;
  for (int i = 0; i < count(); ++i) widths.push_back(QTabBar::tabSizeHint(i).width());
  return widths;
}

int EvenTabBar::widestTitleWidth() const {
  int widest = 0;
  for (int width : titleWidths()) widest = std::max(widest, width);
  return widest;
}

QSize EvenTabBar::tabSizeHint(int index) const {
  if (index < 0 || size_t(index) >= tabWidths_.size() || tabWidths_[size_t(index)] <= 0)
    return QTabBar::tabSizeHint(index);
  return QSize(tabWidths_[size_t(index)], SettingsTabView::kTabBarHeight);
}

SettingsTabView::SettingsTabView(QWidget* parent, Pages pages) : QWidget(parent), kind_(pages) {
  bar_ = new EvenTabBar(this);
  connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
    showOnlyPage(index);
    emit didSelectTab(index);
  });
}

void SettingsTabView::showOnlyPage(int index) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    QWidget* shown = scrollAreas_.empty() ? pages_[i] : static_cast<QWidget*>(scrollAreas_[i]);
    shown->setVisible(int(i) == index);
  }
}

QWidget* SettingsTabView::addTab(const QString& title, const QString& identifier) {
  auto* page = new QWidget(this);
  page->setObjectName(identifier);
  page->setGeometry(QRect(QPoint(0, kTabBarHeight), pageSize()));
  if (kind_ == Pages::Scrolling) {
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page's own background shows, as it does without the area.
    area->viewport()->setAutoFillBackground(false);
    area->setGeometry(QRect(QPoint(0, kTabBarHeight), pageSize()));
    area->setWidget(page);
    page->setAutoFillBackground(false);
    scrollAreas_.push_back(area);
  }
  pages_.push_back(page);
  const QSignalBlocker block(bar_);
  const int index = bar_->addTab(title);
  bar_->setTabData(index, identifier);
  showOnlyPage(bar_->currentIndex());
  return page;
}

int SettingsTabView::scrollBarWidth() const {
  return scrollAreas_.empty() ? 0 : scrollAreas_.front()->verticalScrollBar()->sizeHint().width();
}

QScrollArea* SettingsTabView::pageScrollArea(int index) const {
  return index >= 0 && size_t(index) < scrollAreas_.size() ? scrollAreas_[size_t(index)] : nullptr;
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

void SettingsTabView::setFrame(const QRect& frame, QSize leastPageSize) {
  setGeometry(frame);
  const std::vector<int> widths = settingsTabWidths(frame.width(), bar_->titleWidths(), kTabWidth);
  int row = 0;
  for (int width : widths) row += width;
  // Only a row narrower than its titles scrolls: its arrows reach every tab.
  bar_->setUsesScrollButtons(row > frame.width());
  bar_->setTabWidths(widths);
  bar_->setGeometry(0, 0, frame.width(), kTabBarHeight);
  const QRect room(QPoint(0, kTabBarHeight), pageSize());
  if (scrollAreas_.empty()) {
    for (QWidget* page : pages_) page->setGeometry(room);
    return;
  }
  // A page keeps its height; the scroll bar it then needs takes its room
  // from the view's width, never from the page's. A page laid out wider than
  // the view keeps its width too and scrolls sideways.
  const int height = std::max(room.height(), leastPageSize.height());
  const int scrollBar = height > room.height() ? scrollBarWidth() : 0;
  const int width = leastPageSize.width() > 0 ? leastPageSize.width() : std::max(0, room.width() - scrollBar);
  const QSize page(width, height);
  for (QScrollArea* area : scrollAreas_) {
    area->setGeometry(room);
    area->widget()->resize(page);
  }
}

}  // namespace vex::settings

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_settings_tab_view.cpp"
