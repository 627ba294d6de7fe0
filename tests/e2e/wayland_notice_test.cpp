// A Wayland session hears at launch that only X11 windows are captured: the
// real vexmora binary on a private Xvfb, started with the variables a Wayland
// desktop sets, says so on standard error and in a notice in the middle of
// the screen, in the UI language; started without them it says nothing. It
// runs on as usual either way (the harness ends it and checks its exit).
#include "e2e/vexmora_e2e.h"

#include <QElapsedTimer>
#include <QImage>

#include <optional>

namespace vex::test {
namespace wayland_notice_test {
namespace {

struct SessionCase {
  const char* name;
  const char* variable;  // the variable the desktop set, or nullptr
  const char* value;
  const char* language;  // LANGUAGE: the UI language of a first launch
  const char* notice;    // what standard error says, or nullptr for nothing
};

constexpr SessionCase kSessions[] = {
    {"wayland_display_english", "WAYLAND_DISPLAY", "wayland-0", "en_US",
     "vexmora: In a Wayland session, Vexmora captures only X11 windows"},
    {"session_type_chinese", "XDG_SESSION_TYPE", "wayland", "zh_CN",
     "vexmora: Wayland 会话中，Vexmora 只能截取 X11 窗口"},
    {"x11_session", nullptr, nullptr, "en_US", nullptr},
};

class WaylandNotice : public VexmoraE2eTest {
 protected:
  // The notice: a 240 x 48 dark panel in the middle of the primary screen
  // (the first launch's settings window stands behind it).
  QRect noticePanel() { return QRect(screenRect().center() - QPoint(120, 24), QSize(240, 48)); }
  bool noticeShown() {
    const QRect inner = noticePanel().adjusted(12, 8, -12, -8);
    if (fractionShown(inner, [](QPoint, QRgb c) { return isDarkPanelPixel(c); }) < 0.6) return false;
    // Light lettering on it.
    const QImage shown = screen().grabScreen(inner);
    int ink = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb p = shown.pixel(x, y);
        if (qRed(p) > 170 && qGreen(p) > 170 && qBlue(p) > 170) ++ink;
      }
    return ink > 40;
  }

  void launchIn(const SessionCase& session) {
    SCOPED_TRACE(session.name);
    setResidentEnvironment(QStringLiteral("LANGUAGE"), QString::fromLatin1(session.language));
    if (session.variable)
      setResidentEnvironment(QString::fromLatin1(session.variable), QString::fromLatin1(session.value));
    ASSERT_NO_FATAL_FAILURE(launchResident());
    // The notice shows for eight seconds from a moment before it is first seen.
    QElapsedTimer sinceSeen;
    if (session.notice) {
      EXPECT_TRUE(waitFor([&] { return noticeShown(); }, 6000)) << "no notice on the screen";
      sinceSeen.start();
    }
    // The first launch's settings window comes after it, in front of the
    // desktop with the keyboard.
    std::optional<MappedWindow> settings;
    ASSERT_TRUE(waitFor([&] { return (settings = settingsWindowShown()).has_value(); }, 20000))
        << "the first launch shows no settings window";
    ASSERT_TRUE(waitFor([&] { return screen().inputFocus() == settings->id; }, 10000))
        << "the settings window never took the keyboard";
    if (session.notice) {
      // Well within its time, the notice still shows in front of it.
      if (sinceSeen.isValid() && sinceSeen.elapsed() < 4000) {
        EXPECT_TRUE(waitFor([&] { return noticeShown(); }, 2000)) << "the settings window covers the notice";
      }
      EXPECT_TRUE(waitFor([&] { return residentOutput().find(session.notice) != std::string::npos; }, 6000))
          << residentOutput();
    } else {
      EXPECT_FALSE(noticeShown()) << "a notice shows in an X11 session";
      EXPECT_EQ(residentOutput().find("Wayland"), std::string::npos) << residentOutput();
    }
    EXPECT_TRUE(residentRunning()) << residentOutput();
  }
};

TEST_P(WaylandNotice, WaylandDisplaySetInEnglish) { launchIn(kSessions[0]); }
TEST_P(WaylandNotice, WaylandSessionTypeInChinese) { launchIn(kSessions[1]); }
TEST_P(WaylandNotice, NothingInAnX11Session) { launchIn(kSessions[2]); }

INSTANTIATE_TEST_SUITE_P(WindowManagers, WaylandNotice, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace wayland_notice_test
}  // namespace vex::test
