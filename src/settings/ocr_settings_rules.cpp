/*
 * Decides, from plain values and without widgets, which OCR controls apply and how the edited
 * fields become a configuration record, and holds the help texts that the page looks up by tag.
 */
#include "settings/ocr_settings_rules.h"

#include <climits>

namespace vex::settings {

// Transport 1 turns on the endpoint group, 2 the program group and 0 nothing. The text pointer
// serves both 1 and 2, except that output 2 under transport 2 turns it off.
OcrControlStates ocrControlStates(int transport, int commandOutput) {
  OcrControlStates s;
  s.endpoint = s.allowRemote = s.authorization = transport == 1;
  s.executable = s.arguments = s.output = transport == 2;
  s.textPointer = transport == 2 ? commandOutput != 2 : transport != 0;
  return s;
}

int leadingIntegerValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value one past INT_MAX keeps the next multiplication within long long however
    // many digits follow; negated, it is exactly INT_MIN. "99999999999" gives 2147483647.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;  // clamped below
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// stored is a copy, so the caller's record stays unchanged and can serve for a rollback. A combo
// box without a selection reports -1, which becomes 0.
ocr::Configuration configurationFromEditor(ocr::Configuration stored, const OcrEditorFields& f) {
  stored.transport = static_cast<uint8_t>(f.transport < 0 ? 0 : f.transport);
  stored.endpoint = f.endpoint;
  stored.allowRemoteEndpoint = f.allowRemoteEndpoint;
  stored.executablePath = f.executablePath;
  stored.arguments = ocr::splitNonEmptyLines(f.argumentsText);
  stored.commandOutput = static_cast<uint8_t>(f.commandOutput < 0 ? 0 : f.commandOutput);
  stored.textPointer = f.textPointer;
  stored.timeoutSeconds = leadingIntegerValue(f.timeoutText);
  return stored;
}

namespace {
struct Help {
  const char* tip;
  const char* text;
};
// Indexed by the tags the page gives its help buttons, so the order here must match them.
const Help kHelp[kOcrHelpCount] = {
    {"HTTP/HTTPS OCR 接口地址",
     "填写接收 PNG 的 HTTP/HTTPS POST 地址。\n\n示例：http://127.0.0.1:8866/ocr\n本机地址默认允许；其他地址需明确允许远程发送。"},
    {"外部 OCR 程序的绝对路径",
     "填写外部 OCR 程序的绝对路径。\n\nWindows 示例：C:\\OCR\\ocr.exe\nLinux 示例：/usr/local/bin/ocr"},
    {"一行一个参数，可使用安全占位符",
     "每行填写一个参数，不经过命令行 Shell。\n\n示例：\n--input\n{input}\n--output\n{output}\n\n支持 {input}、{output}、{output_dir}、{request_id}、{language}。"},
    {"选择外部程序实际返回的格式",
     "JSON 文件：程序写入 {output}。\n标准输出 JSON：stdout 返回 JSON。\n标准输出纯文本：stdout 直接返回识别文字。"},
    {"从 JSON 响应读取完整文字的 Pointer",
     "填写读取完整文字的 JSON Pointer。\n\n示例：/text\n嵌套示例：/data/result/text"},
    {"认证值安全保存在系统钥匙串",
     "用于 HTTP 请求头的认证值，例如 Bearer Token。\n该值保存在系统钥匙串，不写入普通配置；留空表示保留原值。"},
};
}  // namespace

const char* ocrFieldHelpTip(int tag) { return tag >= 0 && tag < kOcrHelpCount ? kHelp[tag].tip : ""; }
const char* ocrFieldHelpText(int tag) { return tag >= 0 && tag < kOcrHelpCount ? kHelp[tag].text : ""; }

}  // namespace vex::settings
