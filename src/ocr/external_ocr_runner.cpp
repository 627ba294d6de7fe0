/*
 * Runs one OCR job outside the application. runExternalOcrJob encodes the image as PNG, stores it
 * in a folder made for this request, and then posts it over HTTP or starts a program; both paths
 * hand back an Answer with raw bytes or an error key. The bytes are then taken as plain text or
 * parsed into text and regions, whose boxes are flipped to a bottom-left origin. Failures travel
 * as short keys, which externalOcrMessageForKey turns into readable text. The calling thread
 * blocks throughout, and the request folder exists until the job returns.
 */
#include "ocr/external_ocr_runner.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "ocr/external_ocr_answer_reader.h"
#include "platform/base/process_runner.h"
#include "platform/base/user_folders.h"

namespace vex::ocr {

namespace {

constexpr char kImageEncodeFailed[] = "external_ocr_image_encode_failed";
constexpr char kHttpFailed[] = "external_ocr_http_failed";
constexpr char kHttpStatus[] = "external_ocr_http_status";
constexpr char kTimeout[] = "external_ocr_timeout";
constexpr char kResponseTooLarge[] = "external_ocr_response_too_large";
constexpr char kProcessStartFailed[] = "external_ocr_process_start_failed";
constexpr char kProcessFailed[] = "external_ocr_process_failed";
constexpr char kPipeTimeout[] = "external_ocr_pipe_timeout";
constexpr char kOutputMissing[] = "external_ocr_output_missing";
constexpr char kInsecureAuthorization[] = "external_ocr_insecure_authorization";

ExternalOcrOutcome failure(const std::string& key) {
  ExternalOcrOutcome outcome;
  outcome.errorKey = key;
  return outcome;
}

// Decoding replaces malformed sequences with U+FFFD, so encoding the result again gives other
// bytes than came in. A lone byte FF, for example, comes back as EF BF BD and the comparison
// fails.
bool isValidUtf8(const std::string& text) {
  QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return decoded.toUtf8() == QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
}

// One malformed sequence empties the whole text; there is no partial repair. The job still reports
// success in that case, with an empty string.
std::string utf8OrEmpty(std::string text) { return isValidUtf8(text) ? text : std::string(); }

// An empty errorKey means success, even when bytes is empty too, so callers must test the key and
// not the bytes.
struct Answer {
  std::string bytes;
  std::string errorKey;
};

// Reads a regular file, never through a link, at most the cap plus one byte.
Answer readOutputFile(const QString& path) {
  // O_NONBLOCK keeps the open from hanging when the program left a FIFO at this path; the type
  // check below then turns it away. O_NOFOLLOW makes the open fail if the last path component is a
  // symbolic link.
  int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {{}, kOutputMissing};
  struct stat info {};
  // Checking the open descriptor instead of the path means the type belongs to the very file that
  // is read, even if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return {{}, kOutputMissing};
  }
  std::string bytes;
  std::array<char, 65536> buffer{};
  // The loop goes on when the size is exactly at the cap, because one more read is needed to tell
  // a file of 33554432 bytes, which is accepted, from a longer one.
  while (bytes.size() <= kExternalOcrMaximumAnswerBytes) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      ::close(fd);
      return {{}, kOutputMissing};
    }
    if (n == 0) break;
    bytes.append(buffer.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  if (bytes.size() > kExternalOcrMaximumAnswerBytes) return {{}, kResponseTooLarge};
  return {std::move(bytes), {}};
}

Answer runHttp(const Configuration& configuration, const std::string& png, const std::string& authorization) {
  const QUrl url(QString::fromStdString(configuration.endpoint), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
    return {{}, kHttpFailed};
  }
  if (!authorization.empty() && !endpointMaySendAuthorization(configuration.endpoint)) {
    // Never send the value in the clear to another machine, and never drop it silently.
    return {{}, kInsecureAuthorization};
  }
  const int timeoutMs = configuration.timeoutSeconds * 1000;
  QNetworkRequest request(url);
  // A redirect is not followed, so the image and the authorization header do not travel on to
  // another address. A 302 comes back as an ordinary status and ends as kHttpStatus below.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  // This limit counts time without any transfer, so a service that keeps sending a few bytes would
  // not trip it. The guard timer further down bounds the whole call.
  request.setTransferTimeout(timeoutMs);
  std::string body;
  if (configuration.httpBody == 1) {
    body = externalOcrJsonBody(configuration.imageField, png);
    request.setRawHeader("Content-Type", "application/json");
  } else {
    body = externalOcrMultipartBody(configuration.imageField, png);
    // The header names the boundary without the two extra dashes that externalOcrMultipartBody
    // puts before it. Both must use the same constant or the service cannot split the body.
    request.setRawHeader("Content-Type",
                         QByteArray("multipart/form-data; boundary=") + kExternalOcrMultipartBoundary);
  }
  if (!authorization.empty()) {
    request.setRawHeader(QByteArray::fromStdString(configuration.authorizationHeader),
                         QByteArray::fromStdString(authorization));
  }

  // A manager of its own per request: no shared cookies, cache or credentials.
  QNetworkAccessManager manager;
  manager.setCookieJar(nullptr);
  // The loop is also the context object of the handlers below. It is declared after the manager
  // and so destroyed first, which disconnects them before the manager destroys its reply.
  QEventLoop loop;
  QNetworkReply* reply = manager.post(request, QByteArray::fromStdString(body));
  QByteArray data;
  bool tooLarge = false;
  bool timedOut = false;
  // A declared length over the cap ends the request as soon as the headers are in. The header may
  // be absent, so the readyRead handler counts the real bytes as well. Testing for length >= 1
  // keeps a negative number from turning into a huge unsigned one.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    bool known = false;
    qlonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length >= 1 && static_cast<unsigned long long>(length) > kExternalOcrMaximumAnswerBytes) {
      // The flag must be set before abort(), which finishes the reply with OperationCanceledError.
      // Without it the code below would report a time-out.
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    QByteArray piece = reply->readAll();
    // The sum is checked before the append, so data never grows past the cap.
    if (static_cast<size_t>(data.size()) + static_cast<size_t>(piece.size()) > kExternalOcrMaximumAnswerBytes) {
      tooLarge = true;
      reply->abort();
      return;
    }
    data.append(piece);
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
    loop.quit();
  });
  // The extra second lets the transfer time-out fire first when nothing moves at all: with 30
  // seconds configured, that one is due after 30000 ms and the guard after 31000 ms.
  guard.start(timeoutMs + 1000);
  // quit() has no effect on a loop that is not running yet, so entering it with a finished reply
  // would wait for the guard timer.
  if (!reply->isFinished()) loop.exec();
  guard.stop();

  const QNetworkReply::NetworkError error = reply->error();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Picks up bytes still buffered when the reply finished, under the same cap.
  if (!tooLarge && reply->bytesAvailable() > 0) {
    QByteArray rest = reply->readAll();
    if (static_cast<size_t>(data.size() + rest.size()) > kExternalOcrMaximumAnswerBytes) tooLarge = true;
    else data.append(rest);
  }
  reply->deleteLater();
  // Time-outs are decided first. The transfer time-out aborts the request and can show up as a
  // cancelled operation, so a cancellation that the size check did not cause counts as a time-out.
  if (timedOut || (error == QNetworkReply::OperationCanceledError && !tooLarge) ||
      error == QNetworkReply::TimeoutError) {
    return {{}, kTimeout};
  }
  if (tooLarge) return {{}, kResponseTooLarge};
  // A refused connection has no status and becomes kHttpFailed. A 404 has both a status and a
  // content error, so it passes on to kHttpStatus. A connection lost in the middle of a 200 answer
  // has a status but a lower error number, and fails as a request.
  const bool isHttpStatus = status.isValid();
  const int code = status.toInt();
  // A status error (404, 500...) is reported as a status, not as a failed request.
  if (error != QNetworkReply::NoError && !(isHttpStatus && error >= QNetworkReply::ContentAccessDenied)) {
    return {{}, kHttpFailed};
  }
  if (!isHttpStatus || code < 200 || code > 299) return {{}, kHttpStatus};
  return {data.toStdString(), {}};
}

