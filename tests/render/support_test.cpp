// Names, the private link scheme, document preparation, frame-set parsing, sizes, targets, history.
#include "render/htmlsupport.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace ql::html;

namespace {

// The table expects the relative name to be joined to the folder of the base name. The base's last
// segment and any "#" fragment are dropped, backslashes become slashes, and "." and ".." are
// folded. For example, "sub/page.htm" plus "../top.htm" gives folder "sub/", ".." removes "sub",
// and the result is "top.htm". Extra ".." segments stop at the start instead of failing. Names
// with a scheme pass through unchanged. A "FILE:" prefix is stripped, case aside, before joining.
TEST(ResolveName, RelativeAbsoluteAndSchemes)
{
    // Plain C strings keep the table short; each one goes through QString::fromUtf8 when it is
    // compared.
    struct Case {
        const char* base;
        const char* rel;
        const char* expected;
    } cases[] = {
        {"index.htm", "page.htm", "page.htm"},
        {"sub/page.htm", "other.htm", "sub/other.htm"},
        {"sub/page.htm", "../top.htm", "top.htm"},
        {"sub/page.htm", "../../../top.htm", "top.htm"}, // never climbs above the start
        {"sub/page.htm", "./img/./a.gif", "sub/img/a.gif"},
        {"sub\\page.htm", "img\\a.gif", "sub/img/a.gif"},
        {"sub/page.htm", "#part", "sub/page.htm#part"},
        {"sub/page.htm#x", "b.htm#y", "sub/b.htm#y"},
        {"sub/page.htm", "/abs/x.htm", "/abs/x.htm"},
        {"sub/page.htm", "c:\\books\\x.htm", "c:/books/x.htm"},
        {"/home/ann/guide/index.htm", "pics/p.png", "/home/ann/guide/pics/p.png"},
        {"sub/page.htm", "http://example.org/a", "http://example.org/a"},
        {"sub/page.htm", "mailto:ann@example.org", "mailto:ann@example.org"},
        {"sub/page.htm", "FILE:x.htm", "sub/x.htm"},
        {"", "  page.htm  ", "page.htm"},
        {"c:page.htm", "b.htm", "c:b.htm"},
    };
    // Each expectation streams the base and relative name, so a failure names the pair that went
    // wrong.
    for (const Case& c : cases)
        EXPECT_EQ(resolveName(QString::fromUtf8(c.base), QString::fromUtf8(c.rel)), QString::fromUtf8(c.expected))
            << c.base << " + " << c.rel;
    // Any scheme prefix counts as external, even an unusual one like "ftp:x".
    for (const char* external : {"http://x.org/", "mailto:a@b", "javascript:void(0)", "ftp:x"})
        EXPECT_TRUE(isExternalName(QString::fromUtf8(external))) << external;
    // A one-letter prefix such as "c:" counts as a drive, not a scheme. A colon after "#" does not
    // make a name external either.
    for (const char* local : {"page.htm", "c:/dir/page.htm", "/abs/x.htm", "sub/x.htm#a:b"})
        EXPECT_FALSE(isExternalName(QString::fromUtf8(local))) << local;
}

// encodeLink must produce a URL that Qt keeps absolute and whose fields survive Qt's
// percent-encoding. The cases carry spaces, quotes, ampersands, angle brackets, backslashes and
// query strings.
TEST(LinkScheme, RoundTripsThroughQUrlAndHtmlAttribute)
{
    // LinkRef is built as {target, href}. An empty target stands for a link without one.
    const LinkRef cases[] = {
        {"", "page.htm"},
        {"main", "sub/page.htm#anchor"},
        {"_zoom100", "pics/big picture.gif"},
        {"a&b", "x.htm?a=1&b=2 c"},
        {"", "setup.exe -x \"quoted\""},
        {"", "Note with <tags> & more.pop"},
        {"", "c:\\dir\\prog.exe"},
    };
    for (const LinkRef& link : cases) {
        const QString url = encodeLink(link);
        // Qt's URL parser must keep it absolute and intact (QTextBrowser passes it through QUrl).
        const QUrl parsed(url);
        ASSERT_FALSE(parsed.isRelative()) << url.toStdString();
        // The fully encoded form, not the string encodeLink returned, is what gets decoded. So
        // decodeLink must undo the escaping Qt adds.
        const auto back = decodeLink(parsed.toString(QUrl::FullyEncoded));
        ASSERT_TRUE(back.has_value()) << url.toStdString();
        EXPECT_EQ(back->target, link.target);
        EXPECT_EQ(back->href, link.href);
        // The attribute form may not hold a raw double quote, which would end a quoted attribute
        // value early.
        EXPECT_FALSE(encodeLinkAttribute(link).contains(QLatin1Char('"')));
    }
    // Strings that encodeLink did not produce give no value. This includes one that merely looks
    // like a link URL with a single t field.
    EXPECT_FALSE(decodeLink(QStringLiteral("page.htm")).has_value());
    EXPECT_FALSE(decodeLink(QStringLiteral("qlnav://link?t=x")).has_value());
}

// A <base target> supplies the target for links that name none, and an explicit TARGET wins over
// it. Attribute names and values are read in any case, quoted or not. Anchors without href,
// comment text and script text must come out untouched.
TEST(PrepareDocument, RewritesLinksKeepingTargetAndOtherAttributes)
{
    const QString html = QStringLiteral(
        "<html><head><base target=\"main\"><title>T</title></head><body>"
        "<a href=\"a.htm\">A</a>"
        "<A HREF='b.htm' TARGET=side class=x>B</A>"
        "<a name=\"here\">no link</a>"
        "<a href=\"q.htm?x=1&amp;y=2\" target=\"_top\">Q</a>"
        "<!-- <a href=\"hidden.htm\">C</a> -->"
        "<script>var s = '<a href=\"js.htm\">';</script>"
        "<map><area href=\"m.htm\" shape=rect coords=\"0,0,1,1\"></map>"
        "<bgsound src=\"music.mid\" loop=infinite>"
        "</body></html>");
    const PreparedDocument doc = prepareDocument(html);
    EXPECT_EQ(doc.baseTarget, QStringLiteral("main"));
    // Building the expected text with encodeLinkAttribute keeps these checks independent of the
    // exact encoding.
    const auto href = [&](const LinkRef& l) { return encodeLinkAttribute(l); };
    EXPECT_TRUE(doc.html.contains(href({"main", "a.htm"}))) << doc.html.toStdString();
    EXPECT_TRUE(doc.html.contains(href({"side", "b.htm"})));
    EXPECT_TRUE(doc.html.contains(QStringLiteral("class=x")));
    // An anchor that only carries a name keeps its markup exactly as written.
    EXPECT_TRUE(doc.html.contains(QStringLiteral("<a name=\"here\">no link</a>")));
    // The "&amp;" in the source href is decoded before encoding, so the link carries a plain "&".
    EXPECT_TRUE(doc.html.contains(href({"_top", "q.htm?x=1&y=2"})));
    // Area tags are rewritten like anchors and also take the base target.
    EXPECT_TRUE(doc.html.contains(href({"main", "m.htm"})));
    EXPECT_TRUE(doc.html.contains(QStringLiteral("<a href=\"hidden.htm\">C</a>")));
    EXPECT_TRUE(doc.html.contains(QStringLiteral("<a href=\"js.htm\">")));
    ASSERT_EQ(doc.soundTags.size(), 1);
    // The stored text is everything between the tag name and ">", leading space included, in its
    // original case.
    EXPECT_EQ(doc.soundTags[0], QStringLiteral(" src=\"music.mid\" loop=infinite"));
}

// The usemap value "#Nav" must find MAP NAME="nav", so map names match without regard to case.
// They are stored in lower case under "nav". The area after </map> belongs to no map and is not
// collected.
TEST(ImageMaps, AreasAreCollectedAndImagesTagged)
{
    const QString html = QStringLiteral(
        "<img src=\"pics/map.gif\" usemap=\"#Nav\" border=0>"
        "<img src=\"plain.gif\">"
        "<MAP NAME=\"nav\">"
        "<AREA SHAPE=RECT COORDS=\"0,0,49,49\" HREF=\"a.htm\">"
        "<area shape=circle coords=\"75, 25, 10\" href=\"b.htm\" target=\"main\">"
        "<area shape=poly coords=\"0,50 50,99 0,99\" href=\"c.htm\">"
        "<area shape=rect coords=\"60,60,99,99\" nohref>"
        "<area shape=default href=\"d.htm\">"
        "</map><area href=\"stray.htm\">");
    const PreparedDocument doc = prepareDocument(html);
    ASSERT_EQ(doc.maps.size(), 1);
    // value() gives an empty list for an unknown name, so the size check below also catches a
    // wrong key.
    const QList<MapArea> areas = doc.maps.value(QStringLiteral("nav"));
    // All five areas are kept in document order, including the nohref one and the default one.
    ASSERT_EQ(areas.size(), 5);
    EXPECT_EQ(areas[1].target, QStringLiteral("main"));
    // The spaces after the commas in "75, 25, 10" are tolerated.
    EXPECT_EQ(areas[1].coords, (QList<int>{75, 25, 10}));
    // A mapped image keeps its other attributes but loses usemap. Its src is replaced by one
    // carrying the lower-cased map name and the percent-encoded picture name. The "&" inside it is
    // written as "&amp;" because it sits in HTML.
    EXPECT_TRUE(doc.html.contains(QStringLiteral("<img border=0 src=\"qlimg://img?m=nav&amp;s=pics%2Fmap.gif\">")))
        << doc.html.toStdString();
    EXPECT_TRUE(doc.html.contains(QStringLiteral("<img src=\"plain.gif\">")));
    // The space and "&" in the picture name must survive the mapped-image round trip.
    const auto back = decodeMappedImage(encodeMappedImage(QStringLiteral("nav"), QStringLiteral("pics/a b&c.gif")));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->src, QStringLiteral("pics/a b&c.gif"));

