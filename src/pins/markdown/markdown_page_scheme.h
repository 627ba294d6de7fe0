#pragma once
// Serves the text-card page and its scripts, styles and fonts under the
// page's own scheme: the page from memory, the scripts from the packaged
// libraries (markdown-it, KaTeX with its fonts, highlight.js, DOMPurify) and
// Qt's channel script. Every other request of the page is refused.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace vex::pins::markdown {

// Registers the scheme; before the application object exists.
void registerPageScheme();

// The bytes and type served for a path of the scheme, or nothing.
struct PageAsset {
  QByteArray bytes;
  QByteArray mimeType;
};

// markdown-it's modules with a loader that makes `markdownit` global.
std::optional<QByteArray> bundleMarkdownIt();

class PageSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
  // The page of a job, served at pagePath(token).
  void setPage(uint64_t token, QByteArray html);
  static QString pagePath(uint64_t token);
  std::optional<PageAsset> asset(const QString& path);

 private:
  uint64_t pageToken_ = 0;
  QByteArray page_;
  QHash<QString, PageAsset> cache_;
};

// Refuses every request that is not for the page's scheme or about:.
class PageRequestGuard final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
  static bool allowed(const QUrl& url);
};

}  // namespace vex::pins::markdown
