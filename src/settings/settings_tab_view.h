#pragma once
// A tab view with a fixed layout: a row of tabs sharing the row's width
// evenly from the top left, and one page per tab below them filling the rest.
// Pages keep fixed positions for their controls, so a control is always at
// the same place in the window. A row too narrow for its widest title asks
// its window for room (requiredRowWidth); where the screen cannot give it,
// each tab takes its own title's width, and a row narrower than all of them
// scrolls: titles are never cut. A view made with scrolling pages shows each
// page in a scroll area: a page larger than the room below the tabs keeps its
// size and scrolls, never squeezed or cut.

#include <QTabBar>
#include <QWidget>

class QScrollArea;

#include <vector>

namespace vex::settings {

// Tabs of the widths the view gives (all alike where the row has room).
class EvenTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit EvenTabBar(QWidget* parent = nullptr);
  void setTabWidths(const std::vector<int>& widths);
  // The width each title needs with the style's padding.
  std::vector<int> titleWidths() const;
  // The width the widest title needs with the style's padding.
  int widestTitleWidth() const;

 protected:
  QSize tabSizeHint(int index) const override;
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

 private:
  std::vector<int> tabWidths_;
};

class SettingsTabView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTabBarHeight = 28;
  // The design's tab width, kept where every title fits in it.
  static constexpr int kTabWidth = 76;
  enum class Pages { Fixed, Scrolling };
  explicit SettingsTabView(QWidget* parent = nullptr, Pages pages = Pages::Fixed);

  // identifier: the untranslated title.
  QWidget* addTab(const QString& title, const QString& identifier);
  int count() const { return bar_->count(); }
  int currentIndex() const { return bar_->currentIndex(); }
  void setCurrentIndex(int index);
  QWidget* page(int index) const { return pages_.at(index); }
  QString identifier(int index) const;
  QTabBar* tabBar() const { return bar_; }
  // Places the view and sizes its pages at once (also while hidden). With
  // scrolling pages every page is at least `leastPageSize` (its width the one
  // the page was laid out at, when given): a page larger than the room below
  // the tabs scrolls.
  void setFrame(const QRect& frame, QSize leastPageSize = QSize());
  QSize pageSize() const;
  // The room a page's vertical scroll bar takes (0 for fixed pages).
  int scrollBarWidth() const;
  // The scroll area showing a page (null for fixed pages).
  QScrollArea* pageScrollArea(int index) const;
  // The narrowest row in which every tab shows its whole title.
  int requiredRowWidth() const;

 signals:
  void didSelectTab(int index);

 private:
  void showOnlyPage(int index);

  EvenTabBar* bar_;
  Pages kind_;
  std::vector<QWidget*> pages_;
  // With scrolling pages: each page's scroll area, in the pages' order.
  std::vector<QScrollArea*> scrollAreas_;
};

}  // namespace vex::settings
