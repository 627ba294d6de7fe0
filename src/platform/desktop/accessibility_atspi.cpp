/*
 * Lets the program inspect other applications' interfaces through AT-SPI and describes what it
 * finds with AX-style role and action names. A caller first gets an application element by process
 * number, which also starts the library, and passes that element back to find its windows, its
 * focused element or the element under a point. Each element owns one library reference and shares
 * the service's pixel mapping and time-out. Library calls run under one process-wide lock,
 * normally taken through AtspiCalls, which also sets the time-out and takes in waiting messages.
 * Failed calls turn into empty results, and those that got no answer are counted on the way.
 */
#include "platform/desktop/accessibility_atspi.h"

#include "platform/desktop/accessibility_status.h"

#include <atspi/atspi.h>

#include <chrono>
#include <cmath>
#include <mutex>

namespace vex::platform {

namespace {

// libatspi keeps one D-Bus connection and object cache per process.
std::recursive_mutex& atspiMutex() {
  // Recursive because locked methods call each other: applicationElement holds the lock while it
  // calls processIdentifier on the remembered element, and dropping an element inside such a
  // method locks again in its destructor.
  static std::recursive_mutex mutex;
  return mutex;
}

// The library is not thread-safe, and by default it hands its bus's
// messages (the caches it keeps of other applications, its events) to the
// process's default main context, which the main thread's event loop
// dispatches while a worker may be inside a call of ours. Its messages go to a
// context of its own instead, which only a thread holding atspiMutex ever
// iterates: each call of ours first takes in what came meanwhile, and the
// main loop does so once a second while nothing else holds the lock, so that
// what the bus sends never piles up.
GMainContext* atspiContext() {
  static GMainContext* context = g_main_context_new();
  return context;
}

// Under atspiMutex.
void dispatchPendingAtspiMessages() {
  // FALSE keeps the iteration from blocking, and it answers false once nothing was dispatched,
  // which ends the loop. The bound of 1000 keeps a steady stream of messages from holding the
  // caller, and the lock, for good; the rest waits for the next call or timer tick.
  for (int i = 0; i < 1000 && g_main_context_iteration(atspiContext(), FALSE); ++i) {
  }
}

// Only tries the lock: waiting for it would stall the main loop for as long as a worker's call to
// a slow application lasts. A skipped tick loses nothing, since the messages stay queued and the
// timer goes on.
gboolean dispatchAtspiMessagesIfFree(gpointer) {
  std::unique_lock<std::recursive_mutex> lock(atspiMutex(), std::try_to_lock);
  if (lock.owns_lock()) dispatchPendingAtspiMessages();
  return G_SOURCE_CONTINUE;
}

// Under atspiMutex.
bool ensureAtspi() {
  // Set only after a successful start, so a failed atspi_init is tried again on the next call,
  // while the timer below is added just once.
  static bool ready = false;
  if (ready) return true;
  const int status = atspi_init();
  if (status > 1) return false;  // 1: already initialised by someone else
  // The initialisation hands the bus to the default context whatever was set
  // before it: it moves now, before any call of ours uses it.
  atspi_set_main_context(atspiContext());
  // This timer belongs to the default main context, so the main loop runs it, although the
  // messages it dispatches wait in the library's own context.
  g_timeout_add_seconds(1, dispatchAtspiMessagesIfFree, nullptr);
  ready = true;
  return true;
}

// Calls that got no answer, across the services (under atspiMutex). The
// library reports a call that timed out, and every call to an application it
// still takes for hung after one, as an IPC error of its own error domain; its
// headers do not name the domain or the code, so they are looked up here.
int& unansweredCallCount() {
  static int count = 0;
  return count;
}

// Expects a non-null error. g_quark_try_string answers 0 while nobody has registered the name, and
// then no error can belong to that domain; unlike g_quark_from_string it does not register the
// name itself.
bool isUnansweredCall(const GError* error) {
  constexpr gint kLibraryIpcError = 1;  // after "application gone"
  const GQuark libraryErrors = g_quark_try_string("atspi_error");
  return libraryErrors != 0 && error->domain == libraryErrors && error->code == kLibraryIpcError;
}

// Errors are dropped through here rather than with g_clear_error alone, or unanswered calls would
// go uncounted. Needs atspiMutex for the counter. It leaves the pointer null, so the same variable
// can be handed to the next library call, and does nothing when there was no error.
void clearError(GError** error) {
  if (!*error) return;
  if (isUnansweredCall(*error)) ++unansweredCallCount();
  g_clear_error(error);
}

// Root pixels (AT-SPI's screen coordinates) to the callers' points and back.
struct PixelMapping {
  // A scale of zero or less becomes 1.0, so frameInPoints never divides by zero.
  explicit PixelMapping(const AtspiServiceOptions& options)
      : pixelsPerPoint(options.pixelsPerPoint > 0 ? options.pixelsPerPoint : 1.0),
        callTimeoutMilliseconds(options.messagingTimeoutMilliseconds),
        toPoints(options.displayFrameForRootPixels),
        toPixels(options.rootPixelForDisplayPoint) {}

