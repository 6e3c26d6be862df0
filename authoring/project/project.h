// One publication project: its options, its file tree and the project file it was read from or
// saved to. This is the state the project window edits and qlpub drives.
//
// Project file (".pub"): the option list as writeOptions writes it, ending with "[FILES]",
// then the tree lines; 8-bit text, every line followed by CR LF. Saving replaces the file
// atomically (temporary file in the same folder, then rename).
#pragma once

#include "authoring/project/file_tree.h"
#include "publication/options.h"

#include <QString>

namespace ql {

class ProjectPrompter;

class Project {
public:
    PublicationOptions options;
    FileTree tree;
    // Lower-case drive-form path of the project file, or "Untitled" for a project never saved.
    QString projectFileName;

    Project();

    // Starts a new project from a home page (drive form or native path): the publication folder
    // becomes the page's folder, the folder is scanned with the filter, the page becomes entry 1
    // and the project is "Untitled". Options take their defaults.
    void startFromHomePage(const QString& anyFormHomePage, const QString& fileFilter,
                           ProjectPrompter* prompter);

    // Rebuild (the Files page's rebuild command once the folder is known to exist): rescans the
    // publication folder and, when the old entry 1 was a page, makes it entry 1 again.
    void rebuild(const QString& fileFilter, ProjectPrompter* prompter);
    // Moves the project to the folder of another home page (drive form or native) without a
    // rescan of its own: the caller rebuilds afterwards.
    void relocate(const QString& anyFormHomePage);
    // True when the publication folder exists on this machine.
    bool publicationDirExists() const;

    // The "[HOME]" value for the current tree.
    QString homeValue() const { return tree.homeValue(options.publicationDir); }
    // The option list followed by the tree lines: the project file's lines.
    OptionLines projectLines() const;

    // Saves to `fileName` (drive form or native; resolved case-insensitively) and makes it the
    // project file name (lower-cased drive form). False with `error` set when writing failed;
    // the old file is then untouched.
    bool save(const QString& anyFormFileName, QString* error = nullptr);
    // Opens a project file. On a read error, or a file without a "[FILES]" line, returns false
    // with `error` set and leaves the project as it was. A colour that does not parse shows
    // message 196 through the prompter; the project opens with the values read so far.
    bool open(const QString& anyFormFileName, ProjectPrompter* prompter, QString* error = nullptr);
    // True when the project differs from its saved file (always for "Untitled"; also when the
    // file cannot be read). Lines are compared exactly, letter case included.
    bool isModified() const;
    bool isUntitled() const;
};

// Reads a whole file given in drive form or as a native path. False when it cannot be read.
bool readWholeFile(const QString& anyFormPath, QByteArray& bytes, QString* error = nullptr);

} // namespace ql
