// The history dock over a real store in a temporary folder (offscreen
// windows): paging and the panel's width, the search over attached texts,
// deleting the last card of the last page, a store change seen on reload,
// and pinning a card (a new pin, or the existing pin brought forward).

#include "history/capture_history.h"
#include "history/dock/history_dock.h"
#include "history/dock/history_dock_layout.h"
#include "history/history_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>
#include <QWidget>

namespace {

using namespace vex::history;
using namespace vex::history::testing;

class HistoryDockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<VexmoraCaptureHistory>();
    dock_ = std::make_unique<VexmoraHistoryDock>(*store_);
    capacity_ = dock::dockCapacity(QGuiApplication::primaryScreen()->availableGeometry().width());
  }
  void TearDown() override {
    dock_->shutdown();
    // Listings and thumbnails still being made read the store: let them end first.
    QThreadPool::globalInstance()->waitForDone();
    store_->shutdown();
  }

  // `count` entries one second apart, oldest first; answers their identifiers newest first.
  QStringList addEntries(int count) {
    QStringList identifiers;
    const int64_t base = vex::capture::currentUnixMilliseconds() - 3600000;
    for (int i = 0; i < count; ++i) {
      auto artifact = artifactAt(base + i * 1000, flatImage(40, 30, QColor(i * 7 % 255, 80, 120)));
      identifiers.prepend(artifact->identifier());
      EXPECT_TRUE(spinUntil([&] { return store_->submitArtifact(artifact, QStringLiteral("截图")); }));
      store_->waitUntilIdle();
    }
    return identifiers;
  }

  int panelWidth() const { return dock_->dockPanel()->width(); }

  TemporaryHome home_;
  std::unique_ptr<VexmoraCaptureHistory> store_;
  std::unique_ptr<VexmoraHistoryDock> dock_;
  unsigned capacity_ = 0;
};

TEST_F(HistoryDockTest, EmptyHistoryShowsTheNarrowDockAndPagesNowhere) {
  dock_->show();
  ASSERT_TRUE(dock_->isVisible());
  EXPECT_EQ(panelWidth(), 180);
  dock_->changePage(1);
  EXPECT_EQ(dock_->page(), 0u);
  dock_->hide();
  EXPECT_FALSE(dock_->isVisible());
  EXPECT_EQ(dock_->capacity(), 0u);
}

TEST_F(HistoryDockTest, PagesShrinkTheDockAndDeletingTheLastCardGoesBack) {
  const int count = int(capacity_) + 1;
  addEntries(count);
  dock_->show();
  EXPECT_EQ(dock_->capacity(), capacity_);
  EXPECT_EQ(panelWidth(), int(dock::dockPanelWidth(capacity_)));
  const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(dock_->dockPanel()->geometry().bottom() + 1, visible.bottom() + 1 - 12);
  dock_->changePage(1);
  EXPECT_EQ(dock_->page(), 1u);
  EXPECT_EQ(panelWidth(), int(dock::dockPanelWidth(1)));
  dock_->changePage(1);  // no page after the last
  EXPECT_EQ(dock_->page(), 1u);
  dock_->deleteEntryAtIndex(0);
  EXPECT_EQ(dock_->page(), 0u);
  EXPECT_EQ(dock_->filteredCount(), qsizetype(capacity_));
  EXPECT_EQ(store_->entriesWithLimit(100).size(), qsizetype(capacity_));
}

TEST_F(HistoryDockTest, SearchFiltersByAttachedTextAndClosingItRestoresAll) {
  const QStringList ids = addEntries(3);
  ASSERT_TRUE(store_->attachSearchText(QStringLiteral("Quarterly REPORT"), ids[0]));
  ASSERT_TRUE(store_->attachSearchText(QStringLiteral("holiday photo"), ids[2]));
  store_->waitUntilIdle();
  dock_->show();
  dock_->showSearch();
  dock_->searchTextDidChange(QStringLiteral("report"));
  EXPECT_EQ(dock_->page(), 0u);
  ASSERT_TRUE(spinUntil([&] { return dock_->filteredCount() == 1; }));
  dock_->searchTextDidChange(QStringLiteral("nothing matches"));
  EXPECT_EQ(dock_->filteredCount(), 0);
  EXPECT_EQ(panelWidth(), 180);
  dock_->hideSearch();
  EXPECT_EQ(dock_->searchQuery(), QString());
  EXPECT_EQ(dock_->filteredCount(), 3);
}

TEST_F(HistoryDockTest, ReloadSeesTheStoresChanges) {
  addEntries(2);
  dock_->show();
  EXPECT_EQ(dock_->filteredCount(), 2);
  addEntries(1);
  // The kept listing is shown at once; the new one replaces it when taken.
  dock_->reloadIfVisible();
  EXPECT_TRUE(spinUntil([&] { return dock_->filteredCount() == 3 && dock_->listingIsCurrent(); }));
  // Closed and opened again without a change: no new listing is needed.
  dock_->hide();
  dock_->show();
  EXPECT_TRUE(dock_->listingIsCurrent());
  EXPECT_EQ(dock_->filteredCount(), 3);
}

TEST_F(HistoryDockTest, ClickingACardPinsItOrRaisesItsPin) {
  const QStringList ids = addEntries(2);
  QStringList pinned, raised;
  QStringList existing{ids[1]};
  dock_->hooks().activateExistingPin = [&](const QString& id) {
    if (!existing.contains(id)) return false;
    raised << id;
    return true;
  };
  dock_->hooks().pinArtifact = [&](const VexmoraCaptureHistory::ArtifactPointer& artifact,
                                    const std::optional<VexmoraCaptureHistory::Content>&, QScreen* screen) {
    EXPECT_NE(screen, nullptr);
    EXPECT_FALSE(artifact->image().isNull());
    pinned << artifact->identifier();
    return true;
  };
  dock_->show();
  dock_->pinEntryAtIndex(0);
  dock_->pinEntryAtIndex(1);
  dock_->pinEntryAtIndex(5);  // no such card
  EXPECT_EQ(pinned, QStringList{ids[0]});
  EXPECT_EQ(raised, QStringList{ids[1]});
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