  // The conversion function from the options wins over the plain scale. With only a scale of 2, a
  // frame of 200, 100, 800, 600 pixels becomes 100, 50, 400, 300 points.
  AccessibleFrame frameInPoints(const AccessibleFrame& pixels) const {
    if (toPoints) return toPoints(pixels);
    return {pixels.x / pixelsPerPoint, pixels.y / pixelsPerPoint, pixels.width / pixelsPerPoint,
            pixels.height / pixelsPerPoint};
  }
  // Rounds down rather than towards zero, so that positions left of or above the origin keep to
  // their own pixel: at scale 1, -0.5 gives -1, where a bare cast would give 0. At scale 2, 100.4
  // points become 200.8 and then pixel 200.
  std::pair<gint, gint> pixelAt(double x, double y) const {
    const auto [px, py] = toPixels ? toPixels(x, y) : std::pair{x * pixelsPerPoint, y * pixelsPerPoint};
    return {static_cast<gint>(std::floor(px)), static_cast<gint>(std::floor(py))};
  }

  double pixelsPerPoint;
  // How long each call of the service (and of its elements) may wait.
  int callTimeoutMilliseconds;
  // Either function may be empty; the scale then serves for that direction alone.
  std::function<AccessibleFrame(const AccessibleFrame&)> toPoints;
  std::function<std::pair<double, double>(double, double)> toPixels;
};
using PixelMappingRef = std::shared_ptr<const PixelMapping>;

// Calls into the library hold its lock and wait as long as the service that
// makes them allows: the library keeps one time-out for the whole process,
// and services with different time-outs share it.
class AtspiCalls {
 public:
  // The lock is a member and so is taken before this body runs, which is what guards the static
  // below. It is held until the object goes out of scope, so a method creates one before its first
  // library call.
  explicit AtspiCalls(const PixelMapping& service) : lock_(atspiMutex()) {
    // The time-out the library was last given. A change is passed on only when another service's
    // value is in force: after a service with 250 ms, one with 500 sets 500 and 5000, and further
    // calls at 500 set nothing. The second value is the longer allowance for applications that
    // have just started.
    static int current = -1;
    if (service.callTimeoutMilliseconds != current) {
      current = service.callTimeoutMilliseconds;
      atspi_set_timeout(current, current * 10);
    }
    dispatchPendingAtspiMessages();
  }

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

// Wraps one accessible object of another application. The shared mapping keeps the conversion and
// time-out alive for elements that outlast the service that made them.
class AtspiElement : public AccessibleElement {
 public:
  AtspiElement(AtspiAccessible* accessible, PixelMappingRef mapping)
      : accessible_(accessible), mapping_(std::move(mapping)) {}  // takes the reference
  // Releasing the object touches library state, and the last reference to an element may go on
  // whichever thread held it, so the lock is needed here too.
  ~AtspiElement() override {
    std::lock_guard<std::recursive_mutex> lock(atspiMutex());
    g_object_unref(accessible_);
  }

  // Lends the pointer without adding a reference: it is good only while this element lives, and
  // whoever keeps it longer takes a reference first, as elementAtPosition does.
  AtspiAccessible* raw() const { return accessible_; }

  // Joins the application's bus name and the object's path, since a path is unique only within its
  // application: ":1.42" and "/a/7" give ":1.42|/a/7". A missing part stays empty but the
  // separator remains. Both are read from the local object, without a call to the application.
  std::string identity() const override {
    const AtspiObject* object = ATSPI_OBJECT(accessible_);
    std::string id = object->app && object->app->bus_name ? object->app->bus_name : "";
    id += '|';
    if (object->path) id += object->path;
    return id;
  }