    // Points are tested against the areas in order, and the first area that contains the point
    // wins. Rect edges count as inside, so (49,49) hits 0,0,49,49. (84,25) lies 9 from the
    // circle's centre (75,25), within radius 10. (40,60) is outside the triangle
    // (0,50)(50,99)(0,99), so only the default area takes it. (70,70) falls in the nohref rect,
    // which comes before the default area.
    struct Case {
        QPoint p;
        const char* href; // "" for no link
    } cases[] = {
        {{10, 10}, "a.htm"}, {{49, 49}, "a.htm"}, {{75, 25}, "b.htm"}, {{84, 25}, "b.htm"},
        {{10, 80}, "c.htm"}, {{40, 60}, "d.htm"}, // beside the triangle: the default area
        {{70, 70}, ""},                           // the nohref area hides the default one
    };
    for (const Case& c : cases) {
        // hitArea returns a pointer into the list it was given, or null when no area contains the
        // point.
        const MapArea* a = hitArea(areas, c.p);
        ASSERT_NE(a, nullptr) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(a->noHref ? QString() : a->href, QString::fromUtf8(c.href)) << c.p.x() << "," << c.p.y();
    }
    // An empty list can never match.
    EXPECT_EQ(hitArea({}, QPoint(1, 1)), nullptr);
    // Short coordinate lists never match (and never read past their end).
    MapArea shortRect;
    // A rect needs four numbers, so this two-number list must be refused rather than read past its
    // end.
    shortRect.coords = {1, 2};
    EXPECT_EQ(hitArea({shortRect}, QPoint(1, 2)), nullptr);
}