// The program learns its input and output places from the expanded arguments, and the request
// folder is its working directory. The authorization value is not passed to it.
Answer runProgram(const Configuration& configuration, const QString& folder, const QString& inputPath,
                  const QString& requestId) {
  const QString outputPath = folder + "/" + QString::fromStdString(configuration.outputPath);
  platform::ProcessRunRequest request;
  request.executablePath = configuration.executablePath;
  request.arguments = externalOcrExpandArguments(configuration.arguments, inputPath.toStdString(),
                                                 outputPath.toStdString(), folder.toStdString(),
                                                 requestId.toStdString());
  request.workingDirectory = folder.toStdString();
  request.timeoutMilliseconds = configuration.timeoutSeconds * 1000;
  request.standardOutputCap = kExternalOcrMaximumAnswerBytes;
  const platform::ProcessRunResult result = platform::runProcess(request);
  using Outcome = platform::ProcessRunResult::Outcome;
  switch (result.outcome) {
    case Outcome::StartFailed: return {{}, kProcessStartFailed};
    case Outcome::TimedOut: return {{}, kTimeout};
    case Outcome::PipeTimedOut: return {{}, kPipeTimeout};
    case Outcome::Exited: break;
  }
  // Size is tested before the exit status, so a program that wrote too much and also failed is
  // reported as too large.
  if (result.standardOutputTooLarge) return {{}, kResponseTooLarge};
  if (result.standardErrorOverflow || result.exitStatus != 0) return {{}, kProcessFailed};
  // Mode 0 takes the answer from the output file; the other modes take standard output. Whether
  // that is plain text or JSON is decided in runExternalOcrJob.
  if (configuration.commandOutput == 0) return readOutputFile(outputPath);
  return {result.standardOutput, {}};
}

}  // namespace

