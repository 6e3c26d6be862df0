// How pages lay out: the stand-ins for what the layout engine lacks (flex and grid containers,
// ex units, sticky boxes), checked on the boxes of small pages.
#include "render/markup.h"
#include "render/page.h"
#include "render/styles.h"

#include <QFile>
#include <QFontDatabase>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

using ql::render::Page;
using ql::render::PageHost;
using ql::render::PageSettings;

namespace {

// A page laid out at `width` pixels, with style sheets from `sheets`.
struct LaidOut {
    std::map<QString, QByteArray> sheets;
    Page page;
    LaidOut(const QString& html, int width, std::map<QString, QByteArray> styleSheets = {})
        : sheets(std::move(styleSheets)), page(host(), PageSettings())
    {
        page.load(html, QStringLiteral("page.htm"));
        page.layout(width);
    }
    PageHost host()
    {
        PageHost h;
        h.fetchStyleSheet = [this](const QString& name) -> std::optional<QByteArray> {
            const auto it = sheets.find(name);
            return it == sheets.end() ? std::nullopt : std::optional<QByteArray>(it->second);
        };
        h.fetchImage = [](const QString&) { return QImage(); };
        return h;
    }
    QRect box(const char* selector) const { return page.elementBox(QString::fromLatin1(selector)); }
};

} // namespace

// Flex and grid containers, which the engine alone lays out as one line of inline text: each
// case names two boxes that must lie side by side (the second right of the first, their tops
// level) and what else must hold.
TEST(LayoutStandIns, RowsOfFlexAndGridItemsLieSideBySide)
{
    struct Case {
        const char* label;
        const char* html;
        int minSecondWidth; // the second box's width is at least this
    };
    const Case cases[] = {
        {"flex row", "<div style='display:flex'><div id=a style='width:200px'>side</div><div id=b>main text</div></div>", 0},
        {"inline-flex", "<span style='display:inline-flex'><div id=a>one</div><div id=b>two</div></span>", 0},
        {"flex from a style sheet",
         "<style>.bar{display:flex;flex-direction:row} .bar > p{margin:0}</style>"
         "<div class=bar><p id=a>Home</p><p id=b>About</p></div>", 0},
        {"the growing item fills the row",
         "<div style='display:flex'><div id=a style='width:200px'>side</div><div id=b style='flex:1'>main</div></div>", 500},
        {"items after the growing one stay on its right",
         "<div style='display:flex'><div id=x style='flex:1'>search</div><div id=a>left</div><div id=b>right</div></div>", 0},
        {"equal columns", "<div style='display:flex'><div id=a style='flex:1'>one</div><div id=b style='flex:1'>two</div></div>", 350},
        {"grid with named columns",
         "<div style='display:grid;grid-template-columns:200px 1fr'><div id=a>term</div><div id=b>definition</div>"
         "<div>term 2</div><div>definition 2</div></div>", 500},
        {"grid of repeated columns",
         "<div style='display:grid;grid-template-columns:repeat(3, 1fr)'><div id=a>1</div><div id=b>2</div><div>3</div></div>", 200},
    };
    for (const Case& c : cases) {
        LaidOut l(QString::fromLatin1(c.html), 800);
        const QRect a = l.box("#a"), b = l.box("#b");
        ASSERT_FALSE(a.isNull()) << c.label;
        ASSERT_FALSE(b.isNull()) << c.label;
        EXPECT_GE(b.left(), a.right()) << c.label;
        EXPECT_NEAR(b.top(), a.top(), 4) << c.label;
        EXPECT_GE(b.width(), c.minSecondWidth) << c.label;
    }
}

