// The harness's own checks on the real resident: `openCapture()` answers with
// the capture its hot key starts, never with a capture that still stands when
// the key comes (one closing late on a busy machine, or shown again for a
// moment after its save dialog); and a capture hidden for its save dialog has
// not ended until its windows are gone.
#include "e2e/vexmora_e2e.h"
#include "support/signal_process.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include <poll.h>
#include <signal.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace harness_capture_start_test {

using vex::test::kAllWindowManagers;
using vex::test::VexmoraE2eTest;
using vex::test::waitFor;
using vex::test::windowManagerName;

namespace {

constexpr uint32_t kEscape = 0xff1b;

// The screen's picture (`dragSelection` compares with what `showPicture` put up).
QImage patternPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = vex::test::patternColor(x, y);
  }
  return image;
}

// Resumes the stopped `pid` (SIGCONT) once the server has reported a press of
// `keycode`, whoever grabs it: XInput2's raw key events (of version 2.1 on)
// reach every client that asks for them, grab or no grab, those of XTest too.
// A thread of its own sees the press; the resume itself runs in the test's
// event loop, so only a wait that lets the loop run brings the resident back:
// a call that answers at once, without waiting, answers while it is stopped.
class ResumeOnKeyPress {
 public:
  ResumeOnKeyPress(int64_t pid, uint8_t keycode) : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c_, &xcb_input_id);
    if (!input || !input->present) return;
    opcode_ = input->major_opcode;
    std::free(xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr));
    struct {
      xcb_input_event_mask_t head;
      uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(c_, xcb_input_xi_select_events_checked(c_, root, 1, &selection.head)), &std::free);
    if (error) return;
    watching_ = true;
    thread_ = std::thread([this, pid, keycode] {
      while (!stop_) {
        while (xcb_generic_event_t* received = xcb_poll_for_event(c_)) {
          std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(received, &std::free);
          const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(received);
          if ((received->response_type & 0x7f) != XCB_GE_GENERIC || generic->extension != opcode_ ||
              generic->event_type != XCB_INPUT_RAW_KEY_PRESS)
            continue;
          if (reinterpret_cast<const xcb_input_raw_key_press_event_t*>(received)->detail != keycode) continue;
          pressed_ = true;
          QMetaObject::invokeMethod(
              QCoreApplication::instance(), [pid] { vex::test::signalProcess(pid, SIGCONT); }, Qt::QueuedConnection);
          return;
        }
        if (xcb_connection_has_error(c_)) return;
        pollfd ready{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&ready, 1, 20);
      }
    });
  }
  ~ResumeOnKeyPress() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(c_);
  }
  ResumeOnKeyPress(const ResumeOnKeyPress&) = delete;
  ResumeOnKeyPress& operator=(const ResumeOnKeyPress&) = delete;

  bool watching() const { return watching_; }
  bool pressSeen() const { return pressed_; }

 private:
  xcb_connection_t* c_;
  uint8_t opcode_ = 0;
  bool watching_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> pressed_{false};
  std::thread thread_;
};

class HarnessCaptureStart : public VexmoraE2eTest {};

TEST_P(HarnessCaptureStart, OpenCaptureTakesTheCaptureItsHotKeyStartsNotOneStillShown) {
  ASSERT_TRUE(showPicture(patternPicture(screenRect().size())));
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(QPoint(301, 211), QSize(257, 181));
  ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
  ASSERT_TRUE(toolbarWindow().has_value()) << "no toolbar after the selection";

  // The resident stops with that capture on the screen, as a busy machine
  // keeps a closing capture there, and runs again once the hot key has gone
  // down and openCapture() waits: the key's capture comes only after that.
  const std::vector<uint8_t> hotKey = keycodesFor('a', {0xffeb, 0xffe1});  // Super+Shift+A
  ResumeOnKeyPress resume(residentPid(), hotKey.back());
  ASSERT_TRUE(resume.watching()) << "no XInput2 raw key events on this server";
  ASSERT_NO_FATAL_FAILURE(pauseResident());
  const bool opened = openCapture();
  // Looked at once, right as openCapture() answers: the new capture starts
  // without a selection, so the old capture's toolbar has gone with it.
  const bool oldToolbarShown = toolbarWindow(0).has_value();
  EXPECT_TRUE(resume.pressSeen()) << "the hot key's press never reached the server";
  resumeResident();
  ASSERT_TRUE(opened) << "no capture after the hot key";
  EXPECT_FALSE(oldToolbarShown) << "openCapture() answered with the capture that stood before the hot key";

  ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000));
  tapKey(kEscape);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

TEST_P(HarnessCaptureStart, ACaptureHiddenForItsSaveDialogHasNotEnded) {
  ASSERT_TRUE(showPicture(patternPicture(screenRect().size())));
  ASSERT_NO_FATAL_FAILURE(startResident());
  const QRect selection(QPoint(301, 211), QSize(257, 181));
  ASSERT_NO_FATAL_FAILURE(dragSelection(selection));
  ASSERT_TRUE(clickToolbarAction("save"));
  ASSERT_TRUE(saveDialogWithTheKeyboard(nullptr, 15000).has_value()) << "no save dialog";
  ASSERT_TRUE(waitFor([&] { return captureWindows().empty(); }, 8000)) << "the capture shows beside its dialog";
  // No capture window shows, yet the capture waits hidden for the dialog's answer.
  EXPECT_FALSE(waitUntilCaptureEnded(0)) << "a capture hidden for its dialog taken for ended";

  const QString saved = saveThroughTheDialog(QStringLiteral("ended.png"));
  ASSERT_FALSE(saved.isEmpty()) << "no file saved through the dialog";
  ASSERT_TRUE(waitUntilCaptureEnded()) << "the capture's windows stay after the save";
  EXPECT_TRUE(captureWindows().empty());
  // Seen as ended when it closed, not only once its kept window expired.
  const std::vector<uint32_t> kept = screen().allWindowsOf(residentPid());
  EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](uint32_t id) {
    return screen().windowTitle(id) == QLatin1String(kSpareCaptureWindowTitle);
  })) << "the end was seen only once the closed capture's kept window had gone";

  // The next capture is a capture of its own, closed by one Esc.
  ASSERT_TRUE(openCapture());
  ASSERT_TRUE(waitFor([&] { return screen().keyboardGrabbedByAnotherClient(); }, 15000));
  tapKey(kEscape);
  EXPECT_TRUE(waitFor([&] { return captureWindows().empty(); }, 10000));
  EXPECT_TRUE(residentRunning()) << residentOutput();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HarnessCaptureStart, kAllWindowManagers, windowManagerName);

}  // namespace
}  // namespace harness_capture_start_test
