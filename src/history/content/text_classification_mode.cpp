/*
 * Sorts a text into inline math, display math, code or Markdown with plain string tests, and
 * returns the choice together with the text to render. detectTextRenderMode asks in a fixed order
 * and the first yes wins: delimiters around the whole text, then the code score, then LaTeX
 * without delimiters, with Markdown as the fallback. Delimiters come first so that braces and
 * indentation inside a formula cannot score as code. No state is kept between calls.
 */
#include "history/content/text_classification.h"

#include <algorithm>

namespace vex::history {

namespace {

constexpr size_t kMathBodyLimit = 65536;
constexpr size_t kBareLatexLimit = 65536;

// looksLikeCode searches a lowercased copy, so an entry with a capital letter would never match.
// The spaces are part of the match: "class " does not hit "classes".
constexpr std::string_view kCodeKeywords[] = {
    "function ", "const ", "class ", "#include", "import ", "def ",    "return ",
    "=>",        "public ", "private ", "fn ",   "package ", "select ", " from ",
    "#!/",       "<?xml",  "</",      "clang ",  "clang++ ", "gcc ",    "g++ ",
    "cl.exe ",   "cmake ", "ninja ",  "make ",   " -std=",   " -c ",    " -o "};

constexpr std::string_view kLatexEnvironments[] = {
    "equation", "align",   "align*",  "multline", "gather", "eqnarray",
    "matrix",   "pmatrix", "bmatrix", "vmatrix",  "cases",  "split"};

constexpr std::string_view kLatexCommands[] = {
    "alpha",  "beta",     "gamma",     "delta",    "epsilon", "theta",   "lambda",   "mu",
    "pi",     "rho",      "sigma",     "phi",      "psi",     "omega",   "Gamma",    "Delta",
    "Theta",  "Lambda",   "Pi",        "Sigma",    "Phi",     "Psi",     "Omega",    "lim",
    "infty",  "to",       "frac",      "dfrac",    "tfrac",   "sqrt",    "sum",      "prod",
    "int",    "iint",     "iiint",     "oint",     "sin",     "cos",     "tan",      "log",
    "ln",     "exp",      "min",       "max",      "left",    "right",   "binom",    "operatorname",
    "mathbf", "mathrm",   "mathit",    "mathbb",   "mathcal", "mathsf",  "mathtt",   "vec",
    "hat",    "bar",      "overline",  "underline", "cdot",   "times",   "div",      "pm",
    "mp",     "le",       "leq",       "ge",       "geq",     "ne",      "neq",      "approx",
    "equiv",  "notin",    "subset",    "subseteq", "supset",  "supseteq", "forall",  "exists",
    "nabla",  "partial"};
static_assert(std::size(kCodeKeywords) == 28);
static_assert(std::size(kLatexEnvironments) == 12);
static_assert(std::size(kLatexCommands) == 82);

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// The delimiters must enclose the whole trimmed text; a formula inside a sentence gives nullopt.
std::optional<MathBody> extractMathBody(std::string_view text) {
  std::string_view u = trimWhiteSpace(text);
  bool display = false;
  size_t width = 0;
  // Two dollars are tried before one. Five characters are the least that hold both pairs and a
  // body, as in "$$x$$"; "$$$" would otherwise match with overlapping pairs. The inner search
  // refuses "$$a$$ b $$c$$", which is two formulas with prose between them.
  if (u.size() >= 5 && startsWith(u, "$$") && endsWith(u, "$$") &&
      !contains(u.substr(2, u.size() - 4), "$$")) {
    display = true;
    width = 2;
  } else if (u.size() >= 5 && startsWith(u, "\\[") && endsWith(u, "\\]")) {
    display = true;
    width = 2;
  } else if (u.size() >= 5 && startsWith(u, "\\(") && endsWith(u, "\\)")) {
    width = 2;
  } else if (u.size() >= 3 && u.front() == '$' && u.back() == '$' &&
             !contains(u.substr(1, u.size() - 2), "$")) {
    width = 1;
  } else {
    return std::nullopt;
  }
  std::string_view body = trimWhiteSpace(u.substr(width, u.size() - 2 * width));
  if (body.empty() || body.size() > kMathBodyLimit) return std::nullopt;
  return MathBody{display, std::string(body)};
}

// Adds up weak hints, since no single one proves code. "import os", an empty line and "def f():
// pass" give 2 + 2 for the keywords and 1 for three lines, which just reaches 5.
bool looksLikeCode(std::string_view t) {
  if (t.size() < 12 || t.size() > 1048576) return false;
  size_t lines = 1, indented = 0, brackets = 0, semicolons = 0;
  bool atLineStart = true;
  int leadingWidth = 0;
  bool lineCounted = false;
  for (char c : t) {
    if (c == '\n') {
      ++lines;
      atLineStart = true;
      leadingWidth = 0;
      lineCounted = false;
      continue;
    }
    if (atLineStart) {
      if (c == ' ' || c == '\t') {
        // Four spaces or a single tab make a line indented, even if nothing but blanks is on it.
        leadingWidth += c == ' ' ? 1 : 4;
        if (leadingWidth == 4 && !lineCounted) {
          ++indented;
          lineCounted = true;
        }
      } else {
        atLineStart = false;
      }
    }
    if (c == '[' || c == ']' || c == '{' || c == '}') ++brackets;
    else if (c == ';') ++semicolons;
  }
  std::string lower(t);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  int score = 0;
  for (std::string_view keyword : kCodeKeywords) {
    // A keyword scores once however often it occurs, but an entry inside another scores too:
    // "cmake " also contains "make " and brings 4.
    if (contains(lower, keyword)) score += 2;
  }
  if (indented >= 2) score += 2;
  if (brackets >= 4) score += 2;
  if (semicolons >= 2) score += 2;
  if (lines >= 3) score += 1;
  return score >= 5;
}

bool looksLikeBase64(std::string_view u) {
  // The closing '=' is required because a plain word such as "equation" also has a length
  // divisible by four and only permitted letters.
  if (u.size() < 8 || u.size() % 4 != 0 || u.back() != '=') return false;
  const size_t padding = endsWith(u, "==") ? 2 : 1;
  for (size_t i = 0; i < u.size() - padding; ++i) {
    const char c = u[i];
    if (!(isLetter(c) || isDigit(c) || c == '+' || c == '/' || c == '-' || c == '_')) return false;
  }
  return true;
}

bool hasMarkdownMarkers(std::string_view u) {
  if (contains(u, "**") || contains(u, "__") || contains(u, "~~") || contains(u, "```")) return true;
  if (contains(u, "[") && contains(u, "](")) return true;
  size_t start = 0;
  // After a final newline start equals the size; substr then gives an empty line, and end + 1 ends
  // the loop.
  while (start <= u.size()) {
    size_t end = u.find('\n', start);
    if (end == std::string_view::npos) end = u.size();
    std::string_view line = trimWhiteSpace(u.substr(start, end - start));
    for (std::string_view marker : {"# ", "> ", "- ", "+ ", "* "}) {
      if (startsWith(line, marker)) return true;
    }
    start = end + 1;
  }
  return false;
}

bool looksLikeBareLatex(std::string_view text) {
  std::string_view u = trimWhiteSpace(text);
  if (u.empty() || u.size() > kBareLatexLimit) return false;
  if (contains(u, "`") || contains(u, "$") || contains(u, "://")) return false;
  if (looksLikeBase64(u) || hasMarkdownMarkers(u) || looksLikeCode(u)) return false;
  // A drive path can end like a command, as "C:\data\pi" does.
  if (u.size() >= 3 && isLetter(u[0]) && u[1] == ':' && (u[2] == '/' || u[2] == '\\')) return false;
  if (u.size() > 3 && ((startsWith(u, "\\(") && endsWith(u, "\\)")) ||
                       (startsWith(u, "\\[") && endsWith(u, "\\]")))) {
    return false;
  }
  for (std::string_view environment : kLatexEnvironments) {
    std::string pattern = "\\begin{";
    // The closing brace makes the name exact: "align" does not match "\begin{aligned}".
    pattern += environment;
    pattern += "}";
    if (contains(u, pattern)) return true;
  }
  for (std::string_view command : kLatexCommands) {
    std::string pattern = "\\";
    pattern += command;
    size_t from = 0;
    while (true) {
      const size_t at = u.find(pattern, from);
      if (at == std::string_view::npos) break;
      size_t e = at + pattern.size();
      if (e == u.size()) return true;
      // A letter here means a longer name, such as "\top" for "to", so this hit does not count.
      if (!isLetter(u[e])) {
        while (e < u.size() && (u[e] == ' ' || u[e] == '\t')) ++e;
        if (e == u.size() || u[e] == '{' || u[e] == '[' || u[e] == '^' || u[e] == '_') return true;
      }
      // A later use may still qualify: in "\pi + \pi_1" the first is followed by '+', the second
      // by '_'.
      from = at + 1;
    }
  }
  return false;
}

TextRenderChoice detectTextRenderMode(std::string_view text) {
  if (auto math = extractMathBody(text)) {
    return {math->display ? kTextRenderDisplayMath : kTextRenderInlineMath, std::move(math->body)};
  }
  // Code keeps its outer white space, so the first line's indentation survives.
  if (looksLikeCode(text)) return {kTextRenderCode, std::string(text)};
  if (!looksLikeBareLatex(text)) return {kTextRenderMarkdown, std::string(text)};
  return {kTextRenderDisplayMath, std::string(trimWhiteSpace(text))};
}

}  // namespace vex::history
