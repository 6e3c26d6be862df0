// A big page is made whole on a worker thread while its leading part shows: the view must behave
// as if the page were whole whenever a caller needs it (find, anchors, select all, text), must
// drop a page replaced before it was finished, and must ask its host for documents and pictures
// on the GUI thread only.
#include "render/frameview.h"
#include "render/htmlview.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using ql::HtmlView;

namespace {

QByteArray pngBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::green);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A page of about `kb` kilobytes: numbered sections with ids, a style sheet, and at its end a
// closing section with its own word, anchor and picture.
QByteArray bigPage(const char* word, int kb = 300)
{
    QByteArray html = "<html><head><title>Big</title><link rel=stylesheet href=\"style.css\"></head><body>";
    for (int i = 0; html.size() < kb * 1024; ++i)
        html += QStringLiteral("<h2 id=\"s%1\">Section %1</h2><p>Text of section %1 with <a href=\"p%1.htm\">a link</a> "
                               "and <b>bold</b> words to lay out over a line or two.</p>\n")
                    .arg(i)
                    .toUtf8();
    return html + "<h2 id=\"end\">The end</h2><p>" + word + "</p><img src=\"late.png\"></body></html>";
}

// Documents and pictures by name; records the names asked for and whether any request came on
// another thread than the GUI thread.
struct Host {
    std::map<QString, QByteArray> docs;
    QStringList requests;
    QStringList events;
    bool offThread = false;

    void attach(HtmlView& v)
    {
        auto fetch = [this](const QString& n) -> std::optional<QByteArray> {
            requests << n;
            offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
            const auto it = docs.find(n);
            return it == docs.end() ? std::nullopt : std::optional<QByteArray>(it->second);
        };
        v.onStreamRequest = fetch;
        v.onImageRequest = fetch;
        v.onProcessing = [this](bool busy) { events << (busy ? QStringLiteral("busy") : QStringLiteral("idle")); };
    }
};

// Runs the event loop until the view reports idle (or 20 seconds pass).
bool waitUntilIdle(const Host& host)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        if (!host.events.isEmpty() && host.events.last() == QLatin1String("idle"))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return false;
}

class BigPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.docs["big.htm"] = bigPage("omega");
        host.docs["other.htm"] = bigPage("sigma");
        host.docs["small.htm"] = "<html><body><p>A small page</p></body></html>";
        host.docs["style.css"] = "h2 { color: #123456; margin: 4px 0 }";
        host.docs["late.png"] = pngBytes(30, 20);
        view = std::make_unique<HtmlView>();
        host.attach(*view);
        view->resize(800, 600);
        view->show();
        QCoreApplication::processEvents();
    }

    Host host;
    std::unique_ptr<HtmlView> view;
};

