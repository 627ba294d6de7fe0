/*
 * Grabs the pointer on the root window while a capture's window is still to come, and passes the
 * events on once it is there. After begin, the event filter hands each pointer event reported to
 * the root to the routing, which keeps it, has it sent through the server or has it handled in
 * place. handOver adds a window and sends what was kept; cancel drops it. All of them share one
 * KeptPointer, whose active flag can outlast the grab.
 */
#include "platform/x11/input/early_pointer_x11.h"

#include "platform/input/early_pointer_routing.h"
#include "platform/x11/input/root_hold_x11.h"
#include "platform/x11/toolkit_x11.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace vex::platform {
namespace {

using x11::rootWindow;
using x11::toolkitConnection;

constexpr uint16_t kPointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

std::optional<EarlyPointerEvent> pointerEvent(const xcb_generic_event_t* event) {
  EarlyPointerEvent e;
  // The masked top bit marks events sent by a client; those count like the server's own.
  switch (event->response_type & 0x7f) {
    case XCB_BUTTON_PRESS:
      e.kind = PointerEventKind::Press;
      break;
    case XCB_BUTTON_RELEASE:
      e.kind = PointerEventKind::Release;
      break;
    case XCB_MOTION_NOTIFY:
      e.kind = PointerEventKind::Motion;
      break;
    default:
      return std::nullopt;
  }
  // Press, release and motion share one layout.
  const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(event);
  e.button = e.kind == PointerEventKind::Motion ? 0 : b->detail;
  e.state = b->state;
  e.rootX = b->root_x;
  e.rootY = b->root_y;
  // The whole event is copied, since the toolkit's own is gone by the time a kept one is sent.
  std::memcpy(e.raw.data(), event, e.raw.size());
  return e;
}

QPoint originOf(const EarlyPointerWindow& window) { return QPoint(window.x, window.y); }

class KeptPointer final : public x11::RootHold {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (!active || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const std::optional<EarlyPointerEvent> e = pointerEvent(event);
    // Held on the root window, the pointer's events come reported to it;
    // events for windows of ours go on as usual.
    if (!e || reinterpret_cast<xcb_button_press_event_t*>(event)->event != root) return false;
    const std::optional<EarlyPointerDelivery> delivery = routing.route(*e);
    if (!delivery) return true;  // kept for a window still to come
    const bool lettingGo = holding && routing.mayLetGo();
    if (delivery->throughServer) {
      send(*delivery);
    } else if (const EarlyPointerWindow* w = routing.window(delivery->window)) {
      // Handled now, as if the server had reported it to the window.
      x11::reportTo(*reinterpret_cast<xcb_button_press_event_t*>(event), w->id, originOf(*w));
    }
    // Comes after the delivery, so that a copy sent through the server stays ahead of the ungrab
    // and of what the server then reports to the window directly.
    if (lettingGo) letGo();
    // True swallows the original, because the routing chose the way through the server; false lets
    // the toolkit go on with the event itself.
    return delivery->throughServer;
  }

  void send(const EarlyPointerDelivery& delivery) {
    xcb_connection_t* c = toolkitConnection();
    const EarlyPointerWindow* w = routing.window(delivery.window);
    if (!c || !w) return;
    xcb_button_press_event_t event;
    std::memcpy(&event, delivery.event.raw.data(), sizeof event);
    x11::sendToOwnWindow(c, event, w->id, originOf(*w));
    xcb_flush(c);
  }

  // The grab ends; events already on their way still follow the routing.
  void letGo() {
    holding = false;
    stopGuard();
    RootHold::letGo([](xcb_connection_t* c) { xcb_ungrab_pointer(c, XCB_CURRENT_TIME); });
  }

  bool active = false;   // from the capture's start until it is cancelled
  bool holding = false;  // the grab stands
  xcb_window_t root = XCB_NONE;
  EarlyPointerRouting routing;
};

KeptPointer& keptPointer() {
  // Lives as long as the process: the application's filter list points to it.
  static KeptPointer* kept = new KeptPointer;
  return *kept;
}

std::optional<EarlyPointerWindow> placeOf(xcb_connection_t* c, QWindow* window) {
  if (!window || !window->handle()) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_window_t root = rootWindow(c);
  // Both requests go out before either answer is awaited, so the two cost one round trip.
  auto geometryCookie = xcb_get_geometry(c, id);
  // The geometry's x and y are relative to the parent, which may be a window manager's frame, so
  // the origin comes from translating the window's 0,0 to the root.
  auto originCookie = xcb_translate_coordinates(c, id, root, 0, 0);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(c, originCookie, nullptr);
  std::optional<EarlyPointerWindow> place;
  if (geometry && origin) place = EarlyPointerWindow{id, origin->dst_x, origin->dst_y, geometry->width, geometry->height};
  std::free(geometry);
  std::free(origin);
  return place;
}

class X11EarlyPointer final : public EarlyPointer {
 public:
  bool begin() override;
  void handOver(QWindow* window) override;
  void cancel() override;
};

}  // namespace

EarlyPointer& x11EarlyPointer() {
  static X11EarlyPointer pointer;
  return pointer;
}

bool X11EarlyPointer::begin() {
  xcb_connection_t* c = toolkitConnection();
  if (!c) return false;
  KeptPointer& kept = keptPointer();
  // A second begin during a hold must not reset the routing, or the events kept so far would be
  // lost.
  if (kept.holding) return true;
  kept.installOnce([] { x11EarlyPointer().cancel(); });
  kept.routing.reset();
  kept.root = rootWindow(c);
  // Not frozen (asynchronous): a drag made meanwhile stays a drag.
  const bool held = x11::grantedGrab(xcb_grab_pointer_reply(
      c,
      xcb_grab_pointer(c, 0, kept.root, kPointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                       XCB_CURRENT_TIME),
      nullptr));
  // A refused grab leaves both flags false, and the filter then lets everything through.
  kept.holding = held;
  kept.active = held;
  if (held) kept.startGuard();
  return held;
}

void X11EarlyPointer::handOver(QWindow* window) {
  KeptPointer& kept = keptPointer();
  xcb_connection_t* c = toolkitConnection();
  // Tests active, not holding: a window can still be handed over after the grab has ended.
  if (!kept.active || !c) return;
  const std::optional<EarlyPointerWindow> place = placeOf(c, window);
  if (!place) return;
  for (const EarlyPointerDelivery& delivery : kept.routing.handOver(*place)) kept.send(delivery);
  // The kept events went out first, to stay ahead of newer ones. If the routing still needs the
  // grab, the filter can end it on a later event.
  if (kept.holding && kept.routing.mayLetGo()) kept.letGo();
}

void X11EarlyPointer::cancel() {
  KeptPointer& kept = keptPointer();
  kept.active = false;
  kept.routing.reset();
  if (kept.holding) kept.letGo();
}

}  // namespace vex::platform
