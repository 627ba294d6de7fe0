/*
 * Builds one shared service object on first use, for callers to fill or call.
 */
#include "pins/markdown/markdown_renderer_service.h"

namespace vex::pins {

MarkdownRendererService& markdownRendererService() {
  static MarkdownRendererService service;
  return service;
}

}  // namespace vex::pins
