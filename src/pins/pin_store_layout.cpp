// Layout groups on the store: the model loaded from the records and the
// pins, stored back after every change, and the layout selection that
// Command-click, double-click and Command-G work on.
#include "pins/pin_store.h"

#include "app/text/localized_text.h"
#include "pins/model/layout_group_model.h"
#include "pins/pin_window.h"
#include "platform/data/property_list.h"

#include <QDateTime>

#include <unistd.h>

namespace vex::pins {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }
QString text(const std::string& bytes) {
  // Decoding replaces bad bytes with a substitute character, so encoding the result again gives
  // different bytes. That comparison is how bad input is found.
  const QString decoded = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  // Bytes that are no UTF-8 give an empty text.
  return decoded.toUtf8() == QByteArray(bytes.data(), qsizetype(bytes.size())) ? decoded : QString();
}

// Builds the model from the saved records and the open pins. Records that fail a check are left
// out, and so disappear from the store when storeModel writes the model back. Pins go in by
// allPins order, which storeModel relies on.
LayoutGroupModel loadModel(const PinStore& store, const QStringList& groups) {
  LayoutGroupModel model;
  for (const QVariant& entry : store.layoutGroupRecords) {
    const QVariantMap d = entry.toMap();
    const QVariant id = d.value(QStringLiteral("id")), group = d.value(QStringLiteral("pinGroup")),
                   name = d.value(QStringLiteral("name"));
    const auto color = platform::plistNumber(d.value(QStringLiteral("color")));
    // The types are tested before toString is used, because a QVariant holding a number would also
    // convert to text and pass as an id or a name.
    if (id.typeId() != QMetaType::QString || group.typeId() != QMetaType::QString ||
        name.typeId() != QMetaType::QString || !color)
      continue;
    // The id is measured twice, in UTF-16 units and in UTF-8 bytes, and the two can differ: one
    // Chinese character counts 1 and 3.
    if (!layoutGroupIdAccepted(size_t(id.toString().size()), size_t(id.toString().toUtf8().size()))) continue;
    if (group.toString().isEmpty() || !groups.contains(group.toString())) continue;
    // A colour has 24 bits, so 0xFFFFFF is the highest value kept. The range test also makes the
    // cast to uint32_t lossless.
    if (!layoutGroupNameAccepted(size_t(name.toString().size())) || *color < 0 || *color >= 0x1000000) continue;
    model.records.push_back({utf8(id.toString()), utf8(group.toString()), utf8(name.toString()), uint32_t(*color)});
  }
  for (PinWindow* pin : store.allPins()) {
    model.pins.push_back({utf8(pin->identifier()), utf8(pin->state().pinGroupName), utf8(pin->state().compositionId)});
  }
  return model;
}

void storeModel(PinStore& store, const LayoutGroupModel& model) {
  QVariantList records;
  for (const LayoutGroupRecord& r : model.records) {
    records.append(QVariantMap{{QStringLiteral("id"), text(r.id)},
                               {QStringLiteral("pinGroup"), text(r.pinGroup)},
                               {QStringLiteral("name"), text(r.name)},
                               {QStringLiteral("color"), qint64(r.color)}});
  }
  store.layoutGroupRecords = records;
  const auto pins = store.allPins();
  // Pins and model entries are paired by position, not by identifier. No pin may be added, closed
  // or removed between loadModel and storeModel, or layout ids would land on the wrong windows.
  // The second bound stops at the end of a shorter model.
  for (size_t i = 0; i < pins.size() && i < model.pins.size(); ++i) {
    pins[i]->state().compositionId = text(model.pins[i].compositionId);
  }
}

std::vector<std::string> identifiersOf(const std::vector<PinWindow*>& pins) {
  std::vector<std::string> ids;
  for (PinWindow* pin : pins) ids.push_back(utf8(pin->identifier()));
  return ids;
}

void relayout(const std::vector<PinWindow*>& pins) {
  for (PinWindow* pin : pins) pin->layoutPinLayers();
}

}  // namespace

std::vector<PinWindow*> PinStore::layoutSelection() const {
  std::vector<PinWindow*> out;
  for (const auto& p : layoutSelection_) {
    if (p && !p->isClosed()) out.push_back(p.data());
  }
  return out;
}

bool PinStore::isPinInLayoutSelection(const PinWindow* pin) const {
  const auto selection = layoutSelection();
  return std::find(selection.begin(), selection.end(), pin) != selection.end();
}

void PinStore::setLayoutSelectionAnchor(PinWindow* pin) {
  PinWindow* before = anchor_.data();
  anchor_ = pin;
  std::vector<PinWindow*> touched = layoutSelection();
  // The former anchor need not be part of the selection, so it is added by hand to be laid out
  // without its anchor role. A pin that is in both is simply laid out twice.
  if (before) touched.push_back(before);
  relayout(touched);
}

void PinStore::setLayoutSelection(const std::vector<PinWindow*>& pins) {
  // The old selection is noted before it is replaced, because the pins that leave it need a new
  // layout as much as those that join.
  std::vector<PinWindow*> touched = layoutSelection();
  layoutSelection_.clear();
  for (PinWindow* pin : pins) layoutSelection_.emplace_back(pin);
  touched.insert(touched.end(), pins.begin(), pins.end());
  relayout(touched);
}

