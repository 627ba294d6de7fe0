// GIO first: its headers use a name Qt defines as a macro.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/desktop/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
#include <QCoreApplication>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QStringList>

namespace vex::platform {

bool revealFilesInFileManager(const QList<QUrl>& files) {
  if (files.isEmpty()) return false;
  QStringList uris;
  for (const QUrl& url : files) uris << url.toString(QUrl::FullyEncoded);
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                     QStringLiteral("/org/freedesktop/FileManager1"),
                                                     QStringLiteral("org.freedesktop.FileManager1"),
                                                     QStringLiteral("ShowItems"));
  call << uris << QString();
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  // No file manager service: the folders open instead.
  QSet<QString> seen;
  bool any = false;
  for (const QUrl& url : files) {
    const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
    if (folder.isEmpty() || seen.contains(folder)) continue;
    seen.insert(folder);
    any = QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) || any;
  }
  return any;
}

std::vector<FileApplication> applicationsForFile(const QString& path) {
  std::vector<FileApplication> out;
  const QByteArray local = path.toLocal8Bit();
  gboolean uncertain = FALSE;
  gchar* contentType = g_content_type_guess(local.constData(), nullptr, 0, &uncertain);
  if (!contentType) return out;
  GList* list = g_app_info_get_all_for_type(contentType);
  g_free(contentType);
  for (GList* item = list; item; item = item->next) {
    auto* info = static_cast<GAppInfo*>(item->data);
    const char* id = g_app_info_get_id(info);
    const char* name = g_app_info_get_display_name(info);
    if (id && g_app_info_should_show(info)) {
      out.push_back({QString::fromUtf8(id), QString::fromUtf8(name ? name : id)});
    }
  }
  g_list_free_full(list, g_object_unref);
  return out;
}

bool openFileWithApplication(const QString& path, const QString& applicationId) {
  const QByteArray id = applicationId.toUtf8();
  GDesktopAppInfo* info = g_desktop_app_info_new(id.constData());
  if (!info) return false;
  GFile* file = g_file_new_for_path(path.toLocal8Bit().constData());
  GList files{file, nullptr, nullptr};
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch(G_APP_INFO(info), &files, nullptr, &error);
  if (error) g_error_free(error);
  g_object_unref(file);
  g_object_unref(info);
  return launched;
}

bool openWebPage(const QUrl& url, std::function<void()> failed) {
  if (!url.isValid() || !QCoreApplication::instance()) return false;
  // The toolkit's own opener reports success as soon as the opener starts,
  // with or without a browser behind it: the opener's exit says whether one was found.
  auto* opener = new QProcess(QCoreApplication::instance());
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  // Without a desktop to hand the page to, the opener runs the browser itself
  // and ends when the browser does: an end after a while is the browser's,
  // not a failure to open the page.
  constexpr qint64 kOpeningMilliseconds = 15000;
  QElapsedTimer opening;
  opening.start();
  QObject::connect(opener, &QProcess::finished, opener,
                   [opener, opening, failed = std::move(failed)](int code, QProcess::ExitStatus status) {
                     opener->deleteLater();
                     if ((status != QProcess::NormalExit || code != 0) && failed &&
                         opening.elapsed() < kOpeningMilliseconds)
                       failed();
                   });
  // An opener still running at quit is ended with the application; that end
  // tells nothing, and whoever asked may be gone.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, opener,
                   [opener] { opener->disconnect(); });
  opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
  if (!opener->waitForStarted(5000)) {
    opener->disconnect();
    opener->deleteLater();
    return false;
  }
  return true;
}

}  // namespace vex::platform
