/*
 * Draws the font list and turns a click into a text style command. The window places the view by
 * the toolbar's anchor and loads the first batch when the list is empty; wheel events then scroll
 * it and fetch more. The current family is read from the toolbar each time it is needed, so the
 * view keeps no copy of the choice.
 */
#include "toolbar/pickers/font_picker_window.h"

#include "app/text/localized_text.h"
#include "app/text/text_fit_report.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "annotation/render/text_fonts.h"
#include "toolbar/pickers/font_name_face.h"
#include "toolbar/pickers/sticker_picker_layout.h"
#include "toolbar/toolbar_window.h"

namespace vex::toolbar {

VexmoraFontPickerView::VexmoraFontPickerView(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
}

// Returns a reference to one function-local static, so assigning to it replaces the source for
// every view. The default asks the font database again on each call.
std::function<std::vector<std::string>()>& VexmoraFontPickerView::availableFamilies() {
  static std::function<std::vector<std::string>()> source = [] {
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families()) names.push_back(family.toStdString());
    return names;
  };
  return source;
}

std::string VexmoraFontPickerView::currentFamily() const {
  return toolbar_ ? toolbar_->textFontFamily().toStdString() : std::string();
}

void VexmoraFontPickerView::loadNextBatch() {
  // Tested here too, so that an exhausted list does not enumerate the installed families for
  // nothing.
  if (list_.exhausted) return;
  list_.loadNextBatch(availableFamilies()(), currentFamily());
}

void VexmoraFontPickerView::chooseIndex(int64_t index) {
  if (index < 0 || index >= int64_t(list_.families.size()) || !toolbar_) return;
  QPointer<ToolbarWindow> toolbar = toolbar_;
  // The command replaces the whole style, so bold and italic are carried over from the toolbar
  // along with the new family. The style is built before the picker closes, and the QPointer is
  // tested again afterwards, so a toolbar destroyed by then gets no command.
  const TextStylePicked style{QString::fromStdString(list_.families[size_t(index)]), toolbar->textBold(),
                              toolbar->textItalic()};
  toolbar->setFontPickerVisible(false);
  if (toolbar) toolbar->sendPickerCommand(style);
}

// Accepted so that the press does not go on to the parent widget; the choice is made on release.
void VexmoraFontPickerView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void VexmoraFontPickerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) chooseIndex(indexAtPoint(event->position()));
}

void VexmoraFontPickerView::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  const double delta = pixels.y() != 0 ? pixels.y() : event->angleDelta().y();
  // The list moves one row per event whatever the size of the delta, so only its sign counts. Zero
  // must be kept out, because the list would take it as one row up.
  if (delta != 0) {
    list_.scroll(delta, availableFamilies()(), currentFamily());
    update();
  }
  event->accept();
}

void VexmoraFontPickerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath background;
  background.addRoundedRect(QRectF(rect()), 8, 8);
  p.fillPath(background, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.8f));
  const std::string current = currentFamily();
  for (int k = 0; k < kFontPickerRows; ++k) {
    const int64_t index = list_.scrollOffset + k;
    if (index >= int64_t(list_.families.size())) break;
    const double top = kFontPickerRowHeight * k, bottom = top + kFontPickerRowHeight;
    const std::string& family = list_.families[size_t(index)];
    if (list_.isCurrent(index, current)) {
      QPainterPath mark;
      mark.addRoundedRect(QRectF(4, bottom - 26, 142, 24), 4, 4);
      p.fillPath(mark, QColor::fromRgbF(0.12f, 0.42f, 0.95f));
    }
    QFont font = fontForFamilyName(QString::fromStdString(family), 13);
    // The font is adapted to the device before it is measured, so the label is shortened with the
    // same font that draws it.
    font = annotation::fontForDevice(font, this);
    p.setFont(font);
    p.setPen(Qt::white);
    const QString label = family.empty() ? app::localizedText(QStringLiteral("系统默认")) : QString::fromStdString(family);
    const QRectF box(10, bottom - 26, 130, 20);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(label, Qt::ElideRight, box.width()));
    // Our own first row is shown whole; a family's long name may be shortened.
    if (family.empty()) app::reportDrawnText(QStringLiteral("font-list"), font, box, Qt::AlignLeft | Qt::AlignVCenter, label);
  }
}

VexmoraFontPickerWindow::VexmoraFontPickerWindow() : PickerWindow(3) {
  resize(int(kFontPickerWidth), int(kFontPickerHeight));
  pickerView_ = new VexmoraFontPickerView(this);
  pickerView_->setGeometry(0, 0, int(kFontPickerWidth), int(kFontPickerHeight));
}

void VexmoraFontPickerWindow::showForToolbar(ToolbarWindow* toolbar) {
  ownerToolbar_ = toolbar;
  pickerView_->setToolbar(toolbar);
  if (!toolbar) return;
  // The view needs its toolbar before this first load, which puts the current family second. The
  // entries and scroll offset are kept between showings.
  if (pickerView_->list().families.empty()) pickerView_->loadNextBatch();
  pickerView_->update();
  setScreenFrame(fontPickerScreenFrame(toolbar->fontPickerAnchorFrame(), visibleScreenFrameOf(toolbar)));
  orderFrontRegardless();
}

}  // namespace vex::toolbar
