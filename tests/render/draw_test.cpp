// Drawing a part of a page: a draw given a small area leaves out the parts of the page far from it;
// what it paints there must be what a drawing of the whole page paints there.
#include "render/page.h"

#include <QPainter>
#include <gtest/gtest.h>

using ql::render::Page;
using ql::render::PageHost;
using ql::render::PageSettings;

namespace {

PageHost noFiles()
{
    PageHost h;
    h.fetchStyleSheet = [](const QString&) -> std::optional<QByteArray> { return std::nullopt; };
    h.fetchImage = [](const QString&) { return QImage(); };
    return h;
}

// `area` of the page, drawn either with that area or with the whole page (the painter clipped to
// `area` both times).
QImage drawn(Page& page, const QRect& area, bool wholePage)
{
    QImage img(area.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(-area.topLeft());
    p.setClipRect(area);
    page.draw(p, wholePage ? QRect(0, 0, page.width(), page.height()) : area);
    return img;
}

QString paragraphs(int count)
{
    QString html;
    for (int i = 0; i < count; ++i)
        html += QStringLiteral("<p>Paragraph %1 with <b>bold</b> and <a href=\"#x\">linked</a> words to fill a line.</p>").arg(i);
    return html;
}

} // namespace

// Each page puts something drawn away from where its element lies in the tree (positioned
// boxes, floats, negative margins, outside list markers, tables, clipped boxes); every strip of
// the page drawn alone must match the whole page's drawing of that strip.
TEST(PartialDraw, AStripDrawnAloneMatchesTheWholePage)
{
    const QString filler = paragraphs(60);
    const struct {
        const char* name;
        QString body;
    } cases[] = {
        {"plain text", filler},
        {"absolute box far below its parent",
         QStringLiteral("<div style=\"position:relative\"><p>top</p>"
                        "<div style=\"position:absolute;top:1500px;left:20px;width:200px;height:60px;background:#c00\">"
                        "far</div></div>")
             + filler},
        {"relative offset", filler + QStringLiteral("<p style=\"position:relative;top:-900px;background:#0c0\">moved up</p>") + filler},
        {"fixed box", QStringLiteral("<div style=\"position:fixed;top:10px;right:10px;background:#00c;color:white\">fixed</div>") + filler},
        {"float taller than its block",
         QStringLiteral("<div><div style=\"float:left;width:100px;height:1400px;background:#cc0\">float</div>short</div>") + filler},
        {"negative margins",
         filler + QStringLiteral("<div style=\"margin-top:-600px;background:rgba(0,0,200,0.3);height:300px\">pulled</div>") + filler},
        {"list markers",
         QStringLiteral("<ul>") + QStringLiteral("<li>item with a disc</li>").repeated(60) + QStringLiteral("</ul><ol>")
             + QStringLiteral("<li>numbered item</li>").repeated(60) + QStringLiteral("</ol>")},
        {"table rows",
         QStringLiteral("<table border=1 style=\"border-collapse:collapse\">")
             + QStringLiteral("<tr><td>cell</td><td style=\"background:#eee\">another cell</td></tr>").repeated(80)
             + QStringLiteral("</table>")},
        {"clipped box", QStringLiteral("<div style=\"height:900px;overflow:hidden;border:2px solid #333\">") + filler
                            + QStringLiteral("</div>") + filler},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(noFiles(), PageSettings());
        page.load(QStringLiteral("<html><body>") + c.body + QStringLiteral("</body></html>"), QStringLiteral("page.htm"));
        page.layout(480);
        ASSERT_GT(page.height(), 1600); // tall enough that a strip leaves most of the page out
        const int step = 170;
        for (int top = 0; top < page.height(); top += step) {
            const QRect area(0, top, page.width(), 150);
            ASSERT_TRUE(drawn(page, area, false) == drawn(page, area, true)) << "strip at y=" << top;
        }
    }
}
