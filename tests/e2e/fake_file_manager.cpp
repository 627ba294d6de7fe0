// A stand-in file manager for the smart-paste end-to-end test: one window
// whose WM_CLASS says "thunar" and whose title is the folder it shows (the
// way some file managers show their path). It takes the keyboard focus when
// mapped or clicked and prints "ready" once it has it, then "paste" for every
// Ctrl+V that reaches it.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Interns `name`, creating the atom if the server doesn't have it yet. It waits for the server's
// reply, so each call costs a round trip; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
  std::free(r);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  // xcb_connect reports failure through an error state on the connection it returns, so the null
  // test alone would not catch a missing display.
  if (!c || xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  // The values must stand in the order of their mask bits, lowest first: the background pixel,
  // then the event mask. The structure events bring the MapNotify that the loop waits for.
  const uint32_t values[] = {0x00507090u, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
                                              XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_FOCUS_CHANGE |
                                              XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 200, 300, 320, 220, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const char wmClass[] = "thunar\0Thunar";
  // WM_CLASS holds two strings, each ended by a NUL. sizeof counts the literal's final one too: 6
  // + 1 + 6 + 1 = 14 bytes.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(folder.size()),
                      folder.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8,
                      uint32_t(folder.size()), folder.data());
  const uint32_t pid = uint32_t(getpid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  // WM_HINTS: input focus wanted.
  const uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
  xcb_map_window(c, window);
  xcb_flush(c);
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  bool announced = false;
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY:
      case XCB_BUTTON_PRESS:
        // Asked for only after MapNotify, since the server refuses focus to a window that is not
        // viewable.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(c);
        break;
      case XCB_FOCUS_IN:
        if (!announced) {
          std::printf("ready\n");
          // Stdout into a pipe is fully buffered, so without the flush a reader would wait for the
          // line.
          std::fflush(stdout);
          announced = true;
        }
        break;
      case XCB_KEY_PRESS: {
        const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        // Column 0 is the key's unshifted symbol, so Ctrl+Shift+V counts as a paste too.
        const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, key->detail, 0);
        if (sym == 'v' && (key->state & XCB_MOD_MASK_CONTROL)) {
          std::printf("paste\n");
          std::fflush(stdout);
        }
        break;
      }
      default:
        break;
    }
    std::free(event);
  }
  // Reached once xcb_wait_for_event returns null, when the connection has broken.
  return 0;
}
