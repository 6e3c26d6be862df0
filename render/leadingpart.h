// The leading part of a big document: the markup that the view shows first, while the whole page
// is made. It should fill the screen at the least cost, so the parts of the body that the page's
// styles hide (menus for narrow screens and the like, often tens of kilobytes at the very start)
// are left out of it.
//
// Finding them takes two steps: outline() writes a small document of the head and the first
// levels of the body's elements, each marked with its place in the source; the caller makes a
// page of that (its styles are the whole page's) and asks which marked elements are not
// displayed; leadingPart() then cuts the body after so many characters, leaving those out.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace ql::render {

// An element of the source markup: [start, end) covers its start tag to its end tag (or to where
// the end of an enclosing element closes it).
struct SourceRange {
    qsizetype start = 0;
    qsizetype end = 0;
};

// The attribute that marks each element of an outline with its index in Outline::elements.
inline constexpr const char* kOutlineAttribute = "data-qloutline";

struct OutlineElement {
    qsizetype start = 0;       // its start tag
    qsizetype end = -1;        // past its end tag (-1: it ends past the scan)
    qsizetype contentEnd = -1; // where its content ends: its end tag, or where it is closed
    int depth = 1;             // 1 for the body's children
};

struct Outline {
    QString markup;                        // empty when the document has no <body>
    std::vector<OutlineElement> elements;  // by the index the markup's attribute carries
};

// The head of `html` as it stands, then the body's elements down to `depth` levels (the body's
// children are level 1) without their text, at most `maxElements` of them, taken from at most
// `scanChars` characters after the body's start tag.
Outline outline(const QString& html, int depth, int maxElements, qsizetype scanChars);

// Where a leading part may start instead of the body's start: at the element an anchor names,
// inside the elements open there.
struct PartStart {
    qsizetype position = 0; // the element's start tag
    QString openTags;       // the start tags of the elements that enclose it, outermost first
};

// The start of the element that `anchor` names (its id, or the name of an <a>) in the body of
// `html`, or std::nullopt when there is none.
std::optional<PartStart> anchorStart(const QString& html, const QString& anchor);

struct LeadingPart {
    QString markup;          // the document up to the cut, without the hidden ranges
    qsizetype consumed = 0;  // where the cut is in the source
};

// The markup up to `bodyChars` characters of the body after its start tag, leaving out the
// `hidden` ranges (sorted, not overlapping; their characters do not count), cut before a tag.
// A document no longer than that comes back whole (consumed == html.size()). With `start`, the
// body's content begins there instead, inside its open elements. With the document's `outline`,
// the elements open at the cut are closed, each followed by what comes after it in its parent
// when that is under a quarter of the document (side bars and footers a page places from its
// end), up to `trailingChars` characters of such parts in all.
LeadingPart leadingPart(const QString& html, qsizetype bodyChars, const std::vector<SourceRange>& hidden = {},
                        const std::optional<PartStart>& start = std::nullopt, const Outline* outline = nullptr,
                        qsizetype trailingChars = 0);

} // namespace ql::render
