/*
 * Paints every button picture in code with QPainter: tool-bar glyphs on 32 by 32 transparent
 * pixmaps, file-button glyphs on 20 by 20 ones, and a 160 by 220 start-up picture.
 * bitmapResourceName reduces an image source path to an upper-case key. namedBitmap maps that key
 * back onto the same painters, so a page that names an image file is shown the matching button
 * glyph. Any key it does not know yields a null QImage.
 */
#include "authoring/app/tool_glyphs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ql::author {

QIcon toolGlyph(ToolGlyph glyph)
{
    // The transparent fill leaves every unpainted pixel see-through, so the button's own
    // background shows around the glyph.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Every tool glyph is outlined with this pen. Each case sets its own brush before drawing, and
    // only Help changes the pen.
    const QPen outline(QColor(40, 40, 40), 1.5);
    p.setPen(outline);
    // Draws a sheet with a folded top-right corner. The top edge stops 6 short of the right edge,
    // and the outline then cuts 6 down diagonally. For {6, 3, 20, 26} the corners are (6,3),
    // (20,3), (26,9), (26,29) and (6,29), since QRectF's right edge is x + width.
    const auto page = [&p](const QRectF& r, const QColor& fill) {
        QPainterPath path;
        path.moveTo(r.topLeft());
        path.lineTo(r.right() - 6, r.top());
        path.lineTo(r.right(), r.top() + 6);
        path.lineTo(r.bottomRight());
        path.lineTo(r.bottomLeft());
        path.closeSubpath();
        // drawPath also fills with the painter's current brush. page is only called before any
        // case sets a brush, so the brush is still empty and the fill from fillPath stays visible.
        p.fillPath(path, fill);
        p.drawPath(path);
    };
    switch (glyph) {
    case ToolGlyph::Wizard: // page with a star
        page({6, 3, 20, 26}, Qt::white);
        p.setBrush(QColor(255, 200, 0));
        // Ten points that alternate between outer tips and inner corners make a five-pointed star
        // centred near x 16.
        p.drawPolygon(QPolygonF({{16, 9}, {18, 15}, {24, 15}, {19, 19}, {21, 25}, {16, 21},
                                 {11, 25}, {13, 19}, {8, 15}, {14, 15}}));
        break;
    case ToolGlyph::New: // blank page
        page({6, 3, 20, 26}, Qt::white);
        break;
    case ToolGlyph::Open: // folder
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(3, 10, 26, 17));
        p.drawRect(QRectF(3, 6, 10, 4));
        break;
    case ToolGlyph::Save: // disk
        p.setBrush(QColor(60, 90, 170));
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        break;
    case ToolGlyph::Compile: // box with an arrow
        p.setBrush(QColor(200, 150, 90));
        p.drawRect(QRectF(5, 14, 22, 14));
        p.setBrush(QColor(30, 140, 60));
        // A downward arrow: the shaft spans x 12..20 from y 2 to 8, the head widens to 8..24, and
        // the tip (16,15) overlaps the box top at y 14.
        p.drawPolygon(QPolygonF({{12, 2}, {20, 2}, {20, 8}, {24, 8}, {16, 15}, {8, 8}, {12, 8}}));
        break;
    case ToolGlyph::SetupDisks: // two disks
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(QRectF(3, 3, 18, 18));
        p.setBrush(QColor(60, 90, 170));
        // The second square is offset by 8 on both axes, so it overlaps and covers the lower right
        // of the first.
        p.drawRect(QRectF(11, 11, 18, 18));
        break;
    // The braces are needed because this case declares a local QFont.
    case ToolGlyph::Help: { // question mark
        p.setBrush(QColor(60, 120, 200));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        // The white pen colours the text; a 20-pixel bold "?" fits inside the 26-pixel circle.
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(20);
        p.setFont(font);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    // The icon holds this one pixmap at its painted size.
    return QIcon(pixmap);
}

QIcon fileButtonGlyph(FileButtonGlyph glyph)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    switch (glyph) {
    case FileButtonGlyph::Exclude: // red cross
        p.setPen(QPen(QColor(200, 30, 30), 3));
        p.drawLine(4, 4, 16, 16);
        p.drawLine(16, 4, 4, 16);
        break;
    case FileButtonGlyph::View: // eye
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2, 6, 16, 8));
        p.setBrush(QColor(30, 60, 160));
        p.drawEllipse(QRectF(7, 7, 6, 6));
        break;
    case FileButtonGlyph::Rebuild: // circular arrow
        p.setPen(QPen(QColor(30, 130, 60), 2.5));
        // Qt gives arc angles in sixteenths of a degree: the arc starts at 30 degrees and spans
        // 280, leaving an 80-degree gap on the right. The arrowhead polygon sits near the
        // 30-degree end, around (16,6).
        p.drawArc(QRectF(3, 3, 14, 14), 30 * 16, 280 * 16);
        p.setBrush(QColor(30, 130, 60));
        p.drawPolygon(QPolygonF({{15, 2}, {18, 8}, {12, 7}}));
        break;
    case FileButtonGlyph::Edit: // pencil
        p.setBrush(QColor(240, 200, 60));
        p.drawPolygon(QPolygonF({{4, 16}, {5, 12}, {14, 3}, {17, 6}, {8, 15}}));
        break;
    case FileButtonGlyph::Home: // house
        p.setBrush(QColor(200, 80, 40));
        p.drawPolygon(QPolygonF({{10, 2}, {18, 10}, {2, 10}}));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 10, 10, 8));
        break;
    }
    return QIcon(pixmap);
}

