/*
 * Turns a link's target and URL into status-line text and sorts a clicked URL into a kind by its
 * scheme and extension. It also names the desktop command that plays media.
 */
#include "authoring/app/preview_links.h"

namespace ql::author {

QString previewHoverText(const QString& target, const QString& url)
{
    // The view reports leaving a link with an empty url, which clears the status line.
    if (url.isEmpty())
        return QString();
    QString text = QStringLiteral("URL ") + url;
    if (!target.isEmpty())
        text += QStringLiteral(" Target ") + target;
    return text;
}

PreviewLink classifyPreviewLink(const QString& url)
{
    PreviewLink link;
    const qsizetype colon = url.indexOf(u':');
    // A colon at index 0 or 1 does not count as a scheme, so "c:\a.wav" is sorted by extension;
    // any "file:" in any case does the same.
    if (colon >= 2 && !url.toUpper().contains(QStringLiteral("FILE:"))) {
        link.kind = PreviewLink::External;
        link.name = url;
        return link;
    }
    const QString text = url.left(255);
    // A blank wins over "?": "a.exe -x?y" gives name "a.exe" and parameters "-x?y".
    qsizetype cut = text.indexOf(u' ');
    if (cut < 0)
        cut = text.indexOf(u'?');
    link.name = cut < 0 ? text : text.left(cut);
    link.parameters = cut < 0 ? QString() : text.mid(cut + 1);
    const qsizetype dot = link.name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : link.name.mid(dot).toUpper();
    // Extensions are compared in capitals, so ".Wav" plays too; a name without a dot stays Follow.
    if (ext == u".WAV")
        link.kind = PreviewLink::PlaySound;
    else if (ext == u".EXE")
        link.kind = PreviewLink::StartProgram;
    else if (ext == u".MID" || ext == u".AVI")
        link.kind = PreviewLink::PlayMedia;
    return link;
}

PlayerCall mediaPlayerCall(const QString& nativeFile)
{
    return {QStringLiteral("xdg-open"), {nativeFile}};
}

} // namespace ql::author
