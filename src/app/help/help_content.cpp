/*
 * Keeps the user guide as pairs of Chinese and English texts and serves it section by section. The
 * raw table is not handed out directly: on first use ShownSections copies each text, puts the
 * exit-status list in place of its marker and records pointers to the finished strings.
 * helpSection then returns rows of that finished set. The status lines come from the command
 * reference, so the guide and the command-line help name the same codes. The finished set is
 * constant, so references and text pointers taken from it stay usable while the program runs.
 */
#include "app/help/help_content.h"

#include "app/help/command_reference.h"

#include <array>
#include <string>
#include <string_view>

namespace vex::app {

namespace {

// Each row holds a title, the Chinese text and the English text. The raw strings keep their line
// breaks, and the first line of each text is the section's heading. Rows are reached by position,
// so their order matters to callers of helpSection. Keep their number equal to kHelpSectionCount:
// too many rows fail to compile, while too few would leave blank ones at the end. Shortcuts,
// limits and the schema number are plain prose in both languages and must be edited by hand when
// they change; only the {exit statuses} line is filled in.
const std::array<HelpSection, kHelpSectionCount> kSections = {{
    {"快速开始",
     R"(快速开始
Vexmora 常驻在系统托盘中，没有主窗口。左键单击托盘图标立即开始框选截图；右键单击打开托盘菜单。
首次使用：
• X11 下截屏始终允许，无需授权。
• 识别窗口与控件、读取文件管理器中选中的文件需要辅助功能（AT-SPI），请在桌面设置中启用辅助功能。
截图的四个步骤：
1. 按快捷键或单击托盘图标。
2. 拖动选择区域，或单击高亮的窗口、控件。
3. 在工具栏中标注。
4. 选择复制、保存或贴图完成；按 Esc 或“销毁”取消。
默认快捷键：
• 框选截图 Super+Shift+A，贴图 Super+Shift+V，历史记录 Super+Shift+H
• 贴图组：选择 Super+Shift+X，下一组 Super+N，显隐 Super+H
• 异型 Super+Alt+Y，长截图 Super+Alt+L，GIF Super+Alt+G，延时 Super+Alt+D，固定形状 Super+Alt+F
• 白板 Super+Alt+W，比例尺 Super+Alt+R，角尺 Super+Alt+C，角度测量 Super+Alt+M
所有快捷键都可在设置的快捷键页修改。
提示：开启“截图清屏”后，截图期间会隐藏 Vexmora 自己的窗口（包括设置窗口），截图结束后恢复。)",
     R"(Quick Start
Vexmora lives in the system tray and has no main window. A left click on the tray icon starts a region capture at once; a right click opens the tray menu.
First use:
• On X11 screen capture is always allowed; nothing needs granting.
• Recognising windows and controls and reading the files selected in the file manager need accessibility (AT-SPI): turn on accessibility in your desktop's settings.
The four steps of a capture:
1. Press a shortcut or click the tray icon.
2. Drag a region, or click a highlighted window or control.
3. Annotate with the toolbar.
4. Finish with Copy, Save or Pin; Esc or Discard cancels.
Default shortcuts:
• Region Super+Shift+A, Pin Super+Shift+V, History Super+Shift+H
• Pin groups: select Super+Shift+X, next group Super+N, show or hide Super+H
• Freeform Super+Alt+Y, Scrolling Super+Alt+L, GIF Super+Alt+G, Timed Super+Alt+D, Fixed shape Super+Alt+F
• Whiteboard Super+Alt+W, Scale ruler Super+Alt+R, Try Square Super+Alt+C, Angle measure Super+Alt+M
Every shortcut can be changed on the Shortcuts page of the settings.
Tip: with Clear Screen on Capture on, Vexmora's own windows, the settings window included, are hidden during a capture and restored afterwards.)"},
    {"截图与标注",
     R"(截图与标注
选择区域：
• 单击识别出的边框选择窗口或控件，拖动可自由选择。
• 在没有标注的选区内双击，立即复制并结束截图。
精确调整：
• 选区被选中时，方向键移动 1 像素，Shift+方向键调整大小 1 像素。
• 选区未选中且颜色信息可见时，方向键微移鼠标指针。
• 未选工具时在选区内滚动滚轮，改变圆角半径。
标注工具：
• 工具栏的项目可在设置的“个性化设置”页的“标注工具栏”中选择。
• 按 X 在当前工具的样式之间切换。
• Ctrl+Z 撤销，Ctrl+Shift+Z 重做。
注意：马赛克和水印会烧录进输出图像，无法从导出的图片中去除。)",
     R"(Capture & Annotate
Choosing the region:
• Click a recognised frame to select a window or control; drag to select freely.
• Double-click inside a selection without annotations to copy and finish at once.
Fine adjustment:
• With the selection selected, the arrow keys move it by 1 px and Shift+arrows resize it by 1 px.
• With the selection not selected and the colour HUD visible, the arrow keys nudge the pointer.
• Scroll inside the selection with no tool chosen to change the corner radius.
Annotation tools:
• Choose the toolbar's items in the settings, on the Personalization page, under Annotation Toolbar.
• X cycles the styles of the current tool.
• Ctrl+Z undoes and Ctrl+Shift+Z redoes.
Note: mosaic and watermarks are burnt into the output and cannot be removed from an exported image.)"},
    {"截图模式",
     R"(截图模式
选区模式：
• 框选、异型（手绘或钢笔路径）、固定形状和自定义尺寸；自定义尺寸为 2 到 20000 像素。
动态截图：
• 长截图可纵向或横向滚动，到达末尾或按 Esc 时停止。
• GIF 截图需设置时长和帧率。
• 延时截图在倒计时结束后截取。
桌面工具：
• 白板可将背景缩放 5% 到 800%，并可切换黑白背景。
• 比例尺与角尺用于测量屏幕上的距离。
• 角度测量：右键结束当前一组射线，Esc 关闭。
提示：在托盘中再次选择同一桌面工具即可关闭它。)",
     R"(Capture Modes
Selection modes:
• Region, freeform (freehand or pen path), fixed shape and custom size; custom sizes are 2 to 20000 px.
Live captures:
• Scrolling capture runs vertically or horizontally and stops at the end or with Esc.
• GIF capture takes a duration and a frame rate.
• Timed capture takes the shot when the countdown ends.
Desktop tools:
• The whiteboard scales its background from 5% to 800% and switches between black and white backgrounds.
• The scale ruler and the try square measure distances on the screen.
• Angle measure: a right click ends the current set of rays, Esc closes it.
Tip: choosing a desktop tool again in the tray closes it.)"},
    {"输出与贴图",
     R"(输出与贴图
输出：
• 复制到剪贴板，保存为文件，或贴在屏幕上；每次截图也会记入历史。
• 默认文件名形如“Vexmora_Screenshot_20260131093000_001.png”，序号每个本地日从 001 开始。
贴图操作：
• 新贴图会短暂发光。
• R 和 L 旋转 90°，I 旋转 180°，H 镜像，P 切换鼠标穿透，Esc 关闭。
• Alt+滚轮或 Super+滚轮改变不透明度，Shift+滚轮改变圆角。
• Shift+双击收起为带名称的 52 × 52 缩略图，再次 Shift+双击恢复。
• 托盘的“恢复穿透贴图”恢复所有鼠标穿透的贴图。
来自剪贴板和文件管理器的贴图：
• 文件管理器中的“使用 Vexmora 贴图”：最多 16 张图片分别贴出，更多时贴为一个文件列表，最多 256 个路径。
• 文本、Markdown 和公式渲染为贴图，每个最多 4000 个 Unicode 字符。)",
     R"(Output & Pin
Output:
• Copy to the clipboard, save as a file or pin on the screen; every capture is also recorded in the history.
• The default file name looks like "Vexmora_Screenshot_20260131093000_001.png"; the sequence starts at 001 each local day.
Pin operations:
• A new pin glows briefly.
• R and L rotate by 90°, I by 180°, H mirrors, P toggles click-through, Esc closes.
• Alt+scroll or Super+scroll changes the opacity and Shift+scroll the corner radius.
• Shift+double-click makes a named 52 × 52 thumbnail; Shift+double-click again restores it.
• The tray's "Restore Click-Through Pins" restores click-through pins.
Pins from the clipboard and the file manager:
• "Use Vexmora Pin" in the file manager pins up to 16 images separately and more as one file list, at most 256 paths.
• Text, Markdown and formulas are rendered as pins of at most 4000 Unicode characters each.)"},
    {"历史",
     R"(历史
本地历史：
• 历史默认开启，按保留天数和最大条数自动清理。
• 剪贴板记录默认关闭，可在设置中开启。
历史窗口：
• Super+Shift+H 显示或隐藏历史窗口。
• 搜索可找到文本记录和已识别文字的图片。
• 在窗口内删除一条记录不会再次确认；清空全部历史前先问“清空本地历史？”，按回车则保留历史。
注意：历史只保存在这台电脑上，不会上传。)",
     R"(History
Local history:
• History is on by default and is cleaned up by retention days and a maximum number of entries.
• Clipboard recording is off by default and can be turned on in the settings.
The history window:
• Super+Shift+H shows or hides the history window.
• Its search finds text records and images whose text was recognised.
• Deleting an entry inside the window is not confirmed; clearing the whole history first asks "Clear local history?", and Return keeps the history.
Note: the history stays on this computer and is never uploaded.)"},
    {"OCR",
     R"(OCR
用途：
• 识别截图中的文字，复制、翻译或搜索历史。
识别方式：
• 系统识别（Tesseract，简体中文与英文）。
• 外部 HTTP 服务：multipart 字段“file”，文件名“capture.png”，或 JSON 请求。
• 外部命令：以参数列表运行，不经过 shell。
设置：
• 超时 1 到 300 秒；响应和输出最多 32 MB；分隔符最多 32 字节。
• 默认文本指针为“/text”。
• 只允许本机地址，除非明确允许远程地址。
命令占位符：
• {input}、{output}、{output_dir}、{request_id}、{language}
本地 OCR 服务（可选）：
• 监听 127.0.0.1 的 8866 端口，路径“/ocr”；安装脚本随 Vexmora 的发布页提供。
示例：
• http://127.0.0.1:8866/ocr
注意：外部服务会收到截图内容，请只使用可信的服务。)",
     R"(OCR
