// The text-fit diagnostic: opens the windows one by one, every tab and
// sub-tab of the settings, every section of the help, the caliper's HUD, and
// lists each text a control cuts. Run it once per UI language.

#include "app/help_content.h"
#include "app/help_window.h"
#include "app/text_fit_report.h"
#include "desktop_tools/desktop_tool_view.h"
#include "desktop_tools/desktop_tools_manager.h"
#include "selftest/self_test_output.h"
#include "selftest/self_test_runner.h"
#include "settings/settings_tab_view.h"
#include "settings/settings_window.h"

#include <QAbstractButton>
#include <QButtonGroup>

#include <memory>

namespace vex::selftest {

namespace {

struct TextFitRun {
  std::vector<app::UnfitText> unfit;
  int views = 0;

  void check(QWidget* window, const QString& view) {
    ++views;
    for (app::UnfitText found : app::unfitTextsIn(window)) {
      found.where = view + QLatin1Char(':') + found.where;
      unfit.push_back(std::move(found));
    }
  }
};

void checkSettingsWindow(settings::SettingsController& controller, TextFitRun& run) {
  controller.showSettingsSection(0, false, false);
  settings::SettingsController::Controls c = controller.controls();
  if (!c.window || !c.tabView) {
    run.unfit.push_back({QStringLiteral("settings"), QStringLiteral("no window"), {}, {}});
    return;
  }
  const auto select = [&](settings::SettingsTabView* view, int index) {
    view->setCurrentIndex(index);
    controller.resizeSettingsWindowForSelectedContent();
  };
  for (int tab = 0; tab < c.tabView->count(); ++tab) {
    select(c.tabView, tab);
    settings::SettingsTabView* sub = tab == 2 ? c.hotkeyTabView : tab == 3 ? c.personalizationTabView : nullptr;
    if (!sub) {
      run.check(c.window, QStringLiteral("settings-tab-%1").arg(tab));
      continue;
    }
    for (int page = 0; page < sub->count(); ++page) {
      select(sub, page);
      run.check(c.window, QStringLiteral("settings-tab-%1-%2").arg(tab).arg(page));
    }
  }
  controller.closeAndDestroySettingsWindow();
}

void checkHelpWindow(TextFitRun& run) {
  app::showHelp();
  app::HelpWindow* window = app::currentHelpWindow();
  if (!window) {
    run.unfit.push_back({QStringLiteral("help"), QStringLiteral("no window"), {}, {}});
    return;
  }
  for (int i = 0; i < int(app::kHelpSectionCount); ++i) {
    window->helpNavigateToSection(i);
    run.check(window, QStringLiteral("help-%1").arg(i));
  }
  window->close();
}

}  // namespace

void SelfTestRunner::runTextFitSelfTest() {
  app::setDrawnTextCollection(true);
  auto run = std::make_shared<TextFitRun>();
  if (settings::SettingsController* controller = hooks_.settingsController ? hooks_.settingsController() : nullptr)
    checkSettingsWindow(*controller, *run);
  else
    run->unfit.push_back({QStringLiteral("settings"), QStringLiteral("no controller"), {}, {}});
  checkHelpWindow(*run);
  // The caliper's HUD is drawn by hand: it reports its own texts when painted.
  auto& tools = desktop_tools::VexmoraDesktopTools::sharedTools();
  tools.toggleTool(2);
  after(1000, [this, run, &tools] {
    if (auto* panel = tools.panel(2)) {
      ++run->views;
      if (auto* view = panel->contentView()) view->repaint();
      panel->repaint();
    } else {
      run->unfit.push_back({QStringLiteral("caliper"), QStringLiteral("no panel"), {}, {}});
    }
    tools.closeAllTools();
    for (app::UnfitText& drawn : app::takeUnfitDrawnTexts()) run->unfit.push_back(std::move(drawn));
    for (const app::UnfitText& unfit : run->unfit)
      writeSelfTestText("[VexmoraSelfTest] text-fit=" + app::unfitTextLine(unfit).toStdString() + "\n");
    writeSelfTestText("[VexmoraSelfTest] text-fit=views:" + std::to_string(run->views) +
                      " unfit:" + std::to_string(run->unfit.size()) + "\n");
    exitSelfTestProcess(run->unfit.empty() ? 0 : 1);
  });
}

}  // namespace vex::selftest
