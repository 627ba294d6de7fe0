/*
 * Supplies the page, style sheet and script that typeset a card and report its measurements to the
 * program. The template's body carries the first job's source, mode and token; the script reads
 * them, fills the card, waits for the fonts, then posts the layout and the ready size. A capture
 * call scrolls the page and is answered once it has been painted. A later job enters through
 * vexmoraRender on the same loaded page. The three texts are tied by element id, class names and
 * data attributes, so a rename in one needs the same rename in the others.
 */
#include "pins/markdown/markdown_page.h"

namespace vex::pins::markdown {

// The source, mode and token marks have to be replaced before the page is loaded. The source goes
// in as base64, which the script decodes and which has no quote that could end the attribute.
// Script order matters: page.js comes last since it uses the globals QWebChannel, markdownit,
// katex, hljs and DOMPurify set by those before it. Inline styles are allowed because KaTeX's HTML
// places its pieces with style attributes; without them formulas would lose their layout. A script
// or style sheet added here must come from the vexmora-render scheme, or the policy blocks it.
std::string_view markdownPageTemplate() {
  // Only the page's own scheme may supply scripts, styles, fonts and images.
  static constexpr std::string_view page = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src vexmora-render:; style-src vexmora-render: 'unsafe-inline'; font-src vexmora-render:; img-src vexmora-render: about:; connect-src 'none'; form-action 'none'; base-uri 'none'">
<link rel="stylesheet" href="vexmora-render:/katex/katex.min.css">
<link rel="stylesheet" href="vexmora-render:/highlight.css">
<link rel="stylesheet" href="vexmora-render:/page.css">
</head>
<body data-source="__VEXMORA_SOURCE_BASE64__" data-mode="__VEXMORA_RENDER_MODE__" data-token="__VEXMORA_TOKEN__">
<div id="vexmora-card"></div>
<script src="vexmora-render:/qwebchannel.js"></script>
<script src="vexmora-render:/markdown-it.js"></script>
<script src="vexmora-render:/katex/katex.min.js"></script>
<script src="vexmora-render:/highlight.min.js"></script>
<script src="vexmora-render:/purify.min.js"></script>
<script src="vexmora-render:/page.js"></script>
</body></html>
)HTML";
  // The view is over a literal that lives as long as the code holding it, so it can be kept
  // without a copy, but the marks can only be filled in a copy of the text.
  return page;
}

