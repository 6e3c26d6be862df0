// The markup pass that runs before the layout engine parses a page.
//
// The engine recurses once per nesting level while it builds, styles and lays out a page, and
// it lays out nested tables several times per level; a hostile or broken page could overflow
// the stack or run for minutes. This pass bounds the page first, as browsers do: nesting depth,
// table nesting, element count, text size and numeric attribute values. It also turns the
// legacy presentational attributes (bgcolor, cellpadding, font face, img hspace, ...) into
// inline styles the engine understands, and takes inline <svg> pictures out of the page so
// that they are drawn as pictures.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "render/styles.h"

namespace ql::render {

inline constexpr int kMaxNestingDepth = 128;   // open elements; deeper start tags are dropped
inline constexpr int kMaxTableNesting = 7;     // tables inside tables
inline constexpr int kMaxListNesting = 24;     // lists inside lists
inline constexpr int kMaxElements = 250000;    // start tags; the page is cut after that
inline constexpr qsizetype kMaxMarkupChars = 6 * 1024 * 1024; // page text; cut after that
inline constexpr int kMaxAttributeNumber = 10000; // pixel and count attributes are clamped
inline constexpr qsizetype kMaxWordChars = 65536; // longer runs without a blank get one

// Private name prefix of the pictures taken out of inline <svg> elements.
inline constexpr const char* kInlineSvgPrefix = "qlsvg:";

struct PreparedMarkup {
    QByteArray utf8;                   // the bounded page, UTF-8, for the engine
    QHash<QString, QByteArray> svgs;   // inline pictures by private name ("qlsvg:3")
    bool truncated = false;            // the page was cut at a limit
    int droppedTags = 0;               // start tags dropped for depth
    DocumentNames names;               // the class names and ids in the page, for its sheets
};

// Elements that have no end tag (<br>, <img>, ...).
bool isVoidElement(const QString& name);
// Elements whose content is not markup but text up to their end tag (<script>, <style>, ...).
bool isRawTextElement(const QString& name);
// Block-level start tags that end an open paragraph.
bool closesParagraph(const QString& name);

// Bounds and rewrites `html` (a decoded page). Never fails; the result is well within the
// limits above whatever the input.
PreparedMarkup prepareMarkup(const QString& html);

} // namespace ql::render
