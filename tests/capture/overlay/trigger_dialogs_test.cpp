// The side-count and custom-size dialogs driven through their widgets, as a
// user would fill them in, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

#include "app/alert_titles.h"
#include "app/text/localized_text.h"
#include "capture/overlay/trigger_dialogs/capture_trigger_dialogs.h"
#include "platform/temporary_home.h"
#include "platform/data/user_defaults.h"
#include "support/qt_app_fixture.h"

namespace trigger_dialogs_test {

using namespace vex::capture;

namespace {

using Step = std::function<void(QWidget& modal)>;

// Runs one step on each modal window as it comes up, in order.
class ModalScript {
 public:
  // Build the script before calling the dialog function. That call blocks until the dialog closes,
  // and the timer gets its turn only while the dialog's event loop is running.
  explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  bool finished() const { return steps_.empty(); }

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A window that stays up for several ticks gets one step only. When no modal is up, the
    // remembered pointer is dropped, since a later dialog may be created at the same address and
    // would be mistaken for the old one.
    if (!modal || modal == last_ || !modal->isVisible() || steps_.empty()) {
      if (!modal) last_ = nullptr;
      return;
    }
    // The window is remembered and the step taken off the queue before the step runs. So
    // finished() tells that each step was started, not that its checks passed.
    last_ = modal;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(*modal);
  }

  std::deque<Step> steps_;
  QTimer timer_;
  QWidget* last_ = nullptr;
};

// Finds the button by its exact visible text, which ties each caller to the interface language in
// force.
void click(QWidget& modal, const QString& label) {
  for (QPushButton* button : modal.findChildren<QPushButton*>()) {
    if (button->text() == label) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button " << label.toStdString();
  // Closing the window lets the blocked dialog call return, so a missing button fails the test
  // instead of hanging it.
  modal.close();
}

QLineEdit& field(QWidget& modal, const char* name) {
  auto* edit = modal.findChild<QLineEdit*>(QString::fromLatin1(name));
  EXPECT_NE(edit, nullptr) << name;
  // EXPECT does not stop the caller, so a missing field is replaced by a spare one and the step
  // can go on to close its dialog. The spare is a widget, so field() may be called only once the
  // application exists.
  static QLineEdit fallback;
  return edit ? *edit : fallback;
}

QString labelText(QWidget& modal, const char* name) {
  auto* label = modal.findChild<QLabel*>(QString::fromLatin1(name));
  // A missing label gives an empty string, which then fails the caller's text comparison.
  return label ? label->text() : QString();
}

Step enterSides(const QString& text, const QString& button = QStringLiteral("开始截图")) {
  // The strings are copied into the step, because it runs after this function has returned.
  return [text, button](QWidget& modal) {
    field(modal, "polygonSidesField").setText(text);
    click(modal, button);
  };
}

Step expectWarning(const QString& message, const QString& informative, const QString& button) {
  return [=](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    EXPECT_NE(box, nullptr);
    // A window of another type still gets the click below, so the dialog call can end after the
    // failure is recorded.
    if (box) {
      EXPECT_EQ(box->windowTitle().toStdString(), vex::app::kAlertTitle);
      EXPECT_EQ(box->text(), message);
      EXPECT_EQ(box->informativeText(), informative);
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
    }
    click(modal, button);
  };
}

class TriggerDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    vex::test::ensureApplication();
    // The language setting outlives a single test, and the steps look for Chinese button texts, so
    // it is set again before each one.
    vex::app::setUiLanguageIsEnglish(false);
  }
};

TEST_F(TriggerDialogs, SidesDialogShowsItsTextsAndStartsWithFour) {
  QString message, informative, placeholder, initial;
  ModalScript script({[&](QWidget& modal) {
    message = labelText(modal, "alertMessage");
    informative = labelText(modal, "alertInformativeText");
    placeholder = field(modal, "polygonSidesField").placeholderText();
    initial = field(modal, "polygonSidesField").text();
    // Starting without touching the field returns the 4 it was filled with. The texts are gathered
    // while the dialog is alive and compared after it has closed.
    click(modal, QStringLiteral("开始截图"));
  }});
  EXPECT_EQ(runCustomPolygonSidesDialog(), std::optional<int64_t>(4));
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(message, QStringLiteral("自定义正多边形边数"));
  EXPECT_EQ(informative, QStringLiteral("请输入 3 到 64 之间的整数。"));
  EXPECT_EQ(placeholder, QStringLiteral("多边形边数"));
  EXPECT_EQ(initial, QStringLiteral("4"));
}

