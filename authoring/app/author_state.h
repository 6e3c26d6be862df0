// The values the authoring windows share for the whole process. One instance, created before
// the main window; every authoring window reads and writes it.
#pragma once

#include <QPointer>
#include <QString>

#include "authoring/app/app_logic.h"

namespace ql::author {

class ProjectWindow;

struct AuthorState {
    QString VersionText;                     // "2.3", set when the main window is created
    QPointer<ProjectWindow> PublicationWindow; // the single project window, or null
    bool PublicationOpen = false;            // a project window exists
    QString PublicationDir;                  // drive form, lower case, trailing "\"
    QString ProjectFileName;                 // drive form, lower case, or "Untitled"
    QString LastHomeDir;                     // drive form, lower case, trailing "\"
    QString LastProjectDir;                  // drive form, lower case, trailing "\"
    QString HtmlEditor;
    QString BitmapEditor;
    QString FileFilter = AuthorSettings::defaultFileFilter();
};

// The process-wide instance.
AuthorState& authorState();

// Puts every value back to its initial value (program start, and between tests).
void resetAuthorState();

} // namespace ql::author
