/*
 * Ties the lifetime of each xkbcommon object to a unique_ptr: destroying or resetting a handle
 * drops one reference through the matching unref call, so a handle must be given a reference it
 * owns.
 */
#pragma once
// Owning handles of xkbcommon's context, keymap and state.

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace vex::platform::xkb {

struct ContextFree {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapFree {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateFree {
  void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using Context = std::unique_ptr<xkb_context, ContextFree>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapFree>;
using State = std::unique_ptr<xkb_state, StateFree>;

}  // namespace vex::platform::xkb
