// Text recognition in a capture, end to end: the real vexmora binary on a
// private Xvfb, without a window manager and under openbox, shows a rendered
// English and Chinese text; the test drags a selection over it, clicks "ocr"
// on the visible toolbar through XTest, and reads the results as a person
// would: the result panel on the screen, its text copied with Ctrl+A Ctrl+C,
// a drag across a recognised line copying that line (read by xclip), and a
// translation answered by a local HTTPS server.

#include <QFile>
#include <QImage>

#include <optional>
#include <string>

#include "e2e/text_picture.h"
#include "e2e/vexmora_e2e.h"
#include "support/private_keyring.h"
#include "translation/loopback_tls_server.h"
#include "translation/translation_settings.h"

namespace vex::test {
namespace text_recognition_test {
namespace {

using vex::testing::LoopbackTlsServer;
using vex::testing::RecordedRequest;

constexpr char kEnglishLine[] = "Hello Vexmora";
constexpr char kChineseLine[] = "你好世界";
constexpr char kTranslation[] = "Hello world, from the test server";
constexpr char kJapaneseTranslation[] = "Konnichiwa, from the test server";
constexpr uint32_t kControl = 0xffe3;

// White screen with two lines of black text at known places.
struct Picture {
  QImage image;
  QRect englishLine, chineseLine;  // the ink of each line, screen pixels
};

class TextRecognition : public VexmoraE2eTest {
 protected:
  static void SetUpTestSuite() { keyringError_ = vex::testing::startPrivateKeyring(); }
  static void TearDownTestSuite() { vex::testing::stopPrivateKeyring(); }
  static inline std::string keyringError_;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(VexmoraE2eTest::SetUp());
    ASSERT_EQ(keyringError_, "");
  }

  Picture renderPicture() {
    Picture p;
    const QString file = homePath() + QStringLiteral("/text.png");
    const auto english = drawTextLine(file, screenRect().size(), QPoint(360, 260), 44, QString::fromUtf8(kEnglishLine));
    const auto chinese = drawTextLine(file, screenRect().size(), QPoint(360, 360), 44, QString::fromUtf8(kChineseLine),
                                      QStringLiteral("Noto Sans CJK SC"));
    if (!english || !chinese) return p;
    p.image = QImage(file);
    p.englishLine = *english;
    p.chineseLine = *chinese;
    return p;
  }

  // Translation goes to the local server, signed with the user's own Tencent
  // Cloud credentials: the online route and its provider are stored settings
  // (a new user has none), the credentials are in the keyring.
  void translateThroughTheTestServer() {
    ASSERT_EQ(server_.start(), "");
    server_.setResponder([](const RecordedRequest& request) {
      const bool japanese = request.body.find(R"("Target":"ja")") != std::string::npos;
      return LoopbackTlsServer::jsonAnswer(200, QByteArray(R"({"Response":{"TargetText":")") +
                                                    (japanese ? kJapaneseTranslation : kTranslation) +
                                                    R"(","Source":"zh","Target":")" + (japanese ? "ja" : "en") +
                                                    R"("}})");
    });
    ASSERT_NO_FATAL_FAILURE(writeDefaults("<key>translation.route</key><integer>2</integer>"
                                          "<key>translation.onlineProvider</key><integer>1</integer>"));
    setResidentEnvironment(QStringLiteral("VEXMORA_TEST_TRANSLATION_TENCENT_ENDPOINT"), server_.origin());
    setResidentEnvironment(QStringLiteral("VEXMORA_TEST_TRANSLATION_CA_CERTIFICATE"), server_.authorityFile());
    ASSERT_FALSE(vex::translation::VexmoraTranslationSettings::setSecret(std::string("AKIDe2e"), 1, "key"));
    ASSERT_FALSE(vex::translation::VexmoraTranslationSettings::setSecret(std::string("e2e-secret"), 1, "secret"));
  }

  bool captureOpen() { return !captureWindows().empty(); }

  std::optional<MappedWindow> windowWhere(const std::function<bool(const QRect&)>& test) {
    for (const MappedWindow& w : residentWindows())
      if (test(w.geometry)) return w;
    return std::nullopt;
  }

  // The result panel: 280 points wide, right of the selection with an
  // 8-point gap; top-aligned with it, or above or below the capture's toolbar
  // where the toolbar would lie under it (at scale 2 the toolbar reaches past
  // the selection).
  std::optional<MappedWindow> panelWindow() {
    const int s = qRound(uiScale());
    return windowWhere([&](const QRect& g) {
      return g.width() == 280 * s && std::abs(g.left() - (selection_.right() + 1 + 8 * s)) <= 2;
    });
  }

