// Style sheet rewrites for what the layout engine reads wrongly or not at all.
//
// The engine computes `ex` (and `ch`) lengths as zero, ignores `font-size: smaller` and
// `larger`, and does not know `position: sticky`.
// Every style sheet, <style> element and style attribute passes through here before the engine
// parses it, so that such declarations keep roughly the size and place a browser gives them.
// Rewrites leave strings, url(...) and comments alone; the result is never longer than a small
// constant times the input.
#pragma once

#include <QString>

namespace ql::render {

// A whole style sheet (rules, @media blocks, @import lines).
QString adaptStyleSheet(const QString& css);

// The declarations of one style attribute ("padding: 1ex; color: red").
QString adaptDeclarations(const QString& declarations);

} // namespace ql::render
