/*
 * Drives a hidden web view on behalf of the job queue and reports back what happens in it. The
 * profile, page, channel and view are built together on first need, kept across jobs and torn down
 * together by releasePage. A job reaches the page by a full load or, once a load has succeeded, by
 * a script call; the page answers through the bridge, which passes its messages to the queue.
 * Snapshots are retried until the job's marker colour shows, because the view can lag behind the
 * page.
 */
#include "pins/markdown/webengine_page_host.h"

#include "pins/markdown/markdown_page.h"
#include "pins/markdown/markdown_page_scheme.h"

#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace vex::pins::markdown {

namespace {

// Off the screen: the view is painted for its snapshots and never seen.
constexpr int kHiddenOrigin = -30000;
// Waits for the view to show the job's page before the snapshot counts as failed.
constexpr int kSnapshotAttempts = 120;
// 120 retries of 25 ms wait at least 3000 ms in all; the queue's job timeout keeps running
// meanwhile and can end the job first.
constexpr int kSnapshotRetryMilliseconds = 25;

// Only the page's own scheme (and about:) may be navigated to.
class GuardedPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return PageRequestGuard::allowed(url); }
  // Returning null refuses any new window the page asks for.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

}  // namespace

// Odd tokens give blue 254 and even ones 253, so job 7 cannot be mistaken for job 6, nor either
// for a plain white page, whose blue is 255. The page must paint the same values.
QRgb pageMarkerColor(uint64_t token) { return qRgb(255, 255, token % 2 ? 254 : 253); }

void PageBridge::post(const QString& message) {
  // The view borrows the string's buffer and is valid only during this call.
  queue_.pageMessageReceived(std::u16string_view(reinterpret_cast<const char16_t*>(message.utf16()), size_t(message.size())));
}

WebEnginePageHost::WebEnginePageHost(MarkdownEngineHooks hooks) : hooks_(std::move(hooks)) {
  queue_.setPageTemplate(std::string(markdownPageTemplate()));
}

WebEnginePageHost::~WebEnginePageHost() {
  for (auto& [id, timer] : timers_) delete timer.data();
}

// view_ stands for the whole set: while it is non-null the other page objects exist too and are
// reused.
bool WebEnginePageHost::preparePage() {
  if (view_) return true;
  // No storage name: an off-the-record profile that writes nothing to disk.
  profile_ = new QWebEngineProfile(this);
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setSpellCheckEnabled(false);
  // Handler and guard belong to the profile and go with it.
  schemeHandler_ = new PageSchemeHandler(profile_);
  guard_ = new PageRequestGuard(profile_);
  profile_->installUrlSchemeHandler(QByteArray(kPageScheme.data(), qsizetype(kPageScheme.size())), schemeHandler_);
  profile_->setUrlRequestInterceptor(guard_);

  page_ = new GuardedPage(profile_, this);
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  page_->setBackgroundColor(Qt::white);
  // The channel belongs to the page and the bridge to the channel, so deleting the page removes
  // both.
  channel_ = new QWebChannel(page_);
  bridge_ = new PageBridge(queue_, channel_);
  channel_->registerObject(QStringLiteral("vexmora"), bridge_);
  page_->setWebChannel(channel_);
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
    // Needed even with no job running: the queue then ignores the report, and this flag alone
    // keeps the next job from running a script in a dead page.
    pageReusable_ = false;
    queue_.pageProcessEnded();
  });
  connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) { pageReusable_ = ok; });

  // The view has no parent, so it is releasePage that deletes it.
  view_ = new QWebEngineView();
  view_->setPage(page_);
  view_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                        Qt::WindowDoesNotAcceptFocus);
  // Called before show(), so that whatever the hook sets is in place when the window first
  // appears.
  if (hooks_.hideView) hooks_.hideView(view_);
  view_->setAttribute(Qt::WA_ShowWithoutActivating);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  view_->resize(760, 600);
  view_->move(kHiddenOrigin, kHiddenOrigin);
  view_->show();
  view_->lower();
  return true;
}

void WebEnginePageHost::loadPage(const std::string& html, uint64_t token, const std::string& sourceUtf8,
                                 int renderMode) {
  if (pageReusable_) {
    view_->resize(760, 600);
    // The text travels as Base64, which has no quotes, backslashes or line breaks that could end
    // the script's string literal early.
    const QString script = QStringLiteral("window.vexmoraRender(%1,%2,\"%3\");")
                               .arg(token)
                               .arg(renderMode)
                               .arg(QString::fromLatin1(base64Encode(sourceUtf8)));
    page_->runJavaScript(script);
    return;
  }
  // The handler must hold the page before load() requests its path.
  schemeHandler_->setPage(token, QByteArray(html.data(), qsizetype(html.size())));
  QUrl url;
  url.setScheme(QString::fromLatin1(kPageScheme.data(), qsizetype(kPageScheme.size())));
  url.setPath(PageSchemeHandler::pagePath(token));
  view_->resize(760, 600);
  page_->load(url);
}

