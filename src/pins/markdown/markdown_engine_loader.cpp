/*
 * Installs three functions in the renderer service, two of which share one renderer state. The
 * first settles the engine's environment; the render call loads the module on first use, turns the
 * text into a job source and passes it to the engine; the shutdown call closes the renderer to
 * further jobs. Engine outcomes and load failures go through the same delivery function, so a
 * caller handles both alike.
 */
#include "pins/markdown/markdown_engine_loader.h"

#include "pins/markdown/markdown_engine_environment.h"
#include "pins/markdown/markdown_engine_hooks.h"
#include "pins/markdown/markdown_render_job.h"
#include "platform/backend/display_backend.h"
#include "platform/base/program_module.h"
#include "platform/base/system_log.h"

#include <QFileInfo>
#include <QLibrary>

#include <memory>

namespace vex::pins {

namespace {

using markdown::MarkdownEngine;

struct ModuleRenderer {
  QStringList moduleFiles;
  bool loadTried = false;
  bool shutDown = false;
  MarkdownEngine* engine = nullptr;

  // The engine, loaded on the first call; null when no module loads.
  MarkdownEngine* loadedEngine() {
    if (loadTried) return engine;
    // Set before the attempt, so a failure is final: later jobs get null at once, with no second
    // search and no second log line.
    loadTried = true;
    markdown::logMarkdownEngineEnvironment();
    if (moduleFiles.isEmpty()) moduleFiles = markdownEngineModuleFiles();
    QStringList errors;
    for (const QString& file : moduleFiles) {
      if (!QFileInfo::exists(file)) {
        errors << file + QStringLiteral(": missing");
        continue;
      }
      // Never unloaded: the engine keeps threads and a helper process. The
      // handle is the process's own to its end (destroying it leaves the
      // module loaded), so nothing of it is left unowned at exit.
      static QLibrary engineLibrary;
      // One library object serves the candidates in turn; it is pointed at the next file only
      // after the one before gave no engine.
      engineLibrary.setFileName(file);
      const auto entry =
          reinterpret_cast<markdown::MarkdownEngineEntry>(engineLibrary.resolve(markdown::kMarkdownEngineEntry));
      if (!entry) {
        errors << engineLibrary.errorString();
        continue;
      }
      // A local, so the module must copy what it keeps before entry returns.
      const markdown::MarkdownEngineHooks hooks = markdown::markdownEngineHooks();
      engine = entry(markdown::kMarkdownEngineInterfaceVersion, &hooks);
      if (engine) return engine;
      errors << file + QStringLiteral(": another interface version");
    }
    platform::logLine("Markdown 渲染模块无法加载：" + errors.join(QStringLiteral("; ")).toStdString());
    return nullptr;
  }

  bool renderSource(const QString& text, int renderMode, QScreen* screen, MarkdownRenderCompletion completion) {
    // False here means the job was refused and its completion is not called.
    if (shutDown || !completion) return false;
    MarkdownEngine* loaded = loadedEngine();
    if (!loaded) {
      markdown::RenderOutcome failed;
      failed.error = markdown::failure::kPrepare;
      markdown::deliverRenderOutcome(failed, completion);
      // True although nothing was rendered: the job was accepted, and its failure goes out the way
      // an engine outcome does.
      return true;
    }
    const markdown::MarkdownJobSource source = markdown::markdownJobSource(text, screen);
    return loaded->renderSource(source.utf8, source.lossless, renderMode, source.screenScale,
                                [completion = std::move(completion)](const markdown::RenderOutcome& outcome) {
                                  markdown::deliverRenderOutcome(outcome, completion);
                                });
  }

  void shutdown() {
    // A quit never loads the engine only to stop it.
    shutDown = true;
    if (engine) engine->shutdown();
  }
};

}  // namespace

QStringList markdownEngineModuleFiles() {
  QStringList files;
  // The installed folder comes before the build tree, and loading tries them in that order.
  for (const bool installed : {true, false}) {
    const std::string file = platform::programModuleFolderFile(markdown::kMarkdownEngineModuleFile, installed);
    if (!file.empty()) files << QString::fromStdString(file);
  }
  return files;
}

void installMarkdownRenderer(QStringList moduleFiles) {
  // Owned jointly by the two lambdas that capture it, so it lives as long as the service keeps
  // either.
  auto renderer = std::make_shared<ModuleRenderer>();
  renderer->moduleFiles = std::move(moduleFiles);
  MarkdownRendererService& service = markdownRendererService();
  service.prepareBeforeApplication = [] {
    markdown::prepareMarkdownEngineEnvironment(platform::displayBackend().toolkitDrawsWithOpenGL());
  };
  service.renderSource = [renderer](const QString& text, int mode, QScreen* screen,
                                    MarkdownRenderCompletion completion) {
    return renderer->renderSource(text, mode, screen, std::move(completion));
  };
  service.shutdown = [renderer] { renderer->shutdown(); };
}

}  // namespace vex::pins