  // Counts pixels of a colour (within a tolerance) in a screen rectangle.
  int pixelsNear(const QRect& rect, QRgb colour, int tolerance = 6) {
    const QImage shown = screen().grabScreen(rect);
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        QRgb p = shown.pixel(x, y);
        n += std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
             std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
      }
    return n;
  }

  // The centre of the lowest picker title (blue text) in the panel, if any.
  std::optional<QPoint> lowestPickerTitle(const QRect& panel) {
    const QImage shown = screen().grabScreen(panel);
    for (int y = shown.height() - 1; y >= 0; --y) {
      int first = -1, count = 0;
      for (int x = 0; x < shown.width() / 2; ++x) {
        const QRgb p = shown.pixel(x, y);
        // The picker's own blue (30, 122, 255), not a text selection's highlight.
        if (qBlue(p) > 235 && qRed(p) < 60 && qGreen(p) > 100 && qGreen(p) < 145) {
          if (first < 0) first = x;
          ++count;
        }
      }
      // The title's lowest rows lie about 5 pixels under the picker's middle.
      if (count >= 2) return panel.topLeft() + QPoint(first + 12, y - 5);
    }
    return std::nullopt;
  }

  // Shown as the panel, on the screen at its place: its dark background and light text.
  bool panelShownWithText(const QRect& area) {
    return pixelsNear(area, qRgb(24, 24, 27)) > area.width() * area.height() / 3 &&
           pixelsNear(area, qRgb(242, 242, 242), 20) > 20;
  }

  // Clicks into the panel at `place`, selects its text and copies it; answers the clipboard's text.
  QString copyPanelText(QPoint place) {
    screen().click(place);
    tapKey('a', {kControl});
    tapKey('c', {kControl});
    return clipboardText();
  }

  QString clipboardText() { return QString::fromUtf8(readClipboard(QStringLiteral("UTF8_STRING"))); }

  // The picture, the resident at its first launch, a capture, the selection
  // and its toolbar drawn.
  void openCaptureOver(const Picture& picture) {
    ASSERT_FALSE(picture.image.isNull()) << "the text picture could not be made";
    ASSERT_TRUE(showPicture(picture.image));
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection_));
    ASSERT_TRUE(toolbarWindow().has_value()) << "no toolbar after the selection";
  }

  LoopbackTlsServer server_;
  const QRect selection_{QPoint(320, 180), QSize(460, 240)};
};

TEST_P(TextRecognition, OcrToolShowsThePanelAndADragCopiesALine) {
  const Picture picture = renderPicture();
  ASSERT_NO_FATAL_FAILURE(openCaptureOver(picture));
  ASSERT_TRUE(clickToolbarAction("ocr"));

  std::optional<MappedWindow> panel;
  // The recogniser's engines start with the first recognition: a loaded
  // machine takes a while.
  ASSERT_TRUE(waitFor([&] { return (panel = panelWindow()).has_value(); }, 30000)) << "no result panel";
  const QRect textArea = panel->geometry.adjusted(10, 40, -10, -10);
  ASSERT_TRUE(waitFor([&] { return panelShownWithText(textArea); }, 30000)) << "the panel is not on the screen";

  // Before any click into the panel: a drag across the English line, from its
  // first letter to its last, highlights it, copies it and says so (the
  // capture's toast). Dragged again until the recognition is done.
  const QRect line = picture.englishLine;
  const QRect across(QPoint(line.left() + 2, line.center().y()), QPoint(line.right() - 2, line.center().y()));
  ASSERT_TRUE(waitFor(
      [&] {
        drag(across);
        return waitFor([&] { return clipboardText() == QString::fromUtf8(kEnglishLine); }, 1000);
      },
      150000))  // the recogniser's first start is slow on a loaded machine
      << "copied: " << clipboardText().toStdString();
  const auto highlighted = [](QPoint, QRgb c) { return qBlue(c) > 200 && qBlue(c) - qRed(c) > 50; };
  EXPECT_TRUE(waitFor([&] { return fractionShown(line, highlighted) > 0.2; }, 10000)) << "the line is not highlighted";
  const auto toast = [&] {
    return windowWhere([&](const QRect& g) { return g.size() == QSize(196, 36) * qRound(uiScale()); });
  };
  // Drawn: its dark badge with light text on it.
  const auto drawnToast = [&] {
    const auto shown = toast();
    if (!shown) return false;
    const QRect inside = shown->geometry.adjusted(6, 6, -6, -6);
    return fractionShown(inside, [](QPoint, QRgb c) { return qGray(c) < 70; }) > 0.5 &&
           fractionShown(inside, [](QPoint, QRgb c) { return qGray(c) > 200; }) > 0.01;
  };
  EXPECT_TRUE(waitFor(drawnToast, 10000)) << "no toast says the text was copied";

  // The recognised text, as the panel holds it: click into it, Ctrl+A, Ctrl+C.
  QString recognised;
  ASSERT_TRUE(waitFor(
      [&] { return (recognised = copyPanelText(textArea.topLeft() + QPoint(20, 10))).contains(QString::fromUtf8(kEnglishLine)); },
      150000))  // the recogniser's first start is slow on a loaded machine
      << "panel text: " << recognised.toStdString();
  EXPECT_TRUE(recognised.contains(QString::fromUtf8("你好"))) << recognised.toStdString();
  EXPECT_TRUE(captureOpen());

  // After the click into the panel a drag across the English line copies exactly that line again.
  drag(QRect(QPoint(line.left() + 6, line.center().y()), QPoint(line.right() - 7, line.center().y())));
  ASSERT_TRUE(waitFor([&] { return clipboardText() == QString::fromUtf8(kEnglishLine); }, 5000))
      << "copied: " << clipboardText().toStdString();
  EXPECT_TRUE(captureOpen());
  EXPECT_TRUE(residentRunning());
}