TEST_F(TriggerDialogs, SidesDialogAcceptsTrimmedIntegersInRange) {
  struct Case {
    const char* typed;
    int64_t sides;
  };
  // Both ends of the range, 3 and 64, are accepted, and spaces, tabs and line breaks around the
  // number are ignored.
  for (const Case& c : {Case{" 12 ", 12}, Case{"3", 3}, Case{"64", 64}, Case{"\t7\n", 7}}) {
    ModalScript script({enterSides(QString::fromUtf8(c.typed))});
    EXPECT_EQ(runCustomPolygonSidesDialog(), std::optional<int64_t>(c.sides)) << c.typed;
    EXPECT_TRUE(script.finished()) << c.typed;
  }
}

TEST_F(TriggerDialogs, InvalidSidesWarnThenAskAgainWithTheTextKept) {
  const QString warning = QStringLiteral("边数必须是 3 到 64 之间的整数。");
  // 2 and 65 lie just outside the range; the others are not whole numbers once trimmed. Even "4.0"
  // is refused.
  for (const char* typed : {"2", "65", "12a", "", "   ", "1 2", "4.0"}) {
    const QString text = QString::fromUtf8(typed);
    QString keptText;
    // Three windows come up in turn: the dialog, the warning, and the dialog again. The text must
    // return exactly as typed, so three spaces stay three spaces.
    ModalScript script({enterSides(text),
                        expectWarning(QStringLiteral("边数无效"), warning, QStringLiteral("重新输入")),
                        [&](QWidget& modal) {
                          keptText = field(modal, "polygonSidesField").text();
                          click(modal, QStringLiteral("取消"));
                        }});
    EXPECT_EQ(runCustomPolygonSidesDialog(), std::nullopt) << typed;
    EXPECT_TRUE(script.finished()) << typed;
    EXPECT_EQ(keptText, text) << typed;
  }
}

TEST_F(TriggerDialogs, SidesDialogRetriesUntilValidOrCancelled) {
  ModalScript retry({enterSides(QStringLiteral("65")),
                     expectWarning(QStringLiteral("边数无效"), QStringLiteral("边数必须是 3 到 64 之间的整数。"),
                                   QStringLiteral("重新输入")),
                     enterSides(QStringLiteral("64"))});
  EXPECT_EQ(runCustomPolygonSidesDialog(), std::optional<int64_t>(64));
  EXPECT_TRUE(retry.finished());

  // Cancel never parses what was typed.
  ModalScript cancel({enterSides(QStringLiteral("12"), QStringLiteral("取消"))});
  EXPECT_EQ(runCustomPolygonSidesDialog(), std::nullopt);
  EXPECT_TRUE(cancel.finished());
}

TEST_F(TriggerDialogs, SidesDialogFollowsTheEnglishInterface) {
  vex::app::setUiLanguageIsEnglish(true);
  QString message;
  ModalScript script({[&](QWidget& modal) {
    message = labelText(modal, "alertMessage");
    EXPECT_NE(field(modal, "polygonSidesField").placeholderText(), QStringLiteral("多边形边数"));
    // Closing the window without pressing a button counts as cancelling.
    modal.close();
  }});
  EXPECT_EQ(runCustomPolygonSidesDialog(), std::nullopt);
  vex::app::setUiLanguageIsEnglish(false);
  EXPECT_EQ(message, QStringLiteral("Custom Regular Polygon Sides"));
}

