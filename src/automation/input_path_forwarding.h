#pragma once
// Input paths of a request (the files of pin-paths, the image of "ocr path")
// mean what the user typed only against the working folder of the process
// that received them. A second instance forwards its arguments to the
// resident instance, whose working folder is another one, so the receiving
// process makes relative input paths absolute before the request goes on.
// Output paths (--to) are not touched: they must be absolute already.

#include <string>
#include <string_view>
#include <vector>

namespace vex::automation {

// Returns the arguments with every relative input path joined to
// workingFolder (which must be absolute; anything else leaves the arguments
// unchanged). Handles the command-line form, a single vexmora:// URL and the
// "--url" URL form, routing them exactly as the resident instance will.
// Arguments that will be refused anyway are left as they are.
std::vector<std::string> absolutizeInputPaths(const std::vector<std::string>& arguments,
                                              std::string_view workingFolder);

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ (also "/", "+"), so
// the result decodes to the same bytes in a URL path segment or query item.
std::string percentEncodeUrlComponent(std::string_view text);

}  // namespace vex::automation