TEST_P(TextRecognition, TranslateToolShowsTheServersTranslation) {
  ASSERT_NO_FATAL_FAILURE(translateThroughTheTestServer());
  ASSERT_NO_FATAL_FAILURE(openCaptureOver(renderPicture()));
  ASSERT_TRUE(clickToolbarAction("translate"));
  ASSERT_TRUE(waitFor([&] { return !server_.requests().isEmpty(); }, 150000)) << "no translation request";
  const RecordedRequest request = server_.requests().first();
  EXPECT_NE(request.body.find(kEnglishLine), std::string::npos) << request.body;
  EXPECT_NE(request.body.find("\"Target\":\"en\""), std::string::npos) << "Chinese text goes to English";
  EXPECT_EQ(request.headers.at("x-tc-action"), "TextTranslate");

  std::optional<MappedWindow> panel;
  ASSERT_TRUE(waitFor([&] { return (panel = panelWindow()).has_value(); }, 5000));
  // The translation pane is the lower half; its text copied as a person would.
  // Below the target pane's language bar, right of its picker. The panel may
  // still change its height when the translation arrives: it is found anew
  // for every attempt.
  QString shown;
  ASSERT_TRUE(waitFor(
      [&] {
        panel = panelWindow();
        if (!panel) return false;
        const QRect lower(panel->geometry.left() + 140, panel->geometry.bottom() - 30, 100, 16);
        return (shown = copyPanelText(lower.center())) == QString::fromUtf8(kTranslation);
      },
      40000))
      << "translation pane: " << shown.toStdString();
  EXPECT_TRUE(captureOpen());

  // Another target language from the target picker (the lowest blue title in
  // the panel): the text goes out again, and the capture has the keyboard back
  // once the list has closed.
  ASSERT_TRUE(waitFor([&] { return (panel = panelWindow()).has_value(); }, 5000));
  std::optional<QPoint> picker;
  ASSERT_TRUE(waitFor([&] { return (picker = lowestPickerTitle(panel->geometry)).has_value(); }, 15000))
      << "no language picker in the panel";
  screen().click(*picker);
  // The list opens under the picker, 24-pixel rows from "auto"; row 4 is 日本語.
  const QPoint japanese(picker->x() + 10, picker->y() + 12 + 4 * 24 + 12);
  ASSERT_TRUE(waitFor([&] { return pixelsNear(QRect(japanese - QPoint(10, 8), QSize(60, 16)), qRgb(24, 24, 27)) > 300; },
                      15000))
      << "the language list is not shown";
  screen().click(japanese);
  ASSERT_TRUE(waitFor([&] { return server_.requests().size() >= 2; }, 60000)) << "no second translation request";
  EXPECT_NE(server_.requests().last().body.find("\"Target\":\"ja\""), std::string::npos)
      << server_.requests().last().body;
  ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000))
      << "the capture did not take the keyboard back";
  ASSERT_TRUE(waitFor(
      [&] {
        panel = panelWindow();
        if (!panel) return false;
        shown = copyPanelText(QPoint(panel->geometry.left() + 140, panel->geometry.bottom() - 22));
        return shown == QString::fromUtf8(kJapaneseTranslation);
      },
      40000))
      << "translation pane: " << shown.toStdString();
  // Esc reaches the capture again.
  tapKey(0xff1b);
  EXPECT_TRUE(waitFor([&] { return !captureOpen(); }, 15000));
}