// The card is an inline block so that it shrinks to its content, and the script measures that box
// for the ready size. Its padding counts inside the limits: at 760 px wide, 24 px on each side
// leaves 712 px for text. Hidden overflow keeps scroll bars out of the picture, while the script
// can still scroll the window. The card's background must stay open to an inline override, since
// the script tints it for a capture and clears the tint for the next job; an !important here would
// defeat that.
std::string_view markdownPageStyle() {
  static constexpr std::string_view style = R"CSS(
html, body { margin: 0; padding: 0; background: #ffffff; overflow: hidden; }
#vexmora-card { display: inline-block; box-sizing: border-box; min-width: 100px; max-width: 760px;
  padding: 20px 24px; color: #1d232b; background: #ffffff;
  font: 15px/1.55 "Noto Sans CJK SC", "Noto Sans", "DejaVu Sans", sans-serif; overflow-wrap: anywhere; }
#vexmora-card > :first-child { margin-top: 0; }
#vexmora-card > :last-child { margin-bottom: 0; }
h1, h2, h3, h4, h5, h6 { line-height: 1.3; margin: 0.6em 0 0.4em; }
h1 { font-size: 1.6em; } h2 { font-size: 1.35em; } h3 { font-size: 1.15em; }
p, ul, ol, pre, blockquote, table { margin: 0.5em 0; }
ul, ol { padding-left: 1.6em; }
li.task-list-item { list-style: none; margin-left: -1.3em; }
code { font-family: "DejaVu Sans Mono", monospace; font-size: 0.9em; background: #f0f2f5; border-radius: 4px; padding: 0 3px; }
pre { background: #f6f8fa; border-radius: 6px; padding: 10px 12px; white-space: pre-wrap; }
pre code { background: none; padding: 0; }
blockquote { border-left: 3px solid #d0d7de; padding-left: 10px; color: #57606a; }
table { border-collapse: collapse; } th, td { border: 1px solid #d0d7de; padding: 3px 8px; }
.vexmora-display-math { margin: 0.6em 0; text-align: center; }
.katex { font-size: 1.15em; }
)CSS";
  // The pre-wrap on pre is more than looks: the layout report skips a text node of blanks alone
  // unless its computed white-space begins with pre, so a value such as normal would drop those
  // nodes of a code block from the reported text. The script gives out the class names
  // task-list-item and vexmora-display-math, which have to match the rules above.
  return style;
}

// A message reads kind|token|a|b: with token 7, a card of 300 by 120 posts ready|7|300|120.
// Messages made before the channel is up wait in queued. Text travels as base64, whose alphabet
// has no bar that would split a field. Mode 1 shows highlighted code, 2 and 3 a formula, inline or
// displayed, and others Markdown. A layout record holds text offset, length, left, top, width and
// height, the last four in tenths of a pixel: a first character at 24, 20 sized 8.2 by 17 gives
// 0,1,240,200,82,170. Offsets count UTF-16 units, so a surrogate pair has length 2.
std::string_view markdownPageScript() {
  static constexpr std::string_view script = R"JS('use strict';
(function () {
  var body = document.body;
  var token = body.getAttribute('data-token');
  var mode = parseInt(body.getAttribute('data-mode'), 10) || 0;
  var card = document.getElementById('vexmora-card');
  var bridge = null, queued = [];

  // Messages wait until the channel to the program is up.
  function post(kind, a, b) {
    var message = kind + '|' + token + '|' + a + '|' + b;
    if (bridge) bridge.post(message); else queued.push(message);
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.vexmora;
    queued.forEach(function (m) { bridge.post(m); });
    queued = [];
  });

  function utf8ToBase64(text) {
    var bytes = new TextEncoder().encode(text), binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }
  function base64ToUtf8(text) {
    var binary = atob(text), bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  }
  function math(tex, display) {
    return katex.renderToString(tex, { displayMode: display, throwOnError: false, output: 'html', trust: false });
  }
  function escapeHtml(text) {
    return text.replace(/[&<>"']/g, function (c) {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c];
    });
  }

  // $…$ inline and $$…$$ block math: no plugin for either is packaged.
  function mathInline(state, silent) {
    var src = state.src, start = state.pos;
    if (src.charCodeAt(start) !== 0x24) return false;
    var double = src.charCodeAt(start + 1) === 0x24;
    var open = double ? 2 : 1, end = start + open;
    if (!double && (end >= src.length || /\s/.test(src[end]))) return false;
    while ((end = src.indexOf(double ? '$$' : '$', end)) !== -1) {
      if (src.charCodeAt(end - 1) !== 0x5C) break;
      end += 1;
    }
    if (end === -1 || end === start + open) return false;
    var body = src.slice(start + open, end);
    if (!double && (/\s$/.test(body) || /^\d/.test(src.slice(end + 1)))) return false;
    if (!silent) {
      var token = state.push('vexmora_math', 'span', 0);
      token.content = body;
      token.meta = { display: double };
    }
    state.pos = end + open;
    return true;
  }
  function mathBlock(state, startLine, endLine, silent) {
    var pos = state.bMarks[startLine] + state.tShift[startLine], max = state.eMarks[startLine];
    if (state.src.slice(pos, pos + 2) !== '$$') return false;
    var first = state.src.slice(pos + 2, max), content = '', line = startLine, closed = false;
    if (first.trim().length >= 2 && first.trim().slice(-2) === '$$') {
      content = first.trim().slice(0, -2);
      closed = true;
    } else {
      content = first;
      while (!closed && ++line < endLine) {
        var text = state.src.slice(state.bMarks[line] + state.tShift[line], state.eMarks[line]);
        var at = text.indexOf('$$');
        if (at !== -1) { content += '\n' + text.slice(0, at); closed = true; }
        else content += '\n' + text;
      }
    }
    if (!closed) return false;
    if (silent) return true;
    var token = state.push('vexmora_math', 'div', 0);
    token.block = true;
    token.content = content;
    token.meta = { display: true };
    state.line = line + 1;
    return true;
  }
  // "- [ ]" and "- [x]" list items become ticked or empty boxes.
  function taskLists(state) {
    var tokens = state.tokens;
    for (var i = 2; i < tokens.length; ++i) {
      if (tokens[i].type !== 'inline' || tokens[i - 1].type !== 'paragraph_open' || tokens[i - 2].type !== 'list_item_open') continue;
      var m = /^\[([ xX])\]\s/.exec(tokens[i].content);
      if (!m || !tokens[i].children.length || tokens[i].children[0].type !== 'text') continue;
      tokens[i].children[0].content = tokens[i].children[0].content.replace(/^\[[ xX]\]\s/, (m[1] === ' ' ? '\u2610 ' : '\u2611 '));
      tokens[i - 2].attrJoin('class', 'task-list-item');
    }
  }
  // Guessing among every language takes long; these cover what people copy.
  hljs.configure({ languages: ['cpp', 'c', 'cs', 'java', 'kotlin', 'swift', 'objectivec', 'go', 'rust', 'python',
    'ruby', 'php', 'perl', 'javascript', 'typescript', 'json', 'xml', 'css', 'scss', 'sql', 'bash', 'shell',
    'powershell', 'cmake', 'makefile', 'yaml', 'ini', 'lua', 'r', 'matlab', 'scala', 'haskell', 'dart', 'diff',
    'dockerfile', 'nginx', 'plaintext'] });
  function highlight(code, language) {
    try {
      if (language && hljs.getLanguage(language)) return hljs.highlight(language, code, true).value;
      return hljs.highlightAuto(code).value;
    } catch (e) { return escapeHtml(code); }
  }

  function typeset(source) {
    if (mode === 2 || mode === 3) return math(source, mode === 3) ;
    if (mode === 1) return '<pre><code class="hljs">' + highlight(source, '') + '</code></pre>';
    // Raw HTML stays text, and the result is sanitised once more before it is shown.
    var md = window.markdownit({ html: false, linkify: false, typographer: false, highlight: function (code, lang) {
      return '<pre><code class="hljs">' + highlight(code, lang) + '</code></pre>';
    } });
    md.inline.ruler.after('escape', 'vexmora_math', mathInline);
    md.block.ruler.before('fence', 'vexmora_math', mathBlock, { alt: ['paragraph', 'reference', 'blockquote', 'list'] });
    md.core.ruler.push('vexmora_tasks', taskLists);
    md.renderer.rules.vexmora_math = function (tokens, idx) {
      var html = math(tokens[idx].content, tokens[idx].meta.display);
      return tokens[idx].block ? '<div class="vexmora-display-math">' + html + '</div>' : html;
    };
    return md.render(source);
  }

  function isBlock(element) {
    var display = getComputedStyle(element).display;
    return display !== 'inline' && display !== 'inline-block' && display !== 'contents';
  }
  function blockOf(node) {
    var element = node.parentElement;
    while (element && element !== card && !isBlock(element)) element = element.parentElement;
    return element;
  }
  // The text as shown, one record per character that has a box on the page.
  function reportLayout() {
    var walker = document.createTreeWalker(card, NodeFilter.SHOW_TEXT, null);
    var text = '', records = [], lastBlock = null, range = document.createRange();
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var data = node.data;
      if (!data.length || /^\s*$/.test(data) && getComputedStyle(node.parentElement).whiteSpace.indexOf('pre') !== 0) continue;
      var block = blockOf(node);
      if (lastBlock && block !== lastBlock && text.length && text[text.length - 1] !== '\n') text += '\n';
      lastBlock = block;
      for (var i = 0; i < data.length && text.length < 4000; ) {
        var length = (data.charCodeAt(i) >= 0xD800 && data.charCodeAt(i) <= 0xDBFF && i + 1 < data.length) ? 2 : 1;
        if (text.length + length > 4000) break;
        range.setStart(node, i);
        range.setEnd(node, i + length);
        var rects = range.getClientRects();
        for (var r = 0; r < rects.length; ++r) {
          var box = rects[r];
          if (box.width <= 0 || box.height <= 0) continue;
          records.push([text.length, length, Math.round((box.left + window.scrollX) * 10), Math.round((box.top + window.scrollY) * 10),
                        Math.max(1, Math.round(box.width * 10)), Math.max(1, Math.round(box.height * 10))].join(','));
          break;
        }
        text += data.substr(i, length);
        i += length;
        if (records.length >= 4000) break;
      }
      if (text.length >= 4000 || records.length >= 4000) break;
    }
    if (text.length && records.length) post('layout', utf8ToBase64(text), records.join(';'));
  }

  window.vexmoraCapturePage = function (page, offset) {
    window.scrollTo(0, offset);
    // The program knows a picture of the finished page by this colour: it is
    // painted only now, after the page is laid out.
    card.style.backgroundColor = (parseInt(token, 10) % 2) ? '#fffffe' : '#fffffd';
    // Two frames, so the page is painted as it now stands before it is photographed.
    requestAnimationFrame(function () { requestAnimationFrame(function () { post('scrolled', page, 0); }); });
  };

  function run(source) {
    try {
      card.innerHTML = DOMPurify.sanitize(typeset(source), { USE_PROFILES: { html: true, svg: true, mathMl: true } });
      var fonts = document.fonts ? document.fonts.ready : Promise.resolve();
      var job = token;
      fonts.then(function () {
        if (job !== token) return;
        var box = card.getBoundingClientRect();
        var width = Math.min(2048, Math.max(100, Math.ceil(box.width)));
        var height = Math.max(1, Math.ceil(box.height));
        reportLayout();
        post('ready', width, height);
      });
    } catch (e) {
      post('error', utf8ToBase64(String(e && e.message || e)), 0);
    }
  }
  // A later job reuses the loaded page: its scripts need not load again.
  window.vexmoraRender = function (jobToken, renderMode, sourceBase64) {
    token = String(jobToken);
    mode = renderMode;
    card.style.backgroundColor = '';
    card.innerHTML = '';
    window.scrollTo(0, 0);
    run(base64ToUtf8(sourceBase64));
  };
  function first() {
    try {
      run(base64ToUtf8(body.getAttribute('data-source')));
    } catch (e) {
      post('error', utf8ToBase64(String(e && e.message || e)), 0);
    }
  }
  if (document.readyState === 'complete') first(); else window.addEventListener('load', first);
})();
)JS";
  // Inline math leaves prices alone: in "$5 and $6" the part between the signs ends in a space, so
  // no formula is made. A digit right after the closing sign also refuses it, and a sign after a
  // backslash is skipped. Sanitising must stay between typesetting and innerHTML, as nothing later
  // filters the markup. Layout is posted before ready. The token is compared again once the fonts
  // are ready, so a job replaced meanwhile reports nothing. Captures are tinted by parity, #fffffe
  // for token 7 and #fffffd for token 8, so pictures of neighbouring jobs differ.
  return script;
}

}  // namespace vex::pins::markdown
