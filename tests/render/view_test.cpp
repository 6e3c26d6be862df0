// Widget tests of HtmlView and FrameView on the offscreen platform: documents and images come
// from an in-memory host, links are clicked with the mouse.
#include "render/frameview.h"
#include "render/htmlview.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QPrinter>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QPainter>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <stdexcept>

using ql::FrameView;
using ql::HtmlView;

namespace {

// Documents by name, and a record of what was asked for.
struct Host {
    // Document and style-sheet bytes by resolved name. The style sheets in the last test are
    // served from here too.
    std::map<QString, QByteArray> docs;
    std::map<QString, QByteArray> images;
    // Every request is recorded in order, failing ones included. Tests count entries to prove that
    // reloads ask again and that loops stop.
    QStringList docRequests;
    QStringList imageRequests;
    QStringList events; // processing and frame-set notices in order

    // A template so the same host serves both FrameView and HtmlView, which expose the same
    // callback members. The callbacks capture this, so the host must outlive the view.
    template <typename View>
    void attach(View& v)
    {
        v.onStreamRequest = [this](const QString& n) -> std::optional<QByteArray> {
            docRequests << n;
            // Throwing here shows that a handler's exception becomes text in the view rather than
            // an escaping error.
            if (n == QLatin1String("broken.htm"))
                throw std::runtime_error("checksum error in broken.htm");
            auto it = docs.find(n);
            // An empty optional means the document is missing, which the view reports as "Cannot
            // load <name>".
            if (it == docs.end())
                return std::nullopt;
            return it->second;
        };
        v.onImageRequest = [this](const QString& n) -> std::optional<QByteArray> {
            imageRequests << n;
            auto it = images.find(n);
            if (it == images.end())
                return std::nullopt;
            return it->second;
        };
        // Each load should add exactly one busy and one idle, in that order.
        v.onProcessing = [this](bool busy) { events << (busy ? QStringLiteral("busy") : QStringLiteral("idle")); };
    }
};

// Encodes a solid picture as PNG into memory through a QBuffer, so no file is needed.
QByteArray pngBytes(int w, int h, QColor color = Qt::red)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Position (viewport coordinates) of the middle of the link whose text is `text`: found with
// the view's own find, which scrolls it into view.
std::optional<QPoint> linkPoint(HtmlView* v, const QString& text)
{
    QCoreApplication::processEvents(); // new frames are shown and laid out by queued events
    v->clearSelection();
    // The true argument asks for a case-sensitive match, as the find test below shows, so only the
    // exact link caption matches.
    if (!v->findNext(text, true))
        return std::nullopt;
    const QRect r = v->selectionRect();
    // The selection is cleared again so the click that follows starts with no selection.
    v->clearSelection();
    return r.center();
}

bool clickLink(HtmlView* v, const QString& text)
{
    const auto p = linkPoint(v, text);
    if (!p)
        return false;
    // Events are processed after the click so queued navigation has finished when the helper
    // returns.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, *p);
    QCoreApplication::processEvents();
    return true;
}

// Tolerates null because frameView and mainView return null when no such page view exists.
QString plainText(HtmlView* v) { return v ? v->toPlainText() : QString(); }

// The view as it shows now, painted into an image.
QImage grabView(HtmlView& v)
{
    QImage img(v.viewport()->size(), QImage::Format_RGB32);
    QPainter p(&img);
    // Paints just the visible part, at the viewport's own size, into the image.
    v.renderViewport(p);
    return img;
}

// Looks for an exact colour match anywhere in the picture, one pixel at a time.
bool hasPixel(const QImage& img, QColor color)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == color)
                return true;
    return false;
}

// The outer set gives 150 pixels to the table of contents. The rest is split 25% to head and the
// remainder to main, which starts on a page inside sub/.
const char* kBook =
    "<html><head><title>Book</title></head>"
    "<frameset cols=\"150,*\">"
    "<frame name=\"toc\" src=\"toc.htm\">"
    "<frameset rows=\"25%,*\"><frame name=\"head\" src=\"head.htm\"><frame name=\"main\" src=\"sub/start.htm\"></frameset>"
    "</frameset></html>";

// One link per target kind. The "print" link has no such document and serves as the click that a
// handler intercepts.
const char* kToc =
    "<html><body>"
    "<p><a href=\"p1.htm\" target=\"main\">ToMain</a></p>"
    "<p><a href=\"p2.htm\">NoTarget</a></p>"
    "<p><a href=\"p3.htm\" target=\"_top\">ToTop</a></p>"
    "<p><a href=\"p4.htm\" target=\"nowhere\">ToUnknown</a></p>"
    "<p><a href=\"p5.htm\" target=\"_self\">ToSelf</a></p>"
    "<p><a href=\"p6.htm\" target=\"_parent\">ToParent</a></p>"
    "<p><a href=\"print\">DoPrint</a></p>"
    "</body></html>";

class FrameViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.docs = {
            {"book.htm", kBook},
            {"toc.htm", kToc},
            {"head.htm", "<html><body>Header</body></html>"},
            {"sub/start.htm", "<html><head><title>Start</title></head><body>Start page "
                              "<a href=\"more.htm\">More</a></body></html>"},
            {"sub/more.htm", "<html><body>More text</body></html>"},
            {"inner.htm", "<frameset rows=\"*,*\"><frame name=\"left\" src=\"l.htm\"><frame name=\"right\" src=\"r.htm\"></frameset>"},
            {"l.htm", "<html><body><a href=\"up.htm\" target=\"_parent\">Up</a></body></html>"},
            {"r.htm", "<html><body>Right</body></html>"},
            {"up.htm", "<html><body>Up page</body></html>"},
        };
        // Pages p1 to p6 each say "Page N", which the target tests look for after a click.
        for (int i = 1; i <= 6; ++i)
            host.docs[QStringLiteral("p%1.htm").arg(i)] = QStringLiteral("<html><body>Page %1</body></html>").arg(i).toUtf8();
        host.attach(view);
        view.setHistoryMaxCount(20);
        // The 800 by 600 size is what the split checks below measure against.
        view.resize(800, 600);
        view.show();
        // Processing events lets the show finish before any test loads a page.
        QCoreApplication::processEvents();
    }

    void loadBook()
    {
        // Frames are created and laid out by queued events, so events are processed before the
        // test looks at them.
        view.loadFromFile(QStringLiteral("book.htm"));
        QCoreApplication::processEvents();
    }

    // The host is declared before the view, so the view is destroyed first and its callbacks never
    // outlive the host.
    Host host;
    FrameView view;
};

TEST_F(FrameViewTest, FrameSetDocumentBecomesNamedFrames)
{
    loadBook();
    EXPECT_TRUE(view.isFrameSet());
    // Frame names come depth-first in document order, nested frames included.
    EXPECT_EQ(view.frameNames(), (QStringList{"toc", "head", "main"}));
    EXPECT_EQ(view.documentTitle(), QStringLiteral("Book"));
    EXPECT_EQ(view.currentFile(), QStringLiteral("book.htm"));
    EXPECT_TRUE(host.docRequests.contains(QStringLiteral("sub/start.htm")));
    // The names match ignoring case.
    ASSERT_NE(view.frameView(QStringLiteral("MAIN")), nullptr); // names match ignoring case
    EXPECT_EQ(view.frameView(QStringLiteral("main"))->currentFile(), QStringLiteral("sub/start.htm"));
    EXPECT_TRUE(plainText(view.frameView(QStringLiteral("head"))).contains(QStringLiteral("Header")));
    // mainView is null because only a single-page view has one; a frame set has none.
    EXPECT_EQ(view.activeView(), nullptr); // no frame clicked yet
    EXPECT_EQ(view.mainView(), nullptr);

    // The outer set is split 150 / rest, the inner one 25% / rest.
    auto* toc = view.frameView(QStringLiteral("toc"));
    // The frame widgets sit in containers, so sizes are read from the parent widget. The 600/4
    // height allows a few pixels of slack.
    auto* head = view.frameView(QStringLiteral("head"));
    EXPECT_NEAR(toc->parentWidget()->width(), 150, 2);
    EXPECT_NEAR(head->parentWidget()->height(), 600 / 4, 3);

    // Busy and idle come in pairs, once per navigation.
    EXPECT_EQ(host.events, (QStringList{"busy", "idle"}));

    // A click anywhere in a frame, even off any link, makes it the active view.
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(view.activeView(), toc);
}

TEST_F(FrameViewTest, LinkTargetsChooseTheFrame)
{
    struct Case {
        const char* link;
        const char* frame;    // frame that gets the page, "" for the whole view
        const char* document; // the page loaded
    } cases[] = {
        {"ToMain", "main", "p1.htm"},
        {"NoTarget", "toc", "p2.htm"},
        {"ToSelf", "toc", "p5.htm"},
        {"ToTop", "", "p3.htm"},
        {"ToUnknown", "", "p4.htm"},
        {"ToParent", "", "p6.htm"}, // the outermost set's parent is the whole view
    };
    // The book is reloaded for each case so every click starts from the same frames.
    for (const Case& c : cases) {
        loadBook();
        ASSERT_TRUE(clickLink(view.frameView(QStringLiteral("toc")), QString::fromUtf8(c.link))) << c.link;
        const QString doc = QString::fromUtf8(c.document);
        // An empty frame string means the page should replace the whole view.
        if (*c.frame) {
            EXPECT_TRUE(view.isFrameSet()) << c.link;
            ASSERT_NE(view.frameView(QString::fromUtf8(c.frame)), nullptr) << c.link;
            EXPECT_EQ(view.frameView(QString::fromUtf8(c.frame))->currentFile(), doc) << c.link;
        } else {
            EXPECT_FALSE(view.isFrameSet()) << c.link;
            EXPECT_EQ(view.currentFile(), doc) << c.link;
            ASSERT_NE(view.mainView(), nullptr);
            EXPECT_TRUE(plainText(view.mainView()).contains(QStringLiteral("Page"))) << c.link;
        }
    }
}

// Loading by name follows the load routing: only an existing frame, found ignoring case, takes the
// page. "_self", "_parent" and unknown names all replace the whole view, unlike the same targets
// on a click.
TEST_F(FrameViewTest, LoadTargetFromFileUsesNamedFrameOrWholeView)
{
    struct Case {
        const char* target;
        bool intoMain;
    } cases[] = {{"main", true}, {"Main", true}, {"", false}, {"_top", false}, {"_self", false},
                 {"_parent", false}, {"nowhere", false}};
    for (const Case& c : cases) {
        loadBook();
        view.loadTargetFromFile(QStringLiteral("p2.htm"), QString::fromUtf8(c.target));
        if (c.intoMain) {
            ASSERT_TRUE(view.isFrameSet()) << c.target;
            EXPECT_EQ(view.frameView(QStringLiteral("main"))->currentFile(), QStringLiteral("p2.htm"));
        } else {
            EXPECT_FALSE(view.isFrameSet()) << c.target;
            EXPECT_EQ(view.currentFile(), QStringLiteral("p2.htm")) << c.target;
        }
    }
}