// Each form control becomes boxes named after it, with the look classes of the user-agent style
// sheet, keeping the control's own class and the attributes selectors test (not the legacy
// ones that would style the box); only its value or caption is text.
TEST(PrepareDocument, FormControlsBecomeBoxes)
{
    // Field widths are 0.55em per character of size. So size=5 gives 2.75em, size=4 gives 2.20em,
    // and the default 11.00em matches twenty characters. A drop-down is as wide as its longest
    // option, e.g. "Two & more" is 10 characters, giving 5.50em. A list box is 1.20em per visible
    // row, so size=2 gives 2.40em, and only that many options are emitted. A textarea is 0.6em per
    // column, so cols=4 gives 2.40em. Options close at the next <option>, and a password shows one
    // bullet per character.
    struct Case {
        const char* input;
        const char* shown; // nullptr: only bounded in size
    } cases[] = {
        {"<input type=submit value=\"Go &amp; see\" class=\"a  b\" id=go>",
         "<qlctl-input class=\"qlctl-button a b\" type=\"submit\" value=\"Go &amp; see\" id=\"go\">Go &amp; see</qlctl-input>"},
        {"<INPUT TYPE=RESET>", "<qlctl-input class=\"qlctl-button\" type=\"reset\">Reset</qlctl-input>"},
        {"<input type=button style=\"color:red\">",
         "<qlctl-input class=\"qlctl-button\" type=\"button\" style=\"color:red\"></qlctl-input>"},
        {"<input name=q size=5 value=ab>",
         "<qlctl-input class=\"qlctl-field\" name=\"q\" size=\"5\" value=\"ab\"><span class=\"qlctl-line\" style=\"width:2.75em\">ab</span></qlctl-input>"},
        {"<input type=search placeholder=\"Find it\">",
         "<qlctl-input class=\"qlctl-field qlctl-placeholder\" type=\"search\" placeholder=\"Find it\">"
         "<span class=\"qlctl-line\" style=\"width:11.00em\">Find it</span></qlctl-input>"},
        {"<input type=password size=4 value=secret>",
         "<qlctl-input class=\"qlctl-field\" type=\"password\" size=\"4\" value=\"secret\">"
         "<span class=\"qlctl-line\" style=\"width:2.20em\">\u2022\u2022\u2022\u2022\u2022\u2022</span></qlctl-input>"},
        {"<input disabled value=off size=1>",
         "<qlctl-input class=\"qlctl-field qlctl-disabled\" disabled=\"\" value=\"off\" size=\"1\">"
         "<span class=\"qlctl-line\" style=\"width:0.55em\">off</span></qlctl-input>"},
        {"<input type=checkbox checked>", "<qlctl-input class=\"qlctl-check qlctl-checked\" type=\"checkbox\" checked=\"\"></qlctl-input>"},
        {"<input type=radio>", "<qlctl-input class=\"qlctl-radio\" type=\"radio\"></qlctl-input>"},
        {"<input type=radio checked>",
         "<qlctl-input class=\"qlctl-radio qlctl-checked\" type=\"radio\" checked=\"\"><span class=\"qlctl-dot\"></span></qlctl-input>"},
        {"<input type=hidden value=x>", ""},
        {"<input type=image src=\"go.gif\">", "<img src=\"go.gif\" alt=\"\">"},
        {"<input size=999999>", nullptr}, // width is bounded
        {"<input onclick=\"x()\" align=left bgcolor=red width=9 data-k=v>",
         "<qlctl-input class=\"qlctl-field\" data-k=\"v\"><span class=\"qlctl-line\" style=\"width:11.00em\"></span></qlctl-input>"},
        {"<select name=s><option>One<option selected>Two &amp; more</option><option>Three</select>",
         "<qlctl-select class=\"qlctl-select\" name=\"s\"><span class=\"qlctl-line\" style=\"width:5.50em\">Two &amp; more</span>"
         "<span class=\"qlctl-arrow\"></span></qlctl-select>"},
        {"<SELECT><OPTION VALUE=1>First</OPTION><OPTION>Second</SELECT>",
         "<qlctl-select class=\"qlctl-select\"><span class=\"qlctl-line\" style=\"width:3.30em\">First</span>"
         "<span class=\"qlctl-arrow\"></span></qlctl-select>"},
        {"<select size=2><option>a<option selected>b<option>c</select>",
         "<qlctl-select class=\"qlctl-list\" size=\"2\"><span class=\"qlctl-rows\" style=\"height:2.40em;min-width:0.55em\">"
         "<span class=\"qlctl-option\">a</span><span class=\"qlctl-option qlctl-selected\">b</span></span></qlctl-select>"},
        {"<select><option>Open", "<select><option>Open"}, // no end tag: left alone
        {"<textarea cols=4 rows=1 id=t>\n<b>x</b> &amp;\n</textarea>",
         "<qlctl-textarea class=\"qlctl-textarea\" cols=\"4\" rows=\"1\" id=\"t\"><span class=\"qlctl-text\" style=\"width:2.40em;height:1.20em\">"
         "&lt;b&gt;x&lt;/b&gt; &amp;\n</span></qlctl-textarea>"},
        {"<textarea>Open", "<textarea>Open"},
    };
    // Wrapping each control in <p> lets the whole output be compared, which proves nothing outside
    // the control changed.
    for (const Case& c : cases) {
        const QString out = prepareDocument(QStringLiteral("<p>") + QString::fromUtf8(c.input) + QStringLiteral("</p>")).html;
        // A null expectation only checks that the output stays under 150 characters.
        if (c.shown)
            EXPECT_EQ(out, QStringLiteral("<p>") + QString::fromUtf8(c.shown) + QStringLiteral("</p>")) << c.input;
        else
            EXPECT_LT(out.size(), 150) << c.input;
    }
}