// The recognised text of three lines, copied as a person copies it: one
// click into the panel's text, Ctrl+A, Ctrl+C, the clipboard read through
// another client. The whole text arrives, not the word under the click; each
// round clicks once (a click taken for a double click selects one word). The
// recogniser is a command of the user's that prints the three lines.
TEST_P(TextRecognition, OneClickThenSelectAllAndCopyTakeTheWholeText) {
  const QString lines[] = {QStringLiteral("今天的天气 很好"), QStringLiteral("明天 有雨"), QStringLiteral("Vexmora reads three lines")};
  const QString whole = lines[0] + QLatin1Char('\n') + lines[1] + QLatin1Char('\n') + lines[2];
  ASSERT_NO_FATAL_FAILURE(writeDefaults(
      "<key>ocr.external.transport</key><integer>2</integer>"
      "<key>ocr.external.executablePath</key><string>/bin/sh</string>"
      "<key>ocr.external.commandOutput</key><integer>2</integer>"
      "<key>ocr.external.arguments</key><string>-c\nprintf '%s\\n' '" +
      lines[0].toUtf8() + "' '" + lines[1].toUtf8() + "' '" + lines[2].toUtf8() + "'\n{input}</string>"));
  ASSERT_NO_FATAL_FAILURE(openCaptureOver(renderPicture()));
  ASSERT_TRUE(clickToolbarAction("ocr"));
  std::optional<MappedWindow> panel;
  ASSERT_TRUE(waitFor([&] { return (panel = panelWindow()).has_value(); }, 30000)) << "no result panel";
  const QRect textArea = panel->geometry.adjusted(10, 40, -10, -10);
  ASSERT_TRUE(waitFor([&] { return panelShownWithText(textArea); }, 30000)) << "the panel is not on the screen";
  // The first line's first word, where the click goes.
  const QPoint onFirstWord = panel->geometry.topLeft() + QPoint(12 + 12, 32 + 6 + 8) * qRound(uiScale());
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    putTextOnTheClipboard("before the copy");
    ASSERT_TRUE(waitFor([&] { return clipboardText() == QStringLiteral("before the copy"); }, 5000));
    screen().click(onFirstWord);
    tapKey('a', {kControl});
    tapKey('c', {kControl});
    QString copied;
    EXPECT_TRUE(waitFor([&] { return (copied = clipboardText()) != QStringLiteral("before the copy"); }, 10000))
        << "nothing was copied";
    EXPECT_EQ(copied.trimmed(), whole) << copied.toStdString();
    EXPECT_TRUE(captureOpen());
  }
}

// The same with the system recogniser over three rendered lines of Chinese,
// in the Chinese UI at scale 1 and 2: the copy holds every line.
TEST_P(TextRecognition, OneClickThenSelectAllAndCopyTakeEveryRecognisedLine) {
  const char* const lines[] = {"今天的天气很好", "明天可能有雨", "后天阳光灿烂"};
  const QString file = homePath() + QStringLiteral("/lines.png");
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(drawTextLine(file, screenRect().size(), QPoint(360, 250 + 60 * i), 40, QString::fromUtf8(lines[i]),
                             QStringLiteral("Noto Sans CJK SC")));
  ASSERT_TRUE(showPicture(QImage(file)));
  for (const int s : {2, 1}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    if (residentRunning()) { ASSERT_NO_FATAL_FAILURE(stopResident()); }
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection_));
    ASSERT_TRUE(clickToolbarAction("ocr"));
    std::optional<MappedWindow> panel;
    const auto findPanel = [&] {
      panel = windowWhere([&](const QRect& g) {
        return g.width() == 280 * s && std::abs(g.left() - (selection_.right() + 1 + 8 * s)) <= 2 * s;
      });
      return panel.has_value();
    };
    ASSERT_TRUE(waitFor(findPanel, 30000)) << "no result panel";
    // Recognised: a copy made now holds three lines (a person waits until the text shows).
    const QPoint onFirstWord = panel->geometry.topLeft() + QPoint(12 + 10, 32 + 6 + 8) * s;
    QString copied;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      putTextOnTheClipboard("before the copy");
      ASSERT_TRUE(waitFor([&] { return clipboardText() == QStringLiteral("before the copy"); }, 5000));
      if (round == 0) {
        // The first round waits for the recogniser: the panel's text until it has three lines.
        ASSERT_TRUE(waitFor(
            [&] {
              findPanel();
              screen().click(panel->geometry.topLeft() + QPoint(12 + 10, 32 + 6 + 8) * s);
              tapKey('a', {kControl});
              tapKey('c', {kControl});
              return waitFor([&] { return (copied = clipboardText()).count(QLatin1Char('\n')) >= 2; }, 2000);
            },
            150000))
            << "copied: " << copied.toStdString();
        continue;
      }
      findPanel();
      screen().click(onFirstWord);
      tapKey('a', {kControl});
      tapKey('c', {kControl});
      EXPECT_TRUE(waitFor([&] { return (copied = clipboardText()) != QStringLiteral("before the copy"); }, 10000))
          << "nothing was copied";
      EXPECT_GE(copied.trimmed().count(QLatin1Char('\n')), 2) << "copied: " << copied.toStdString();
    }
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return !captureOpen(); }, 15000));
  }
}

