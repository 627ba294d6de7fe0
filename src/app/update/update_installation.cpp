/*
 * Turns a downloaded package into the running program's new install tree. installTreeForProgram
 * and isWritableInstallTree tell the caller whether the current tree may be replaced;
 * unpackAndCheckPackage yields a tree that swapInstallTree copies beside the old one and renames
 * into place, and startRelaunchHelper takes the backup path from that swap. The functions keep no
 * state between calls, so the caller passes each result on. Running the external tools blocks the
 * calling thread, possibly for minutes.
 */
#include "app/update/update_installation.h"

#include "platform/base/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <cstdlib>
#include <unistd.h>

namespace vex::app {

namespace {

constexpr int kToolTimeoutMs = 120000;

// True only for a normal exit with code 0. The output goes to the null device, since nobody reads
// it here. The timeout counts once for the start and again for the run.
bool runTool(const QString& program, const QStringList& arguments, int timeoutMs = kToolTimeoutMs) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, arguments);
  if (!process.waitForStarted(timeoutMs)) return false;
  if (!process.waitForFinished(timeoutMs)) {
    // After a timeout the tool is killed and reaped, so that it is not still writing when the
    // caller removes its folder.
    process.kill();
    process.waitForFinished(5000);
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Symbolic links are resolved so that paths can be compared as text. canonicalFilePath is empty
// for a path that does not exist; the cleaned input stands in then.
QString canonical(const QString& path) {
  const QString c = QFileInfo(path).canonicalFilePath();
  return c.isEmpty() ? QDir::cleanPath(path) : c;
}

bool isVersionedTree(const QString& tree) {
  return QFileInfo(tree + QStringLiteral("/share/vexmora/VERSION")).isFile() &&
         QFileInfo(tree + QStringLiteral("/bin/vexmora")).isFile();
}

}  // namespace

// Works from the resolved executable, so a link in some other bin folder leads to the real tree:
// /opt/vexmora/bin/vexmora gives /opt/vexmora, while /usr/bin/vexmora gives /usr and is refused
// below.
std::optional<QString> installTreeForProgram(const QString& programPath) {
  const QFileInfo program(canonical(programPath));
  const QDir binFolder = program.dir();
  if (program.fileName() != QLatin1String("vexmora") || binFolder.dirName() != QLatin1String("bin")) {
    return std::nullopt;
  }
  const QString tree = QDir::cleanPath(binFolder.absolutePath() + QStringLiteral("/.."));
  // Home is made canonical as well, because the tree was; otherwise a linked home folder would not
  // match its entry in the list.
  const QString home = canonical(platform::homeFolder());
  const QStringList shared = {QStringLiteral("/"),        QStringLiteral("/usr"), QStringLiteral("/usr/local"),
                              QStringLiteral("/opt"),     home,                   home + QStringLiteral("/.local"),
                              QStringLiteral("/usr/lib"), QStringLiteral("/app")};
  if (shared.contains(tree) || !isVersionedTree(tree)) return std::nullopt;
  return tree;
}

// The parent counts too: the swap creates the staged copy there and renames entries in it.
bool isWritableInstallTree(const QString& tree) {
  const QString parent = QFileInfo(tree).absolutePath();
  return ::access(QFile::encodeName(tree).constData(), W_OK | X_OK) == 0 &&
         ::access(QFile::encodeName(parent).constData(), W_OK | X_OK) == 0;
}

QString makeUpdateWorkFolder() {
  // mkdtemp overwrites the six X characters in this buffer, so the same buffer holds the final
  // path afterwards.
  QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vexmora-update-XXXXXX"));
  if (!::mkdtemp(pattern.data())) return {};
  return QFile::decodeName(pattern);
}

UnpackResult unpackAndCheckPackage(const QString& packageFile, const QString& unpackFolder,
                                   const QString& expectedVersion, QString* unpackedTree) {
  if (!QDir().mkpath(unpackFolder)) return UnpackResult::UnpackFailed;
  if (!runTool(QStringLiteral("tar"), {QStringLiteral("-xJf"), packageFile, QStringLiteral("-C"), unpackFolder,
                                       QStringLiteral("--no-same-owner")})) {
    return UnpackResult::UnpackFailed;
  }
  // The archive holds the tree itself or one folder that does.
  QString tree = unpackFolder;
  if (!isVersionedTree(tree)) {
    // Hidden folders are listed as well, so one beside the real folder makes the count 2 and the
    // package is refused instead of guessed at.
    const QStringList entries = QDir(unpackFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    if (entries.size() == 1) tree = unpackFolder + QLatin1Char('/') + entries.first();
  }
  if (!isVersionedTree(tree)) return UnpackResult::VersionMismatch;
  QFile versionFile(tree + QStringLiteral("/share/vexmora/VERSION"));
  if (!versionFile.open(QIODevice::ReadOnly)) return UnpackResult::VersionMismatch;
  const QString version = QString::fromUtf8(versionFile.read(256)).trimmed();
  if (version != expectedVersion) return UnpackResult::VersionMismatch;
  // Running the new binary shows that it starts on this machine. A failure or a run beyond 30
  // seconds is reported as VersionMismatch, like a wrong VERSION text.
  if (!runTool(tree + QStringLiteral("/bin/vexmora"), {QStringLiteral("--help-json")}, 30000)) {
    return UnpackResult::VersionMismatch;
  }
  if (unpackedTree) *unpackedTree = tree;
  return UnpackResult::Ok;
}

// On failure ok stays false and backupTree stays empty. The old tree is moved, not deleted, so the
// running program keeps its open files.
SwapResult swapInstallTree(const QString& unpackedTree, const QString& installTree) {
  SwapResult result;
  const QString parent = QFileInfo(installTree).absolutePath();
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Staging in the parent folder keeps both renames within one directory; the unpacked tree may be
  // on another file system, where rename would fail. The shared id keeps the names of separate
  // runs apart.
  const QString staged = parent + QStringLiteral("/.vexmora-update-") + id;
  const QString backup = parent + QStringLiteral("/.vexmora-previous-") + id;
  if (!runTool(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--"), unpackedTree, staged})) {
    removeFolderTree(staged);
    result.error = QStringLiteral("无法复制新版本到安装目录旁。");
    return result;
  }
  if (::rename(QFile::encodeName(installTree).constData(), QFile::encodeName(backup).constData()) != 0) {
    removeFolderTree(staged);
    result.error = QStringLiteral("无法替换安装目录。");
    return result;
  }
  // Between the two renames the install path does not exist. If this one fails, the old tree is
  // renamed back before the staged copy is dropped.
  if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(installTree).constData()) != 0) {
    ::rename(QFile::encodeName(backup).constData(), QFile::encodeName(installTree).constData());
    removeFolderTree(staged);
    result.error = QStringLiteral("无法替换安装目录。");
    return result;
  }
  result.ok = true;
  result.backupTree = backup;
  return result;
}

bool startRelaunchHelper(const QString& installTree, qint64 pid, const QString& backupTree) {
  // Waits for the old process to end (it holds the single-instance lock and
  // flushes the history at quit), then starts the new program and drops the
  // old tree once the new program is running.
  static const char kScript[] =
      "prog=$1; pid=$2; backup=$3\n"
      "while kill -0 \"$pid\" 2>/dev/null; do sleep 0.1; done\n"
      "\"$prog\" </dev/null >/dev/null 2>&1 &\n"
      "new=$!; want=$(readlink -f -- \"$prog\"); i=0\n"
      "while [ $i -lt 300 ] && kill -0 \"$new\" 2>/dev/null; do\n"
      "  if [ \"$(readlink \"/proc/$new/exe\")\" = \"$want\" ]; then\n"
      "    [ -n \"$backup\" ] && rm -rf -- \"$backup\"; exit 0\n"
      "  fi\n"
      "  sleep 0.1; i=$((i+1))\n"
      "done\n";
  // The argument after the script becomes $0, so the program path, pid and backup arrive as $1 to
  // $3.
  return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QString::fromLatin1(kScript),
                                  QStringLiteral("vexmora-update-relaunch"), installTree + QStringLiteral("/bin/vexmora"),
                                  QString::number(pid), backupTree});
}

QString keepPackageCopy(const QString& packageFile, const QString& folder, const QString& fileName) {
  if (!platform::ensureFolder(folder)) return {};
  const QFileInfo name(fileName.isEmpty() ? QStringLiteral("Vexmora-update.tar.xz") : fileName);
  QString target = folder + QLatin1Char('/') + name.fileName();
  // A taken name gets a number before the extension: a.tar.xz becomes "a (2).tar.xz", up to 999.
  // QFile::copy does not overwrite, so a name still taken after that gives an empty result.
  for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n) {
    QString base = name.fileName();
    const bool tarXz = base.endsWith(QLatin1String(".tar.xz"), Qt::CaseInsensitive);
    const QString extension = tarXz ? base.right(7) : QString();
    if (tarXz) base.chop(7);
    target = folder + QLatin1Char('/') + base + QStringLiteral(" (%1)").arg(n) + extension;
  }
  return QFile::copy(packageFile, target) ? target : QString();
}

void removeFolderTree(const QString& folder) {
  // An empty path must stop here: QDir treats it as the current directory, which would then be
  // deleted.
  if (!folder.isEmpty()) QDir(folder).removeRecursively();
}

}  // namespace vex::app
