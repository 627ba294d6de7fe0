#pragma once
// The screen's drawing of a capture's edit session, as one immutable snapshot:
// the items, the tool state, the picked items' chrome, the item being drawn and
// the watermark. The capture adds what only it knows (selection, mode, scale,
// previews and caches).

#include "annotation/model/edit_session.h"
#include "annotation/render/render_snapshot.h"
#include "annotation/model/tool_state.h"

namespace vex::annotation {

RenderSnapshot editSessionSnapshot(const QList<AnnotationItem>& items, const ToolState& tools,
                                   const EditSession& session);

}  // namespace vex::annotation
