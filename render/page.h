// One laid-out HTML page: the layout engine's document with a QPainter document container, and
// the page's text as the reader sees it (for selection, copy and find).
//
// A Page never reads files or the network: style sheets and pictures come through the host's
// functions, by resolved name. No widgets here: tests and the printer drive a Page directly.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QString>
#include <QVector>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <litehtml.h>

#include "render/fallbacks.h"
#include "render/styles.h"

class QPainter;

namespace ql::render {

struct PageSettings {
    QString fontName = QStringLiteral("Times New Roman");
    QString preFontName = QStringLiteral("Courier New");
    int fontSize = 12;                  // points
    QColor textColor = QColor(Qt::black);
    QColor linkColor = QColor(Qt::blue);
    bool print = false;                 // @media print instead of screen
    int viewportHeight = 600;           // for @media and percentages of the viewport
    // The width the page will be laid out for (0: not known), so that the styles are computed for
    // the right @media rules at once instead of again at the first layout.
    int viewportWidth = 0;
};

struct PageHost {
    // The bytes of style sheet `name` (resolved), or std::nullopt.
    std::function<std::optional<QByteArray>(const QString& name)> fetchStyleSheet;
    // The picture for image `name` (resolved), ready to draw at its natural size. Never null:
    // the host returns its own placeholder for a missing picture.
    std::function<QImage(const QString& name)> fetchImage;
};

// Decodes BMP, GIF, PNG, JPEG (recognised by their leading bytes) and SVG pictures. Pictures
// over 64 million pixels are refused (a null image).
QImage decodePicture(const QByteArray& data);

// Whether the font family `family` is installed, as pages resolve their font lists: answers are
// remembered (a family found missing until the application's font database changes).
bool fontFamilyInstalled(const QString& family);

class Page : public litehtml::document_container {
public:
    Page(PageHost host, PageSettings settings);
    virtual ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Replaces the host's functions (a page made on another thread gets its owner's host).
    void setHost(PageHost host) { host_ = std::move(host); }

    // Parses and styles `html` (decoded page text) as document `name`; relative names resolve
    // against `name`.
    void load(const QString& html, const QString& name);
    // Lays the page out for a viewport `width` pixels wide (again only when the width changed
    // or `force`). Returns true when it laid the page out.
    bool layout(int width, bool force = false);
    // The width the page is laid out for (-1 before its first layout).
    int layoutWidth() const { return layoutWidth_; }
    // Whether laying the page out at `width` computes its styles again: an @media width of its
    // style sheets lies between `width` and the width it is laid out for. That costs about as
    // much as making the page anew; a plain layout costs a fraction of it.
    bool restylesAt(int width) const;
    int width() const;  // laid-out size in pixels
    int height() const;
    bool isEmpty() const { return !doc_; }

    // Paints the part `area` (document coordinates) of the page; the painter's origin is the
    // document's origin.
    void draw(QPainter& painter, const QRect& area);
    // Paints only the canvas background (the root's, else the body's) over `area`, as draw()
    // does beneath the page over its area and the painter's clip: for a printed sheet whose
    // page ends before the paper does. Nothing when neither element has a background.
    void drawCanvas(QPainter& painter, const QRect& area);

    // --- The text ---
    struct Run {
        litehtml::element* element = nullptr; // a text element of the page
        QRect box;                            // document coordinates
        qsizetype start = 0;                  // in text()
        qsizetype length = 0;
    };
    const QString& text() const { return text_; }
    const QVector<Run>& runs() const { return runs_; }
    // The text index nearest to document point `p` (for selections).
    qsizetype indexAt(QPoint p) const;
    // Rectangles covering text[from, to) (document coordinates), clipped to `area` when given.
    QVector<QRect> rangeRects(qsizetype from, qsizetype to, const QRect& area = QRect()) const;

