/*
 * Shows either one HTML document in a single HtmlView or a frame set as a tree of splitters, each
 * frame holding its own HtmlView or a nested set. Impl owns either mainView or topSet, never both
 * once a load has finished, and every view it creates forwards its hooks to the FrameView's own
 * hooks. Link clicks come back through each view's router to routeClick, which picks a frame or
 * the whole view. Navigation first saves the current state into the history entry, then loads,
 * then pushes a fresh capture of every frame's file and position. restore replays such a capture,
 * and busy() nests so the host sees one processing start and end per outer operation.
 */
#include "render/frameview.h"

#include "render/htmlsupport.h"
#include "render/htmlview_p.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <stdexcept>

namespace ql {

namespace {

// Cap on frame slots alive at once, counted through FrameSlot::liveCount. Once reached,
// loadIntoSlot no longer parses a fetched document as a frame set and shows its text as an
// ordinary page instead.
constexpr int kMaxLiveFrames = 256;
// Largest file diskFetch will read: 64 * 1024 * 1024 = 67,108,864 bytes. A larger file is treated
// like a missing one.
constexpr qint64 kMaxDiskDocument = 64 * 1024 * 1024;

// A splitter that takes its part sizes from frame-set size entries (pixels, percent, "*") each time
// it is resized, until the reader drags one of its handles.
class FrameSplitter : public QSplitter {
public:
    // Parts cannot be collapsed to zero by dragging. Any handle drag sets userMoved_, after which
    // resizes keep the reader's proportions instead of the specs.
    FrameSplitter(Qt::Orientation orientation, QList<html::SizeSpec> sizeItems, QWidget* parent)
        : QSplitter(orientation, parent), specs_(std::move(sizeItems))
    {
        setChildrenCollapsible(false);
        connect(this, &QSplitter::splitterMoved, this, [this] { userMoved_ = true; });
    }
    // Splits the room left after the handles among the parts. The spec list is padded with default
    // entries or cut to the part count. For example, 800 pixels wide with 3 parts and 5-pixel
    // handles gives 800 - 10 = 790 for html::splitSizes. A negative remainder is passed as 0.
    void applySpecs()
    {
        if (userMoved_ || count() == 0)
            return;
        const int extent = orientation() == Qt::Horizontal ? width() : height();
        const int total = extent - handleWidth() * (count() - 1);
        QList<html::SizeSpec> sizeItems = specs_;
        while (sizeItems.size() < count())
            sizeItems << html::SizeSpec{};
        sizeItems = sizeItems.mid(0, count());
        setSizes(html::splitSizes(sizeItems, std::max(total, 0)));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class runs first so width() and height() already hold the new size when
        // applySpecs reads them.
        QSplitter::resizeEvent(event);
        applySpecs();
    }

private:
    QList<html::SizeSpec> specs_;
    bool userMoved_ = false;
};

// Hiding and unparenting takes the widget out of its layout and its parent's children at once.
// deleteLater then defers the actual delete to the event loop, so code still running inside one of
// its signals stays valid.
void retireWidget(QWidget* w)
{
    // The widget (or one of its views) may be the one whose signal led here: never delete it now.
    if (!w)
        return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

} // namespace

struct FrameSlot;

// One frame set: the splitter tree that shows it and the slots for its cells in row-major order.
// docName is the file that relative frame sources and nested inline sets resolve against.
struct FrameSetNode {
    QString docName;          // the document the set was read from; frame sources resolve against it
    QWidget* widget = nullptr; // outermost splitter of the set
    std::vector<std::unique_ptr<FrameSlot>> frames;
    FrameSlot* owner = nullptr; // the frame holding this set (nullptr for the whole view's set)
};

// One cell of a set, holding either a view or a nested set. The constructor and destructor keep
// Impl::liveFrames equal to the number of slots alive, so the referenced counter must outlive
// every slot.
struct FrameSlot {
    explicit FrameSlot(int& live) : liveCount(live) { ++liveCount; }
    ~FrameSlot() { --liveCount; }
    int& liveCount;
    QString name;
    // Cell indices joined by '/', built by buildSet from the prefix of the enclosing set. capture
    // and restore use it to find the same frame again after a reload.
    QString path; // position in the tree, "0/2/1"
    bool scrolling = true;
    QWidget* container = nullptr;
    QPointer<HtmlView> view;
    std::unique_ptr<FrameSetNode> nested;
    // Marks a nested set that is part of the parent's own document. capture does not record such
    // sets, since reloading the parent brings them back, and parentFrame climbs past their owners.
    bool inlineSet = false; // nested set written in the parent document itself
    FrameSetNode* parent = nullptr;
};

struct FrameView::Impl {
    // One frame's entry in a history record: which slot, which file, and the scroll position.
    struct FrameState {
        QString path;
        QString doc;
        int position = 0;
    };
    // One history record for the whole view. restore reloads the top document from top, or from
    // topText when fromText is set, and then each frame.
    struct ViewState {
        QString top;
        QString topText; // document text when the whole view was loaded from a string
        bool fromText = false;
        int topPosition = 0;
        std::vector<FrameState> frames;
    };