  // Answers 0 when the call fails. applicationElement refuses numbers below 1, so a remembered
  // application that has gone never matches a request.
  int32_t processIdentifier() override {
    AtspiCalls calls(*mapping_);
    GError* error = nullptr;
    const guint pid = atspi_accessible_get_process_id(accessible_, &error);
    if (error) {
      clearError(&error);
      return 0;
    }
    return static_cast<int32_t>(pid);
  }

  std::optional<AccessibleFrame> frame() {
    AtspiCalls calls(*mapping_);
    AtspiComponent* component = atspi_accessible_get_component_iface(accessible_);
    if (!component) return std::nullopt;
    GError* error = nullptr;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    // The interface getter handed over a reference of its own; it is dropped here, ahead of the
    // error check, so that both ways out are covered.
    g_object_unref(component);
    if (error || !rect) {
      clearError(&error);
      if (rect) g_free(rect);
      return std::nullopt;
    }
    const AccessibleFrame frame = mapping_->frameInPoints(
        {double(rect->x), double(rect->y), double(rect->width), double(rect->height)});
    g_free(rect);
    return frame;
  }

  // Only a failed role call makes the whole answer empty. A missing frame or address leaves the
  // other attributes in place, and the address costs further calls, so just the two document roles
  // are asked for it.
  std::optional<AccessibleAttributes> attributes() override {
    AtspiCalls calls(*mapping_);
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible_, &error);
    if (error) {
      clearError(&error);
      return std::nullopt;
    }
    AccessibleAttributes attributes;
    attributes.role = accessibilityRoleNameForAtspiRole(static_cast<int>(role));
    attributes.frame = frame();
    if (role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME) {
      attributes.url = documentUrl();
    }
    return attributes;
  }

  std::vector<std::string> actionNames() override {
    AtspiCalls calls(*mapping_);
    std::vector<std::string> names;
    AtspiAction* action = atspi_accessible_get_action_iface(accessible_);
    if (!action) return names;
    GError* error = nullptr;
    const gint count = atspi_action_get_n_actions(action, &error);
    // Stops at the first error but keeps the names gathered so far, and reads at most 16, since
    // each name is a separate call.
    for (gint i = 0; !error && i < count && i < 16; ++i) {
      gchar* name = atspi_action_get_action_name(action, i, &error);
      if (name) {
        names.push_back(actionNameForAtspiAction(name));
        g_free(name);
      }
    }
    clearError(&error);
    g_object_unref(action);
    return names;
  }

  AccessibleElementRef parent() override {
    AtspiCalls calls(*mapping_);
    GError* error = nullptr;
    AtspiAccessible* parent = atspi_accessible_get_parent(accessible_, &error);
    // Cleared before the role call below, because GLib expects an error variable to be null when
    // it is passed in.
    clearError(&error);
    if (!parent) return nullptr;
    // The desktop above applications is no element of the application.
    if (atspi_accessible_get_role(parent, &error) == ATSPI_ROLE_DESKTOP_FRAME) {
      clearError(&error);
      g_object_unref(parent);
      return nullptr;
    }
    clearError(&error);
    return std::make_shared<AtspiElement>(parent, mapping_);
  }

  // Keeps the library's child order, which elementAtPosition and focusedElement rely on when they
  // take the first window that fits. An error ends the list early and what was read is still
  // returned; a null child is skipped.
  std::vector<AccessibleElementRef> children() override {
    AtspiCalls calls(*mapping_);
    std::vector<AccessibleElementRef> children;
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(accessible_, &error);
    // A list of thousands of rows is not worth asking for in full: the walk's
    // node budget stops long before.
    for (gint i = 0; !error && i < count && i < 256; ++i) {
      AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible_, i, &error);
      if (child) children.push_back(std::make_shared<AtspiElement>(child, mapping_));
    }
    clearError(&error);
    return children;
  }

  std::optional<AccessibleStates> states() override {
    AtspiCalls calls(*mapping_);
    return statesOf(accessible_);
  }

  // An empty string means the element answered and has no name; no value means the call failed.
  std::optional<std::string> name() override {
    AtspiCalls calls(*mapping_);
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_name(accessible_, &error);
    if (error) {
      clearError(&error);
      g_free(name);
      return std::nullopt;
    }
    std::string out = name ? name : "";
    g_free(name);
    return out;
  }