TEST_F(FrameViewTest, NestedFrameSetInAFrameAndParentTarget)
{
    QStringList nested;
    // The callback gets the frame that took the set and the document name.
    view.onFrameSetLoaded = [&](const QString& frame, const QString& name) { nested << frame + "=" + name; };
    loadBook();
    view.loadTargetFromFile(QStringLiteral("inner.htm"), QStringLiteral("main"));
    EXPECT_EQ(nested, QStringList{"main=inner.htm"});
    EXPECT_EQ(view.frameNames(), (QStringList{"toc", "head", "main", "left", "right"}));
    // Once a frame holds a set, frameView no longer finds a page view under its name.
    EXPECT_EQ(view.frameView(QStringLiteral("main")), nullptr); // the frame now holds a set
    // "_parent" from inside the nested set replaces the frame that holds it.
    ASSERT_TRUE(clickLink(view.frameView(QStringLiteral("left")), QStringLiteral("Up")));
    ASSERT_NE(view.frameView(QStringLiteral("main")), nullptr);
    EXPECT_EQ(view.frameView(QStringLiteral("main"))->currentFile(), QStringLiteral("up.htm"));
    EXPECT_EQ(view.frameView(QStringLiteral("left")), nullptr);
}

TEST_F(FrameViewTest, SelfReferencingFrameSetStops)
{
    // Each level of this set asks for the same document twice, so without the depth limit the
    // requests would double at every level.
    host.docs["loop.htm"] = "<frameset cols=\"*,*\"><frame name=a src=\"loop.htm\"><frame name=b src=\"loop.htm\"></frameset>";
    int sets = 0;
    view.onFrameSetLoaded = [&](const QString&, const QString&) { ++sets; };
    view.loadFromFile(QStringLiteral("loop.htm"));
    EXPECT_TRUE(view.isFrameSet());
    EXPECT_LT(host.docRequests.size(), 600);
    EXPECT_GT(sets, 0);
}

TEST_F(FrameViewTest, ClickEventsCarryTargetAndUrlAndHandledStopsNavigation)
{
    QStringList clicks;
    view.onHotSpotTargetClick = [&](const QString& target, const QString& url, bool& handled) {
        clicks << target + "|" + url;
        handled = url == QLatin1String("print");
    };
    loadBook();
    auto* toc = view.frameView(QStringLiteral("toc"));
    // Requests from loading the book are cleared so only the click's own requests remain.
    host.docRequests.clear();
    ASSERT_TRUE(clickLink(toc, QStringLiteral("DoPrint")));
    // A link with no target reports an empty target before the "|".
    EXPECT_EQ(clicks, QStringList{"|print"});
    // A handled click asks the host for nothing, and the frame keeps its page.
    EXPECT_TRUE(host.docRequests.isEmpty());
    EXPECT_EQ(toc->currentFile(), QStringLiteral("toc.htm"));

    ASSERT_TRUE(clickLink(toc, QStringLiteral("ToMain")));
    EXPECT_EQ(clicks.last(), QStringLiteral("main|p1.htm"));
    EXPECT_EQ(view.frameView(QStringLiteral("main"))->currentFile(), QStringLiteral("p1.htm"));
}

TEST_F(FrameViewTest, HoverReportsTargetAndUrlAndEmptyOnLeave)
{
    QStringList covered;
    view.onHotSpotTargetCovered = [&](const QString& t, const QString& u) { covered << t + "|" + u; };
    loadBook();
    auto* toc = view.frameView(QStringLiteral("toc"));
    const auto p = linkPoint(toc, QStringLiteral("ToMain"));
    ASSERT_TRUE(p.has_value());
    QTest::mouseMove(toc->viewport(), *p);
    // The second point is chosen near the bottom of the contents frame, away from every link, so
    // the empty pair is reported.
    QTest::mouseMove(toc->viewport(), QPoint(140, toc->viewport()->height() - 3));
    ASSERT_GE(covered.size(), 2);
    EXPECT_EQ(covered.first(), QStringLiteral("main|p1.htm"));
    EXPECT_EQ(covered.last(), QStringLiteral("|"));

    // Leaving the view straight from a link also reports the empty pair.
    covered.clear();
    QTest::mouseMove(toc->viewport(), *linkPoint(toc, QStringLiteral("DoPrint")));
    // A leave event sent straight from a link must report the empty pair, just as moving off it
    // does.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(toc, &leave);
    EXPECT_EQ(covered, (QStringList{"|print", "|"}));
}

