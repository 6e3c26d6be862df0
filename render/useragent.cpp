/*
 * Supplies the engine's built-in CSS as one raw string literal. The returned pointer therefore
 * refers to static storage and stays valid without copying or freeing. The rules give each listed
 * element its display type and hide elements that never render. They also scale headings and
 * nested list markers, map table parts to table display roles, and draw form controls through the
 * qlctl- classes. Conflicts are settled by the normal cascade of later rules and more specific
 * selectors, so the order of lines inside the string carries meaning.
 */
#include "render/useragent.h"

namespace ql::render {

// The engine ships no style sheet of its own: every element's display, margins and fonts come
// from here. Rules follow the common rendering of HTML 4 and HTML5 pages; the legacy attributes
// are turned into inline styles by the markup pass, so only their fixed forms appear here.
// The boxes drawn for form controls take their look from the "qlctl-" classes; the page's rules
// on "input" reach them too, but a check box or radio button keeps its drawn look (padding,
// border, background are important here), as browsers draw them: only size and margins follow.
const char* userAgentStyleSheet()
{
    // Order and specificity matter inside this text. li and summary are first made blocks, then
    // made list items by later rules of equal weight, so moving those lines up would leave them
    // plain blocks. option is hidden, and the attribute and child-combinator rules after it
    // outrank that to show the selected or first option inline. Code inside pre is reset to 1em so
    // sizes do not compound; without it such text would be 0.8125 × 0.8125 ≈ 0.66em. details[open]
    // outranks the closed-details rule through its attribute selector.
    return R"css(
html { display: block; }
head, script, style, title, meta, link, base, noscript, template, param, area, map, datalist,
noembed, noframes, [hidden], input[type="hidden"], bgsound, frameset, frame { display: none; }
body { display: block; margin: 8px; }
address, blockquote, center, dialog, div, figure, figcaption, footer, form, header, hr, legend,
listing, main, p, plaintext, pre, xmp, search, article, aside, nav, section, hgroup, details,
summary, fieldset, optgroup, dir, dd, dl, dt, menu, ol, ul, li { display: block; }
li { display: list-item; }
summary { display: list-item; }
p, dl, multicol { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin: 1em 40px; }
address { font-style: italic; }
center { text-align: center; }
dd { margin-left: 40px; }
dir, menu, ol, ul { padding-left: 40px; margin-top: 1em; margin-bottom: 1em; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul, ul ol, ol ol, ul dl, ol dl, dl ul, dl ol, dl dl, dd ul, dd ol { margin-top: 0; margin-bottom: 0; }
ul ul, ol ul { list-style-type: circle; }
ul ul ul, ul ol ul, ol ul ul, ol ol ul { list-style-type: square; }
h1 { display: block; font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { display: block; font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { display: block; font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { display: block; font-size: 1em; margin: 1.33em 0; font-weight: bold; }
h5 { display: block; font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { display: block; font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
pre, xmp, plaintext, listing { white-space: pre; margin-top: 1em; margin-bottom: 1em; }
pre, code, kbd, samp, tt, xmp, plaintext, listing { font-family: monospace; }
pre, xmp, plaintext, listing, code, kbd, samp, tt { font-size: 0.8125em; }
pre code, pre kbd, pre samp, pre tt { font-size: 1em; }
b, strong { font-weight: bold; }
i, cite, em, var, dfn { font-style: italic; }
big { font-size: 1.2em; }
small { font-size: 0.833em; }
sub { vertical-align: sub; font-size: 0.833em; }
sup { vertical-align: super; font-size: 0.833em; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
abbr[title], acronym[title] { text-decoration: underline; }
mark { background-color: yellow; color: black; }
nobr { white-space: nowrap; }
wbr { display: inline; }
br { display: inline-text; }
a:link, a:visited { text-decoration: underline; cursor: pointer; }
area { cursor: pointer; }
hr { display: block; height: 0; margin: 0.5em auto; border-style: inset; border-width: 1px;
     border-color: #a0a0a0; color: #a0a0a0; overflow: hidden; }
img { display: inline-block; }
table { display: table; border-spacing: 2px; border-collapse: separate; box-sizing: border-box; text-indent: 0; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
col { display: table-column; }
colgroup { display: table-column-group; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; text-align: inherit; }
th { font-weight: bold; text-align: center; }
table > tr { vertical-align: middle; }
fieldset { margin: 0 2px; padding: 0.35em 0.75em 0.625em; border: 2px groove #c0c0c0; }
legend { padding: 0 2px; }
textarea { display: inline-block; white-space: pre; font-family: monospace; border: 1px solid #767676;
           padding: 2px; background-color: white; color: black; }
select { display: inline-block; border: 1px solid #767676; padding: 1px 4px; background-color: #f0f0f0; }
option { display: none; }
option[selected] { display: inline; }
select > option:first-child { display: inline; }
button, .qlctl-button { display: inline-block; border: 1px solid #767676; border-radius: 3px; padding: 1px 6px;
           background-color: #efefef; color: black; font-family: sans-serif; font-size: 13.33px; font-weight: normal;
           font-style: normal; line-height: normal; white-space: nowrap; text-align: center; text-indent: 0;
           text-decoration: none; box-sizing: border-box; }
.qlctl-select, .qlctl-list { box-sizing: border-box; }
.qlctl-field, .qlctl-select, .qlctl-list, .qlctl-textarea { display: inline-block; border: 1px solid #767676;
           border-radius: 2px; background-color: white; color: black; font-family: sans-serif; font-size: 13.33px;
           font-weight: normal; font-style: normal; line-height: normal; white-space: nowrap; text-align: left;
           text-indent: 0; text-decoration: none; overflow: hidden; }
.qlctl-field { padding: 1px 2px; }
.qlctl-placeholder { color: #757575; }
.qlctl-select { padding: 1px 4px; }
.qlctl-line { display: inline-block; overflow: hidden; white-space: nowrap; }
.qlctl-arrow { display: inline-block; width: 0; height: 0; margin: 0 0 1px 6px; vertical-align: middle;
           border-top: 5px solid #333333; border-left: 4px solid transparent; border-right: 4px solid transparent; }
.qlctl-rows { display: block; overflow: hidden; }
.qlctl-option { display: block; padding: 0 2px; line-height: 1.2em; height: 1.2em; overflow: hidden; }
.qlctl-selected { background-color: #cecece; }
.qlctl-textarea { padding: 2px; font-family: monospace; }
.qlctl-text { display: block; overflow: hidden; white-space: pre; line-height: 1.2em; }
.qlctl-check, .qlctl-radio { display: inline-block; box-sizing: border-box; width: 13px; height: 13px;
           margin: 3px 3px 0 4px; }
.qlctl-check, .qlctl-radio { padding: 0 !important; border: 1px solid #767676 !important; background: white !important; }
.qlctl-check { border-radius: 2px !important; }
.qlctl-radio { border-radius: 7px !important; }
.qlctl-check.qlctl-checked { background-color: #0075ff !important; border-color: #0075ff !important; }
.qlctl-radio.qlctl-checked { border-color: #0075ff !important; }
.qlctl-check.qlctl-disabled, .qlctl-radio.qlctl-disabled { border-color: #c4c4c4 !important; }
button[disabled], .qlctl-disabled { color: #6d6d6d; border-color: #c4c4c4; }
.qlctl-field.qlctl-disabled, .qlctl-select.qlctl-disabled, .qlctl-textarea.qlctl-disabled { background-color: #fafafa; }
.qlctl-dot { display: block; width: 7px; height: 7px; margin: 2px; border-radius: 4px; background-color: #0075ff; }
iframe { display: inline-block; border: 2px inset #c0c0c0; width: 300px; height: 150px; }
object, embed, applet, video, audio, canvas { display: inline-block; }
ruby { display: inline; }
rt { font-size: 50%; }
q:before { content: "\201C"; }
q:after { content: "\201D"; }
marquee { display: inline-block; }
blink { text-decoration: none; }
details > *:not(summary) { display: none; }
details[open] > *:not(summary) { display: block; }
)css";
}

} // namespace ql::render
