// Form controls drawn as still boxes: their sizes and places on small pages, and what they add
// to the page's text.
#include "render/htmlsupport.h"
#include "render/page.h"
#include "render/styles.h"

#include <QPainter>
#include <gtest/gtest.h>

using ql::render::Page;
using ql::render::PageHost;
using ql::render::PageSettings;

namespace {

// A page prepared as the viewer prepares it and laid out 1000 pixels wide.
struct FormPage {
    Page page;
    explicit FormPage(const QString& html) : page(host(), PageSettings())
    {
        page.load(ql::html::prepareDocument(html).html, QStringLiteral("page.htm"));
        page.layout(1000);
    }
    static PageHost host()
    {
        PageHost h;
        h.fetchStyleSheet = [](const QString&) { return std::optional<QByteArray>(); };
        h.fetchImage = [](const QString&) { return QImage(); };
        return h;
    }
    QRect box(const char* selector) const { return page.elementBox(QString::fromLatin1(selector)); }
};

} // namespace

TEST(FormControls, FieldsAreSizedByTheirAttributes)
{
    FormPage p(QStringLiteral(
        "<p><span id=ref style='display:inline-block;font-family:sans-serif;font-size:13.33px'>abcdefghijklmnopqrst</span></p>"
        "<p><input id=f20 value=hello> <input id=f5 size=5 value=abcdefghijklmnop>"
        " <input id=pw type=password value=xyz> <input id=empty size=10></p>"
        "<p><textarea id=ta cols=10 rows=3>line one\nline two</textarea></p>"));
    const QRect ref = p.box("#ref"), f20 = p.box("#f20"), f5 = p.box("#f5");
    ASSERT_FALSE(ref.isNull());
    // A default field is about as wide as twenty average characters of the control font.
    EXPECT_GT(f20.width(), ref.width() * 0.75);
    EXPECT_LT(f20.width(), ref.width() * 1.4);
    EXPECT_NEAR(f5.width() * 4.0, f20.width(), 16);
    // One line high, whatever the value; a long value is clipped, not widening the field.
    EXPECT_NEAR(f5.height(), ref.height(), 5);
    EXPECT_EQ(p.box("#empty").height(), f20.height());
    EXPECT_EQ(f5.top(), f20.top());
    // Ten columns of three lines of the monospace control font.
    const QRect ta = p.box("#ta");
    EXPECT_NEAR(ta.width(), 10 * 0.6 * 13.33 + 4, 6);
    EXPECT_NEAR(ta.height(), 3 * 16 + 4, 8);
    // The page's text holds the values only: no brackets, underscores, or the hidden password.
    const QString text = p.page.text();
    EXPECT_TRUE(text.contains(QStringLiteral("hello"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString(3, QChar(0x2022)) + QLatin1Char('\n'))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("line two"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('['))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('_'))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("xyz"))) << text.toStdString();
}

