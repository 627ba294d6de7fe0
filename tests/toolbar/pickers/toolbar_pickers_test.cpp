// The pickers as the toolbar opens them: real windows and views, clicks sent
// as mouse events at the cells' places. The fixture stands in for the
// capture: it records each command and tells the toolbar the chosen value,
// which the checks then read there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <functional>
#include <variant>
#include <vector>

#include "annotation/render/text_fonts.h"
#include "app/text/localized_text.h"
#include "platform/backend/display_backend.h"
#include "platform/screen/coordinate_spaces.h"
#include "platform/temporary_home.h"
#include "platform/data/user_defaults.h"
#include "support/qt_app_fixture.h"
#include "toolbar/stickers/builtin_sticker_drawings.h"
#include "toolbar/pickers/color_palette_window.h"
#include "toolbar/pickers/font_name_face.h"
#include "toolbar/pickers/font_picker_window.h"
#include "toolbar/pickers/picker_escape.h"
#include "toolbar/pickers/sticker_picker_window.h"
#include "toolbar/stickers/sticker_store.h"
#include "toolbar/toolbar_tip_window.h"
#include "toolbar/toolbar_window.h"
#include "toolbar/pickers/variant_picker_view.h"
#include "support/slowness.h"

namespace vex::toolbar {
namespace {

// Actions by the names the toolbar's table gives them.
ToolbarActionId named(std::string_view name) {
  const auto command = toolbarCommandNamed(name);
  return command ? command->action : ToolbarActionId::None;
}

bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > vex::test::scaledDeadline(milliseconds)) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

void click(QWidget* widget, QPointF at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void hover(QWidget* widget, QPointF at) {
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

class ToolbarPickersTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ensureApplication();
    platform::UserDefaults::resetStandard();
    app::setUiLanguageIsEnglish(false);
    toolbar_ = std::make_unique<ToolbarWindow>(QPointF(1200, 700));
    toolbar_->onAction = [this](ToolbarCommand command) {
      actions_.push_back(QString::fromStdString(toolbarCommandName(command)));
    };
    toolbar_->onPickerCommand = [this](const PickerCommand& command) { apply(command); };
  }
  // What the capture does with a picker's command, as far as the toolbar shows it.
  void apply(const PickerCommand& command) {
    if (const ToolbarActionId action = pickerCommandAction(command); action != ToolbarActionId::None)
      actions_.push_back(QString::fromStdString(toolbarCommandName({action})));
    if (const auto* c = std::get_if<AnnotationColorPicked>(&command)) tools_.annotationColor = c->argb;
    if (const auto* c = std::get_if<MosaicColorsPicked>(&command)) tools_.mosaicColorMask = c->mask;
    if (const auto* c = std::get_if<WhiteboardBackgroundPicked>(&command)) capture_.whiteboardBackgroundColor = c->argb;
    if (const auto* c = std::get_if<TextStylePicked>(&command)) {
      tools_.textFontFamily = c->family;
      tools_.textBold = c->bold;
      tools_.textItalic = c->italic;
    }
    if (const auto* c = std::get_if<StickerPicked>(&command)) {
      capture_.markedStickerIndex = c->index;
      stickerPicture_ = c->picture;
    }
    if (const auto* c = std::get_if<StickerShown>(&command)) {
      capture_.markedStickerIndex = c->index;
      if (c->picture) stickerPicture_ = *c->picture;
    }
    toolbar_->showToolState(tools_, capture_);
  }
  void TearDown() override {
    toolbar_.reset();
    app::setUiLanguageIsEnglish(false);
    platform::UserDefaults::resetStandard();
  }
  // The capture highlights another action and tells the toolbar.
  void showAction(ToolbarActionId action) {
    tools_.activeAction = action;
    toolbar_->showToolState(tools_, capture_);
  }
  VexmoraColorPaletteView* palette() {
    EXPECT_NE(toolbar_->colorPaletteWindow(), nullptr);
    return toolbar_->colorPaletteWindow()->paletteView();
  }

  test::TemporaryHome home_;
  std::unique_ptr<ToolbarWindow> toolbar_;
  std::vector<QString> actions_;
  annotation::ToolState tools_;  // the capture's tool state, as far as the pickers change it
  ToolbarCaptureView capture_;   // the rest of what it shows of the capture
  QImage stickerPicture_;        // the picture the capture was given last
};

TEST_F(ToolbarPickersTest, PaletteClicksStoreTheColourThenSendOneIdentifier) {
  showAction(named("arrow"));
  toolbar_->setColorPaletteVisible(true);
  VexmoraColorPaletteWindow* window = toolbar_->colorPaletteWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(228, 34));
  // Kept out of the window manager's hands, as the display backend does it.
  const Qt::WindowFlags unmanaged = platform::displayBackend().unmanagedWindowFlags();
  EXPECT_EQ(window->windowFlags() & unmanaged, unmanaged);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);

  click(palette(), {6 + 24 * 3 + 12, 17});
  EXPECT_EQ(toolbar_->annotationColor(), 0xFFFFCC00u);
  EXPECT_EQ(actions_, std::vector<QString>{QStringLiteral("annotation-color-changed")}) << "sent once, within the click";

  // Expanding shows the grid and re-places the panel 6 pt under the toolbar.
  click(palette(), {18, 17});
  EXPECT_TRUE(palette()->expanded());
  EXPECT_EQ(toolbar_->colorSectionHeight(), 116);
  EXPECT_EQ(window->size(), QSize(228, 116));
  EXPECT_DOUBLE_EQ(window->screenFrame().y() + window->screenFrame().height(), toolbar_->screenFrame().y() - 6);
  actions_.clear();
  click(palette(), {6 + 18 * 4 + 8, 116 - 5 - 18 - 8});  // column 4, level 2
  EXPECT_EQ(toolbar_->annotationColor(), 0xFF18B418u);
  click(palette(), {6 + 16 + 1, 116 - 5 - 8});  // the gap after column 0
  EXPECT_EQ(toolbar_->annotationColor(), 0xFF18B418u);
  EXPECT_EQ(actions_.size(), 1u);

  // Withdrawing the palette collapses it; it opens collapsed next time.
  toolbar_->setColorPaletteVisible(false);
  EXPECT_FALSE(window->isVisible());
  toolbar_->setColorPaletteVisible(true);
  EXPECT_EQ(window->size(), QSize(228, 34));

  actions_.clear();
  click(palette(), {6 + 24 * 8 + 12, 17});
  EXPECT_EQ(actions_, std::vector<QString>{QStringLiteral("annotation-color-eyedropper")});
}

