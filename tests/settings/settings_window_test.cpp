// The settings window's widgets on Qt's offscreen platform, with a temporary
// HOME: window heights per tab, the toolbar-item checkboxes, the history
// limits, the OCR page's method switch and its check and save, shortcut
// recording taking keys from its own window only, and the language rebuild.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/alert_titles.h"
#include "app/help/help_content.h"
#include "app/update/update_configuration.h"
#include "app/text/localized_text.h"
#include "app/hotkeys/shortcut_slots.h"
#include "app/text/text_fit_report.h"
#include "history/capture_history.h"
#include "platform/data/user_defaults.h"
#include "settings/settings_tab_view.h"
#include "settings/ocr_settings_page.h"
#include "settings/settings_window.h"
#include "support/memory_shortcut_store.h"
#include "toolbar/watermark_settings.h"

namespace settings_window_test {

namespace {

using namespace vex::settings;

// Creates the application object on the first call and returns the same one afterwards.
// QApplication keeps a reference to argc and uses argv for as long as it exists, so argc, name and
// argv are static as well.
QApplication& application() {
  static int argc = 1;
  static char name[] = "settings_window_test";
  static char* argv[] = {name, nullptr};
  // Left for the process to end: static teardown order would run Qt's exit
  // routines after the font database is gone.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class SettingsWindowTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of this fixture. The order matters: the four variables must
  // point into the temporary folder before the defaults are reset and before Qt starts, or the
  // tests could read and write the real user's settings.
  static void SetUpTestSuite() {
    // Static, so the folder outlives the function and is still there for the last test. Each
    // variable gets its own subpath named after itself, for example HOME becomes the folder's path
    // plus "/HOME".
    static QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
      qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    vex::platform::UserDefaults::resetStandard();
    application();
  }

  // Gives each test a fresh controller and window on tab 0. The defaults, the capture history and
  // the watermark settings are shared by the process, so a test that needs a known starting value
  // has to set it itself.
  void SetUp() override {
    // Chinese must be chosen before the window is built, because the tests look widgets up by
    // their Chinese texts.
    vex::app::setUiLanguageIsEnglish(false);
    SettingsHost host;
    // The host callbacks replace the real hot-key work with entries in calls, so a test can check
    // which were made and in what order. They capture this, so the controller must not outlive the
    // fixture.
    host.registerShortcutAtIndex = [this](int slot) {
      calls.push_back("register " + std::to_string(slot));
      return true;
    };
    host.unregisterShortcutAtIndex = [this](int slot) { calls.push_back("unregister " + std::to_string(slot)); };
    // Reports success whatever the key, so a trial registration never makes a recording fail in
    // these tests.
    host.registerTrialHotkey = [this](uint32_t, uint32_t) {
      calls.push_back("trial");
      return true;
    };
    host.unregisterTrialHotkey = [this] {
      calls.push_back("untrial");
      return true;
    };
    host.suspendGlobalHotkeys = [this] { calls.push_back("suspend"); };
    host.resumeGlobalHotkeys = [this] { calls.push_back("resume"); };
    // A fixed version that the language test expects to read back in the About page's label.
    host.applicationVersion = [] { return QStringLiteral("2.3.1"); };
    // Reads the member at the moment of the call, so a test can change accessibilityGranted after
    // the controller has been built.
    host.hasAccessibilityPermission = [this] { return accessibilityGranted; };
    controller = std::make_unique<SettingsController>(host, store);
    controller->showSettingsSection(0, false, false);
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the window
    // without checking it again.
    ASSERT_NE(controller->settingsWindow(), nullptr);
  }

  void TearDown() override { controller.reset(); }

  // Returns the first widget of type T whose text equals the given one exactly, or null. The
  // search goes through the whole tree and ignores visibility, so a text on a tab that is not
  // selected is found too. The pointer is valid only until the window is rebuilt.
  template <typename T>
  T* find(const QString& text) {
    for (T* w : controller->settingsWindow()->findChildren<T*>()) {
      if constexpr (std::is_same_v<T, QLabel>) {
        if (w->text() == text) return w;
      } else {
        if (w->text() == text) return w;
      }
    }
    return nullptr;
  }

  QList<SettingsTabView*> tabViews() { return controller->settingsWindow()->findChildren<SettingsTabView*>(); }
  // Recognises the main row by its six tabs. Adding or removing a main tab means changing this
  // number, as otherwise the lookup returns null. Call it again after a language change, which
  // builds new views.
  SettingsTabView* mainTabs() {
    for (SettingsTabView* v : tabViews())
      if (v->count() == 6) return v;
    return nullptr;
  }
  // Finds a nested view by its number of tabs: 2 for Shortcuts and 3 for Personalization. This
  // works as long as no two tab views of the window have the same count.
  SettingsTabView* subTabs(int count) {
    for (SettingsTabView* v : tabViews())
      if (v->count() == count) return v;
    return nullptr;
  }

  // Declared before the controller, so it is destroyed after it.
  vex::app::MemoryShortcutStore store;
  std::vector<std::string> calls;
  bool accessibilityGranted = false;
  std::unique_ptr<SettingsController> controller;
};

TEST_F(SettingsWindowTest, HeightFollowsTheSelectedTabAndKeepsTheTopEdge) {
  QWidget* window = controller->settingsWindow();
  const int top = window->y();
  struct Row {
    int tab, shortcutsSub, personalizationSub, height;
  };
  // Each row gives the main tab, the two sub-tab choices and the height expected for them. Rows
  // {2, 0, 0} and {2, 1, 0} differ only in the Shortcuts sub-tab, yet the height goes from 580 to
  // 324, so a sub-tab change has to resize the window as well.
  const Row rows[] = {{0, 0, 0, 614}, {1, 0, 0, 564}, {2, 0, 0, 580}, {2, 1, 0, 324},
                      {3, 0, 2, 440}, {3, 0, 1, 580}, {4, 0, 0, 564}, {5, 0, 0, 410}};
  for (const Row& r : rows) {
    // Both sub-tabs are set before the main tab, so the height is read for the finished
    // combination.
    subTabs(2)->setCurrentIndex(r.shortcutsSub);
    subTabs(3)->setCurrentIndex(r.personalizationSub);
    mainTabs()->setCurrentIndex(r.tab);
    EXPECT_EQ(window->height(), r.height) << r.tab << "/" << r.shortcutsSub << "/" << r.personalizationSub;
    // The width is the row of main tabs plus 16, but at least 500: a row of 470 gives 500, a row
    // of 500 gives 516.
    EXPECT_EQ(window->width(), std::max(500, 16 + mainTabs()->requiredRowWidth()));
    EXPECT_EQ(window->y(), top);
  }
  // A request for a section that is no tab keeps the current one.
  controller->showSettingsSection(9, false, false);
  // The last row of the table left tab 5 selected, and the valid indexes are 0 to 5, so a request
  // for 9 must leave it at 5.
  EXPECT_EQ(mainTabs()->currentIndex(), 5);
}

// Without an update service in the build the launch check's box says that
// the package manager updates the program and cannot be switched on; given a
// service it is the usual switch.
TEST_F(SettingsWindowTest, TheLaunchCheckBoxSaysWhoUpdatesTheProgram) {
  struct Case {
    bool service;
    const char* text;
    bool enabled;
  } cases[] = {{false, "更新由软件包管理器提供", false}, {true, "启动时检查更新", true}};
  // With a service built in, the first case could not occur, so the test is skipped instead of
  // failing.
  if (vex::app::updateConfigurationFrom(vex::app::builtInUpdateAnchors(), {}).serviceConfigured())
    GTEST_SKIP() << "this build tree was configured with an update service";
  auto& defaults = vex::platform::UserDefaults::standard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The variables must be in place before SetUp builds the new controller and window, as the box
    // is then expected to show the switch.
    if (c.service) {
      qputenv("VEXMORA_TEST_UPDATE_URL", "https://localhost/u");
      qputenv("VEXMORA_TEST_UPDATE_DOMAIN", "localhost");
      qputenv("VEXMORA_TEST_UPDATE_PUBLIC_KEY", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    }
    // Calls the fixture's own steps by hand to get a new window within the same test.
    TearDown();
    SetUp();
    // True is stored in both cases, so an unchecked box in the first one comes from the absent
    // service and not from the stored value.
    defaults.setBool(QStringLiteral("AutoUpdateEnabled"), true);
    controller->refreshSettingsValues();
    QCheckBox* box = controller->controls().autoUpdateButton;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(box->isEnabled(), c.enabled);
    EXPECT_EQ(box->isChecked(), c.enabled);
    // click() does nothing on a disabled button. Without a service the stored true therefore
    // survives; with one the click unchecks the box and false is stored. Both results equal
    // !c.enabled.
    box->click();
    EXPECT_EQ(defaults.boolForKey(QStringLiteral("AutoUpdateEnabled")), !c.enabled);
    // Removed again so that the tests that follow run without a service.
    for (const char* name : {"VEXMORA_TEST_UPDATE_URL", "VEXMORA_TEST_UPDATE_DOMAIN", "VEXMORA_TEST_UPDATE_PUBLIC_KEY"})
      qunsetenv(name);
  }
}

TEST_F(SettingsWindowTest, ToolbarItemClicksAreStoredAtOnce) {
  auto& defaults = vex::platform::UserDefaults::standard();
  // With nothing stored the page starts from its default, in which "带壳" is checked.
  defaults.removeObject(QStringLiteral("ToolbarVisibleItems"));
  mainTabs()->setCurrentIndex(3);
  subTabs(3)->setCurrentIndex(2);
  QCheckBox* shell = find<QCheckBox>(QStringLiteral("带壳"));
  QCheckBox* copy = find<QCheckBox>(QStringLiteral("复制（必选）"));
  // The pointer is kept because this button's text changes with the selection, so a second lookup
  // by the same text would fail.
  QCheckBox* all = find<QCheckBox>(QStringLiteral("取消全选"));
  ASSERT_TRUE(shell && copy && all);
  EXPECT_TRUE(shell->isChecked());
  EXPECT_FALSE(copy->isEnabled());
  shell->click();
  // The setting is a mask of 19 items, bits 0 to 18, which makes 0x7FFFF when all are on. "带壳" is
  // bit 17, so clearing it leaves 0x5FFFF.
  EXPECT_EQ(defaults.integerForKey(QStringLiteral("ToolbarVisibleItems")), 0x7FFFF & ~(1 << 17));
  EXPECT_FALSE(shell->isChecked());
  EXPECT_EQ(all->text(), QStringLiteral("全部选中"));
  // From a partial selection the button first selects everything. The next click clears what can
  // be cleared: 0x48000 keeps bits 15 and 18, so the mask never becomes 0 this way and the
  // required copy item stays checked.
  all->click();
  EXPECT_EQ(defaults.integerForKey(QStringLiteral("ToolbarVisibleItems")), 0x7FFFF);
  all->click();
  EXPECT_EQ(defaults.integerForKey(QStringLiteral("ToolbarVisibleItems")), 0x48000);
  EXPECT_TRUE(copy->isChecked());
  EXPECT_FALSE(shell->isChecked());
}

TEST_F(SettingsWindowTest, HistoryLimitsAreValidatedBeforeAnythingIsStored) {
  auto& history = vex::history::VexmoraCaptureHistory::sharedHistory();
  auto fields = controller->settingsWindow()->findChildren<QLineEdit*>();
  QLineEdit* days = nullptr;
  QLineEdit* entries = nullptr;
  // The two fields are recognised by showing the current limits. The !days and !entries checks
  // keep the first match for each, so two fields are still told apart if both limits happen to be
  // the same number.
  for (QLineEdit* f : fields) {
    if (f->text() == QString::number(history.retentionDays()) && !days) days = f;
    else if (f->text() == QString::number(history.maximumEntries()) && !entries) entries = f;
  }
  ASSERT_TRUE(days && entries);
  struct Row {
    const char* days;
    const char* entries;
    bool accepted;
  };
  // 0 and 366 lie just outside the 1–365 days allowed. Spaces around a number are accepted, as in
  // " 42 ", but an empty field, a unit, a fraction, a trailing letter or a minus sign is not.
  const Row rows[] = {{"30", "500", true}, {"0", "500", false},  {"366", "500", false}, {"", "500", false},
                      {"30 days", "500", false}, {"3.5", "500", false}, {"30", " 42 ", true}, {"30", "42a", false},
                      {"30", "-5", false}};
  for (const Row& r : rows) {
    // Read anew for each row, because an accepted row changes what a later refused row has to
    // leave untouched.
    const int64_t daysBefore = history.retentionDays();
    const uint64_t entriesBefore = history.maximumEntries();
    days->setText(QString::fromUtf8(r.days));
    entries->setText(QString::fromUtf8(r.entries));
    controller->settingsSaveHistoryLimits();
    // This also checks that the message goes away: the row with " 42 " follows five refused ones
    // and must no longer show it.
    const bool invalidShown =
        find<QLabel>(QStringLiteral("历史设置无效：保留时间为 1–365 天，最多记录为 1–10000 条")) != nullptr;
    EXPECT_EQ(invalidShown, !r.accepted) << r.days << " / " << r.entries;
    if (r.accepted) {
      EXPECT_EQ(history.retentionDays(), QString::fromUtf8(r.days).trimmed().toLongLong());
      EXPECT_EQ(history.maximumEntries(), QString::fromUtf8(r.entries).trimmed().toULongLong());
    } else {
      EXPECT_EQ(history.retentionDays(), daysBefore);
      EXPECT_EQ(history.maximumEntries(), entriesBefore);
    }
  }
}

TEST_F(SettingsWindowTest, SensitivitySliderStoresItsStep) {
  auto* slider = controller->settingsWindow()->findChild<QSlider*>();
  ASSERT_NE(slider, nullptr);
  // The steps run 0, 2, 1 so that neighbouring rows differ. QSlider sends no change signal when it
  // is set to the value it already has, and nothing would be stored.
  const std::pair<int, const char*> rows[] = {{0, "低"}, {2, "高"}, {1, "中"}};
  for (const auto& [value, text] : rows) {
    slider->setValue(value);
    EXPECT_EQ(vex::platform::UserDefaults::standard().integerForKey(QStringLiteral("UIRecognitionStability")), value);
    EXPECT_NE(find<QLabel>(QString::fromUtf8(text)), nullptr) << text;
  }
  // 7 is none of the steps 0 to 2. The refresh must fall back to the middle step, 1, whereas
  // merely limiting the value to the slider's range would give 2.
  vex::platform::UserDefaults::standard().setInteger(QStringLiteral("UIRecognitionStability"), 7);
  controller->refreshSettingsValues();
  EXPECT_EQ(slider->value(), 1);
}

TEST_F(SettingsWindowTest, OcrMethodEnablesItsFieldsAndSaveValidates) {
  mainTabs()->setCurrentIndex(1);
  OcrSettingsPage* ocr = controller->ocrPage();
  ASSERT_NE(ocr, nullptr);
  struct Row {
    int transport, output;
    bool endpoint, executable, textPointer;
  };
  // Transport 1 opens the endpoint and authorization fields, transport 2 the executable and output
  // ones. The text pointer is open for transport 1, and for transport 2 with output 0 but not with
  // output 2. Transport 0 leaves all of these closed.
  const Row rows[] = {{0, 0, false, false, false}, {1, 0, true, false, true}, {2, 0, false, true, true},
                      {2, 2, false, true, false}};
  for (const Row& r : rows) {
    ocr->transportPopUp()->setCurrentIndex(r.transport);
    ocr->outputPopUp()->setCurrentIndex(r.output);
    // Called after both pop-ups are set, so the fields are judged for the pair and not for a state
    // in between.
    ocr->settingsOcrTransportChanged(true);
    EXPECT_EQ(ocr->endpointField()->isEnabled(), r.endpoint) << r.transport;
    EXPECT_EQ(ocr->authorizationField()->isEnabled(), r.endpoint) << r.transport;
    EXPECT_EQ(ocr->executableField()->isEnabled(), r.executable) << r.transport;
    EXPECT_EQ(ocr->outputPopUp()->isEnabled(), r.executable) << r.transport;
    EXPECT_EQ(ocr->textPointerField()->isEnabled(), r.textPointer) << r.transport << "/" << r.output;
    EXPECT_TRUE(ocr->timeoutField()->isEnabled());
  }
  // A command without {input} is refused and nothing is written.
  ocr->transportPopUp()->setCurrentIndex(2);
  ocr->outputPopUp()->setCurrentIndex(0);
  ocr->executableField()->setText(QStringLiteral("/bin/true"));
  // Mixed line endings and a blank line are in the text on purpose; {output} is there, so the
  // missing {input} is what the message has to name.
  ocr->argumentsView()->setPlainText(QStringLiteral("--output\r\n\r\n{output}\n"));
  ocr->settingsSaveOcr();
  EXPECT_EQ(ocr->statusLabel()->text(), QStringLiteral("命令参数必须包含 {input}。"));
  // Looks for a stored object, not a value, since a default would look the same as a refused save.
  EXPECT_FALSE(vex::platform::UserDefaults::standard().hasStoredObject(QStringLiteral("ocr.external.transport")));
  // Check never runs anything: a folder is no program.
  ocr->argumentsView()->setPlainText(QStringLiteral("{input}\n--output\n{output}"));
  // A folder usually carries the execute permission, so checking that permission alone would
  // accept it.
  ocr->executableField()->setText(QStringLiteral("/tmp"));
  ocr->settingsTestOcr();
  EXPECT_EQ(ocr->statusLabel()->text(), QStringLiteral("可执行文件不存在或不可执行。"));
  // The check follows the method chosen in the pop-up, although nothing has been saved: with the
  // system method the bad executable path no longer counts.
  ocr->transportPopUp()->setCurrentIndex(0);
  ocr->settingsTestOcr();
  EXPECT_EQ(ocr->statusLabel()->text(), QStringLiteral("系统 OCR 配置可用。"));
  // Choosing the tab again shows what is stored.
  mainTabs()->setCurrentIndex(0);
  // An unsaved change made while another tab is shown. Returning to the page must drop it and load
  // the stored method, which is still 0 because the save above was refused.
  ocr->transportPopUp()->setCurrentIndex(2);
  mainTabs()->setCurrentIndex(1);
  EXPECT_EQ(ocr->transportPopUp()->currentIndex(), 0);
  EXPECT_EQ(ocr->statusLabel()->text(), QStringLiteral("当前使用系统 OCR。"));
}

TEST_F(SettingsWindowTest, RecordingTakesKeysFromItsOwnWindowOnly) {
  mainTabs()->setCurrentIndex(2);
  controller->beginSettingsHotkeyCaptureAtIndex(9);
  ASSERT_TRUE(controller->isRecordingShortcut());
  // The global hot keys are suspended as soon as recording starts, and nothing else has been asked
  // of the host by then.
  EXPECT_EQ(calls, (std::vector<std::string>{"suspend"}));

  QWidget other;
  other.show();
  // F5 is a key the recorder would accept, so if it listened to the whole program this event would
  // end the recording.
  QKeyEvent elsewhere(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QApplication::sendEvent(&other, &elsewhere);
  EXPECT_TRUE(controller->isRecordingShortcut());
  EXPECT_FALSE(store.hasStoredValue("ScaleRulerHotkey_KeyCode"));

  // A letter alone is refused on a global row, and recording goes on.
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
  QApplication::sendEvent(controller->settingsWindow(), &letter);
  EXPECT_TRUE(controller->isRecordingShortcut());
  EXPECT_NE(find<QLabel>(QStringLiteral("全局快捷键需要至少一个修饰键（F1–F24 除外）")), nullptr);

  // F5 needs no modifier, unlike the letter before it. The slot stores 96 as its key code, not
  // Qt's own value for the key, and 0 for the modifiers.
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QApplication::sendEvent(controller->settingsWindow(), &f5);
  EXPECT_FALSE(controller->isRecordingShortcut());
  EXPECT_EQ(vex::app::hotkeySlotKeyCode(store, 9), 96u);
  EXPECT_EQ(vex::app::hotkeySlotModifiers(store, 9), 0u);
  // Only the last entry is compared, so the test fixes that resuming comes at the end and leaves
  // open what the host was asked in between.
  EXPECT_EQ(calls.back(), "resume") << "our hot keys come back after recording";
  EXPECT_NE(find<QPushButton>(QStringLiteral("F5")), nullptr);

  // Delete while recording turns the slot off.
  controller->beginSettingsHotkeyCaptureAtIndex(9);
  // Slot 9 holds F5 from the recording above, so this shows an assigned slot being turned off.
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(controller->settingsWindow(), &backspace);
  EXPECT_FALSE(controller->isRecordingShortcut());
  EXPECT_FALSE(vex::app::hotkeySlotEnabled(store, 9));
}

TEST(WatermarkEditing, PositionChoicesAndSummaries) {
  // Bits 0 to 8 of the mask are the nine positions. All nine together give choice 0, tiled. The
  // choice is not simply the bit number plus one: bit 0 gives 1, but bit 1 gives 4. 0x11 has two
  // bits and gives 1, the same as bit 0 alone. With none of the nine set the choice is 9, and
  // 0x600 counts as empty because its bits 9 and 10 are no positions.
  const std::tuple<uint64_t, int, const char*> rows[] = {
      {0x1FF, 0, "平铺"}, {0x100, 9, "右下"}, {0x001, 1, "左上"}, {0x11, 1, "2 个位置"}, {0x0, 9, "0 个位置"},
      {0x002, 4, "上中"}, {0x600, 9, "0 个位置"}};
  for (const auto& [mask, index, summary] : rows) {
    EXPECT_EQ(watermarkPositionChoiceIndex(mask), index) << mask;
    EXPECT_EQ(watermarkPositionSummary(mask), QString::fromUtf8(summary)) << mask;
  }
  EXPECT_DOUBLE_EQ(watermarkOpacityForSliderValue(50), 0.5);
  // A value beyond 100 gives 0.35, neither 1.4 nor a limit of 1.0.
  EXPECT_DOUBLE_EQ(watermarkOpacityForSliderValue(140), 0.35);
}

TEST_F(SettingsWindowTest, WatermarkPresetsAreEditedAndSavedAtOnce) {
  // Two objects are compared throughout this test: the shared settings, which hold what is saved,
  // and the page's editing copy, which holds the rows and the selection.
  auto& watermarks = vex::toolbar::VexmoraWatermarkSettings::sharedSettings();
  mainTabs()->setCurrentIndex(3);
  subTabs(3)->setCurrentIndex(0);
  WatermarkSettingsPage* page = controller->watermarkPage();
  ASSERT_NE(page, nullptr);
  // Start from one preset.
  while (page->editingCopy().presets().size() > 1) page->settingsWatermarkDeleteItem(0);
  // The deletions were made on the page, so this shows that they reached the shared settings
  // without a separate save.
  ASSERT_EQ(watermarks.presets().size(), 1);

  page->settingsWatermarkAdd();
  ASSERT_EQ(watermarks.presets().size(), 2) << page->statusLabel()->text().toStdString();
  EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("已自动保存"));
  // The new preset becomes the selected row, so the edits below apply to index 1.
  EXPECT_EQ(page->editingCopy().selectedIndex(), 1);
  EXPECT_EQ(watermarkRowLabel(page->editingCopy().presets()[1]), QStringLiteral("文本 · Vexmora"));
  EXPECT_TRUE(watermarkRowToolTip(page->editingCopy().presets()[1]).endsWith(QStringLiteral("右下")));

  // A text of 65 characters or of spaces only is refused, and so is leaving the row.
  for (const QString& bad : {QString(65, QLatin1Char('x')), QStringLiteral("   ")}) {
    page->textField()->setText(bad);
    page->settingsSaveWatermarks();
    EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("文本水印须为 1–64 个字符"));
    EXPECT_FALSE(page->selectWatermarkAtIndex(0));
    EXPECT_EQ(page->editingCopy().selectedIndex(), 1);
  }
  page->textField()->setText(QStringLiteral("  Mine  "));
  page->settingsSaveWatermarks();
  // The spaces around the text are removed before it is stored.
  EXPECT_EQ(watermarks.presets()[1].text, QStringLiteral("Mine"));

