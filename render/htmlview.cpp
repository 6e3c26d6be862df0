/*
 * Implements a scrolling HTML view: HtmlView's public methods forward to its Impl, which fetches
 * documents through the host's callbacks or the file system, prepares them with the html helpers
 * and builds a render::Page to lay out and paint. Small documents are built at once; big ones go
 * to a PageLoader on a worker thread whose requests are served on this thread through queued calls
 * to serveLoader, which first shows a leading part and then the whole page. The scroll position,
 * selection indices into the page text, a pending anchor and a pending position are shared state
 * that these steps update in a fixed order. Painting caches pixmap bands of fixed row height near
 * the viewport, and the history keeps names together with saved positions.
 */
#include "render/htmlview.h"

#include "render/htmlview_p.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

namespace ql {

namespace {

// Documents read from disk that are larger than this many bytes (64 MiB) are refused with an error
// instead of being read.
constexpr qint64 kMaxDiskDocument = 64 * 1024 * 1024;
// A size asked for by onImageSize is applied only while width times height stays at or below this
// count; e.g. 8192 x 8192 = 67,108,864 is exactly the limit and still scales, while 8193 x 8192
// does not.
constexpr qint64 kMaxShownPixels = 64LL * 1024 * 1024;
// Documents longer than this (characters of markup) are made on a worker thread; their leading
// part (kLeadingChars of the body, three times more while that does not fill the viewport, as when
// the page opens with hidden menus) is shown first.
constexpr qsizetype kBackgroundChars = 96 * 1024;
// Only buildPage passes this to the PageLoader in its Viewport; a restyle passes 0 instead.
constexpr qsizetype kLeadingChars = 32 * 1024;

// The picture drawn for an image that could not be loaded: a framed box with a red cross.
QImage brokenPicture()
{
    // A 20x20 picture: the frame is drawn at 0..19 so it fits inside the image, and both strokes
    // of the cross span 5..14.
    QImage img(20, 20, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, 19, 19);
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawLine(5, 5, 14, 14);
    p.drawLine(14, 5, 5, 14);
    return img;
}

// The stand-in for images while viewImages is off: an empty framed box.
QImage hiddenPicture()
{
    QImage img(20, 20, QImage::Format_ARGB32);
    // The transparent fill lets the page background show inside the frame, unlike the white fill
    // of the broken picture.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, 19, 19);
    return img;
}

// Escapes names and error texts placed into the failure page, so markup characters in them show as
// text.
QString htmlEscape(const QString& s)
{
    return s.toHtmlEscaped();
}

// Word characters for double-click selection are letters, digits and underscore; anything else,
// including hyphens and apostrophes, ends a word.
bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

// ------------------------------------------------------------------------------ Impl

std::optional<QByteArray> HtmlView::Impl::fetch(const QString& name, QString& error) const
{
    // The error is cleared first, so callers can tell a missing file (nullopt with an empty error)
    // from a refused or failing one (nullopt with the error set).
    error.clear();
    // When a stream handler is installed, the file system is not consulted; a nullopt from the
    // handler passes through with an empty error.
    if (q->onStreamRequest) {
        try {
            return q->onStreamRequest(name);
        } catch (const std::exception& e) {
            // An exception from the handler becomes the error text; an empty message is replaced
            // by a generic one, so showFailure still prints something after the colon.
            error = QString::fromLocal8Bit(e.what());
            if (error.isEmpty())
                error = QStringLiteral("error");
            return std::nullopt;
        }
    }
    // Without a handler, names are relative to baseFolder, or to the process's current directory
    // when that is empty; QDir::filePath leaves an absolute name unchanged.
    const QString folder = defaults.baseFolder.isEmpty() ? QDir::currentPath() : defaults.baseFolder;
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size is checked after opening and before reading, so an oversized file is not read into
    // memory.
    if (file.size() > kMaxDiskDocument) {
        error = QStringLiteral("document too large");
        return std::nullopt;
    }
    return file.readAll();
}

// Shows a small error page in place of the document. It is marked as fetched by request, so reload
// tries the fetch again.
void HtmlView::Impl::showFailure(const QString& name, const QString& error)
{
    QString body = QStringLiteral("<html><body><p>Cannot load <b>%1</b>").arg(htmlEscape(name));
    if (!error.isEmpty())
        body += QStringLiteral(": ") + htmlEscape(error);
    body += QStringLiteral("</p></body></html>");
    show(body, name, QString(), true);
    // The failure page leaves the view without a title.
    title.clear();
}

// Calls nest. onProcessing(true) fires only on the first busy(true), and onProcessing(false) fires
// only when the count returns to zero; a busy(false) at zero is ignored. E.g. load takes one
// count, buildPage for a big page takes a second, and the handler sees false only after
// takeLoadedPage releases the loader's count.
void HtmlView::Impl::busy(bool on)
{
    if (on) {
        if (busyDepth++ == 0 && q->onProcessing)
            q->onProcessing(true);
    } else if (busyDepth > 0 && --busyDepth == 0 && q->onProcessing) {
        q->onProcessing(false);
    }
}

// Stores the current scroll position in the current history entry, so going back returns to where
// the reader was; with an empty history nothing happens.
void HtmlView::Impl::saveHistoryPosition()
{
    if (HistoryEntry* cur = history.current())
        cur->position = q->position();
}

// Saves the old entry's position, then pushes a new entry at position 0; the push drops any
// entries newer than the current one.
void HtmlView::Impl::recordHistory(const QString& entryName)
{
    saveHistoryPosition();
    history.push(HistoryEntry{entryName, 0});
}

// Splits off the anchor, then either scrolls within the shown document or fetches and shows a new
// one. With record set, the old position is saved first and the resulting name, plus its anchor,
// is pushed afterwards.
void HtmlView::Impl::load(const QString& name, bool record)
{
    busy(true);
    auto [file, anchor] = html::splitAnchor(name);
    if (record)
        saveHistoryPosition();
    // An empty file part ("#x"), or the same file with an anchor while text is already loaded,
    // counts as an in-page jump and nothing is fetched; the same file without an anchor is fetched
    // again.
    if (file.isEmpty() || (file == currentName && !sourceText.isEmpty() && !anchor.isEmpty())) {
        // A jump inside the shown document.
        if (!anchor.isEmpty())
            q->positionTo(anchor);
    } else {
        QString error;
        const std::optional<QByteArray> data = fetch(file, error);
        if (data)
            show(html::decodeDocument(*data), file, anchor, true);
        else
            showFailure(file, error);
    }
    // The entry uses currentName as it is after show. For a failure that is the failed name, so
    // history records the attempt either way; e.g. loading "a.htm#top" pushes "a.htm#top" at
    // position 0.
    if (record)
        history.push(HistoryEntry{anchor.isEmpty() ? currentName : currentName + QLatin1Char('#') + anchor, 0});
    busy(false);
}

// The click goes first to onHotSpotTargetClick and then to onHotSpotClick, stopping at the first
// that sets handled, then to the router when one is installed. Only when none of these takes it is
// the href resolved against the current document and loaded with a history entry.
void HtmlView::Impl::handleClick(const QString& target, const QString& href)
{
    // Counts every click that arrives here, handled or not.
    ++clicks;
    bool handled = false;
    if (q->onHotSpotTargetClick)
        q->onHotSpotTargetClick(target, href, handled);
    if (!handled && q->onHotSpotClick)
        q->onHotSpotClick(href, handled);
    if (handled)
        return;
    if (router) {
        router(q, target, href);
        return;
    }
    const QString resolved = html::resolveName(currentName, href);
    if (html::isExternalName(resolved))
        return; // no network: web and mail addresses and the like are the host's business
    load(resolved, true);
}

// Colours from the document's <body text/link> win over the view's defaults; the viewport size is
// read at the moment of the call.
render::PageSettings HtmlView::Impl::pageSettings(bool print) const
{
    render::PageSettings s;
    s.fontName = defaults.fontName;
    s.preFontName = defaults.preFontName;
    s.fontSize = defaults.fontSize;
    s.textColor = pageText.isValid() ? pageText : defaults.fontColor;
    s.linkColor = pageLink.isValid() ? pageLink : defaults.hotSpotColor;
    s.print = print;
    s.viewportHeight = q->viewport()->height();
    s.viewportWidth = q->viewport()->width();
    return s;
}

render::PageHost HtmlView::Impl::pageHost()
{
    render::PageHost host;
    // Both lambdas capture this, so the host is usable only while this Impl lives. Style sheets
    // come through the same fetch as documents with the error text dropped, so a failing sheet is
    // simply absent.
    host.fetchStyleSheet = [this](const QString& name) {
        QString error;
        return fetch(name, error);
    };
    host.fetchImage = [this](const QString& name) { return fetchImage(name); };
    return host;
}

// Tries onBitmapRequest, then the bytes from onImageRequest decoded by render::decodePicture. The
// file system is read through fetch only when no bitmap, image or stream handler is installed at
// all. A failure yields the broken picture instead of a null image.
QImage HtmlView::Impl::fetchImage(const QString& name)
{
    // With images off, no handler is asked and onImageSize is skipped.
    if (!defaults.viewImages)
        return hiddenPicture();
    QImage img;
    if (q->onBitmapRequest)
        img = q->onBitmapRequest(name);
    if (img.isNull() && q->onImageRequest) {
        try {
            if (const std::optional<QByteArray> data = q->onImageRequest(name))
                img = render::decodePicture(*data);
        } catch (const std::exception&) {
            img = QImage(); // errors while getting an image only cost the picture
        }
    } else if (img.isNull() && !q->onBitmapRequest && !q->onStreamRequest) {
        // No host at all: pictures come from the file system like the documents.
        QString error;
        if (const std::optional<QByteArray> data = fetch(name, error))
            img = render::decodePicture(*data);
    }
    if (img.isNull())
        return brokenPicture();
    // onImageSize may change w and h, and a side set to zero or less is derived from the other so
    // the aspect ratio is kept; e.g. a 200x100 picture with w set to 0 and h set to 50 gives w =
    // 200*50/100 = 100.
    if (q->onImageSize) {
        int w = img.width(), h = img.height();
        q->onImageSize(name, w, h);
        if (w <= 0 && h > 0)
            w = std::max(1, static_cast<int>(qint64(img.width()) * h / std::max(1, img.height())));
        else if (h <= 0 && w > 0)
            h = std::max(1, static_cast<int>(qint64(img.height()) * w / std::max(1, img.width())));
        // Scaling happens only for a real change within kMaxShownPixels; when both sides are zero
        // or less, the picture keeps its own size.
        if (w > 0 && h > 0 && (w != img.width() || h != img.height()) && qint64(w) * h <= kMaxShownPixels)
            img = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return img;
}

// Puts the default colours into the palette and drops every cached painted band, because bands are
// filled with defaults.background; the page itself is not rebuilt.
void HtmlView::Impl::applyDefaults()
{
    QPalette pal = q->palette();
    pal.setColor(QPalette::Base, defaults.background);
    pal.setColor(QPalette::Window, defaults.background);
    pal.setColor(QPalette::Text, defaults.fontColor);
    pal.setColor(QPalette::Link, defaults.hotSpotColor);
    q->setPalette(pal);
    painted.clear();
    q->viewport()->update();
}

// Replaces the current page: any running loader is cancelled, finished disposals are removed, the
// old page goes to a PageDisposal and the selection is reset. Prepared markup up to
// kBackgroundChars characters is built and laid out right away; longer markup starts a PageLoader
// and leaves page null until serveLoader shows its first part.
void HtmlView::Impl::buildPage(const QString& anchor)
{
    dropLoader();
    leadingFromAnchor = false;
    // Disposals whose work has finished are dropped here, so the list does not grow with every
    // document.
    std::erase_if(disposals, [](const std::unique_ptr<render::PageDisposal>& d) { return d->finished(); });
    // The old page is deleted on a thread of its own (a page of a few thousand elements takes
    // milliseconds to free); one made on a worker thread also hands its memory pool back.
    const bool fromWorker = std::exchange(pageFromWorker, false);
    if (page)
        disposals.push_back(std::make_unique<render::PageDisposal>(std::move(page), fromWorker));
    // Selection indices refer to the old page's text and would point into unrelated text on the
    // new page.
    selectionAnchor = selectionCaret = 0;
    selecting = false;
    const render::PageSettings settings = pageSettings(false);
    // The size tested is that of the prepared markup, not of the source text.
    if (preparedHtml.size() <= kBackgroundChars) {
        page = std::make_unique<render::Page>(pageHost(), settings);
        page->load(preparedHtml, currentName);
        painted.clear();
        layoutPage();
        return;
    }
    // A big document: the view shows nothing until the worker thread has made the page of its
    // leading part, then that, then the whole page. The worker asks the host through this thread.
    page.reset();
    // With page null, painting only fills the background and layoutPage sets the scroll ranges to
    // zero.
    painted.clear();
    layoutPage();
    // This count is released in takeLoadedPage, or in dropLoader when the load is replaced first.
    busy(true);
    HtmlView* view = q;
    // A big page needs the vertical scroll bar: lay it out for the width that leaves.
    int width = q->viewport()->width();
    // When the bar is not shown yet but will appear, its width is taken off now; e.g. an 800-pixel
    // viewport with a 15-pixel bar gives a layout width of 785.
    if (!q->verticalScrollBar()->isVisible() && q->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
        width -= q->verticalScrollBar()->sizeHint().width();
    const render::PageLoader::Viewport viewport{std::max(1, width), q->viewport()->height(), kLeadingChars, anchor};
    // The callback only queues serveLoader onto the view's thread, so every host request and every
    // page change happens there.
    loader = std::make_unique<render::PageLoader>(preparedHtml, currentName, settings, viewport, [view] {
        QMetaObject::invokeMethod(view, [view] { view->d_->serveLoader(); }, Qt::QueuedConnection);
    });
}

// Cancels the current loader and moves it to retiredLoaders, where serveLoader removes it once it
// has finished. It also forgets any pending anchor and restyle and releases the loader's busy
// count. Without a loader, only the pending state is cleared and no busy count is released.
void HtmlView::Impl::dropLoader()
{
    pendingAnchor.clear();
    restyleTimer.stop();
    restyleWidth = -1;
    restylePlace.reset();
    if (!loader)
        return;
    loader->cancel();
    retiredLoaders.push_back(std::move(loader));
    busy(false);
}

// Records the reading position in two ways: the nearest anchor above the top, with the offset from
// it, and the text index at the viewport's top-left. E.g. top 1500 with anchor "ch2" at 1400 gives
// offset 100.
HtmlView::Impl::Place HtmlView::Impl::currentPlace() const
{
    Place place;
    if (!page)
        return place;
    const int top = q->verticalScrollBar()->value();
    if (const auto anchor = page->anchorAbove(top)) {
        place.anchor = anchor->first;
        place.offset = top - anchor->second;
    }
    place.textIndex = page->indexAt(toDocument(QPoint(0, 0)));
    return place;
}

// Prefers the anchor and falls back to scrolling to the top of the first rectangle of the recorded
// character; when neither is found, the position stays as it is.
void HtmlView::Impl::returnTo(const Place& place)
{
    if (!page)
        return;
    if (!place.anchor.isEmpty()) {
        if (const std::optional<int> top = page->anchorTop(place.anchor)) {
            q->setPosition(*top + place.offset);
            return;
        }
    }
    const QVector<QRect> rects = page->rangeRects(place.textIndex, place.textIndex + 1);
    if (!rects.isEmpty())
        q->setPosition(rects.first().top());
}

// Runs from restyleTimer once a resize has settled. Only a page made on a worker is rebuilt, and
// not while its first loader is still running; a loader with restyleWidth >= 0 is itself a restyle
// and gets replaced. The place is captured before dropLoader clears restylePlace. The new loader
// gets no leading part (0) and no anchor, so the old page stays shown until takeLoadedPage swaps
// it and returns to the place.
void HtmlView::Impl::restyleInBackground()
{
    if (!page || !pageFromWorker || (loader && restyleWidth < 0))
        return; // no big page, or its own loader is still making it
    const int width = q->viewport()->width();
    // Nothing to do when the page is already laid out for this width.
    if (width == page->layoutWidth())
        return;
    const Place place = currentPlace();
    dropLoader();
    restyleWidth = width;
    restylePlace = place;
    busy(true);
    HtmlView* view = q;
    const render::PageLoader::Viewport viewport{width, q->viewport()->height(), 0, QString()};
    loader = std::make_unique<render::PageLoader>(preparedHtml, currentName, pageSettings(false), viewport, [view] {
        QMetaObject::invokeMethod(view, [view] { view->d_->serveLoader(); }, Qt::QueuedConnection);
    });
}

// Reached through queued calls from the loader. A nested call is put off with a zero-delay timer
// instead of being served inside the running one. After serving, it shows a leading part when one
// is ready and takes the whole page once the loader has finished.
void HtmlView::Impl::serveLoader()
{
    if (servingLoader) {
        // A host handler runs the event loop while it answers the loader: come back afterwards.
        QTimer::singleShot(0, q, [this] { serveLoader(); });
        return;
    }
    // Loaders of replaced documents end on their own; join the ones that have.
    std::erase_if(retiredLoaders, [](const std::unique_ptr<render::PageLoader>& l) { return l->finished(); });
    if (!loader)
        return;
    render::PageLoader* current = loader.get();
    servingLoader = true;
    current->serve(pageHost());
    servingLoader = false;
    if (loader.get() != current)
        return; // a host handler replaced the document meanwhile
    if (std::unique_ptr<render::Page> leading = loader->takeLeadingPart())
        showLeadingPart(std::move(leading));
    if (loader->finished())
        takeLoadedPage();
}

// Blocks until the current loader is done, serving its host requests meanwhile, so callers that
// need the full text or layout see the whole page. servingLoader is set during the wait and then
// restored, so a queued serveLoader that arrives meanwhile puts itself off.
void HtmlView::Impl::waitForWholePage()
{
    if (restyleTimer.isActive()) { // a resize has not settled yet: make the page for it now
        restyleTimer.stop();
        restyleInBackground();
    }
    if (!loader)
        return;
    render::PageLoader* current = loader.get();
    const bool nested = std::exchange(servingLoader, true);
    current->wait(pageHost());
    servingLoader = nested;
    // When something during the wait replaced the loader, the new loader keeps running and no page
    // is taken.
    if (loader.get() == current)
        takeLoadedPage();
}

// The leading part becomes the shown page at once while the loader keeps making the rest. The
// pending anchor is applied only when the reader has not scrolled since it was set (the bar is
// still at anchorScrollValue), and anchorScrollValue then moves along so takeLoadedPage can make
// the same test.
void HtmlView::Impl::showLeadingPart(std::unique_ptr<render::Page> leading)
{
    leading->setHost(pageHost());
    page = std::move(leading);
    pageFromWorker = true;
    // Kept for takeLoadedPage, because positions on a part that starts at the anchor differ from
    // those on the whole page.
    leadingFromAnchor = loader->leadingPartStartsAtAnchor();
    leadingAnchorTop = 0;
    painted.clear();
    layoutPage();
    if (!pendingAnchor.isEmpty() && q->verticalScrollBar()->value() == anchorScrollValue) {
        if (const std::optional<int> top = page->anchorTop(pendingAnchor)) {
            q->verticalScrollBar()->setValue(*top);
            anchorScrollValue = q->verticalScrollBar()->value();
            // The anchor's top on the leading part; takeLoadedPage keeps the reader's offset from
            // it.
            leadingAnchorTop = *top;
        }
    }
}

void HtmlView::Impl::takeLoadedPage()
{
    std::unique_ptr<render::Page> whole = loader->take();
    // When called from within serve() or wait(), the loader is still on the call stack, so it is
    // retired instead of destroyed.
    if (servingLoader)
        retiredLoaders.push_back(std::move(loader)); // still in use further up: deleted later
    else
        loader.reset();
    const bool fromAnchor = std::exchange(leadingFromAnchor, false);
    const std::optional<Place> restyledAt = std::exchange(restylePlace, std::nullopt);
    restyleWidth = -1;
    // A null result keeps whatever page is already shown.
    if (whole) {
        whole->setHost(pageHost());
        // A selection keeps its place where the texts agree: the whole page's text starts as the
        // leading part's (unless that started at the anchor); a page made anew for a width may
        // show other parts (a narrow screen's menu) and keeps it only when its text is the same.
        const bool sameText = !fromAnchor && (!restyledAt || (page && whole->text() == page->text()));
        // E.g. a selection of 100..200 over a whole page of 150 characters becomes 100..150; when
        // the texts differ, it collapses to 0..0.
        const qsizetype length = sameText ? whole->text().size() : 0;
        selectionAnchor = std::min(selectionAnchor, length);
        selectionCaret = std::min(selectionCaret, length);
        if (page && pageFromWorker) // a page made anew for a width replaces a big one
            disposals.push_back(std::make_unique<render::PageDisposal>(std::move(page)));
        page = std::move(whole);
        pageFromWorker = true;
        painted.clear();
    }
    render::releaseFreedMemory();
    layoutPage();
    const QString anchor = std::exchange(pendingAnchor, QString());
    // The anchor is sought again on the whole page, unless the reader has scrolled meanwhile. A
    // leading part that started at the anchor has positions of its own: where the reader went on
    // it is kept relative to the anchor.
    if (restyledAt && page)
        returnTo(*restyledAt); // the reader stays where they were
    // scrolled is the reader's own movement since the anchor was last applied; only when it is
    // zero, or when the leading part started at the anchor, is the anchor sought again.
    const int scrolled = q->verticalScrollBar()->value() - anchorScrollValue;
    if (!anchor.isEmpty() && page && (scrolled == 0 || fromAnchor)) {
        // In the from-anchor case the reader's offset is kept; e.g. the anchor sat at 40 on the
        // leading part and the reader scrolled to 340, so with the anchor at 5000 on the whole
        // page the position becomes 5000 + 340 - 40 = 5300.
        if (const std::optional<int> top = page->anchorTop(anchor))
            q->setPosition(*top + (fromAnchor ? q->verticalScrollBar()->value() - leadingAnchorTop : 0));
    }
    // Releases the busy count taken when the loader was started.
    busy(false);
}

void HtmlView::Impl::layoutPage()
{
    if (!page) {
        // No page yet (a big one is being made): nothing to scroll; positions asked for meanwhile
        // wait until the page allows them.
        q->verticalScrollBar()->setRange(0, 0);
        q->horizontalScrollBar()->setRange(0, 0);
        q->viewport()->update();
        return;
    }
    // A big page (the whole one, not a leading part) whose styles change at this width is made
    // anew in the background once the size settles; it is shown as it is laid out meanwhile.
    const int width = q->viewport()->width();
    const bool restyles = pageFromWorker && page->restylesAt(width);
    // A pending restyle is dropped when this width no longer restyles. The timer is restarted when
    // the width restyles and differs from the width being made, or when no loader runs. It is
    // stopped when no restyle is needed. E.g. a resize crossing an @media width starts the timer,
    // and each further resize within 150 ms restarts it.
    if (restyleWidth >= 0 && !restyles)
        dropLoader(); // the shown page serves this width after all
    else if (restyles && (restyleWidth >= 0 ? width != restyleWidth : !loader))
        restyleTimer.start();
    else if (!restyles)
        restyleTimer.stop();
    // While a restyle is pending or running, the page keeps its old layout and is only scrolled
    // and clipped; a true result from layout drops the painted bands.
    if (restyleWidth < 0 && !restyleTimer.isActive() && page->layout(width)) {
        painted.clear();
        // Laying out again may compute the styles again (an @media width crossed): the old ones
        // were freed into the worker thread's memory pool, where this thread does not reuse them.
        if (pageFromWorker)
            render::releaseFreedMemory();
    }
    QScrollBar* v = q->verticalScrollBar();
    QScrollBar* h = q->horizontalScrollBar();
    v->setPageStep(q->viewport()->height());
    v->setSingleStep(20);
    h->setPageStep(q->viewport()->width());
    h->setSingleStep(20);
    // Ranges are the laid-out page size minus the viewport, never negative; a change here can
    // trigger the rangeChanged handler that applies a pending position.
    v->setRange(0, std::max(0, page->height() - q->viewport()->height()));
    h->setRange(0, std::max(0, page->width() - q->viewport()->width()));
    q->viewport()->update();
}

// Makes `text` the current document: it stores the name and source, prepares the markup (links,
// maps, colours), resets the hover and any pending position, rebuilds the page and places the view
// at the anchor or at the top. Sound tags reach onSoundRequest last, after the page has been
// started.
void HtmlView::Impl::show(const QString& text, const QString& name, const QString& anchor, bool viaRequest)
{
    currentName = name;
    sourceText = text;
    fromRequest = viaRequest;
    title = html::documentTitle(text);
    html::PreparedDocument prepared = html::prepareDocument(text);
    preparedHtml = prepared.html;
    maps = std::move(prepared.maps);
    pageText = prepared.textColor;
    pageLink = prepared.linkColor;
    // A position left pending by an earlier document must not be applied to this one.
    pendingPosition = -1;
    setHover(QString());
    applyDefaults();
    // Scrolling to the top before building keeps the new page from opening at the old offset.
    q->verticalScrollBar()->setValue(0);
    q->horizontalScrollBar()->setValue(0);
    buildPage(anchor);
    if (anchor.isEmpty()) {
        q->verticalScrollBar()->setValue(0);
    } else if (loader) {
        // The page is being made: go to the anchor when the leading part shows (if it is in it)
        // and again (or first) when the whole page arrives.
        q->verticalScrollBar()->setValue(0);
        pendingAnchor = anchor;
        anchorScrollValue = 0;
    } else if (!q->positionTo(anchor)) {
        q->verticalScrollBar()->setValue(0);
    }
    if (q->onSoundRequest)
        for (const QString& tag : prepared.soundTags)
            q->onSoundRequest(tag);
}

// Rebuilds the page from the already prepared markup after a setting changes and keeps the scroll
// position in pixels; nothing is fetched or prepared again, so document colours and maps stay. For
// a big document the new page is still being made, so setPosition leaves the value pending until
// the range grows.
void HtmlView::Impl::relayout()
{
    if (preparedHtml.isEmpty() && currentName.isEmpty())
        return;
    const int pos = q->position();
    applyDefaults();
    buildPage();
    q->setPosition(pos);
}

// Adds the scroll offsets; e.g. viewport point (10,20) with scroll (0,500) is page point (10,520).
QPoint HtmlView::Impl::toDocument(QPoint viewportPos) const
{
    return viewportPos + QPoint(q->horizontalScrollBar()->value(), q->verticalScrollBar()->value());
}

// Scrolls only an axis on which the rectangle is not fully visible, putting its edge a third of
// the viewport in; e.g. with a viewport 600 high and a match at 2000, the scroll value becomes
// 1800.
void HtmlView::Impl::scrollIntoView(const QRect& r)
{
    const int top = q->verticalScrollBar()->value();
    const int height = q->viewport()->height();
    if (r.top() < top || r.bottom() > top + height)
        q->verticalScrollBar()->setValue(std::max(0, r.top() - height / 3));
    const int left = q->horizontalScrollBar()->value();
    const int width = q->viewport()->width();
    if (r.left() < left || r.right() > left + width)
        q->horizontalScrollBar()->setValue(std::max(0, r.left() - width / 3));
}

// Reports only changes. Hrefs in the private scheme are split into target and href, other hrefs
// are reported with an empty target, and an empty href reports that the mouse left all links.
void HtmlView::Impl::setHover(const QString& href)
{
    if (href == hoverHref)
        return;
    hoverHref = href;
    if (!q->onHotSpotTargetCovered)
        return;
    if (href.isEmpty())
        q->onHotSpotTargetCovered(QString(), QString());
    else if (auto link = html::decodeLink(href))
        q->onHotSpotTargetCovered(link->target, link->href);
    else
        q->onHotSpotTargetCovered(QString(), href);
}

// Finds the image-map area under a viewport point: the hit image's usemap names the map, and the
// point is made relative to the image box. An area with noHref gives null here, yet because
// hitArea stops at the first match, it still hides the areas listed after it.
const html::MapArea* HtmlView::Impl::areaAt(QPoint pos) const
{
    if (maps.isEmpty() || !page)
        return nullptr;
    const QPoint docPos = toDocument(pos);
    const render::Page::Hit hit = page->hitTest(docPos);
    if (hit.usemap.isEmpty())
        return nullptr;
    const auto areas = maps.constFind(hit.usemap);
    if (areas == maps.constEnd())
        return nullptr;
    const html::MapArea* area = html::hitArea(*areas, docPos - hit.imageBox.topLeft());
    return area && !area->noHref ? area : nullptr;
}


// ---------------------------------------------------------------------------- HtmlView

HtmlView::HtmlView(QWidget* parent) : QAbstractScrollArea(parent), d_(std::make_unique<Impl>())
{
    d_->q = this;
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Mouse tracking delivers move events without a pressed button, for hover reports and cursor
    // changes.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // renderViewport fills the whole viewport itself, so nothing needs to be erased before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    d_->applyDefaults();
    // Because each resize step restarts this single-shot timer, a restyle starts only once
    // resizing pauses for 150 ms.
    d_->restyleTimer.setSingleShot(true);
    d_->restyleTimer.setInterval(150);
    connect(&d_->restyleTimer, &QTimer::timeout, this, [this] { d_->restyleInBackground(); });
    // A position asked for before the page was tall enough is applied as soon as the range reaches
    // it; e.g. pendingPosition 3000 waits while the maximum is 1200 and is set once the maximum
    // grows to 3000 or more.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (d_->pendingPosition >= 0 && d_->pendingPosition <= max) {
            verticalScrollBar()->setValue(d_->pendingPosition);
            d_->pendingPosition = -1;
        }
    });
}

HtmlView::~HtmlView()
{
    // Worker threads making pages for this view end before it goes.
    d_->loader.reset();
    d_->retiredLoaders.clear();
    d_->disposals.clear();
    // The lambdas below use d_, which dies before the base classes: cut them off first.
    QObject::disconnect(verticalScrollBar(), nullptr, this, nullptr);
    QObject::disconnect(this, nullptr, this, nullptr);
}

bool HtmlView::viewImages() const { return d_->defaults.viewImages; }
// A change rebuilds the page, so every image is asked for again or replaced by the empty frame.
void HtmlView::setViewImages(bool on)
{
    if (d_->defaults.viewImages == on)
        return;
    d_->defaults.viewImages = on;
    d_->relayout();
}

int HtmlView::historyMaxCount() const { return d_->history.maxCount(); }
// Shrinking the limit drops the oldest entries at once.
void HtmlView::setHistoryMaxCount(int count) { d_->history.setMaxCount(count); }

QString HtmlView::defFontName() const { return d_->defaults.fontName; }
void HtmlView::setDefFontName(const QString& name)
{
    if (d_->defaults.fontName == name)
        return;
    d_->defaults.fontName = name;
    d_->relayout();
}
QString HtmlView::defPreFontName() const { return d_->defaults.preFontName; }
void HtmlView::setDefPreFontName(const QString& name)
{
    if (d_->defaults.preFontName == name)
        return;
    d_->defaults.preFontName = name;
    d_->relayout();
}
int HtmlView::defFontSize() const { return d_->defaults.fontSize; }
void HtmlView::setDefFontSize(int points)
{
    // Sizes below 1 point are raised to 1 before the comparison, so setDefFontSize(0) on a view
    // already at 1 point does nothing.
    points = std::max(points, 1);
    if (d_->defaults.fontSize == points)
        return;
    d_->defaults.fontSize = points;
    d_->relayout();
}
QColor HtmlView::defFontColor() const { return d_->defaults.fontColor; }
void HtmlView::setDefFontColor(const QColor& color)
{
    if (d_->defaults.fontColor == color)
        return;
    d_->defaults.fontColor = color;
    d_->relayout();
}
QColor HtmlView::defHotSpotColor() const { return d_->defaults.hotSpotColor; }
void HtmlView::setDefHotSpotColor(const QColor& color)
{
    if (d_->defaults.hotSpotColor == color)
        return;
    d_->defaults.hotSpotColor = color;
    d_->relayout();
}
QColor HtmlView::defBackground() const { return d_->defaults.background; }
// Only the palette and the painted bands change and the page is not rebuilt, because the view
// paints the background itself.
void HtmlView::setDefBackground(const QColor& color)
{
    if (d_->defaults.background == color)
        return;
    d_->defaults.background = color;
    d_->applyDefaults();
}
bool HtmlView::noSelect() const { return d_->defaults.noSelect; }
void HtmlView::setNoSelect(bool on)
{
    // Turning selection off also clears any current selection.
    d_->defaults.noSelect = on;
    if (on)
        clearSelection();
}
QString HtmlView::baseFolder() const { return d_->defaults.baseFolder; }
// Takes effect at the next fetch; the shown document is not loaded again.
void HtmlView::setBaseFolder(const QString& folder) { d_->defaults.baseFolder = folder; }

void HtmlView::loadFromFile(const QString& name)
{
    // Goes through load with history recording, so a name whose file part is empty or names the
    // shown document only scrolls to its anchor.
    d_->load(name, true);
}

// Shows text given by the caller without fetching. The old position is saved but no history entry
// is pushed, and the document is marked as not coming by request, so reload shows the same text
// again.
void HtmlView::loadFromString(const QString& html, const QString& name)
{
    d_->busy(true);
    d_->saveHistoryPosition();
    d_->show(html, name, QString(), false);
    d_->busy(false);
}

void HtmlView::loadFromBuffer(const QByteArray& data, const QString& name)
{
    loadFromString(html::decodeDocument(data), name);
}

// A document that came by request is fetched again by name, while text given directly is shown
// again from sourceText. The pixel position is restored afterwards, and it is left pending when
// the new page is not yet tall enough.
void HtmlView::reload()
{
    // When nothing has ever been shown, there is nothing to reload.
    if (d_->currentName.isEmpty() && d_->sourceText.isEmpty())
        return;
    d_->busy(true);
    const int pos = position();
    if (d_->fromRequest && !d_->currentName.isEmpty()) {
        QString error;
        const std::optional<QByteArray> data = d_->fetch(d_->currentName, error);
        if (data)
            d_->show(html::decodeDocument(*data), d_->currentName, QString(), true);
        else
            d_->showFailure(d_->currentName, error);
    } else {
        d_->show(d_->sourceText, d_->currentName, QString(), false);
    }
    setPosition(pos);
    d_->busy(false);
}

// Waits for a big page to finish so the anchor can be found anywhere in it, lays the page out at
// the current width and scrolls the anchor to the top. Returns false for an empty or unknown
// anchor and when there is no page.
bool HtmlView::positionTo(const QString& anchor)
{
    if (anchor.isEmpty())
        return false;
    d_->waitForWholePage();
    if (!d_->page)
        return false;
    d_->layoutPage();
    const std::optional<int> top = d_->page->anchorTop(anchor);
    if (!top)
        return false;
    setPosition(*top);
    return true;
}

QString HtmlView::currentFile() const { return d_->currentName; }
QString HtmlView::documentTitle() const { return d_->title; }
QString HtmlView::expandName(const QString& relative) const
{
    return html::resolveName(d_->currentName, relative);
}

// A pending position wins over the bar's value, so a position saved before the page has grown
// gives back what was set.
int HtmlView::position() const
{
    if (d_->pendingPosition >= 0)
        return d_->pendingPosition;
    return verticalScrollBar()->value();
}

// Negative values are raised to 0. E.g. with a maximum of 1200, setPosition(3000) shows 1200 now
// and keeps 3000 pending for the rangeChanged handler.
void HtmlView::setPosition(int value)
{
    value = std::max(value, 0);
    d_->layoutPage();
    if (value <= verticalScrollBar()->maximum()) {
        verticalScrollBar()->setValue(value);
        d_->pendingPosition = -1;
    } else {
        // Not laid out at its final size yet (hidden, or still growing): apply when the range allows.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        d_->pendingPosition = value;
    }
}

// Anchor and caret may lie in either order; the length is their distance in characters of the page
// text.
int HtmlView::selectionLength() const
{
    return static_cast<int>(std::abs(d_->selectionCaret - d_->selectionAnchor));
}

QString HtmlView::selectedText() const
{
    if (!d_->page)
        return QString();
    // Selection indices point into page->text(), the plain text of the laid-out page.
    const qsizetype from = std::min(d_->selectionAnchor, d_->selectionCaret);
    const qsizetype to = std::max(d_->selectionAnchor, d_->selectionCaret);
    return d_->page->text().mid(from, to - from);
}

int HtmlView::copyToClipboard(int maxLength)
{
    QString text = selectedText();
    if (text.isEmpty())
        return 0;
    // A negative maxLength means no limit; the result is the number of characters put on the
    // clipboard, and 0 when nothing was selected.
    if (maxLength >= 0 && text.size() > maxLength)
        text.truncate(maxLength);
    QApplication::clipboard()->setText(text);
    return static_cast<int>(text.size());
}

void HtmlView::selectAll()
{
    // Waits for the whole page, so the selection covers the whole document and not just a leading
    // part.
    d_->waitForWholePage();
    if (!d_->page)
        return;
    d_->selectionAnchor = 0;
    d_->selectionCaret = d_->page->text().size();
    viewport()->update();
}

void HtmlView::clearSelection()
{
    d_->selectionAnchor = d_->selectionCaret = 0;
    viewport()->update();
}

QString HtmlView::toPlainText() const
{
    // Although the method is const, it may block while a big page is still being made, serving the
    // loader's requests meanwhile.
    d_->waitForWholePage();
    return d_->page ? d_->page->text() : QString();
}

// The union of the selected text's rectangles, moved into viewport coordinates; an empty rectangle
// when nothing is selected.
QRect HtmlView::selectionRect() const
{
    if (!d_->page || selectionLength() == 0)
        return QRect();
    QRect r;
    for (const QRect& part : d_->page->rangeRects(std::min(d_->selectionAnchor, d_->selectionCaret),
                                                  std::max(d_->selectionAnchor, d_->selectionCaret)))
        r |= part;
    return r.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

QImage HtmlView::shownImage(const QString& src) const
{
    d_->waitForWholePage();
    return d_->page ? d_->page->imageForSource(src) : QImage();
}

// Forces a big page to completion and lays it out at the current width.
void HtmlView::finishPage()
{
    d_->waitForWholePage();
    d_->layoutPage();
}

QSize HtmlView::contentSize() const
{
    d_->waitForWholePage();
    return d_->page ? QSize(d_->page->width(), d_->page->height()) : QSize();
}

// Searches the page text from the end of the current selection, so repeated calls step through the
// matches; a match becomes the selection and is scrolled into view. There is no wrap-around, so
// after the last match it returns false. E.g. with "ab" selected at 10..12, the next search starts
// at 12.
bool HtmlView::findNext(const QString& text, bool matchCase)
{
    d_->waitForWholePage();
    if (text.isEmpty() || !d_->page)
        return false;
    const QString& all = d_->page->text();
    const qsizetype from = std::max(d_->selectionAnchor, d_->selectionCaret);
    const qsizetype at = all.indexOf(text, from, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (at < 0)
        return false;
    d_->selectionAnchor = at;
    d_->selectionCaret = at + text.size();
    QRect r;
    for (const QRect& part : d_->page->rangeRects(at, at + text.size()))
        r |= part;
    if (!r.isNull())
        d_->scrollIntoView(r);
    viewport()->update();
    return true;
}

// Builds a separate Page for the printer with the print settings, splits it into sheets at breaks
// that avoid cutting lines and draws the requested range; the shown page is left as it is.
void HtmlView::print(QPrinter* printer, int fromPage, int toPage)
{
    if (!printer || d_->preparedHtml.isEmpty())
        return;
    fromPage = std::max(fromPage, 1);
    toPage = std::max(toPage, fromPage);
    // The page is laid out again for the paper at 96 pixels per inch, with the print styles.
    const QRectF paper = printer->pageRect(QPrinter::DevicePixel);
    // Layout units are 96 per inch; e.g. a 600-dpi printer gives scale 6.25, and a printable area
    // 4800 pixels wide gives a layout width of 768.
    const qreal scale = printer->resolution() / 96.0;
    const int width = std::max(1, static_cast<int>(paper.width() / scale));
    const int height = std::max(1, static_cast<int>(paper.height() / scale));
    render::PageSettings settings = d_->pageSettings(true);
    settings.viewportHeight = height;
    settings.viewportWidth = width;
    render::Page page(d_->pageHost(), settings);
    page.load(d_->preparedHtml, d_->currentName);
    page.layout(width);
    // Page breaks: each page ends before the first line or picture it would cut.
    QList<QPair<int, int>> pages;
    // Each sheet runs from top to the break pageBreakBefore finds before top + height, with at
    // most 100000 sheets; an empty page still gives one sheet, since the loop runs while top <
    // max(height, 1).
    for (int top = 0; top < std::max(page.height(), 1) && pages.size() < 100000;) {
        const int end = page.pageBreakBefore(top, top + height);
        pages.append({top, end});
        top = end;
    }
    // A start beyond the last sheet prints nothing; the end is clipped to the number of sheets.
    if (fromPage > pages.size())
        return;
    toPage = std::min<int>(toPage, static_cast<int>(pages.size()));
    QPainter painter;
    if (!painter.begin(printer))
        return;
    for (int i = fromPage; i <= toPage; ++i) {
        if (i > fromPage)
            printer->newPage();
        const auto [top, end] = pages[i - 1];
        painter.save();
        painter.scale(scale, scale);
        // The canvas background covers the whole sheet, also below the end of the last part.
        painter.translate(0, -top);
        page.drawCanvas(painter, QRect(0, top, width, height));
        painter.translate(0, top);
        // The clip is set in sheet coordinates before translating back, so only the sheet's own
        // end - top units of the document are drawn.
        painter.setClipRect(QRect(0, 0, width, end - top));
        painter.translate(0, -top);
        // The lines that touch the page's edges belong to the neighbouring pages: keep them out
        // of the drawing (a clipped line would still leave its text in the printer's output).
        page.draw(painter, QRect(0, top + 1, width, std::max(1, end - top - 2)));
        painter.restore();
    }
    painter.end();
}

int HtmlView::historyIndex() const { return d_->history.index(); }
int HtmlView::historyCount() const { return d_->history.count(); }

// Saves the current position and moves to the clipped index. The entry's file is then loaded
// without recording, then the saved position is restored, or the view goes to the entry's anchor
// when no position was saved (position 0).
void HtmlView::setHistoryIndex(int index)
{
    if (d_->history.empty())
        return;
    d_->saveHistoryPosition();
    const Impl::HistoryEntry* entry = d_->history.moveTo(index);
    if (!entry)
        return;
    const Impl::HistoryEntry target = *entry;
    d_->busy(true);
    auto [file, anchor] = html::splitAnchor(target.name);
    // The file is loaded again unless it is the one already shown and it came by request; a
    // document shown from a string is fetched by name here.
    if (file != d_->currentName || !d_->fromRequest)
        d_->load(file, false);
    setPosition(target.position);
    if (target.position == 0 && !anchor.isEmpty())
        positionTo(anchor);
    d_->busy(false);
}

// Back passes +1 and forward -1, matching the history's order, in which a larger index is older.
bool HtmlView::goBack() { return stepHistory(*this, 1); }

bool HtmlView::goForward() { return stepHistory(*this, -1); }

void HtmlView::clearHistory() { d_->history.clear(); }

// Names come newest first, each with its anchor when one was recorded.
QStringList HtmlView::historyNames() const
{
    QStringList out;
    for (int i = 0; i < d_->history.count(); ++i)
        out << d_->history.at(i).name;
    return out;
}

// ------------------------------------------------------------------------------ painting

void HtmlView::Impl::paintRows(int first, int last)
{
    // Paints the rows first..last that no cached band holds yet into one new pixmap band. Cached
    // rows at either end are skipped first, so asking for 3..10 with 3..5 cached paints 6..10;
    // cached rows in the middle of the range are painted again.
    while (first <= last && painted.bandWith(first))
        ++first;
    while (last >= first && painted.bandWith(last))
        --last;
    if (first > last || !page)
        return;
    const int rowHeight = PaintedBands::kRowHeight;
    const QRect band(painted.left, first * rowHeight, painted.width, (last - first + 1) * rowHeight);
    // The pixmap is sized in device pixels: at ratio 2 it has twice as many pixel rows as the band
    // has page units.
    QPixmap pixmap(band.size() * painted.ratio);
    pixmap.setDevicePixelRatio(painted.ratio);
    // The fill uses the default background, which is why applyDefaults drops the bands when that
    // colour changes.
    pixmap.fill(defaults.background);
    {
        QPainter p(&pixmap);
        p.translate(-band.topLeft());
        page->draw(p, band);
    }
    painted.bands.push_back(PaintedBands::Band{first, last, pixmap});
}

// Rows worth keeping around the viewport, favouring the scroll direction: half a viewport ahead
// and a quarter behind. E.g. height 800 at top 4000 scrolling down keeps page units 3800..5199.
std::pair<int, int> HtmlView::Impl::rowsToKeep() const
{
    const int rowHeight = PaintedBands::kRowHeight;
    const int top = std::max(0, q->verticalScrollBar()->value());
    const int height = std::max(1, q->viewport()->height());
    const int ahead = height / 2, behind = height / 4;
    const int from = lastScrollStep >= 0 ? top - behind : top - ahead;
    const int to = lastScrollStep >= 0 ? top + height + ahead : top + height + behind;
    return {std::max(0, from) / rowHeight, std::max(0, to - 1) / rowHeight};
}

void HtmlView::Impl::paintPage(QPainter& painter, const QRect& area)
{
    const qreal ratio = q->viewport()->devicePixelRatioF();
    // Bands depend on the painted strip's left edge, its width and the device pixel ratio; any
    // change drops them all.
    if (area.left() != painted.left || area.width() != painted.width || ratio != painted.ratio) {
        painted.clear();
        painted.left = area.left();
        painted.width = area.width();
        painted.ratio = ratio;
    }
    const int rowHeight = PaintedBands::kRowHeight;
    const int first = std::max(0, area.top()) / rowHeight;
    const int last = std::max(0, area.bottom()) / rowHeight;
    // Bands far from the viewport go before new ones are painted: memory stays at about two
    // screens' worth of pixels.
    const auto [keepFirst, keepLast] = rowsToKeep();
    // The kept range always includes the rows being painted now.
    painted.keepOnly(std::min(first, keepFirst), std::max(last, keepLast));
    paintRows(first, last);
    for (int row = first; row <= last; ++row) {
        const PaintedBands::Band* band = painted.bandWith(row);
        if (!band)
            continue;
        // This row's offset inside its band's pixmap, in device pixels; rows are copied one by one
        // because neighbouring rows may sit in different bands.
        const int offset = qRound((row - band->first) * rowHeight * painted.ratio);
        painter.drawPixmap(QRect(painted.left, row * rowHeight, painted.width, rowHeight), band->pixmap,
                           QRect(0, offset, band->pixmap.width(), qRound(rowHeight * painted.ratio)));
    }
    // At most one paintAhead is queued per pass of the event loop.
    if (!paintAheadQueued) {
        paintAheadQueued = true;
        QTimer::singleShot(0, q, [this] { paintAhead(); });
    }
}

// After a paint, fills the rows between the viewport's edge and the keep limit in the scroll
// direction, so the next scroll step finds cached bands. Going down it stops at the page's last
// row; going up it paints from keepFirst to the row just above the top.
void HtmlView::Impl::paintAhead()
{
    paintAheadQueued = false;
    if (!page || painted.width <= 0)
        return;
    const int rowHeight = PaintedBands::kRowHeight;
    const auto [keepFirst, keepLast] = rowsToKeep();
    const int top = std::max(0, q->verticalScrollBar()->value());
    if (lastScrollStep >= 0) {
        const int lastRow = std::max(0, page->height() - 1) / rowHeight;
        paintRows((top + q->viewport()->height()) / rowHeight, std::min(keepLast, lastRow));
    } else {
        paintRows(keepFirst, top / rowHeight - 1);
    }
}

// Fills the viewport, then draws the cached page bands and the selection in page coordinates
// shifted by the scroll offsets. The selection is painted over the bands each time instead of into
// them, so changing it needs no band repaint.
void HtmlView::renderViewport(QPainter& painter)
{
    const QRect area(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
    painter.fillRect(QRect(QPoint(0, 0), viewport()->size()), d_->defaults.background);
    if (!d_->page)
        return;
    painter.save();
    painter.translate(-area.topLeft());
    d_->paintPage(painter, area);
    if (selectionLength() > 0) {
        QColor highlight = palette().color(QPalette::Highlight);
        // An alpha of 110 out of 255 lets the text show through the highlight.
        highlight.setAlpha(110);
        for (const QRect& r : d_->page->rangeRects(std::min(d_->selectionAnchor, d_->selectionCaret),
                                                   std::max(d_->selectionAnchor, d_->selectionCaret), area))
            painter.fillRect(r, highlight);
    }
    painter.restore();
}

void HtmlView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    renderViewport(painter);
}

void HtmlView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Each resize lays the page out again at the new width, or starts a restyle for a big page.
    d_->layoutPage();
}

void HtmlView::scrollContentsBy(int, int dy)
{
    // lastScrollStep is 1 going down and -1 going up; it decides which side rowsToKeep and
    // paintAhead favour.
    if (dy != 0)
        d_->lastScrollStep = dy < 0 ? 1 : -1; // contents move up: the reader goes down
    viewport()->update();
}

void HtmlView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    // Select All is ignored while selection is off; Copy still copies a selection that exists.
    if (event->matches(QKeySequence::SelectAll) && !d_->defaults.noSelect) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copyToClipboard();
    } else if (event->key() == Qt::Key_Home) {
        v->setValue(0);
    } else if (event->key() == Qt::Key_End) {
        v->setValue(v->maximum());
    } else if (event->key() == Qt::Key_Space) {
        // Space moves by nine tenths of a page step, so one line stays visible; e.g. a page step
        // of 600 moves 540, upward with Shift, and the scroll bar clips values outside its range.
        v->setValue(v->value() + (event->modifiers() & Qt::ShiftModifier ? -1 : 1) * v->pageStep() * 9 / 10);
    } else {
        // Other keys keep the base class's scrolling, such as the arrow and page keys.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ------------------------------------------------------------------------------ mouse

void HtmlView::mouseMoveEvent(QMouseEvent* event)
{
    // Extends a drag selection, then finds the link under the mouse: a page hotspot first,
    // otherwise an image-map area, whose link is encoded in the private scheme so that setHover
    // reports its target. The cursor becomes a hand over links and a text beam over text while
    // selection is allowed.
    const QPoint pos = event->position().toPoint();
    if (d_->selecting && d_->page && (event->buttons() & Qt::LeftButton)) {
        d_->selectionCaret = d_->page->indexAt(d_->toDocument(pos));
        viewport()->update();
    }
    QString href;
    bool overText = false;
    if (d_->page) {
        const render::Page::Hit hit = d_->page->hitTest(d_->toDocument(pos));
        href = hit.href;
        overText = hit.overText;
    }
    const html::MapArea* area = href.isEmpty() ? d_->areaAt(pos) : nullptr;
    if (area)
        href = html::encodeLink({area->target, area->href});
    d_->overArea = area != nullptr;
    if (!href.isEmpty())
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (overText && !d_->defaults.noSelect)
        viewport()->setCursor(Qt::IBeamCursor);
    else
        viewport()->unsetCursor();
    d_->setHover(href);
    if (onMouseMove)
        onMouseMove(this, event->modifiers(), pos);
}

// The press point is kept so that mouseReleaseEvent can tell a click from a drag. Shift moves only
// the caret and keeps the existing anchor; otherwise anchor and caret both start at the pressed
// character.
void HtmlView::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT activated(this);
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        d_->pressPos = event->position().toPoint();
        if (d_->page && !d_->defaults.noSelect) {
            const qsizetype at = d_->page->indexAt(d_->toDocument(d_->pressPos));
            if (event->modifiers() & Qt::ShiftModifier) {
                d_->selectionCaret = at;
            } else {
                d_->selectionAnchor = d_->selectionCaret = at;
            }
            d_->selecting = true;
            viewport()->update();
        }
    }
    event->accept();
}