std::string externalOcrMessageForKey(const std::string& key) {
  if (key == kImageEncodeFailed) return "无法为外部 OCR 编码截图。";
  if (key == kHttpFailed) return "外部 OCR HTTP 请求失败。";
  if (key == kHttpStatus) return "外部 OCR 返回了非成功状态。";
  if (key == kTimeout) return "外部 OCR 调用超时。";
  if (key == kResponseTooLarge) return "外部 OCR 返回内容超过 32 MB。";
  if (key == kProcessStartFailed) return "无法启动外部 OCR 可执行文件。";
  if (key == kProcessFailed) return "外部 OCR 进程返回失败。";
  if (key == kPipeTimeout) return "外部 OCR 输出管道未正常关闭。";
  if (key == kOutputMissing) return "外部 OCR 没有生成约定的输出。";
  if (key == kInsecureAuthorization) return messageForValidation(kValidationRemoteHttpAuthorization);
  // Keys not listed above, including those that come only from the response parser, share this
  // text.
  return "外部 OCR 返回格式无效。";
}

std::string externalOcrMultipartBody(const std::string& imageField, const std::string& png) {
  std::string body;
  body.reserve(png.size() + 256);
  body += "--";
  body += kExternalOcrMultipartBoundary;
  body += "\r\nContent-Disposition: form-data; name=\"" + imageField + "\"; filename=\"capture.png\"\r\n";
  body += "Content-Type: image/png\r\n\r\n";
  body += png;
  // The line break before the closing boundary belongs to the delimiter and not to the image, so
  // the PNG bytes arrive unchanged.
  body += "\r\n--";
  body += kExternalOcrMultipartBoundary;
  body += "--\r\n";
  return body;
}

