// Internal state of HtmlView, shared with FrameView (which feeds frames directly).
#pragma once

#include "render/htmlsupport.h"
#include "render/htmlview.h"
#include "render/page.h"
#include "render/pageloader.h"

#include <QColor>
#include <QString>
#include <QTimer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <memory>
#include <vector>

namespace ql {

// The display defaults of a view; a frame view keeps one set and hands it to every frame.
struct ViewDefaults {
    bool viewImages = true;
    QString fontName = QStringLiteral("Times New Roman");
    QString preFontName = QStringLiteral("Courier New");
    int fontSize = 12;
    QColor fontColor = QColor(Qt::black);
    QColor hotSpotColor = QColor(Qt::blue);
    QColor background = QColor(Qt::white);
    bool noSelect = false;
    QString baseFolder;
};

// Moves a view one entry through its history: step +1 goes back (older), -1 forward. Returns
// false, changing nothing, at either end. Both view classes number their history this way.
template <typename View>
bool stepHistory(View& view, int step)
{
    const int target = view.historyIndex() + step;
    if (target < 0 || target >= view.historyCount())
        return false;
    view.setHistoryIndex(target);
    return true;
}

// Painted parts of the page: bands as wide as the viewport, made of whole rows kRowHeight pixels
// tall (row r covers document y from r * kRowHeight). A scroll frame paints only the rows it has not
// got yet. Drawing a big page walks all of it whatever the area, so one walk paints all the missing
// rows of a frame at once, as one band.
struct PaintedBands {
    static constexpr int kRowHeight = 256;
    struct Band {
        int first = 0; // rows first..last
        int last = 0;
        QPixmap pixmap;
    };
    std::vector<Band> bands;
    int left = 0;     // document x of the bands' left edge
    int width = 0;
    qreal ratio = 1;  // device pixels per pixel
    void clear() { bands.clear(); }
    const Band* bandWith(int row) const
    {
        for (const Band& b : bands)
            if (b.first <= row && row <= b.last)
                return &b;
        return nullptr;
    }
    // Drops the bands with no row in first..last.
    void keepOnly(int first, int last)
    {
        std::erase_if(bands, [&](const Band& b) { return b.last < first || b.first > last; });
    }
};

struct HtmlView::Impl {
    struct HistoryEntry {
        QString name; // document name, "#anchor" appended when the entry was an anchor jump
        int position = 0;
    };

    HtmlView* q = nullptr;
    ViewDefaults defaults;

    QString currentName;  // document shown ("" for none)
    QString sourceText;   // the document as decoded (kept for re-layout)
    QString preparedHtml; // with links rewritten
    std::unique_ptr<render::Page> page; // the laid-out page (null before the first document)
    // A big document is made by `loader` on a worker thread: first a page of its leading part
    // (shown as soon as it comes), then the whole page, which replaces it.
    std::unique_ptr<render::PageLoader> loader;
    // Loaders of documents replaced before they were finished: cancelled, ending on their own.
    std::vector<std::unique_ptr<render::PageLoader>> retiredLoaders;
    PaintedBands painted;
    int lastScrollStep = 1;         // > 0: the reader last scrolled down; < 0: up
    bool paintAheadQueued = false;  // a paint of the rows ahead waits for an idle moment
    bool pageFromWorker = false; // `page` was made by a loader
    // Big pages being deleted on threads of their own.
    std::vector<std::unique_ptr<render::PageDisposal>> disposals;
    bool servingLoader = false; // the host is answering the loader (loaders must stay alive)
    QString pendingAnchor;     // scroll to it when the whole page arrives
    int anchorScrollValue = 0; // the scroll value the leading part was given for pendingAnchor
    // A big page whose @media rules change at a new viewport width is made anew at that width by
    // a loader (computing its styles again here would hold the GUI thread as long as a parse):
    // the page stays shown as it is laid out until the new one comes. The timer lets a resize
    // settle first.
    QTimer restyleTimer;
    int restyleWidth = -1;            // the width a loader makes the page anew for (-1: none)
    // Where the reader is, found again on a page laid out otherwise: the nearest anchor above the
    // viewport's top and the distance from it, else the text at the top.
    struct Place {
        QString anchor;
        int offset = 0;
        qsizetype textIndex = -1;
    };
    std::optional<Place> restylePlace; // the reader's place when the remake started
    bool leadingFromAnchor = false; // the leading part shown starts at pendingAnchor's element
    int leadingAnchorTop = 0;       // the anchor's top on that leading part
    qsizetype selectionAnchor = 0; // selection: text indices in page->text(); anchor == caret: none
    qsizetype selectionCaret = 0;
    bool selecting = false;        // the left button is down and drags a selection
    QString title;
    bool fromRequest = false; // shown document came through a request (reload asks again)
    int pendingPosition = -1; // scroll value to apply once the layout allows it
    html::HistoryList<HistoryEntry> history{0};
    int busyDepth = 0;
    QString hoverHref; // link under the mouse (private-scheme URL), "" for none
    html::ImageMaps maps; // image maps of the shown document
    QColor pageText;      // the shown page's own text and link colours (invalid: use the defaults)
    QColor pageLink;
    QPoint pressPos;      // where the left button went down (a click on a map area must not move)
    bool overArea = false; // the mouse is over a linked image-map area
    int clicks = 0;        // counts handled link clicks (a release that followed a link is done)