// A page of nothing but controls grows by a bounded factor, and long values are cut.
TEST(PrepareDocument, ControlsStayBounded)
{
    // 100,000 bare inputs may produce at most 4,000,000 characters, that is 40 per 7-character
    // input on average.
    const QString many = QStringLiteral("<input>").repeated(100000);
    EXPECT_LT(prepareDocument(many).html.size(), qsizetype(20000) * 200);
    // A one-million-character value must shrink to under 2000 characters of output.
    const QString longValue = QStringLiteral("<input value=\"") + QString(1000000, QLatin1Char('v')) + QStringLiteral("\">");
    EXPECT_LT(prepareDocument(longValue).html.size(), 2000);
    // A list box of three rows emits only its visible rows, so 50,000 options still give under
    // 1000 characters.
    QString options = QStringLiteral("<select size=3>");
    for (int i = 0; i < 50000; ++i)
        options += QStringLiteral("<option>entry");
    EXPECT_LT(prepareDocument(options + QStringLiteral("</select>")).html.size(), 1000);
}

// Each input must pass through all three scanners without hanging or reading past the end. The
// repeated-prefix inputs fail if any scan rescans from every "<".
TEST(PrepareDocument, SurvivesBrokenMarkup)
{
    const QString inputs[] = {
        QStringLiteral("<a href=\"x.htm"),          // ends inside a tag
        QStringLiteral("<a href=>empty</a>"),
        QStringLiteral("text < 3 and > 2 <a"),
        QStringLiteral("<!-- never closed <a href=x>"),
        QStringLiteral("<bgsound ") + QString(400, QLatin1Char('x')) + QStringLiteral(">"),
        QString(),
        // Inputs that would take hours if any scan restarted from every "<".
        QStringLiteral("<1 ").repeated(200000) + QStringLiteral(">"),
        QStringLiteral("<!x ").repeated(200000),
        QStringLiteral("<title>").repeated(100000),
        QStringLiteral("<a href=\"x\" ").repeated(50000),
    };
    for (const QString& in : inputs) {
        const PreparedDocument doc = prepareDocument(in);
        // The 400-character bgsound tag shows that stored sound text is capped at 150 characters.
        for (const QString& t : doc.soundTags)
            EXPECT_LE(t.size(), 150);
        (void)parseFrameSet(in);
        (void)documentTitle(in);
    }
}

