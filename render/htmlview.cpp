#include "htmlview.h"

#include "htmlview_p.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <exception>

namespace ql {

namespace {

constexpr qint64 kMaxDiskDocument = 64 * 1024 * 1024;

// The picture drawn for an image that could not be loaded: a framed box with a red cross.
QImage brokenPicture()
{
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
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, 19, 19);
    return img;
}

// Decodes BMP, GIF, PNG and JPEG data, recognised by their leading bytes.
QImage decodeImage(const QByteArray& data)
{
    const char* format = nullptr;
    if (data.startsWith("BM"))
        format = "BMP";
    else if (data.startsWith("GIF8"))
        format = "GIF";
    else if (data.startsWith("\x89PNG"))
        format = "PNG";
    else if (data.startsWith("\xFF\xD8"))
        format = "JPG";
    if (!format)
        return QImage();
    return QImage::fromData(data, format);
}

// The name a URL stands for, as the page wrote it (percent escapes decoded).
QString urlText(const QUrl& url)
{
    if (!url.scheme().isEmpty() && url.scheme().size() > 1)
        return url.toString();
    QString s = url.path(QUrl::FullyDecoded);
    if (url.hasQuery())
        s += QLatin1Char('?') + url.query(QUrl::FullyDecoded);
    if (url.hasFragment())
        s += QLatin1Char('#') + url.fragment(QUrl::FullyDecoded);
    return s;
}

QString htmlEscape(const QString& s)
{
    return s.toHtmlEscaped();
}

} // namespace

// ------------------------------------------------------------------------------ Impl

std::optional<QByteArray> HtmlView::Impl::fetch(const QString& name, QString& error) const
{
    error.clear();
    if (q->onStreamRequest) {
        try {
            return q->onStreamRequest(name);
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
            if (error.isEmpty())
                error = QStringLiteral("error");
            return std::nullopt;
        }
    }
    const QString folder = defaults.baseFolder.isEmpty() ? QDir::currentPath() : defaults.baseFolder;
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > kMaxDiskDocument) {
        error = QStringLiteral("document too large");
        return std::nullopt;
    }
    return file.readAll();
}

void HtmlView::Impl::applyDefaults()
{
    QTextDocument* doc = q->document();
    QFont font(defaults.fontName);
    font.setPointSize(defaults.fontSize);
    doc->setDefaultFont(font);
    const QColor text = pageText.isValid() ? pageText : defaults.fontColor;
    const QColor link = pageLink.isValid() ? pageLink : defaults.hotSpotColor;
    doc->setDefaultStyleSheet(QStringLiteral("body { color: %1; }\n"
                                             "a { color: %2; text-decoration: underline; }\n"
                                             "pre, code, tt, kbd, samp { font-family: \"%3\"; }\n")
                                  .arg(text.name(), link.name(), defaults.preFontName));
    QPalette pal = q->palette();
    pal.setColor(QPalette::Base, defaults.background);
    pal.setColor(QPalette::Text, defaults.fontColor);
    pal.setColor(QPalette::Link, defaults.hotSpotColor);
    q->setPalette(pal);
}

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
    pendingPosition = -1;
    setHover(QString());
    applyDefaults();
    q->document()->clear(); // also drops the images cached for the previous document
    q->setHtml(preparedHtml);
    if (anchor.isEmpty() || !q->positionTo(anchor))
        q->verticalScrollBar()->setValue(0);
    if (q->onSoundRequest)
        for (const QString& tag : prepared.soundTags)
            q->onSoundRequest(tag);
}

void HtmlView::Impl::showFailure(const QString& name, const QString& error)
{
    QString body = QStringLiteral("<html><body><p>Cannot load <b>%1</b>").arg(htmlEscape(name));
    if (!error.isEmpty())
        body += QStringLiteral(": ") + htmlEscape(error);
    body += QStringLiteral("</p></body></html>");
    show(body, name, QString(), true);
    title.clear();
}

void HtmlView::Impl::relayout()
{
    if (preparedHtml.isEmpty() && currentName.isEmpty())
        return;
    const int pos = q->position();
    applyDefaults();
    q->document()->clear();
    q->setHtml(preparedHtml);
    q->setPosition(pos);
}

