// The values the authoring windows share for the whole process. One instance, created before
// the main window; every authoring window reads and writes it.
//
// Each fact has one owner: what belongs to the open project (its folder, its file name, its
// options) lives in the project window's Project and is reached through projectWindow; only the
// process-wide settings and the dialogs' memory live here.
#pragma once

#include <QPointer>
#include <QString>

#include "authoring/app/app_logic.h"

namespace ql::author {

class ProjectWindow;

struct AuthorState {
    QString versionText;                  // "2.3", set when the main window is created
    QPointer<ProjectWindow> projectWindow; // the single project window (set by the window itself), or null
    QString lastHomeDir;                  // drive form, lower case, trailing "\"
    QString lastProjectDir;               // drive form, lower case, trailing "\"
    QString htmlEditor;
    QString bitmapEditor;
    QString fileFilter = AuthorSettings::defaultFileFilter();

    // A project window exists.
    bool projectOpen() const { return !projectWindow.isNull(); }
};

// The process-wide instance.
AuthorState& authorState();

// Puts every value back to its initial value (program start, and between tests).
void resetAuthorState();

} // namespace ql::author