TEST_F(ToolbarPickersTest, MosaicMaskAndWhiteboardModes) {
  showAction(named("mosaic"));
  tools_.mosaicPattern = 2;
  tools_.mosaicColorMask = 0b10;
  toolbar_->showToolState(tools_, capture_);
  toolbar_->setColorPaletteVisible(true);
  click(palette(), {6 + 24 + 12, 17});  // the only chosen colour stays
  EXPECT_EQ(toolbar_->mosaicColorMask(), 0b10u);
  EXPECT_TRUE(actions_.empty());
  click(palette(), {6 + 24 * 8 + 12, 17});
  EXPECT_EQ(toolbar_->mosaicColorMask(), 0b100000010u);
  EXPECT_EQ(actions_, std::vector<QString>{QStringLiteral("mosaic-colors-changed")});

  actions_.clear();
  capture_.whiteboardBackgroundColor = 0xFF000000u;
  toolbar_->showToolState(tools_, capture_);
  toolbar_->setWhiteboardControlsVisible(true);
  toolbar_->toggleWhiteboardBackgroundPalette();
  EXPECT_EQ(toolbar_->colorPaletteWindow()->size(), QSize(60, 34));
  click(palette(), {80, 17});
  EXPECT_TRUE(actions_.empty()) << "only the two swatches act";
  click(palette(), {40, 17});
  EXPECT_EQ(toolbar_->whiteboardBackgroundColor(), 0xFFFFFFFFu);
  EXPECT_EQ(actions_, std::vector<QString>{QStringLiteral("whiteboard-background-color-changed")});
}

