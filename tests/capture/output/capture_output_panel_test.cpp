/*
 * Drives the real save dialog from inside its own modal loop and checks the path that comes back.
 * whenPanelShows() has to be called before runScreenshotSavePanel(), which returns only once the
 * dialog is closed: the timer left running finds the dialog, and the test's action fills it in or
 * cancels it. The rule for typed names is also checked by itself, without a dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "capture/output/capture_output_panel.h"
#include "platform/temporary_home.h"
#include "support/qt_app_fixture.h"

namespace capture_output_panel_test {

using namespace vex::capture;

namespace {

// Acts on the panel once it is shown, as a user would.
void whenPanelShows(std::function<void(QFileDialog&)> act) {
  // On the heap because it must outlive this call; it deletes itself once the panel has been
  // found.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* panel = qobject_cast<QFileDialog*>(window);
      // Not a file dialog, or not shown yet: the next tick, 20 ms later, looks again.
      if (panel == nullptr || !panel->isVisible()) continue;
      // Stopped before acting, so the action runs once even if it spins an event loop.
      // deleteLater() is needed because this code runs inside the timer's own signal.
      timer->stop();
      timer->deleteLater();
      act(*panel);
      return;
    }
  });
  timer->start();
}

}  // namespace

TEST(CaptureOutputPanel, ProposesTheNameAndReturnsTheConfirmedPngPath) {
  vex::test::TemporaryHome home;
  vex::test::ensureApplication();
  ASSERT_TRUE(QCoreApplication::instance());
  QTemporaryDir folder;
  QString proposed;
  whenPanelShows([&](QFileDialog& panel) {
    proposed = panel.findChild<QLineEdit*>("fileNameEdit")->text();
    EXPECT_EQ(panel.acceptMode(), QFileDialog::AcceptSave);
    panel.setDirectory(folder.path());
    panel.selectFile(folder.filePath("mine"));
    // QFileDialog makes accept() protected while QDialog has it public; the virtual call still
    // reaches the panel's override.
    static_cast<QDialog&>(panel).accept();  // runs the panel's own accept, as the Save button does
  });
  const auto chosen = runScreenshotSavePanel(QStringLiteral("Vexmora_Screenshot_20250101000000_001.png"));
  EXPECT_EQ(proposed, QStringLiteral("Vexmora_Screenshot_20250101000000_001.png"));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(QFileInfo(*chosen).fileName(), QStringLiteral("mine.png"));

  // Cancelling gives an empty optional, not an empty path.
  whenPanelShows([](QFileDialog& panel) { panel.reject(); });
  EXPECT_FALSE(runScreenshotSavePanel(QStringLiteral("x.png")));
}

TEST(CaptureOutputPanel, EveryConfirmedNameEndsInPng) {
  // ".png" is appended unless the name already ends in it in either case, so "shot.PNG" stays and
  // "a.png.gif" gains a second ending.
  const std::pair<const char*, const char*> cases[] = {
      {"/p/shot.jpg", "/p/shot.jpg.png"}, {"/p/shot.PNG", "/p/shot.PNG"},   {"/p/shot.png", "/p/shot.png"},
      {"/p/shot", "/p/shot.png"},         {"/p/a.png.gif", "/p/a.png.gif.png"}, {"/p/.png", "/p/.png"},
  };
  for (const auto& [typed, written] : cases)
    EXPECT_EQ(pngFileNameForTypedName(QString::fromUtf8(typed)), QString::fromUtf8(written)) << typed;
}

TEST(CaptureOutputPanel, ATypedJpegNameIsConfirmedAsAPngWhileThePanelIsModal) {
  vex::test::TemporaryHome home;
  vex::test::ensureApplication();
  QTemporaryDir folder;
  whenPanelShows([&](QFileDialog& panel) {
    // Modal while it shows: a capture hot key waits for it.
    EXPECT_EQ(QApplication::activeModalWidget(), &panel);
    panel.setDirectory(folder.path());
    // Set in the edit field itself, so the name takes the path of typed text rather than of a
    // selected file.
    panel.findChild<QLineEdit*>("fileNameEdit")->setText(QStringLiteral("typed.jpg"));
    static_cast<QDialog&>(panel).accept();
  });
  const auto chosen = runScreenshotSavePanel(QStringLiteral("x.png"));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, QDir(folder.path()).filePath(QStringLiteral("typed.jpg.png")));
}

}  // namespace capture_output_panel_test
