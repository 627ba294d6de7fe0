// Text recognition in a capture, end to end: the real vexmora binary on a
// private Xvfb (and, with VEX_E2E_WINDOW_MANAGER=openbox, under openbox) shows
// a rendered English and Chinese text; the test drags a selection over it,
// clicks "ocr" on the visible toolbar through XTest, and reads the results as
// a person would: the result panel on the screen, its text copied with
// Ctrl+A Ctrl+C, a drag across a recognised line copying that line (read by
// xclip), and a translation answered by a local HTTPS server.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "e2e/x11_test_client.h"
#include "platform/user_defaults.h"
#include "support/private_keyring.h"
#include "support/x11_key_driver.h"
#include "toolbar/toolbar_action_table.h"
#include "translation/loopback_tls_server.h"
#include "translation/translation_settings.h"

namespace {

using vex::test::MappedWindow;
using vex::test::X11KeyDriver;
using vex::test::X11TestClient;
using vex::test::waitFor;
using vex::test::windowManagerRunning;
using vex::testing::LoopbackTlsServer;
using vex::testing::RecordedRequest;

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "e2e_text_recognition_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}



constexpr char kEnglishLine[] = "Hello Vexmora";
constexpr char kChineseLine[] = "你好世界";
constexpr char kTranslation[] = "Hello world, from the test server";
constexpr char kJapaneseTranslation[] = "Konnichiwa, from the test server";

QFont lineFont(const char* family) {
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(44);
  return f;
}

// White screen with two lines of black text at known places.
struct Picture {
  QImage image;
  QRect englishLine, chineseLine;  // the ink of each line, screen pixels
};

Picture renderPicture(QSize size) {
  Picture p;
  p.image = QImage(size, QImage::Format_RGB32);
  p.image.fill(Qt::white);
  QPainter painter(&p.image);
  painter.setPen(Qt::black);
  const QFont latin = lineFont("DejaVu Sans");
  const QFont chinese = lineFont("Noto Sans CJK SC");
  painter.setFont(latin);
  const QPoint englishAt(360, 260);
  painter.drawText(englishAt, QString::fromUtf8(kEnglishLine));
  p.englishLine = QFontMetrics(latin).tightBoundingRect(QString::fromUtf8(kEnglishLine)).translated(englishAt);
  painter.setFont(chinese);
  const QPoint chineseAt(360, 360);
  painter.drawText(chineseAt, QString::fromUtf8(kChineseLine));
  p.chineseLine = QFontMetrics(chinese).tightBoundingRect(QString::fromUtf8(kChineseLine)).translated(chineseAt);
  return p;
}

class TextRecognition : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { keyringError_ = vex::testing::startPrivateKeyring(); }
  static void TearDownTestSuite() { vex::testing::stopPrivateKeyring(); }
  static inline std::string keyringError_;

  void SetUp() override {
    application();
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(screen_.connected());
    ASSERT_TRUE(keys_.connected());
    if (qEnvironmentVariable("VEX_E2E_WINDOW_MANAGER") == QStringLiteral("openbox")) {
      windowManager_.setProcessChannelMode(QProcess::MergedChannels);
      windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
      ASSERT_TRUE(windowManager_.waitForStarted(5000));
      ASSERT_TRUE(waitFor(windowManagerRunning, 15000)) << "openbox did not take the screen";
    }
    ASSERT_EQ(keyringError_, "");
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
      const QString path = home_.path() + QLatin1Char('/') + QLatin1String(name);
      ASSERT_TRUE(QDir().mkpath(path));
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      env_.insert(QLatin1String(name), path);
    }
    env_.remove(QStringLiteral("VEXMORA_SELF_TEST"));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env_.insert(QStringLiteral("VEXMORA_LOG_STDERR"), QStringLiteral("1"));
    resident_.setProcessChannelMode(QProcess::MergedChannels);

