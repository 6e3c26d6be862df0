// The installation program's work: installs a setup set (single, or a multi-disk set from its
// disk 1) for the current user.
//
// Layout under the data folder D ($XDG_DATA_HOME, or ~/.local/share; `setup --target DIR` makes
// it DIR): the viewer and the publications go into D/quillon-html/NAME/ (NAME from the set's
// install path, else its title), one desktop entry per publication into D/applications/.
// Nothing is written anywhere else.
//
// Everything is first assembled and checked in a hidden folder beside the final one: pieces are
// joined by the sizes in "Book.ini", each publication must list and expand completely (so a
// damaged, missing, truncated or reordered piece is found), the viewer is expanded. Only then is
// the folder renamed into place and the desktop entries written; any failure removes what was
// made and names the piece or file that failed.
#pragma once

#include <QString>
#include <QStringList>

namespace ql::installer {

// How the installer talks to the person at the terminal.
class Console {
public:
    virtual ~Console() = default;
    virtual void say(const QString& text) = 0;
    // A yes/no question; false for no.
    virtual bool confirm(const QString& question) = 0;
    // Asks for a folder; an empty answer means stop.
    virtual QString askFolder(const QString& prompt) = 0;
};

struct InstallRequest {
    QString setFolder;       // the single set, or the folder of disk 1
    QString dataHome;        // D above
    bool assumeYes = false;  // ask nothing: replace an earlier installation, never ask for disks
};

struct InstallResult {
    bool ok = false;
    bool declined = false;        // the person answered no; nothing was written
    QString error;                // what failed, naming the piece or file
    QString installFolder;        // D/quillon-html/NAME
    QStringList publications;     // installed publication paths
    QStringList desktopEntries;   // written desktop entry paths
    QStringList missingLibraries; // system libraries the installed viewer lacks
};

InstallResult install(const InstallRequest& request, Console& console);

// The data folder for a user: $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
QString defaultDataHome();

// One argument of a desktop entry's Exec line: quoted, with the characters that quoting and the
// entry's own string escapes reserve escaped, and "%" doubled.
QString execArgument(const QString& argument);

// A folder or file name made from free text: letters, digits, blank, ".", "-" and "_" kept,
// everything else "_", leading dots dropped; `fallback` when nothing is left.
QString safeName(const QString& text, const QString& fallback);

// System libraries that `ldd` reports as not found for the program (empty when ldd is missing).
QStringList missingLibraries(const QString& program);

} // namespace ql::installer