    // Set by FrameView: where an unhandled click goes (instead of loading into this view).
    std::function<void(HtmlView* view, const QString& target, const QString& href)> router;
    bool inFrame = false; // shows the frame menu items

    // Fetches document `name` (without anchor). On failure returns std::nullopt and sets `error`
    // to a text for the page ("" when simply not found).
    std::optional<QByteArray> fetch(const QString& name, QString& error) const;
    // Shows decoded document text as `name`, then scrolls to `anchor` (or the top).
    void show(const QString& text, const QString& name, const QString& anchor, bool viaRequest);
    // Shows the could-not-load text for `name`.
    void showFailure(const QString& name, const QString& error);
    // Loads `name` (may carry an anchor) through a request; records history when asked.
    void load(const QString& name, bool record);
    void relayout(); // re-shows the prepared text with the current defaults, keeping position
    // Parses the prepared text into a new page and lays it out for the viewport.
    void buildPage(const QString& anchor = QString());
    // The whole page is needed now (find, anchors, select all ...): waits for the loader, serving
    // its requests meanwhile. Nothing to do when the page is whole already.
    void waitForWholePage();
    void serveLoader();      // answers the loader's request; takes its page when it is finished
    void takeLoadedPage();   // shows the loader's finished page in place of the leading part
    void showLeadingPart(std::unique_ptr<render::Page> leading);
    void dropLoader();       // the document is replaced: the loader's page will not be shown
    void restyleInBackground(); // starts making the big page anew for the viewport's width
    Place currentPlace() const;
    void returnTo(const Place& place);
    // Paints document area `area` of the page with `painter` (origin: the document's), from the
    // painted bands, painting the missing rows first.
    void paintPage(QPainter& painter, const QRect& area);
    // Paints the missing rows among first..last in one walk of the page.
    void paintRows(int first, int last);
    // The rows worth keeping for the viewport: the shown ones, half a screen ahead in the direction
    // of scrolling and a quarter behind.
    std::pair<int, int> rowsToKeep() const;
    void paintAhead(); // paints the rows ahead of the viewport at an idle moment
    void layoutPage(); // lays the page out for the viewport's width and sets the scroll ranges
    render::PageSettings pageSettings(bool print) const;
    render::PageHost pageHost();
    QImage fetchImage(const QString& name); // the picture for image `name`, sized, placeholder when none
    QPoint toDocument(QPoint viewportPos) const;
    void scrollIntoView(const QRect& documentRect);
    void applyDefaults();
    void busy(bool on);
    void recordHistory(const QString& entryName);
    void saveHistoryPosition();
    void handleClick(const QString& target, const QString& href);
    void setHover(const QString& href); // reports a change of the link under the mouse
    // The image-map area under viewport point `pos`, or nullptr.
    const html::MapArea* areaAt(QPoint pos) const;
};

} // namespace ql
