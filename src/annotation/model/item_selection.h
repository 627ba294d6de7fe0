#pragma once
// Which item of the list is picked: none, or one text-like item (text, badge,
// sticker), arrow, polyline or frame-family item, by its place in the list.
// One case picks two: an arrow just drawn stays picked while its caption, a
// text, is picked for typing. The value changes only through the operations
// below, so no two kinds can be left picked by a forgotten clear.

#include <QtGlobal>

#include "annotation/model/annotation_item.h"

namespace vex::annotation {

enum class SelectedItem { None, Text, Arrow, Line, Frame };

class ItemSelection {
 public:
  SelectedItem kind() const { return kind_; }
  bool empty() const { return kind_ == SelectedItem::None; }

  // The picked item's place if it is of this kind, kNoIndex otherwise.
  qint64 text() const { return kind_ == SelectedItem::Text ? index_ : caption_; }
  qint64 arrow() const { return of(SelectedItem::Arrow); }
  qint64 line() const { return of(SelectedItem::Line); }
  qint64 frame() const { return of(SelectedItem::Frame); }

  // Picks one item and lets go of whatever was picked; kNoIndex (or a
  // negative index) picks nothing.
  void select(SelectedItem kind, qint64 index) {
    caption_ = kNoIndex;
    if (kind == SelectedItem::None || isNone(index)) {
      clear();
      return;
    }
    kind_ = kind;
    index_ = index;
  }

  // Picks a text-like item. A picked arrow stays picked beside it: that text
  // is the arrow's caption. kNoIndex lets go of the text only.
  void selectText(qint64 index) {
    if (isNone(index)) {
      clear(SelectedItem::Text);
    } else if (kind_ == SelectedItem::Arrow) {
      caption_ = index;
    } else {
      select(SelectedItem::Text, index);
    }
  }

  void clear() {
    kind_ = SelectedItem::None;
    index_ = kNoIndex;
    caption_ = kNoIndex;
  }

  // Lets go of the item of this kind if one is picked; the rest stays.
  void clear(SelectedItem kind) {
    if (kind == SelectedItem::Text) {
      if (kind_ == SelectedItem::Text) clear();
      caption_ = kNoIndex;
    } else if (kind_ == kind) {
      const qint64 caption = caption_;
      clear();
      select(SelectedItem::Text, caption);
    }
  }

  // Keeps the item of this kind picked, if it is, and lets go of the rest.
  void keepOnly(SelectedItem kind) {
    const qint64 kept = kind == SelectedItem::Text ? text() : of(kind);
    select(kind, kept);
  }

  bool operator==(const ItemSelection&) const = default;

 private:
  static bool isNone(qint64 index) { return index < 0 || index == kNoIndex; }
  qint64 of(SelectedItem kind) const { return kind_ == kind ? index_ : kNoIndex; }

  SelectedItem kind_ = SelectedItem::None;
  qint64 index_ = kNoIndex;
  qint64 caption_ = kNoIndex;  // the picked arrow's caption, while kind_ is Arrow
};

}  // namespace vex::annotation
