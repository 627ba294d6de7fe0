/*
 * Answers the page's requests from memory or from installed packages, and blocks requests under
 * foreign schemes. A request first passes PageRequestGuard, which looks at the scheme alone;
 * requestStarted() then has asset() look the path up and replies with the bytes or with "not
 * found". The job's page is held apart under its token, while library files and the markdown-it
 * bundle are read on first use and kept in the handler's cache. registerPageScheme() has to run
 * before pages are loaded through the handler.
 */
#include "pins/markdown/markdown_page_scheme.h"

#include "pins/markdown/markdown_page.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace vex::pins::markdown {

namespace {

QByteArray schemeName() { return QByteArray(kPageScheme.data(), qsizetype(kPageScheme.size())); }

// The packaged files the page may load, by their path under the scheme.
struct PackagedFile {
  const char* path;
  const char* file;
  const char* mimeType;
};
// Keys are compared with the URL path, so each starts with a slash. The KaTeX style sheet has to
// stay under /katex/: its relative font URLs then resolve to /katex/fonts/, the prefix asset()
// matches. The ":" path is a Qt resource, which QFile opens like a disk file.
constexpr PackagedFile kPackagedFiles[] = {
    {"/katex/katex.min.js", "/usr/share/javascript/katex/katex.min.js", "text/javascript"},
    {"/katex/katex.min.css", "/usr/share/javascript/katex/katex.min.css", "text/css"},
    {"/highlight.min.js", "/usr/share/javascript/highlight.js/highlight.min.js", "text/javascript"},
    {"/highlight.css", "/usr/share/javascript/highlight.js/styles/github.css", "text/css"},
    {"/purify.min.js", "/usr/share/nodejs/dompurify/dist/purify.min.js", "text/javascript"},
    {"/qwebchannel.js", ":/qtwebchannel/qwebchannel.js", "text/javascript"},
};
constexpr const char* kKatexFontFolder = "/usr/share/javascript/katex/fonts/";
// markdown-it is packaged as CommonJS modules only (its browser build is a
// stub that requires them): the page gets them bundled with a small loader.
constexpr const char* kMarkdownItFolder = "/usr/share/nodejs/markdown-it/";
// Relative to kMarkdownItFolder, and reused as the module ids of the bundle. A dependency left out
// here would end in "module not found" when the page runs the bundle, since resolve() searches
// nothing but defs.
constexpr const char* kMarkdownItModuleFolders[] = {"lib", "node_modules/linkify-it", "node_modules/mdurl",
                                                    "node_modules/uc.micro"};

// An empty result means the file could not be opened; an empty file still gives an engaged, empty
// array.
std::optional<QByteArray> readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

QByteArray jsString(const QString& text) {
  QByteArray out = "\"";
  for (const QChar c : text) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += '\\';
    out += c.toLatin1();
  }
  return out + "\"";
}

}  // namespace

// Wraps each module in a function stored in defs under its relative path, then appends a small
// require() that runs them on demand. One unreadable file gives up the whole bundle, so the page
// never gets a partial library.
std::optional<QByteArray> bundleMarkdownIt() {
  const QDir root(QString::fromLatin1(kMarkdownItFolder));
  QStringList files{QStringLiteral("index.js")};
  for (const char* folder : kMarkdownItModuleFolders) {
    QDirIterator it(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.js"), QStringLiteral("*.json")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString relative = root.relativeFilePath(it.next());
      // Package metadata is not needed as a module: resolve() finds a package by its index.js and
      // never reads an entry point from package.json.
      if (relative.endsWith(QLatin1String("package.json")) || relative.endsWith(QLatin1String("pkgjs-lock.json"))) continue;
      files << relative;
    }
  }
  // Directory iteration has no guaranteed order; sorting makes the same set of files give the same
  // bundle. Execution order does not depend on it, as modules run when first required.
  files.sort();
  QByteArray out = "(function (global) {\nvar defs = {};\n";
  for (const QString& relative : files) {
    const auto source = readFile(root.filePath(relative));
    if (!source) return std::nullopt;
    out += "defs[" + jsString(relative) + "] = function (module, exports, require) {\n";
    // A JSON file is a bare value, so it needs the assignment to become the module's exports; a
    // script assigns its exports itself.
    out += relative.endsWith(QLatin1String(".json")) ? "module.exports = " + *source + ";" : *source;
    out += "\n};\n";
  }
  // resolve() turns a request into a key of defs. From 'lib/index.js', './common/utils' becomes
  // 'lib/common/utils' and matches with '.js' added; a bare 'mdurl' becomes 'node_modules/mdurl'
  // and matches as 'node_modules/mdurl/index.js'. load() stores the module in cache before running
  // it, so modules that require each other get the exports filled so far instead of recursing
  // without end.
  out += R"JS(
// Node's punycode is only asked for international link hosts; the page loads no links.
var builtins = { punycode: { toASCII: function (s) { return s; }, toUnicode: function (s) { return s; } } };
var cache = {};
function normalize(parts) {
  var out = [];
  parts.forEach(function (p) { if (p === '..') out.pop(); else if (p && p !== '.') out.push(p); });
  return out.join('/');
}
function resolve(from, request) {
  if (builtins.hasOwnProperty(request)) return request;
  var base = request.charAt(0) === '.' ? normalize(from.split('/').slice(0, -1).concat(request.split('/')))
                                       : normalize(('node_modules/' + request).split('/'));
  var candidates = [base, base + '.js', base + '.json', (base ? base + '/' : '') + 'index.js'];
  for (var i = 0; i < candidates.length; ++i) if (defs.hasOwnProperty(candidates[i])) return candidates[i];
  throw new Error('module not found: ' + request + ' from ' + from);
}
function load(id) {
  if (builtins.hasOwnProperty(id)) return builtins[id];
  if (cache.hasOwnProperty(id)) return cache[id].exports;
  var module = cache[id] = { exports: {} };
  defs[id](module, module.exports, function (request) { return load(resolve(id, request)); });
  return module.exports;
}
global.markdownit = load('index.js');
})(window);
)JS";
  return out;
}