TEST_F(ToolbarPickersTest, TextRowAndFontPicker) {
  const auto systemFamilies = VexmoraFontPickerView::availableFamilies();
  VexmoraFontPickerView::availableFamilies() = [] {
    std::vector<std::string> names;
    for (int i = 0; i < 14; ++i) names.push_back("Family " + std::to_string(i));
    return names;
  };
  showAction(named("text"));
  toolbar_->setColorPaletteVisible(true);
  EXPECT_EQ(toolbar_->colorPaletteWindow()->size(), QSize(228, 72));
  click(palette(), {20, 50});
  EXPECT_TRUE(toolbar_->textBold());
  EXPECT_EQ(actions_, std::vector<QString>{QStringLiteral("text-style-changed")});

  actions_.clear();
  click(palette(), {100, 50});  // the font field opens the list, sends nothing
  EXPECT_TRUE(toolbar_->isFontPickerVisible());
  EXPECT_TRUE(actions_.empty());
  VexmoraFontPickerWindow* fonts = toolbar_->fontPickerWindow();
  const QRectF paletteFrame = toolbar_->colorPaletteWindow()->screenFrame();
  EXPECT_EQ(fonts->screenFrame(), QRectF(paletteFrame.x() + 72, paletteFrame.y() - 144, 150, 140));
  ASSERT_EQ(fonts->pickerView()->list().families.size(), 10u);
  EXPECT_EQ(fonts->pickerView()->list().families[0], "");

  // Wheel down until the end comes into view: the next batch arrives.
  for (int i = 0; i < 6; ++i) {
    QWheelEvent wheel(QPointF(50, 50), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(fonts->pickerView(), &wheel);
  }
  EXPECT_EQ(fonts->pickerView()->list().families.size(), 15u);
  EXPECT_TRUE(fonts->pickerView()->list().exhausted);

  click(fonts->pickerView(), {50, 28 * 2 + 10});
  const int64_t chosen = fonts->pickerView()->list().scrollOffset + 2;
  EXPECT_EQ(toolbar_->textFontFamily().toStdString(), fonts->pickerView()->list().families[size_t(chosen)]);
  EXPECT_FALSE(toolbar_->isFontPickerVisible());
  EXPECT_EQ(actions_, std::vector<QString>{QStringLiteral("text-style-changed")});

  // Switching tools closes the list.
  toolbar_->setFontPickerVisible(true);
  showAction(named("arrow"));
  EXPECT_FALSE(fonts->isVisible());
  VexmoraFontPickerView::availableFamilies() = systemFamilies;
}

TEST_F(ToolbarPickersTest, FontListComesFromTheInstalledFamilies) {
  tools_.textFontFamily = QStringLiteral("No Such Family");
  toolbar_->showToolState(tools_, capture_);
  showAction(named("text"));
  toolbar_->setColorPaletteVisible(true);
  toolbar_->setFontPickerVisible(true);
  const FontPickerList& list = toolbar_->fontPickerWindow()->pickerView()->list();
  ASSERT_GE(list.families.size(), 3u) << "the test machine has fonts installed";
  EXPECT_EQ(list.families[0], "");
  EXPECT_EQ(list.families[1], "No Such Family") << "the current family comes second, installed or not";
  for (size_t i = 2; i < list.families.size(); ++i)
    EXPECT_TRUE(QFontDatabase::hasFamily(QString::fromStdString(list.families[i]))) << list.families[i];
}

// Each family is named in its own face where that face writes the letters of
// the name; a dingbat or symbol face (whose letters are pictures), a family
// the system lacks and the system default are named in the UI font.
TEST_F(ToolbarPickersTest, FontNamesAreDrawnInAFaceThatWritesThem) {
  const struct {
    const char* family;
    bool installed;
    bool ownFace;
  } rows[] = {
      {"DejaVu Serif", true, true},        {"Noto Serif CJK SC", true, true},    {"D050000L", true, false},
      {"Standard Symbols PS", true, false}, {"No Such Family", false, false},      {"", false, false},
  };
  const QFont ui = annotation::systemFont(13, false);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.family);
    const QString family = QString::fromUtf8(row.family);
    if (row.installed) {
      ASSERT_TRUE(QFontDatabase::hasFamily(family)) << "not installed (scripts/packages/base.txt)";
    }
    const QFont font = fontForFamilyName(family, 13);
    if (row.ownFace) {
      EXPECT_EQ(font.family(), family);
      EXPECT_TRUE(faceWritesItsName(font, family));
    } else {
      EXPECT_EQ(font, ui);
    }
  }
}