void HtmlView::Impl::busy(bool on)
{
    if (on) {
        if (busyDepth++ == 0 && q->onProcessing)
            q->onProcessing(true);
    } else if (busyDepth > 0 && --busyDepth == 0 && q->onProcessing) {
        q->onProcessing(false);
    }
}

void HtmlView::Impl::saveHistoryPosition()
{
    if (HistoryEntry* cur = history.current())
        cur->position = q->position();
}

void HtmlView::Impl::recordHistory(const QString& entryName)
{
    saveHistoryPosition();
    history.push(HistoryEntry{entryName, 0});
}

void HtmlView::Impl::load(const QString& name, bool record)
{
    busy(true);
    auto [file, anchor] = html::splitAnchor(name);
    if (record)
        saveHistoryPosition();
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
    if (record)
        history.push(HistoryEntry{anchor.isEmpty() ? currentName : currentName + QLatin1Char('#') + anchor, 0});
    busy(false);
}

void HtmlView::Impl::handleClick(const QString& target, const QString& href)
{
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

// ---------------------------------------------------------------------------- HtmlView

HtmlView::HtmlView(QWidget* parent) : QTextBrowser(parent), d_(std::make_unique<Impl>())
{
    d_->q = this;
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    d_->applyDefaults();
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const QString text = url.toString(QUrl::FullyEncoded);
        if (auto link = html::decodeLink(text))
            d_->handleClick(link->target, link->href);
        else
            d_->handleClick(QString(), url.toString());
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (d_->pendingPosition >= 0 && d_->pendingPosition <= max) {
            verticalScrollBar()->setValue(d_->pendingPosition);
            d_->pendingPosition = -1;
        }
    });
}

HtmlView::~HtmlView()
{
    // The lambdas below use d_, which dies before the base classes: cut them off first.
    QObject::disconnect(verticalScrollBar(), nullptr, this, nullptr);
    QObject::disconnect(this, nullptr, this, nullptr);
}

bool HtmlView::viewImages() const { return d_->defaults.viewImages; }
void HtmlView::setViewImages(bool on)
{
    if (d_->defaults.viewImages == on)
        return;
    d_->defaults.viewImages = on;
    d_->relayout();
}

int HtmlView::historyMaxCount() const { return d_->history.maxCount(); }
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
    d_->defaults.noSelect = on;
    setTextInteractionFlags(on ? (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard)
                               : Qt::TextBrowserInteraction);
    if (on) {
        QTextCursor c = textCursor();
        c.clearSelection();
        setTextCursor(c);
    }
}
QString HtmlView::baseFolder() const { return d_->defaults.baseFolder; }
void HtmlView::setBaseFolder(const QString& folder) { d_->defaults.baseFolder = folder; }

void HtmlView::loadFromFile(const QString& name)
{
    d_->load(name, true);
}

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

void HtmlView::reload()
{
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

bool HtmlView::positionTo(const QString& anchor)
{
    if (anchor.isEmpty())
        return false;
    // scrollToAnchor gives no answer; look the anchor up first (names and ids).
    bool found = false;
    for (QTextBlock b = document()->begin(); b.isValid() && !found; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd() && !found; ++it) {
            const QStringList names = it.fragment().charFormat().anchorNames();
            found = names.contains(anchor);
        }
    }
    if (!found)
        return false;
    document()->documentLayout()->documentSize(); // lay the document out so the range is known
    scrollToAnchor(anchor);
    return true;
}

QString HtmlView::currentFile() const { return d_->currentName; }
QString HtmlView::documentTitle() const { return d_->title; }
QString HtmlView::expandName(const QString& relative) const
{
    return html::resolveName(d_->currentName, relative);
}

int HtmlView::position() const
{
    if (d_->pendingPosition >= 0)
        return d_->pendingPosition;
    return verticalScrollBar()->value();
}

void HtmlView::setPosition(int value)
{
    value = std::max(value, 0);
    document()->documentLayout()->documentSize(); // forces the layout and the scroll range
    if (value <= verticalScrollBar()->maximum()) {
        verticalScrollBar()->setValue(value);
        d_->pendingPosition = -1;
    } else {
        // Not laid out at its final size yet (hidden, or still growing): apply when the range allows.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        d_->pendingPosition = value;
    }
}

int HtmlView::selectionLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

QString HtmlView::selectedText() const
{
    return textCursor().selection().toPlainText();
}