TEST_F(FrameViewTest, HistoryRestoresFramesAndPositions)
{
    loadBook();
    auto* toc = view.frameView(QStringLiteral("toc"));
    // The whole view's list gains an entry for the book, the click and the named load, giving
    // three entries with the newest at index 0.
    ASSERT_TRUE(clickLink(toc, QStringLiteral("ToMain")));      // main: p1
    view.loadTargetFromFile(QStringLiteral("sub/more.htm"), QStringLiteral("main"));
    EXPECT_EQ(view.historyCount(), 3);
    EXPECT_EQ(view.historyIndex(), 0);

    // The frame keeps its own list too ("Back in Frame"), without touching the whole view's.
    HtmlView* mainFrame = view.frameView(QStringLiteral("main"));
    // The frame's own list is newest first and holds only what this frame showed.
    EXPECT_EQ(mainFrame->historyNames(), (QStringList{"sub/more.htm", "p1.htm", "sub/start.htm"}));
    // Going back in the frame must not move the whole view's index, which stays 0.
    EXPECT_TRUE(mainFrame->goBack());
    EXPECT_EQ(mainFrame->currentFile(), QStringLiteral("p1.htm"));
    EXPECT_TRUE(mainFrame->goForward());
    EXPECT_EQ(mainFrame->currentFile(), QStringLiteral("sub/more.htm"));
    EXPECT_EQ(view.historyIndex(), 0);

    EXPECT_TRUE(view.goBack());
    EXPECT_EQ(view.frameView(QStringLiteral("main"))->currentFile(), QStringLiteral("p1.htm"));
    EXPECT_EQ(view.historyIndex(), 1);
    EXPECT_TRUE(view.goBack());
    EXPECT_EQ(view.frameView(QStringLiteral("main"))->currentFile(), QStringLiteral("sub/start.htm"));
    EXPECT_FALSE(view.goBack());
    EXPECT_TRUE(view.goForward());
    EXPECT_EQ(view.frameView(QStringLiteral("main"))->currentFile(), QStringLiteral("p1.htm"));

    // Leaving the frame set for a single page and coming back rebuilds the frames as they were.
    view.loadFromFile(QStringLiteral("p3.htm"));
    EXPECT_FALSE(view.isFrameSet());
    EXPECT_TRUE(view.goBack());
    ASSERT_TRUE(view.isFrameSet());
    EXPECT_EQ(view.frameView(QStringLiteral("main"))->currentFile(), QStringLiteral("p1.htm"));

}

TEST_F(FrameViewTest, FrameMenuGoesBackInTheFrameWithLookedUpTexts)
{
    // Menu captions come from onTextLookup by number, so the test can check which numbers are
    // asked for.
    view.onTextLookup = [](int id) { return QStringLiteral("text %1").arg(id); };
    loadBook();
    view.loadTargetFromFile(QStringLiteral("p1.htm"), QStringLiteral("main"));
    HtmlView* main = view.frameView(QStringLiteral("main"));
    QStringList captions;
    // The context menu blocks in its own event loop, so this zero-delay timer runs inside it. It
    // reads the menu's frame actions, triggers back and closes the menu.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->objectName().endsWith(QLatin1String("InFrame")))
                captions << a->objectName() + "=" + a->text();
        if (QAction* back = menu->findChild<QAction*>(QStringLiteral("backInFrame")))
            back->trigger();
        menu->close();
    });
    // The position is given both in viewport and in global coordinates, as a real right-click
    // would give.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), main->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(main->viewport(), &event);
    EXPECT_EQ(captions, (QStringList{"backInFrame=text 100", "forwardInFrame=text 99"}));
    // Triggering back moved the main frame from p1.htm back to its first page.
    EXPECT_EQ(main->currentFile(), QStringLiteral("sub/start.htm"));
}

TEST_F(FrameViewTest, WholeViewHistoryKeepsScrollPosition)
{
    QString longPage = QStringLiteral("<html><body>");
    for (int i = 0; i < 300; ++i)
        longPage += QStringLiteral("<p>Line %1</p>").arg(i);
    host.docs["long.htm"] = longPage.toUtf8();
    view.loadFromFile(QStringLiteral("long.htm"));
    // The position is stored with the history entry, so going back returns to it.
    view.setPosition(400);
    EXPECT_EQ(view.position(), 400);
    view.loadFromFile(QStringLiteral("p1.htm"));
    EXPECT_TRUE(view.goBack());
    EXPECT_EQ(view.currentFile(), QStringLiteral("long.htm"));
    EXPECT_EQ(view.position(), 400);

    // reload() asks again and keeps the position.
    const qsizetype before = host.docRequests.count(QStringLiteral("long.htm"));
    view.reload();
    EXPECT_EQ(host.docRequests.count(QStringLiteral("long.htm")), before + 1);
    EXPECT_EQ(view.position(), 400);
}

TEST_F(FrameViewTest, MissingAndFailingDocumentsShowATextInPlace)
{
    view.loadFromFile(QStringLiteral("absent.htm"));
    // A missing document becomes a text naming it in place of the page.
    EXPECT_TRUE(plainText(view.mainView()).contains(QStringLiteral("Cannot load absent.htm")));
    view.loadFromFile(QStringLiteral("broken.htm"));
    // The handler's exception message is what the view shows.
    EXPECT_TRUE(plainText(view.mainView()).contains(QStringLiteral("checksum error in broken.htm")));
    // A missing frame document fills only its frame.
    host.docs["half.htm"] = "<frameset rows=\"*,*\"><frame name=a src=\"p1.htm\"><frame name=b src=\"gone.htm\"></frameset>";
    // Frame b's missing document fills only b, while a still shows its page.
    view.loadFromFile(QStringLiteral("half.htm"));
    EXPECT_TRUE(plainText(view.frameView(QStringLiteral("a"))).contains(QStringLiteral("Page 1")));
    EXPECT_TRUE(plainText(view.frameView(QStringLiteral("b"))).contains(QStringLiteral("Cannot load gone.htm")));
}