// The container holds its floated items: what follows starts below them, and its background
// covers them. A column of flex items stays a column; a grid's rows start on the left.
TEST(LayoutStandIns, ContainersHoldTheirItemsAndColumnsStack)
{
    LaidOut row(QStringLiteral("<div id=bar style='display:flex;background:#ccc'><div id=a style='height:80px'>tall</div>"
                               "<div id=short style='background:#eee'>short</div></div><p id=after>after</p>"),
                800);
    EXPECT_GE(row.box("#bar").height(), 80);
    EXPECT_GE(row.box("#after").top(), row.box("#a").bottom());
    // Items stretch to the row's height (a side bar's background reaches the bottom).
    EXPECT_EQ(row.box("#short").height(), row.box("#a").height());

    LaidOut column(QStringLiteral("<div style='display:flex;flex-direction:column'><a id=a href=x>one</a><a id=b href=y>two</a></div>"), 800);
    EXPECT_GT(column.box("#b").top(), column.box("#a").top());
    EXPECT_EQ(column.box("#b").left(), column.box("#a").left());

    LaidOut grid(QStringLiteral("<div style='display:grid;grid-template-columns:100px 100px'><div id=a>1</div><div>2</div>"
                                "<div id=c>3</div></div>"),
                 800);
    EXPECT_EQ(grid.box("#c").left(), grid.box("#a").left());
    EXPECT_GT(grid.box("#c").top(), grid.box("#a").top());
}

// The stand-ins follow the media: a container that is flex only on wide screens is laid out
// again as the page's own styles say when the width changes.
TEST(LayoutStandIns, FollowTheMediaOnRelayout)
{
    LaidOut l(QStringLiteral("<style>@media (min-width: 600px) { .row { display:flex } }</style>"
                             "<div class=row><div id=a style='width:100px'>one</div><div id=b>two</div></div>"),
              800);
    EXPECT_GE(l.box("#b").left(), l.box("#a").right());
    l.page.layout(400);
    EXPECT_GT(l.box("#b").top(), l.box("#a").top());
    EXPECT_EQ(l.box("#b").left(), l.box("#a").left());
    l.page.layout(900);
    EXPECT_GE(l.box("#b").left(), l.box("#a").right());
}

