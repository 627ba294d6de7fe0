// The shell's side of pin groups: the tray's "贴图组" submenu with its add,
// select and delete commands, the group HUD, and the selector that the
// pin-group select hot key drives (each press highlights the next group,
// letting go of the combination switches to it).
#include "main/pins/app_delegate_pins.h"

#include "app/tray/tray_icons.h"

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "app/hotkeys/shortcut_slots.h"
#include "capture/overlay/hud/mode_indicator_window.h"
#include "main/app_delegate.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "app/shell_services.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace vex::app {

namespace {

// The indicator of the target screen, reused while the screen stays the same.
capture::ModeIndicatorWindow* pinGroupIndicator() {
  static QPointer<capture::ModeIndicatorWindow> indicator;
  QScreen* screen = targetScreenForPin();
  // A null pointer here means there is no indicator yet or it was deleted; another screen means it
  // must be made anew. The old one is hidden first because deleteLater waits for the event loop
  // and would leave it in view until then.
  if (!indicator || indicator->screen() != screen) {
    if (indicator) {
      indicator->hideImmediately();
      indicator->deleteLater();
    }
    indicator = new capture::ModeIndicatorWindow(screen);
  }
  return indicator;
}

// State of the group selector, shared by the begin, advance, commit and stop functions. A filled
// names list is what marks the selector as open; it is a copy taken at the start, and index points
// into it. The timer is made on first need and reused afterwards.
struct Selector {
  QStringList names;
  qsizetype index = 0;
  QTimer* releaseWatch = nullptr;
};

Selector& selector() {
  static Selector s;
  return s;
}

// The select slot's modifiers as Qt modifiers (Command is Ctrl, Control is Super).
Qt::KeyboardModifiers requiredSelectModifiers() {
  const uint32_t mask = hotkeySlotModifiers(standardShortcutStore(), static_cast<int>(HotkeySlot::PinGroupSelect));
  Qt::KeyboardModifiers m;
  // The mask's bits are tested one by one: 0x300 sets both 0x100 and 0x200 and gives Control with
  // Shift. Other bits are dropped, so the result may be NoModifier.
  if (mask & 0x100) m |= Qt::ControlModifier;
  if (mask & 0x200) m |= Qt::ShiftModifier;
  if (mask & 0x800) m |= Qt::AltModifier;
  if (mask & 0x1000) m |= Qt::MetaModifier;
  return m;
}

void showCandidate() {
  Selector& s = selector();
  if (s.index < 0 || s.index >= s.names.size()) return;
  QStringList shown;
  for (const QString& name : s.names) shown << localizedText(name);
  pinGroupIndicator()->showSelectionItems(shown, uint64_t(s.index));
}

}  // namespace

// Runs modally and writes name and activate only when accepted. The name is handed on unchecked;
// addPinGroupNamed decides whether it is taken.
bool runAddPinGroupDialog(QString* name, bool* activate) {
  QDialog dialog;
  dialog.setWindowTitle(localizedText(QStringLiteral("新增贴图组")));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(localizedText(QStringLiteral("请输入 1–8 个字符的名称")), &dialog));
  auto* field = new QLineEdit(&dialog);
  field->setPlaceholderText(localizedText(QStringLiteral("贴图组名称")));
  field->setFixedWidth(280);
  layout->addWidget(field);
  auto* check = new QCheckBox(localizedText(QStringLiteral("立刻激活")), &dialog);
  layout->addWidget(check);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(localizedText(QStringLiteral("新增")), QDialogButtonBox::AcceptRole);
  buttons->addButton(localizedText(QStringLiteral("取消")), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  field->setFocus();
  if (dialog.exec() != QDialog::Accepted) return false;
  *name = field->text();
  *activate = check->isChecked();
  return true;
}

void showPinGroupAddRefusedAlert() {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kAlertTitle), localizedText(QStringLiteral("无法新增贴图组")));
  box.setInformativeText(localizedText(QStringLiteral("名称不能留空、重名、换行或超过 8 个字符；最多 32 组。")));
  box.exec();
}

