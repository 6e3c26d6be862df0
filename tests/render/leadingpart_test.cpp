// The leading part of a big page: the outline that tells which parts of the body the styles hide,
// the cut that leaves them out, and a loader whose page opens with a long hidden menu.
#include "render/leadingpart.h"
#include "render/markup.h"
#include "render/pageloader.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ql::render;

namespace {

// The source text of each outline element, by its index.
QStringList elementTexts(const QString& html, const Outline& o)
{
    QStringList texts;
    for (const OutlineElement& r : o.elements)
        texts << (r.end < 0 ? QStringLiteral("?") + html.mid(r.start, 10) : html.mid(r.start, r.end - r.start));
    return texts;
}

} // namespace

TEST(Outline, ElementsAndTheirSourceRanges)
{
    struct Case {
        const char* label;
        const char* body;
        int depth;
        QStringList elements;   // the source of each element found
        const char* markup;     // the outline's body
    };
    const Case cases[] = {
        {"nested, text dropped", "<div id=a>x<p>y</p></div><p>z</p>", 2,
         {"<div id=a>x<p>y</p></div>", "<p>y</p>", "<p>z</p>"},
         "<div id=a data-qloutline=\"0\"><p data-qloutline=\"1\"></p></div><p data-qloutline=\"2\"></p>"},
        {"deeper levels left out", "<div><div><div>deep</div></div></div>", 2,
         {"<div><div><div>deep</div></div></div>", "<div><div>deep</div></div>"},
         "<div data-qloutline=\"0\"><div data-qloutline=\"1\"></div></div>"},
        {"omitted end tags", "<ul><li>a<li>b</ul><p>one<p>two<div>d</div>", 2,
         {"<ul><li>a<li>b</ul>", "<li>a", "<li>b", "<p>one", "<p>two", "<div>d</div>"},
         nullptr},
        {"void and self-closing elements", "<p>a<br>b<img src=x/></p><a id=m/>", 2,
         {"<p>a<br>b<img src=x/></p>", "<br>", "<img src=x/>", "<a id=m/>"},
         "<p data-qloutline=\"0\"><br data-qloutline=\"1\"><img src=x data-qloutline=\"2\"/></p>"
         "<a id=m data-qloutline=\"3\"/>"},
        {"scripts, styles, comments and links are stepped over",
         "<script>if (a<b) document.write('<div>')</script><!-- <div> --><style>p{}</style><link rel=x>"
         "<div>d</div>", 1, {"<div>d</div>"}, "<div data-qloutline=\"0\"></div>"},
        {"stray end tags are ignored", "</span><div>a</b></div>", 1, {"<div>a</b></div>"}, nullptr},
        {"an element the document leaves open ends with it", "<div><p>a", 2, {"<div><p>a", "<p>a"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString html = QStringLiteral("<html><head><title>T</title></head><body class=b>") + QLatin1String(c.body);
        const Outline o = outline(html, c.depth, 100, 100000);
        EXPECT_EQ(elementTexts(html, o), c.elements);
        EXPECT_TRUE(o.markup.startsWith(QStringLiteral("<html><head><title>T</title></head><body class=b>")));
        if (c.markup) {
            EXPECT_EQ(o.markup, QStringLiteral("<html><head><title>T</title></head><body class=b>")
                                    + QLatin1String(c.markup) + QStringLiteral("</body></html>"));
        }
    }
}

TEST(Outline, LimitsAndDocumentsWithoutBody)
{
    EXPECT_TRUE(outline(QStringLiteral("<p>no body</p>"), 3, 100, 1000).markup.isEmpty());
    // At most so many elements.
    const QString many = QStringLiteral("<body>") + QStringLiteral("<p>x</p>").repeated(50);
    EXPECT_EQ(outline(many, 3, 10, 100000).elements.size(), 10u);
    // An element still open where the scan stops has no known end (never left out).
    const QString html = QStringLiteral("<body><div>") + QString(500, QLatin1Char('x')) + QStringLiteral("</div><p>y</p>");
    const Outline o = outline(html, 2, 100, 100);
    ASSERT_EQ(o.elements.size(), 1u);
    EXPECT_EQ(o.elements[0].end, -1);
}

TEST(LeadingPart, StartsAtTheElementAnAnchorNames)
{
    const QString html = QStringLiteral("<html><body><div class=doc><section><h2 id=a>A</h2><p>text</p></section>"
                                        "<section><p title=\"text\"><a name=\"b\">B</a> more</p><dl><dt id='c'>C</dt><dd>d</dd></dl>"
                                        "</section></div></body></html>");
    struct Case {
        const char* anchor;
        const char* openTags; // nullptr: not found
        const char* from;
    };
    const Case cases[] = {
        {"a", "<div class=doc><section>", "<h2 id=a>"},
        {"b", "<div class=doc><section><p title=\"text\">", "<a name=\"b\">"},
        {"c", "<div class=doc><section><dl>", "<dt id='c'>"},
        {"d", nullptr, nullptr},       // text, not a name
        {"doc", nullptr, nullptr},     // a class, not an id
        {"", nullptr, nullptr},
        {"text", nullptr, nullptr},    // inside a tag, but not an id's value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        const std::optional<PartStart> start = anchorStart(html, QLatin1String(c.anchor));
        ASSERT_EQ(start.has_value(), c.openTags != nullptr);
        if (!start)
            continue;
        EXPECT_EQ(start->openTags, QLatin1String(c.openTags));
        EXPECT_TRUE(QStringView(html).mid(start->position).startsWith(QLatin1String(c.from)));
        const LeadingPart part = leadingPart(html, 1000, {}, start);
        EXPECT_EQ(part.markup, QStringLiteral("<html><body>") + start->openTags + html.mid(start->position));
    }
}

// Hostile pages: megabytes of text that looks like the anchor's attribute outside any tag, and
// 100,000 nested elements followed by as many stray end tags, are each read in one pass.
TEST(LeadingPart, HostilePagesTakeOnePass)
{
    const QString deep = QStringLiteral("<html><body>") + QStringLiteral("<div>").repeated(100000)
        + QStringLiteral("</span>").repeated(100000) + QStringLiteral("<a id=x>here</a></body></html>");
    const std::optional<PartStart> inDeep = anchorStart(deep, QStringLiteral("x"));
    ASSERT_TRUE(inDeep);
    EXPECT_EQ(inDeep->openTags, QStringLiteral("<div>").repeated(ql::render::kMaxNestingDepth));
    EXPECT_EQ(outline(deep, 6, 2000, deep.size()).elements.size(), 6u);

    const QString html = QStringLiteral("<html><body><p>") + QStringLiteral(" id=x").repeated(500000)
        + QStringLiteral("<a id=x>here</a></body></html>");
    const std::optional<PartStart> start = anchorStart(html, QStringLiteral("x"));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->position, html.indexOf(QLatin1String("<a id=x>")));
    EXPECT_EQ(start->openTags, QStringLiteral("<p>"));
}

// What a page places from its end (a side bar after the main text, a footer) follows the cut,
// inside the elements it belongs to; the main text's own rest does not.
TEST(LeadingPart, SideBarsAndFootersFromTheEndFollowTheCut)
{
    const QString main = QStringLiteral("<p>paragraph</p>").repeated(200);
    const QString html = QStringLiteral("<html><body><div class=document><div class=main>") + main
        + QStringLiteral("</div><div class=side><ul><li>s1</li><li>s2</li></ul></div></div><div class=footer>f</div>"
                         "</body></html>");
    const Outline o = outline(html, 6, 100, html.size());
    const QString head = QStringLiteral("<html><body><div class=document><div class=main><p>paragraph</p>");
    struct Case {
        const char* label;
        qsizetype trailing;
        QString tail;
    };
    const Case cases[] = {
        {"whole", 1000,
         QStringLiteral("</div><div class=side><ul><li>s1</li><li>s2</li></ul></div></div><div class=footer>f</div>")},
        {"cut short and closed", 30, QStringLiteral("</div><div class=side><ul><li>s1</li></ul></div></div>")},
        {"none", 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const LeadingPart part = leadingPart(html, 60, {}, std::nullopt, &o, c.trailing);
        EXPECT_EQ(part.markup, head + c.tail);
        EXPECT_EQ(part.consumed, head.size());
    }
}

TEST(LeadingPart, CutsAfterTheBudgetLeavingHiddenRangesOut)
{
    const QString html = QStringLiteral("<html><body><div class=menu>HIDDEN</div><p>one</p><p>two</p><p>three</p></body></html>");
    const qsizetype menu = html.indexOf(QLatin1String("<div"));
    const qsizetype menuEnd = html.indexOf(QLatin1String("</div>")) + 6;
    const qsizetype two = html.indexOf(QLatin1String("<p>two"));
    struct Case {
        const char* label;
        qsizetype budget;
        std::vector<SourceRange> hidden;
        QString markup;
        qsizetype consumed;
    };
    const Case cases[] = {
        {"nothing hidden: cut before the last tag in the budget", 30, {},
         html.left(html.lastIndexOf(QLatin1Char('<'), html.indexOf(QLatin1String("<body")) + 30)), -1},
        {"the hidden menu does not count", 16, {{menu, menuEnd}},
         QStringLiteral("<html><body><p>one</p>"), two},
        {"a budget past the end gives the document without the hidden part", 10000, {{menu, menuEnd}},
         QStringLiteral("<html><body><p>one</p><p>two</p><p>three</p></body></html>"), html.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const LeadingPart part = leadingPart(html, c.budget, c.hidden);
        EXPECT_EQ(part.markup, c.markup);
        if (c.consumed >= 0) {
            EXPECT_EQ(part.consumed, c.consumed);
        }
    }
}

// A page that opens with a long menu its style sheet hides: the leading part leaves the menu out,
// so it fills the viewport with the visible sections at the first try; opened at an anchor far
// down, it starts at the anchor.
TEST(LeadingPart, PageThatOpensWithAHiddenMenu)
{
    QString html = QStringLiteral("<html><head><link rel=stylesheet href=\"s.css\"></head><body><div class=\"menu\"><ul>");
    while (html.size() < 100 * 1024)
        html += QStringLiteral("<li><a href=\"x.htm\">menuword</a></li>");
    html += QStringLiteral("</ul></div><div class=\"doc\">");
    for (int i = 0; html.size() < 300 * 1024; ++i)
        html += QStringLiteral("<h2 id=\"s%1\">Section %1</h2><p>Text of the section to lay out over a line.</p>").arg(i);
    html += QStringLiteral("</div></body></html>");

    PageHost host;
    host.fetchStyleSheet = [](const QString& name) -> std::optional<QByteArray> {
        if (name == QLatin1String("s.css"))
            return QByteArray(".menu { display: none } .doc { margin-left: 30px }");
        return std::nullopt;
    };
    host.fetchImage = [](const QString&) { return QImage(); };
    struct Case {
        const char* anchor;
        const char* firstText;
        bool atAnchor;
    };
    const Case cases[] = {{"", "Section 0", false}, {"s5", "Section 0", false}, {"s2500", "Section 2500", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        PageLoader loader(html, QStringLiteral("big.htm"), PageSettings(),
                          PageLoader::Viewport{800, 600, 32 * 1024, QLatin1String(c.anchor)}, nullptr);
        loader.wait(host);
        EXPECT_EQ(loader.leadingPartStartsAtAnchor(), c.atAnchor);
        const std::unique_ptr<Page> leading = loader.takeLeadingPart();
        ASSERT_TRUE(leading);
        EXPECT_GE(leading->height(), 600);
        EXPECT_TRUE(leading->text().startsWith(QLatin1String(c.firstText)));
        EXPECT_FALSE(leading->text().contains(QLatin1String("menuword")));
        EXPECT_LT(leading->text().size(), 48 * 1024); // the first try: about 32 K of the visible body
        EXPECT_EQ(leading->elementBox(QStringLiteral("h2")).left(), 8 + 30); // body margin + .doc: inside its open elements
        const std::unique_ptr<Page> whole = loader.take();
        ASSERT_TRUE(whole);
        EXPECT_TRUE(whole->text().startsWith(QLatin1String("Section 0")));
    }
}