void registerPageScheme() {
  QWebEngineUrlScheme scheme(schemeName());
  // Path syntax means URLs without a host, so the whole address after the scheme is the path that
  // asset() looks up.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  // Secure, and not local: the page can reach no file: or other local URL.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QString PageSchemeHandler::pagePath(uint64_t token) { return QStringLiteral("/page/%1.html").arg(token); }

// One page is held at a time: setting the next makes the former token's path unknown to asset().
void PageSchemeHandler::setPage(uint64_t token, QByteArray html) {
  pageToken_ = token;
  page_ = std::move(html);
}

// Looks in the order page, built-in script and style, cache, packaged files. The page stays out of
// the cache because it changes with each job.
std::optional<PageAsset> PageSchemeHandler::asset(const QString& path) {
  // Before the first setPage() the token is 0 and the page empty; the emptiness test keeps
  // /page/0.html from being served then.
  if (path == pagePath(pageToken_) && !page_.isEmpty()) return PageAsset{page_, "text/html"};
  if (path == QLatin1String("/page.js")) {
    return PageAsset{QByteArray(markdownPageScript().data(), qsizetype(markdownPageScript().size())), "text/javascript"};
  }
  if (path == QLatin1String("/page.css")) {
    return PageAsset{QByteArray(markdownPageStyle().data(), qsizetype(markdownPageStyle().size())), "text/css"};
  }
  if (const auto it = cache_.constFind(path); it != cache_.constEnd()) return *it;
  std::optional<PageAsset> found;
  if (path == QLatin1String("/markdown-it.js")) {
    if (auto bundle = bundleMarkdownIt()) found = PageAsset{*bundle, "text/javascript"};
  }
  for (const PackagedFile& f : kPackagedFiles) {
    if (path == QLatin1String(f.path)) {
      if (auto bytes = readFile(QString::fromLatin1(f.file))) found = PageAsset{*bytes, f.mimeType};
      break;
    }
  }
  // The file name is joined to a disk folder, so the pattern admits no slash and no dot but the
  // one before the extension; a path with ".." cannot match. The extension also gives the type:
  // "woff2" becomes "font/woff2".
  static const QRegularExpression fontName(QStringLiteral("^/katex/fonts/([A-Za-z0-9_-]+\\.(woff2|woff|ttf))$"));
  if (const auto match = fontName.match(path); !found && match.hasMatch()) {
    if (auto bytes = readFile(QLatin1String(kKatexFontFolder) + match.captured(1))) {
      found = PageAsset{*bytes, QByteArray("font/") + match.captured(2).toLatin1()};
    }
  }
  // Failures are not remembered, so a file that could not be read is tried again on the next
  // request.
  if (found) cache_.insert(path, *found);
  return found;
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  // The query and fragment play no part in the lookup. Methods other than GET end as "not found"
  // too.
  const auto found = job->requestMethod() == "GET" ? asset(url.path()) : std::nullopt;
  if (!found) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The job owns the buffer, which must stay alive and open while the engine reads the reply; it
  // is freed together with the job.
  auto* buffer = new QBuffer(job);
  buffer->setData(found->bytes);
  buffer->open(QIODevice::ReadOnly);
  job->reply(found->mimeType, buffer);
}

// Passing here does not mean the path exists: an unknown path under the page's scheme is refused
// later by asset(). Schemes such as data: and blob: are blocked as well.
bool PageRequestGuard::allowed(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme == QLatin1String(schemeName()) || scheme == QLatin1String("about");
}

void PageRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
  // Pasted text must never reach the network or the disk through the page.
  if (!allowed(info.requestUrl())) info.block(true);
}

}  // namespace vex::pins::markdown