    FrameView* q = nullptr;
    QVBoxLayout* layout = nullptr;
    ViewDefaults defaults;
    QPointer<HtmlView> mainView;
    std::unique_ptr<FrameSetNode> topSet;
    QString topName;
    QString topTitle;
    QString topText;
    bool topFromText = false;
    QPointer<HtmlView> active;
    html::HistoryList<ViewState> history{0};
    // Nesting depth of busy(true) calls. onProcessing(true) fires only on the step from 0 to 1 and
    // onProcessing(false) only on the step back to 0. An unmatched busy(false) at depth 0 does
    // nothing.
    int busyDepth = 0;
    int liveFrames = 0;

    void busy(bool on)
    {
        if (on) {
            if (busyDepth++ == 0 && q->onProcessing)
                q->onProcessing(true);
        } else if (busyDepth > 0 && --busyDepth == 0 && q->onProcessing) {
            q->onProcessing(false);
        }
    }

    // Names resolve against baseFolder, or against the process's current directory when that is
    // empty. An open failure or an oversize file returns nullopt.
    std::optional<QByteArray> diskFetch(const QString& name) const
    {
        const QString folder = defaults.baseFolder.isEmpty() ? QDir::currentPath() : defaults.baseFolder;
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDiskDocument)
            return std::nullopt;
        return file.readAll();
    }

    // Uses the host's stream hook when set, otherwise the disk. A thrown exception becomes error
    // text, and an empty what() becomes "error". A nullopt with empty error therefore means "not
    // found", while one with error text means a failure the host reported.
    std::optional<QByteArray> fetch(const QString& name, QString& error) const
    {
        error.clear();
        if (!q->onStreamRequest)
            return diskFetch(name);
        try {
            return q->onStreamRequest(name);
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
            if (error.isEmpty())
                error = QStringLiteral("error");
            return std::nullopt;
        }
    }

    // Gives a new view the shared defaults and the history size limit, then lets it lay itself out
    // again with them.
    void applyDefaults(HtmlView* v) const
    {
        v->setBaseFolder(defaults.baseFolder);
        v->setNoSelect(defaults.noSelect);
        v->d_->defaults = defaults;
        v->d_->history.setMaxCount(history.maxCount());
        v->d_->relayout();
        v->d_->applyDefaults();
    }

    template <typename F>
    void forEachView(F f) const
    {
        if (mainView)
            f(mainView.data());
        forEachSlot([&](FrameSlot* s) {
            if (s->view)
                f(s->view.data());
        });
    }

    template <typename F>
    void forEachSlot(F f) const
    {
        if (topSet)
            walk(topSet.get(), f);
    }

    // Pre-order walk: each slot is passed to f before the slots of its nested set. f is taken by
    // reference so one callable, and whatever it captures, serves the whole recursion.
    template <typename F>
    static void walk(FrameSetNode* set, F& f)
    {
        for (auto& s : set->frames) {
            f(s.get());
            if (s->nested)
                walk(s->nested.get(), f);
        }
    }