  std::optional<std::string> text(int64_t maximumCharacters) override {
    AtspiCalls calls(*mapping_);
    AtspiText* text = atspi_accessible_get_text_iface(accessible_);
    if (!text) return std::nullopt;
    GError* error = nullptr;
    const gint count = atspi_text_get_character_count(text, &error);
    std::optional<std::string> out;
    // All or nothing: text over the limit is never fetched or cut short. With a limit of 1000, a
    // field of 1001 characters gives no value. The limit counts characters, so the UTF-8 result
    // may hold more bytes than that.
    if (!error && count >= 0 && count <= maximumCharacters) out = textRange(text, 0, count);
    clearError(&error);
    g_object_unref(text);
    return out;
  }

  std::optional<AccessibleTextSelection> selectedText(int64_t maximumCharacters) override {
    AtspiCalls calls(*mapping_);
    AtspiText* text = atspi_accessible_get_text_iface(accessible_);
    if (!text) return std::nullopt;
    GError* error = nullptr;
    const gint selections = atspi_text_get_n_selections(text, &error);
    std::optional<AccessibleTextSelection> out;
    // Takes the first selection that is not empty, looking at no more than 8. A failed fetch of
    // its text does not set this loop's error, so the next selection still gets a try.
    for (gint i = 0; !error && i < selections && i < 8 && !out; ++i) {
      AtspiRange* range = atspi_text_get_selection(text, i, &error);
      if (!range) continue;
      const int64_t characters = int64_t(range->end_offset) - int64_t(range->start_offset);
      // Too long a selection is reported by its length with empty text, so the caller can tell it
      // from no selection. For offsets 5 to 12 the length is 7: a limit of 5 gives empty text and
      // 7, a limit of 10 gives the text and 7.
      if (characters > maximumCharacters) {
        out = AccessibleTextSelection{{}, characters};
      } else if (characters > 0) {
        if (auto selected = textRange(text, range->start_offset, range->end_offset)) {
          out = AccessibleTextSelection{std::move(*selected), characters};
        }
      }
      g_free(range);
    }
    clearError(&error);
    g_object_unref(text);
    return out;
  }

  // Works on a bare library object so that focusedElement can test nodes without wrapping each
  // one; the caller holds the lock. An object marked defunct gives no value, as does one without a
  // state set.
  static std::optional<AccessibleStates> statesOf(AtspiAccessible* accessible) {
    AtspiStateSet* set = atspi_accessible_get_state_set(accessible);
    if (!set) return std::nullopt;
    std::optional<AccessibleStates> out;
    if (!atspi_state_set_contains(set, ATSPI_STATE_DEFUNCT)) {
      // Filled by position, so this order must stay that of the fields of AccessibleStates.
      out = AccessibleStates{bool(atspi_state_set_contains(set, ATSPI_STATE_FOCUSED)),
                             bool(atspi_state_set_contains(set, ATSPI_STATE_EDITABLE)),
                             bool(atspi_state_set_contains(set, ATSPI_STATE_ACTIVE)),
                             bool(atspi_state_set_contains(set, ATSPI_STATE_SHOWING)),
                             bool(atspi_state_set_contains(set, ATSPI_STATE_SELECTED))};
    }
    g_object_unref(set);
    return out;
  }

 private:
  // The end offset is exclusive. The caller holds the lock and keeps its own reference to the text
  // interface; the error stays local, so the caller sees only a missing value.
  static std::optional<std::string> textRange(AtspiText* text, gint start, gint end) {
    GError* error = nullptr;
    gchar* value = atspi_text_get_text(text, start, end, &error);
    if (error || !value) {
      clearError(&error);
      g_free(value);
      return std::nullopt;
    }
    std::string out = value;
    g_free(value);
    return out;
  }

  std::string documentUrl() {
    AtspiDocument* document = atspi_accessible_get_document_iface(accessible_);
    if (!document) return {};
    GError* error = nullptr;
    // A writable array because the library's parameter is a plain gchar pointer, to which a string
    // literal does not convert in C++.
    gchar name[] = "DocURL";
    gchar* value = atspi_document_get_document_attribute_value(document, name, &error);
    clearError(&error);
    g_object_unref(document);
    std::string url = value ? value : "";
    g_free(value);
    return url;
  }

