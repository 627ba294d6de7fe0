#pragma once
// The parts of an edit session, and of the session an annotation editor
// works on, for tests that set its state up directly, as a half-finished edit
// leaves it. The program itself changes a session only
// through its operations and the annotation editor.

#include "annotation/model/edit_session.h"

namespace vex::annotation {

struct EditSessionTestAccess {
  static LivePreview& live(EditSession& s) { return s.live_; }
  static InteractionState& interaction(EditSession& s) { return s.interaction_; }
  static WatermarkSettingsState& watermark(EditSession& s) { return s.watermark_; }
  static CornerReadoutState& cornerReadout(EditSession& s) { return s.cornerReadout_; }

  // The same parts of the session an annotation editor works on.
  template <class Editor>
  static EditSession& session(Editor& editor) {
    return editor.session_;
  }
  template <class Editor>
  static LivePreview& live(Editor& editor) {
    return live(session(editor));
  }
  template <class Editor>
  static InteractionState& interaction(Editor& editor) {
    return interaction(session(editor));
  }
  template <class Editor>
  static WatermarkSettingsState& watermark(Editor& editor) {
    return watermark(session(editor));
  }
};

}  // namespace vex::annotation