Uses:
• Recognise the text in a capture to copy it, translate it or search the history.
Recognition methods:
• The system recogniser (Tesseract, Simplified Chinese and English).
• An external HTTP service: the multipart field "file" with the file name "capture.png", or a JSON request.
• An external command, run with an argument list and never through a shell.
Settings:
• Time-out 1 to 300 s; responses and outputs of at most 32 MB; separators of at most 32 bytes.
• The default text pointer is "/text".
• Local addresses only, unless remote addresses are allowed.
Command placeholders:
• {input}, {output}, {output_dir}, {request_id}, {language}
The optional local OCR service:
• It listens on 127.0.0.1, port 8866, path "/ocr"; its installer script is published on Vexmora's release page.
Example:
• http://127.0.0.1:8866/ocr
Note: an external service receives the captured image; use only services you trust.)"},
    {"设置与排障",
     R"(设置与排障
设置窗口的六页：
• 通用、OCR设置、快捷键（系统全局、本应用内）、个性化设置（水印管理、贴纸管理、标注工具栏）、翻译、关于。
常见问题：
• 快捷键无效：可能被其他程序占用，请在快捷键页换一个组合。
• 无法识别窗口：请在桌面设置中启用辅助功能（AT-SPI）。
• 贴图无法点击：它处于鼠标穿透状态，请使用托盘的“恢复穿透贴图”。
• 托盘图标不见了：桌面需要系统托盘（StatusNotifierItem）支持。
恢复顺序：
1. 退出 Vexmora 后重新启动。
2. 检查快捷键和辅助功能设置。
3. 还原默认设置。
报告问题时请附上：
• Vexmora 版本、发行版和桌面环境、复现步骤，以及系统日志中以“[Vexmora]”开头的行。)",
     R"(Settings & Troubleshooting