// Whether a new width computes the styles again: @media widths of <style> elements, media
// attributes and linked sheets (px and em) count; other widths, or none, do not.
TEST(StyleRewrite, KnowsTheWidthsWhereStylesChange)
{
    const QString html = QStringLiteral(
        "<link rel=stylesheet href=s.css><style>@media screen and (max-width: 600px) { p { color: red } }</style>"
        "<link rel=stylesheet media='(min-width: 1000px)' href=t.css><p>text</p>");
    LaidOut l(html, 800, {{QStringLiteral("s.css"), QByteArray("@media (MIN-WIDTH:40em){p{margin:0}} p{width:700px}")}});
    struct Case {
        int width;
        bool restyles;
    };
    for (const Case& c : {Case{800, false}, Case{700, false}, Case{641, false}, Case{640, true}, Case{600, true},
                          Case{500, true}, Case{900, false}, Case{999, false}, Case{1000, true}, Case{1400, true}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(l.page.restylesAt(c.width), c.restyles);
    }
    LaidOut plain(QStringLiteral("<style>p { width: 600px }</style><p>text</p>"), 800);
    EXPECT_FALSE(plain.page.restylesAt(300));
}

// A side bar pulled over a full-width float by a negative margin sits on the left, beside the
// content, not below it (in a box that holds its floats, and in a flex row).
TEST(LayoutStandIns, NegativeMarginFloatIsPulledBack)
{
    for (const char* holder : {"overflow:hidden", "display:flex"}) {
        LaidOut l(QStringLiteral("<div id=doc style='%1'><div id=content style='float:left;width:100%'>"
                                 "<div style='margin-left:230px;height:900px'>text</div></div>"
                                 "<div id=side style='float:left;width:230px;margin-left:-100%;position:sticky;top:0;max-height:100vh'><h3>Table of contents</h3><ul><li><a href=x>os — Miscellaneous operating system interfaces</a></li></ul></div></div>")
                      .arg(QLatin1String(holder)),
                  1000);
        EXPECT_LT(l.box("#side").top(), l.box("#content").top() + 10) << holder;
        EXPECT_LT(l.box("#side").left(), 20) << holder;
    }
}

// A list set in columns takes rows of items side by side, not one long column.
TEST(LayoutStandIns, ListInColumnsLiesInRows)
{
    for (const char* columns : {"columns: 10em auto", "column-count: 3", "column-width: 150px"}) {
        LaidOut l(QStringLiteral("<div style='%1'><ul><li id=a>avg</li><li id=b>count</li><li>max</li><li>min</li>"
                                 "</ul></div><p id=after>after</p>")
                      .arg(QLatin1String(columns)),
                  800);
        EXPECT_GT(l.box("#b").left(), l.box("#a").right()) << columns;
        EXPECT_NEAR(l.box("#b").top(), l.box("#a").top(), 2) << columns;
        EXPECT_GT(l.box("#after").top(), l.box("#a").bottom()) << columns;
    }
}

// Margins that run through a block's edge join the gap to its neighbours as in a browser: one
// paragraph gap between wrapped paragraphs, and a heading's top margin in nested blocks counted
// once.
TEST(LayoutStandIns, MarginsJoinThroughBlockEdges)
{
    LaidOut l(QStringLiteral("<style>body{margin:0} p{margin:10px 0} h2{margin:20px 0;font-size:20px}</style>"
                             "<div id=top style='border-top:1px solid'></div>"
                             "<div><div><div><h2 id=h>Title</h2></div></div></div>"
                             "<div><p id=a>one</p></div><div><p id=b>two</p></div>"),
              800);
    EXPECT_NEAR(l.box("#h").top() - l.box("#top").bottom(), 21, 3);
    EXPECT_NEAR(l.box("#b").top() - l.box("#a").bottom(), 11, 3);

    // A heading with a rule under it, then a paragraph: the larger margin, not both.
    LaidOut ruled(QStringLiteral("<h2 id=h style='margin:0 0 20px;border-bottom:2px solid silver'>T</h2>\n"
                                 "<div style='margin-left:3em'>\n<p id=p style='margin:10px 0'>x</p>\n</div>"),
                  800);
    EXPECT_NEAR(ruled.box("#p").top() - ruled.box("#h").bottom(), 23, 2);

    // A rule turned off by another rule (border-style: none) is no border at all: it takes no
    // room and the margins join.
    LaidOut off(QStringLiteral("<style>h2{border-bottom:2px solid silver} h2.plain{border-style:none}</style>"
                               "<h2 id=h class=plain style='margin:0 0 20px'>T</h2>\n"
                               "<div>\n<p id=p style='margin:10px 0'>x</p>\n</div>"),
                800);
    EXPECT_NEAR(off.box("#p").top() - off.box("#h").bottom(), 21, 1);
}

// A link target written the XML way ("<a id="x"/>") does not push the paragraph after it down,
// and it still marks its place.
TEST(LayoutStandIns, EmptyXmlAnchorsAddNoLine)
{
    LaidOut with(QStringLiteral("<p id=q style='margin:10px 0'>before</p><div><a id=\"mark\"/>"
                                "<p id=p style='margin:10px 0'>text</p></div>"),
                 800);
    LaidOut without(QStringLiteral("<p id=q style='margin:10px 0'>before</p><div><p id=p style='margin:10px 0'>text</p></div>"),
                    800);
    EXPECT_EQ(with.box("#p").top(), without.box("#p").top());
    const auto mark = with.page.anchorTop(QStringLiteral("mark"));
    ASSERT_TRUE(mark.has_value());
    EXPECT_NEAR(*mark, with.box("#p").top(), 12);
}

// ex lengths, which the engine reads as zero, keep about half an em; a sticky box stays where
// the flow puts it.
TEST(LayoutStandIns, ExUnitsAndStickyBoxes)
{
    LaidOut l(QStringLiteral("<style>#p { padding-left: 4ex }</style><p id=p><span id=t>text</span></p>"
                             "<div style='padding:0 0 0 2ex'><span id=u>more</span></div>"
                             "<div id=s style='position:sticky;top:50px'>sticky</div><p id=after>after</p>"),
              800);
    EXPECT_GE(l.box("#t").left() - l.box("#p").left(), 0);
    EXPECT_GE(l.box("#t").left(), 8 + 25);
    EXPECT_GE(l.box("#u").left(), 8 + 12);
    EXPECT_LT(l.box("#s").top(), l.box("#after").top());
    EXPECT_GT(l.box("#after").top() - l.box("#s").top(), 10);
    EXPECT_LT(l.box("#after").top() - l.box("#s").bottom(), 40);
}

// The style sheet rewrite touches lengths and sticky positions only, never strings, addresses,
// names or other units.
TEST(StyleRewrite, ChangesOnlyWhatTheEngineMisreads)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"p{padding:1ex 2EX}", "p{padding:0.5em 1em}"},
        {"p{margin:-.5ex;width:40ch}", "p{margin:-0.25em;width:22em}"},
        {"p{width:10px;height:2em;line-height:1.5}", "p{width:10px;height:2em;line-height:1.5}"},
        {"p{background:url(img1ex.png) 1ex}", "p{background:url(img1ex.png) 0.5em}"},
        {"p{background:url('a 1ex.png')}", "p{background:url('a 1ex.png')}"},
        {"p:after{content:\"1ex\"}", "p:after{content:\"1ex\"}"},
        {".h1ex{margin:0}", ".h1ex{margin:0}"},
        {"@media (min-width:600px){.a{padding:2ex}.b{top:1ex}}", "@media (min-width:600px){.a{padding:1em}.b{top:0.5em}}"},
        {"nav{position:sticky;top:0;color:red}", "nav{position:relative;color:red}"},
        {"nav{position:-webkit-sticky;left:3px}", "nav{position:relative}"},
        {"nav{position:absolute;top:0}", "nav{position:absolute;top:0}"},
        {"/* 1ex */p{x:1}", "p{x:1}"},
        {"small{font-size:smaller}big{font-size: larger !important}", "small{font-size:0.833em}big{font-size:1.2em !important}"},
        {"p{font-family:smaller}", "p{font-family:smaller}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ql::render::adaptStyleSheet(QString::fromLatin1(c.in)).toStdString(), c.out) << c.in;
    EXPECT_EQ(ql::render::adaptDeclarations(QStringLiteral("padding: 2ex; position: sticky; top: 1em")).toStdString(),
              "padding: 1em;position:relative");
}

