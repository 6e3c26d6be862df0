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

namespace ql::render {

// A whole style sheet (rules, @media blocks, @import lines).
QString adaptStyleSheet(const QString& css);

// The declarations of one style attribute ("padding: 1ex; color: red").
QString adaptDeclarations(const QString& declarations);

// The class names and ids a document's elements carry, in lower case, to leave out of its
// style sheets the rules that cannot apply to it. `known` is false when some value could not be
// read with certainty (an entity in a class or id): then nothing may be left out.
struct DocumentNames {
    QSet<QString> classes;
    QSet<QString> ids;
    QStringList classPrefixes; // classes starting so may be carried by elements made for the page
    bool known = false;
};

// Collects the class and id attribute values of `html` (markup as written). A cheap scan of the
// text: it may also collect names that are no element's (in scripts or comments), never fewer.
DocumentNames collectDocumentNames(const QString& html);

// `css` (an adapted sheet: no comments) without the selectors whose last compound names a class
// or an id that `names` does not hold: such a selector matches no element of the document.
// Rules left with no selector are dropped; @media blocks are pruned inside; other @-rules,
// strings and selectors not read with certainty are kept. Returns `css` unchanged when its
// blocks are not plainly nested or `names` is not known.
QString pruneStyleSheet(const QString& css, const DocumentNames& names);

} // namespace ql::render