std::string externalOcrJsonBody(const std::string& imageField, const std::string& png) {
  // Through a JSON writer: the field name may hold quotes or backslashes.
  QJsonObject object;
  // Base64 turns 3 bytes into 4 characters, so a PNG at the limit of 67108864 bytes becomes
  // 89478488 characters.
  object.insert(QString::fromStdString(imageField),
                QString::fromLatin1(QByteArray::fromStdString(png).toBase64()));
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Each argument gives exactly one argument, so a path with spaces is not split. Inserted values
// are not scanned again: a brace inside a path stays as it is.
std::vector<std::string> externalOcrExpandArguments(const std::vector<std::string>& arguments,
                                                    const std::string& inputPath, const std::string& outputPath,
                                                    const std::string& outputFolder, const std::string& requestId) {
  const std::array<std::pair<std::string_view, const std::string*>, 4> placeholders = {{
      {"{input}", &inputPath}, {"{output_dir}", &outputFolder}, {"{output}", &outputPath},
      {"{request_id}", &requestId}}};
  static const std::string kLanguage = "auto";
  std::vector<std::string> expanded;
  expanded.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    std::string out;
    for (size_t i = 0; i < argument.size();) {
      if (argument[i] != '{') {
        out.push_back(argument[i++]);
        continue;
      }
      // This test must come before the placeholder search. For "{{input}" it writes "{" and skips
      // two characters, and the rest is copied, giving the literal "{input}".
      if (i + 1 < argument.size() && argument[i + 1] == '{') {
        out.push_back('{');
        i += 2;
        continue;
      }
      const std::string* value = nullptr;
      size_t length = 0;
      for (const auto& [name, replacement] : placeholders) {
        if (argument.compare(i, name.size(), name) == 0) {
          value = replacement;
          length = name.size();
          break;
        }
      }
      if (!value && argument.compare(i, 10, "{language}") == 0) {
        value = &kLanguage;
        length = 10;
      }
      if (value) {
        out += *value;
        i += length;
      } else {
        // A brace that starts no known placeholder is copied, so "{foo}" passes through unchanged.
        out.push_back(argument[i++]);
      }
    }
    expanded.push_back(std::move(out));
  }
  return expanded;
}

ExternalOcrOutcome runExternalOcrJob(const QImage& image, const Configuration& configuration,
                                     const std::string& authorizationValue) {
  // A fresh identifier for each job keeps jobs that run at the same time out of each other's
  // folder.
  const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  const QString base = platform::privateTemporaryFolder();
  const QString folder = base + "/Vexmora-OCR/" + requestId;
  // Set up before the folder is made, so early returns clean up too. The path stays empty without
  // a base folder; otherwise the removal would aim at a folder directly under the root.
  struct FolderRemover {
    QString path;
    ~FolderRemover() {
      if (!path.isEmpty()) QDir(path).removeRecursively();
    }
  } remover{base.isEmpty() ? QString() : folder};

  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) png.clear();
  }
  const QString inputPath = folder + "/input.png";
  bool written = false;
  // The folder is created last, so an image that failed to encode or is too large leaves nothing
  // on disk.
  if (!base.isEmpty() && !png.isEmpty() && static_cast<size_t>(png.size()) <= kExternalOcrMaximumPngBytes &&
      platform::ensureFolder(folder)) {
    // QSaveFile puts the file in place only on commit, so input.png is either whole or absent.
    QSaveFile file(inputPath);
    written = file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit();
  }
  if (!written) return failure(kImageEncodeFailed);

  // Any transport other than 1 runs the program, so callers must rule out 0, the system
  // recogniser, beforehand.
  const Answer answer = configuration.transport == 1
                            ? runHttp(configuration, png.toStdString(), authorizationValue)
                            : runProgram(configuration, folder, inputPath, requestId);
  if (!answer.errorKey.empty()) return failure(answer.errorKey);

  ExternalOcrOutcome outcome;
  if (configuration.transport == 2 && configuration.commandOutput == 2) {
    // Only line ends at the very end are dropped: "a\nb\r\n" becomes "a\nb". Trailing spaces stay.
    std::string text = answer.bytes;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    outcome.ok = true;
    outcome.text = utf8OrEmpty(std::move(text));
    return outcome;
  }
  const double width = image.width();
  const double height = image.height();
  ExternalOcrAnswer parsed = parseExternalOcrResponse(answer.bytes, configuration, width, height);
  if (!parsed.ok) return failure(parsed.errorKey);
  outcome.ok = true;
  outcome.text = utf8OrEmpty(std::move(parsed.result.text));
  for (OcrRegion& region : parsed.result.regions) {
    OcrTextItem item;
    item.text = utf8OrEmpty(std::move(region.text));
    item.separator = std::move(region.separator);
    item.line = region.line;
    // Regions count y from the top and items from the bottom. In an image 100 high, a region at y
    // 10 with height 20 gets 100 - 10 - 20 = 70.
    item.box = {region.x, height - region.y - region.height, region.width, region.height};
    outcome.items.push_back(std::move(item));
  }
  return outcome;
}

}  // namespace vex::ocr
