// HtmlView: the single-document HTML view (Qt Widgets). Pages are parsed and laid out by the
// litehtml engine and painted with QPainter (see page.h).
//
// Documents and images never come from the file system behind the host's back: every document is
// asked for through onStreamRequest and every image through onImageRequest (or onBitmapRequest),
// by name. Names are the host's names ("index.htm", "sub/page.htm", or a native path); a relative
// name in a link or an image is resolved against the name of the document shown ("a/b.htm" +
// "../c.gif" -> "c.gif"). With no onStreamRequest handler, documents are read from the file system
// (relative names against baseFolder()).
//
// Links: every <a href> of a shown document is rewritten into a private absolute URL that keeps the
// link's own text and its target, so clicks and hovers report exactly what the page says:
// onHotSpotTargetClick gets (target, url as written), then onHotSpotClick gets (url); either may set
// handled = true, which stops the view from following the link. An unhandled link loads into this
// view (a single view has no frames: every target means the whole view).
//
// Defaults: images shown, no history (historyMaxCount 0), "Times New Roman" 12 pt (fixed pitch
// "Courier New"), black text, blue links, white background, text selectable.
//
// Big documents: the leading part of a big document shows at once, and the whole page is made on a
// worker thread and replaces it when finished (onProcessing reports busy until then). The host's
// handlers are still called on the GUI thread only. Calls that need the whole page (findNext,
// positionTo, selectAll, toPlainText, shownImage, contentSize) wait for it; loading another
// document drops a page still being made. A big page whose @media rules change at a new width is
// made anew at that width the same way, once the resize has settled: the page stays shown as it
// was laid out meanwhile, and the calls above wait for the new one (finishPage() alone waits).
//
// History: the view keeps its own list of shown documents (name and scroll position), at most
// historyMaxCount() entries (0 keeps none). historyIndex() 0 is the newest entry; setting a larger
// index goes back, a smaller one forward.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QAbstractScrollArea>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;

namespace ql {

// --- Events shared by HtmlView and FrameView ---------------------------------------------
// Document request: the bytes of document `name`, or std::nullopt when there is no such document
// (the view then shows its could-not-load text). A handler may throw std::exception; the message
// is shown in place of the page.
using StreamRequestHandler = std::function<std::optional<QByteArray>(const QString& name)>;
// Image request: the encoded bytes (BMP, GIF, PNG or JPEG; trailing bytes after the image are
// ignored) or std::nullopt (the view draws its broken-picture placeholder). Exceptions are treated
// as "no image".
using ImageRequestHandler = std::function<std::optional<QByteArray>(const QString& name)>;
// Bitmap request: a ready picture for image `name` (a null QImage means none). Asked first when set.
using BitmapRequestHandler = std::function<QImage(const QString& name)>;
// Link clicked. `target` is the link's target attribute (or the document's <base target>), empty
// when none; `url` is the href as written in the page. handled = true stops navigation.
using HotSpotTargetClickHandler = std::function<void(const QString& target, const QString& url, bool& handled)>;
using HotSpotClickHandler = std::function<void(const QString& url, bool& handled)>;
// Mouse over a link: target and url as above; both empty when the mouse leaves the link.
using HotSpotTargetCoveredHandler = std::function<void(const QString& target, const QString& url)>;
// busy = true when a load starts, false when it has ended (also after a failed load).
using ProcessingHandler = std::function<void(bool busy)>;
// Mouse moved / released over a document. `sender` is the document view; pos in its viewport.
using MouseMoveHandler = std::function<void(QWidget* sender, Qt::KeyboardModifiers modifiers, QPoint pos)>;
using MouseUpHandler = std::function<void(QWidget* sender, Qt::MouseButton button,
                                         Qt::KeyboardModifiers modifiers, QPoint pos)>;
// A background-sound tag (<bgsound ...>) met while loading a document: the tag's text after its
// name up to ">" (at most 150 characters), for example ` src="a.wav" loop=infinite`.
using SoundRequestHandler = std::function<void(const QString& tagText)>;
// Sizing of image `name` (natural size in). The handler may change width and height; a 0 in one of
// them means "derive it from the other keeping the picture's proportions".
using ImageSizeHandler = std::function<void(const QString& name, int& width, int& height)>;
// Text lookup for the view's own menu items (99 "Forward in Frame", 100 "Back in Frame").
using TextLookupHandler = std::function<QString(int id)>;

// The events both views raise; the host assigns the members directly.
struct HtmlViewEvents {
    StreamRequestHandler onStreamRequest;
    ImageRequestHandler onImageRequest;
    BitmapRequestHandler onBitmapRequest;
    HotSpotTargetClickHandler onHotSpotTargetClick;
    HotSpotClickHandler onHotSpotClick;
    HotSpotTargetCoveredHandler onHotSpotTargetCovered;
    ProcessingHandler onProcessing;
    MouseMoveHandler onMouseMove;
    MouseUpHandler onMouseUp;
    SoundRequestHandler onSoundRequest;
    ImageSizeHandler onImageSize;
    TextLookupHandler onTextLookup;
};

class HtmlView : public QAbstractScrollArea, public HtmlViewEvents {
    Q_OBJECT
public:
    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    // Events: the members of HtmlViewEvents (public, assign directly).