void WebEnginePageHost::callCapturePage(int64_t pageIndex, int64_t offset, int64_t width, int64_t height,
                                        uint64_t token) {
  if (!view_) {
    queue_.pageCaptureCallFailed(token);
    return;
  }
  // The view takes the document's full size, so that one grab covers the whole card.
  view_->resize(int(width), int(height));
  view_->move(kHiddenOrigin, kHiddenOrigin);
  // The wrapper turns an exception into false, since the callback receives only a value. Anything
  // but a true boolean, such as an empty result, counts as a failure.
  const QString script = QStringLiteral(
                             "(function(){try{window.vexmoraCapturePage(%1,%2);return true;}catch(e){return false;}})()")
                             .arg(pageIndex)
                             .arg(offset);
  // The result arrives later, when the host may be gone; the token lets the queue ignore it if the
  // job has ended.
  QPointer<WebEnginePageHost> self(this);
  page_->runJavaScript(script, [self, token](const QVariant& result) {
    if (self && !(result.typeId() == QMetaType::Bool && result.toBool())) self->queue_.pageCaptureCallFailed(token);
  });
}

void WebEnginePageHost::takeSnapshot(int64_t width, int64_t height, uint64_t token) {
  trySnapshot(width, height, token, 0);
}

void WebEnginePageHost::trySnapshot(int64_t width, int64_t height, uint64_t token, int attempt) {
  // Ends the retries silently once the job has finished or the page was released; there is nobody
  // left to report to.
  if (!view_ || queue_.token() != token || !queue_.running()) return;
  const QImage image = view_->grab(QRect(0, 0, int(width), int(height))).toImage();
  // Pixel (1, 1) is compared without its alpha byte: token 8 needs 0xFFFFFD. The size test makes
  // sure that the pixel exists.
  const bool current = !image.isNull() && image.width() > 2 && image.height() > 2 &&
                       (image.pixel(1, 1) & 0xFFFFFF) == (pageMarkerColor(token) & 0xFFFFFF);
  if (!current && attempt < kSnapshotAttempts) {
    // The view has not caught up with the page yet.
    QPointer<WebEnginePageHost> self(this);
    QTimer::singleShot(kSnapshotRetryMilliseconds, this, [self, width, height, token, attempt] {
      if (self) self->trySnapshot(width, height, token, attempt + 1);
    });
    return;
  }
  // Reached with the marker found or the retries used up. No image is reported as an empty
  // picture, and one without the marker as a picture that is not usable.
  if (image.isNull()) {
    queue_.snapshotTaken(token, std::any(), false);
    return;
  }
  const QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  queue_.snapshotTaken(token, std::any(copy), current && !copy.isNull());
}

void WebEnginePageHost::releasePage() {
  if (!view_ && !page_) return;
  if (page_) {
    page_->triggerAction(QWebEnginePage::Stop);
    page_->setWebChannel(nullptr);
  }
  // The page goes before its profile; deleted later, since a message of the
  // page may be on the stack.
  if (view_) {
    view_->hide();
    view_->setPage(nullptr);
    view_->deleteLater();
  }
  // A local copy, because the member is cleared below while the deletion is still to come.
  QWebEngineProfile* profile = profile_;
  if (page_) {
    connect(page_, &QObject::destroyed, profile, [profile] { profile->deleteLater(); });
    page_->deleteLater();
  } else if (profile) {
    profile->deleteLater();
  }
  // Cleared at once, so hasPage() is false and a new set can be built while the old one awaits
  // deletion.
  pageReusable_ = false;
  view_ = nullptr;
  page_ = nullptr;
  channel_ = nullptr;
  bridge_ = nullptr;
  profile_ = nullptr;
  schemeHandler_ = nullptr;
  guard_ = nullptr;
}

MarkdownPageHost::TimerId WebEnginePageHost::startOneShot(int milliseconds, std::function<void()> fire) {
  const TimerId id = nextTimer_++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, [this, id, timer, fire = std::move(fire)] {
    // Forgotten before fire() runs, so a cancel from inside the callback finds nothing. The timer
    // is deleted later because its own signal is still being delivered.
    timers_.erase(id);
    timer->deleteLater();
    fire();
  });
  timers_[id] = timer;
  timer->start(milliseconds);
  return id;
}

void WebEnginePageHost::cancelOneShot(TimerId id) {
  const auto it = timers_.find(id);
  // A timer that has fired or was already cancelled is no longer listed, and cancelling it does
  // nothing.
  if (it == timers_.end()) return;
  if (it->second) {
    // Stopped at once, as deleteLater alone would leave it able to fire before its deletion.
    it->second->stop();
    it->second->deleteLater();
  }
  timers_.erase(it);
}

void WebEnginePageHost::logLine(const std::string& line) {
  if (hooks_.logLine) hooks_.logLine(line);
}

}  // namespace vex::pins::markdown

// The meta-object code of this file's classes, compiled with it: no unit of its own.
#include "moc_webengine_page_host.cpp"
