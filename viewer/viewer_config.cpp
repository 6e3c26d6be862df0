#include "viewer_config.h"

namespace ql::viewer {

namespace {

// Paths and file names are the file system's UTF-8 bytes; typed texts are Windows-1252.
QString pathText(const QByteArray& b) { return QString::fromUtf8(b); }

std::uint32_t colourValue(const OptionLines& lines, const char* key)
{
    const QByteArray text = optionValue(lines, key);
    const auto v = colorFromText(text);
    if (!v) {
        throw EOptionError("'" + text.toStdString() + "' is not a valid value for [" + key + "]");
    }
    return *v;
}

} // namespace

QList<QByteArray> listOp(const OptionLines& lines, const char* name)
{
    QList<QByteArray> out;
    const QByteArray heading = QByteArray("[") + name + "]";
    const qsizetype start = lines.indexOf(heading);
    if (start < 0) return out;
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].startsWith('['); ++i) out << lines[i];
    return out;
}

ViewerOptions readViewerOptions(const OptionLines& lines, bool hasIndex)
{
    ViewerOptions o;
    o.dir = pathText(optionValue(lines, "DIR"));
    for (const QByteArray& e : listOp(lines, "FIND_EXCLUSION")) o.findExclusions << pathText(e);
    o.openButton = optionIsOn(lines, "OPENBUT");
    o.printButton = optionIsOn(lines, "PRINTBUT");
    o.copyButton = optionIsOn(lines, "COPYBTN");
    o.showUrl = optionIsOn(lines, "SHOWURL");
    o.status = optionIsOn(lines, "STATUS");
    o.blind = optionIsOn(lines, "BLIND");
    o.vga = optionIsOn(lines, "VGA");
    o.title = fromWindows1252(optionValue(lines, "TITLE"));
    o.language = QString::fromLatin1(optionValue(lines, "LANGUAGE"));
    o.search = QString::fromLatin1(optionValue(lines, "SEARCH"));
    if (o.search.isEmpty() || !hasIndex) o.search = QStringLiteral("FULL");
    o.searchMethod = QString::fromLatin1(optionValue(lines, "SEARCHMETHOD"));
    o.fontSize = colourValue(lines, "FONTSIZE");
    o.fontName = fromWindows1252(optionValue(lines, "FONTNAME")).left(255);
    o.home = pathText(optionValue(lines, "HOME"));
    // A colour that is neither an identifier nor an integer fails the whole set.
    o.fontColor = colourValue(lines, "FONTCOLOR");
    o.linkColor = colourValue(lines, "LINKCOLOR");
    o.backColor = colourValue(lines, "BACKCOLOR");
    return o;
}

} // namespace ql::viewer