TEST_F(FrameViewTest, BackgroundSoundTagIsHandedOver)
{
    QStringList sounds;
    view.onSoundRequest = [&](const QString& t) { sounds << t; };
    host.docs["music.htm"] = "<html><body><BGSOUND SRC=\"tune.mid\" LOOP=INFINITE>Text</body></html>";
    view.loadFromFile(QStringLiteral("music.htm"));
    // The attribute text is handed over unchanged, in its original case and with the leading
    // space.
    EXPECT_EQ(sounds, QStringList{" SRC=\"tune.mid\" LOOP=INFINITE"});
}

TEST_F(FrameViewTest, RandomTagSoupNeverBreaksTheView)
{
    // Pieces of frame sets, links, maps and broken markup glued at random; every document may
    // name any other, itself included. The view must neither crash nor loop.
    const char* pieces[] = {
        "<frameset rows=\"*,*\">", "<frameset cols=\"10%,abc,*,2*\">", "</frameset>", "<frame name=a src=d1.htm>",
        "<frame name=b src=\"d2.htm#x\">", "<frame src=d0.htm>", "<frame name=\"", "<noframes>", "</noframes>",
        "<a href=d1.htm target=a>l</a>", "<a href=\"#x\" name=x>x</a>", "<img src=pic.png usemap=#m>",
        "<map name=m><area shape=poly coords=1,2,3>", "<area href=d2.htm target=_parent>", "</map>",
        "<bgsound src=s.wav>", "<input type=text size=-5>", "<!--", "-->", "<script>", "</script>", "<",
        ">", "\"", "'", "&#x110000;", "&amp", "<base target=b>", "<title>", "</title>", "<body>", "text ",
    };
    // A fixed seed makes every run build the same documents, so a failure can be repeated.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> len(0, 30);
    host.images["pic.png"] = pngBytes(8, 8);
    // Each round rebuilds d0 to d2 from 0 to 30 random pieces. It then drives a load, a
    // named-frame load, back and reload over them, each of which must return.
    for (int round = 0; round < 60; ++round) {
        for (int d = 0; d < 3; ++d) {
            QByteArray doc;
            for (int i = len(rng); i > 0; --i)
                doc += pieces[pick(rng)];
            host.docs[QStringLiteral("d%1.htm").arg(d)] = doc;
        }
        view.loadFromFile(QStringLiteral("d0.htm"));
        QCoreApplication::processEvents();
        view.loadTargetFromFile(QStringLiteral("d1.htm"), QStringLiteral("a"));
        view.goBack();
        view.reload();
        QCoreApplication::processEvents();
    }
    // Whatever the documents, the number of frames stays bounded.
    EXPECT_LE(view.frameNames().size(), 256);
}

// ------------------------------------------------------------------------------- HtmlView

class HtmlViewTest : public ::testing::Test {
protected:
    // A smaller view than the frame tests; the image-map clicks below depend on the default body
    // margin, not on this size.
    void SetUp() override
    {
        host.attach(view);
        view.setHistoryMaxCount(20);
        view.resize(500, 400);
        view.show();
        QCoreApplication::processEvents();
    }
    Host host;
    HtmlView view;
};

TEST_F(HtmlViewTest, ImagesAreAskedForByResolvedNameAndSized)
{
    QByteArray png = pngBytes(7, 5);
    // The picture must still decode when garbage bytes follow its end.
    png += QByteArray(3000, 'x'); // a shared buffer may end with bytes of an older, larger image
    host.images["img/logo.png"] = png;
    host.docs["sub/page.htm"] = "<html><body><img src=\"../img/logo.png\"><img src=\"none.gif\"></body></html>";
    view.loadFromFile(QStringLiteral("sub/page.htm"));
    // Picture names are resolved against the page's folder: "../img/logo.png" from sub/page.htm
    // asks for "img/logo.png", and "none.gif" asks for "sub/none.gif".
    EXPECT_TRUE(host.imageRequests.contains(QStringLiteral("img/logo.png")));
    EXPECT_TRUE(host.imageRequests.contains(QStringLiteral("sub/none.gif")));
    // shownImage takes the name as written in the page, not the resolved one.
    EXPECT_EQ(view.shownImage(QStringLiteral("../img/logo.png")).size(), QSize(7, 5));
    EXPECT_FALSE(view.shownImage(QStringLiteral("none.gif")).isNull()); // the broken-picture placeholder

    // Sizing call back: a zero side follows the picture's proportions.
    view.onImageSize = [](const QString&, int& w, int& h) {
        w = 70;
        h = 0;
    };
    view.reload();
    EXPECT_EQ(view.shownImage(QStringLiteral("../img/logo.png")).size(), QSize(70, 50));

    // A bitmap handler answers first (the help pages' pictures are built into the program).
    view.onImageSize = nullptr;
    // When this handler returns a picture, the host's 7 by 5 bytes are not used.
    view.onBitmapRequest = [](const QString& name) {
        return name == QLatin1String("img/logo.png") ? QImage(3, 2, QImage::Format_RGB32) : QImage();
    };
    view.reload();
    EXPECT_EQ(view.shownImage(QStringLiteral("../img/logo.png")).size(), QSize(3, 2));

    // Images off: nothing is asked for.
    host.imageRequests.clear();
    // Turning images off re-lays out the page without asking for any picture.
    view.setViewImages(false);
    EXPECT_TRUE(host.imageRequests.isEmpty());
}

