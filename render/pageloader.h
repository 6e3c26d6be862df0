// Making a big page away from the GUI thread: PageLoader parses, styles and lays out a Page on a
// thread of its own while the view stays responsive, and hands the finished page back. First it
// makes a page of the document's leading part, just enough to fill the viewport, for the view to
// show while the whole page is made.
//
// The host's fetch functions are never called on the worker thread. When the page needs a style
// sheet or a picture that it has not fetched before, the worker posts the request and waits; the
// thread that owns the loader (the GUI thread) answers it in serve() or wait(). A cancelled loader
// answers every further request with "nothing" at once, so the worker ends without the host.
#pragma once

#include "render/leadingpart.h"
#include "render/markup.h"
#include "render/page.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ql::render {

class PageLoader {
public:
    // Where the page is shown: the width to lay out for, and the height that the leading part
    // must fill. leadingChars 0 makes no leading part. With an anchor that lies past the first
    // part, the leading part starts at the element it names.
    struct Viewport {
        int width = 1;
        int height = 1;
        qsizetype leadingChars = 0;
        QString anchor;
    };
    // `notify` is called on the worker thread whenever the owner has something to do: a request
    // to answer (serve()), a leading part (takeLeadingPart()) or a finished page (take()). It
    // must only post work to the owner's thread, never call into the view.
    PageLoader(QString html, QString name, PageSettings settings, Viewport viewport, std::function<void()> notify);
    // Cancels the work and waits for the worker thread to end.
    ~PageLoader();
    PageLoader(const PageLoader&) = delete;
    PageLoader& operator=(const PageLoader&) = delete;

    // Answers the worker's open request, if any, with `host` on the calling thread. Returns true
    // when it answered one.
    bool serve(const PageHost& host);
    // Answers requests with `host` until the page is finished (the caller needs the whole page now).
    void wait(const PageHost& host);
    bool finished() const;
    // The finished page (laid out for the width given), or null when the loader was cancelled,
    // failed or was taken already. Only after finished().
    std::unique_ptr<Page> take();
    // The page of the leading part, once (null when there is none yet, or none will come).
    std::unique_ptr<Page> takeLeadingPart();
    // Whether the leading part starts at the anchor's element rather than at the body's start
    // (its text and positions then do not match the whole page's).
    bool leadingPartStartsAtAnchor() const;
    // Stops serving the host: open and later requests get "nothing"; the result will be dropped.
    void cancel();

private:
    enum class Kind { StyleSheet, Image };
    struct Request {
        Kind kind = Kind::StyleSheet;
        QString name;
        bool answered = false;
        std::optional<QByteArray> styleSheet;
        QImage image;
    };
    void run(QString html, QString name, PageSettings settings, Viewport viewport);
    // The outline of a big document goes this deep and this far (see outline()).
    static constexpr int kOutlineDepth = 6;
    static constexpr int kOutlineElements = 2000;
    static constexpr qsizetype kOutlineChars = kMaxMarkupChars;
    // What a leading part takes from after its cut: side bars and footers placed from the end.
    static constexpr qsizetype kTrailingChars = 8 * 1024;
    // The parts of the body that the page's styles hide, found on a page of its outline.
    std::vector<SourceRange> hiddenRanges(const Outline& found, const QString& name, const PageSettings& settings,
                                          const PageHost& host);
    // Makes the page of the smallest leading part (leadingChars of what the styles do not hide,
    // three times more each try) that fills the viewport; none when that would be half the
    // document.
    void makeLeadingPart(const QString& html, const QString& name, const PageSettings& settings, Viewport viewport,
                         const PageHost& host);
    bool cancelled() const;
    // Worker side: asks the owner and waits for the answer.
    void ask(Request& request);

    // Style sheets and pictures fetched already, by resolved name (the leading part's serve the
    // whole page; a missing sheet is kept as std::nullopt).
    QHash<QString, std::optional<QByteArray>> styleSheets_;
    QHash<QString, QImage> images_;
    std::function<void()> notify_;
    mutable std::mutex mutex_;
    std::condition_variable answered_; // the owner answered, cancelled, or the worker finished
    Request* open_ = nullptr;          // the worker's open request (guarded by mutex_)
    quint64 serial_ = 0;               // counts the requests: an answer goes to the one it was for
    bool cancelled_ = false;
    bool finished_ = false;
    std::unique_ptr<Page> page_;
    std::unique_ptr<Page> leading_;
    bool leadingFromAnchor_ = false;
    std::thread worker_;
};

// Deletes a big page on a thread of its own (freeing a page of a hundred thousand elements keeps a
// thread busy for a noticeable moment), then hands the freed memory back to the system.
class PageDisposal {
public:
    // `releaseMemory`: hand the freed memory back afterwards (for pages made on worker threads).
    explicit PageDisposal(std::unique_ptr<Page> page, bool releaseMemory = true);
    ~PageDisposal(); // waits until the page is deleted
    PageDisposal(const PageDisposal&) = delete;
    PageDisposal& operator=(const PageDisposal&) = delete;
    bool finished() const { return finished_; }

private:
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// Pages made on worker threads live in the C library's per-thread memory pools, which, unlike the
// main pool, keep the memory of freed pages: this hands it back (after a big page is dropped).
void releaseFreedMemory();

} // namespace ql::render