int HtmlView::copyToClipboard(int maxLength)
{
    QString text = selectedText();
    if (text.isEmpty())
        return 0;
    if (maxLength >= 0 && text.size() > maxLength)
        text.truncate(maxLength);
    QApplication::clipboard()->setText(text);
    return static_cast<int>(text.size());
}

void HtmlView::selectAll()
{
    QTextBrowser::selectAll();
}

bool HtmlView::findNext(const QString& text, bool matchCase)
{
    if (text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    return find(text, flags);
}

void HtmlView::print(QPrinter* printer, int fromPage, int toPage)
{
    if (!printer)
        return;
    fromPage = std::max(fromPage, 1);
    toPage = std::max(toPage, fromPage);
    printer->setPrintRange(QPrinter::PageRange);
    printer->setFromTo(fromPage, toPage);
    document()->print(printer);
}

int HtmlView::historyIndex() const { return d_->history.index(); }
int HtmlView::historyCount() const { return d_->history.count(); }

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
    if (file != d_->currentName || !d_->fromRequest)
        d_->load(file, false);
    setPosition(target.position);
    if (target.position == 0 && !anchor.isEmpty())
        positionTo(anchor);
    d_->busy(false);
}

bool HtmlView::goBack() { return stepHistory(*this, 1); }

bool HtmlView::goForward() { return stepHistory(*this, -1); }

void HtmlView::clearHistory() { d_->history.clear(); }

QStringList HtmlView::historyNames() const
{
    QStringList out;
    for (int i = 0; i < d_->history.count(); ++i)
        out << d_->history.at(i).name;
    return out;
}

const html::MapArea* HtmlView::Impl::areaAt(QPoint pos) const
{
    if (maps.isEmpty())
        return nullptr;
    QTextDocument* doc = q->document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const QPointF docPos(pos.x() + q->horizontalScrollBar()->value(), pos.y() + q->verticalScrollBar()->value());
    const int hit = layout->hitTest(docPos, Qt::FuzzyHit);
    // The hit position is before or after the image character depending on the half clicked.
    for (int candidate : {hit, hit - 1}) {
        if (candidate < 0)
            continue;
        const QTextBlock block = doc->findBlock(candidate);
        if (!block.isValid() || !block.layout())
            continue;
        QTextImageFormat image;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (candidate >= f.position() && candidate < f.position() + f.length()) {
                if (f.charFormat().isImageFormat())
                    image = f.charFormat().toImageFormat();
                break;
            }
        }
        if (!image.isValid())
            continue;
        const auto mapped = html::decodeMappedImage(image.name());
        if (!mapped)
            continue;
        const auto areas = maps.constFind(mapped->mapName);
        if (areas == maps.constEnd())
            continue;
        QSizeF size(image.width(), image.height());
        if (size.width() <= 0 || size.height() <= 0) {
            const QImage picture = doc->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
            if (size.width() <= 0)
                size.setWidth(picture.width());
            if (size.height() <= 0)
                size.setHeight(picture.height());
        }
        // Images stand on the base line of their text line.
        const int rel = candidate - block.position();
        const QTextLine line = block.layout()->lineForTextPosition(rel);
        if (!line.isValid())
            continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const QRectF rect(origin.x() + line.cursorToX(rel), origin.y() + line.y() + line.ascent() - size.height(),
                          size.width(), size.height());
        if (!rect.contains(docPos))
            continue;
        const html::MapArea* area =
            html::hitArea(*areas, (docPos - rect.topLeft()).toPoint());
        return area && !area->noHref ? area : nullptr;
    }
    return nullptr;
}