// Rules whose selectors name a class or an id that no element of the page carries are left out
// of its sheets; everything that may apply, and everything not read with certainty, stays.
TEST(StyleRewrite, LeavesOutRulesForNamesThePageLacks)
{
    ql::render::DocumentNames names = ql::render::collectDocumentNames(QStringLiteral(
        "<body class=\"Main wide\"><p id=top CLASS='note'>x</p><div data-id=\"gone\" class=\"a\tb\"></div>"));
    names.tagsKnown = false; // rules for tag names the page lacks: see the next test
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"p{a:1}.note{b:2}.gone{c:3}#top{d:4}#gone{e:5}", "p{a:1}.note{b:2}#top{d:4}"},
        {".main{x:1}.MAIN{y:1}.wide.main{z:1}.wide.gone{w:1}", ".main{x:1}.MAIN{y:1}.wide.main{z:1}"},
        {".a{x:1}.b{y:1}", ".a{x:1}.b{y:1}"},
        {".gone p{x:1}p .gone{y:1}p>.gone:hover{z:1}.note::before{w:1}.note .a{v:1}", ".note::before{w:1}.note .a{v:1}"},
        {"h1, .gone, .note > a ,#gone{x:1}", "h1, .note > a {x:1}"},
        {".gone,#gone{x:1} p{y:1}", " p{y:1}"},
        {"@media (max-width:600px){.gone{x:1}p{y:1}}", "@media (max-width:600px){p{y:1}}"},
        {"@media print{.gone{x:1}}@font-face{font-family:f}@page{margin:0}", "@media print{}@font-face{font-family:f}@page{margin:0}"},
        {"@import url(\"x;y.css\");.gone{x:1}", "@import url(\"x;y.css\");"},
        {".note:not(.gone){x:1}[class~=gone]{y:1}a[href=\".gone\"]{z:1}", ".note:not(.gone){x:1}[class~=gone]{y:1}a[href=\".gone\"]{z:1}"},
        {".gone\\:x{a:1}svg|a.gone{b:1}.gone{content:\"}\"}", ".gone\\:x{a:1}svg|a.gone{b:1}.gone{content:\"}\"}"},
        {".gone{content:\"a,b\"}p:after{content:\".gone\"}", "p:after{content:\".gone\"}"},
        {".gone{x:1", ".gone{x:1"},
        {".gone{x:1}}p{y:1}", ".gone{x:1}}p{y:1}"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ql::render::pruneStyleSheet(QString::fromLatin1(c.in), names).toStdString(), c.out) << c.in;

    // A name spelt with an entity could be any name: nothing is left out.
    const ql::render::DocumentNames unsure = ql::render::collectDocumentNames(QStringLiteral("<p class=\"a&#98;\">"));
    EXPECT_FALSE(unsure.known);
    EXPECT_EQ(ql::render::pruneStyleSheet(QStringLiteral(".b{x:1}.c{y:1}"), unsure).toStdString(), ".b{x:1}.c{y:1}");
    // A page without classes or ids keeps only rules for elements, and for classes that boxes made
    // for the page may carry.
    ql::render::DocumentNames plain = ql::render::collectDocumentNames(QStringLiteral("<p valid=1>x</p>"));
    EXPECT_TRUE(plain.known);
    plain.classPrefixes << QStringLiteral("made-");
    EXPECT_EQ(ql::render::pruneStyleSheet(QStringLiteral("p{x:1}.x{y:1}#id{z:1}.Made-box{w:1}#made-id{v:1}"), plain).toStdString(),
              "p{x:1}.Made-box{w:1}");
}