// Bytes with no byte-order mark and no declared charset are read as Windows-1252, so 0x80 becomes
// the euro sign and 0x96 the en dash.
TEST(DecodeDocument, Windows1252UnlessUtf8IsDeclared)
{
    EXPECT_EQ(decodeDocument(QByteArray("caf\xe9 \x80 \x96")), QStringLiteral("caf\u00e9 \u20ac \u2013"));
    // A UTF-8 byte-order mark selects UTF-8 and is itself dropped from the text.
    EXPECT_EQ(decodeDocument(QByteArray("\xEF\xBB\xBF" "caf\xc3\xa9")), QStringLiteral("caf\u00e9"));
    // A meta charset of UTF-8 switches the whole document to UTF-8, and the meta tag stays in the
    // text.
    EXPECT_EQ(decodeDocument(QByteArray("<meta http-equiv=Content-Type content=\"text/html; charset=UTF-8\">\xc3\xa9")),
              QStringLiteral("<meta http-equiv=Content-Type content=\"text/html; charset=UTF-8\">\u00e9"));
    // Named, decimal and hex references are decoded. An unknown name, the zero code point and a
    // lone "&" are kept as written.
    EXPECT_EQ(decodeEntities(QStringLiteral("a&amp;b&#65;&#x42;&bogus;&#0;&")), QStringLiteral("a&bAB&bogus;&#0;&"));
}