    // --- Hit testing ---
    struct Hit {
        QString href;        // of the link under the point ("" for none)
        QString target;      // its target attribute
        QString usemap;      // an image with a map under the point: its map name (lower case, no '#')
        QRect imageBox;      // that image's content box
        bool overText = false;
    };
    Hit hitTest(QPoint p) const;
    // Top of the element named `anchor` (id or <a name>), or std::nullopt.
    std::optional<int> anchorTop(const QString& anchor) const;
    // The anchor whose element's top is the lowest at or above document height `y`, with that
    // top; std::nullopt when none is.
    std::optional<std::pair<QString, int>> anchorAbove(int y) const;
    // Places where a page may end (tops of lines, images and table rows that fit a page).
    int pageBreakBefore(int top, int limit) const;

    // The content box (document coordinates) of the first element that the CSS `selector`
    // matches, or a null rectangle when none does (or before layout).
    QRect elementBox(const QString& selector) const;

    // The values of attribute `attribute` on the elements that the page's styles do not display
    // (display: none), in document order; the elements inside them are not looked at.
    QStringList undisplayedElements(const char* attribute) const;

    // The picture loaded for image source `src` as the page wrote it (null when none).
    QImage imageForSource(const QString& src) const;
    // Pictures taken out of inline <svg> elements, by private name.
    void setInlinePictures(QHash<QString, QByteArray> pictures) { inlinePictures_ = std::move(pictures); }

    // --- document_container ---
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                      const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

private:
    struct Font;
    QString resolve(const char* src, const char* baseurl) const;
    const QImage* image(const QString& name) const;
    void collectText();
    void indexForDrawing();

    PageHost host_;
    PageSettings settings_;
    QByteArray defaultFontName_;
    std::shared_ptr<litehtml::context> context_; // the parsed master sheet, shared with other pages
    litehtml::document::ptr doc_;
    QString name_;    // document name
    QString baseUrl_; // <base href>, else the document name
    int layoutWidth_ = -1;
    int mediaWidth() const { return std::max(layoutWidth_ >= 0 ? layoutWidth_ : settings_.viewportWidth, 1); }
    QHash<QString, QImage> images_;        // by resolved name
    QHash<QString, QString> sourceNames_;  // source as written -> resolved name
    QHash<QString, QByteArray> inlinePictures_;
    QSet<QString> importedSheets_;
    QHash<QByteArray, QStringList> familyLists_; // CSS font-family list -> families to ask for
    QSet<QString> missingFamilies_;              // families not installed (for this page)
    int importCount_ = 0;
    std::vector<int> mediaWidths_; // where the page's @media rules start or stop applying
    DocumentNames documentNames_; // names the page's elements carry: sheets leave out rules for others
    LayoutFallbacks fallbacks_; // stand-ins for flex and grid containers
    bool fallbacksApplied_ = false;
    QPainter* painter_ = nullptr; // while drawing
    bool skipBackground_ = false; // set by the root and body elements around their own painting
    int clipDepth_ = 0;

    QString text_;
    QVector<Run> runs_;
    QVector<QRect> keepWhole_; // images and table rows (page breaks avoid cutting them)
    struct ImageBox {
        litehtml::element* element;
        QRect box;
    };
    QVector<ImageBox> imageBoxes_;
    QHash<QString, int> anchors_; // anchor name -> index of the next run (or -1) ; see anchorTop
    QHash<QString, litehtml::element*> anchorElements_;

    // The laid-out elements in document order with the vertical extent of each one's subtree, so
    // that a draw can hide the subtrees wholly above or below its area (litehtml otherwise walks
    // every element of the page several times per draw, whatever the clip). Built on the first
    // draw after a layout.
    struct DrawNode {
        litehtml::element* element;
        int top;    // extent of the element and its descendants, document coordinates
        int bottom;
        int end;    // index just past the subtree
        bool keep;  // never hidden: holds a positioned element (drawn by an ancestor's stacking context)
    };
    std::vector<DrawNode> drawIndex_;
    bool drawIndexReady_ = false;
};

} // namespace ql::render