TEST_F(ToolbarPickersTest, VariantStripSendsIdentifiersAndShowsTips) {
  showAction(named("frame"));
  toolbar_->setColorPaletteVisible(true);
  toolbar_->setVariantPickerVisible(true);
  VexmoraVariantPickerView* strip = toolbar_->colorPaletteWindow()->variantView();
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->geometry(), QRect(6, 34, 216, 34));
  EXPECT_EQ(toolbar_->colorPaletteWindow()->size(), QSize(228, 68));

  click(strip, {3 + 24 * 3 + 9, 8 + 9});
  click(strip, {3 + 24 * 5 + 9, 8 + 9});
  click(strip, {3 + 18 + 2, 8 + 9});  // a gap
  EXPECT_EQ(actions_, (std::vector<QString>{QStringLiteral("ellipse-style-1"), QStringLiteral("spotlight-shape-1")}));

  app::setUiLanguageIsEnglish(true);
  showAction(named("shell"));
  toolbar_->setVariantPickerVisible(true);
  EXPECT_EQ(strip->height(), 58);
  EXPECT_EQ(strip->tipTextForItemIndex(0), app::localizedText(QStringLiteral("无壳")));
  EXPECT_NE(strip->tipTextForItemIndex(0), QStringLiteral("无壳"));
  EXPECT_EQ(strip->tipTextForItemIndex(17), QStringLiteral("Rounded Card"));
  EXPECT_EQ(strip->tipTextForItemIndex(1), QStringLiteral("Mac Window Frame")) << "every tip in the UI language";
  hover(strip, {3 + 24 + 9, 8 + 9});
  EXPECT_EQ(strip->tipItemIndex(), 1);
  hover(strip, {3 + 24 * 2 + 9, 8 + 9});  // another cell restarts the delay
  EXPECT_EQ(strip->tipItemIndex(), 2);
  EXPECT_TRUE(strip->tipTimerActive());
  ASSERT_TRUE(waitFor([&] { return strip->tipWindow() && strip->tipWindow()->isVisible(); }));
  EXPECT_EQ(strip->tipWindow()->text(), QStringLiteral("Mac Window Frame"));
  hover(strip, {3 + 18 + 2, 8 + 9});
  EXPECT_FALSE(strip->tipWindow()->isVisible());
  EXPECT_EQ(strip->tipItemIndex(), -1);
}