QString bitmapResourceName(const QString& imageSource)
{
    QString name = imageSource;
    // lastIndexOf gives -1 when a separator is absent. qMax takes whichever separator comes later,
    // and -1 + 1 = 0 keeps the whole string. Example: "pics\\new.bmp" becomes "new.bmp".
    const qsizetype slash = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(slash + 1);
    // The cut is at the first dot, so "a.b.bmp" gives "A" and "new.bmp" gives "NEW"; a name with
    // no dot is kept whole before upper-casing.
    const qsizetype dot = name.indexOf(u'.');
    return (dot >= 0 ? name.left(dot) : name).toUpper();
}

namespace {

// The start-up window's picture: an open book with a page being lifted.
QImage startupPicture()
{
    // The image size matches the 160 by 220 picture label of the start-up window.
    QImage image(160, 220, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 220);
    sky.setColorAt(0, QColor(31, 78, 121));
    sky.setColorAt(1, QColor(157, 195, 230));
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(250, 248, 240));
    // The two open pages are quadrilaterals that meet at the spine, x 80 between y 135 and 195.
    p.drawPolygon(QPolygonF({{20, 120}, {80, 135}, {80, 195}, {20, 180}}));
    p.drawPolygon(QPolygonF({{140, 120}, {80, 135}, {80, 195}, {140, 180}}));
    p.setBrush(QColor(255, 217, 102));
    // The lifted page rises from the spine toward the upper right.
    p.drawPolygon(QPolygonF({{80, 135}, {110, 70}, {130, 85}, {80, 150}}));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    // The loop runs for y = 145, 153, 161, 169 and 177, giving five pairs of text lines that slope
    // down toward the spine.
    for (int y = 145; y < 180; y += 8) {
        p.drawLine(28, y - 10, 72, y + 1);
        p.drawLine(88, y + 1, 132, y - 10);
    }
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(22);
    p.setFont(font);
    p.drawText(QRectF(0, 14, 160, 30), Qt::AlignCenter, QStringLiteral("Quillon"));
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRectF(0, 40, 160, 24), Qt::AlignCenter, QStringLiteral("HTML"));
    return image;
}

} // namespace

QImage namedBitmap(const QString& resourceName)
{
    // The name is upper-cased first, so "new", "New" and "NEW" all match.
    const QString name = resourceName.toUpper();
    // Each glyph is taken back from its icon at the size it was painted, so the page image is the
    // same picture as the button's.
    const auto tool = [](ToolGlyph g) { return toolGlyph(g).pixmap(32, 32).toImage(); };
    const auto file = [](FileButtonGlyph g) { return fileButtonGlyph(g).pixmap(20, 20).toImage(); };
    if (name == u"WIZARD") return tool(ToolGlyph::Wizard);
    if (name == u"NEW") return tool(ToolGlyph::New);
    if (name == u"OPEN") return tool(ToolGlyph::Open);
    if (name == u"SAVE") return tool(ToolGlyph::Save);
    if (name == u"COMPILE") return tool(ToolGlyph::Compile);
    if (name == u"SETUP") return tool(ToolGlyph::SetupDisks);
    if (name == u"HELP") return tool(ToolGlyph::Help);
    if (name == u"EXCBTN") return file(FileButtonGlyph::Exclude);
    if (name == u"VIEWBTN") return file(FileButtonGlyph::View);
    if (name == u"REBUILD") return file(FileButtonGlyph::Rebuild);
    if (name == u"EDITBTN") return file(FileButtonGlyph::Edit);
    if (name == u"HOMEBTN") return file(FileButtonGlyph::Home);
    if (name == u"STARTUP") return startupPicture();
    // A null image comes back for any other name, including an empty one.
    return QImage();
}

} // namespace ql::author