    // Translation goes to the local server, signed with the user's own Tencent Cloud credentials.
    ASSERT_EQ(server_.start(), "");
    server_.setResponder([](const RecordedRequest& request) {
      const bool japanese = request.body.find(R"("Target":"ja")") != std::string::npos;
      return LoopbackTlsServer::jsonAnswer(200, QByteArray(R"({"Response":{"TargetText":")") +
                                                    (japanese ? kJapaneseTranslation : kTranslation) +
                                                    R"(","Source":"zh","Target":")" + (japanese ? "ja" : "en") +
                                                    R"("}})");
    });
    vex::platform::UserDefaults defaults(env_.value("XDG_CONFIG_HOME") + "/com.vexmora.Vexmora/defaults.plist");
    defaults.setInteger("translation.route", 2);
    defaults.setInteger("translation.onlineProvider", 1);
    env_.insert(QStringLiteral("VEXMORA_TEST_TRANSLATION_TENCENT_ENDPOINT"), server_.origin());
    env_.insert(QStringLiteral("VEXMORA_TEST_TRANSLATION_CA_CERTIFICATE"), server_.authorityFile());
    ASSERT_FALSE(vex::translation::VexmoraTranslationSettings::setSecret(std::string("AKIDe2e"), 1, "key"));
    ASSERT_FALSE(vex::translation::VexmoraTranslationSettings::setSecret(std::string("e2e-secret"), 1, "secret"));
  }

  void TearDown() override {
    if (HasFailure()) {
      for (const MappedWindow& w : screen_.mappedTopLevels())
        std::fprintf(stderr, "window 0x%x pid %lld at %d,%d %dx%d\n", w.id, static_cast<long long>(w.pid),
                     w.geometry.x(), w.geometry.y(), w.geometry.width(), w.geometry.height());
    }
    if (resident_.state() != QProcess::NotRunning) {
      resident_.terminate();
      if (!resident_.waitForFinished(5000)) {
        resident_.kill();
        resident_.waitForFinished(2000);
      }
    }
    if (HasFailure()) {
      log_ += resident_.readAll();
      std::fprintf(stderr, "vexmora output:\n%s\n", log_.constData());
    }
    if (windowManager_.state() != QProcess::NotRunning) {
      windowManager_.terminate();
      if (!windowManager_.waitForFinished(5000)) windowManager_.kill();
    }
  }

  std::vector<MappedWindow> residentWindows() {
    std::vector<MappedWindow> result;
    for (const MappedWindow& w : screen_.mappedTopLevels())
      if (w.pid == resident_.processId()) result.push_back(w);
    return result;
  }

  bool captureOpen() {
    const QRect screen(QPoint(0, 0), screen_.screenSize());
    for (const MappedWindow& w : residentWindows())
      if (w.geometry == screen) return true;
    return false;
  }

  std::optional<MappedWindow> windowWhere(const std::function<bool(const QRect&)>& test) {
    for (const MappedWindow& w : residentWindows())
      if (test(w.geometry)) return w;
    return std::nullopt;
  }

  // The toolbar: one row of 36-pixel buttons, right-aligned 10 points below the
  // selection. Under a window manager its frame window (no decorations, the
  // same geometry) is the top-level, without the resident's pid.
  std::optional<MappedWindow> toolbarWindow() {
    for (const MappedWindow& w : screen_.mappedTopLevels()) {
      const QRect g = w.geometry;
      if ((w.pid == resident_.processId() || w.pid == -1) && g.height() == 36 && g.width() % 36 == 0 &&
          std::abs(g.right() - selection_.right()) <= 2 && std::abs(g.top() - (selection_.bottom() + 11)) <= 3)
        return w;
    }
    return std::nullopt;
  }
  std::optional<QRect> toolbarGeometry() {
    auto w = toolbarWindow();
    return w ? std::optional<QRect>(w->geometry) : std::nullopt;
  }

  // The result panel: 280 wide, right of the selection with an 8-point gap, top-aligned.
  std::optional<MappedWindow> panelWindow() {
    return windowWhere([&](const QRect& g) {
      return g.width() == 280 && std::abs(g.left() - (selection_.right() + 1 + 8)) <= 2 &&
             std::abs(g.top() - selection_.top()) <= 2;
    });
  }

  // Counts pixels of a colour (within a tolerance) in a screen rectangle.
  int pixelsNear(const QRect& rect, QRgb colour, int tolerance = 6) {
    const QImage shown = screen_.grabScreen(rect);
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
    const QImage shown = screen_.grabScreen(panel);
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

  // The toolbar drawn on the screen: its dark strip covers most of it.
  bool toolbarShown(const QRect& toolbar) {
    const QImage shown = screen_.grabScreen(toolbar);
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 90;
    return dark > shown.width() * shown.height() / 2;
  }

  std::optional<QPoint> toolbarButton(const char* action) {
    const auto toolbar = toolbarGeometry();
    if (!toolbar) return std::nullopt;
    const auto items =
        vex::toolbar::visibleToolbarItemsForMask(vex::toolbar::normalizedToolbarVisibleMask(std::nullopt), false);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].id == std::string_view(action)) return toolbar->topLeft() + QPoint(36 * static_cast<int>(i) + 18, 18);
    return std::nullopt;
  }

  void click(QPoint at) {
    screen_.movePointer(at.x(), at.y());
    screen_.sync();
    QThread::msleep(30);
    screen_.pressButton(1);
    QThread::msleep(30);
    screen_.releaseButton(1);
    screen_.sync();
  }

  void drag(QPoint from, QPoint to) {
    screen_.movePointer(from.x(), from.y());
    screen_.sync();
    QThread::msleep(30);
    screen_.pressButton(1);
    for (int step = 1; step <= 8; ++step) {
      screen_.movePointer(from.x() + (to.x() - from.x()) * step / 8, from.y() + (to.y() - from.y()) * step / 8);
      screen_.sync();
      QThread::msleep(10);
    }
    screen_.releaseButton(1);
    screen_.sync();
  }

  void controlChord(uint32_t keysym) {
    keys_.tap({keys_.keycodeForKeysym(0xffe3), keys_.keycodeForKeysym(keysym)});
    keys_.sync();
    QThread::msleep(50);
  }

  QString clipboardText() {
    QProcess xclip;
    xclip.setProcessEnvironment(env_);
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    if (!xclip.waitForFinished(10000)) {
      xclip.kill();
      xclip.waitForFinished(2000);
      return {};
    }
    return xclip.exitCode() == 0 ? QString::fromUtf8(xclip.readAllStandardOutput()) : QString();
  }

  void openCaptureOver(const Picture& picture) {
    ASSERT_TRUE(screen_.setRootBackground(picture.image));
    resident_.setProcessEnvironment(env_);
    resident_.setWorkingDirectory(home_.path());
    resident_.start(QStringLiteral(VEXMORA_BINARY), {});
    ASSERT_TRUE(resident_.waitForStarted(5000));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(QStringLiteral("com.vexmora.Vexmora")).value(); }, 15000));
    screen_.movePointer(selection_.x(), selection_.y());
    const uint8_t super = keys_.keycodeForKeysym(0xffeb), shift = keys_.keycodeForKeysym(0xffe1);
    const uint8_t keyA = keys_.keycodeForKeysym('a');
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
      keys_.tap({super, shift, keyA});
      opened = waitFor([&] { return captureOpen(); }, 4000);
    }
    ASSERT_TRUE(opened);
    const QPoint probe(screen_.screenSize().width() - 30, screen_.screenSize().height() - 30);
    ASSERT_TRUE(waitFor([&] { return pixelsNear(QRect(probe, QSize(1, 1)), qRgb(153, 153, 153), 3) == 1; }, 8000))
        << "the frozen picture shows dimmed: " << std::hex << screen_.grabScreen(QRect(probe, QSize(1, 1))).pixel(0, 0);
    drag(selection_.topLeft(), selection_.bottomRight() + QPoint(1, 1));
    ASSERT_TRUE(waitFor([&] { return toolbarButton("ocr").has_value(); }, 15000));
    ASSERT_TRUE(waitFor([&] { return toolbarShown(*toolbarGeometry()); }, 15000)) << "the toolbar is not drawn";
  }

  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess resident_, windowManager_;
  QByteArray log_;
  X11TestClient screen_;
  X11KeyDriver keys_;
  LoopbackTlsServer server_;
  const QRect selection_{QPoint(320, 180), QSize(460, 240)};
};

