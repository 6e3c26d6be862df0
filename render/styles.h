// Style sheet rewrites for what the layout engine reads wrongly or not at all.
//
// The engine computes `ex` (and `ch`) lengths as zero, ignores `font-size: smaller` and
// `larger`, and does not know `position: sticky`.
// Every style sheet, <style> element and style attribute passes through here before the engine
// parses it, so that such declarations keep roughly the size and place a browser gives them.
// Rewrites leave strings, url(...) and comments alone; the result is never longer than a small
// constant times the input.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace ql::render {

// A whole style sheet (rules, @media blocks, @import lines).
QString adaptStyleSheet(const QString& css);

// The declarations of one style attribute ("padding: 1ex; color: red").
QString adaptDeclarations(const QString& declarations);

// The class names, ids and tag names a document's elements carry, in lower case, to leave out
// of its style sheets the rules that cannot apply to it. `known` is false when some class or id
// could not be read with certainty (an entity in a class or id): then no rule may be left out
// for a class or id. `tagsKnown` is true when `tags` holds every element name the document can
// have, those the HTML parser adds on its own included.
struct DocumentNames {
    QSet<QString> classes;
    QSet<QString> ids;
    QSet<QString> tags;
    QStringList classPrefixes; // classes starting so may be carried by elements made for the page
    bool known = false;
    bool tagsKnown = false;
};

// Collects the class and id attribute values and the tag names of `html` (markup as written),
// with the elements the HTML parser inserts by itself (html, head, body, tbody, tr, colgroup,
// and those that stand for legacy tags). A cheap scan of the text: it may also collect names
// that are no element's (in scripts or comments), never fewer.
DocumentNames collectDocumentNames(const QString& html);

// `css` (an adapted sheet: no comments) without the selectors one of whose compounds names a
// class, an id or a tag name that `names` does not hold: such a selector matches no element of
// the document (every compound must match an element: the subject or one of its relatives).
// Rules left with no selector are dropped; @media blocks are pruned inside; other @-rules,
// strings and selectors not read with certainty are kept. Returns `css` unchanged when its
// blocks are not plainly nested or nothing of `names` is known.
QString pruneStyleSheet(const QString& css, const DocumentNames& names);

// Adds to `widths` the viewport widths in pixels at which the `@media` rules of `text` (a style
// sheet, or a document with <style> elements and media attributes) start or stop applying: a page
// laid out at one width and then at another across one of them has its styles computed again.
// Lengths in em count 16 pixels. A cheap scan: a prelude in a comment or text counts too.
void collectMediaWidths(QStringView text, std::vector<int>& widths);

} // namespace ql::render