// Rules naming an element the page lacks, in any compound of the selector, are left out; the
// elements the parser adds on its own (the document's frame, table row groups and rows, column
// groups, what stands for legacy tags) count as present.
TEST(StyleRewrite, LeavesOutRulesForElementsThePageLacks)
{
    const ql::render::DocumentNames names = ql::render::collectDocumentNames(QStringLiteral(
        "<P class=note>x<SPAN\tid=s>y</span></p><table><td>c</table><table><col></table><svg><circle/></svg>"
        "<image src=a.png><isindex></br></dfn><my-box/><script>if (a<b) x = '<kbd>';</script>"));
    EXPECT_TRUE(names.tagsKnown);
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"p{a:1}h1{b:1}P.note{c:1}em.note{d:1}SPAN{e:1}", "p{a:1}P.note{c:1}SPAN{e:1}"},
        {"h1 p{a:1}p h1{b:1}ol>p{c:1}p+em{d:1}p ~ p{e:1}p span#s{f:1}", "p ~ p{e:1}p span#s{f:1}"},
        {"html body p{a:1}tbody>tr>td{b:1}colgroup col{c:1}head{d:1}thead td{e:1}", "html body p{a:1}tbody>tr>td{b:1}colgroup col{c:1}head{d:1}"},
        {"img{a:1}form hr{b:1}label input{c:1}br{d:1}my-box{e:1}kbd{f:1}circle{g:1}dfn{h:1}", "img{a:1}form hr{b:1}label input{c:1}br{d:1}my-box{e:1}kbd{f:1}circle{g:1}"},
        {"*{a:1}*.note{b:1}:root{c:1}[lang]{d:1}.note>*{e:1}", "*{a:1}*.note{b:1}:root{c:1}[lang]{d:1}.note>*{e:1}"},
        {"p:first-child{a:1}p::before{b:1}h1:hover{c:1}p:not(h1){d:1}:not(h1) td{e:1}td:nth-child(2n+1){f:1}",
         "p:first-child{a:1}p::before{b:1}p:not(h1){d:1}:not(h1) td{e:1}td:nth-child(2n+1){f:1}"},
        {"p[title=h1]{a:1}h1[title=p]{b:1}p[title=\"x y h1\"] em{c:1}", "p[title=h1]{a:1}"},
        {".gone p{a:1}p .gone{b:1}#gone{c:1}.note .note{d:1}", ".note .note{d:1}"},
        {"h1, p, h2{a:1}h1,h2{b:1}", " p{a:1}"},
        {"@media screen{h1{a:1}p{b:1}}@page{margin:0}@font-face{font-family:h1}", "@media screen{p{b:1}}@page{margin:0}@font-face{font-family:h1}"},
        {"h1\\:x{a:1}svg|h1{b:1}", "h1\\:x{a:1}svg|h1{b:1}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ql::render::pruneStyleSheet(QString::fromLatin1(c.in), names).toStdString(), c.out) << c.in;

    // An entity in a class leaves every class rule in, tag names are still known.
    const ql::render::DocumentNames unsure = ql::render::collectDocumentNames(QStringLiteral("<p class=\"a&#98;\">"));
    EXPECT_FALSE(unsure.known);
    EXPECT_TRUE(unsure.tagsKnown);
    EXPECT_EQ(ql::render::pruneStyleSheet(QStringLiteral(".b{x:1}h1{y:1}p.c{z:1}h1.b{w:1}"), unsure).toStdString(),
              ".b{x:1}p.c{z:1}");
    // Names not collected from a page leave everything in.
    EXPECT_EQ(ql::render::pruneStyleSheet(QStringLiteral("h1{x:1}.b{y:1}"), ql::render::DocumentNames()).toStdString(),
              "h1{x:1}.b{y:1}");
}

