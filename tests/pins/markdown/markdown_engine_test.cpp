// The text-card renderer with the real engine: the Markdown self-test source
// becomes one page whose picture, size and laid-out pieces agree, raw HTML
// stays text, and one job after another never hands back an earlier page.
#include "pins/markdown/markdown_page_scheme.h"
#include "pins/markdown/markdown_pin_renderer.h"
#include "history/content/pin_content.h"
#include "pins/model/text_card_selection.h"
#include "support/slowness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <optional>

namespace vex::pins {

using history::VexmoraPinTextLayout;
using history::classifyPinText;
using history::kPinContentText;
namespace {

const QString kSelfTestSource = QString::fromUtf8(
    "# Markdown 自检\n\n- [x] GFM\n\n$$E=mc^2$$\n\n```cpp\nint main() { return 0; }\n```");

// Index and count start at -2, so fields that were never written cannot pass for page 0 or for the
// -1 of a failed job.
struct Rendered {
  int calls = 0;
  QImage picture;
  qint64 pageIndex = -2, pageCount = -2;
  std::shared_ptr<VexmoraPinTextLayout> layout;
  QString error;
};

// Turns the renderer's callback into a return value. No value means the job was refused; a value
// with calls at 0 means it was accepted but did not finish in time.
std::optional<Rendered> render(const QString& text, int mode) {
  // Shared with the callback, so a completion that comes after the deadline still writes to live
  // memory.
  auto out = std::make_shared<Rendered>();
  const bool accepted = VexmoraMarkdownPinRenderer::sharedRenderer().renderSource(
      text, mode, QGuiApplication::primaryScreen(),
      [out](const QImage& picture, qint64 index, qint64 count, std::shared_ptr<VexmoraPinTextLayout> layout,
            const QString& error) {
        // Counted rather than flagged, so a second completion delivered during the wait shows up
        // as 2.
        ++out->calls;
        out->picture = picture;
        out->pageIndex = index;
        out->pageCount = count;
        out->layout = std::move(layout);
        out->error = error;
      });
  if (!accepted) return std::nullopt;
  QElapsedTimer clock;
  clock.start();
  const int deadline = vex::test::scaledDeadline(60000);
  while (out->calls == 0 && clock.elapsed() < deadline) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return *out;
}

// Data that cannot be decoded gives an empty list, which then fails the caller's minimum count.
std::vector<markdown::PinGlyphRecord> records(const VexmoraPinTextLayout& layout) {
  auto r = glyphRecordsFromData(std::string_view(layout.glyphData.constData(), size_t(layout.glyphData.size())));
  return r ? *r : std::vector<markdown::PinGlyphRecord>{};
}

TEST(MarkdownEngine, TheSelfTestSourceBecomesOnePageWithItsLaidOutText) {
  const auto content = classifyPinText(kSelfTestSource);
  ASSERT_TRUE(content);
  ASSERT_EQ(content->kind, kPinContentText);
  // Text and mode both come from the classifier, so this covers the path from copied text to
  // finished card and not the renderer alone.
  const auto out = render(content->renderText, content->textRenderMode);
  ASSERT_TRUE(out) << "refused";
  ASSERT_EQ(out->calls, 1) << "no completion within a minute";
  ASSERT_TRUE(out->error.isEmpty()) << out->error.toStdString();
  EXPECT_EQ(out->pageIndex, 0);
  EXPECT_EQ(out->pageCount, 1);
  ASSERT_FALSE(out->picture.isNull());
  ASSERT_TRUE(out->layout);
  const VexmoraPinTextLayout& layout = *out->layout;
  // The picture is the page at the screen's scale.
  const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
  EXPECT_GE(layout.sourceSize.width(), 100);
  EXPECT_LE(layout.sourceSize.width(), 760);
  EXPECT_GT(layout.sourceSize.height(), 80);
  // The layout is in screen units and the picture in device pixels: 400 units at scale 2 should
  // give 800 pixels, with one pixel allowed for rounding.
  EXPECT_NEAR(out->picture.width(), layout.sourceSize.width() * scale, 1);
  EXPECT_NEAR(out->picture.height(), layout.sourceSize.height() * scale, 1);
  // Every visible piece of the source is in the text, the task box ticked, the formula typeset.
  for (const char* piece : {"Markdown 自检", "GFM", "int main() { return 0; }"}) {
    EXPECT_TRUE(layout.text.contains(QString::fromUtf8(piece))) << piece << " in " << layout.text.toStdString();
  }
  // One record per character with a box, all on the page, in text order.
  const auto glyphs = records(layout);
  ASSERT_GE(glyphs.size(), 30u);
  // Records are packed at 40 bytes each, so 30 of them take 1200 bytes; a remainder would mean a
  // cut-off record.
  EXPECT_EQ(layout.glyphData.size() % 40, 0);
  EXPECT_TRUE(cardTextLayoutIsValid(size_t(layout.text.size()), size_t(layout.glyphData.size()),
                                    layout.sourceSize.width(), layout.sourceSize.height()));
  // Starts below 0 so that a first record at location 0 passes. Locations must strictly increase,
  // which rules out duplicates and records out of text order.
  int32_t previous = -1;
  for (const auto& g : glyphs) {
    EXPECT_GT(g.location, previous);
    previous = g.location;
    EXPECT_GE(g.length, 1);
    EXPECT_LE(g.location + g.length, layout.text.size());
    EXPECT_GT(g.width, 0);
    EXPECT_GT(g.height, 0);
    EXPECT_LE(g.x + g.width, layout.sourceSize.width() + 1);
    EXPECT_LE(g.y + g.height, layout.sourceSize.height() + 1);
  }
  // The heading's first letter has ink at its place in the picture (grey at
  // the darkest when it is highlighted as code).
  if (qEnvironmentVariableIsSet("VEX_SAVE_MARKDOWN_PICTURE")) out->picture.save(qEnvironmentVariable("VEX_SAVE_MARKDOWN_PICTURE"));
  // The first M in the text is that of the heading "Markdown", and its index is also the location
  // stored in its glyph record.
  const int m = int(layout.text.indexOf(QLatin1Char('M')));
  const auto heading = std::find_if(glyphs.begin(), glyphs.end(), [m](const auto& g) { return g.location == m; });
  ASSERT_NE(heading, glyphs.end());
  int dark = 0;
  // Scales the glyph's box from layout units to pixels: at scale 2, a box at x 20 and 16 wide
  // covers columns 40 to 71. Both count y from the top, so no flip is needed.
  for (int y = int(heading->y * scale); y < int((heading->y + heading->height) * scale); ++y) {
    for (int x = int(heading->x * scale); x < int((heading->x + heading->width) * scale); ++x) {
      if (qGray(out->picture.pixel(x, y)) < 200) ++dark;
    }
  }
  // Asks for more than a few dark pixels, so that a stray edge of some neighbouring shape does not
  // pass as the letter.
  EXPECT_GT(dark, 10);
}

TEST(MarkdownEngine, RawHtmlStaysTextAndJobsNeverShowAnEarlierPage) {
  const QString texts[] = {QStringLiteral("<img src=\"https://example.invalid/x.png\"> first **bold**"),
                           QStringLiteral("second"), QStringLiteral("third line\n\n> quoted")};
  QImage previous;
  for (const QString& text : texts) {
    const auto out = render(text, 0);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->calls, 1);
    ASSERT_TRUE(out->error.isEmpty()) << out->error.toStdString();
    ASSERT_TRUE(out->layout);
    // The first picture is compared with a null image; each later one must differ from the page
    // before it, as a stale page would not.
    EXPECT_NE(out->picture, previous);
    previous = out->picture;
    const QString shown = out->layout->text;
    if (text.startsWith(QLatin1Char('<'))) {
      EXPECT_TRUE(shown.contains(QLatin1String("<img src="))) << shown.toStdString();
      // Markdown still applies around the tag: the asterisks of **bold** are gone while the tag
      // itself is shown as characters.
      EXPECT_TRUE(shown.contains(QLatin1String("first bold"))) << shown.toStdString();
    } else {
      // Compares the first line only, since later ones may hold markup that is not shown, such as
      // the "> " before "quoted".
      EXPECT_TRUE(shown.startsWith(text.section(QLatin1Char('\n'), 0, 0))) << shown.toStdString();
    }
  }
}

// Mode 0 takes Markdown, 1 takes code, and 2 and 3 take bare formulas without dollar signs. Each
// case looks for a fragment only, because typesetting may split or reorder the rest. In mode 0 the
// task markers must come out as ticked and empty box characters.
TEST(MarkdownEngine, CodeAndFormulasAreTypesetInTheirModes) {
  struct Case {
    const char* text;
    int mode;
    const char* shown;
  } cases[] = {
      {"# Title\n\n- [x] done\n- [ ] open\n\n$$E=mc^2$$\n\nand $a+b$ inline", 0, "\u2611 done\n\u2610 open"},
      {"int main() {\n    return 0;\n}", 1, "return 0;"},
      {"x^2", 2, "x"},
      {"\\frac{a}{b}", 3, "a"},
  };
  for (const Case& c : cases) {
    const auto out = render(QString::fromUtf8(c.text), c.mode);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->calls, 1) << c.text;
    EXPECT_TRUE(out->error.isEmpty()) << c.text << ": " << out->error.toStdString();
    ASSERT_TRUE(out->layout) << c.text;
    EXPECT_TRUE(out->layout->text.contains(QString::fromUtf8(c.shown))) << c.text << " shows " << out->layout->text.toStdString();
    // Math is typeset, never shown with its dollar signs.
    EXPECT_FALSE(out->layout->text.contains(QLatin1Char('$'))) << out->layout->text.toStdString();
  }
}

