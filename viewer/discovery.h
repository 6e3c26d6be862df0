// Which publication the viewer opens at start-up.
#pragma once

#include <QString>
#include <QStringList>

namespace ql::viewer {

// The only ".htz" file in folder (native path), matched ignoring letter case, or "" when there
// is none or more than one. Folders named like a publication do not count.
QString singlePublicationIn(const QString& folder);

// What start-up decided: the open dialog's initial folder and file name.
struct StartupChoice {
    QString initialFolder; // folder the open dialog starts in
    QString fileName;      // publication to open; "" or a missing file means: show the dialog
};

// args are the command-line arguments without the program name. With none, the single
// publication beside the executable is chosen; with one or more, the first argument names the
// publication, and with exactly two (archive path and marker) the dialog starts in its folder.
StartupChoice decideStartup(const QStringList& args, const QString& exeFolder);

// Whether the deferred open can open choice.fileName directly (its file-name part is not empty
// and it exists as a file) instead of showing the open dialog.
bool canOpenDirectly(const QString& fileName);

} // namespace ql::viewer