// The elements the parser adds on its own take the rules written for them, from the page's sheets
// and from the view's own: a page that leaves them out lays out as the page that writes them.
TEST(StyleRewrite, ElementsAddedByTheParserKeepTheirRules)
{
    const QString style = QStringLiteral(
        "<style>html>body>table{margin-left:30px}tbody>tr>td#c{padding:20px}colgroup>col{width:300px}"
        "body>p>img{margin-left:15px}</style>");
    struct Case {
        const char* implicit;
        const char* written;
        const char* selector;
    };
    const Case cases[] = {
        {"<table><td id=c>x</table>", "<html><body><table><tbody><tr><td id=c>x</td></tr></tbody></table></body></html>", "#c"},
        {"<table><col><tr><td id=c>x</table>", "<table><colgroup><col></colgroup><tbody><tr><td id=c>x</td></tr></tbody></table>", "#c"},
        {"<p><image id=i src=x.png width=20 height=20></p>", "<p><img id=i src=x.png width=20 height=20></p>", "#i"},
        {"<p><svg id=i width=20 height=20></svg></p>", "<p><img id=i src=x.png width=20 height=20></p>", "#i"},
    };
    for (const Case& c : cases) {
        const LaidOut implicit(style + QString::fromLatin1(c.implicit), 800);
        const LaidOut written(style + QString::fromLatin1(c.written), 800);
        EXPECT_FALSE(written.box(c.selector).isEmpty()) << c.written;
        EXPECT_EQ(implicit.box(c.selector), written.box(c.selector)) << c.implicit;
    }
}

// Text is copied as it stands, except that a run without a blank longer than the engine can
// break gets a blank after every so many characters, counted across tags.
TEST(MarkupPass, CopiesTextAndBreaksOverlongWords)
{
    const qsizetype most = ql::render::kMaxWordChars;
    const QString x = QStringLiteral("x");
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("<p>Two words\n and\tmore &amp; <b>bold</b></p>"), QStringLiteral("<p>Two words\n and\tmore &amp; <b>bold</b></p>")},
        {x.repeated(most), x.repeated(most)},
        {x.repeated(2 * most + 5), x.repeated(most) + QLatin1Char(' ') + x.repeated(most + 1) + QLatin1Char(' ') + x.repeated(4)},
        {QStringLiteral("<b>") + x.repeated(most - 2) + QStringLiteral("</b>") + x.repeated(5) + QStringLiteral(" y"),
         QStringLiteral("<b>") + x.repeated(most - 2) + QStringLiteral("</b>") + x.repeated(2) + QLatin1Char(' ') + x.repeated(3)
             + QStringLiteral(" y")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromUtf8(ql::render::prepareMarkup(c.in).utf8), c.out) << c.in.left(40).toStdString();
}

