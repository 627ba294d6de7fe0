#include "pins/markdown/webengine_markdown_engine.h"

#include "pins/markdown/markdown_page.h"
#include "pins/markdown/markdown_page_scheme.h"

#include <QQuickWindow>
#include <QWebEngineUrlScheme>

namespace vex::pins::markdown {

void prepareMarkdownEngineOnLoad(bool toolkitOpenGL) {
  // The engine locks its schemes when its first profile is made, not when the
  // application object is: registered here, before the first page, it holds.
  if (QWebEngineUrlScheme::schemeByName(QByteArray(kPageScheme.data(), qsizetype(kPageScheme.size()))).name().isEmpty())
    registerPageScheme();
  // Loaded before the application object, the engine's library points Qt
  // Quick at OpenGL; loaded later, it leaves Qt Quick alone. Either way,
  // without the toolkit's OpenGL the view composes in software.
  if (!toolkitOpenGL) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace vex::pins::markdown