// Translate without a way to translate, in the UI language, at scale 1 and
// 2: a new user (the default provider, the maker's service, which this build
// names none of) is told so and what to choose instead; a user who chose
// Tencent Cloud and never entered its credentials is told that none are set
// (not that theirs are wrong).
TEST_P(TextRecognition, TranslateWithoutCredentialsSaysNoneAreSet) {
  const char* const noServiceChinese =
      "此版本未配置 Vexmora 官方翻译服务。请在设置的“翻译”页选择腾讯云或网易有道，并填写其 API 凭据。";
  const char* const noServiceEnglish =
      "This build has no Vexmora translation service. In Settings, on the Translate tab, choose Tencent Cloud or "
      "NetEase Youdao and enter its API credentials.";
  const char* const chinese = "尚未填写翻译凭据，请在设置中填写 API 凭据。";
  const char* const english = "No translation credentials are set. Enter the API credentials in Settings.";
  const struct {
    const char* language;
    int scale;     // QT_SCALE_FACTOR
    int provider;  // stored translation.onlineProvider; -1: none stored (a new user)
    const char* shown;
  } cases[] = {
      {"zh_CN", 1, -1, noServiceChinese},
      {"en_US", 1, -1, noServiceEnglish},
      {"zh_CN", 2, 1, chinese},
      {"en_US", 2, 1, english},
  };
  // The keyring lives as long as the suite: an earlier test stored Tencent
  // Cloud credentials there, which a new user does not have.
  for (const int provider : {1, 2}) vex::translation::VexmoraTranslationSettings::clearSecretsForProvider(provider);
  const Picture picture = renderPicture();
  for (const auto& look : cases) {
    const int s = look.scale;
    SCOPED_TRACE(std::string(look.language) + " at scale " + std::to_string(s));
    if (residentRunning()) { ASSERT_NO_FATAL_FAILURE(stopResident()); }
    // A first launch each time: the UI language from the locale.
    ASSERT_NO_FATAL_FAILURE(writeDefaults(
        look.provider < 0 ? QByteArray()
                          : "<key>translation.onlineProvider</key><integer>" + QByteArray::number(look.provider) +
                                "</integer>"));
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
    ASSERT_NO_FATAL_FAILURE(openCaptureOver(picture));
    ASSERT_TRUE(clickToolbarAction("translate"));
    std::optional<MappedWindow> panel;
    // The recogniser's first start is slow on a loaded machine.
    ASSERT_TRUE(waitFor([&] { return (panel = panelWindow()).has_value(); }, 150000)) << "no result panel";
    // The translation pane's text, copied as a person would (see above).
    QString shown;
    EXPECT_TRUE(waitFor(
        [&] {
          panel = panelWindow();
          if (!panel) return false;
          const QRect lower(panel->geometry.left() + 140 * s, panel->geometry.bottom() - 30 * s, 100 * s, 16 * s);
          return (shown = copyPanelText(lower.center())) == QString::fromUtf8(look.shown);
        },
        150000))
        << "translation pane: " << shown.toStdString();
  }
}

