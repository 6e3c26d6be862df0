// THtmlView: the single-document HTML view (Qt Widgets, on QTextBrowser).
//
// Documents and images never come from the file system behind the host's back: every document is
// asked for through OnStreamRequest and every image through OnImageRequest (or OnBitmapRequest),
// by name. Names are the host's names ("index.htm", "sub/page.htm", or a native path); a relative
// name in a link or an image is resolved against the name of the document shown ("a/b.htm" +
// "../c.gif" -> "c.gif"). With no OnStreamRequest handler, documents are read from the file system
// (relative names against BaseFolder()).
//
// Links: every <a href> of a shown document is rewritten into a private absolute URL that keeps the
// link's own text and its target, so clicks and hovers report exactly what the page says:
// OnHotSpotTargetClick gets (target, url as written), then OnHotSpotClick gets (url); either may set
// handled = true, which stops the view from following the link. An unhandled link loads into this
// view (a single view has no frames: every target means the whole view).
//
// Defaults: images shown, no history (HistoryMaxCount 0), "Times New Roman" 12 pt (fixed pitch
// "Courier New"), black text, blue links, white background, text selectable.
//
// History: the view keeps its own list of shown documents (name and scroll position), at most
// HistoryMaxCount() entries (0 keeps none). HistoryIndex() 0 is the newest entry; setting a larger
// index goes back, a smaller one forward.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextBrowser>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;

namespace ql {

// --- Events shared by THtmlView and TFrameView ---------------------------------------------
// Document request: the bytes of document `name`, or std::nullopt when there is no such document
// (the view then shows its could-not-load text). A handler may throw std::exception; the message
// is shown in place of the page.
using TStreamRequestEvent = std::function<std::optional<QByteArray>(const QString& name)>;
// Image request: the encoded bytes (BMP, GIF, PNG or JPEG; trailing bytes after the image are
// ignored) or std::nullopt (the view draws its broken-picture placeholder). Exceptions are treated
// as "no image".
using TImageRequestEvent = std::function<std::optional<QByteArray>(const QString& name)>;
// Bitmap request: a ready picture for image `name` (a null QImage means none). Asked first when set.
using TBitmapRequestEvent = std::function<QImage(const QString& name)>;
// Link clicked. `target` is the link's target attribute (or the document's <base target>), empty
// when none; `url` is the href as written in the page. handled = true stops navigation.
using THotSpotTargetClickEvent = std::function<void(const QString& target, const QString& url, bool& handled)>;
using THotSpotClickEvent = std::function<void(const QString& url, bool& handled)>;
// Mouse over a link: target and url as above; both empty when the mouse leaves the link.
using THotSpotTargetCoveredEvent = std::function<void(const QString& target, const QString& url)>;
// busy = true when a load starts, false when it has ended (also after a failed load).
using TProcessingEvent = std::function<void(bool busy)>;
// Mouse moved / released over a document. `sender` is the document view; pos in its viewport.
using TMouseMoveEvent = std::function<void(QWidget* sender, Qt::KeyboardModifiers modifiers, QPoint pos)>;
using TMouseUpEvent = std::function<void(QWidget* sender, Qt::MouseButton button,
                                         Qt::KeyboardModifiers modifiers, QPoint pos)>;
// A background-sound tag (<bgsound ...>) met while loading a document: the tag's text after its
// name up to ">" (at most 150 characters), for example ` src="a.wav" loop=infinite`.
using TSoundRequestEvent = std::function<void(const QString& tagText)>;
// Sizing of image `name` (natural size in). The handler may change width and height; a 0 in one of
// them means "derive it from the other keeping the picture's proportions".
using TImageSizeEvent = std::function<void(const QString& name, int& width, int& height)>;
// Text lookup for the view's own menu items (99 "Forward in Frame", 100 "Back in Frame").
using TTextLookupEvent = std::function<QString(int id)>;

// The events both views raise; the host assigns the members directly.
struct THtmlViewEvents {
    TStreamRequestEvent OnStreamRequest;
    TImageRequestEvent OnImageRequest;
    TBitmapRequestEvent OnBitmapRequest;
    THotSpotTargetClickEvent OnHotSpotTargetClick;
    THotSpotClickEvent OnHotSpotClick;
    THotSpotTargetCoveredEvent OnHotSpotTargetCovered;
    TProcessingEvent OnProcessing;
    TMouseMoveEvent OnMouseMove;
    TMouseUpEvent OnMouseUp;
    TSoundRequestEvent OnSoundRequest;
    TImageSizeEvent OnImageSize;
    TTextLookupEvent OnTextLookup;
};

class THtmlView : public QTextBrowser, public THtmlViewEvents {
    Q_OBJECT
public:
    explicit THtmlView(QWidget* parent = nullptr);
    ~THtmlView() override;

