/*
 * Classifies a clicked link without touching widgets. classifyLink first sends any link with a
 * scheme to the desktop kinds. Otherwise it splits the local link into path, parameters and
 * extension, tests for a command word, and then chooses a kind from the extension. The fallbacks
 * are the executable probe, Document or Page. hoverStatusText derives status-bar text from the
 * part after the first "#".
 */
#include "viewer/links.h"

namespace ql::viewer {

namespace {

constexpr qsizetype kMaxConsidered = 255;

bool isInternetLink(const QString& url)
{
    // A colon at the second character is a drive letter ("c:\prog.exe"), not a scheme.
    const qsizetype colon = url.indexOf(u':');
    return colon >= 2 && !url.toUpper().contains(QLatin1String("FILE:"));
}

} // namespace

CommandWord commandWord(const QString& url, const CommandSwitches& switches)
{
    const QString word = url.toLower();
    if (word == QLatin1String("close")) return CommandWord::Close;
    if (word == QLatin1String("print")) return switches.printButton ? CommandWord::Print : CommandWord::None;
    if (word == QLatin1String("open")) return switches.openButton ? CommandWord::Open : CommandWord::None;
    if (word == QLatin1String("fontp")) return CommandWord::FontLarger;
    if (word == QLatin1String("fontm")) return CommandWord::FontSmaller;
    if (word == QLatin1String("find")) return CommandWord::Find;
    if (word == QLatin1String("findall")) return CommandWord::FindAll;
    if (word == QLatin1String("back")) return CommandWord::Back;
    if (word == QLatin1String("about")) return CommandWord::About;
    return CommandWord::None;
}

LinkAction classifyLink(const QString& target, const QString& url, const CommandSwitches& switches,
                        const ExecutableProbe& isExecutable)
{
    LinkAction a;
    a.url = url;
    if (isInternetLink(url)) {
        const QString trimmed = url.trimmed().toLower();
        // The "http" prefix also covers "https"; leading blanks are ignored.
        a.kind = trimmed.left(4) == QLatin1String("http") || trimmed.left(6) == QLatin1String("mailto")
                     ? LinkKind::WebAddress
                     : LinkKind::OtherScheme;
        return a;
    }

    // Path and parameters: split at the first blank, or else at the first "?".
    const QString considered = url.left(kMaxConsidered);
    // A blank wins over an earlier "?". For example, "a?b c" splits at the blank into path "a?b"
    // and parameters "c".
    qsizetype split = considered.indexOf(u' ');
    if (split < 0) split = considered.indexOf(u'?');
    if (split < 0) a.path = considered;
    else {
        a.path = considered.left(split);
        a.parameters = considered.mid(split + 1);
    }
    const qsizetype dot = a.path.lastIndexOf(u'.');
    // "pics/a.jpeg x" gives ".JPEG". The cut to five characters makes ".html" and ".htmlx" both
    // ".HTML".
    if (dot >= 0) a.extension = a.path.mid(dot).toUpper().left(5);

    // The command is matched against the whole link, not the path, so "close x" is not Close.
    a.command = commandWord(url, switches);
    if (a.command != CommandWord::None) {
        a.kind = LinkKind::Command;
        return a;
    }

    const QString& ext = a.extension;
    auto is = [&ext](const char* e) { return ext == QLatin1String(e); };
    if (is(".GIF") || is(".JPG") || is(".JPEG") || is(".PNG") || is(".BMP")) {
        // The target prefix is matched ignoring case. "_ZOOM100" gives zoomSuffix "100".
        if (target.toLower().left(5) == QLatin1String("_zoom")) {
            a.kind = LinkKind::ZoomPicture;
            a.zoomSuffix = target.mid(5, 3);
        } else {
            a.kind = LinkKind::Page;
        }
        return a;
    }
    if (is(".WAV") || is(".MID")) a.kind = LinkKind::Sound;
    else if (is(".HLP")) a.kind = LinkKind::HelpFile;
    else if (is(".HTZ")) a.kind = LinkKind::Publication;
    else if (is(".EXE")) a.kind = LinkKind::Program;
    else if (url.right(4).toUpper() == QLatin1String(".POP")) {
        a.kind = LinkKind::PopupNote;
        a.noteText = url.left(url.size() - 4);
    } else if (is(".AVI")) a.kind = LinkKind::Video;
    else if (ext.left(4) != QLatin1String(".HTM") && !url.contains(u'#')) {
        // Any other file: a program when it is one on this machine, else a document.
        a.kind = isExecutable && !a.path.isEmpty() && isExecutable(a.path) ? LinkKind::Program : LinkKind::Document;
    } else {
        a.kind = LinkKind::Page;
    }
    return a;
}

QString hoverStatusText(const QString& url)
{
    const qsizetype hash = url.indexOf(u'#');
    // "page.htm#Intro" shows "Intro", while "page.htm#*Intro" and links without "#" show the whole
    // link.
    if (hash < 0 || url.contains(QLatin1String("#*"))) return url;
    return url.mid(hash + 1);
}

} // namespace ql::viewer