  // An image preset needs its image.
  page->typePopUp()->setCurrentIndex(1);
  // Choosing the image type is not enough to save: the page asks for a picture first, and the
  // import below then completes and saves the preset.
  page->settingsWatermarkTypeChanged();
  EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("请先选择图片水印"));
  QTemporaryDir folder;
  QImage picture(40, 20, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  const QString file = folder.filePath(QStringLiteral("logo.png"));
  ASSERT_TRUE(picture.save(file));
  page->importWatermarkImage(file);
  EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("已自动保存"));
  ASSERT_EQ(watermarks.presets()[1].kind, 1);
  // The stored path must be one that the settings object manages itself.
  EXPECT_TRUE(watermarks.isManagedImagePath(watermarks.presets()[1].imagePath));

  // Six at most; the last one cannot be deleted.
  while (page->editingCopy().presets().size() < 6) page->settingsWatermarkAdd();
  EXPECT_FALSE(page->addButton()->isEnabled());
  // Called directly because the button is disabled by now, so the limit has to hold in the method
  // as well.
  page->settingsWatermarkAdd();
  EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("最多只能设置 6 个水印"));
  page->settingsWatermarkDeleteItem(5);
  EXPECT_EQ(page->editingCopy().selectedIndex(), 4) << "deleting the last row selects the new last row";
  EXPECT_EQ(watermarks.presets().size(), 5);
  while (page->editingCopy().presets().size() > 1) page->settingsWatermarkDeleteItem(0);
  // The same for deletion: the call goes past the disabled button, and the one remaining preset
  // must stay.
  page->settingsWatermarkDeleteItem(0);
  EXPECT_EQ(watermarks.presets().size(), 1);
  for (QPushButton* remove : page->listView()->findChildren<QPushButton*>(QStringLiteral("delete")))
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(SettingsWindowTest, PermissionPageOpensByItselfOnceAtMost) {
  auto& defaults = vex::platform::UserDefaults::standard();
  const QString shownKey = QString::fromLatin1(kPermissionPageShownAtLaunchKey);
  struct Row {
    bool granted, storedShown, opens;
  };
  // Of the three cases only a missing permission with no earlier showing opens the page. A granted
  // permission or a stored flag each prevents it.
  const Row rows[] = {{true, false, false}, {false, false, true}, {false, true, false}};
  for (const Row& r : rows) {
    // SetUp has already opened a window, which must be gone for the null check below to tell
    // whether this call opened one.
    controller->closeAndDestroySettingsWindow();
    accessibilityGranted = r.granted;
    defaults.setBool(shownKey, r.storedShown);
    controller->showPermissionWindowAtLaunchIfNeeded();
    EXPECT_EQ(controller->settingsWindow() != nullptr, r.opens) << r.granted << r.storedShown;
    if (r.opens) {
      EXPECT_EQ(mainTabs()->currentIndex(), 0);
      // The flag was stored as false just before, so true here means that opening the page set it,
      // which keeps it from opening again at the next launch.
      EXPECT_TRUE(defaults.boolForKey(shownKey));
    }
  }
}