bool confirmPinGroupDeletion(const QString& name) {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kAlertTitle), localizedText(QStringLiteral("删除贴图组")));
  box.setInformativeText(localizedText(QStringLiteral("删除“%@”会永久销毁组内全部贴图，不会迁移。"))
                             .replace(QStringLiteral("%@"), name));
  QPushButton* confirm = box.addButton(localizedText(QStringLiteral("删除")), QMessageBox::DestructiveRole);
  box.addButton(localizedText(QStringLiteral("取消")), QMessageBox::RejectRole);
  box.exec();
  return box.clickedButton() == static_cast<QAbstractButton*>(confirm);
}

// Shows the text as handed in, while showPinGroupHud passes it through localizedText first.
void showPinNotice(const QString& text) {
  if (!text.isEmpty()) pinGroupIndicator()->showNotice(text);
}

void showPinGroupHud(const QString& text) {
  if (!text.isEmpty()) pinGroupIndicator()->showCompactText(localizedText(text));
}

namespace {

// The process's pin-group message: posted by the pins, shown by whoever subscribed.
std::vector<std::function<void(const QVariantMap&)>>& pinGroupHudObservers() {
  static std::vector<std::function<void(const QVariantMap&)>> observers;
  return observers;
}

}  // namespace

void postPinGroupHudNotification(const QVariantMap& userInfo) {
  // A copy: an observer may subscribe another one while it runs.
  const auto observers = pinGroupHudObservers();
  for (const auto& observer : observers) observer(userInfo);
}

void showPinGroupHudNotification(const QVariantMap& userInfo) {
  const QVariant text = userInfo.value(QStringLiteral("text"));
  // A missing, non-string or empty text is ignored. A missing compact flag reads as false and
  // selects showText.
  if (text.typeId() != QMetaType::QString || text.toString().isEmpty()) return;
  const bool compact = userInfo.value(QStringLiteral("compact")).toBool();
  const QString shown = localizedText(text.toString());
  if (compact) {
    pinGroupIndicator()->showCompactText(shown);
  } else {
    pinGroupIndicator()->showText(shown);
  }
}

void subscribePinGroupHudNotification() {
  static bool subscribed = false;
  // A second call would otherwise add a second observer and show every message twice.
  if (subscribed) return;
  subscribed = true;
  pinGroupHudObservers().push_back([](const QVariantMap& userInfo) { showPinGroupHudNotification(userInfo); });
}

void rebuildPinGroupMenu(QMenu& menu) {
  // Clearing deletes the actions the menu owns together with their connections, so the counts,
  // check marks and enabled state below can be built from the store's present state.
  menu.clear();
  pins::PinStore& store = pins::PinStore::shared();
  // Every tray menu item carries a symbol, the submenus' ones included.
  QAction* add = menu.addAction(menuItemSymbolIcon(QStringLiteral("plus.circle"), QStringLiteral("plus")),
                                localizedText(QStringLiteral("新增贴图组")));
  QObject::connect(add, &QAction::triggered, [] {
    QString name;
    bool activate = false;
    if (!runAddPinGroupDialog(&name, &activate)) return;
    if (!pins::PinStore::shared().addPinGroupNamed(name, activate)) showPinGroupAddRefusedAlert();
  });
  menu.addSeparator();
  for (const QString& name : store.pinGroupNames()) {
    QAction* item = menu.addAction(menuItemSymbolIcon(QStringLiteral("pin"), QStringLiteral("pin")),
                                   literalMenuText(QStringLiteral("%1    %2").arg(localizedText(name)).arg(store.pinCountForGroupNamed(name))));
    // The raw name, not the localised label with its pin count, identifies the group; the handler
    // below copies it because the loop's reference does not outlive this function.
    item->setData(name);
    item->setCheckable(true);
    item->setChecked(name == store.currentPinGroupName);
    QObject::connect(item, &QAction::triggered, [name] { pins::PinStore::shared().selectPinGroupNamed(name); });
  }
  menu.addSeparator();
  QAction* remove = menu.addAction(menuItemSymbolIcon(QStringLiteral("trash"), QStringLiteral("trash")),
                                   localizedText(QStringLiteral("删除当前贴图组...")));
  remove->setEnabled(store.currentPinGroupName != QString::fromUtf8(pins::kDefaultPinGroupName));
  QObject::connect(remove, &QAction::triggered, [] {
    pins::PinStore& store = pins::PinStore::shared();
    // Read again at the click, since the group may have changed after the menu was built. The copy
    // also fixes the target during the modal question: the group deleted is the one named in it.
    const QString current = store.currentPinGroupName;
    if (current == QString::fromUtf8(pins::kDefaultPinGroupName)) return;
    if (confirmPinGroupDeletion(current)) store.deletePinGroupNamed(current);
  });
}