// While the recogniser works, the result panel says so in the UI language,
// and so does the translation pane while the translation is on its way, read
// off the screen: the ink of the pane's first line is as wide as the text
// drawn in the widgets' font, not as the other language's. The recogniser
// is a command of the user's (the external recogniser) that answers only
// when the test lets it, so the text stays as long as the test reads it; its
// answer then takes the line's place. The translation server holds its
// answer back.
TEST_P(TextRecognition, ThePanelSaysItIsRecognisingAndTranslatingInTheUiLanguage) {
  const QString recognisingInChinese = QStringLiteral("正在识别…"), recognisingInEnglish = QStringLiteral("Recognizing…");
  const QString translatingInChinese = QStringLiteral("正在翻译…"), translatingInEnglish = QStringLiteral("Translating…");
  ASSERT_EQ(server_.start(), "");
  server_.setHoldAnswers(true);
  setResidentEnvironment(QStringLiteral("VEXMORA_TEST_TRANSLATION_TENCENT_ENDPOINT"), server_.origin());
  setResidentEnvironment(QStringLiteral("VEXMORA_TEST_TRANSLATION_CA_CERTIFICATE"), server_.authorityFile());
  ASSERT_FALSE(vex::translation::VexmoraTranslationSettings::setSecret(std::string("AKIDe2e"), 1, "key"));
  ASSERT_FALSE(vex::translation::VexmoraTranslationSettings::setSecret(std::string("e2e-secret"), 1, "secret"));
  const QString answer = QStringLiteral("Vexmora read this line");
  const struct Look {
    const char* language;  // LANGUAGE: the UI language of a first launch
    int scale;             // QT_SCALE_FACTOR
  } looks[] = {{"zh_CN", 1}, {"en_US", 1}, {"zh_CN", 2}, {"en_US", 2}};
  const Picture picture = renderPicture();
  ASSERT_FALSE(picture.image.isNull()) << "the text picture could not be made";
  ASSERT_TRUE(showPicture(picture.image));
  const QString release = homePath() + QStringLiteral("/release-recogniser");
  for (const Look& look : looks) {
    SCOPED_TRACE(std::string(look.language) + " at scale " + std::to_string(look.scale));
    const int s = look.scale;
    if (residentRunning()) {
      ASSERT_NO_FATAL_FAILURE(stopResident());
    }
    QFile::remove(release);
    // The recogniser: a shell that waits for the release file (a minute at
    // most, should the test end before it), then prints the answer as plain
    // text. Translation goes online to the test server, with the user's
    // credentials in the keyring.
    ASSERT_NO_FATAL_FAILURE(writeDefaults(
        "<key>translation.route</key><integer>2</integer>"
        "<key>translation.onlineProvider</key><integer>1</integer>"
        "<key>ocr.external.transport</key><integer>2</integer>"
        "<key>ocr.external.executablePath</key><string>/bin/sh</string>"
        "<key>ocr.external.commandOutput</key><integer>2</integer>"
        "<key>ocr.external.arguments</key><string>-c\ni=0; while [ ! -e \"$0\" -a $i -lt 1200 ]; do /bin/sleep 0.05; "
        "i=$((i + 1)); done; echo '" +
        answer.toUtf8() + "'\n" + release.toUtf8() + "\n{input}</string>"));
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(look.language));
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection_));
    ASSERT_TRUE(clickToolbarAction("ocr"));

    // The panel: 280 points wide, 8 points right of the selection.
    std::optional<MappedWindow> panel;
    const auto findPanel = [&] {
      panel = windowWhere([&](const QRect& g) {
        return g.width() == 280 * s && std::abs(g.left() - (selection_.right() + 1 + 8 * s)) <= 2 * s;
      });
      return panel.has_value();
    };
    ASSERT_TRUE(waitFor(findPanel, 30000)) << "no result panel";
    // It leaves the toolbar's buttons free (the toolbar reaches past the
    // selection's right edge at scale 2).
    const std::optional<MappedWindow> toolbar = toolbarWindow();
    ASSERT_TRUE(toolbar) << "no toolbar";
    EXPECT_TRUE(waitFor([&] { return findPanel() && !panel->geometry.intersects(toolbar->geometry); }, 10000))
        << "the panel " << panel->geometry.width() << "x" << panel->geometry.height() << "+" << panel->geometry.x()
        << "+" << panel->geometry.y() << " covers the toolbar " << toolbar->geometry.width() << "x"
        << toolbar->geometry.height() << "+" << toolbar->geometry.x() << "+" << toolbar->geometry.y();
    // The first line of the text pane: below the 32-point title, inside the
    // pane's 8 + 4 point margins, clear of its scroll bar.
    const QRect firstLine(panel->geometry.topLeft() + QPoint(12, 32) * s, QSize(280 - 24 - 16, 28) * s);
    const auto shownWidth = [&] {
      return inkColumnSpan(screen().grabScreen(firstLine), [](QRgb c) { return qGray(c) > 110; });
    };
    const auto expectLine = [&](const QString& expected, const QString& other, const char* what) {
      const std::optional<int> width = textInkWidth(expected, 13 * s), otherWidth = textInkWidth(other, 13 * s);
      ASSERT_TRUE(width && otherWidth) << "the text could not be drawn";
      // The two differ by far more than two renderings of one text may.
      ASSERT_GT(std::abs(*width - *otherWidth), 8 * s);
      int shown = 0;
      EXPECT_TRUE(waitFor([&] { return std::abs((shown = shownWidth()) - *width) <= 4 * s; }, 30000))
          << what << ": the pane's first line is " << shown << " px wide, \"" << expected.toStdString() << "\" "
          << *width << ", \"" << other.toStdString() << "\" " << *otherWidth;
    };
    const bool english = std::string(look.language) == "en_US";
    const QString recognising = english ? recognisingInEnglish : recognisingInChinese;
    const QString otherLanguage = english ? recognisingInChinese : recognisingInEnglish;
    ASSERT_NO_FATAL_FAILURE(expectLine(recognising, otherLanguage, "recognising"));
    // The recogniser answers: its text replaces the line.
    {
      QFile file(release);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_NO_FATAL_FAILURE(expectLine(answer, recognising, "recognised"));

    // Translate: the recogniser answers at once now, and the translation pane
    // says it is translating while the server holds its answer.
    const qsizetype requests = server_.requests().size();
    ASSERT_TRUE(clickToolbarAction("translate"));
    ASSERT_TRUE(waitFor([&] { return server_.requests().size() > requests; }, 30000)) << "no translation request";
    // The translation pane's first line: below its language bar, whose
    // picker title (blue) is the panel's lowest.
    std::optional<QRect> translationLine;
    ASSERT_TRUE(waitFor(
        [&] {
          const std::optional<QPoint> picker = findPanel() ? lowestPickerTitle(panel->geometry) : std::nullopt;
          if (picker)
            translationLine = QRect(panel->geometry.left() + 12 * s, picker->y() + 5 + 6 * s, 240 * s, 26 * s);
          return picker.has_value();
        },
        15000))
        << "no language bar in the panel";
    const QString translatingText = english ? translatingInEnglish : translatingInChinese;
    const QString otherTranslatingText = english ? translatingInChinese : translatingInEnglish;
    const std::optional<int> translating = textInkWidth(translatingText, 13 * s),
                             otherTranslating = textInkWidth(otherTranslatingText, 13 * s);
    ASSERT_TRUE(translating && otherTranslating) << "the text could not be drawn";
    ASSERT_GT(std::abs(*translating - *otherTranslating), 8 * s);
    int shown = 0;
    EXPECT_TRUE(waitFor(
        [&] {
          shown = inkColumnSpan(screen().grabScreen(*translationLine), [](QRgb c) { return qGray(c) > 110; });
          return std::abs(shown - *translating) <= 4 * s;
        },
        30000))
        << "translating: the pane's first line is " << shown << " px wide, \""
        << translatingText.toStdString() << "\" " << *translating
        << ", the other language's " << *otherTranslating;
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return !captureOpen(); }, 15000)) << "Esc did not close the capture";
  }
}