The six pages of the settings window:
• General, OCR Settings, Shortcuts (System-Wide, In This App), Personalization (Watermark Management, Sticker Management, Annotation Toolbar), Translate, About.
Common problems:
• A shortcut does nothing: another program may hold it; choose another combination on the Shortcuts page.
• Windows are not recognised: turn on accessibility (AT-SPI) in your desktop's settings.
• A pin cannot be clicked: it is click-through; use the tray's "Restore Click-Through Pins".
• The tray icon is missing: the desktop needs a system tray (StatusNotifierItem).
Recovery order:
1. Quit Vexmora and start it again.
2. Check the shortcut and accessibility settings.
3. Restore the default settings.
Include in a problem report:
• The Vexmora version, your distribution and desktop, the steps to reproduce and the system log lines that begin with "[Vexmora]".)"},
    {"自动化",
     R"(自动化
命令行与 URL：
• 命令行 vexmora 和 URL 方案“vexmora://”共用同一组动作和校验；动作架构版本为 6。
• 完整的参数说明见 vexmora --help。
限制：
• 标识符为 32 个小写十六进制字符。
• 每个参数最多 32767 个字符，最多 256 个路径，总计最多 1 MiB。
退出状态：
• Vexmora 已在运行时，命令行把请求交给它，然后以下列状态之一退出（与 vexmora --help 所列相同）。
{exit statuses}
提示：截图和 OCR 可能在回答后才完成：状态 0 只表示请求已被接受，结果可能还没有写入剪贴板或文件。)",
     R"(Automation