void PinStore::clearLayoutSelection() {
  std::vector<PinWindow*> touched = layoutSelection();
  if (anchor_) touched.push_back(anchor_.data());
  // Selection and anchor are both emptied before the layout runs, so a pin that asks the store
  // about them while laying out sees the final state.
  layoutSelection_.clear();
  anchor_ = nullptr;
  relayout(touched);
}

// The pin itself is among the results while it is open. A null pin, or one without a layout id,
// gives an empty list, which callers use as the sign that there is no group.
std::vector<PinWindow*> PinStore::layoutGroupPinsOfPin(const PinWindow* pin) const {
  std::vector<PinWindow*> out;
  if (!pin || pin->state().compositionId.isEmpty()) return out;
  for (PinWindow* other : allPins()) {
    if (other->state().pinGroupName == pin->state().pinGroupName &&
        other->state().compositionId == pin->state().compositionId)
      out.push_back(other);
  }
  return out;
}

void PinStore::selectLayoutGroupOfPin(PinWindow* pin) {
  if (!pin || pin->state().compositionId.isEmpty()) return;
  // With no anchor, hideContextTarget treats the members alike, and hiding any one of them hides
  // the whole layout group.
  anchor_ = nullptr;
  setLayoutSelection(layoutGroupPinsOfPin(pin));
}

std::optional<uint32_t> PinStore::layoutGroupColor(const QString& id) const {
  if (id.isEmpty()) return std::nullopt;
  for (const QVariant& entry : layoutGroupRecords) {
    const QVariantMap d = entry.toMap();
    if (d.value(QStringLiteral("id")).toString() != id) continue;
    const auto color = platform::plistNumber(d.value(QStringLiteral("color")));
    // A record with the right id but an unusable colour does not end the search; a later record
    // with the same id may still supply one.
    if (color && *color >= 0 && *color < 0x1000000) return uint32_t(*color);
  }
  return std::nullopt;
}

// Reloads the model, lets it settle and writes it back, so it belongs after any change to a pin's
// group or layout id. The anchor is dropped once its pin is closed or has left its layout group.
void PinStore::syncLayoutGroups() {
  LayoutGroupModel model = loadModel(*this, pinGroupNames());
  normaliseLayoutGroupModel(model);
  storeModel(*this, model);
  if (anchor_ && (anchor_->isClosed() || anchor_->state().compositionId.isEmpty())) anchor_ = nullptr;
}

void PinStore::composeSelectedPins() {
  normalizePinGroups();
  const auto selection = layoutSelection();
  if (selection.size() < 2) {
    postPinGroupHud(QStringLiteral("编组失败.至少2张"));
    return;
  }
  // One pin from another group refuses the whole command before the model is loaded, so nothing is
  // half grouped.
  for (PinWindow* pin : selection) {
    if (pin->state().pinGroupName != currentPinGroupName) {
      postPinGroupHud(QStringLiteral("编组失败.需同组"));
      return;
    }
  }
  LayoutGroupModel model = loadModel(*this, pinGroupNames());
  const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
  // The id joins the process id, the time in milliseconds and a counter, for example
  // layout-812-5000-1. The counter keeps two groups made within the same millisecond apart.
  const std::string requested = "layout-" + std::to_string(::getpid()) + "-" +
                                std::to_string(uint64_t(now * 1000)) + "-" + std::to_string(layoutIdCounter_);
  ++layoutIdCounter_;
  const uint64_t seed = layoutIdCounter_ ^ uint64_t(now * 1000000);
  const ComposeResult result = composeLayoutGroup(model, identifiersOf(selection), requested, seed,
                                                  utf8(app::localizedText(QStringLiteral("编组"))));
  if (!result.grouped) {
    postPinGroupHud(QStringLiteral("编组失败.至少2张"));
    return;
  }
  storeModel(*this, model);
  anchor_ = nullptr;
  std::vector<PinWindow*> members;
  // Members are found again by the id the model returned, not by the one requested, and after
  // storeModel has put it on the pins. This also brings the selection into creation order.
  for (PinWindow* pin : allPins()) {
    if (pin->state().compositionId == text(result.id)) members.push_back(pin);
  }
  layoutSelection_.clear();
  for (PinWindow* pin : members) layoutSelection_.emplace_back(pin);
  // All pins are laid out, not just the members, since a regrouped pin may have left another
  // layout group whose remaining pins change as well.
  relayout(allPins());
  persistPinGroups();
  postPinGroupHud(app::localizedFormattedText(QStringLiteral("编组成功.%lu张"), {qulonglong(result.count)}));
}

void PinStore::ungroupSelectedPins() {
  normalizePinGroups();
  LayoutGroupModel model = loadModel(*this, pinGroupNames());
  // When no selected pin is in a layout group, the loaded model is thrown away and nothing is
  // stored or written.
  if (!ungroupLayoutGroups(model, identifiersOf(layoutSelection()))) {
    postPinGroupHud(QStringLiteral("当前选择中没有布局编组"));
    return;
  }
  storeModel(*this, model);
  clearLayoutSelection();
  // Ungrouping can reach members that were not selected, so the layout goes over all open pins
  // after the new ids are stored.
  relayout(allPins());
  persistPinGroups();
  postPinGroupHud(QStringLiteral("已取消编组"));
}

}  // namespace vex::pins
