#pragma once
// The text-card page on Qt WebEngine: an off-the-record profile whose only
// reachable scheme is the page's own, one page in a frameless view kept off
// the screen, a channel object that carries the page's messages, and
// snapshots of the view.

#include "pins/markdown/markdown_engine_module.h"
#include "pins/markdown/markdown_render_queue.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <map>

class QTimer;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace vex::pins::markdown {

class PageRequestGuard;
class PageSchemeHandler;

// The object the page posts its messages to.
class PageBridge final : public QObject {
  Q_OBJECT
 public:
  explicit PageBridge(MarkdownRenderQueue& queue, QObject* parent = nullptr) : QObject(parent), queue_(queue) {}
  Q_INVOKABLE void post(const QString& message);

 private:
  MarkdownRenderQueue& queue_;
};

class WebEnginePageHost final : public QObject, public MarkdownPageHost {
  Q_OBJECT
 public:
  explicit WebEnginePageHost(MarkdownEngineHooks hooks);
  ~WebEnginePageHost() override;
  MarkdownRenderQueue& queue() { return queue_; }
  const MarkdownRenderQueue& queue() const { return queue_; }

  bool preparePage() override;
  bool hasPage() const override { return view_ != nullptr; }
  void loadPage(const std::string& html, uint64_t token, const std::string& sourceUtf8, int renderMode) override;
  void jobFailed() override { pageReusable_ = false; }
  void callCapturePage(int64_t pageIndex, int64_t offset, int64_t width, int64_t height, uint64_t token) override;
  void takeSnapshot(int64_t width, int64_t height, uint64_t token) override;
  void releasePage() override;
  TimerId startOneShot(int milliseconds, std::function<void()> fire) override;
  void cancelOneShot(TimerId id) override;
  void logLine(const std::string& line) override;

 private:
  void trySnapshot(int64_t width, int64_t height, uint64_t token, int attempt);

  MarkdownEngineHooks hooks_;
  MarkdownRenderQueue queue_{*this};
  QWebEngineProfile* profile_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QWebChannel* channel_ = nullptr;
  PageBridge* bridge_ = nullptr;
  QWebEngineView* view_ = nullptr;
  PageSchemeHandler* schemeHandler_ = nullptr;
  PageRequestGuard* guard_ = nullptr;
  // The page has loaded and no job on it failed: the next job reuses it.
  bool pageReusable_ = false;
  TimerId nextTimer_ = 1;
  std::map<TimerId, QPointer<QTimer>> timers_;
};

// The card's background colour for a job: the page paints it when it is asked
// for its picture, so a snapshot without it is of an earlier moment or job.
QRgb pageMarkerColor(uint64_t token);

}  // namespace vex::pins::markdown