  // Toolkits name the activating action "click", "press" or "activate".
  static std::string actionNameForAtspiAction(const std::string& name) {
    // Several names fold into one, so an element offering both "click" and "press" lists "AXPress"
    // twice. Names not matched here pass through unchanged.
    if (name == "click" || name == "press" || name == "activate" || name == "Press") {
      return "AXPress";
    }
    if (name == "showMenu" || name == "ShowMenu") return "AXShowMenu";
    if (name == "toggle" || name == "Toggle") return "AXPress";
    return name;
  }

  AtspiAccessible* accessible_;
  PixelMappingRef mapping_;
};

// Finds elements for callers; the only element it keeps between calls is the last application
// asked for.
class AtspiService : public AccessibilityService {
 public:
  explicit AtspiService(AtspiServiceOptions options)
      : options_(options), mapping_(std::make_shared<const PixelMapping>(options_)) {}

  bool isTrusted() override {
    // Asking the bus costs a round trip; pointer moves ask often.
    const auto now = std::chrono::steady_clock::now();
    // An answer is reused for up to a second: asked at 0 s and again at 0.6 s, the bus is queried
    // once, and a request at 1.5 s queries it anew. The flag forces the first query, when there is
    // no earlier time to compare with.
    if (now - checkedAt_ > std::chrono::seconds(1) || !checked_) {
      trusted_ = isAccessibilityBusEnabled(options_.messagingTimeoutMilliseconds * 4);
      checkedAt_ = now;
      checked_ = true;
    }
    return trusted_;
  }