Command line and URL:
• The vexmora command line and the URL scheme "vexmora://" share actions and validation; the action schema is 6.
• vexmora --help prints the complete reference.
Limits:
• Identifiers are 32 lower-case hexadecimal characters.
• At most 32767 characters per argument, 256 paths and 1 MiB in all.
Exit status:
• When Vexmora is already running, the command line hands it the request and exits with one of these statuses, as vexmora --help lists them.
{exit statuses}
Tip: a capture or OCR may finish after the answer: status 0 only means the request was accepted, and its result may not be on the clipboard or on disk yet.)"},
}};

// The line of a section that stands for the exit statuses a script sees: the
// table `vexmora --help` prints, one status a line, in the section's language.
constexpr std::string_view kExitStatuses = "{exit statuses}";

// Returns a copy of the text with the marker replaced by one bullet for each status. The language
// comes from the lookup passed in, so the same code serves the Chinese and the English text. That
// lookup must answer nullptr at some code, as both lookups of the command reference do after 7;
// otherwise the loop would not end.
std::string withExitStatuses(const char* text, const char* (*statusText)(int)) {
  std::string shown(text);
  // Finds the exact marker only, so other words in braces, such as {input} in the OCR section,
  // stay as the user should see them. Just the first marker in a text is replaced.
  const std::size_t at = shown.find(kExitStatuses);
  // The usual case: a section without the marker is shown word for word.
  if (at == std::string::npos) return shown;
  std::string lines;
  // The text fetched for each code is also the loop's condition. Codes 0 to 7 give eight lines and
  // code 8 yields nullptr, so a status added to the tables appears here without a change.
  for (int code = 0; const char* status = statusText(code); ++code) {
    // Line breaks go between the entries only. The marker stands on a line of its own, whose
    // surrounding breaks remain, so an extra one would show as an empty line.
    if (code > 0) lines += '\n';
    // In English, code 0 gives "• 0 Success or request accepted", with the same bullet as the
    // other lists in the guide.
    lines += "• " + std::to_string(code) + " " + status;
  }
  // Position and length are counted in bytes. The marker is plain ASCII, so the cut cannot split a
  // Chinese character next to it.
  shown.replace(at, kExitStatuses.size(), lines);
  return shown;
}

// The sections as shown, built once in place (the texts point into the strings).
struct ShownSections {
  // The string arrays and the rows already exist, empty, when this body runs, and the loop fills
  // them section by section. A finished string is not touched again, which the pointers taken from
  // it rely on.
  ShownSections() {
    for (std::size_t i = 0; i < kHelpSectionCount; ++i) {
      // Each language is paired with its own status lookup; swapping them would put English
      // statuses into the Chinese guide.
      chinese[i] = withExitStatuses(kSections[i].chinese, cliExitCodeChineseText);
      english[i] = withExitStatuses(kSections[i].english, cliExitCodeText);
      // Must come after both assignments: c_str() taken earlier could point to a buffer that the
      // assignment replaces. The title needs no copy and keeps pointing at the literal in the
      // table.
      sections[i] = {kSections[i].title, chinese[i].c_str(), english[i].c_str()};
    }
  }
  // A copy would have strings of its own but rows still pointing into the source's strings, and
  // would dangle once the source is gone. Declaring these also keeps the compiler from adding move
  // operations, which have the same problem.
  ShownSections(const ShownSections&) = delete;
  ShownSections& operator=(const ShownSections&) = delete;

  // These own the characters that the rows below point to. Changing or reassigning a string after
  // construction would invalidate its row.
  std::array<std::string, kHelpSectionCount> chinese, english;
  std::array<HelpSection, kHelpSectionCount> sections{};
};

const ShownSections& shownSections() {
  // Built on the first call and once only, even if several threads arrive together. It is
  // constructed directly in its final place, so the missing copy operations are no hindrance.
  static const ShownSections shown;
  return shown;
}

}  // namespace

// The reference stays valid for the rest of the run, so callers may hold on to the section and its
// text pointers.
const HelpSection& helpSection(std::size_t index) {
  // An index outside the table gives the first section, the quick start, instead of an error. As
  // the index is unsigned, a -1 converted to it becomes a huge number and ends there as well.
  return shownSections().sections[index < kHelpSectionCount ? index : 0];
}

}  // namespace vex::app