// Grows outward from the character under the mouse over word characters; e.g. in "foo_bar baz", a
// double click on the b of bar selects "foo_bar". On the space just after a word, that word is
// selected, because going left the test is on text[from - 1].
void HtmlView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !d_->page || d_->defaults.noSelect)
        return;
    // Selects the word under the mouse.
    const QString& text = d_->page->text();
    qsizetype at = d_->page->indexAt(d_->toDocument(event->position().toPoint()));
    qsizetype from = at, to = at;
    while (from > 0 && isWordCharacter(text[from - 1]))
        --from;
    while (to < text.size() && isWordCharacter(text[to]))
        ++to;
    d_->selectionAnchor = from;
    d_->selectionCaret = to;
    // Cleared so that dragging after the double click does not move the caret.
    d_->selecting = false;
    viewport()->update();
}

// Ends a drag selection. A left release within the drag distance of the press counts as a click
// and follows the link or map area under the mouse; links in the private scheme carry their own
// target, and any other href uses the hit's target.
void HtmlView::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QPoint pos = event->position().toPoint();
    if (button == Qt::LeftButton)
        d_->selecting = false;
    // E.g. with a drag distance of 10, a press at (100,100) and a release at (104,103) give a
    // Manhattan length of 7, so this counts as a click.
    const bool click = (pos - d_->pressPos).manhattanLength() < QApplication::startDragDistance();
    if (button == Qt::LeftButton && click && d_->page) {
        // A click (no drag): follow the link or map area under the mouse.
        const render::Page::Hit hit = d_->page->hitTest(d_->toDocument(pos));
        if (!hit.href.isEmpty()) {
            if (auto link = html::decodeLink(hit.href))
                d_->handleClick(link->target, link->href);
            else
                d_->handleClick(hit.target, hit.href);
        } else if (const html::MapArea* area = d_->areaAt(pos)) {
            const html::MapArea copy = *area; // the click may replace the document and its maps
            d_->handleClick(copy.target, copy.href);
        }
    }
    // onMouseUp runs after any link has been followed, so it may already see a new document.
    if (onMouseUp)
        onMouseUp(this, button, mods, pos);
}