TEST_F(TriggerDialogs, CustomSizeDialogStoresNewSizesOnceInOrder) {
  vex::test::TemporaryHome home;
  ASSERT_TRUE(QDir().mkpath(home.path("config")));
  const QString file = home.path("config/defaults.plist");
  vex::platform::UserDefaults defaults(file);

  struct Case {
    const char* width;
    const char* height;
    const char* button;
    CustomSizeDialogOutcome outcome;
  };
  // The rows share one store and depend on their order: 512 x 512 is added first and refused as
  // present afterwards. "0512" and " 512 " both read as 512, so they count as the same size.
  const Case cases[] = {
      {"512", "512", "保存", CustomSizeDialogOutcome::Added},
      {"512", "512", "保存", CustomSizeDialogOutcome::AlreadyPresent},
      {"0512", " 512 ", "保存", CustomSizeDialogOutcome::AlreadyPresent},
      {"5 12", "512", "保存", CustomSizeDialogOutcome::Invalid},
      {"1", "300", "保存", CustomSizeDialogOutcome::Invalid},
      {"20001", "2", "保存", CustomSizeDialogOutcome::Invalid},
      {"-5", "10", "保存", CustomSizeDialogOutcome::Invalid},
      {"", "10", "保存", CustomSizeDialogOutcome::Invalid},
      {"20000", "2", "保存", CustomSizeDialogOutcome::Added},
      {"640", "480", "取消", CustomSizeDialogOutcome::Cancelled},
  };
  for (const Case& c : cases) {
    std::deque<Step> steps{[&c](QWidget& modal) {
      field(modal, "customWidthField").setText(QString::fromUtf8(c.width));
      field(modal, "customHeightField").setText(QString::fromUtf8(c.height));
      click(modal, QString::fromUtf8(c.button));
    }};
    // Only invalid input brings up a second window. Unlike the sides dialog, this one does not ask
    // again: the call returns once the warning is dismissed.
    if (c.outcome == CustomSizeDialogOutcome::Invalid)
      steps.push_back(expectWarning(QStringLiteral("尺寸无效"), QStringLiteral("宽度和高度必须在 2 到 20000 之间。"),
                                    QStringLiteral("好")));
    ModalScript script(std::move(steps));
    EXPECT_EQ(runAddCustomSizePresetDialog(defaults), c.outcome) << c.width << "x" << c.height;
    EXPECT_TRUE(script.finished()) << c.width << "x" << c.height;
  }

  // What a later run of the program reads back.
  vex::platform::UserDefaults reread(file);
  const QVariantList presets = reread.arrayForKey(QStringLiteral("CustomSizePresets"));
  ASSERT_EQ(presets.size(), 2);
  EXPECT_EQ(presets[0].toMap().value("w").toLongLong(), 512);
  EXPECT_EQ(presets[0].toMap().value("h").toLongLong(), 512);
  EXPECT_EQ(presets[1].toMap().value("w").toLongLong(), 20000);
  EXPECT_EQ(presets[1].toMap().value("h").toLongLong(), 2);
}

TEST_F(TriggerDialogs, CustomSizeDialogShowsItsFieldsAndUnit) {
  vex::test::TemporaryHome home;
  vex::platform::UserDefaults defaults(home.path("defaults.plist"));
  QString message, unit, widthPlaceholder, heightPlaceholder, width, height;
  ModalScript script({[&](QWidget& modal) {
    message = labelText(modal, "alertMessage");
    unit = labelText(modal, "customSizeUnitLabel");
    widthPlaceholder = field(modal, "customWidthField").placeholderText();
    heightPlaceholder = field(modal, "customHeightField").placeholderText();
    width = field(modal, "customWidthField").text();
    height = field(modal, "customHeightField").text();
    EXPECT_EQ(labelText(modal, "alertInformativeText"),
              QStringLiteral("输入宽度和高度，保存后会出现在“自定义 > 我的尺寸”中。"));
    click(modal, QStringLiteral("取消"));
  }});
  EXPECT_EQ(runAddCustomSizePresetDialog(defaults), CustomSizeDialogOutcome::Cancelled);
  EXPECT_EQ(message, QStringLiteral("新增截图尺寸"));
  EXPECT_EQ(unit, QStringLiteral("单位：px"));
  EXPECT_EQ(widthPlaceholder, QStringLiteral("宽度"));
  EXPECT_EQ(heightPlaceholder, QStringLiteral("高度"));
  EXPECT_EQ(width, QStringLiteral("512"));
  EXPECT_EQ(height, QStringLiteral("512"));
  // Cancelling must not even create the key, although the fields already held a valid 512 x 512.
  EXPECT_FALSE(defaults.hasStoredObject(QStringLiteral("CustomSizePresets")));
}

TEST(CustomSizePresets, AdditionKeepsOrderAndRefusesDuplicates) {
  // The two starting sizes mirror each other and count as different, so width and height are not
  // interchangeable. A new size goes to the end, and a duplicate gives no list at all.
  const QVariantList start{QVariantMap{{"w", 100}, {"h", 50}}, QVariantMap{{"w", 50}, {"h", 100}}};
  const auto added = customSizePresetsWithAddition(start, 640, 480);
  ASSERT_TRUE(added);
  ASSERT_EQ(added->size(), 3);
  EXPECT_EQ(added->at(2).toMap().value("w").toLongLong(), 640);
  EXPECT_EQ(added->at(2).toMap().value("h").toLongLong(), 480);
  EXPECT_EQ(customSizePresetsWithAddition(start, 100, 50), std::nullopt);
  EXPECT_EQ(customSizePresetsWithAddition(start, 50, 100), std::nullopt);
  // Same width, other height is a new size.
  EXPECT_TRUE(customSizePresetsWithAddition(start, 100, 100));
}

}  // namespace
}  // namespace trigger_dialogs_test