TEST_F(ToolbarPickersTest, PanelsOpenAboveAToolbarAtTheBottomAndFollowIt) {
  const QRectF visible = visibleScreenFrameOf(toolbar_.get());
  toolbar_->setScreenFrame(QRectF(visible.x() + 300, visible.y() + 20, 684, 36));
  showAction(named("arrow"));
  toolbar_->setColorPaletteVisible(true);
  EXPECT_DOUBLE_EQ(toolbar_->colorPaletteWindow()->screenFrame().y(), visible.y() + 20 + 36 + 6);
  toolbar_->setStickerPickerVisible(true);
  EXPECT_DOUBLE_EQ(toolbar_->stickerPickerWindow()->screenFrame().y(), visible.y() + 20 + 36 + 6);

  toolbar_->setScreenFrame(QRectF(visible.x() + 300, visible.y() + 500, 684, 36));
  EXPECT_DOUBLE_EQ(toolbar_->colorPaletteWindow()->screenFrame().y(), visible.y() + 500 - 34 - 6);
  toolbar_->orderOut();
  EXPECT_FALSE(toolbar_->colorPaletteWindow()->isVisible());
  EXPECT_FALSE(toolbar_->stickerPickerWindow()->isVisible());
}

TEST_F(ToolbarPickersTest, BuiltInStickersAreTwentyNineDistinctPictures) {
  const QStringList paths = builtInStickerPaths();
  ASSERT_EQ(paths.size(), 29);
  QSet<QByteArray> hashes;
  for (int n = 1; n <= 29; ++n) {
    EXPECT_EQ(paths[n - 1], QStringLiteral(":/stickers/sticker-%1.png").arg(n, 2, 10, QLatin1Char('0')));
    const QImage image = loadStickerImage(paths[n - 1]);
    ASSERT_EQ(image.size(), QSize(256, 256)) << n;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "transparent corner " << n;
    hashes.insert(QCryptographicHash::hash(
        QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Sha256));
    // The compiled-in file is the drawing, in this order.
    EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), drawBuiltInSticker(n)) << n;
  }
  EXPECT_EQ(hashes.size(), 29);
}

TEST_F(ToolbarPickersTest, StickerPickerSelectsQueuesAndReloadsWithTheStore) {
  QImage userPicture(64, 64, QImage::Format_RGB32);
  userPicture.fill(Qt::green);
  const QString source = QString::fromStdString(home_.root()) + QStringLiteral("/mine.png");
  ASSERT_TRUE(userPicture.save(source));

  showAction(named("sticker"));
  toolbar_->setStickerPickerVisible(true);
  VexmoraStickerPickerWindow* window = toolbar_->stickerPickerWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(176, 136));
  VexmoraStickerPickerView* view = window->pickerView();
  EXPECT_EQ(view->assetPaths().size(), 29);
  EXPECT_FALSE(stickerPicture_.isNull()) << "the selected sticker's picture is ready";

  // Importing while open appends the sticker without closing the panel.
  const auto imported = VexmoraStickerStore::importImageAtURL(QUrl::fromLocalFile(source));
  ASSERT_TRUE(imported);
  EXPECT_EQ(view->assetPaths().size(), 30);
  EXPECT_EQ(view->assetPaths().last(), imported->toLocalFile());
  EXPECT_TRUE(window->isVisible());

  // Scroll to the end (line deltas: 16 pt a notch), then press the last sticker.
  QWheelEvent wheel(QPointF(50, 60), QPointF(), QPoint(), QPoint(0, -120 * 10), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  EXPECT_EQ(view->scrollOffset(), 96);
  const QRectF last(12 + 32 * 4, 40 + 32 * 5 - 96, 24, 24);  // index 29: row 5, column 4
  EXPECT_EQ(view->itemAtPoint(last.center()), 29);
  click(view, last.center());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(actions_.empty()) << "queued for a later turn";
  ASSERT_TRUE(waitFor([&] { return !actions_.empty(); }));
  EXPECT_EQ(actions_, std::vector<QString>{QStringLiteral("sticker-selected")});
  EXPECT_EQ(toolbar_->selectedStickerIndex(), 29);
  EXPECT_EQ(stickerPicture_.pixelColor(128, 128), QColor(Qt::green));

  // Deleting the selected user sticker falls back to the last one there is.
  toolbar_->setStickerPickerVisible(true);
  ASSERT_TRUE(VexmoraStickerStore::deleteStickerAtURL(*imported));
  EXPECT_EQ(view->assetPaths().size(), 29);
  EXPECT_EQ(toolbar_->selectedStickerIndex(), 28);
  EXPECT_EQ(view->scrollOffset(), 96);

  // An unreadable file: no thumbnail (remembered until the next reload), a press beeps and keeps the selection.
  const QString broken = VexmoraStickerStore::stickerStoreDirectory(false).value() + QStringLiteral("/9999999999999-x.png");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();
  view->reloadStickers();
  ASSERT_EQ(view->assetPaths().size(), 30);
  EXPECT_TRUE(view->thumbnailForIndex(29).isNull());
  EXPECT_FALSE(view->thumbnailForIndex(0).isNull());
  EXPECT_EQ(view->thumbnailCount(), 1);
  view->pressSticker(29);
  EXPECT_EQ(toolbar_->selectedStickerIndex(), 28);
  EXPECT_TRUE(window->isVisible());
}

