// What the preview window does with a link: the plain rules behind its status line and its
// link handling. No widgets.
#pragma once

#include <QString>
#include <QStringList>

namespace ql::author {

// The status line while the mouse is over a link: "URL " + url, and " Target " + target when
// there is one; empty when the mouse left the link (empty url).
QString previewHoverText(const QString& target, const QString& url);

struct PreviewLink {
    enum Kind {
        External,     // an address with a scheme (not "file:"): shown in the status line only
        PlaySound,    // ".wav": played without waiting
        StartProgram, // ".exe": started with the parameters (after asking)
        PlayMedia,    // ".mid", ".avi": the desktop's player
        Follow,       // anything else: shown in the status line, the view follows it
    };
    Kind kind = Follow;
    QString name;       // the part before the first blank (or "?"), to be expanded by the view
    QString parameters; // the part after it
};
// Classifies a clicked link (only its first 255 characters take part).
PreviewLink classifyPreviewLink(const QString& url);

// The player command for a MIDI or AVI file: player, options, file, with the desktop's default
// player ("xdg-open", which takes no options).
struct PlayerCall {
    QString program;
    QStringList arguments;
};
PlayerCall mediaPlayerCall(const QString& nativeFile);

} // namespace ql::author
