#pragma once
// Automation requests as a terminal or a script makes them: separate
// `vexmora` processes against the resident one, their exit status, and the
// consent and confirmation alerts answered with XTest keys.

#include <QFile>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "e2e/vexmora_e2e.h"

namespace vex::test {

constexpr uint32_t kTab = 0xff09;
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kEscape = 0xff1b;

inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A window's title (_NET_WM_NAME), read through a connection of its own.
inline QString windowTitle(uint32_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  QString title;
  if (c && !xcb_connection_has_error(c)) {
    const char name[] = "_NET_WM_NAME";
    const char utf8[] = "UTF8_STRING";
    xcb_intern_atom_reply_t* nameAtom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    xcb_intern_atom_reply_t* typeAtom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof utf8 - 1, utf8), nullptr);
    if (nameAtom && typeAtom) {
      xcb_get_property_reply_t* reply = xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, nameAtom->atom, typeAtom->atom, 0, 1024), nullptr);
      if (reply) {
        title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
        std::free(reply);
      }
    }
    std::free(nameAtom);
    std::free(typeAtom);
  }
  if (c) xcb_disconnect(c);
  return title;
}

// Whether the keyboard focus is on `window` or inside it.
inline bool keyboardFocusIn(uint32_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  bool inside = false;
  if (c && !xcb_connection_has_error(c)) {
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t w = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    // Up the tree from the focus (at most a few levels: client, frame, root).
    for (int depth = 0; depth < 8 && w != XCB_NONE && !inside; ++depth) {
      inside = w == window;
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
      w = tree && tree->parent != tree->root ? tree->parent : XCB_NONE;
      std::free(tree);
    }
  }
  if (c) xcb_disconnect(c);
  return inside;
}

class AutomationEndToEnd : public VexmoraE2eTest {
 protected:
  // A request as a terminal or a script makes it: a second vexmora process,
  // which must have ended by itself when it goes.
  std::unique_ptr<QProcess> request(const QStringList& arguments) { return startCommandLine(arguments); }

  // The requesting process's exit status (-1 when it crashed or did not end in time).
  static int exitStatus(QProcess& process) { return commandLineExitCode(process); }

  // An alert of ours with one of the titles (Chinese or English UI), drawn on the screen.
  std::optional<MappedWindow> alertTitled(const QStringList& titles) {
    return waitForResidentWindow(
        [&](const MappedWindow& w) {
          const QRect g = w.geometry;
          return titles.contains(windowTitle(w.id)) && g.width() >= 100 &&
                 g.height() >= 60 &&
                 fractionShown(g.adjusted(4, 4, -4, -4), [](QPoint p, QRgb shown) {
                   return (shown & 0xFFFFFFu) != (patternColor(p.x(), p.y()) & 0xFFFFFFu);
                 }) > 0.9;
        },
        30000);
  }

  // Titled with the program's name in either UI language; its text asks.
  std::optional<MappedWindow> consentAlert() { return alertTitled({QStringLiteral("Vexmora")}); }

  void answerConsent(bool allow) { answerAlert(consentAlert(), allow); }

  // A click on the alert's icon gives it the keyboard (a window manager may
  // not have yet, and may take a moment to); the keys go only to the alert.
  void giveTheKeyboardTo(const MappedWindow& alert) {
    ASSERT_TRUE(waitFor(
        [&] {
          if (keyboardFocusIn(alert.id)) return true;
          screen().click(alert.geometry.topLeft() + QPoint(24, 24));
          return waitFor([&] { return keyboardFocusIn(alert.id); }, 3000);
        },
        30000))
        << "the alert never took the keyboard";
  }

  // Answers an alert as a person does with the keyboard: the safe first
  // button has the focus, Tab moves to the other one and Space presses it;
  // Escape declines.
  void answerAlert(const std::optional<MappedWindow>& alert, bool allow) {
    ASSERT_TRUE(alert) << "no alert";
    ASSERT_NO_FATAL_FAILURE(giveTheKeyboardTo(*alert));
    if (allow) {
      tapKey(kTab);
      tapKey(kSpace);
    } else {
      tapKey(kEscape);
    }
    ASSERT_TRUE(waitFor(
        [&] {
          for (const MappedWindow& w : residentWindows())
            if (w.id == alert->id) return false;
          return true;
        },
        20000))
        << "the alert stayed open";
  }

  QString file(const char* name) const { return homePath() + QLatin1Char('/') + QLatin1String(name); }
};

}  // namespace vex::test
