// The controls a person uses for a feature the display server may lack, on
// Qt's offscreen platform over a stand-in display backend: with every
// capability each control is there and usable; without one, the control of
// that feature is hidden or says it is unavailable, and every other control
// stays as it was. Early keys have no control of their own: without them
// every control stays usable.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>

#include <memory>
#include <string>

#include "app/text/localized_text.h"
#include "app/tray/tray_menu_model.h"
#include "pins/pin_store.h"
#include "pins/pin_window.h"
#include "platform/backend/display_backend.h"
#include "platform/data/user_defaults.h"
#include "platform/temporary_home.h"
#include "settings/settings_window.h"
#include "support/memory_shortcut_store.h"
#include "support/stand_in_backend.h"

namespace capability_hiding_test {
namespace {

using vex::platform::DisplayCapabilities;

// A control as a person finds it.
struct Control {
  bool shown = false;
  bool enabled = false;
  QString text;
};

// The tray's scrolling capture item.
Control scrollingCaptureTrayItem() {
  vex::app::MemoryShortcutStore store;
  vex::app::TrayMenuModel menu = vex::app::buildTrayMenuModel(store, QStringLiteral("1.0.0"));
  const vex::app::TrayMenuItem* item = vex::app::findMenuItemWithTag(menu, vex::app::kTrayTagScrollingCapture);
  if (!item) return {};
  return {true, item->enabled, item->title};
}

// The smart paste switch on the settings window's first page.
Control smartPasteSwitch() {
  vex::app::MemoryShortcutStore store;
  vex::settings::SettingsHost host;
  host.applicationVersion = [] { return QStringLiteral("1.0.0"); };
  vex::settings::SettingsController controller(host, store);
  controller.showSettingsSection(0, false, false);
  if (!controller.settingsWindow()) return {};
  for (QCheckBox* box : controller.settingsWindow()->findChildren<QCheckBox*>()) {
    if (box->text().contains(QStringLiteral("智能粘贴"))) return {!box->isHidden(), box->isEnabled(), box->text()};
  }
  return {};
}

// The alignment entries of a pin's menu ("对齐与均分" → "左对齐" ...): shown
// when any of them is.
Control pinAlignmentEntries() {
  QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::darkCyan);
  vex::pins::PinWindow* pin = vex::pins::PinWindow::initWithImage(image, {300, 300, 40, 30});
  if (!pin) return {};
  pin->orderFront(false);
  Control control;
  QMenu* menu = pin->contextMenu();
  for (QAction* entry : menu->actions()) {
    if (entry->text() != QStringLiteral("对齐与均分") || !entry->menu()) continue;
    for (QAction* alignment : entry->menu()->actions()) {
      if (alignment->text() != QStringLiteral("左对齐") && alignment->text() != QStringLiteral("水平均分")) continue;
      control.shown = control.shown || alignment->isVisible();
      control.enabled = control.enabled || alignment->isEnabled();
      control.text = alignment->text();
    }
  }
  delete menu;
  pin->closePin();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return control;
}

struct Feature {
  const char* name;
  bool DisplayCapabilities::*capability;
  Control (*control)();  // null: the feature has no control of its own
  QString usableText;    // what the control says while it is usable
  QString missingText;   // what it says without the capability; empty: it is hidden
};

class CapabilityHiding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static vex::test::TemporaryHome home;
    vex::platform::UserDefaults::resetStandard();
    static int argc = 1;
    static char name[] = "capability_hiding_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    vex::app::setUiLanguageIsEnglish(false);
  }
};

TEST_F(CapabilityHiding, AControlIsUsableExactlyWhileTheServerOffersItsFeature) {
  const Feature features[] = {
      {"scrolling input", &DisplayCapabilities::scrollingInput, scrollingCaptureTrayItem, QStringLiteral("长截图"),
       QStringLiteral("长截图")},
      {"paste-key grab", &DisplayCapabilities::pasteKeyGrab, smartPasteSwitch, QStringLiteral("启用智能粘贴"),
       QStringLiteral("智能粘贴不可用")},
      {"global pin positions", &DisplayCapabilities::globalPinPositions, pinAlignmentEntries,
       QStringLiteral("水平均分"), QString()},
      {"early keys", &DisplayCapabilities::earlyKeys, nullptr, QString(), QString()},
  };
  for (const Feature& missing : features) {
    SCOPED_TRACE(std::string("without ") + missing.name);
    DisplayCapabilities capabilities = vex::test::kEveryDisplayCapability;
    capabilities.*missing.capability = false;
    const vex::test::ScopedStandInBackend server(capabilities);
    for (const Feature& feature : features) {
      if (!feature.control) continue;
      SCOPED_TRACE(feature.name);
      const Control control = feature.control();
      if (&feature != &missing) {
        EXPECT_TRUE(control.shown && control.enabled) << "another server's lack took this control away";
        EXPECT_EQ(control.text, feature.usableText);
      } else if (feature.missingText.isEmpty()) {
        EXPECT_FALSE(control.shown) << "shown without the capability";
      } else {
        EXPECT_FALSE(control.enabled) << "usable without the capability";
        EXPECT_EQ(control.text, feature.missingText);
      }
    }
  }
}

}  // namespace
}  // namespace capability_hiding_test
