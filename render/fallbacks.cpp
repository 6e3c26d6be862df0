/*
 * Rewrites litehtml elements' style attributes so that flex, grid and multi-column layouts and
 * joined margins come out with floats, widths, margins and positions. It also reorders children
 * where right-hand flex items need it. apply walks the tree and queues every change through
 * addStyle, which keeps one Change per element whose style text grows with each call. commit
 * writes the queued attributes and has each element reread its styles. A first commit comes before
 * the float and margin passes because those read what the first pass set. undo restores every
 * original style and child order, reapply redoes them, and stretchRows later adjusts the laid-out
 * heights of the rows layoutRow recorded.
 */
#include "render/fallbacks.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include <html_tag.h>

namespace ql::render {

namespace {

using litehtml::element;

// Grid templates are cut to this many tracks, so a large repeat count cannot build an unbounded
// list.
constexpr int kMaxGridColumns = 24;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s)
{
    const auto a = s.find_first_not_of(" \t\r\n\f");
    if (a == std::string::npos)
        return std::string();
    const auto b = s.find_last_not_of(" \t\r\n\f");
    return s.substr(a, b - a + 1);
}

// Numbers are read and written without the C library, whose conversions follow the user's
// locale ("0,5" in some): CSS numbers always use a point.
// The number at the start of `s` ("0.5em" -> 0.5); `length` gets how many characters it took
// (0 when there is none).
double leadingNumber(const std::string& s, size_t* length = nullptr)
{
    const char* begin = s.c_str();
    const char* end = begin + s.size();
    // from_chars does not accept a leading '+', so it is skipped here, but `length` still counts
    // from the string's start: "+2px" gives 2 with length 2.
    const char* from = begin < end && *begin == '+' ? begin + 1 : begin;
    double value = 0;
    const auto result = std::from_chars(from, end, value);
    if (result.ec != std::errc()) {
        if (length)
            *length = 0;
        return 0;
    }
    if (length)
        *length = static_cast<size_t>(result.ptr - begin);
    return value;
}

// `value` with at most `decimals` places, no exponent ("12.5").
std::string formatNumber(double value, int decimals = 2)
{
    char buffer[64];
    // The number is written in fixed notation with `decimals` places, then trailing zeros and a
    // lone point are removed: 12.50 gives "12.5" and 3.000 gives "3". A failed conversion leaves
    // the text empty and returns "0".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text.empty() ? std::string("0") : text;
}

// The declared (not computed) value of `name` on `el`, lower case, "" when none.
std::string declared(const element::ptr& el, const char* name)
{
    // false and nullptr ask for the element's own value with no default, so an undeclared property
    // gives null and thus "".
    const char* v = el->get_style_property(name, false, nullptr);
    if (!v)
        return std::string();
    std::string s = lower(v);
    // Lower-casing happens first, so "!IMPORTANT" is cut as well, and comparisons such as ==
    // "flex" still match "flex !important".
    const auto bang = s.find("!important");
    if (bang != std::string::npos)
        s.erase(bang);
    return trim(s);
}

bool isTablePart(const element::ptr& el)
{
    const char* tag = el->get_tagName();
    if (!tag)
        return false;
    for (const char* t : {"table", "tr", "td", "th", "tbody", "thead", "tfoot", "caption", "colgroup", "col"})
        if (std::strcmp(tag, t) == 0)
            return true;
    return false;
}

// Splits a value at top-level blanks: "repeat(2, 1fr) [a] 10px" -> {"repeat(2, 1fr)", "[a]", "10px"}.
std::vector<std::string> tokens(const std::string& s)
{
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    // Brackets and parentheses raise the depth, so blanks inside "repeat(2, 1fr)" or "[a b]" stay
    // in the token. A closer at depth 0 is ignored, so the depth never goes negative.
    for (char c : s) {
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        if (depth == 0 && std::isspace(static_cast<unsigned char>(c))) {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

bool isLength(const std::string& s)
{
    // A length must start with a digit or point, so "-5px", "+5px" and "auto" are not lengths. A
    // unitless number counts only when it is zero: "0" is a length, "5" is not.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.'))
        return false;
    size_t used = 0;
    const double value = leadingNumber(s, &used);
    if (used == 0)
        return false;
    const std::string unit = s.substr(used);
    for (const char* u : {"px", "em", "rem", "%", "pt", "pc", "in", "cm", "mm", "vw", "vh"})
        if (unit == u)
            return true;
    return unit.empty() && value == 0;
}

// How much a flex item grows: flex-grow, or the first part of the flex shorthand.
double growth(const element::ptr& el)
{
    const std::string grow = declared(el, "flex-grow");
    if (!grow.empty())
        return std::max(0.0, leadingNumber(grow));
    const std::string flex = declared(el, "flex");
    if (flex.empty() || flex == "none" || flex == "initial" || flex == "0")
        return 0;
    if (flex == "auto")
        return 1;
    const std::vector<std::string> parts = tokens(flex);
    if (parts.empty())
        return 0;
    const std::string& first = parts.front();
    // A first part that is a length with a unit makes the item grow by 1, as does "0px". A plain
    // number is the grow factor: "flex: 2 1 0" gives 2.
    if (isLength(first) && first.find_first_not_of("0123456789.") != std::string::npos)
        return 1; // "flex: 200px" is "1 1 200px"
    return std::max(0.0, leadingNumber(first));
}

struct Track {
    enum Kind { Fixed, FitContent, Flexible } kind = Flexible;
    std::string size;  // Fixed: the width; FitContent: the limit
    double weight = 1; // Flexible: the share
};

// The column sizes of a grid template; `autoWidth` is set for repeat(auto-fill/auto-fit, ...).
std::vector<Track> parseColumns(const std::string& value, std::string& autoWidth)
{
    std::vector<Track> out;
    // Builds one track. fit-content(x) keeps x as its limit. minmax(a, b) is decided by b alone: a
    // length makes a fixed track, an fr value a weighted one. A bare fr value is a weight, a
    // length is fixed, and anything else, such as "auto", stays flexible with weight 1. So
    // "minmax(0, 200px)" is fixed at 200px and "minmax(100px, 2fr)" is flexible with weight 2.
    auto trackOf = [](const std::string& t) {
        Track track;
        if (t.rfind("fit-content(", 0) == 0) {
            track.kind = Track::FitContent;
            // Drops the 12 characters of "fit-content(" and the closing ")".
            track.size = trim(t.substr(12, t.size() - 13));
        } else if (t.rfind("minmax(", 0) == 0) {
            const std::string inner = t.substr(7, t.size() - 8);
            const auto comma = inner.find(',');
            const std::string max = comma == std::string::npos ? inner : trim(inner.substr(comma + 1));
            if (isLength(max) && max.find("fr") == std::string::npos) {
                track.kind = Track::Fixed;
                track.size = max;
            } else if (max.size() > 2 && max.compare(max.size() - 2, 2, "fr") == 0) {
                track.weight = leadingNumber(max);
            }
        } else if (t.size() > 2 && t.compare(t.size() - 2, 2, "fr") == 0) {
            track.weight = leadingNumber(t);
        } else if (isLength(t)) {
            track.kind = Track::Fixed;
            track.size = t;
        }
        // A weight of zero or less, as from "0fr", becomes 1, so the sum of weights that
        // layoutGrid divides by is never zero.
        if (track.kind == Track::Flexible && track.weight <= 0)
            track.weight = 1;
        return track;
    };
    for (const std::string& t : tokens(value)) {
        if (t.empty() || t[0] == '[')
            continue; // line names
        if (t.rfind("repeat(", 0) == 0) {
            const std::string inner = t.substr(7, t.size() - 8);
            const auto comma = inner.find(',');
            if (comma == std::string::npos)
                continue;
            const std::string count = trim(inner.substr(0, comma));
            const std::vector<std::string> list = tokens(trim(inner.substr(comma + 1)));
            // Auto-fill and auto-fit give up the whole template for one width: the first track of
            // the repeat, or the minimum of its minmax, when that is a length. "repeat(auto-fill,
            // minmax(150px, 1fr))" sets autoWidth to "150px" and returns no tracks, whatever came
            // before it.
            if (count == "auto-fill" || count == "auto-fit") {
                if (!list.empty()) {
                    std::string first = list.front();
                    if (first.rfind("minmax(", 0) == 0) {
                        const std::string in = first.substr(7, first.size() - 8);
                        first = trim(in.substr(0, in.find(',')));
                    }
                    if (isLength(first))
                        autoWidth = first;
                }
                return {};
            }
            // The count is clamped to 0..kMaxGridColumns, and a non-numeric count gives 0.
            // "repeat(3, 1fr 2fr)" adds the pair three times over.
            const int n = std::clamp(std::atoi(count.c_str()), 0, kMaxGridColumns);
            for (int i = 0; i < n && static_cast<int>(out.size()) < kMaxGridColumns; ++i)
                for (const std::string& item : list)
                    if (!item.empty() && item[0] != '[')
                        out.push_back(trackOf(item));
            continue;
        }
        if (static_cast<int>(out.size()) < kMaxGridColumns)
            out.push_back(trackOf(t));
    }
    return out;
}

std::string percent(double value)
{
    return formatNumber(value, 3) + "%";
}

} // namespace

// The first call for an element creates its Change and remembers the style attribute as the page
// had it. Later calls append to the same text, so a later declaration of a property wins over an
// earlier one. Every call queues the index in dirty_ again, even if it is already queued; commit
// uses these repeats to skip rereads.
void LayoutFallbacks::addStyle(const element::ptr& el, const std::string& css)
{
    if (const auto it = changeIndex_.find(el.get()); it != changeIndex_.end()) {
        changes_[it->second].style += ";" + css;
        dirty_.push_back(it->second);
        return;
    }
    changeIndex_.emplace(el.get(), changes_.size());
    dirty_.push_back(changes_.size());
    Change c;
    c.element = el;
    const char* style = el->get_attr("style");
    c.hadStyle = style != nullptr;
    c.originalStyle = style ? style : "";
    // The ";" separates the added rules from an original style that lacks a final semicolon:
    // "color:red" becomes "color:red;float:left !important".
    c.style = c.originalStyle + ";" + css;
    changes_.push_back(std::move(c));
}

void LayoutFallbacks::undo()
{
    // undone_ makes a second undo, or a reapply without a preceding undo, do nothing.
    if (undone_)
        return;
    for (const Change& c : changes_)
        c.element->set_attr("style", c.originalStyle.c_str());
    // Orders are undone newest first: each removes the reordered children and appends the original
    // list again, so every container returns to the child list it had before its reordering.
    for (auto it = orders_.rbegin(); it != orders_.rend(); ++it) {
        for (const auto& child : it->changed)
            it->parent->removeChild(child);
        for (const auto& child : it->original)
            it->parent->appendChild(child);
    }
    undone_ = true;
}

void LayoutFallbacks::reapply()
{
    if (!undone_)
        return;
    for (const Change& c : changes_)
        c.element->set_attr("style", c.style.c_str());
    for (const Order& o : orders_) {
        for (const auto& child : o.original)
            o.parent->removeChild(child);
        for (const auto& child : o.changed)
            o.parent->appendChild(child);
    }
    undone_ = false;
}

void LayoutFallbacks::layoutRow(const element::ptr& container, const std::vector<element::ptr>& items, bool wrap,
                                bool reverse)
{
    // display:block is added only for inline items; other display values stay as declared.
    auto floatItem = [&](const element::ptr& item, const char* side) {
        std::string css = std::string("float:") + side + " !important";
        if (item->get_display() == litehtml::display_inline)
            css += ";display:block !important";
        addStyle(item, css);
    };
    const size_t n = items.size();
    // Wrapping and reversed rows become plain floats. Left floats wrap to the next line by
    // themselves, and right floats, placed from the right edge in document order, show the items
    // reversed. Grow factors play no part here.
    if (wrap || reverse) {
        for (const auto& item : items)
            floatItem(item, reverse ? "right" : "left");
        return;
    }
    std::vector<double> grow(n);
    size_t growers = 0;
    for (size_t i = 0; i < n; ++i) {
        grow[i] = growth(items[i]);
        if (grow[i] > 0)
            ++growers;
    }
    // Equal (or weighted) columns: every item grows and none has a width of its own.
    if (n >= 2 && growers == n
        && std::all_of(items.begin(), items.end(), [](const element::ptr& e) { return e->get_css_width().is_predefined(); })) {
        double total = 0;
        for (double g : grow)
            total += g;
        for (size_t i = 0; i < n; ++i) {
            floatItem(items[i], "left");
            // Widths are the grow shares of 100%: grow factors 1, 2, 1 give 25%, 50%, 25%.
            // border-box makes padding and border part of that width.
            addStyle(items[i], "box-sizing:border-box;width:" + percent(100.0 * grow[i] / total));
        }
        return;
    }
    // Where the items that sit on the right begin: after the item that grows, at an item pushed
    // right by an automatic left margin, or the last item of a row spread to both ends.
    size_t grower = n;
    // Only the first growing item is used; later growing items are floated like the rest.
    for (size_t i = 0; i < n && grower == n; ++i)
        if (grow[i] > 0)
            grower = i;
    size_t rightFrom = n;
    if (grower < n) {
        // Everything after the growing item goes right. Items A, B (grows), C, D give A floated
        // left, B filling the middle, and C and D floated right.
        rightFrom = grower + 1;
    } else {
        const std::string justify = declared(container, "justify-content");
        // The search starts at the second item, so an automatic left margin on the first item is
        // not looked at, and justify-content decides instead.
        for (size_t i = 1; i < n && rightFrom == n; ++i)
            if (declared(items[i], "margin-left") == "auto")
                rightFrom = i;
        if (rightFrom == n) {
            // flex-end puts every item on the right (rightFrom 0); space-between puts only the
            // last one there.
            if (justify == "flex-end" || justify == "end" || justify == "right")
                rightFrom = 0;
            else if (justify == "space-between" && n >= 2)
                rightFrom = n - 1;
        }
    }
    const std::string align = declared(container, "align-items");
    // Stretching rows are remembered for stretchRows. Only items whose own align-self also
    // stretches are kept, and only when at least two remain, since a single item's tallest height
    // is its own.
    if (align.empty() || align == "stretch" || align == "normal") {
        Row row{container, {}};
        for (const auto& item : items) {
            const std::string self = declared(item, "align-self");
            if (self.empty() || self == "auto" || self == "stretch" || self == "normal")
                row.items.push_back(item);
        }
        if (row.items.size() >= 2)
            rows_.push_back(std::move(row));
    }
    for (size_t i = 0; i < n; ++i) {
        if (i == grower) {
            // The growing item is not floated. It stays a block in the flow, and with the right
            // floats moved before it in the child order below, it takes the room left between the
            // floats.
            std::string css = "float:none !important";
            if (items[i]->get_overflow() == litehtml::overflow_visible)
                css += ";overflow:hidden !important"; // a block beside floats fills the room between them
            if (items[i]->get_display() != litehtml::display_block)
                css += ";display:block !important";
            addStyle(items[i], css);
        } else {
            floatItem(items[i], i < rightFrom ? "left" : "right");
        }
    }
    // Right floats are placed in document order from the right edge: the right-hand items go
    // before the growing item, last first, so that they keep their order on the screen.
    if (rightFrom < n && (grower < n || n - rightFrom > 1)) {
        // Reordering is skipped when there is no growing item and only one item is on the right:
        // that item is already last.
        Order order;
        order.parent = container;
        // The container's full child list is taken, text and hidden children included, so they
        // keep their places relative to the left items.
        const int count = static_cast<int>(container->get_children_count());
        for (int i = 0; i < count; ++i)
            order.original.push_back(container->get_child(i));
        std::vector<element::ptr> right(items.begin() + static_cast<std::ptrdiff_t>(rightFrom), items.end());
        const element::ptr anchor = grower < n ? items[grower] : right.front();
        for (const auto& child : order.original) {
            if (std::find(right.begin(), right.end(), child) != right.end())
                continue;
            // The right items go just before the growing item, last first: children A, B (grows),
            // C, D with C and D on the right become A, D, C, B.
            if (child == anchor)
                order.changed.insert(order.changed.end(), right.rbegin(), right.rend());
            order.changed.push_back(child);
        }
        // Without a growing item the anchor is itself a right item, which the loop skips, so the
        // right items go to the end, last first. A, B, C, D with B, C, D on the right becomes A,
        // D, C, B.
        if (grower == n)
            order.changed.insert(order.changed.end(), right.rbegin(), right.rend());
        // The children are replaced wholesale. The Order keeps both lists, so undo and reapply can
        // swap between them.
        for (const auto& child : order.original)
            container->removeChild(child);
        for (const auto& child : order.changed)
            container->appendChild(child);
        orders_.push_back(std::move(order));
    }
}

void LayoutFallbacks::layoutGrid(const std::vector<element::ptr>& items,
                                 const std::string& columns)
{
    std::string autoWidth;
    const std::vector<Track> tracks = parseColumns(columns, autoWidth);
    auto blockOf = [](const element::ptr& item) {
        return item->get_display() == litehtml::display_inline ? std::string(";display:block !important") : std::string();
    };
    // Every item becomes a left float of the minimum width, so as many fit per line as the
    // container's width allows.
    if (!autoWidth.empty()) {
        for (const auto& item : items)
            addStyle(item, "float:left !important;box-sizing:border-box;width:" + autoWidth + blockOf(item));
        return;
    }
    // With fewer than two tracks there are no columns to imitate; inline items are only made
    // blocks, so that each takes its own line.
    if (tracks.size() < 2) {
        for (const auto& item : items)
            if (item->get_display() == litehtml::display_inline)
                addStyle(item, "display:block !important");
        return;
    }
    const size_t n = tracks.size();
    size_t flexible = 0;
    double weights = 0;
    for (const Track& t : tracks)
        if (t.kind == Track::Flexible) {
            ++flexible;
            weights += t.weight;
        }
    // When the only flexible track is the last one, its items stay unfloated with overflow hidden
    // and take whatever the fixed columns leave, instead of a percentage.
    const bool lastFills = flexible == 1 && tracks.back().kind == Track::Flexible;
    size_t column = 0;
    for (const auto& item : items) {
        const std::string span = declared(item, "grid-column");
        // An item spanning the whole row clears the floats, stands alone and restarts the column
        // count. This covers an end line of -1, or a span of at least the track count, as "span 3"
        // with three tracks.
        const bool wholeRow = span.find("-1") != std::string::npos
            || (span.rfind("span", 0) == 0 && std::atoi(span.c_str() + 4) >= static_cast<int>(n));
        if (wholeRow) {
            addStyle(item, "float:none !important;clear:both" + blockOf(item));
            column = 0;
            continue;
        }
        const Track& t = tracks[column];
        // An item in the first column clears the left floats, so a new row starts below the
        // previous row's items.
        std::string css = column == 0 ? "clear:left;" : "";
        if (t.kind == Track::Fixed) {
            css += "float:left !important;width:" + t.size;
        } else if (t.kind == Track::FitContent) {
            css += "float:left !important;max-width:" + t.size;
        } else if (lastFills) {
            css += "float:none !important";
            if (item->get_overflow() == litehtml::overflow_visible)
                css += ";overflow:hidden !important";
        } else {
            // Flexible tracks share flexible/n of the width by weight. With tracks 200px, 1fr,
            // 3fr: 1fr items get 100 × 1/4 × 2/3, written "16.667%", and 3fr items get "50%".
            const double share = 100.0 * t.weight / weights * static_cast<double>(flexible) / static_cast<double>(n);
            css += "float:left !important;box-sizing:border-box;width:" + percent(share);
        }
        addStyle(item, css + blockOf(item));
        column = (column + 1) % n;
    }
}

void LayoutFallbacks::apply(const element::ptr& root)
{
    // Every list is reset, so changes, rows and orders describe only this run. containers_ counts
    // the flex and grid containers found.
    changes_.clear();
    changeIndex_.clear();
    dirty_.clear();
    rows_.clear();
    orders_.clear();
    undone_ = false;
    containers_ = 0;
    if (!root)
        return;
    // Children are pushed last to first, so they pop in document order: a depth-first walk that
    // handles each parent before its children.
    std::vector<element::ptr> stack{root};
    while (!stack.empty()) {
        const element::ptr el = stack.back();
        stack.pop_back();
        const int count = static_cast<int>(el->get_children_count());
        for (int i = count; i-- > 0;)
            stack.push_back(el->get_child(i));
        // Text, non-tag and hidden elements get no fallbacks. Their children were already pushed,
        // so a hidden element's descendants are still visited.
        if (!dynamic_cast<litehtml::html_tag*>(el.get()) || el->get_display() == litehtml::display_none)
            continue;
        hideStylelessBorders(el);
        const std::string display = declared(el, "display");
        if (display.empty() || display == "block")
            multiColumnList(el);
        const bool flex = display == "flex" || display == "inline-flex";
        const bool grid = display == "grid" || display == "inline-grid";
        if ((!flex && !grid) || isTablePart(el))
            continue;
        ++containers_;
        std::vector<element::ptr> items;
        // Items are the visible tag children in the flow. Absolutely and fixed placed children and
        // bare text are left out.
        for (int i = 0; i < count; ++i) {
            const element::ptr child = el->get_child(i);
            if (!dynamic_cast<litehtml::html_tag*>(child.get()) || child->get_display() == litehtml::display_none)
                continue;
            const auto position = child->get_element_position();
            if (position == litehtml::element_position_absolute || position == litehtml::element_position_fixed)
                continue;
            items.push_back(child);
        }
        const bool inlineBox = display == "inline-flex" || display == "inline-grid";
        std::string direction = declared(el, "flex-direction");
        std::string wrap = declared(el, "flex-wrap");
        // flex-flow overrides the longhands. A part starting with row or column sets the
        // direction, any other part the wrap: "column wrap" gives column and wrap.
        for (const std::string& part : tokens(declared(el, "flex-flow"))) {
            if (part.rfind("row", 0) == 0 || part.rfind("column", 0) == 0)
                direction = part;
            else
                wrap = part;
        }
        const bool column = flex && direction.rfind("column", 0) == 0;
        // The container becomes a block, or an inline-block for inline-flex and inline-grid, so
        // its items can float inside it.
        std::string css = inlineBox ? "display:inline-block !important" : "display:block !important";
        // A box that does not already hold its floats gets to, so that its height and
        // background cover the items.
        const bool holdsFloats = inlineBox || el->get_float() != litehtml::float_none
            || el->get_element_position() == litehtml::element_position_absolute
            || el->get_element_position() == litehtml::element_position_fixed || el->get_overflow() != litehtml::overflow_visible;
        if (!column && !holdsFloats && !items.empty())
            css += ";overflow:hidden !important";
        addStyle(el, css);
        if (column) {
            // A column flex stacks its items the way blocks already stack, so only inline and
            // inline-block items are made blocks.
            for (const auto& item : items)
                if (item->get_display() == litehtml::display_inline || item->get_display() == litehtml::display_inline_block)
                    addStyle(item, "display:block !important");
        } else if (flex) {
            layoutRow(el, items, wrap == "wrap" || wrap == "wrap-reverse", direction == "row-reverse");
        } else {
            layoutGrid(items, declared(el, "grid-template-columns"));
        }
    }
    // This commit makes the engine reread the floats and styles set above, which pullBackFloats
    // and collapseMargins then read. The second commit writes what those two queue.
    commit();
    pullBackFloats(root);
    collapseMargins(root);
    commit();
}

namespace {

// A declared length in pixels for an element of font size `fontSize`; false when it is not a
// plain length (percentages, auto, calc ...).
bool pixels(const std::string& value, int fontSize, double& out)
{
    if (value.empty())
        return false;
    size_t used = 0;
    const double v = leadingNumber(value, &used);
    if (used == 0)
        return false;
    const std::string unit = value.substr(used);
    // px is taken as is, em scales by the font size, and pt by 96/72: 12pt gives 16px. A bare 0
    // counts as 0px.
    if (unit == "px" || (unit.empty() && v == 0))
        out = v;
    else if (unit == "em")
        out = v * fontSize;
    else if (unit == "pt")
        out = v * 96.0 / 72.0;
    else
        return false;
    return true;
}

bool isPlainBlock(const element::ptr& el)
{
    // A block or list item in the normal flow: not floated, not clipping its content, and not
    // absolutely or fixed placed.
    return dynamic_cast<litehtml::html_tag*>(el.get())
        && (el->get_display() == litehtml::display_block || el->get_display() == litehtml::display_list_item)
        && el->get_float() == litehtml::float_none && el->get_overflow() == litehtml::overflow_visible
        && el->get_element_position() != litehtml::element_position_absolute
        && el->get_element_position() != litehtml::element_position_fixed;
}

} // namespace

void LayoutFallbacks::collapseMargins(const element::ptr& root)
{
    // The top margin of a block's first child and the bottom margin of its last child run on
    // through the block's edge when nothing (padding, border, a set height) stands between
    // them, and join the gap to the block's neighbours: "<div><p>..</p></div><div><p>..</p></div>"
    // has one paragraph gap, not two. The engine joins them only after it has spaced the
    // neighbours: the margins move to the parent here, deepest blocks first.
    std::vector<std::pair<element::ptr, bool>> stack{{root, false}};
    // Each element is pushed twice: first unvisited, to push those children that have children of
    // their own, then visited, to be handled after them. The deepest blocks therefore move their
    // margins first, and a parent sees the margin its child already took over.
    while (!stack.empty()) {
        auto [el, visited] = stack.back();
        stack.pop_back();
        const int count = static_cast<int>(el->get_children_count());
        if (!visited) {
            stack.emplace_back(el, true);
            for (int i = 0; i < count; ++i)
                if (el->get_child(i)->get_children_count() > 0)
                    stack.emplace_back(el->get_child(i), false);
            continue;
        }
        if (el == root || !isPlainBlock(el))
            continue;
        for (const bool top : {true, false}) {
            const char* side = top ? "top" : "bottom";
            const std::string edge = std::string("-") + side;
            // A block with a set height keeps its last child's bottom margin inside it.
            if (!top && !el->get_css_height().is_predefined())
                continue;
            double padding = 0, border = 0;
            const std::string paddingValue = declared(el, ("padding" + edge).c_str());
            // Any top or bottom padding other than an explicit zero stops the move, and so does a
            // value pixels cannot read, such as a percentage.
            if (!paddingValue.empty() && (!pixels(paddingValue, el->get_font_size(), padding) || padding != 0))
                continue;
            const std::string borderStyle = declared(el, ("border" + edge + "-style").c_str());
            // A border stops the move only when it has a visible style and a width that is not a
            // plain zero.
            if (!(borderStyle.empty() || borderStyle == "none" || borderStyle == "hidden")
                && !(pixels(declared(el, ("border" + edge + "-width").c_str()), el->get_font_size(), border) && border == 0))
                continue;
            // The first or last child in the flow, past blank text; text or an inline box ends
            // the search.
            element::ptr child;
            for (int k = 0; k < count; ++k) {
                const element::ptr c = el->get_child(top ? k : count - 1 - k);
                if (c->is_white_space() || c->get_display() == litehtml::display_none)
                    continue;
                const auto position = c->get_element_position();
                if (position == litehtml::element_position_absolute || position == litehtml::element_position_fixed)
                    continue;
                child = c;
                break;
            }
            if (!child || !isPlainBlock(child))
                continue;
            const std::string property = "margin" + edge;
            double childMargin = 0, ownMargin = 0;
            const auto changed = changeIndex_.find(child.get());
            const Change* childChange = changed == changeIndex_.end() ? nullptr : &changes_[changed->second];
            // A child that already took over its own child's margin uses that taken value, the
            // larger of the two, in place of its declared margin.
            if (childChange && (top ? childChange->movedTop : childChange->movedBottom) > 0)
                childMargin = top ? childChange->movedTop : childChange->movedBottom;
            else if (!pixels(declared(child, property.c_str()), child->get_font_size(), childMargin))
                continue;
            const std::string own = declared(el, property.c_str());
            if (!own.empty() && !pixels(own, el->get_font_size(), ownMargin))
                continue;
            // Only a positive child margin moves, and only into a block whose own margin is not
            // negative.
            if (childMargin <= 0 || ownMargin < 0)
                continue;
            // The two join as the larger one: a child's 16px top margin inside a block with 10px
            // gives the child 0 and the block 16px.
            const double margin = std::max(childMargin, ownMargin);
            addStyle(child, property + ":0 !important");
            addStyle(el, property + ":" + formatNumber(margin) + "px !important");
            // Recording the moved value lets this block's own parent take it over in turn.
            Change& mine = changes_[changeIndex_[el.get()]];
            (top ? mine.movedTop : mine.movedBottom) = margin;
        }
    }
    joinSiblingMargins(root);
}

void LayoutFallbacks::joinSiblingMargins(const element::ptr& root)
{
    // Two neighbouring blocks are spaced by the larger of their margins. The engine joins them
    // only when the first block has neither a bottom border nor bottom padding, and adds them up
    // otherwise (a heading with a rule under it, then a paragraph): the second block's top
    // margin is cut by the first one's bottom margin there.
    auto margin = [this](const element::ptr& el, bool top, double& out) {
        // A margin set by this class is read back from the last "margin-top:" or "margin-bottom:"
        // in the queued style text, where the latest addStyle wins. Otherwise the declared margin
        // is used.
        const auto it = changeIndex_.find(el.get());
        if (it != changeIndex_.end()) {
            const Change& c = changes_[it->second];
            const std::string key = top ? "margin-top:" : "margin-bottom:";
            const auto at = c.style.rfind(key);
            if (at != std::string::npos) {
                out = leadingNumber(c.style.substr(at + key.size()));
                return true;
            }
        }
        return pixels(declared(el, top ? "margin-top" : "margin-bottom"), el->get_font_size(), out);
    };
    // True when bottom padding or a visibly styled bottom border is anything other than a plain
    // zero. Padding that pixels cannot read counts as closing.
    auto closedBottom = [](const element::ptr& el) {
        double v = 0;
        const std::string padding = declared(el, "padding-bottom");
        if (!padding.empty() && !(pixels(padding, el->get_font_size(), v) && v == 0))
            return true;
        const std::string style = declared(el, "border-bottom-style");
        if (style.empty() || style == "none" || style == "hidden")
            return false;
        return !(pixels(declared(el, "border-bottom-width"), el->get_font_size(), v) && v == 0);
    };
    std::vector<element::ptr> stack{root};
    while (!stack.empty()) {
        const element::ptr parent = stack.back();
        stack.pop_back();
        const int count = static_cast<int>(parent->get_children_count());
        element::ptr previous;
        for (int i = 0; i < count; ++i) {
            const element::ptr el = parent->get_child(i);
            if (el->get_children_count() > 0)
                stack.push_back(el);
            if (el->is_white_space() || el->get_display() == litehtml::display_none)
                continue;
            const auto position = el->get_element_position();
            if (position == litehtml::element_position_absolute || position == litehtml::element_position_fixed)
                continue;
            // Anything that is not a plain block, such as text, inline content or a float, breaks
            // the run, so only directly adjacent blocks are paired.
            if (!isPlainBlock(el)) {
                previous = nullptr;
                continue;
            }
            double below = 0, above = 0;
            if (previous && closedBottom(previous) && margin(previous, false, below) && margin(el, true, above)
                && below > 0 && above > 0) {
                // Example: a heading with a bottom border and a 10px bottom margin, followed by a
                // paragraph with a 16px top margin. The paragraph gets 6px, so the engine's sum of
                // 10 + 6 equals the larger 16.
                addStyle(el, "margin-top:" + formatNumber(std::max(0.0, above - below)) + "px !important");
            }
            previous = el;
        }
    }
}

void LayoutFallbacks::multiColumnList(const element::ptr& el)
{
    // A list set in columns (columns, column-count, column-width): its items become floats of
    // the column width, row after row, so that the list takes the room a browser gives it.
    std::string width, count = declared(el, "column-count");
    if (const std::string w = declared(el, "column-width"); isLength(w))
        width = w;
    // In the shorthand, a length with a unit is the width and a bare integer is the count:
    // "columns: 3 12em" gives count 3 and width 12em.
    for (const std::string& part : tokens(declared(el, "columns"))) {
        if (isLength(part) && part.find_first_not_of("0123456789") != std::string::npos)
            width = part;
        else if (part.find_first_not_of("0123456789") == std::string::npos)
            count = part;
    }
    const int columns = std::atoi(count.c_str());
    // A width alone is enough. A count alone must be at least 2, and an empty or non-numeric count
    // reads as 0.
    if (width.empty() && columns < 2)
        return;
    auto isList = [](const element::ptr& e) {
        const char* tag = e->get_tagName();
        return tag && (std::strcmp(tag, "ul") == 0 || std::strcmp(tag, "ol") == 0);
    };
    element::ptr list = isList(el) ? el : nullptr;
    // An element that is not itself a list qualifies only when its single tag child is a ul or ol;
    // text children are ignored.
    if (!list) {
        const int n = static_cast<int>(el->get_children_count());
        for (int i = 0; i < n; ++i) {
            const element::ptr child = el->get_child(i);
            if (!dynamic_cast<litehtml::html_tag*>(child.get()))
                continue;
            if (list || !isList(child))
                return; // more than one list, or other blocks: not a list in columns
            list = child;
        }
    }
    if (!list)
        return;
    // Without a width, the items share the row equally: 3 columns give "33.333%" each. Items fill
    // rows left to right, not down the columns.
    const std::string itemWidth = !width.empty() ? width : percent(100.0 / columns);
    const int n = static_cast<int>(list->get_children_count());
    for (int i = 0; i < n; ++i) {
        const element::ptr item = list->get_child(i);
        if (dynamic_cast<litehtml::html_tag*>(item.get()) && item->get_display() != litehtml::display_none)
            addStyle(item, "float:left !important;box-sizing:border-box;width:" + itemWidth);
    }
    if (list->get_overflow() == litehtml::overflow_visible)
        addStyle(list, "overflow:hidden !important");
}

void LayoutFallbacks::hideStylelessBorders(const element::ptr& el)
{
    // A border without a style (none, hidden or never set) is no border: its width counts as
    // zero. The engine keeps the width (a heading whose rule another rule turned off still takes
    // the room, and its margin no longer joins the next block's).
    // Runs on every element of a page: the names are made once.
    struct Side {
        const char* width;
        const char* style;
        const char* none;
    };
    static const Side sides[] = {
        {"border-top-width", "border-top-style", "border-top-width:0 !important"},
        {"border-right-width", "border-right-style", "border-right-width:0 !important"},
        {"border-bottom-width", "border-bottom-style", "border-bottom-width:0 !important"},
        {"border-left-width", "border-left-style", "border-left-width:0 !important"},
    };
    for (const Side& side : sides) {
        if (!el->get_style_property(side.width, false, nullptr))
            continue;
        const std::string width = declared(el, side.width);
        // A zero width needs nothing. A non-zero width whose style is absent, none or hidden gets
        // a zero width added.
        if (width.empty() || width == "0" || width == "0px")
            continue;
        const std::string style = declared(el, side.style);
        if (style.empty() || style == "none" || style == "hidden")
            addStyle(el, side.none);
    }
}

void LayoutFallbacks::stretchRows()
{
    // For each row, items without a set height grow to the tallest visible item. The item's own
    // margins, padding and border are subtracted, so the outer boxes line up. An item already
    // taller keeps its height. Only the laid-out position is changed, not any style.
    for (const Row& row : rows_) {
        int tallest = 0;
        for (const auto& item : row.items)
            if (item->get_display() != litehtml::display_none)
                tallest = std::max(tallest, item->height());
        for (const auto& item : row.items) {
            if (item->get_display() == litehtml::display_none || !item->get_css_height().is_predefined())
                continue;
            litehtml::position& box = item->get_position();
            box.height = std::max(box.height, tallest - item->content_margins_height());
        }
    }
}

void LayoutFallbacks::commit()
{
    // An element changed again soon after needs its styles read only the last time, unless one of
    // its descendants is read in between (it inherits from the styles read so far). Reading an
    // element's styles is dear (~0.1 ms), and the margin stand-ins change many elements twice.
    constexpr size_t kLookAhead = 64;
    auto within = [](const element* el, const element* ancestor) {
        for (auto parent = el->parent(); parent; parent = parent->parent())
            if (parent.get() == ancestor)
                return true;
        return false;
    };
    for (size_t k = 0; k < dirty_.size(); ++k) {
        const Change& change = changes_[dirty_[k]];
        change.element->set_attr("style", change.style.c_str());
        bool readLater = false;
        // Example: if an element is queued at positions 3 and 10, with no descendant queued
        // between them, its attribute is set at 3 but its styles are read only at 10. The
        // look-ahead stops after kLookAhead entries, so each step does bounded work.
        for (size_t j = k + 1; j < dirty_.size() && j <= k + kLookAhead; ++j) {
            if (dirty_[j] == dirty_[k]) {
                readLater = true;
                break;
            }
            if (within(changes_[dirty_[j]].element.get(), change.element.get()))
                break;
        }
        if (!readLater)
            change.element->parse_styles(true);
    }
    dirty_.clear();
}

void LayoutFallbacks::pullBackFloats(const element::ptr& root)
{
    // A left float with a negative left margin is pulled back over the floats before it (the
    // side bar of a "content 100% wide, side bar margin-left: -100%" layout). The engine drops
    // such a float below the others instead: it gets the place the browser gives it as an
    // absolutely placed box.
    std::vector<element::ptr> stack{root};
    while (!stack.empty()) {
        const element::ptr parent = stack.back();
        stack.pop_back();
        const int count = static_cast<int>(parent->get_children_count());
        // For each parent, the widths of the visible left floats seen so far are summed, with
        // percentages and pixels kept apart. known turns false at the first width that is neither,
        // and after that nothing in this parent is pulled back.
        double percents = 0, pixels = 0;
        bool known = true, any = false;
        for (int i = 0; i < count; ++i) {
            const element::ptr el = parent->get_child(i);
            if (el->get_children_count() > 0)
                stack.push_back(el);
            if (!dynamic_cast<litehtml::html_tag*>(el.get()) || el->get_display() == litehtml::display_none
                || el->get_float() != litehtml::float_left)
                continue;
            const std::string margin = declared(el, "margin-left");
            if (any && known && !margin.empty() && margin[0] == '-') {
                const bool percent = margin.back() == '%';
                const double m = leadingNumber(margin);
                const double sum = percent ? percents : pixels;
                // The margin must be in the same unit as every width before it, so that sum + m
                // can serve directly as a left offset.
                const bool sameUnit = percent ? pixels == 0 : (percents == 0 && margin.size() > 2
                                                                && margin.compare(margin.size() - 2, 2, "px") == 0);
                // The float must land within the floats before it, at or right of their start.
                // Content 100% wide with a side bar at margin-left -100% gives left 0%; -120%
                // would pass the start and is left alone.
                if (sameUnit && sum + m >= 0 && sum + m < sum) {
                    addStyle(el, std::string("float:none !important;position:absolute !important;top:0 !important;"
                                             "margin-left:0 !important;left:")
                                     + formatNumber(sum + m, 3) + (percent ? "%" : "px") + " !important");
                    // A static parent becomes relative, so the absolute box is placed from the
                    // parent's edge rather than a further ancestor's.
                    if (parent->get_element_position() == litehtml::element_position_static)
                        addStyle(parent, "position:relative !important");
                    // A pulled-back float no longer sits in the float row, so its width is not
                    // added to the sums.
                    continue;
                }
            }
            const std::string width = declared(el, "width");
            any = true;
            if (width.size() > 1 && width.back() == '%')
                percents += leadingNumber(width);
            else if (width.size() > 2 && width.compare(width.size() - 2, 2, "px") == 0)
                pixels += leadingNumber(width);
            else
                known = false;
        }
    }
}

} // namespace ql::render