    // --- Properties. Changing a display default re-lays out the shown document at once. ---
    bool viewImages() const;
    void setViewImages(bool on);
    int historyMaxCount() const;
    void setHistoryMaxCount(int count); // negative counts as 0; trims the history
    QString defFontName() const;
    void setDefFontName(const QString& name);
    QString defPreFontName() const; // fixed-pitch font for pre, code, tt
    void setDefPreFontName(const QString& name);
    int defFontSize() const; // points
    void setDefFontSize(int points); // values below 1 count as 1
    QColor defFontColor() const;
    void setDefFontColor(const QColor& color);
    QColor defHotSpotColor() const;
    void setDefHotSpotColor(const QColor& color);
    QColor defBackground() const;
    void setDefBackground(const QColor& color);
    bool noSelect() const;
    void setNoSelect(bool on);
    QString baseFolder() const; // file-system folder for documents read without onStreamRequest
    void setBaseFolder(const QString& folder);

    // --- Loading ---
    // Loads document `name` (may carry "#anchor"), asking onStreamRequest; records history.
    void loadFromFile(const QString& name);
    // Shows `html` as the document `name` (used to resolve relative links and images); no request,
    // and no history entry (the host that feeds texts keeps its own, as the help window does).
    void loadFromString(const QString& html, const QString& name = QString());
    // Shows document bytes (Windows-1252 unless the page declares UTF-8 or has a BOM).
    void loadFromBuffer(const QByteArray& data, const QString& name = QString());
    // Asks for the shown document again, keeping the scroll position.
    void reload();
    // Scrolls to an anchor (<a name> or id) of the shown document; false when there is none.
    bool positionTo(const QString& anchor);

    QString currentFile() const;   // name of the shown document, "" for none
    QString documentTitle() const; // its <title>
    QString expandName(const QString& relative) const; // resolved against currentFile()

    // --- Position, selection, find, print ---
    int position() const; // vertical scroll value
    void setPosition(int value);
    int selectionLength() const; // characters selected
    QString selectedText() const;
    // Copies the selection to the clipboard; with maxLength >= 0 only that many characters.
    // Returns the number of characters copied.
    int copyToClipboard(int maxLength = -1);
    void selectAll();
    // Finds the next occurrence after the selection (or the cursor); selects and scrolls to it.
    bool findNext(const QString& text, bool matchCase);
    // Prints pages from..to (1-based, clipped to the document's page count) to `printer`. The page
    // is laid out again for the paper with @media print; pages end between lines, and pictures and
    // table rows that fit a page are not cut.
    void print(QPrinter* printer, int fromPage, int toPage);
    // Drops the selection; the next find starts at the top of the page.
    void clearSelection();
    // The shown document's text as the reader sees it (what select all and copy give).
    QString toPlainText() const;
    // Where the selection is, in viewport coordinates (an empty rectangle when nothing is selected).
    QRect selectionRect() const;
    // The picture shown for image source `src` as the page wrote it (after sizing), null when none.
    QImage shownImage(const QString& src) const;
    // Size of the laid-out page in pixels.
    QSize contentSize() const;
    // Waits until the page shown is the whole page laid out for the view's current size (a big
    // page still being made, or made anew after a resize).
    void finishPage();
    // Paints the page as it shows now (the viewport's area) into `painter`.
    void renderViewport(QPainter& painter);

    // --- History ---
    int historyIndex() const;
    void setHistoryIndex(int index); // clipped to 0..historyCount()-1
    int historyCount() const;
    bool goBack();    // setHistoryIndex(index + 1); false when there is nothing older
    bool goForward(); // setHistoryIndex(index - 1); false when there is nothing newer
    void clearHistory();
    QStringList historyNames() const; // newest first

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

Q_SIGNALS:
    // Emitted on a mouse press or focus in this view (FrameView tracks the active frame with it).
    void activated(ql::HtmlView* view);

private:
    friend class FrameView;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace ql