TEST_F(HtmlViewTest, ImageMapAreasAreLinks)
{
    host.images["map.png"] = pngBytes(100, 50);
    host.docs["m.htm"] = "<html><body><img src=\"map.png\" usemap=\"#nav\"><map name=nav>"
                         "<area shape=rect coords=\"0,0,40,49\" href=\"a.htm\">"
                         "<area shape=circle coords=\"75,25,10\" href=\"b.htm\" target=\"main\"></map>"
                         "</body></html>";
    QStringList clicks, covered;
    // Setting handled stops navigation, so the page stays loaded for all three clicks.
    view.onHotSpotTargetClick = [&](const QString& t, const QString& u, bool& handled) {
        clicks << t + "|" + u;
        handled = true;
    };
    view.onHotSpotTargetCovered = [&](const QString& t, const QString& u) { covered << t + "|" + u; };
    view.loadFromFile(QStringLiteral("m.htm"));
    EXPECT_TRUE(host.imageRequests.contains(QStringLiteral("map.png")));
    // The picture's top-left corner stands at the body's margin.
    const int m = 8;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(m + 10, m + 10));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(m + 77, m + 27));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(m + 55, m + 45)); // no area
    EXPECT_EQ(clicks, (QStringList{"|a.htm", "main|b.htm"}));
    QTest::mouseMove(view.viewport(), QPoint(m + 75, m + 25));
    QTest::mouseMove(view.viewport(), QPoint(m + 55, m + 45));
    EXPECT_EQ(covered, (QStringList{"main|b.htm", "|"}));
}

TEST_F(HtmlViewTest, DecodesEveryFormatFromBytes)
{
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::green);
    // The same 4 by 3 picture is tried in each format, loaded as a page and read back from the
    // view.
    for (const char* format : {"BMP", "GIF", "PNG", "JPG"}) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        // If the library cannot write this format, the fixed bytes below stand in.
        if (!img.save(&buf, format)) // GIF writing may be missing: read a fixed GIF instead
            bytes = QByteArray::fromBase64("R0lGODlhBAADAIAAAAD/AAAAACH5BAAAAAAALAAAAAAEAAMAAAIDhI9WADs=");
        host.images[QStringLiteral("pic.x")] = bytes;
        host.docs["p.htm"] = "<img src=\"pic.x\">";
        view.loadFromFile(QStringLiteral("p.htm"));
        const QImage got = view.shownImage(QStringLiteral("pic.x"));
        EXPECT_EQ(got.size(), QSize(4, 3)) << format;
    }
}

TEST_F(HtmlViewTest, SingleViewFollowsLinksWhateverTheTarget)
{
    // A single view has no frames, so the "main" target is ignored and the link loads in place.
    host.docs["a.htm"] = "<a href=\"b.htm\" target=\"main\">Next</a>";
    host.docs["b.htm"] = "<a href=\"#end\">Jump</a><p>b page</p>";
    view.loadFromFile(QStringLiteral("a.htm"));
    ASSERT_TRUE(clickLink(&view, QStringLiteral("Next")));
    EXPECT_EQ(view.currentFile(), QStringLiteral("b.htm"));
    EXPECT_EQ(view.historyNames(), (QStringList{"b.htm", "a.htm"}));
    ASSERT_TRUE(clickLink(&view, QStringLiteral("Jump")));
    // An anchor jump adds a history entry with the fragment but no request.
    EXPECT_EQ(view.historyNames().first(), QStringLiteral("b.htm#end"));
    EXPECT_EQ(host.docRequests.count(QStringLiteral("b.htm")), 1); // an anchor jump asks for nothing
    EXPECT_TRUE(view.goBack());
    EXPECT_TRUE(view.goBack());
    EXPECT_EQ(view.currentFile(), QStringLiteral("a.htm"));

    // The plain click event can stop the link as well (the sample pages do so).
    QStringList plain;
    // The plain click handler can stop navigation too, without the target-aware one.
    view.onHotSpotClick = [&](const QString& url, bool& handled) {
        plain << url;
        handled = true;
    };
    ASSERT_TRUE(clickLink(&view, QStringLiteral("Next")));
    EXPECT_EQ(plain, QStringList{"b.htm"});
    EXPECT_EQ(view.currentFile(), QStringLiteral("a.htm"));
}

TEST_F(HtmlViewTest, FindNextWithAndWithoutCase)
{
    view.loadFromString(QStringLiteral("<p>alpha Beta alpha beta</p>"));
    // false means any case: "Beta" is found first, then "beta". There is no wrap-around, so a
    // third search fails.
    EXPECT_TRUE(view.findNext(QStringLiteral("beta"), false));
    EXPECT_EQ(view.selectionLength(), 4);
    EXPECT_EQ(view.selectedText(), QStringLiteral("Beta"));
    EXPECT_TRUE(view.findNext(QStringLiteral("beta"), false));
    EXPECT_FALSE(view.findNext(QStringLiteral("beta"), false));

    // Reloading resets where the search starts.
    view.loadFromString(QStringLiteral("<p>alpha Beta alpha beta</p>"));
    EXPECT_TRUE(view.findNext(QStringLiteral("Beta"), true));
    EXPECT_FALSE(view.findNext(QStringLiteral("Beta"), true));
    // An empty search text never matches.
    EXPECT_FALSE(view.findNext(QString(), false));
}