TEST_F(SettingsWindowTest, ChangingTheLanguageRebuildsOnTheSameTab) {
  mainTabs()->setCurrentIndex(5);
  EXPECT_NE(find<QLabel>(QStringLiteral("版本 2.3.1 · 原生轻量")), nullptr);
  controller->settingsChangeUiLanguage(1);
  // Fetched after the change, since the rebuild replaces the window and its widgets and makes
  // older pointers useless.
  QWidget* window = controller->settingsWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Vexmora Settings"));
  EXPECT_EQ(mainTabs()->currentIndex(), 5);
  EXPECT_NE(find<QLabel>(QStringLiteral("Version 2.3.1 · Native and Lightweight")), nullptr);
  controller->settingsChangeUiLanguage(0);
  EXPECT_EQ(controller->settingsWindow()->windowTitle(), QStringLiteral("Vexmora 设置"));
}

// The user guide lists the window's tabs, and the sub-tabs of Shortcuts and
// Personalization, by the titles the window shows and in its order, in each
// UI language: a tab renamed or moved in one place only fails here.
TEST_F(SettingsWindowTest, TheGuideNamesTheTabsAsTheWindowShowsThem) {
  const vex::app::HelpSection* settingsSection = nullptr;
  for (std::size_t i = 0; i < vex::app::kHelpSectionCount; ++i) {
    // The section is found by its Chinese title, whichever UI language is active.
    if (std::string(vex::app::helpSection(i).title) == "设置与排障") settingsSection = &vex::app::helpSection(i);
  }
  ASSERT_NE(settingsSection, nullptr);
  for (const int language : {0, 1}) {
    controller->settingsChangeUiLanguage(language);
    const QString guide = QString::fromUtf8(language == 1 ? settingsSection->english : settingsSection->chinese);
    QStringList titles;
    // The titles are collected in one list: 0 to 5 are the main tabs, 6 and 7 the Shortcuts
    // sub-tabs, 8 to 10 those of Personalization.
    for (SettingsTabView* tabs : {mainTabs(), subTabs(2), subTabs(3)}) {
      ASSERT_NE(tabs, nullptr);
      for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabBar()->tabText(i);
    }
    // The guide's one line of pages: the main tabs with each one's sub-tabs
    // in brackets after it.
    QString pagesLine;
    for (const QString& line : guide.split(QLatin1Char('\n')))
      if (line.contains(titles.first()) && line.contains(titles.at(5))) pagesLine = line;
    ASSERT_FALSE(pagesLine.isEmpty()) << "language " << language << ": no line lists the tabs";
    // Puts the sub-tabs right behind their parent, as the guide's line does: 6 and 7 after main
    // tab 2, and 8 to 10 after main tab 3.
    const QStringList order = {titles[0], titles[1], titles[2], titles[6], titles[7], titles[3],
                               titles[8], titles[9], titles[10], titles[4], titles[5]};
    // Each search starts where the last title ended, so a title that stands too early in the line
    // counts as missing. A title of 2 characters found at 5 moves the start to 7. After a miss the
    // start stays, so the remaining titles are still checked.
    qsizetype from = 0;
    for (const QString& title : order) {
      const qsizetype at = pagesLine.indexOf(title, from);
      EXPECT_GE(at, 0) << "language " << language << ": \"" << title.toStdString() << "\" missing or out of order in \""
                       << pagesLine.toStdString() << "\"";
      if (at >= 0) from = at + title.size();
    }
  }
  controller->settingsChangeUiLanguage(0);
}