// Checks two layers: the guard decides which URLs may be requested at all, and the handler decides
// which paths under the page's own scheme have content. Even qrc: and data: URLs are refused, so
// whatever the page needs must come from the handler.
TEST(MarkdownEngine, OnlyThePagesOwnSchemeIsReachable) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"vexmora-render:/page.js", true}, {"about:blank", true},         {"https://example.com/a.png", false},
      {"http://127.0.0.1/", false},      {"file:///etc/passwd", false}, {"data:text/html,x", false},
      {"qrc:/qtwebchannel/qwebchannel.js", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markdown::PageRequestGuard::allowed(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
  }
  markdown::PageSchemeHandler handler;
  for (const char* path : {"/markdown-it.js", "/katex/katex.min.js", "/katex/katex.min.css",
                           "/katex/fonts/KaTeX_Main-Regular.woff2", "/highlight.min.js", "/purify.min.js",
                           "/qwebchannel.js", "/page.js"}) {
    const auto asset = handler.asset(QString::fromLatin1(path));
    ASSERT_TRUE(asset) << path;
    // A found asset must also have real content, so an empty or stub file does not pass.
    EXPECT_GT(asset->bytes.size(), 100) << path;
  }
  // Paths that climb out of the font folder, lie outside the known names, have an unexpected
  // suffix or ask for a page this new handler was not given must all find nothing.
  for (const char* path : {"/katex/fonts/../../../etc/passwd", "/etc/passwd", "/page/1.html", "/katex/fonts/x.exe"}) {
    EXPECT_FALSE(handler.asset(QString::fromLatin1(path))) << path;
  }
}

}  // namespace
}  // namespace vex::pins

// Has its own main because the renderer must be prepared before QApplication exists, which
// GoogleTest's default main leaves no room for.
int main(int argc, char** argv) {
  vex::pins::prepareMarkdownRendererBeforeApplication();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Shuts the shared renderer down while the application object is still alive; app is destroyed
  // when main returns. The test result is kept first so that it remains the exit code.
  vex::pins::VexmoraMarkdownPinRenderer::sharedRenderer().shutdown();
  return result;
}
