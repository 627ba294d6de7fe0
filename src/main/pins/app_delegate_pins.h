#pragma once
// Pins as the delegate sees them: the pin slots of its services, the pin
// hand-off of the capture outputs, and what the pin store borrows from the
// shell (history, memory relief, clipboard, alerts).

#include "capture/output/capture_output.h"

#include "history/content/pin_content.h"
#include "pins/model/pin_geometry.h"

#include <QImage>
#include <QVariantMap>

#include <memory>
#include <optional>

class QMenu;
class QScreen;

namespace vex::capture {
class CaptureTriggers;
}

namespace vex::app {

class AppDelegate;

// Fills the delegate's PinServices and the pin store's hooks.
void installPins(AppDelegate& delegate);
// Editing a pinned capture again inside its pin, a capture opened with the
// seams of the triggers.
void installPinEditing(capture::CaptureTriggers& triggers);
// Where the capture's Pin and the pin outputs put their artifacts.
std::shared_ptr<capture::PinHandOff> makePinHandOff();

// The pin command and its steps.
void triggerClipboardPin(AppDelegate& delegate);
void triggerClipboardPinFromPasteboardOnScreen(AppDelegate& delegate, QScreen* screen);
void presentPinContent(AppDelegate& delegate, const history::VexmoraPinContentData& content, QScreen* screen);
// The file manager's "Use Vexmora Pin": the files' paths, at most 256; the
// answer is an error text (in Chinese, as the entry shows it), empty when the
// files are taken (they are pinned on the next turn of the event loop).
QString pinSelectedFiles(AppDelegate& delegate, const QStringList& paths);
// A text typeset by the Markdown renderer and pinned with its laid-out text.
void presentTextPinContent(AppDelegate& delegate, const history::VexmoraPinContentData& content, QScreen* screen);
// Copied picture files pinned as images, each of its own.
void presentFilePinContent(AppDelegate& delegate, const history::VexmoraPinContentData& content, QScreen* screen);
// One pin of an image centred on the screen, moved by the page index in a 4 x 4 fan.
bool presentClipboardPinImage(const QImage& image, const std::optional<history::VexmoraPinContentData>& content,
                              QScreen* screen, int pageIndex);
// The tray's pin-group submenu, the selector and the group HUD.
void installPinGroupCommands(AppDelegate& delegate);
void rebuildPinGroupMenu(QMenu& menu);
// The submenu's dialogs: a new group's name (false when cancelled), the
// refusal of a name, and the question before a group and its pins go.
bool runAddPinGroupDialog(QString* name, bool* activate);
void showPinGroupAddRefusedAlert();
bool confirmPinGroupDeletion(const QString& name);
void showPinGroupHud(const QString& text);
// A pin's notice that must be read, on the group indicator (whole, kept for its length).
void showPinNotice(const QString& text);
// The pin-group message the pins post ({"text": string, "compact": bool}) and
// its one observer, subscribed at launch, which shows it on the group indicator.
void postPinGroupHudNotification(const QVariantMap& userInfo);
void showPinGroupHudNotification(const QVariantMap& userInfo);
void subscribePinGroupHudNotification();
void beginPinGroupSelection(AppDelegate& delegate);
void advancePinGroupSelection();
void commitPinGroupSelection(AppDelegate& delegate);
void stopPinGroupSelection(AppDelegate& delegate);
bool pinGroupSelectorIsOpen();
// The screen under the pointer, else the primary screen.
QScreen* targetScreenForPin();
// Where a new pin of `image` goes on `screen`: the picture's own size in
// points, centred in the screen's visible frame (`fanIndex` 0-15 fans the
// pages of one command out in a 4 x 4 grid). The size is also the size of
// the document the pin is edited at, so it is never the screen's.
pins::PinRect pinFrameCentredOnScreen(const QImage& image, QScreen* screen, int fanIndex = 0);
// The message of a failed pin read, or `emptyMessage` ("没有可贴图的内容" when empty).
QString pinReadErrorMessage(history::PinContentRejectReason reason, const QString& emptyMessage);
// The current-selection reader's slots of the delegate's services.
void installCurrentSelection(AppDelegate& delegate);
// Asks for the selected text of the application in front and pins it, else
// the clipboard; false when no application can be asked (the caller reads
// the clipboard itself).
bool pinFocusedSelection(AppDelegate& delegate, QScreen* screen);

}  // namespace vex::app