void HtmlView::leaveEvent(QEvent* event)
{
    d_->setHover(QString());
    QAbstractScrollArea::leaveEvent(event);
}

void HtmlView::focusInEvent(QFocusEvent* event)
{
    Q_EMIT activated(this);
    QAbstractScrollArea::focusInEvent(event);
}

void HtmlView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    auto text = [this](int id, const char* fallback) {
        return onTextLookup ? onTextLookup(id) : QString::fromLatin1(fallback);
    };
    // The frame history actions appear only when inFrame is set, with labels from onTextLookup
    // when it is installed. Back is enabled when an older entry exists (index + 1 < count), and
    // forward when the index is above 0.
    if (d_->inFrame) {
        QAction* back = menu.addAction(text(100, "Back in Frame"));
        QAction* fwd = menu.addAction(text(99, "Forward in Frame"));
        back->setObjectName(QStringLiteral("backInFrame"));
        fwd->setObjectName(QStringLiteral("forwardInFrame"));
        back->setEnabled(historyIndex() + 1 < historyCount());
        fwd->setEnabled(historyIndex() > 0);
        connect(back, &QAction::triggered, this, [this] { goBack(); });
        connect(fwd, &QAction::triggered, this, [this] { goForward(); });
        menu.addSeparator();
    }
    QAction* copy = menu.addAction(tr("&Copy"));
    copy->setObjectName(QStringLiteral("copy"));
    copy->setEnabled(selectionLength() > 0);
    connect(copy, &QAction::triggered, this, [this] { copyToClipboard(); });
    QAction* all = menu.addAction(tr("Select &All"));
    all->setObjectName(QStringLiteral("selectAll"));
    // Select All stays disabled while selection is off or while there is no page yet.
    all->setEnabled(!d_->defaults.noSelect && d_->page);
    connect(all, &QAction::triggered, this, [this] { selectAll(); });
    // exec blocks in a nested event loop until the menu closes, and a triggered action runs before
    // it returns.
    menu.exec(event->globalPos());
}

} // namespace ql
