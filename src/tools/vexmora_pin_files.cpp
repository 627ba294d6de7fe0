// vexmora-pin-files: the file manager's "Use Vexmora Pin" entry runs it with
// the chosen files (Exec=vexmora-pin-files %F). It hands their paths to the
// running Vexmora of the same user over the session bus and exits with 0 when
// Vexmora took them; otherwise it says why on stderr and exits with 1.
#include "app/system/single_instance.h"
#include "automation/request_path_check.h"
#include "platform/desktop/instance_bus.h"
#include "platform/base/user_folders.h"
#include "tools/pin_files_arguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

namespace {

int fail(const QString& message) {
  std::fprintf(stderr, "vexmora-pin-files: %s\n", message.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (const auto refusal = vex::tools::pinFilesArgumentsRefusal(argc, argv)) return fail(*refusal);
  const auto paths = vex::tools::pinFilesPaths(app.arguments().mid(1), QDir::currentPath());
  if (!paths || paths->isEmpty()) return fail(QStringLiteral("no files to pin"));
  // The same check the resident and every automation route make: refused
  // here at once, with the reason, before anything is sent.
  QStringList canonical;
  for (const QString& path : *paths) {
    const auto check = vex::automation::checkRequestInputPath(QFile::encodeName(path).toStdString(), true);
    if (check.result != 0) return fail(QString::fromStdString(check.reason));
    canonical << QFile::decodeName(QByteArray::fromStdString(check.canonical));
  }

  vex::platform::InstanceBus bus;
  QString error;
  if (!bus.open(&error)) return fail(QStringLiteral("the session bus cannot be reached: ") + error);
  const QString space = QString::fromLatin1(vex::platform::kBundleIdentifier);
  const auto owner = bus.ownerOf(vex::platform::InstanceBus::busNameForNamespace(space));
  if (!owner) return fail(QStringLiteral("Vexmora is not running"));
  // The paths go only to a Vexmora of this user.
  const auto uid = bus.peerUid(*owner);
  if (!uid || *uid != ::getuid()) return fail(QStringLiteral("the running Vexmora belongs to another user"));

  const QString responseName = vex::app::responseNameFor(space + QStringLiteral(".pin-files-response"));
  int exitCode = 1;
  bus.setHandler([&](const QString& sender, const QString& name, const QVariantMap& info) {
    if (sender != *owner || name != responseName) return;
    const QString text = info.value(QStringLiteral("error")).toString();
    exitCode = info.value(QStringLiteral("result")).toUInt() == 0 ? 0 : 1;
    if (exitCode != 0) fail(text.isEmpty() ? QStringLiteral("Vexmora refused the files") : text);
    QMetaObject::invokeMethod(&app, [&app, &exitCode] { app.exit(exitCode); }, Qt::QueuedConnection);
  });
  QVariantMap request;
  request.insert(QStringLiteral("paths"), canonical);
  request.insert(QStringLiteral("responseName"), responseName);
  if (!bus.post(*owner, space + QStringLiteral(".pin-selected-files"), request))
    return fail(QStringLiteral("the request could not be sent"));
  QTimer::singleShot(30000, &app, [&app] {
    fail(QStringLiteral("Vexmora did not answer"));
    app.exit(1);
  });
  return app.exec();
}
