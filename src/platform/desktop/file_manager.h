#pragma once
// The desktop's file handling: showing files selected in the file manager,
// and the applications that open a file (desktop entries through GIO).

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

namespace vex::platform {

struct FileApplication {
  QString id;    // the desktop entry's identifier, "org.example.Viewer.desktop"
  QString name;  // as the desktop shows it
};

// Shows the files selected in the file manager (org.freedesktop.FileManager1),
// else opens their folders; false when nothing could be shown.
bool revealFilesInFileManager(const QList<QUrl>& files);
// The applications the desktop offers for the file's type, default first.
std::vector<FileApplication> applicationsForFile(const QString& path);
// Opens the file with the application of a desktop entry; false when it could not be started.
bool openFileWithApplication(const QString& path, const QString& applicationId);
// Opens a web page in the desktop's browser (xdg-open). False at once when it
// cannot be started; `failed` is called later when it found no browser or the
// browser refused the page. A browser that keeps the opener waiting is fine.
bool openWebPage(const QUrl& url, std::function<void()> failed);

}  // namespace vex::platform