TEST_F(TextRecognition, OcrToolShowsThePanelAndADragCopiesALine) {
  const Picture picture = renderPicture(screen_.screenSize());
  ASSERT_NO_FATAL_FAILURE(openCaptureOver(picture));
  const auto ocr = toolbarButton("ocr");
  ASSERT_TRUE(ocr);
  click(*ocr);

  std::optional<MappedWindow> panel;
  // The recogniser's engines start with the first recognition: a loaded
  // machine takes a while.
  ASSERT_TRUE(waitFor([&] { return (panel = panelWindow()).has_value(); }, 30000)) << "no result panel";
  const QRect textArea = panel->geometry.adjusted(10, 40, -10, -10);
  ASSERT_TRUE(waitFor([&] { return panelShownWithText(textArea); }, 30000)) << "the panel is not on the screen";

  // The recognised text, as the panel holds it: click into it, Ctrl+A, Ctrl+C.
  QString recognised;
  ASSERT_TRUE(waitFor(
      [&] {
        click(textArea.topLeft() + QPoint(20, 10));
        controlChord('a');
        controlChord('c');
        recognised = clipboardText();
        return recognised.contains(QString::fromUtf8(kEnglishLine));
      },
      150000))  // the recogniser's first start is slow on a loaded machine
      << "panel text: " << recognised.toStdString();
  EXPECT_TRUE(recognised.contains(QString::fromUtf8("你好"))) << recognised.toStdString();
  EXPECT_TRUE(captureOpen());

  // A drag across the English line inside the selection copies exactly that line.
  const QRect line = picture.englishLine;
  drag(QPoint(line.left() + 6, line.center().y()), QPoint(line.right() - 6, line.center().y()));
  ASSERT_TRUE(waitFor([&] { return clipboardText() == QString::fromUtf8(kEnglishLine); }, 5000))
      << "copied: " << clipboardText().toStdString();
  EXPECT_TRUE(captureOpen());
  EXPECT_EQ(resident_.state(), QProcess::Running);
}

