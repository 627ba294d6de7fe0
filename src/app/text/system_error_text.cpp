/*
 * Finds the text of an errno value from three sources in order: the fixed table, then in the
 * English UI the C library's message, and last a text with the bare number. Table texts pass
 * through localizedText, so a row missing there shows in Chinese.
 */
#include "app/text/system_error_text.h"

#include "app/text/localized_text.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace vex::app {

namespace {

struct Reason {
  int errnoValue;
  const char* chinese;  // the table's key; its English row is the C library's text
};

// The reasons a file or folder operation meets in practice.
constexpr Reason kReasons[] = {
    {ENOENT, "没有那个文件或目录"},
    {EACCES, "权限不够"},
    {EPERM, "不允许的操作"},
    {EROFS, "只读文件系统"},
    {ENOSPC, "设备上没有空间"},
    {EDQUOT, "超出磁盘限额"},
    {EEXIST, "文件已存在"},
    {ENOTDIR, "不是目录"},
    {EISDIR, "是一个目录"},
    {ENAMETOOLONG, "文件名过长"},
    {EIO, "输入/输出错误"},
    {ELOOP, "符号链接的层数过多"},
    {EMFILE, "打开的文件过多"},
    {ENFILE, "系统中打开的文件过多"},
    {EINVAL, "无效的参数"},
    {EBUSY, "设备或资源忙"},
    {ETXTBSY, "文本文件忙"},
    {EFBIG, "文件过大"},
    {EOPNOTSUPP, "不支持的操作"},
    {EXDEV, "无效的跨设备链接"},
    {ENXIO, "没有那个设备或地址"},
    {ENODEV, "没有那个设备"},
    {ENOMEM, "无法分配内存"},
    {EAGAIN, "资源暂时不可用"},
    {ENOSYS, "功能未实现"},
};

const char* ownReason(int errnoValue) {
  for (const Reason& reason : kReasons)
    if (reason.errnoValue == errnoValue) return reason.chinese;
  return nullptr;
}

}  // namespace

bool systemErrorHasOwnText(int errnoValue) { return ownReason(errnoValue) != nullptr; }

QString systemErrorText(int errnoValue) {
  if (const char* chinese = ownReason(errnoValue)) return localizedText(QString::fromUtf8(chinese));
  if (uiLanguageIsEnglish()) {
    QString reason;
    // Asking in the "C" locale keeps the message English whatever locale the process has set. The
    // text is copied into the QString before the locale is freed.
    if (locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr))) {
      reason = QString::fromLocal8Bit(strerror_l(errnoValue, c));
      freelocale(c);
    }
    // A failed newlocale leaves `reason` empty, and the numbered text below is used instead.
    if (!reason.isEmpty()) return reason;
  }
  return localizedFormattedText(QStringLiteral("系统错误 %@"), {errnoValue});
}

}  // namespace vex::app