// Esc closes the innermost picker open, one a press, and leaves the tool and
// what stays of the palette on screen; with nothing open it closes nothing.
TEST_F(ToolbarPickersTest, EscClosesTheInnermostOpenPickerOneAPress) {
  const auto paletteSize = [&]() -> QSize {
    const VexmoraColorPaletteWindow* w = toolbar_->colorPaletteWindow();
    return w && w->isVisible() ? w->size() : QSize();
  };
  const auto stickersShown = [&] {
    return toolbar_->stickerPickerWindow() && toolbar_->stickerPickerWindow()->isVisible();
  };
  struct Press {
    PickerClosedByEscape closes;
    QSize paletteAfter;  // empty: the palette is off the screen
    bool fontListAfter;
  };
  struct Walk {
    const char* action;
    bool colourRow, grid, strip, fontList, stickers;
    std::vector<Press> presses;
    // The whiteboard's background swatches opened by their button last.
    bool whiteboardBackground = false;
  };
  const Walk walks[] = {
      // The text tool, its grid grown and the font list open under it.
      {"text", true, true, false, true, false,
       {{PickerClosedByEscape::FontList, {228, 154}, false},
        {PickerClosedByEscape::ColourGrid, {228, 72}, false},
        {PickerClosedByEscape::None, {228, 72}, false}}},
      // The brush: the grid only.
      {"brush", true, true, false, false, false,
       {{PickerClosedByEscape::ColourGrid, {228, 34}, false}, {PickerClosedByEscape::None, {228, 34}, false}}},
      // The frame tool: the grid, then its six variants (one row of 34).
      {"frame", true, true, true, false, false,
       {{PickerClosedByEscape::ColourGrid, {228, 68}, false},
        {PickerClosedByEscape::VariantStrip, {228, 34}, false},
        {PickerClosedByEscape::None, {228, 34}, false}}},
      // The device frames: a strip and no colours, so the panel goes with it.
      {"shell", false, false, true, false, false,
       {{PickerClosedByEscape::VariantStrip, {}, false}, {PickerClosedByEscape::None, {}, false}}},
      // The sticker grid.
      {"sticker", false, false, false, false, true,
       {{PickerClosedByEscape::StickerGrid, {}, false}, {PickerClosedByEscape::None, {}, false}}},
      // The whiteboard's two background swatches over the brush's palette:
      // they go, and the palette with them, as a second press of their button.
      {"brush", true, false, false, false, false,
       {{PickerClosedByEscape::WhiteboardBackground, {}, false}, {PickerClosedByEscape::None, {}, false}},
       true},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.action);
    showAction(ToolbarActionId::None);
    showAction(named(walk.action));
    toolbar_->setColorPaletteVisible(walk.colourRow);
    toolbar_->setVariantPickerVisible(walk.strip);
    if (walk.grid) toolbar_->colorPaletteWindow()->setExpanded(true);
    toolbar_->setFontPickerVisible(walk.fontList);
    toolbar_->setStickerPickerVisible(walk.stickers);
    if (walk.whiteboardBackground) {
      toolbar_->setWhiteboardControlsVisible(true);
      toolbar_->toggleWhiteboardBackgroundPalette();
      ASSERT_EQ(paletteSize(), QSize(60, 34));
    }
    ASSERT_EQ(toolbar_->isFontPickerVisible(), walk.fontList);
    ASSERT_EQ(stickersShown(), walk.stickers);
    for (size_t i = 0; i < walk.presses.size(); ++i) {
      SCOPED_TRACE("Esc " + std::to_string(i + 1));
      const Press& press = walk.presses[i];
      EXPECT_EQ(pickerClosedByEscape(toolbar_->openPickers()), press.closes);
      EXPECT_EQ(toolbar_->closeInnermostPicker(), press.closes != PickerClosedByEscape::None);
      EXPECT_EQ(paletteSize(), press.paletteAfter);
      EXPECT_EQ(toolbar_->isFontPickerVisible(), press.fontListAfter);
      EXPECT_FALSE(stickersShown());
      EXPECT_EQ(toolbar_->activeAction(), named(walk.action)) << "the tool stays";
    }
  }
  EXPECT_TRUE(actions_.empty()) << "closing a picker chooses nothing";
}

