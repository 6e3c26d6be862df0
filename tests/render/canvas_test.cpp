// The page's canvas: the root element's background covers the whole drawn area, and when the
// root has none, the body's background does (and is not painted a second time on the body's box).
#include "render/page.h"

#include <QPainter>
#include <gtest/gtest.h>

using ql::render::Page;
using ql::render::PageHost;
using ql::render::PageSettings;

namespace {

// A 4x4 picture: red in its top-left quarter, blue elsewhere.
QImage tile()
{
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(QColor(0, 0, 255));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            img.setPixelColor(x, y, QColor(255, 0, 0));
    return img;
}

PageHost host()
{
    PageHost h;
    h.fetchStyleSheet = [](const QString&) -> std::optional<QByteArray> { return std::nullopt; };
    h.fetchImage = [](const QString& name) { return name.endsWith(QLatin1String("tile.png")) ? tile() : QImage(); };
    return h;
}

const QColor kViewBackground(255, 0, 255); // what the view paints beneath every page

// `area` of the page drawn over the view's background, as the view paints a band of rows.
QImage drawn(Page& page, const QRect& area)
{
    QImage img(area.size(), QImage::Format_ARGB32);
    img.fill(kViewBackground);
    QPainter p(&img);
    p.translate(-area.topLeft());
    page.draw(p, area);
    return img;
}

} // namespace

TEST(Canvas, RootOrBodyBackgroundCoversTheWholeArea)
{
    const QColor green(0, 200, 0), red(200, 0, 0), yellow(255, 255, 0);
    const struct {
        const char* name;
        const char* html;
        QColor canvas;   // below the page's end and in the body's margin
        QColor bodyBox;  // inside the body's box, beside its text
    } cases[] = {
        {"body colour, root none", "<html><body style=\"background:#00c800\"><p>short</p></body></html>", green, green},
        {"legacy bgcolor", "<html><body bgcolor=\"#00c800\"><p>short</p></body></html>", green, green},
        {"style sheet on body", "<html><head><style>body{background-color:#00c800}</style></head><body><p>short</p></body></html>",
         green, green},
        {"root colour wins the canvas", "<html style=\"background:#c80000\"><body style=\"background:#00c800\"><p>short</p></body></html>",
         red, green},
        {"root colour alone", "<html style=\"background:#c80000\"><body><p>short</p></body></html>", red, red},
        {"transparent body colour", "<html><body style=\"background:transparent\"><p>short</p></body></html>", kViewBackground,
         kViewBackground},
        {"neither", "<html><body><p>short</p></body></html>", kViewBackground, kViewBackground},
        {"body colour, a box inside keeps its own",
         "<html><body style=\"background:#00c800\"><div style=\"background:#ffff00;height:30px\"></div></body></html>", green,
         yellow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(host(), PageSettings());
        page.load(QString::fromUtf8(c.html), QStringLiteral("page.htm"));
        page.layout(400);
        ASSERT_LT(page.height(), 200);
        const QImage img = drawn(page, QRect(0, 0, 400, 600));
        EXPECT_EQ(img.pixelColor(200, 500), c.canvas) << "below the page";
        EXPECT_EQ(img.pixelColor(390, 2), c.canvas) << "in the body's top margin";
        EXPECT_EQ(img.pixelColor(300, 20), c.bodyBox) << "inside the body's box";
        // A band wholly below the page is covered too (the view paints rows past the page's end).
        const QImage below = drawn(page, QRect(0, 800, 400, 100));
        EXPECT_EQ(below.pixelColor(10, 50), c.canvas) << "a band below the page";
    }
}

// The body's picture tiles the canvas from the root's top-left corner, also past the body's box.
TEST(Canvas, BodyPictureTilesTheCanvas)
{
    Page page(host(), PageSettings());
    page.load(QStringLiteral("<html><body style=\"background:#00c800 url(tile.png)\"><p>short</p></body></html>"),
              QStringLiteral("page.htm"));
    page.layout(400);
    const QImage img = drawn(page, QRect(0, 0, 400, 600));
    for (const QPoint p : {QPoint(0, 0), QPoint(4, 4), QPoint(200, 500), QPoint(396, 596)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(p.x()).arg(p.y()).toStdString());
        EXPECT_EQ(img.pixelColor(p), QColor(255, 0, 0));
        EXPECT_EQ(img.pixelColor(p + QPoint(2, 2)), QColor(0, 0, 255));
    }
    const QImage below = drawn(page, QRect(0, 800, 400, 100));
    EXPECT_EQ(below.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(below.pixelColor(2, 2), QColor(0, 0, 255));
}

// A painter clipped wider than the drawn area (a printed sheet, whose edge lines are left to
// the neighbouring sheets) gets the canvas over the whole clip.
TEST(Canvas, CoversTheClipOfAPrintedSheet)
{
    Page page(host(), PageSettings());
    page.load(QStringLiteral("<html><body bgcolor=\"#00c800\"><p>short</p></body></html>"), QStringLiteral("page.htm"));
    page.layout(400);
    QImage img(400, 300, QImage::Format_ARGB32);
    img.fill(kViewBackground);
    QPainter p(&img);
    p.setClipRect(QRect(0, 0, 400, 300));
    page.draw(p, QRect(0, 1, 400, 298));
    p.end();
    EXPECT_EQ(img.pixelColor(10, 0), QColor(0, 200, 0));
    EXPECT_EQ(img.pixelColor(10, 299), QColor(0, 200, 0));

    // The canvas alone, for the part of a sheet below the page's end; nothing without a background.
    QImage sheet(400, 300, QImage::Format_ARGB32);
    sheet.fill(kViewBackground);
    QPainter sp(&sheet);
    sp.translate(0, -1000);
    page.drawCanvas(sp, QRect(0, 1000, 400, 300));
    sp.end();
    EXPECT_EQ(sheet.pixelColor(399, 299), QColor(0, 200, 0));
    Page plain(host(), PageSettings());
    plain.load(QStringLiteral("<p>short</p>"), QStringLiteral("page.htm"));
    plain.layout(400);
    sheet.fill(kViewBackground);
    QPainter pp(&sheet);
    plain.drawCanvas(pp, QRect(0, 0, 400, 300));
    pp.end();
    EXPECT_EQ(sheet.pixelColor(200, 150), kViewBackground);
}