// The panel over a capture, at scale 2 and 1, in translation mode, where the
// tester saw it: it covers none of the toolbar (the X geometry of the two
// windows is disjoint and every button shows its icon), its rounded corners
// show the dimmed picture behind them, not square light pixels, and a
// highlight made before Translate goes once the text is recognised anew: the
// drag over the picture's first word and the Ctrl+A in the panel's text.
TEST_P(TextRecognition, ThePanelKeepsOffTheToolbarWithRoundCornersAndNoStaleHighlight) {
  ASSERT_NO_FATAL_FAILURE(translateThroughTheTestServer());
  // A translation of six lines: the panel grows taller than the room on
  // either side of the toolbar.
  server_.setResponder([](const RecordedRequest&) {
    return LoopbackTlsServer::jsonAnswer(
        200, QByteArray(R"({"Response":{"TargetText":"Hello world, from the test server\nsecond line\nthird line\n)"
                        R"(fourth line\nfifth line\nsixth line","Source":"zh","Target":"en"}})"));
  });
  const Picture picture = renderPicture();
  ASSERT_FALSE(picture.image.isNull()) << "the text picture could not be made";
  const std::optional<int> helloWidth = textInkWidth(QStringLiteral("Hello"), 44);
  ASSERT_TRUE(helloWidth) << "the text could not be drawn";
  ASSERT_TRUE(showPicture(picture.image));
  // The capture's highlight of recognised text: its blue over the white picture.
  const auto captureHighlight = [](QPoint, QRgb c) { return qBlue(c) > 200 && qBlue(c) - qRed(c) > 50; };
  // The panel's selection colour.
  const auto selected = [](QPoint, QRgb c) {
    return std::abs(qRed(c) - 38) <= 8 && std::abs(qGreen(c) - 79) <= 8 && std::abs(qBlue(c) - 120) <= 8;
  };
  // Low on the screen: at scale 2 the toolbar under it lies where neither
  // the room below it nor the room above it holds the grown panel.
  const QRect selection(QPoint(320, 200), QSize(460, 300));
  for (const int s : {2, 1}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    if (residentRunning()) { ASSERT_NO_FATAL_FAILURE(stopResident()); }
    setResidentEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s));
    ASSERT_NO_FATAL_FAILURE(startResident());
    ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
    ASSERT_TRUE(clickToolbarAction("ocr"));
    std::optional<MappedWindow> panel;
    const auto findPanel = [&] {
      panel = windowWhere([&](const QRect& g) { return g.width() == 280 * s && g.height() >= 180 * s; });
      return panel.has_value();
    };
    ASSERT_TRUE(waitFor(findPanel, 30000)) << "no result panel";
    // Recognised, and all of it selected in the panel.
    QString recognised;
    ASSERT_TRUE(waitFor(
        [&] {
          return findPanel() &&
                 (recognised = copyPanelText(panel->geometry.topLeft() + QPoint(22, 46) * s))
                     .contains(QString::fromUtf8(kEnglishLine));
        },
        150000))
        << "panel text: " << recognised.toStdString();
    const auto sourceLines = [&] {
      return findPanel() ? QRect(panel->geometry.topLeft() + QPoint(12, 36) * s, QSize(200, 36) * s) : QRect();
    };
    ASSERT_TRUE(waitFor([&] { return fractionShown(sourceLines(), selected) > 0.02; }, 10000))
        << "no selection shown in the panel's text";
    // A drag over the picture's first word copies it and highlights it.
    const QRect line = picture.englishLine;
    const QRect hello(line.left(), line.top(), *helloWidth, line.height());
    drag(QRect(QPoint(hello.left() + 3, hello.center().y()), QPoint(hello.right() - 3, hello.center().y())));
    ASSERT_TRUE(waitFor([&] { return clipboardText() == QStringLiteral("Hello"); }, 10000))
        << "copied: " << clipboardText().toStdString();
    ASSERT_TRUE(waitFor([&] { return fractionShown(hello, captureHighlight) > 0.2; }, 10000))
        << "the word is not highlighted";

    const qsizetype requests = server_.requests().size();
    ASSERT_TRUE(clickToolbarAction("translate"));
    ASSERT_TRUE(waitFor([&] { return server_.requests().size() > requests; }, 150000)) << "no translation request";
    // Recognised anew: neither highlight stays.
    EXPECT_TRUE(waitFor([&] { return fractionShown(hello, captureHighlight) < 0.01; }, 10000))
        << "a stale highlight stays over the picture's first word";
    EXPECT_TRUE(waitFor([&] { return fractionShown(sourceLines(), selected) < 0.005; }, 10000))
        << "a stale selection stays in the panel's text";

    // Clear of the toolbar, as the X server has the two windows, with the
    // panel grown to hold the translation.
    const std::optional<MappedWindow> toolbar = drawnToolbarWindow();
    ASSERT_TRUE(toolbar) << "no toolbar";
    ASSERT_TRUE(waitFor([&] { return findPanel() && panel->geometry.height() > 180 * s; }, 30000))
        << "the panel did not grow for its two panes";
    EXPECT_TRUE(waitFor([&] { return findPanel() && !panel->geometry.intersects(toolbar->geometry); }, 10000))
        << "the panel " << panel->geometry.width() << "x" << panel->geometry.height() << "+" << panel->geometry.x()
        << "+" << panel->geometry.y() << " covers the toolbar " << toolbar->geometry.width() << "x"
        << toolbar->geometry.height() << "+" << toolbar->geometry.x() << "+" << toolbar->geometry.y();
    // Every button shows its icon (light strokes on the dark bar).
    for (const char* action : {"ocr", "translate", "undo", "redo", "pin", "delete", "save", "copy"}) {
      const std::optional<QPoint> centre = toolbarActionCentreOn(*toolbar, action);
      ASSERT_TRUE(centre) << action;
      const QRect button(*centre - QPoint(12, 12) * s, QSize(24, 24) * s);
      EXPECT_FALSE(panel->geometry.intersects(button)) << action;
      EXPECT_GT(fractionShown(button, [](QPoint, QRgb c) { return qGray(c) > 180; }), 0.01)
          << "no icon shown on " << action;
    }
    // The corners outside the rounded outline show the dimmed white picture.
    const QRect g = panel->geometry;
    for (const QPoint corner : {g.topLeft(), g.topRight() - QPoint(s - 1, 0), g.bottomLeft() - QPoint(0, s - 1),
                                g.bottomRight() - QPoint(s - 1, s - 1)}) {
      const QRect block(corner, QSize(s, s));
      EXPECT_EQ(fractionShown(block, [](QPoint, QRgb c) { return shownDimmed(c, qRgb(255, 255, 255)); }), 1.0)
          << "corner at " << corner.x() << "," << corner.y() << " shows "
          << QColor(screen().pixelAt(corner)).name().toStdString();
    }
    tapKey(0xff1b);
    ASSERT_TRUE(waitFor([&] { return !captureOpen(); }, 15000));
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TextRecognition, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace text_recognition_test
}  // namespace vex::test