TEST_F(HtmlViewTest, CopyAndSelectAll)
{
    view.loadFromString(QStringLiteral("<p>Hello world</p>"));
    // With nothing selected, nothing is copied and 0 is returned.
    EXPECT_EQ(view.copyToClipboard(), 0);
    view.selectAll();
    EXPECT_EQ(view.selectionLength(), 11);
    // The limit copies only the first five characters and returns their count.
    EXPECT_EQ(view.copyToClipboard(5), 5);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Hello"));
    EXPECT_EQ(view.copyToClipboard(), 11);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Hello world"));
}

TEST_F(HtmlViewTest, DefaultsReachTheDocument)
{
    const QColor text(0x11, 0x22, 0x33), link(0xAA, 0x00, 0x55), background(0xFE, 0xFD, 0xFC);
    view.setDefFontName(QStringLiteral("DejaVu Sans"));
    view.setDefFontSize(17);
    view.setDefFontColor(text);
    view.setDefHotSpotColor(link);
    view.setDefBackground(background);
    view.loadFromString(QStringLiteral("<p>plain <b>bold text</b> <a href=\"x.htm\"><b>link link</b></a></p>"));
    EXPECT_EQ(view.defFontName(), QStringLiteral("DejaVu Sans"));
    QImage shown = grabView(view);
    // A pixel near the bottom-right corner lies past the text, so it shows the plain background.
    EXPECT_EQ(shown.pixelColor(shown.width() - 2, shown.height() - 2), background);
    EXPECT_TRUE(hasPixel(shown, text));
    EXPECT_TRUE(hasPixel(shown, link));

    // A page's own <body text link> colours win over the defaults, for that page only.
    view.loadFromString(QStringLiteral("<body text=\"00ff00\" link=\"#FF0000\"><b>plain</b> <a href=\"x.htm\"><b>link</b></a></body>"));
    shown = grabView(view);
    EXPECT_TRUE(hasPixel(shown, QColor(0, 255, 0)));
    EXPECT_TRUE(hasPixel(shown, QColor(255, 0, 0)));
    EXPECT_FALSE(hasPixel(shown, text));
    view.loadFromString(QStringLiteral("<p>plain <a href=\"x.htm\">link</a></p>"));

    // A size change re-lays out the page at once.
    view.selectAll();
    // A full selection's height measures the laid-out text, so a smaller font must give a lower
    // but still positive height.
    const int tall = view.selectionRect().height();
    view.setDefFontSize(9);
    view.selectAll();
    EXPECT_LT(view.selectionRect().height(), tall);
    EXPECT_GT(view.selectionRect().height(), 0);

    // Without selection, dragging the mouse selects nothing.
    view.setNoSelect(true);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 12));
    QTest::mouseMove(view.viewport(), QPoint(200, 14));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 14));
    EXPECT_EQ(view.selectionLength(), 0);
    view.setNoSelect(false);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 12));
    QTest::mouseMove(view.viewport(), QPoint(200, 14));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 14));
    EXPECT_GT(view.selectionLength(), 0);
}

TEST_F(HtmlViewTest, PrintsThePageRange)
{
    QString longPage;
    for (int i = 0; i < 400; ++i)
        longPage += QStringLiteral("<p>Printed line %1</p>").arg(i);
    view.loadFromString(longPage);
    QTemporaryDir dir;
    // Prints to a PDF file and counts page objects in its bytes. The trailing newline keeps "/Type
    // /Pages" from being counted, assuming the writer ends that entry with one.
    auto pagesPrinted = [&](int from, int to) {
        const QString path = dir.filePath(QStringLiteral("out%1-%2.pdf").arg(from).arg(to));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        view.print(&printer, from, to);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        return static_cast<int>(f.readAll().count("/Type /Page\n") + 0);
    };
    // An over-large end page prints every page there is.
    const int all = pagesPrinted(1, 9999);
    EXPECT_GT(all, 3);
    // Pages 2 to 3 give exactly two pages.
    const int two = pagesPrinted(2, 3);
    EXPECT_EQ(two, 2);
}

TEST(HtmlViewDisk, WithoutHandlersDocumentsAndImagesComeFromTheBaseFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("pics"));
    QFile page(dir.filePath(QStringLiteral("page.htm")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>On disk</title></head><body>Disk page <img src=\"pics/p.png\"></body></html>");
    page.close();
    QFile pic(dir.filePath(QStringLiteral("pics/p.png")));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write(pngBytes(6, 4));
    pic.close();

    HtmlView view;
    // With no handlers attached, documents and pictures are read from files under the base folder.
    view.setBaseFolder(dir.path());
    view.loadFromFile(QStringLiteral("page.htm"));
    EXPECT_EQ(view.documentTitle(), QStringLiteral("On disk"));
    EXPECT_TRUE(plainText(&view).contains(QStringLiteral("Disk page")));
    EXPECT_EQ(view.shownImage(QStringLiteral("pics/p.png")).size(), QSize(6, 4));
    // Names are expanded like resolveName, so ".." folds: "pics/../song.mid" becomes "song.mid".
    EXPECT_EQ(view.expandName(QStringLiteral("pics/../song.mid")), QStringLiteral("song.mid"));
    view.loadFromFile(dir.filePath(QStringLiteral("page.htm"))); // an absolute path works as well
    EXPECT_TRUE(plainText(&view).contains(QStringLiteral("Disk page")));
}

