#pragma once
// A tab view with a fixed layout: tabs of one size from the top left, and one
// page per tab below them filling the rest. Pages keep fixed positions for
// their controls, so a control is always at the same place in the window.

#include <QTabBar>
#include <QWidget>

#include <vector>

namespace vex::settings {

class SettingsTabView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTabBarHeight = 28;
  static constexpr int kTabWidth = 76;
  explicit SettingsTabView(QWidget* parent = nullptr);

  // identifier: the untranslated title.
  QWidget* addTab(const QString& title, const QString& identifier);
  int count() const { return bar_->count(); }
  int currentIndex() const { return bar_->currentIndex(); }
  void setCurrentIndex(int index);
  QWidget* page(int index) const { return pages_.at(index); }
  QString identifier(int index) const;
  QTabBar* tabBar() const { return bar_; }
  // Places the view and sizes its pages at once (also while hidden).
  void setFrame(const QRect& frame);
  QSize pageSize() const;

 signals:
  void didSelectTab(int index);

 private:
  QTabBar* bar_;
  std::vector<QWidget*> pages_;
};

}  // namespace vex::settings
