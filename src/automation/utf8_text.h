#pragma once
// Strict UTF-8, as every request's text must be (command-line arguments,
// vexmora:// components, the paths the file manager's helper hands over): no
// overlong forms, no surrogates, nothing above U+10FFFF, nothing cut short.

#include <cstddef>
#include <string_view>

namespace vex::automation {

// The code point of the UTF-8 sequence that starts at `text[i]` (i within
// the text) and the sequence's length in bytes; 0 where the bytes there are
// not UTF-8 (a stray or invalid byte, an overlong form, a surrogate, a
// sequence cut short), `*code` then untouched.
size_t decodeUtf8At(std::string_view text, size_t i, char32_t* code);

bool isValidUtf8(std::string_view text);

}  // namespace vex::automation