// Right after the load returns, every call that needs the whole page sees all of it.
TEST_F(BigPageTest, CallsThatNeedTheWholePageSeeItAtOnce)
{
    struct Case {
        const char* label;
        std::function<void(HtmlView&)> check;
    };
    const Case cases[] = {
        {"find the last word", [](HtmlView& v) {
             EXPECT_TRUE(v.findNext(QStringLiteral("omega"), true));
             EXPECT_EQ(v.selectedText(), QStringLiteral("omega"));
             EXPECT_GT(v.position(), 1000); // scrolled down to it
         }},
        {"anchor at the end", [](HtmlView& v) {
             EXPECT_TRUE(v.positionTo(QStringLiteral("end")));
             EXPECT_GT(v.position(), 1000);
         }},
        {"the whole text", [](HtmlView& v) { EXPECT_TRUE(v.toPlainText().trimmed().endsWith(QStringLiteral("omega"))); }},
        {"select all", [](HtmlView& v) {
             v.selectAll();
             EXPECT_TRUE(v.selectedText().trimmed().endsWith(QStringLiteral("omega")));
         }},
        {"the last picture", [](HtmlView& v) { EXPECT_EQ(v.shownImage(QStringLiteral("late.png")).size(), QSize(30, 20)); }},
        {"the page's height", [](HtmlView& v) { EXPECT_GT(v.contentSize().height(), 20000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host.events.clear();
        view->loadFromFile(QStringLiteral("big.htm"));
        c.check(*view);
        EXPECT_TRUE(waitUntilIdle(host));
        EXPECT_EQ(host.events, (QStringList{"busy", "idle"}));
    }
    EXPECT_FALSE(host.offThread);
    EXPECT_EQ(host.requests.count(QStringLiteral("style.css")), 6); // once per load, never twice
}

// The load returns at once; the page of the leading part shows first, then the whole page
// replaces it, both coming through the event loop.
TEST_F(BigPageTest, LeadingPartShowsFirstThenTheWholePage)
{
    QList<int> heights; // the scroll range as it grows
    QObject::connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, [&](int, int max) {
        if (max > 0 && (heights.isEmpty() || heights.last() != max))
            heights << max;
    });
    view->loadFromFile(QStringLiteral("big.htm"));
    EXPECT_EQ(host.events, (QStringList{"busy"}));
    EXPECT_TRUE(waitUntilIdle(host));
    ASSERT_EQ(heights.size(), 2);
    EXPECT_LT(heights[0] * 4, heights[1]); // the leading part, then the whole page
    EXPECT_GT(heights[1], 20000);
    EXPECT_TRUE(view->findNext(QStringLiteral("Section 0"), true));
    EXPECT_FALSE(host.offThread);
    EXPECT_TRUE(host.requests.contains(QStringLiteral("late.png"))); // asked for through the GUI thread
}

// An anchor in the name scrolls there once the page is whole (the anchor is past the leading part),
// unless the reader scrolled meanwhile.
TEST_F(BigPageTest, AnchorInTheNameIsReachedWhenThePageIsWhole)
{
    view->loadFromFile(QStringLiteral("big.htm#end"));
    EXPECT_TRUE(waitUntilIdle(host));
    const int end = view->position();
    EXPECT_GT(end, 20000);
    view->loadFromFile(QStringLiteral("other.htm#s1"));
    EXPECT_TRUE(waitUntilIdle(host));
    EXPECT_GT(view->position(), 0);
    EXPECT_LT(view->position(), 1000);
    // The reader scrolls while the leading part shows: the view stays where the reader went.
    host.events.clear();
    view->loadFromFile(QStringLiteral("big.htm#s2"));
    QElapsedTimer t;
    t.start();
    while (view->verticalScrollBar()->maximum() == 0 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const bool wholeAlready = host.events.last() == QLatin1String("idle");
    view->verticalScrollBar()->setValue(50);
    EXPECT_TRUE(waitUntilIdle(host));
    if (!wholeAlready) { // (on a very fast machine both parts may come at once)
        EXPECT_EQ(view->position(), 50);
    }
}

// An anchor past the first part: the leading part starts at the anchor's element, and where the
// reader scrolled on it is kept relative to the anchor when the whole page comes.
TEST_F(BigPageTest, LeadingPartStartsAtAnAnchorPastTheFirstPart)
{
    view->loadFromFile(QStringLiteral("big.htm#s1500"));
    QElapsedTimer t;
    t.start();
    while (view->verticalScrollBar()->maximum() == 0 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const bool wholeAlready = host.events.last() == QLatin1String("idle");
    const int leadingTop = view->verticalScrollBar()->value();
    if (!wholeAlready) {
        EXPECT_LT(leadingTop, 1000); // the anchor is near the leading part's top
        view->verticalScrollBar()->setValue(leadingTop + 40);
    }
    EXPECT_TRUE(waitUntilIdle(host));
    const int reached = view->position();
    ASSERT_TRUE(view->positionTo(QStringLiteral("s1500")));
    EXPECT_GT(view->position(), 20000);
    EXPECT_EQ(reached, view->position() + (wholeAlready ? 0 : 40));
}

// Across a width where the page's @media rules change, a big page is made anew in the background
// while the old one stays shown, and the reader stays at the same place (found by the nearest
// anchor, as the texts differ); a size that comes and goes again before the resize settles makes
// nothing.
TEST_F(BigPageTest, ResizeAcrossAMediaWidthMakesThePageAnewInTheBackground)
{
    // At the narrow width a menu shows above the text, so the two pages' texts differ.
    host.docs["style.css"] = "h2 { margin: 4px 0 } .menu { display: none }"
                             "@media (max-width: 600px) { h2 { margin: 40px 0 } .menu { display: block } }";
    host.docs["big.htm"].replace("<body>", "<body><div class=menu><p>" + QByteArray("menu word ").repeated(3000) + "</p></div>");
    view->loadFromFile(QStringLiteral("big.htm"));
    ASSERT_TRUE(waitUntilIdle(host));
    ASSERT_TRUE(view->positionTo(QStringLiteral("s300")));
    const int before = view->position();
    host.events.clear();
    auto spin = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    };
    view->resize(500, 600); // (a shown view lays itself out at once)
    view->resize(800, 600);
    spin(400);
    EXPECT_TRUE(host.events.isEmpty());

    view->resize(500, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->verticalScrollBar()->value(), before); // shown as it was laid out, meanwhile
    ASSERT_TRUE(waitUntilIdle(host));
    EXPECT_EQ(host.events, (QStringList{"busy", "idle"}));
    const int after = view->position();
    EXPECT_GT(after, before + 300 * 36 / 2); // the taller margins of the narrow width apply
    ASSERT_TRUE(view->positionTo(QStringLiteral("s300")));
    EXPECT_NEAR(after, view->position(), 60); // the reader is still at the same text
    EXPECT_LT(view->contentSize().width(), 520);
    // A caller that needs the page for the new size at once (a screenshot) gets it.
    view->resize(800, 600);
    view->finishPage();
    EXPECT_GT(view->contentSize().width(), 700);
    EXPECT_FALSE(host.offThread);
}

// Going back to a big page and reloading it restore the scroll position once the page has grown
// to it.
TEST_F(BigPageTest, HistoryAndReloadRestoreThePosition)
{
    view->setHistoryMaxCount(10);
    view->loadFromFile(QStringLiteral("big.htm"));
    ASSERT_TRUE(view->positionTo(QStringLiteral("s300")));
    const int position = view->position();
    ASSERT_GT(position, 10000);
    view->loadFromFile(QStringLiteral("small.htm"));
    ASSERT_TRUE(view->goBack());
    EXPECT_EQ(view->position(), position); // asked for now, applied when the page allows it
    EXPECT_TRUE(waitUntilIdle(host));
    EXPECT_EQ(view->verticalScrollBar()->value(), position);
    view->reload();
    EXPECT_TRUE(waitUntilIdle(host));
    EXPECT_EQ(view->verticalScrollBar()->value(), position);
}

// A page replaced before it was finished is dropped: the new one shows, whatever came first, and
// nothing of the old page arrives later.
TEST_F(BigPageTest, PageReplacedBeforeItIsFinishedIsDropped)
{
    struct Case {
        const char* label;
        const char* second;
        const char* word;
    };
    const Case cases[] = {
        {"big by big", "other.htm", "sigma"},
        {"big by small", "small.htm", "A small page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host.events.clear();
        view->loadFromFile(QStringLiteral("big.htm"));
        view->loadFromFile(QString::fromLatin1(c.second));
        EXPECT_TRUE(waitUntilIdle(host));
        QElapsedTimer t; // let the dropped page's worker finish and report
        t.start();
        while (t.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(view->currentFile(), QString::fromLatin1(c.second));
        EXPECT_TRUE(view->toPlainText().contains(QString::fromLatin1(c.word)));
        EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("omega")));
        EXPECT_EQ(host.events.count(QStringLiteral("busy")), 1);
        EXPECT_EQ(host.events.last(), QStringLiteral("idle"));
    }
    // Text pages and reloads replace a page being made too.
    view->loadFromFile(QStringLiteral("big.htm"));
    view->loadFromString(QStringLiteral("<p>typed text</p>"), QStringLiteral("typed.htm"));
    EXPECT_TRUE(waitUntilIdle(host));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("typed text"));
}

// A host handler that runs the event loop while it answers (a progress dialog, say) must not
// upset the loading: the page still comes whole, each sheet asked for once.
TEST_F(BigPageTest, HostThatRunsTheEventLoopWhileAnswering)
{
    auto fetch = view->onStreamRequest;
    view->onStreamRequest = [fetch](const QString& n) {
        QCoreApplication::processEvents();
        return fetch(n);
    };
    view->loadFromFile(QStringLiteral("big.htm"));
    EXPECT_TRUE(waitUntilIdle(host));
    EXPECT_TRUE(view->toPlainText().trimmed().endsWith(QStringLiteral("omega")));
    view->loadFromFile(QStringLiteral("other.htm"));
    EXPECT_TRUE(view->findNext(QStringLiteral("sigma"), true));
    EXPECT_TRUE(waitUntilIdle(host));
    EXPECT_EQ(host.requests.count(QStringLiteral("style.css")), 2);
}

// A view closed while its page is being made ends cleanly (the worker's page is dropped with it).
TEST_F(BigPageTest, ViewClosedWhileThePageIsMade)
{
    view->loadFromFile(QStringLiteral("big.htm"));
    view->loadFromFile(QStringLiteral("other.htm"));
    view.reset();
    QCoreApplication::processEvents(); // a report from the worker may be waiting: it must not arrive
    SUCCEED();
}

} // namespace

namespace {

QImage grabViewport(HtmlView& v)
{
    QImage img(v.viewport()->size(), QImage::Format_RGB32);
    QPainter p(&img);
    v.renderViewport(p);
    return img;
}

} // namespace

// Scrolling paints from bands painted before: after every change the view must look exactly like
// a view that never painted before, brought to the same state.
TEST(PaintedBands, ViewLooksLikeAFreshlyPaintedOneAfterEveryChange)
{
    QByteArray page = "<html><body style=\"margin:8px\">";
    for (int i = 0; i < 120; ++i)
        page += QStringLiteral("<h3 id=\"s%1\" style=\"background:#%2\">Section %1</h3><p>Words of section %1, "
                               "<a href=\"x.htm\">a link</a> and <i>more</i> words.</p>")
                    .arg(i)
                    .arg(QString::number(0x404040 + i * 0x010203, 16))
                    .toUtf8();
    page += "</body></html>";
    struct Step {
        const char* label;
        std::function<void(HtmlView&)> apply;
    };
    const std::vector<Step> steps = {
        {"scrolled down in small steps", [](HtmlView& v) {
             for (int y = 0; y <= 2500; y += 70) {
                 v.verticalScrollBar()->setValue(y);
                 grabViewport(v);
             }
         }},
        {"scrolled back up", [](HtmlView& v) {
             for (int y = 2500; y >= 1900; y -= 50) {
                 v.verticalScrollBar()->setValue(y);
                 grabViewport(v);
             }
         }},
        {"text colour", [](HtmlView& v) { v.setDefFontColor(QColor(200, 0, 0)); }},
        {"background", [](HtmlView& v) { v.setDefBackground(QColor(230, 240, 200)); }},
        {"larger font", [](HtmlView& v) { v.setDefFontSize(15); }},
        {"narrower view", [](HtmlView& v) {
             v.resize(500, 400);
             QCoreApplication::processEvents();
         }},
        {"found text selected", [](HtmlView& v) { v.findNext(QStringLiteral("Section 77"), true); }},
    };
    HtmlView cached;
    cached.resize(700, 500);
    cached.show();
    cached.loadFromString(QString::fromUtf8(page), QStringLiteral("bands.htm"));
    QCoreApplication::processEvents();
    grabViewport(cached);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].label);
        steps[i].apply(cached);
        QCoreApplication::processEvents(); // rows ahead are painted at idle moments
        HtmlView fresh;
        fresh.resize(700, 500);
        fresh.show();
        fresh.loadFromString(QString::fromUtf8(page), QStringLiteral("bands.htm"));
        QCoreApplication::processEvents();
        for (size_t j = 0; j <= i; ++j)
            steps[j].apply(fresh);
        fresh.verticalScrollBar()->setValue(cached.verticalScrollBar()->value());
        EXPECT_EQ(grabViewport(cached), grabViewport(fresh));
    }
}