// Pages made at the same time on several threads share the parsed view's sheet (one per text):
// each lays out as a page made alone, also when the pages need different sheets.
TEST(StyleRewrite, PagesOnThreadsShareTheViewSheet)
{
    const QString pages[] = {
        QStringLiteral("<h1>Title</h1><ul><li>one<li>two</ul><pre id=t>code</pre>"),
        QStringLiteral("<h2>Title</h2><table><tr><th>a<td>b</table><blockquote id=t>q</blockquote>"),
    };
    QRect alone[2];
    for (int p = 0; p < 2; ++p)
        alone[p] = LaidOut(pages[p], 700).box("#t");
    ASSERT_FALSE(alone[0].isEmpty());
    ASSERT_NE(alone[0], alone[1]);
    std::vector<QRect> seen(4 * 6);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i)
                seen[t * 6 + i] = LaidOut(pages[(t + i) % 2], 700).box("#t");
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(seen[t * 6 + i], alone[(t + i) % 2]) << t << " " << i;
}

// A style sheet linked by several pages is read for each page by its own names, and by the bytes
// it holds at the time (not by its name).
TEST(StyleRewrite, SheetsLinkedByPagesApplyToEachPage)
{
    const std::map<QString, QByteArray> sheets = {{QStringLiteral("s.css"), QByteArray(".a{margin-left:30px}.b{margin-left:50px}")}};
    const LaidOut first(QStringLiteral("<link rel=stylesheet href=s.css><p class=a id=t>x</p>"), 600, sheets);
    const LaidOut second(QStringLiteral("<link rel=stylesheet href=s.css><p class=b id=t>x</p>"), 600, sheets);
    const LaidOut changed(QStringLiteral("<link rel=stylesheet href=s.css><p class=b id=t>x</p>"), 600,
                          {{QStringLiteral("s.css"), QByteArray(".b{margin-left:70px}")}});
    const LaidOut none(QStringLiteral("<p class=b id=t>x</p>"), 600);
    const int left = none.box("#t").left();
    EXPECT_EQ(first.box("#t").left(), left + 30);
    EXPECT_EQ(second.box("#t").left(), left + 50);
    EXPECT_EQ(changed.box("#t").left(), left + 70);
}

// Families found missing are remembered across pages only until the application's font database
// changes: a font added while the program runs (a publication's) is used by the next page.
TEST(PageFonts, FamilyAddedWhileRunningIsUsedByTheNextPage)
{
    const QString family = QStringLiteral("Decker");
    QFile file(QStringLiteral("/usr/share/directfb-1.7.7/decker.ttf")); // a face outside the font folders
    if (QFontDatabase::hasFamily(family) || !file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "needs a font file whose family is not installed";
    const QString html = QStringLiteral("<p><span id=t style=\"float:left;font-family:Decker;font-size:40px\">WWWWWW</span></p>");
    const QRect before = LaidOut(html, 800).box("#t");
    EXPECT_FALSE(ql::render::fontFamilyInstalled(family));
    EXPECT_FALSE(ql::render::fontFamilyInstalled(family)); // now remembered
    ASSERT_GE(QFontDatabase::addApplicationFontFromData(file.readAll()), 0);
    EXPECT_TRUE(ql::render::fontFamilyInstalled(family));
    const QRect after = LaidOut(html, 800).box("#t");
    EXPECT_FALSE(after.isEmpty());
    EXPECT_NE(after.width(), before.width());
}