void stopPinGroupSelection(AppDelegate& delegate) {
  Selector& s = selector();
  if (s.releaseWatch) s.releaseWatch->stop();
  // Asking for the indicator creates one if needed, so it is touched only when the selector was
  // open; stopping a closed selector shows nothing. The test has to come before the names are
  // cleared.
  if (!s.names.isEmpty()) pinGroupIndicator()->hideImmediately();
  s.names.clear();
  s.index = 0;
  delegate.pinGroupSelectorMainKeyDown = false;
}

void commitPinGroupSelection(AppDelegate& delegate) {
  Selector& s = selector();
  // Taken before stopping, which empties the list. With the selector closed the name stays empty
  // and the store is not asked to switch.
  const QString name = s.index >= 0 && s.index < s.names.size() ? s.names.at(s.index) : QString();
  stopPinGroupSelection(delegate);
  if (!name.isEmpty()) pins::PinStore::shared().selectPinGroupNamed(name);
}

void beginPinGroupSelection(AppDelegate& delegate) {
  stopPinGroupSelection(delegate);
  Selector& s = selector();
  s.names = pins::PinStore::shared().pinGroupNames();
  if (s.names.isEmpty()) return;
  // Starts on the current group, or on the first if indexOf answers -1. With groups A, B, C and B
  // current the index is 1; the next press gives 2 and the one after (2 + 1) % 3 = 0.
  s.index = std::max<qsizetype>(s.names.indexOf(pins::PinStore::shared().currentPinGroupName), 0);
  delegate.pinGroupSelectorMainKeyDown = true;
  showCandidate();
  // Letting go of the combination commits. The modifier state is read from the
  // server (no grab, nothing taken from other applications).
  const Qt::KeyboardModifiers required = requiredSelectModifiers();
  // Without modifiers there is no release to wait for: the test in the timer could not become
  // true. The selector then stays open until commit or stop is called.
  if (required == Qt::NoModifier) return;
  if (!s.releaseWatch) {
    s.releaseWatch = new QTimer(&delegate);
    s.releaseWatch->setInterval(30);
  }
  // Drops the connection from the previous run, which holds that run's modifiers; left in place,
  // it would fire beside the new one and could commit too early.
  s.releaseWatch->disconnect();
  QObject::connect(s.releaseWatch, &QTimer::timeout, &delegate, [&delegate, required] {
    if (selector().names.isEmpty()) return;
    // Letting go of any one required key is enough. With Control and Shift required and only
    // Control still held, the masked value differs from required and commits; an extra Alt is
    // masked away.
    if ((QGuiApplication::queryKeyboardModifiers() & required) != required) commitPinGroupSelection(delegate);
  });
  s.releaseWatch->start();
}

void advancePinGroupSelection() {
  Selector& s = selector();
  if (s.names.isEmpty()) return;
  s.index = (s.index + 1) % s.names.size();
  showCandidate();
}

bool pinGroupSelectorIsOpen() { return !selector().names.isEmpty(); }

// Fills the command table through which the selector and the group menu are reached. Several
// lambdas hold the delegate by reference, so it must outlive their last call.
void installPinGroupCommands(AppDelegate& delegate) {
  AppServices& s = delegate.services();
  s.commands.rebuildPinGroupMenu = [](QMenu& menu) { rebuildPinGroupMenu(menu); };
  s.commands.pinGroupSelectorIsOpen = [] { return pinGroupSelectorIsOpen(); };
  s.commands.beginPinGroupSelection = [&delegate] { beginPinGroupSelection(delegate); };
  s.commands.advancePinGroupSelection = [] { advancePinGroupSelection(); };
  s.commands.commitPinGroupSelection = [&delegate] { commitPinGroupSelection(delegate); };
  s.commands.stopPinGroupSelection = [&delegate] { stopPinGroupSelection(delegate); };
  s.commands.selectNextPinGroup = [] { pins::PinStore::shared().selectNextPinGroup(); };
  s.commands.toggleCurrentPinGroupVisibility = [] { pins::PinStore::shared().toggleCurrentPinGroupVisibility(); };
}

}  // namespace vex::app