    // Matches the trimmed name without regard to case. When names repeat, the first slot in
    // pre-order wins. A blank name never matches.
    FrameSlot* findSlot(const QString& name) const
    {
        if (name.trimmed().isEmpty())
            return nullptr;
        FrameSlot* found = nullptr;
        forEachSlot([&](FrameSlot* s) {
            if (!found && s->name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                found = s;
        });
        return found;
    }

    FrameSlot* slotByPath(const QString& path) const
    {
        FrameSlot* found = nullptr;
        forEachSlot([&](FrameSlot* s) {
            if (!found && s->path == path)
                found = s;
        });
        return found;
    }

    FrameSlot* slotOfView(const HtmlView* v) const
    {
        FrameSlot* found = nullptr;
        forEachSlot([&](FrameSlot* s) {
            if (!found && s->view == v)
                found = s;
        });
        return found;
    }

    // Every hook of the new view forwards to the FrameView's hook of the same kind when the host
    // set one. The view keeps a back pointer into this Impl through the lambdas.
    HtmlView* makeView(QWidget* parent, bool inFrame)
    {
        auto* v = new HtmlView(parent);
        v->setObjectName(inFrame ? QStringLiteral("frameView") : QStringLiteral("mainView"));
        v->d_->inFrame = inFrame;
        applyDefaults(v);
        // A failure with error text is rethrown so the view can show the host's message. A plain
        // nullopt passes through unchanged.
        v->onStreamRequest = [this](const QString& n) -> std::optional<QByteArray> {
            QString error;
            auto r = fetch(n, error);
            if (!r && !error.isEmpty())
                throw std::runtime_error(error.toStdString());
            return r;
        };
        // The disk is the fallback for images only when the host gave neither a stream nor a
        // bitmap hook. Otherwise a missing image hook yields nullopt and leaves the image to the
        // bitmap hook.
        v->onImageRequest = [this](const QString& n) -> std::optional<QByteArray> {
            if (q->onImageRequest)
                return q->onImageRequest(n);
            if (!q->onStreamRequest && !q->onBitmapRequest)
                return diskFetch(n);
            return std::nullopt;
        };
        v->onBitmapRequest = [this](const QString& n) {
            return q->onBitmapRequest ? q->onBitmapRequest(n) : QImage();
        };
        v->onHotSpotTargetClick = [this](const QString& t, const QString& u, bool& h) {
            if (q->onHotSpotTargetClick)
                q->onHotSpotTargetClick(t, u, h);
        };
        v->onHotSpotClick = [this](const QString& u, bool& h) {
            if (q->onHotSpotClick)
                q->onHotSpotClick(u, h);
        };
        v->onHotSpotTargetCovered = [this](const QString& t, const QString& u) {
            if (q->onHotSpotTargetCovered)
                q->onHotSpotTargetCovered(t, u);
        };
        v->onProcessing = [this](bool b) { busy(b); };
        v->onMouseMove = [this](QWidget* w, Qt::KeyboardModifiers m, QPoint p) {
            if (q->onMouseMove)
                q->onMouseMove(w, m, p);
        };
        v->onMouseUp = [this](QWidget* w, Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) {
            if (q->onMouseUp)
                q->onMouseUp(w, b, m, p);
        };
        v->onSoundRequest = [this](const QString& t) {
            if (q->onSoundRequest)
                q->onSoundRequest(t);
        };
        v->onImageSize = [this](const QString& n, int& w, int& h) {
            if (q->onImageSize)
                q->onImageSize(n, w, h);
        };
        v->onTextLookup = [this](int id) {
            if (q->onTextLookup)
                return q->onTextLookup(id);
            // Without a host lookup, ids 99 and 100 give the frame history labels and every other
            // id gives an empty string.
            return id == 99 ? QStringLiteral("Forward in Frame") : id == 100 ? QStringLiteral("Back in Frame") : QString();
        };
        v->d_->router = [this](HtmlView* from, const QString& target, const QString& href) {
            routeClick(from, target, href);
        };
        // Tracks the last view the reader used, for activeView() and the forwarding calls that
        // depend on it.
        QObject::connect(v, &HtmlView::activated, q, [this](HtmlView* from) { active = from; });
        return v;
    }

    void dropActiveIfGone()
    {
        // The QPointer clears itself only on deletion. A retired view is still alive until
        // deleteLater runs but is no longer inside this widget, so the ancestor test drops it too.
        if (active && !q->isAncestorOf(active))
            active = nullptr;
    }

    // Shows a single document in the whole view (the frame set, if any, is retired).
    HtmlView* ensureMainView()
    {
        // Switching from a frame set to a single document retires the whole set's widgets. The
        // main view is created once and then reused.
        if (topSet) {
            retireWidget(topSet->widget);
            topSet.reset();
        }
        if (!mainView) {
            mainView = makeView(q, false);
            layout->addWidget(mainView);
        }
        active = mainView;
        return mainView;
    }

    void setTopSet(const html::FrameNode& frameLayout, const QString& docName)
    {
        if (mainView) {
            retireWidget(mainView);
            mainView = nullptr;
        }
        if (topSet) {
            retireWidget(topSet->widget);
            topSet.reset();
        }
        // No frame is active until the reader activates one. Widgets are built and placed before
        // loadFrames runs, so every slot exists when frame documents begin loading.
        active = nullptr;
        topSet = buildSet(frameLayout, docName, nullptr, q, QString());
        layout->addWidget(topSet->widget);
        loadFrames(topSet.get());
    }

    // Builds the widgets of a set; frame documents are loaded afterwards by loadFrames.
    std::unique_ptr<FrameSetNode> buildSet(const html::FrameNode& frameLayout, const QString& docName, FrameSlot* owner,
                                          QWidget* parent, const QString& pathPrefix)
    {
        // rows and cols are joined and parsed as one size list each.
        auto set = std::make_unique<FrameSetNode>();
        set->docName = docName;
        set->owner = owner;
        const QList<html::SizeSpec> rows =
            frameLayout.rows.isEmpty() ? QList<html::SizeSpec>{} : html::parseSizeList(frameLayout.rows.join(QLatin1Char(',')));
        QList<html::SizeSpec> cols =
            frameLayout.cols.isEmpty() ? QList<html::SizeSpec>{} : html::parseSizeList(frameLayout.cols.join(QLatin1Char(',')));
        const int nRows = rows.isEmpty() ? 1 : static_cast<int>(rows.size());
        // The frame count per set is limited by cutting columns to kMaxFramesPerSet / nRows, with
        // at least one kept. Rows are never cut.
        if (!cols.isEmpty() && nRows * cols.size() > html::kMaxFramesPerSet)
            cols = cols.mid(0, std::max(1, html::kMaxFramesPerSet / nRows));
        const int nCols = cols.isEmpty() ? 1 : static_cast<int>(cols.size());

        auto makeSplitter = [&](Qt::Orientation o, const QList<html::SizeSpec>& sizeItems, QWidget* p) {
            // A splitter without specs gets one default entry. A frame border of 0 gives the
            // thinnest handle Qt draws, 1 pixel.
            auto* s = new FrameSplitter(o, sizeItems.isEmpty() ? QList<html::SizeSpec>{html::SizeSpec{}} : sizeItems, p);
            s->setObjectName(QStringLiteral("frameSet"));
            if (frameLayout.border == 0)
                s->setHandleWidth(1);
            return s;
        };
        // Nesting depth of this set: the prefix "" gives 0 and "0/" gives 1.
        const int depth = static_cast<int>(pathPrefix.count(QLatin1Char('/')));
        int cell = 0;
        // Takes children in order of cells. A cell without a matching child still gets an empty
        // frame view.
        auto addCell = [&](QSplitter* splitter) {
            const html::FrameNode* child =
                cell < static_cast<int>(frameLayout.children.size()) ? &frameLayout.children[static_cast<size_t>(cell)] : nullptr;
            auto slot = std::make_unique<FrameSlot>(liveFrames);
            slot->path = pathPrefix + QString::number(cell);
            slot->parent = set.get();
            slot->container = new QWidget(splitter);
            slot->container->setObjectName(QStringLiteral("frame"));
            auto* l = new QVBoxLayout(slot->container);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(0);
            splitter->addWidget(slot->container);
            // A nested set written in the document is built in place only below kMaxFrameDepth.
            // Deeper, the cell gets an unnamed empty view.
            if (child && child->isSet && depth + 1 < html::kMaxFrameDepth) {
                slot->inlineSet = true;
                slot->nested = buildSet(*child, docName, slot.get(), slot->container, slot->path + QLatin1Char('/'));
                l->addWidget(slot->nested->widget);
            } else {
                if (child && !child->isSet) {
                    slot->name = child->name;
                    slot->scrolling = child->scrolling;
                }
                slot->view = makeView(slot->container, true);
                if (!slot->scrolling) {
                    slot->view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                    slot->view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                }
                l->addWidget(slot->view);
                // Handle i sits before widget i and handle 0 is never shown, so disabling handles
                // index and index + 1 freezes both edges of this frame.
                if (child && child->noResize) {
                    const int index = splitter->indexOf(slot->container);
                    for (int h : {index, index + 1})
                        if (h > 0 && h < splitter->count())
                            splitter->handle(h)->setEnabled(false);
                }
            }
            set->frames.push_back(std::move(slot));
            ++cell;
        };
        // With both lists the set is a vertical splitter of rows, each a horizontal splitter of
        // columns. For example, 2 rows and 3 columns give cells 0 to 5 filled row by row.
        if (!rows.isEmpty() && !cols.isEmpty()) {
            auto* outer = makeSplitter(Qt::Vertical, rows, parent);
            set->widget = outer;
            for (int r = 0; r < nRows; ++r) {
                auto* row = makeSplitter(Qt::Horizontal, cols, outer);
                outer->addWidget(row);
                for (int c = 0; c < nCols; ++c)
                    addCell(row);
            }
        } else {
            const bool vertical = !rows.isEmpty();
            auto* s = makeSplitter(vertical ? Qt::Vertical : Qt::Horizontal, vertical ? rows : cols, parent);
            set->widget = s;
            const int n = vertical ? nRows : nCols;
            for (int i = 0; i < n; ++i)
                addCell(s);
        }
        // Remember the frame sources for loadFrames.
        cell = 0;
        for (auto& slot : set->frames) {
            const html::FrameNode* child = cell < static_cast<int>(frameLayout.children.size())
                ? &frameLayout.children[static_cast<size_t>(cell)]
                : nullptr;
            if (child && !child->isSet && !child->src.isEmpty())
                slot->view->setProperty("qlPendingSource", html::resolveName(docName, child->src));
            ++cell;
        }
        return set;
    }

    // Loads each pending source once; the property is cleared before loading. Nested sets are
    // visited recursively.
    void loadFrames(FrameSetNode* set)
    {
        for (auto& slot : set->frames) {
            if (slot->nested) {
                loadFrames(slot->nested.get());
                continue;
            }
            if (!slot->view)
                continue;
            const QString src = slot->view->property("qlPendingSource").toString();
            slot->view->setProperty("qlPendingSource", QVariant());
            if (!src.isEmpty())
                loadIntoSlot(slot.get(), src);
        }
    }

    // Loads a document into one frame; a frame-set document becomes a nested set there.
    void loadIntoSlot(FrameSlot* slot, const QString& name)
    {
        // A jump to an anchor in the file the frame already shows scrolls there without fetching
        // anything.
        busy(true);
        auto [file, anchor] = html::splitAnchor(name);
        if (slot->view && !anchor.isEmpty() && (file.isEmpty() || file == slot->view->currentFile())) {
            slot->view->d_->load(name, true);
            busy(false);
            return;
        }
        QString error;
        const std::optional<QByteArray> data = fetch(file, error);
        // Depth that a set loaded into this frame would have: path "0/2" gives 2.
        const int depth = static_cast<int>(slot->path.count(QLatin1Char('/'))) + 1;
        std::optional<html::FrameNode> frameLayout;
        QString text;
        if (data) {
            text = html::decodeDocument(*data);
            if (depth < html::kMaxFrameDepth && liveFrames < kMaxLiveFrames)
                frameLayout = html::parseFrameSet(text);
        }
        auto* l = static_cast<QVBoxLayout*>(slot->container->layout());
        // A frame-set document replaces the frame's view or old set with a new set. The new set's
        // docName is the fetched file, so its frame sources resolve against that file.
        if (frameLayout) {
            if (slot->view) {
                retireWidget(slot->view);
                slot->view = nullptr;
            }
            if (slot->nested) {
                retireWidget(slot->nested->widget);
                slot->nested.reset();
            }
            slot->inlineSet = false;
            slot->nested = buildSet(*frameLayout, file, slot, slot->container, slot->path + QLatin1Char('/'));
            l->addWidget(slot->nested->widget);
            // The retired view may have been the active one.
            dropActiveIfGone();
            loadFrames(slot->nested.get());
            if (q->onFrameSetLoaded)
                q->onFrameSetLoaded(slot->name, file);
        } else {
            if (slot->nested) {
                retireWidget(slot->nested->widget);
                slot->nested.reset();
                dropActiveIfGone();
            }
            if (!slot->view) {
                slot->view = makeView(slot->container, true);
                l->addWidget(slot->view);
            }
            HtmlView::Impl* vd = slot->view->d_.get();
            // The view's own history keeps the old position before the new document is shown. Then
            // the file with its anchor is pushed, as with any other load.
            vd->saveHistoryPosition();
            if (data)
                vd->show(text, file, anchor, true);
            else
                vd->showFailure(file, error);
            vd->history.push(HtmlView::Impl::HistoryEntry{
                anchor.isEmpty() ? file : file + QLatin1Char('#') + anchor, 0});
        }
        busy(false);
    }

    // Loads a document into the whole view (no history record).
    void loadWhole(const QString& name)
    {
        busy(true);
        auto [file, anchor] = html::splitAnchor(name);
        if (!topSet && mainView && !anchor.isEmpty() && (file.isEmpty() || file == mainView->currentFile())
            && !topFromText) {
            mainView->d_->load(name, true);
            busy(false);
            return;
        }
        QString error;
        const std::optional<QByteArray> data = fetch(file, error);
        // The name is kept even when the fetch fails, so reload and history retry the same file.
        topName = file;
        topFromText = false;
        topText.clear();
        if (data)
            showWholeText(html::decodeDocument(*data), file, anchor, true);
        else {
            HtmlView* v = ensureMainView();
            v->d_->showFailure(file, error);
            topTitle.clear();
        }
        busy(false);
    }

    // viaRequest is false for documents given as text. Those are not pushed onto the main view's
    // own history.
    void showWholeText(const QString& text, const QString& name, const QString& anchor, bool viaRequest)
    {
        if (std::optional<html::FrameNode> frameLayout = html::parseFrameSet(text)) {
            topTitle = html::documentTitle(text);
            setTopSet(*frameLayout, name);
            return;
        }
        HtmlView* v = ensureMainView();
        v->d_->saveHistoryPosition();
        v->d_->show(text, name, anchor, viaRequest);
        if (viaRequest)
            v->d_->history.push(HtmlView::Impl::HistoryEntry{
                anchor.isEmpty() ? name : name + QLatin1Char('#') + anchor, 0});
        topTitle = v->documentTitle();
    }

    // Frames are recorded in pre-order, so in restore a nested set is loaded before the slots
    // inside it are looked up. Inline sets are left out because the parent document rebuilds them.
    ViewState capture() const
    {
        ViewState s;
        s.top = topName;
        s.fromText = topFromText;
        s.topText = topText;
        if (mainView && !topSet)
            s.topPosition = mainView->position();
        forEachSlot([&](FrameSlot* slot) {
            if (slot->view)
                s.frames.push_back({slot->path, slot->view->currentFile(), slot->view->position()});
            else if (slot->nested && !slot->inlineSet)
                s.frames.push_back({slot->path, slot->nested->docName, 0});
        });
        return s;
    }

    void saveState()
    {
        if (ViewState* cur = history.current())
            *cur = capture();
    }

    void restore(const ViewState& s, bool reloadTop)
    {
        busy(true);
        // The top document is reloaded only when forced or when it differs from the one shown.
        // Frames already showing the recorded file are left alone.
        if (reloadTop || s.top != topName || s.fromText != topFromText) {
            if (s.fromText) {
                topName = s.top;
                topText = s.topText;
                topFromText = true;
                showWholeText(s.topText, s.top, QString(), false);
            } else {
                loadWhole(s.top);
            }
        }
        for (const FrameState& f : s.frames) {
            FrameSlot* slot = slotByPath(f.path);
            if (!slot)
                continue;
            const QString current = slot->view ? slot->view->currentFile()
                : (slot->nested && !slot->inlineSet) ? slot->nested->docName
                                                     : QString();
            if (current != f.doc)
                loadIntoSlot(slot, f.doc);
        }
        // Positions are set only after every load has finished, since a later load can rebuild
        // views earlier in the list.
        if (mainView && !topSet)
            mainView->setPosition(s.topPosition);
        for (const FrameState& f : s.frames)
            if (FrameSlot* slot = slotByPath(f.path); slot && slot->view)
                slot->view->setPosition(f.position);
        busy(false);
    }

    // saveState first writes the present positions into the current entry, so going back returns
    // to where the reader was.
    void navigateWhole(const QString& name)
    {
        busy(true);
        saveState();
        loadWhole(name);
        history.push(capture());
        busy(false);
    }

    void navigateSlot(FrameSlot* slot, const QString& name)
    {
        busy(true);
        saveState();
        loadIntoSlot(slot, name);
        history.push(capture());
        busy(false);
    }

    // The frame a "_parent" link replaces: the frame holding the clicked frame's document set.
    FrameSlot* parentFrame(FrameSlot* slot) const
    {
        // Climbs past owners of inline sets, since those belong to the same document. The result
        // is the slot into which the clicked frame's document set was loaded, or nullptr when that
        // set is the top one, which makes the click load the whole view.
        FrameSetNode* set = slot->parent;
        while (set && set->owner && set->owner->inlineSet)
            set = set->owner->parent;
        return set ? set->owner : nullptr;
    }

    void routeClick(HtmlView* from, const QString& target, const QString& href)
    {
        // Relative links resolve against the clicking view's own file.
        const QString resolved = html::resolveName(from->currentFile(), href);
        if (html::isExternalName(resolved))
            return; // no network: web and mail addresses and the like are the host's business
        FrameSlot* slot = slotOfView(from);
        // A click in the single main view has no frame to target and always loads the whole view.
        if (!slot) {
            navigateWhole(resolved);
            return;
        }
        FrameSlot* named = findSlot(target);
        switch (html::routeClick(target, named != nullptr)) {
        case html::TargetKind::SameFrame:
            navigateSlot(slot, resolved);
            break;
        case html::TargetKind::NamedFrame:
            navigateSlot(named, resolved);
            break;
        case html::TargetKind::ParentSet:
            if (FrameSlot* owner = parentFrame(slot))
                navigateSlot(owner, resolved);
            else
                navigateWhole(resolved);
            break;
        case html::TargetKind::WholeView:
            navigateWhole(resolved);
            break;
        }
    }
};

// ------------------------------------------------------------------------------ FrameView

FrameView::FrameView(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>())
{
    d_->q = this;
    d_->layout = new QVBoxLayout(this);
    d_->layout->setContentsMargins(0, 0, 0, 0);
    d_->layout->setSpacing(0);
    d_->ensureMainView();
    d_->active = d_->mainView;
}

FrameView::~FrameView()
{
    // The frames' hooks and connections point into d_, which dies before QWidget deletes the
    // children: delete the frames now, while d_ is whole, and keep them quiet while they go.
    d_->forEachView([this](HtmlView* v) {
        QObject::disconnect(v, nullptr, this, nullptr);
        v->d_->router = nullptr;
        v->onProcessing = nullptr;
        v->onHotSpotTargetCovered = nullptr;
    });
    if (d_->topSet) {
        delete d_->topSet->widget;
        d_->topSet.reset();
    }
    delete d_->mainView.data();
}

bool FrameView::viewImages() const { return d_->defaults.viewImages; }
void FrameView::setViewImages(bool on)
{
    d_->defaults.viewImages = on;
    d_->forEachView([on](HtmlView* v) { v->setViewImages(on); });
}
int FrameView::historyMaxCount() const { return d_->history.maxCount(); }
void FrameView::setHistoryMaxCount(int count)
{
    d_->history.setMaxCount(count);
    d_->forEachView([count](HtmlView* v) { v->setHistoryMaxCount(count); });
}
QString FrameView::defFontName() const { return d_->defaults.fontName; }
void FrameView::setDefFontName(const QString& name)
{
    d_->defaults.fontName = name;
    d_->forEachView([&](HtmlView* v) { v->setDefFontName(name); });
}
QString FrameView::defPreFontName() const { return d_->defaults.preFontName; }
void FrameView::setDefPreFontName(const QString& name)
{
    d_->defaults.preFontName = name;
    d_->forEachView([&](HtmlView* v) { v->setDefPreFontName(name); });
}
int FrameView::defFontSize() const { return d_->defaults.fontSize; }
void FrameView::setDefFontSize(int points)
{
    d_->defaults.fontSize = std::max(points, 1);
    d_->forEachView([&](HtmlView* v) { v->setDefFontSize(points); });
}
QColor FrameView::defFontColor() const { return d_->defaults.fontColor; }
void FrameView::setDefFontColor(const QColor& color)
{
    d_->defaults.fontColor = color;
    d_->forEachView([&](HtmlView* v) { v->setDefFontColor(color); });
}
QColor FrameView::defHotSpotColor() const { return d_->defaults.hotSpotColor; }
void FrameView::setDefHotSpotColor(const QColor& color)
{
    d_->defaults.hotSpotColor = color;
    d_->forEachView([&](HtmlView* v) { v->setDefHotSpotColor(color); });
}
QColor FrameView::defBackground() const { return d_->defaults.background; }
void FrameView::setDefBackground(const QColor& color)
{
    d_->defaults.background = color;
    d_->forEachView([&](HtmlView* v) { v->setDefBackground(color); });
}
bool FrameView::noSelect() const { return d_->defaults.noSelect; }
void FrameView::setNoSelect(bool on)
{
    d_->defaults.noSelect = on;
    d_->forEachView([on](HtmlView* v) { v->setNoSelect(on); });
}
QString FrameView::baseFolder() const { return d_->defaults.baseFolder; }
void FrameView::setBaseFolder(const QString& folder)
{
    d_->defaults.baseFolder = folder;
    d_->forEachView([&](HtmlView* v) { v->setBaseFolder(folder); });
}

void FrameView::loadFromFile(const QString& name)
{
    d_->navigateWhole(name);
}

// A target naming an existing frame loads there. Any other target, per html::routeLoad, loads the
// whole view.
void FrameView::loadTargetFromFile(const QString& name, const QString& target)
{
    FrameSlot* slot = d_->findSlot(target);
    if (html::routeLoad(target, slot != nullptr) == html::TargetKind::NamedFrame)
        d_->navigateSlot(slot, name);
    else
        d_->navigateWhole(name);
}

// The text is kept in topText and in each history record, so reload and going back can show it
// again without a fetch.
void FrameView::loadFromString(const QString& html, const QString& name)
{
    d_->busy(true);
    d_->saveState();
    d_->topName = name;
    d_->topText = html;
    d_->topFromText = true;
    d_->showWholeText(html, name, QString(), false);
    d_->history.push(d_->capture());
    d_->busy(false);
}

void FrameView::loadFromBuffer(const QByteArray& data, const QString& name)
{
    loadFromString(html::decodeDocument(data), name);
}

void FrameView::reload()
{
    // Nothing to reload before anything has been loaded. Otherwise the present state is captured
    // and replayed with the top document forced to reload.
    if (d_->topName.isEmpty() && !d_->topFromText)
        return;
    d_->restore(d_->capture(), true);
}

QString FrameView::currentFile() const { return d_->topName; }
QString FrameView::documentTitle() const
{
    // A single document's title comes from its view. A frame set's title was read from the set
    // document when it was shown.
    if (!d_->topSet && d_->mainView)
        return d_->mainView->documentTitle();
    return d_->topTitle;
}
bool FrameView::isFrameSet() const { return d_->topSet != nullptr; }

HtmlView* FrameView::activeView() const
{
    // For a frame set the active frame may be nullptr until the reader activates one; callers
    // below then return empty results.
    if (!d_->topSet)
        return d_->mainView;
    d_->dropActiveIfGone();
    return d_->active;
}

HtmlView* FrameView::frameView(const QString& name) const
{
    FrameSlot* slot = d_->findSlot(name);
    return slot ? slot->view.data() : nullptr;
}

QStringList FrameView::frameNames() const
{
    QStringList names;
    d_->forEachSlot([&](FrameSlot* s) {
        if (!s->name.isEmpty())
            names << s->name;
    });
    return names;
}

// Gives nullptr while a frame set is shown.
HtmlView* FrameView::mainView() const { return d_->topSet ? nullptr : d_->mainView.data(); }

int FrameView::position() const
{
    HtmlView* v = activeView();
    return v ? v->position() : 0;
}
void FrameView::setPosition(int value)
{
    if (HtmlView* v = activeView())
        v->setPosition(value);
}
int FrameView::selectionLength() const
{
    HtmlView* v = activeView();
    return v ? v->selectionLength() : 0;
}
QString FrameView::selectedText() const
{
    HtmlView* v = activeView();
    return v ? v->selectedText() : QString();
}
int FrameView::copyToClipboard(int maxLength)
{
    HtmlView* v = activeView();
    return v ? v->copyToClipboard(maxLength) : 0;
}
void FrameView::selectAll()
{
    if (HtmlView* v = activeView())
        v->selectAll();
}
bool FrameView::findNext(const QString& text, bool matchCase)
{
    HtmlView* v = activeView();
    return v ? v->findNext(text, matchCase) : false;
}
void FrameView::print(QPrinter* printer, int fromPage, int toPage)
{
    if (HtmlView* v = activeView())
        v->print(printer, fromPage, toPage);
}

int FrameView::historyIndex() const { return d_->history.index(); }
int FrameView::historyCount() const { return d_->history.count(); }
void FrameView::setHistoryIndex(int index)
{
    if (d_->history.empty())
        return;
    // The entry being left gets the current positions before the move. An index that moveTo
    // refuses changes nothing further.
    d_->saveState();
    const Impl::ViewState* entry = d_->history.moveTo(index);
    if (!entry)
        return;
    const Impl::ViewState target = *entry;
    d_->restore(target, false);
}
bool FrameView::goBack() { return stepHistory(*this, 1); }
bool FrameView::goForward() { return stepHistory(*this, -1); }
void FrameView::clearHistory() { d_->history.clear(); }

} // namespace ql