// A nested frameset becomes a child node with isSet, and frames inside <noframes> are ignored. The
// attribute mapping is checked here: frameborder=0 gives border 0, scrolling=no gives scrolling
// false, and a bare noresize sets noResize. Single-quoted and unquoted values are read too.
TEST(ParseFrameSet, RowsColsNestedAndNoFrames)
{
    const QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><title>Book</title></head>"
        "<frameset cols=\"150,*\" frameborder=0>"
        "  <frame name=\"toc\" src=\"toc.htm\" scrolling=no noresize>"
        "  <frameset rows=\"20%,*\">"
        "    <frame name=head src='head.htm'>"
        "    <frame name=\"main\" src=\"sub/main.htm\">"
        "  </frameset>"
        "  <noframes><body><frame name=bogus src=no.htm></body></noframes>"
        "</frameset></html>");
    const auto set = parseFrameSet(html);
    ASSERT_TRUE(set.has_value());
    EXPECT_TRUE(set->isSet);
    EXPECT_EQ(set->cols, (QStringList{"150", "*"}));
    EXPECT_TRUE(set->rows.isEmpty());
    EXPECT_EQ(set->border, 0);
    ASSERT_EQ(set->children.size(), 2u);
    const FrameNode& toc = set->children[0];
    EXPECT_FALSE(toc.isSet);
    EXPECT_EQ(toc.name, QStringLiteral("toc"));
    EXPECT_EQ(toc.src, QStringLiteral("toc.htm"));
    EXPECT_FALSE(toc.scrolling);
    EXPECT_TRUE(toc.noResize);
    const FrameNode& inner = set->children[1];
    ASSERT_TRUE(inner.isSet);
    EXPECT_EQ(inner.rows, (QStringList{"20%", "*"}));
    ASSERT_EQ(inner.children.size(), 2u);
    EXPECT_EQ(inner.children[1].name, QStringLiteral("main"));
    EXPECT_EQ(inner.children[1].src, QStringLiteral("sub/main.htm"));
    EXPECT_EQ(documentTitle(html), QStringLiteral("Book"));
}

// Only a doctype, <html>, <head> and comments may come before the frameset. A <body> or text
// before it means the document is an ordinary page. The tag name is matched in any case.
TEST(ParseFrameSet, OnlyWhenTheContentStartsWithOne)
{
    EXPECT_FALSE(parseFrameSet(QStringLiteral("<html><body><frameset cols=*><frame src=a></frameset>")));
    EXPECT_FALSE(parseFrameSet(QStringLiteral("<p>text</p><frameset cols=*></frameset>")));
    EXPECT_FALSE(parseFrameSet(QString()));
    EXPECT_TRUE(parseFrameSet(QStringLiteral("<!-- <body> --><FRAMESET ROWS=*><FRAME SRC=a.htm></FRAMESET>")));
}

// The deep input nests 200 sets.
TEST(ParseFrameSet, BoundsDepthAndCount)
{
    QString deep;
    for (int i = 0; i < 200; ++i)
        deep += QStringLiteral("<frameset rows=*,*><frame src=a.htm>");
    auto set = parseFrameSet(deep);
    ASSERT_TRUE(set.has_value());
    int depth = 0;
    // The walk counts the root as level one. At each level it follows the last child that is
    // itself a set, until none is left.
    for (const FrameNode* n = &*set; n; ++depth) {
        const FrameNode* next = nullptr;
        for (const FrameNode& c : n->children)
            if (c.isSet)
                next = &c;
        n = next;
    }
    EXPECT_LE(depth, kMaxFrameDepth);

    // The trailing "*," leaves an empty last entry, so cols has 5001 items before any cap. Both
    // the frames and the size list must be cut to kMaxFramesPerSet.
    QString wide = QStringLiteral("<frameset cols=\"") + QStringLiteral("*,").repeated(5000) + QStringLiteral("\">");
    for (int i = 0; i < 5000; ++i)
        wide += QStringLiteral("<frame src=a.htm>");
    set = parseFrameSet(wide);
    ASSERT_TRUE(set.has_value());
    EXPECT_LE(set->children.size(), static_cast<size_t>(kMaxFramesPerSet));
    EXPECT_LE(set->cols.size(), kMaxFramesPerSet);
}