    // Events: the members of THtmlViewEvents (public, assign directly).

    // --- Properties. Changing a display default re-lays out the shown document at once. ---
    bool ViewImages() const;
    void setViewImages(bool on);
    int HistoryMaxCount() const;
    void setHistoryMaxCount(int count); // negative counts as 0; trims the history
    QString DefFontName() const;
    void setDefFontName(const QString& name);
    QString DefPreFontName() const; // fixed-pitch font for pre, code, tt
    void setDefPreFontName(const QString& name);
    int DefFontSize() const; // points
    void setDefFontSize(int points); // values below 1 count as 1
    QColor DefFontColor() const;
    void setDefFontColor(const QColor& color);
    QColor DefHotSpotColor() const;
    void setDefHotSpotColor(const QColor& color);
    QColor DefBackground() const;
    void setDefBackground(const QColor& color);
    bool NoSelect() const;
    void setNoSelect(bool on);
    QString BaseFolder() const; // file-system folder for documents read without OnStreamRequest
    void setBaseFolder(const QString& folder);

    // --- Loading ---
    // Loads document `name` (may carry "#anchor"), asking OnStreamRequest; records history.
    void LoadFromFile(const QString& name);
    // Shows `html` as the document `name` (used to resolve relative links and images); no request,
    // and no history entry (the host that feeds texts keeps its own, as the help window does).
    void LoadFromString(const QString& html, const QString& name = QString());
    // Shows document bytes (Windows-1252 unless the page declares UTF-8 or has a BOM).
    void LoadFromBuffer(const QByteArray& data, const QString& name = QString());
    // Asks for the shown document again, keeping the scroll position.
    void Reload();
    // Scrolls to an anchor (<a name> or id) of the shown document; false when there is none.
    bool PositionTo(const QString& anchor);

    QString CurrentFile() const;   // name of the shown document, "" for none
    QString DocumentTitle() const; // its <title>
    QString ExpandName(const QString& relative) const; // resolved against CurrentFile()

    // --- Position, selection, find, print ---
    int Position() const; // vertical scroll value
    void setPosition(int value);
    int SelLength() const; // characters selected
    QString SelText() const;
    // Copies the selection to the clipboard; with maxLength >= 0 only that many characters.
    // Returns the number of characters copied.
    int CopyToClipboard(int maxLength = -1);
    void SelectAll();
    // Finds the next occurrence after the selection (or the cursor); selects and scrolls to it.
    bool FindNext(const QString& text, bool matchCase);
    // Prints pages from..to (1-based, clipped to the document's page count) to `printer`.
    void Print(QPrinter* printer, int fromPage, int toPage);

    // --- History ---
    int HistoryIndex() const;
    void setHistoryIndex(int index); // clipped to 0..HistoryCount()-1
    int HistoryCount() const;
    bool GoBack();    // setHistoryIndex(index + 1); false when there is nothing older
    bool GoForward(); // setHistoryIndex(index - 1); false when there is nothing newer
    void ClearHistory();
    QStringList HistoryNames() const; // newest first

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

Q_SIGNALS:
    // Emitted on a mouse press or focus in this view (TFrameView tracks the active frame with it).
    void activated(ql::THtmlView* view);

private:
    friend class TFrameView;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace ql