TEST(FormControls, ButtonsBoxesAndLists)
{
    FormPage p(QStringLiteral(
        "<p><input id=cb type=checkbox checked><input id=rb type=radio> <input id=go type=submit>"
        " <button id=bt>Find</button> <select id=s><option>One<option selected>Two<option>Three</select>"
        " <input type=hidden value=secret></p>"
        "<p><select id=l size=3><option>Alpha<option>Beta<option>Gamma<option>Delta</select>"
        " <select id=m multiple><option>x</select></p>"));
    // Check boxes and radio buttons are 13 pixels square (the content box inside a 1px border).
    for (const char* id : {"#cb", "#rb"}) {
        const QRect b = p.box(id);
        EXPECT_NEAR(b.width(), 11, 1) << id;
        EXPECT_NEAR(b.height(), 11, 1) << id;
    }
    // A button is a box around its caption; a drop-down box shows one entry, on the same line.
    const QRect go = p.box("#go"), bt = p.box("#bt"), s = p.box("#s");
    EXPECT_GT(go.width(), 30);
    EXPECT_LT(go.height(), 30);
    EXPECT_GT(bt.left(), go.right());
    EXPECT_GT(s.left(), bt.right());
    EXPECT_LT(s.height(), 30);
    EXPECT_LT(std::abs(s.center().y() - go.center().y()), 8);
    // A list box is as many rows high as it asks for; a multiple choice list defaults to four.
    const QRect l = p.box("#l"), m = p.box("#m");
    EXPECT_NEAR(l.height(), 3 * 16, 8);
    EXPECT_NEAR(m.height(), 4 * 16, 8);
    const QString text = p.page.text();
    for (const char* shown : {"Submit", "Find", "Two", "Alpha", "Gamma"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << " in " << text.toStdString();
    for (const char* hidden : {"One", "Three", "Delta", "secret"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden << " in " << text.toStdString();
}

// The page's own rules on the control's id and class still size and place it.
TEST(FormControls, PageStylesStillApply)
{
    FormPage p(QStringLiteral("<style>#wide { width: 300px } .far { margin-left: 100px }"
                              " .big { font-size: 26px }</style>"
                              "<p><input id=wide class=search><input id=moved class='far x' type=submit value=Go></p>"
                              "<p><input id=small><input id=large class=big></p>"
                              "<p><input id=styled style='width:50px'></p>"));
    EXPECT_EQ(p.box("#wide").width(), 300);
    EXPECT_GE(p.box("#moved").left() - p.box("#wide").right(), 100);
    EXPECT_GT(p.box("#large").width(), p.box("#small").width() * 1.6);
    EXPECT_EQ(p.box("#styled").width(), 50);
}

// The page's rules written against the element names (input, select, textarea), with attribute
// tests, ancestors, classes and pseudo-classes, reach the boxes that stand for the controls, with
// the specificity they were written with, and only the controls they name.
TEST(FormControls, RulesOnControlNamesReachTheBoxes)
{
    const struct {
        const char* name;
        const char* css;
        const char* html;
        const char* selector;
        int width;  // expected width of the box's content, 0: not checked (buttons, drop-down and list
                    // boxes and check boxes size their border box, as in browsers)
        int height; // expected height, 0: not checked
    } cases[] = {
        {"type name", "input { width: 120px }", "<input id=a>", "#a", 120, 0},
        {"upper-case name", "INPUT { width: 121px }", "<input id=a>", "#a", 121, 0},
        {"attribute test", "input[type=\"text\"] { width: 200px }", "<input id=a type=text>", "#a", 200, 0},
        {"attribute test leaves other types", "input[type=\"text\"] { width: 200px } #a { width: 33px }",
         "<input id=a type=password>", "#a", 33, 0},
        {"select", "select { width: 150px }", "<select id=a><option>one</select>", "#a", 140, 0},
        {"list box", "select[multiple] { width: 151px }", "<select id=a multiple><option>one</select>", "#a", 149, 0},
        {"textarea", "textarea { height: 100px; width: 300px }", "<textarea id=a>text</textarea>", "#a", 300, 100},
        {"ancestor id", "#q input { width: 77px }", "<div id=q><input id=a></div>", "#a", 77, 0},
        {"ancestor id leaves others", "#q input { width: 77px } #a { width: 34px }", "<div id=q></div><input id=a>", "#a",
         34, 0},
        {"ancestor and class", "form input.x { width: 66px }", "<form><input id=a class=x></form>", "#a", 66, 0},
        {"child combinator", "p>input { width: 67px }", "<p><input id=a></p>", "#a", 67, 0},
        {"named field", "input[name=q] { width: 68px }", "<input id=a name=q>", "#a", 68, 0},
        {"in a list of selectors", "h1, select, p.none { width: 69px }", "<select id=a><option>x</select>", "#a", 59, 0},
        {"in @media", "@media screen { input { width: 88px } }", "<input id=a>", "#a", 88, 0},
        {"disabled", "input:disabled { width: 55px }", "<input id=a disabled>", "#a", 55, 0},
        {"checked (a check box sizes its border box)", "input:checked { width: 21px; height: 21px }",
         "<input id=a type=checkbox checked>", "#a", 19, 19},
        {"not checked", "input:checked { width: 21px }", "<input id=a type=checkbox>", "#a", 11, 0},
        {"a class still wins over the name", ".wide { width: 300px } input { width: 100px }", "<input id=a class=wide>", "#a",
         300, 0},
        {"an id still wins over the name", "#a { width: 301px } input[type] { width: 100px }", "<input id=a type=text>", "#a",
         301, 0},
        {"a class named input is no type", ".input { width: 99px } #a { width: 35px }", "<input id=a>", "#a", 35, 0},
        {"a button is its own element (sizing its border box)", "button { width: 70px }", "<button id=a>Go</button>", "#a",
         56, 0},
        {"a submit button sizes its border box", "input[type=submit] { width: 40px }", "<input id=a type=submit value=Go>",
         "#a", 26, 0},
        {"a list sizes its border box", "select { width: 150px; height: 50px }", "<select id=a size=2><option>x</select>",
         "#a", 148, 48},
        {"display inline leaves the field a box", "form input { display: inline; width: 90px; height: 30px }",
         "<form><input id=a value=hello></form>", "#a", 90, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormPage p(QStringLiteral("<html><head><style>") + QString::fromLatin1(c.css) + QStringLiteral("</style></head><body>")
                   + QString::fromLatin1(c.html) + QStringLiteral("<p>text</p></body></html>"));
        const QRect box = p.box(c.selector);
        ASSERT_FALSE(box.isNull());
        if (c.width) {
            EXPECT_EQ(box.width(), c.width);
        }
        if (c.height) {
            EXPECT_EQ(box.height(), c.height);
        }
    }
}

// A font size set on the element name changes the control's text and box.
TEST(FormControls, FontSizeOnTheNameReachesTheControl)
{
    FormPage plain(QStringLiteral("<p style='font-size:20px'><select id=a><option>Entry</select></p>"));
    FormPage sized(QStringLiteral("<style>select { font-size: 120% }</style>"
                                  "<p style='font-size:20px'><select id=a><option>Entry</select></p>"));
    // 13.33px by default, 24px with the page's rule.
    EXPECT_GT(sized.box("#a").height(), plain.box("#a").height() + 7);
    EXPECT_GT(sized.box("#a").width(), plain.box("#a").width() * 1.5);
}

// A checked check box is blue with a white tick; an unchecked one is white with no blue.
TEST(FormControls, CheckedBoxShowsATick)
{
    FormPage p(QStringLiteral("<p><input id=on type=checkbox checked> <input id=off type=checkbox></p>"));
    QImage img(200, 60, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        p.page.draw(painter, QRect(0, 0, 200, 60));
    }
    auto count = [&img](const QRect& box, auto&& test) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                n += test(img.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    auto blue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60; };
    auto white = [](const QColor& c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; };
    const QRect on = p.box("#on"), off = p.box("#off");
    ASSERT_FALSE(on.isNull());
    EXPECT_GT(count(on, blue), on.width() * on.height() / 3);
    EXPECT_GE(count(on, white), 8) << "the tick";
    EXPECT_LT(count(on, white), on.width() * on.height() / 2);
    EXPECT_EQ(count(off, blue), 0);
    EXPECT_GE(count(off, white), off.width() * off.height() - 4); // the rounded corners aside
}

// Which names in a style sheet are taken for the controls' element names: type names of
// selectors only, never classes, ids, attribute values, strings, declarations or @-rules.
TEST(FormControls, StyleSheetNamesOnlyTheControlsTypes)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"input{x:1}", "qlctl-input{x:1}"},
        {"input[type=text],select,TEXTAREA{x:1}", "qlctl-input[type=text],qlctl-select,qlctl-textarea{x:1}"},
        {"#q input.x>select+textarea~input{x:1}", "#q qlctl-input.x>qlctl-select+qlctl-textarea~qlctl-input{x:1}"},
        {"input:checked+label,input:disabled{x:1}", "qlctl-input[checked]+label,qlctl-input[disabled]{x:1}"},
        {"p:checked,input::before{x:1}", "p:checked,qlctl-input::before{x:1}"},
        {"div:not(input){x:1}", "div:not(qlctl-input){x:1}"},
        {".input,#select,.a-textarea,inputs,x-input{x:1}", ".input,#select,.a-textarea,inputs,x-input{x:1}"},
        {"[data-kind=input],a[title=\"select\"]{x:1}", "[data-kind=input],a[title=\"select\"]{x:1}"},
        {"p{content:\"input\";font-family:select}", "p{content:\"input\";font-family:select}"},
        {"@media screen{input{x:1}}p{y:1}select{z:1}", "@media screen{qlctl-input{x:1}}p{y:1}qlctl-select{z:1}"},
        {"@import \"input.css\";input{x:1}", "@import \"input.css\";qlctl-input{x:1}"},
        {"svg|input{x:1}", "svg|input{x:1}"},
        {"input::placeholder,::-webkit-input-placeholder,#q input:-ms-input-placeholder{x:1}",
         "qlctl-input.qlctl-placeholder>.qlctl-line,.qlctl-placeholder>.qlctl-line,"
         "#q qlctl-input.qlctl-placeholder>.qlctl-line{x:1}"},
        {"p.placeholder,a::before{x:1}", "p.placeholder,a::before{x:1}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ql::render::adaptStyleSheet(QString::fromLatin1(c.in)).toStdString(), c.out) << c.in;
}

// A button given a height shows its caption in the middle of it, as browsers do.
TEST(FormControls, TallButtonCentresItsCaption)
{
    for (const char* css : {"input[type=submit] { height: 40px }", "input { height: 41px; padding: 0 4px }",
                            "input[type=submit] { height: 3em; box-sizing: content-box }"}) {
        SCOPED_TRACE(css);
        // The tight box around the button is as tall as the button's border box.
        FormPage p(QStringLiteral("<style>") + QString::fromLatin1(css)
                   + QStringLiteral("</style><p><span id=w style='display:inline-block;font-size:1px;line-height:1px'>"
                                    "<input id=go type=submit value=Send></span></p>"));
        const QRect box = p.box("#w");
        ASSERT_FALSE(box.isNull());
        QRect caption;
        for (const Page::Run& run : p.page.runs())
            if (p.page.text().mid(run.start, run.length) == QLatin1String("Send"))
                caption = run.box;
        ASSERT_FALSE(caption.isNull());
        EXPECT_GE(box.height(), 38);
        EXPECT_NEAR(caption.center().y(), box.center().y(), 2) << box.top() << "+" << box.height() << ", caption "
                                                              << caption.top() << "+" << caption.height();
    }
}

// The page's placeholder colour reaches the placeholder text, and only while the field shows it.
TEST(FormControls, PlaceholderRuleColoursOnlyThePlaceholder)
{
    FormPage p(QStringLiteral("<style>input::placeholder { color: #ff0000 } input { font-size: 30px }</style>"
                              "<p><input id=empty placeholder=MMMM> <input id=filled placeholder=MMMM value=MMMM></p>"));
    QImage img(1000, 120, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        p.page.draw(painter, QRect(0, 0, 1000, 120));
    }
    auto reds = [&img](const QRect& box) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(reds(p.box("#empty")), 50);
    EXPECT_EQ(reds(p.box("#filled")), 0);
}

// A page's rules for text fields written on "input" leave check boxes and radio buttons drawn as
// they are (browsers draw those controls themselves); the fields take the rules.
TEST(FormControls, BoxesKeepTheirLookUnderFieldRules)
{
    FormPage p(QStringLiteral("<style>input { padding: 10px; border: 4px solid #00ff00; background: #ffff00 }</style>"
                              "<p><input id=cb type=checkbox checked> <input id=rb type=radio> <input id=f></p>"));
    for (const char* id : {"#cb", "#rb"}) {
        const QRect b = p.box(id);
        EXPECT_NEAR(b.width(), 11, 1) << id;
        EXPECT_NEAR(b.height(), 11, 1) << id;
    }
    EXPECT_GT(p.box("#f").height(), 11);
    QImage img(1000, 100, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        p.page.draw(painter, QRect(0, 0, 1000, 100));
    }
    auto count = [&img](const QRect& box, const QColor& colour) {
        int n = 0;
        for (int y = box.top() - 1; y <= box.bottom() + 1; ++y)
            for (int x = box.left() - 1; x <= box.right() + 1; ++x)
                n += img.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    };
    for (const char* id : {"#cb", "#rb"}) {
        EXPECT_EQ(count(p.box(id), QColor(0, 255, 0)), 0) << id;
        EXPECT_EQ(count(p.box(id), QColor(255, 255, 0)), 0) << id;
    }
    EXPECT_GT(count(p.box("#cb"), QColor(0, 0x75, 0xff)), 40);
    EXPECT_GT(count(p.box("#f"), QColor(255, 255, 0)), 100);
}
