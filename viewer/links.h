// What a clicked link in a publication does. Pages are plain HTML, but a link can also be a
// command word, a picture to zoom, a sound, a video, a popup note, another publication, a help
// file, a program or any document the desktop can open. classifyLink decides which, without
// touching widgets; the main window then carries the result out.
#pragma once

#include <QString>
#include <functional>

namespace ql::viewer {

// The command words a link can carry (the whole link, any letter case).
enum class CommandWord { None, Close, Print, Open, FontLarger, FontSmaller, Find, FindAll, Back, About };

// Switches of the open publication that decide whether "print" and "open" are commands.
struct CommandSwitches {
    bool printButton = true; // "[PRINTBUT]"
    bool openButton = true;  // "[OPENBUT]"
};

// The command word `url` is, or CommandWord::None. "print" and "open" count only while their
// switch is on; otherwise they are ordinary links (and end up as documents).
CommandWord commandWord(const QString& url, const CommandSwitches& switches);

enum class LinkKind {
    WebAddress,   // "http..." or "mailto...": open through the desktop
    OtherScheme,  // any other "scheme:" link: only shown in the status bar
    Command,      // a command word
    ZoomPicture,  // a picture link aimed at a "_zoom" target: the zoom window
    Sound,        // ".WAV", ".MID"
    HelpFile,     // ".HLP": through the desktop
    Publication,  // ".HTZ": open that publication
    Program,      // ".EXE", or an executable file: run it, after asking the reader
    PopupNote,    // a link ending in ".POP": show its text in the popup note
    Video,        // ".AVI"
    Document,     // any other file: through the desktop
    Page,         // a page (".HTM", ".HTML"), a picture without "_zoom" or any link with "#":
                  // recorded in the history and followed by the rendering component
};

struct LinkAction {
    LinkKind kind = LinkKind::Page;
    CommandWord command = CommandWord::None;
    QString url;         // the link as written
    QString path;        // local links: the text before the first blank (or "?")
    QString parameters;  // local links: the text after it
    QString extension;   // local links: from the path's last ".", upper case, at most 5 characters
    QString noteText;    // PopupNote: the link without its ".POP"
    QString zoomSuffix;  // ZoomPicture: the three characters after "_zoom" ("100": natural size)
    // True for the kinds the window records in its history before the component follows them.
    bool recordsHistory() const { return kind == LinkKind::Page; }
};

// Tells whether a local path names an executable program file on this machine (used for links
// without the ".EXE" extension). May be empty: then only ".EXE" links are programs.
using ExecutableProbe = std::function<bool(const QString& path)>;

// Classifies a clicked link. `target` is the link's frame target, `url` the link as written.
// Local links look at no more than the first 255 characters when splitting path and parameters.
LinkAction classifyLink(const QString& target, const QString& url, const CommandSwitches& switches,
                        const ExecutableProbe& isExecutable = {});

// The status-bar text for a hovered link: the whole link, or only the text after its first "#"
// (a page followed by "#" and a description shows the description), except when the link
// contains "#*" or no "#" at all.
QString hoverStatusText(const QString& url);

} // namespace ql::viewer
