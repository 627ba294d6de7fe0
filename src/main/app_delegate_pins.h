#pragma once
// Pins as the delegate sees them: the pin slots of its services, the pin
// hand-off of the capture outputs, and what the pin store borrows from the
// shell (history, memory relief, clipboard, alerts).

#include "capture/output/capture_output.h"

#include "pins/pin_content.h"

#include <QImage>

#include <memory>
#include <optional>

class QMenu;
class QScreen;

namespace vex::app {

class AppDelegate;

// Fills the delegate's PinServices and the pin store's hooks.
void installPins(AppDelegate& delegate);
// Where the capture's Pin and the pin outputs put their artifacts.
std::shared_ptr<capture::PinHandOff> makePinHandOff();

// The pin command and its steps.
void triggerClipboardPin(AppDelegate& delegate);
void triggerClipboardPinFromPasteboardOnScreen(AppDelegate& delegate, QScreen* screen);
void presentPinContent(AppDelegate& delegate, const pins::VexmoraPinContentData& content, QScreen* screen);
// A text typeset by the Markdown renderer and pinned with its laid-out text.
void presentTextPinContent(AppDelegate& delegate, const pins::VexmoraPinContentData& content, QScreen* screen);
// Copied picture files pinned as images, each of its own.
void presentFilePinContent(AppDelegate& delegate, const pins::VexmoraPinContentData& content, QScreen* screen);
// One pin of an image centred on the screen, moved by the page index in a 4 x 4 fan.
bool presentClipboardPinImage(const QImage& image, const std::optional<pins::VexmoraPinContentData>& content,
                              QScreen* screen, int pageIndex);
// The tray's pin-group submenu, the selector and the group HUD.
void installPinGroupCommands(AppDelegate& delegate);
void rebuildPinGroupMenu(QMenu& menu);
void showPinGroupHud(const QString& text);
void beginPinGroupSelection(AppDelegate& delegate);
void advancePinGroupSelection();
void commitPinGroupSelection(AppDelegate& delegate);
void stopPinGroupSelection(AppDelegate& delegate);
bool pinGroupSelectorIsOpen();
// The screen under the pointer, else the primary screen.
QScreen* targetScreenForPin();

}  // namespace vex::app