// Every tab and sub-tab of the window in each UI language: no control cuts
// its text, and the window widens only where a row of tab titles needs it.
TEST_F(SettingsWindowTest, EveryTextShowsWholeOnEveryTabInBothLanguages) {
  for (const int language : {0, 1}) {
    controller->settingsChangeUiLanguage(language);
    QWidget* window = controller->settingsWindow();
    ASSERT_NE(window, nullptr);
    SettingsTabView* main = mainTabs();
    SettingsTabView* shortcuts = subTabs(2);
    SettingsTabView* personal = subTabs(3);
    ASSERT_TRUE(main && shortcuts && personal);
    // The width takes in all three rows, also those not showing, so it need not change when
    // another tab is chosen.
    const int widest = std::max({main->requiredRowWidth(), shortcuts->requiredRowWidth(), personal->requiredRowWidth()});
    EXPECT_EQ(window->width(), std::max(500, widest + 16)) << language;
    const auto check = [&](const QString& view) {
      // Lets pending layout and resize events run first, so the texts are measured at their final
      // sizes.
      QCoreApplication::processEvents();
      for (const vex::app::UnfitText& unfit : vex::app::unfitTextsIn(window))
        ADD_FAILURE() << language << " " << view.toStdString() << ": " << vex::app::unfitTextLine(unfit).toStdString();
    };
    for (int tab = 0; tab < main->count(); ++tab) {
      main->setCurrentIndex(tab);
      // Tabs 2 and 3 have sub-tabs and are walked page by page. The others have none, so the inner
      // loop runs once with page 0.
      SettingsTabView* sub = tab == 2 ? shortcuts : tab == 3 ? personal : nullptr;
      for (int page = 0; page < (sub ? sub->count() : 1); ++page) {
        if (sub) sub->setCurrentIndex(page);
        check(QStringLiteral("%1/%2").arg(tab).arg(page));
      }
    }
  }
  controller->settingsChangeUiLanguage(0);
}