TEST_F(TextRecognition, TranslateToolShowsTheServersTranslation) {
  const Picture picture = renderPicture(screen_.screenSize());
  ASSERT_NO_FATAL_FAILURE(openCaptureOver(picture));
  const auto translate = toolbarButton("translate");
  ASSERT_TRUE(translate);
  click(*translate);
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
        click(lower.center());
        controlChord('a');
        controlChord('c');
        shown = clipboardText();
        return shown == QString::fromUtf8(kTranslation);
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
  click(*picker);
  // The list opens under the picker, 24-pixel rows from "auto"; row 4 is 日本語.
  const QPoint japanese(picker->x() + 10, picker->y() + 12 + 4 * 24 + 12);
  ASSERT_TRUE(waitFor([&] { return pixelsNear(QRect(japanese - QPoint(10, 8), QSize(60, 16)), qRgb(24, 24, 27)) > 300; },
                      15000))
      << "the language list is not shown";
  click(japanese);
  ASSERT_TRUE(waitFor([&] { return server_.requests().size() >= 2; }, 60000)) << "no second translation request";
  EXPECT_NE(server_.requests().last().body.find("\"Target\":\"ja\""), std::string::npos)
      << server_.requests().last().body;
  ASSERT_TRUE(waitFor([&] { return screen_.keyboardGrabbedByAnotherClient(); }, 15000))
      << "the capture did not take the keyboard back";
  ASSERT_TRUE(waitFor(
      [&] {
        panel = panelWindow();
        if (!panel) return false;
        click(QPoint(panel->geometry.left() + 140, panel->geometry.bottom() - 22));
        controlChord('a');
        controlChord('c');
        shown = clipboardText();
        return shown == QString::fromUtf8(kJapaneseTranslation);
      },
      40000))
      << "translation pane: " << shown.toStdString();
  // Esc reaches the capture again.
  keys_.tap({keys_.keycodeForKeysym(0xff1b)});
  keys_.sync();
  EXPECT_TRUE(waitFor([&] { return !captureOpen(); }, 15000));
}

}  // namespace
