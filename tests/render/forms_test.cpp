// Form controls drawn as still boxes: their sizes and places on small pages, and what they add
// to the page's text.
#include "render/htmlsupport.h"
#include "render/page.h"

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