// The English window speaks English on every page, the watermark page's
// status after an edit too: no label, button, choice, field or tip shows a
// Chinese character (the language pop-up names Chinese in Chinese).
TEST_F(SettingsWindowTest, EveryPageInEnglishShowsNoChineseCharacter) {
  controller->settingsChangeUiLanguage(1);
  // The range covers the Chinese ideographs from U+3400 to U+9FFF. Full-width punctuation lies
  // outside it and would not be reported.
  const QRegularExpression chinese(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
  const QStringList languageNames = {QStringLiteral("简体中文"), QStringLiteral("繁體中文")};
  const auto check = [&](const QString& view) {
    QCoreApplication::processEvents();
    QStringList texts;
    for (QWidget* w : controller->settingsWindow()->findChildren<QWidget*>()) {
      // Asks whether the widget would show within the window, which leaves out the pages of
      // unselected tabs; they are checked when their own turn comes.
      if (!w->isVisibleTo(controller->settingsWindow())) continue;
      texts << w->toolTip() << w->accessibleName();
      if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
      // The placeholder is checked and not the field's content, which can be the user's own text.
      if (auto* field = qobject_cast<QLineEdit*>(w)) texts << field->placeholderText();
      if (auto* choice = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < choice->count(); ++i)
          if (!languageNames.contains(choice->itemText(i))) texts << choice->itemText(i);
      if (auto* tabs = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    }
    for (const QString& text : texts)
      EXPECT_FALSE(text.contains(chinese)) << view.toStdString() << ": " << text.toStdString();
  };
  SettingsTabView* main = mainTabs();
  ASSERT_NE(main, nullptr);
  for (int tab = 0; tab < main->count(); ++tab) {
    main->setCurrentIndex(tab);
    SettingsTabView* sub = tab == 2 ? subTabs(2) : tab == 3 ? subTabs(3) : nullptr;
    for (int page = 0; page < (sub ? sub->count() : 1); ++page) {
      if (sub) sub->setCurrentIndex(page);
      check(QStringLiteral("%1/%2").arg(tab).arg(page));
    }
  }
  main->setCurrentIndex(3);
  subTabs(3)->setCurrentIndex(0);
  WatermarkSettingsPage* page = controller->watermarkPage();
  ASSERT_NE(page, nullptr);
  while (page->editingCopy().presets().size() > 1) page->settingsWatermarkDeleteItem(0);
  page->settingsWatermarkAdd();
  EXPECT_EQ(page->statusLabel()->text(), QStringLiteral("Saved automatically"));
  check(QStringLiteral("watermark after an edit"));
  // Takes the added preset away again, since the watermark settings are shared with the other
  // tests.
  page->settingsWatermarkDeleteItem(1);
  controller->settingsChangeUiLanguage(0);
}

// The settings window's alerts bear the program's name as their title, as
// every alert of the program does; an untitled one would show the name of
// the executable ("vexmora") in the title bar.
TEST_F(SettingsWindowTest, AlertsAreTitledWithTheProgramsName) {
  struct Alert {
    const char* name;
    std::function<void()> show;
  };
  const Alert alerts[] = {
      {"the About page's link that could not open", [&] { controller->openLegalPage(0); }},
      {"an OCR field's help", [&] { controller->ocrPage()->settingsShowOcrHelp(0); }},
  };
  for (const Alert& alert : alerts) {
    // Read while it shows (a modal alert runs its own loop), then dismissed.
    std::optional<QString> title;
    // A modal alert does not return from show() until it is closed, so the reading is done by a
    // timer, which keeps firing inside the alert's own loop.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Once a title has been read, later boxes are left alone, so the first visible one decides
        // the result.
        if (!box || !box->isVisible() || title) continue;
        title = box->windowTitle();
        // Closes the box, which ends its loop and lets alert.show() return.
        box->reject();
      }
    });
    look.start(10);
    alert.show();
    // Covers an alert that appears only after show() has returned: events are processed for up to
    // ten seconds before the test reports that none came.
    QDeadlineTimer deadline(10000);
    while (!title && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(title) << alert.name << " shows no alert";
    EXPECT_EQ(title->toStdString(), vex::app::kAlertTitle) << alert.name;
  }
}

}  // namespace

}  // namespace settings_window_test
