// Block and float stand-ins for the flexible-box and grid layouts the engine cannot lay out.
//
// The engine reads `display: flex`, `inline-flex`, `grid` and `inline-grid` as `inline`, so side
// bars, navigation bars and card rows fall apart into one run of text. After the engine has
// styled a page (and again whenever a media change restyles it), LayoutFallbacks finds those
// containers by their declared display and gives them and their items styles the engine does
// lay out:
// - a row of flex items becomes floats in a container that holds them (overflow: hidden); one
//   item that grows fills the room between them; items after it float to the right;
// - a column of flex items becomes a column of blocks;
// - a grid with named column sizes becomes rows of floats of those widths (the last flexible
//   column fills the row); a grid of one column becomes blocks;
// - a list set in columns becomes rows of floats of the column width.
// It also mends what the engine gets wrong in layouts it does know: a left float pulled back
// over the floats before it by a negative margin, and margins that a browser joins (through a
// block's top or bottom edge, and between neighbours when the first has a bottom border), and
// borders without a style, which the engine lets take room.
// The stand-in declarations are added to the elements' style attributes (so that a later
// restyle keeps them); undo() takes them away again before the page is restyled for other media.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <litehtml.h>

namespace ql::render {

class LayoutFallbacks {
public:
    // Restores the style attributes and child order that apply() changed. The styles the engine
    // computed are not touched: restyle the page (or call reapply()) afterwards.
    void undo();
    // Puts back what undo() took away, for a page whose styles were not computed again.
    void reapply();
    // Finds the flex and grid containers under `root` in its computed styles and gives them and
    // their items the stand-in styles; restyles the changed elements. Call after undo().
    void apply(const litehtml::element::ptr& root);
    // After the engine has laid the page out: the items of a flex row are as tall as the row
    // (their boxes, so their backgrounds and borders, reach its bottom), as a browser stretches
    // them. Their content stays where it is.
    void stretchRows();
    // Containers changed by the last apply().
    int containerCount() const { return containers_; }

private:
    struct Change {
        litehtml::element::ptr element;
        std::string originalStyle; // the style attribute before
        bool hadStyle = false;
        std::string style;         // the style attribute with the stand-ins
        double movedTop = 0;       // margins taken over from the first and last child, in pixels
        double movedBottom = 0;
    };
    struct Order {
        litehtml::element::ptr parent;
        std::vector<litehtml::element::ptr> original;
        std::vector<litehtml::element::ptr> changed;
    };
    void addStyle(const litehtml::element::ptr& el, const std::string& css);
    void commit();
    void pullBackFloats(const litehtml::element::ptr& root);
    void collapseMargins(const litehtml::element::ptr& root);
    void joinSiblingMargins(const litehtml::element::ptr& root);
    void multiColumnList(const litehtml::element::ptr& el);
    void hideStylelessBorders(const litehtml::element::ptr& el);
    void layoutRow(const litehtml::element::ptr& container, const std::vector<litehtml::element::ptr>& items,
                   bool wrap, bool reverse);
    void layoutGrid(const std::vector<litehtml::element::ptr>& items,
                    const std::string& columns);

    struct Row {
        litehtml::element::ptr container;
        std::vector<litehtml::element::ptr> items; // the items that stretch
    };
    std::vector<Row> rows_;
    std::vector<Change> changes_;
    std::unordered_map<const litehtml::element*, size_t> changeIndex_;
    std::vector<size_t> dirty_; // changes whose styles the engine has not read yet
    std::vector<Order> orders_;
    bool undone_ = false;
    int containers_ = 0;
};

} // namespace ql::render