  AccessibleElementRef applicationElement(int32_t processIdentifier) override {
    AtspiCalls calls(*mapping_);
    if (processIdentifier < 1 || !ensureAtspi()) return nullptr;
    // The last application asked for, checked with one call instead of
    // asking every application on the desktop for its process again.
    if (lastApplication_ && lastApplication_->processIdentifier() == processIdentifier) return lastApplication_;
    // Forgotten before the search, so that a failed search does not leave an application that no
    // longer matches.
    lastApplication_ = nullptr;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return nullptr;
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, &error);
    AccessibleElementRef found;
    for (gint i = 0; !error && i < count && !found; ++i) {
      AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, &error);
      if (!application) continue;
      // Kept apart from the loop's own error: an application that does not answer is passed over,
      // whereas sharing the variable would end the search there.
      GError* pidError = nullptr;
      const guint pid = atspi_accessible_get_process_id(application, &pidError);
      if (!pidError && static_cast<int32_t>(pid) == processIdentifier) {
        // The element takes over the reference the child call returned; in the other branch it has
        // to be dropped by hand.
        found = std::make_shared<AtspiElement>(application, mapping_);
      } else {
        g_object_unref(application);
      }
      clearError(&pidError);
    }
    clearError(&error);
    g_object_unref(desktop);
    lastApplication_ = found;
    return found;
  }

  AccessibleElementRef elementAtPosition(const AccessibleElementRef& application, double x,
                                         double y) override {
    AtspiCalls calls(*mapping_);
    // Turns away null and elements of another implementation. The plain casts below need no such
    // check, since children() creates nothing but AtspiElement.
    auto* app = dynamic_cast<AtspiElement*>(application.get());
    if (!app) return nullptr;
    // The library is asked in pixels, while the window frames below come back in points and are
    // compared with the original x and y.
    const auto [px, py] = mapping_->pixelAt(x, y);
    for (const AccessibleElementRef& window : app->children()) {
      auto* top = static_cast<AtspiElement*>(window.get());
      const std::optional<AccessibleFrame> frame = top->frame();
      // The first window in child order that contains the point is used; later ones that overlap
      // it are not tried.
      if (!frame || !contains(*frame, x, y)) continue;
      AtspiAccessible* current = top->raw();
      // From here on the loop owns exactly one reference to current: each step down swaps it for
      // the child's, and the last one goes to the returned element. Without this one, the first
      // swap would release the window's own.
      g_object_ref(current);
      // Descend while a child lies under the point.
      for (int level = 0; level < 64; ++level) {
        AtspiComponent* component = atspi_accessible_get_component_iface(current);
        if (!component) break;
        GError* error = nullptr;
        AtspiAccessible* child = atspi_component_get_accessible_at_point(
            component, px, py, ATSPI_COORD_TYPE_SCREEN, &error);
        g_object_unref(component);
        clearError(&error);
        // An object may name itself as the one under the point, and that answer carries its own
        // reference to drop. A failed call gives no child, so the deepest object reached so far is
        // the result.
        if (!child || child == current) {
          if (child) g_object_unref(child);
          break;
        }
        g_object_unref(current);
        current = child;
      }
      return std::make_shared<AtspiElement>(current, mapping_);
    }
    return nullptr;
  }

  std::vector<AccessibleElementRef> windows(const AccessibleElementRef& application) override {
    if (!application) return {};
    return application->children();
  }

  // A running total for the process, shared by all services and never reset here, so only the
  // difference between two readings says something about a given stretch of work.
  int unansweredCalls() const override {
    std::lock_guard<std::recursive_mutex> lock(atspiMutex());
    return unansweredCallCount();
  }

  // Looks only inside the first window marked active and answers null when there is none. The
  // budget limits the nodes visited by the fallback walk, not the search for the window or the
  // collection query; with 0 the walk is skipped.
  AccessibleElementRef focusedElement(const AccessibleElementRef& application, int budget) override {
    AtspiCalls calls(*mapping_);
    auto* app = dynamic_cast<AtspiElement*>(application.get());
    if (!app) return nullptr;
    AccessibleElementRef window;
    for (const AccessibleElementRef& candidate : app->children()) {
      const auto states = AtspiElement::statesOf(static_cast<AtspiElement*>(candidate.get())->raw());
      if (states && states->active) {
        window = candidate;
        break;
      }
    }
    if (!window) return nullptr;
    AtspiAccessible* root = static_cast<AtspiElement*>(window.get())->raw();
    if (AtspiAccessible* found = focusedByCollection(root)) {
      return std::make_shared<AtspiElement>(found, mapping_);
    }
    // Toolkits without the collection interface: a walk over what is on
    // screen, depth first, within the budget.
    std::vector<AtspiAccessible*> stack{static_cast<AtspiAccessible*>(g_object_ref(root))};
    AtspiAccessible* found = nullptr;
    for (int visited = 0; !stack.empty() && visited < budget && !found; ++visited) {
      AtspiAccessible* current = stack.back();
      stack.pop_back();
      const auto states = AtspiElement::statesOf(current);
      if (states && states->focused) {
        // Leaves the loop before the release at its end, so the reference survives and passes to
        // the returned element.
        found = current;
        break;
      }
      // Hidden branches are not entered, which saves budget; the root is entered even when it does
      // not report itself as showing.
      if (states && (states->showing || current == root)) {
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(current, &error);
        std::vector<AtspiAccessible*> children;
        for (gint i = 0; !error && i < count && i < 256; ++i) {
          if (AtspiAccessible* child = atspi_accessible_get_child_at_index(current, i, &error)) children.push_back(child);
        }
        clearError(&error);
        // Pushed in reverse so that the first child is popped first: children A, B, C go on as C,
        // B, A, and A with all below it is visited before B.
        stack.insert(stack.end(), children.rbegin(), children.rend());
      }
      g_object_unref(current);
    }
    // A hit or a spent budget can leave nodes unvisited, and their references still have to be
    // dropped.
    for (AtspiAccessible* left : stack) g_object_unref(left);
    if (!found) return nullptr;
    return std::make_shared<AtspiElement>(found, mapping_);
  }

 private:
  // One question to the application where it answers collection queries.
  static AtspiAccessible* focusedByCollection(AtspiAccessible* root) {
    AtspiCollection* collection = atspi_accessible_get_collection_iface(root);
    if (!collection) return nullptr;
    AtspiStateSet* states = atspi_state_set_new(nullptr);
    atspi_state_set_add(states, ATSPI_STATE_FOCUSED);
    // Only the state condition is in use; attributes, roles and interfaces are null and match
    // anything. The query below asks for a single match.
    AtspiMatchRule* rule = atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE,
                                                nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
                                                ATSPI_Collection_MATCH_NONE, FALSE);
    GError* error = nullptr;
    GArray* matches =
        atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error);
    clearError(&error);
    AtspiAccessible* found = nullptr;
    if (matches) {
      // Takes a reference for the caller before the loop drops the array's own. Freeing the array
      // releases its storage but not the objects in it. No match and a failed query both give
      // null, which sends focusedElement on to its walk.
      if (matches->len > 0) found = static_cast<AtspiAccessible*>(g_object_ref(g_array_index(matches, AtspiAccessible*, 0)));
      for (guint i = 0; i < matches->len; ++i) g_object_unref(g_array_index(matches, AtspiAccessible*, i));
      g_array_free(matches, TRUE);
    }
    g_object_unref(rule);
    g_object_unref(states);
    g_object_unref(collection);
    return found;
  }

  // Edges count as inside on all four sides: a frame at x 10 with width 20 takes in both 10 and
  // 30. A frame without width or height contains nothing.
  static bool contains(const AccessibleFrame& frame, double x, double y) {
    return frame.width > 0 && frame.height > 0 && x >= frame.x && y >= frame.y &&
           x <= frame.x + frame.width && y <= frame.y + frame.height;
  }

  // Declared ahead of mapping_, which the constructor builds from it; members are initialised in
  // this order.
  AtspiServiceOptions options_;
  PixelMappingRef mapping_;
  AccessibleElementRef lastApplication_;
  bool checked_ = false;
  bool trusted_ = false;
  std::chrono::steady_clock::time_point checkedAt_;
};

}  // namespace