// Pixel sizes come first, then percentages of the total, and the rest is shared among "*" entries
// by weight. In "100,*,*" within 301, 201 is left: it splits as 100 and 101, and the rounding
// remainder lands on the last entry. In "300,300,*" within 400, the fixed 600 is scaled by 400/600
// to 200 each, and the weight gets 0. Without weights, fixed sizes are scaled up instead, so
// "100,100" becomes 200 each. Fixed sizes that sum to zero share equally.
TEST(SplitSizes, PixelsPercentAndWeights)
{
    struct Case {
        const char* sizeText;
        int total;
        QList<int> expected;
    } cases[] = {
        {"150,*", 600, {150, 450}},
        {"20%,*", 500, {100, 400}},
        {"*,2*", 300, {100, 200}},
        {"100,*,*", 301, {100, 100, 101}},
        {"25%,25%,50%", 400, {100, 100, 200}},
        {"100,100", 400, {200, 200}},          // no weights: fixed sizes scaled to fill
        {"300,300,*", 400, {200, 200, 0}},     // too big: scaled down, weights get nothing
        {"", 250, {250}},
        {"abc,*", 200, {100, 100}},             // unreadable entry counts as "*"
        {"0,0", 10, {5, 5}},
        {"*", 0, {0}},
    };
    for (const Case& c : cases) {
        const QList<int> got = splitSizes(parseSizeList(QString::fromUtf8(c.sizeText)), c.total);
        EXPECT_EQ(got, c.expected) << c.sizeText << " in " << c.total;
    }
}

// exists tells the router whether a frame with that name is present. Clicks stay in the same frame
// for an empty target or "_self" in any case, and "_parent" goes to the enclosing set. A load goes
// to a named frame only when one exists. Every other target replaces the whole view, for both
// clicks and loads.
TEST(Targets, ClickAndLoadRouting)
{
    struct Case {
        const char* target;
        bool exists;
        TargetKind click;
        TargetKind load;
    } cases[] = {
        {"", false, TargetKind::SameFrame, TargetKind::WholeView},
        {"_self", false, TargetKind::SameFrame, TargetKind::WholeView},
        {"_SELF", false, TargetKind::SameFrame, TargetKind::WholeView},
        {"_parent", false, TargetKind::ParentSet, TargetKind::WholeView},
        {"_top", false, TargetKind::WholeView, TargetKind::WholeView},
        {"main", true, TargetKind::NamedFrame, TargetKind::NamedFrame},
        {"nowhere", false, TargetKind::WholeView, TargetKind::WholeView},
        {"_blank", false, TargetKind::WholeView, TargetKind::WholeView},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(routeClick(QString::fromUtf8(c.target), c.exists), c.click) << c.target;
        EXPECT_EQ(routeLoad(QString::fromUtf8(c.target), c.exists), c.load) << c.target;
    }
}

TEST(History, BoundedNewestFirstAndForwardEntriesDropped)
{
    // Index 0 is the newest entry. A push beyond the maximum drops the oldest, so pushing 1 to 5
    // into a list of three leaves 5, 4, 3.
    HistoryList<int> h(3);
    for (int i = 1; i <= 5; ++i)
        h.push(i);
    ASSERT_EQ(h.count(), 3);
    EXPECT_EQ(h.at(0), 5);
    EXPECT_EQ(h.at(2), 3);
    EXPECT_EQ(*h.moveTo(2), 3);
    // An index past the end is clipped to the last entry, so 99 becomes 2 and yields 3.
    EXPECT_EQ(*h.moveTo(99), 3); // clipped
    EXPECT_EQ(*h.moveTo(1), 4);
    // Pushing while at index 1 first removes everything newer than the current entry, then puts 10
    // at index 0. The list becomes 10, 4, 3 and the index returns to 0.
    h.push(10); // drops 5, the entry newer than the current one
    EXPECT_EQ(h.count(), 3);
    EXPECT_EQ(h.at(0), 10);
    EXPECT_EQ(h.at(1), 4);
    EXPECT_EQ(h.index(), 0);
    // Lowering the maximum trims the list at once.
    h.setMaxCount(1);
    EXPECT_EQ(h.count(), 1);
    // With a maximum of zero, pushes keep nothing and moveTo returns null.
    HistoryList<int> none(0);
    none.push(1);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.moveTo(0), nullptr);
}

} // namespace