QVariant HtmlView::loadResource(int type, const QUrl& name)
{
    QString raw = urlText(name);
    if (const auto mapped = html::decodeMappedImage(name.toString(QUrl::FullyEncoded)))
        raw = mapped->src;
    const QString resolved = html::resolveName(d_->currentName, raw);
    if (type == QTextDocument::ImageResource) {
        if (!d_->defaults.viewImages)
            return hiddenPicture();
        QImage img;
        if (onBitmapRequest)
            img = onBitmapRequest(resolved);
        if (img.isNull() && onImageRequest) {
            try {
                if (const std::optional<QByteArray> data = onImageRequest(resolved))
                    img = decodeImage(*data);
            } catch (const std::exception&) {
                img = QImage(); // errors while getting an image only cost the picture
            }
        } else if (img.isNull() && !onBitmapRequest && !onStreamRequest) {
            // No host at all: pictures come from the file system like the documents.
            QString error;
            if (const std::optional<QByteArray> data = d_->fetch(resolved, error))
                img = decodeImage(*data);
        }
        if (img.isNull())
            return brokenPicture();
        if (onImageSize) {
            int w = img.width(), h = img.height();
            onImageSize(resolved, w, h);
            if (w <= 0 && h > 0)
                w = std::max(1, static_cast<int>(qint64(img.width()) * h / std::max(1, img.height())));
            else if (h <= 0 && w > 0)
                h = std::max(1, static_cast<int>(qint64(img.height()) * w / std::max(1, img.width())));
            if (w > 0 && h > 0 && (w != img.width() || h != img.height()) && qint64(w) * h <= 64LL * 1024 * 1024)
                img = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        return img;
    }
    if (type == QTextDocument::StyleSheetResource) {
        QString error;
        if (const std::optional<QByteArray> data = d_->fetch(html::splitAnchor(resolved).first, error))
            return html::decodeDocument(*data);
        return QVariant();
    }
    return QVariant();
}

void HtmlView::doSetSource(const QUrl& name, QTextDocument::ResourceType)
{
    // Everything goes through the request path; QTextBrowser's own loading is never used.
    if (!name.isEmpty())
        loadFromFile(urlText(name));
}

void HtmlView::Impl::setHover(const QString& href)
{
    // Hover is tracked here rather than through QTextBrowser's highlighting, so that leaving the
    // view while over a link is reported too.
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

void HtmlView::mouseMoveEvent(QMouseEvent* event)
{
    QTextBrowser::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    QString href = anchorAt(pos);
    const html::MapArea* area = href.isEmpty() ? d_->areaAt(pos) : nullptr;
    if (area) {
        href = html::encodeLink({area->target, area->href});
        viewport()->setCursor(Qt::PointingHandCursor);
    } else if (d_->overArea) {
        viewport()->unsetCursor();
    }
    d_->overArea = area != nullptr;
    d_->setHover(href);
    if (onMouseMove)
        onMouseMove(this, event->modifiers(), event->position().toPoint());
}

void HtmlView::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QPoint pos = event->position().toPoint();
    const int clicksBefore = d_->clicks;
    QTextBrowser::mouseReleaseEvent(event);
    if (button == Qt::LeftButton && d_->clicks == clicksBefore && (pos - d_->pressPos).manhattanLength() < QApplication::startDragDistance()
        && anchorAt(pos).isEmpty()) {
        if (const html::MapArea* area = d_->areaAt(pos)) {
            const html::MapArea copy = *area; // the click may replace the document and its maps
            d_->handleClick(copy.target, copy.href);
        }
    }
    if (onMouseUp)
        onMouseUp(this, button, mods, pos);
}

void HtmlView::leaveEvent(QEvent* event)
{
    d_->setHover(QString());
    QTextBrowser::leaveEvent(event);
}

void HtmlView::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT activated(this);
    if (event->button() == Qt::LeftButton)
        d_->pressPos = event->position().toPoint();
    QTextBrowser::mousePressEvent(event);
}

void HtmlView::focusInEvent(QFocusEvent* event)
{
    Q_EMIT activated(this);
    QTextBrowser::focusInEvent(event);
}

void HtmlView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(event->pos());
    if (d_->inFrame) {
        auto text = [this](int id, const char* fallback) {
            return onTextLookup ? onTextLookup(id) : QString::fromLatin1(fallback);
        };
        QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
        QAction* back = new QAction(text(100, "Back in Frame"), menu);
        QAction* fwd = new QAction(text(99, "Forward in Frame"), menu);
        back->setObjectName(QStringLiteral("backInFrame"));
        fwd->setObjectName(QStringLiteral("forwardInFrame"));
        back->setEnabled(historyIndex() + 1 < historyCount());
        fwd->setEnabled(historyIndex() > 0);
        connect(back, &QAction::triggered, this, [this] { goBack(); });
        connect(fwd, &QAction::triggered, this, [this] { goForward(); });
        menu->insertAction(first, back);
        menu->insertAction(first, fwd);
        if (first)
            menu->insertSeparator(first);
    }
    menu->exec(event->globalPos());
    delete menu;
}

} // namespace ql