TEST_F(HtmlViewTest, MouseMovesAndReleasesReachTheHost)
{
    view.loadFromString(QStringLiteral("<p>Some text</p>"));
    QStringList seen;
    // The sender is the view itself, and points are in viewport coordinates.
    view.onMouseMove = [&](QWidget* sender, Qt::KeyboardModifiers, QPoint p) {
        EXPECT_EQ(sender, &view);
        seen << QStringLiteral("move %1,%2").arg(p.x()).arg(p.y());
    };
    view.onMouseUp = [&](QWidget*, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) {
        seen << QStringLiteral("up %1 %2,%3").arg(b == Qt::RightButton ? "right" : "left").arg(p.x()).arg(p.y());
    };
    QTest::mouseMove(view.viewport(), QPoint(30, 40));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(31, 41));
    EXPECT_TRUE(seen.contains(QStringLiteral("move 30,40")));
    EXPECT_TRUE(seen.contains(QStringLiteral("up left 31,41")));
}

TEST_F(HtmlViewTest, ProcessingWrapsEveryLoad)
{
    // A successful load and a failing load each add one busy and one idle.
    view.loadFromString(QStringLiteral("<p>x</p>"));
    view.loadFromFile(QStringLiteral("missing.htm"));
    EXPECT_EQ(host.events, (QStringList{"busy", "idle", "busy", "idle"}));
}

} // namespace

namespace {

// A PNG header that declares a picture of w x h pixels, with no picture data behind it.
QByteArray declaredPng(int w, int h)
{
    // A PNG stores its width and height in its first chunk at byte offsets 16 and 20. Overwriting
    // them makes the header declare any size while the image data stays 1 by 1.
    QByteArray bytes = pngBytes(1, 1);
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    };
    put(16, static_cast<quint32>(w));
    put(20, static_cast<quint32>(h));
    return bytes;
}

} // namespace

// Pages that once crashed or hung the view: each loads, lays out and paints (under two seconds
// each on the development machine; the figures are in the rendering notes), asks for each style
// sheet of an @import loop at most twice, and keeps a bounded page size.
TEST(HtmlViewBadInput, HostilePagesLoadWithinBounds)
{
    struct Case {
        const char* label;
        QByteArray page;
    };
    // One paragraph of 200 characters, repeated below into one very long document.
    const QByteArray many = "<p>" + QByteArray(200, 'x') + "</p>";
    const Case cases[] = {
        {"100,000 nested div", QByteArray("<div>").repeated(100000) + "deep" + QByteArray("</div>").repeated(100000)},
        {"20,000 nested ul", QByteArray("<ul><li>").repeated(20000) + "deep"},
        {"3,000 nested tables", QByteArray("<table><tr><td>").repeated(3000) + "deep"},
        {"33,000 unclosed inline tags", QByteArray("<b><i><font>x").repeated(11000)},
        {"100,000 nested framesets", QByteArray("<frameset rows=\"*,*\">").repeated(100000)},
        {"huge cellpadding", "<table cellpadding=2147483647 cellspacing=2147483647 border=2147483647><tr><td>x</td></tr></table>"},
        {"absurd CSS", "<div style=\"width:1e9px;height:1e9px\">wide</div><p style=\"font-size:1e6px\">big</p>"
                       "<p style=\"margin-left:-1e9px;padding:1e9px\">far</p>"},
        {"import loop", "<link rel=stylesheet href=\"a.css\"><p>styled</p>"},
        {"giant picture", "<img src=\"giant.png\"><img src=\"giant.png\" width=20000 height=20000>"},
        {"long line", many.repeated(20000)},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh host and view, so request counts and state never carry over.
        Host host;
        host.docs["page.htm"] = c.page;
        // a.css imports b.css, and b.css imports both a.css and itself, forming the import loop
        // the count below bounds.
        host.docs["a.css"] = "@import \"b.css\"; p { color: red }";
        host.docs["b.css"] = "@import \"a.css\"; @import \"b.css\"; p { color: blue }";
        // The picture claims 20,000 by 20,000 pixels but carries one pixel of data.
        host.images["giant.png"] = declaredPng(20000, 20000);
        FrameView view;
        host.attach(view);
        view.resize(800, 600);
        view.show();
        view.loadFromFile(QStringLiteral("page.htm"));
        QCoreApplication::processEvents();
        // A frame-set page has no main view, so only single pages are measured and painted.
        if (HtmlView* v = view.mainView()) {
            EXPECT_LE(v->contentSize().height(), 100000000) << c.label;
            QImage shot(v->viewport()->size(), QImage::Format_RGB32);
            QPainter p(&shot);
            // Painting the visible part must also return.
            v->renderViewport(p);
        }
        // Each style sheet may be asked for at most twice, giving at most four requests in all.
        EXPECT_LE(host.docRequests.count(QStringLiteral("a.css")) + host.docRequests.count(QStringLiteral("b.css")), 4)
            << c.label;
    }
}
