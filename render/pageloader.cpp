#include "render/pageloader.h"

#include <algorithm>
#include <exception>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ql::render {

PageLoader::PageLoader(QString html, QString name, PageSettings settings, Viewport viewport,
                       std::function<void()> notify)
    : notify_(std::move(notify))
{
    worker_ = std::thread([this, html = std::move(html), name = std::move(name), settings = std::move(settings),
                           viewport]() mutable { run(std::move(html), std::move(name), std::move(settings), viewport); });
}

PageLoader::~PageLoader()
{
    cancel();
    if (worker_.joinable())
        worker_.join();
    // The page dies here, on the owner's thread, with the fonts it made.
}

bool PageLoader::cancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

std::vector<SourceRange> PageLoader::hiddenRanges(const Outline& found, const QString& name,
                                                  const PageSettings& settings, const PageHost& host)
{
    // A page of the head and the first levels of the body's elements costs little (the style
    // sheets and a few hundred elements) and tells which of them the styles hide.
    std::vector<SourceRange> hidden;
    if (found.markup.isEmpty() || cancelled())
        return hidden;
    Page probe(host, settings);
    probe.load(found.markup, name);
    for (const QString& mark : probe.undisplayedElements(kOutlineAttribute)) {
        bool ok = false;
        const qsizetype index = mark.toLongLong(&ok);
        if (!ok || index < 0 || index >= static_cast<qsizetype>(found.elements.size()))
            continue;
        const OutlineElement& element = found.elements[static_cast<std::size_t>(index)];
        if (element.end > 0)
            hidden.push_back(SourceRange{element.start, element.end});
    }
    std::sort(hidden.begin(), hidden.end(), [](const SourceRange& a, const SourceRange& b) { return a.start < b.start; });
    return hidden;
}

void PageLoader::makeLeadingPart(const QString& html, const QString& name, const PageSettings& settings,
                                 Viewport viewport, const PageHost& host)
{
    if (viewport.leadingChars <= 0)
        return;
    const Outline found = outline(html, kOutlineDepth, kOutlineElements, kOutlineChars);
    const std::vector<SourceRange> hidden = hiddenRanges(found, name, settings, host);
    // A page opened at an anchor that lies past the first part starts there: the reader sees the
    // place asked for while the whole page is made.
    std::optional<PartStart> start;
    if (!viewport.anchor.isEmpty()) {
        start = anchorStart(html, viewport.anchor);
        if (start && start->position < leadingPart(html, viewport.leadingChars, hidden).consumed)
            start.reset();
    }
    for (qsizetype chars = viewport.leadingChars; chars > 0 && !cancelled(); chars *= 3) {
        const LeadingPart part = leadingPart(html, chars, hidden, start, &found, kTrailingChars);
        if ((part.consumed - (start ? start->position : 0)) * 2 >= html.size())
            return; // the whole page is not much more work
        auto page = std::make_unique<Page>(host, settings);
        page->load(part.markup, name);
        page->layout(viewport.width);
        if (page->height() < viewport.height && part.consumed < html.size())
            continue; // more hidden content than the outline found: take more
        page->setHost(PageHost());
        {
            std::lock_guard lock(mutex_);
            leading_ = std::move(page);
            leadingFromAnchor_ = start.has_value();
        }
        if (notify_)
            notify_();
        return;
    }
}

bool PageLoader::leadingPartStartsAtAnchor() const
{
    std::lock_guard lock(mutex_);
    return leadingFromAnchor_;
}

std::unique_ptr<Page> PageLoader::takeLeadingPart()
{
    std::lock_guard lock(mutex_);
    return std::move(leading_);
}

void PageLoader::run(QString html, QString name, PageSettings settings, Viewport viewport)
{
    settings.viewportWidth = viewport.width;
    PageHost host;
    host.fetchStyleSheet = [this](const QString& sheet) -> std::optional<QByteArray> {
        if (const auto it = styleSheets_.constFind(sheet); it != styleSheets_.constEnd())
            return *it;
        Request request{Kind::StyleSheet, sheet, false, std::nullopt, QImage()};
        ask(request);
        styleSheets_.insert(sheet, request.styleSheet);
        return request.styleSheet;
    };
    host.fetchImage = [this](const QString& picture) -> QImage {
        if (const auto it = images_.constFind(picture); it != images_.constEnd())
            return *it;
        Request request{Kind::Image, picture, false, std::nullopt, QImage()};
        ask(request);
        images_.insert(picture, request.image);
        return request.image;
    };
    std::unique_ptr<Page> page;
    try {
        makeLeadingPart(html, name, settings, viewport, host);
        if (!cancelled()) { // a replaced document's page is not made at all
            page = std::make_unique<Page>(host, std::move(settings));
            page->load(html, name);
            page->layout(viewport.width);
            // The page keeps no way back to this loader once it is handed over.
            page->setHost(PageHost());
        }
    } catch (const std::exception&) {
        page.reset(); // the owner keeps the page it shows
    }
    {
        std::lock_guard lock(mutex_);
        page_ = std::move(page);
        finished_ = true;
    }
    answered_.notify_all();
    if (notify_)
        notify_();
}

void PageLoader::ask(Request& request)
{
    {
        std::unique_lock lock(mutex_);
        if (cancelled_)
            return;
        open_ = &request;
        ++serial_;
    }
    answered_.notify_all(); // an owner inside wait() serves it at once
    if (notify_)
        notify_();
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return request.answered || cancelled_; });
    open_ = nullptr;
}

bool PageLoader::serve(const PageHost& host)
{
    Kind kind;
    QString name;
    quint64 serial;
    {
        std::lock_guard lock(mutex_);
        if (!open_ || open_->answered || cancelled_)
            return false;
        kind = open_->kind;
        name = open_->name;
        serial = serial_;
    }
    // The host is called without the lock: the worker only waits for the answer meanwhile, and
    // the request stays open until it is answered here or the loader is cancelled. (Should a
    // host handler run the event loop and answer it from there, this answer is dropped.)
    std::optional<QByteArray> styleSheet;
    QImage image;
    if (kind == Kind::StyleSheet && host.fetchStyleSheet)
        styleSheet = host.fetchStyleSheet(name);
    else if (kind == Kind::Image && host.fetchImage)
        image = host.fetchImage(name);
    {
        std::lock_guard lock(mutex_);
        if (!open_ || cancelled_ || serial_ != serial || open_->answered)
            return false;
        open_->styleSheet = std::move(styleSheet);
        open_->image = std::move(image);
        open_->answered = true;
    }
    answered_.notify_all();
    return true;
}

void PageLoader::wait(const PageHost& host)
{
    for (;;) {
        serve(host);
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [&] { return finished_ || (open_ && !open_->answered && !cancelled_); });
        if (finished_)
            return;
    }
}

bool PageLoader::finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

std::unique_ptr<Page> PageLoader::take()
{
    std::lock_guard lock(mutex_);
    if (!finished_ || cancelled_)
        return nullptr;
    return std::move(page_);
}

void PageLoader::cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    answered_.notify_all();
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

PageDisposal::PageDisposal(std::unique_ptr<Page> page, bool releaseMemory)
{
    thread_ = std::thread([this, doomed = page.release(), releaseMemory] {
        delete doomed;
        if (releaseMemory)
            releaseFreedMemory();
        finished_ = true;
    });
}

PageDisposal::~PageDisposal()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace ql::render