// Many roles share one name, so the result cannot be turned back into the AT-SPI role. Roles that
// say nothing about the object give an empty string.
std::string accessibilityRoleNameForAtspiRole(int atspiRole) {
  switch (static_cast<AtspiRole>(atspiRole)) {
    case ATSPI_ROLE_INVALID:
    case ATSPI_ROLE_UNKNOWN:
    case ATSPI_ROLE_REDUNDANT_OBJECT:
      return {};
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
      return "AXButton";
    case ATSPI_ROLE_PUSH_BUTTON_MENU:
      return "AXMenuButton";
    case ATSPI_ROLE_CHECK_BOX:
      return "AXCheckBox";
    case ATSPI_ROLE_RADIO_BUTTON:
      return "AXRadioButton";
    case ATSPI_ROLE_COMBO_BOX:
      return "AXComboBox";
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
      return "AXMenuItem";
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_TABLE_ROW:
    case ATSPI_ROLE_TREE_ITEM:
      return "AXRow";
    case ATSPI_ROLE_TABLE_CELL:
      return "AXCell";
    case ATSPI_ROLE_LINK:
      return "AXLink";
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_DIAL:
      return "AXSlider";
    case ATSPI_ROLE_SPIN_BUTTON:
      return "AXIncrementor";
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
      return "AXTextField";
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_TERMINAL:
      return "AXTextArea";
    case ATSPI_ROLE_PAGE_TAB:
      return "AXTabButton";
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
    case ATSPI_ROLE_DESKTOP_ICON:
      return "AXImage";
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_ACCELERATOR_LABEL:
      return "AXStaticText";
    case ATSPI_ROLE_DOCUMENT_WEB:
      return "AXWebArea";
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
      return "AXList";
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
      return "AXOutline";
    case ATSPI_ROLE_TABLE:
      return "AXTable";
    case ATSPI_ROLE_TOOL_BAR:
      return "AXToolbar";
    case ATSPI_ROLE_MENU_BAR:
      return "AXMenuBar";
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
      return "AXMenu";
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_VIEWPORT:
      return "AXScrollArea";
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_FORM:
    case ATSPI_ROLE_PAGE_TAB_LIST:
    case ATSPI_ROLE_ROOT_PANE:
    case ATSPI_ROLE_LAYERED_PANE:
    case ATSPI_ROLE_GLASS_PANE:
      return "AXGroup";
    case ATSPI_ROLE_SPLIT_PANE:
      return "AXSplitGroup";
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
      return "AXWindow";
    case ATSPI_ROLE_INTERNAL_FRAME:
      return "AXSheet";
    case ATSPI_ROLE_APPLICATION:
      return "AXApplication";
    // Leaves the switch for the numbered name below, which keeps unlisted roles apart from one
    // another: the calendar role, number 5, becomes "AXAtspiRole5".
    default:
      break;
  }
  // Any other role is content that holds content: ranked as a container.
  return "AXAtspiRole" + std::to_string(atspiRole);
}

// Creating a service does not contact the bus; the library is started by the first
// applicationElement call with a process number of at least 1.
std::shared_ptr<AccessibilityService> createAtspiAccessibilityService(AtspiServiceOptions options) {
  return std::make_shared<AtspiService>(options);
}

}  // namespace vex::platform