// A dialog or a screen grab takes the toolbar off the screen with its open
// pickers; they come back with it as they were, and a picker closed in the
// meantime (a sticker chosen) stays closed.
TEST_F(ToolbarPickersTest, PickersHiddenWithTheToolbarComeBackWithIt) {
  toolbar_->orderFront();
  showAction(named("text"));
  toolbar_->setColorPaletteVisible(true);
  toolbar_->colorPaletteWindow()->setExpanded(true);
  toolbar_->setFontPickerVisible(true);
  // Hidden twice, as the save dialog's path does, then shown.
  toolbar_->orderOut();
  toolbar_->orderOut();
  EXPECT_FALSE(toolbar_->colorPaletteWindow()->isVisible());
  EXPECT_FALSE(toolbar_->isFontPickerVisible());
  toolbar_->orderFront();
  EXPECT_TRUE(toolbar_->isVisible());
  EXPECT_TRUE(toolbar_->colorPaletteWindow()->isVisible());
  EXPECT_EQ(toolbar_->colorPaletteWindow()->size(), QSize(228, 154)) << "the grid still grown";
  EXPECT_TRUE(toolbar_->isFontPickerVisible());

  // The sticker tool, as the dispatch turns it on: no colours, its grid.
  showAction(named("sticker"));
  toolbar_->setColorPaletteVisible(false);
  toolbar_->setStickerPickerVisible(true);
  VexmoraStickerPickerWindow* stickers = toolbar_->stickerPickerWindow();
  toolbar_->orderOut();
  toolbar_->orderFront();
  EXPECT_TRUE(stickers->isVisible());
  EXPECT_FALSE(toolbar_->colorPaletteWindow()->isVisible()) << "the sticker tool has no palette";

  // Chosen: closed, and a later hide and show leave it closed.
  stickers->pickerView()->pressSticker(1);
  EXPECT_FALSE(stickers->isVisible());
  toolbar_->orderOut();
  toolbar_->orderFront();
  EXPECT_FALSE(stickers->isVisible());
  // Nothing was open at the last hide: nothing comes back at the next show.
  showAction(named("brush"));
  toolbar_->setColorPaletteVisible(true);
  toolbar_->setColorPaletteVisible(false);
  toolbar_->orderOut();
  toolbar_->orderFront();
  EXPECT_FALSE(toolbar_->colorPaletteWindow()->isVisible());
}

}  // namespace
}  // namespace vex::toolbar
