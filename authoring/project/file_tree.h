// The publication file tree: the files of the publication folder that the file filter admits,
// as text lines ("depth TABs + lower-case name"), entry 1 being the home page.
//
// Paths are drive form ("z:\home\ann\guide\index.htm"), lower case, folders with a trailing
// backslash; the disk is reached through the platform layer's case-insensitive resolution.
#pragma once

#include <QString>
#include <QSet>
#include <QStringList>

namespace ql {

class ProjectPrompter;

// Default file filter of the settings file.
inline const char* const kDefaultFileFilter =
    "*.htm;*.html;*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.mid;*.wav;*.ttf";

// True when the file's extension (from its last dot, dot included, lower-cased) occurs anywhere
// inside the filter text. A name without a dot is never admitted.
bool admittedByFilter(const QString& fileName, const QString& filter);

// The folder part of a path (up to and including the last '\' or ':'), lower-cased, with a
// trailing backslash ensured.
QString folderPart(const QString& path);
// The part after the last '\' or ':'.
QString fileNamePart(const QString& path);

// Preview class of a file: 0 page (.htm/.html any case), 1 image (.bmp .jpg .gif .png),
// 2 text (.txt), 9 anything else (".jpeg" too).
int previewKind(const QString& path);
// True for ".htm" / ".html" in any letter case.
bool isHtmlFile(const QString& path);

class FileTree {
public:
    FileTree() = default;
    explicit FileTree(QStringList lines) : lines_(std::move(lines)) {}

    const QStringList& lines() const { return lines_; }
    void setLines(QStringList lines) {
        lines_ = std::move(lines);
        dottedFolders_.clear();
        filter_.clear();
    }
    int entryCount() const { return static_cast<int>(lines_.size()); }

    // Rescans `publicationDir` with the filter and replaces the tree (listaDirectorio): a
    // folder's own files first, then its subfolders (hidden ones skipped), in the order the file
    // system lists them. Reports big AVI files (ids 14/15) and duplicate file names (194/195)
    // through the prompter when one is given. A folder that cannot be listed gives no entries;
    // such folders, and files and folders whose names a tree line cannot hold (a tab, a line
    // break, a backslash, bytes that are not UTF-8), are named in one warning.
    void scan(const QString& publicationDir, const QString& fileFilter, ProjectPrompter* prompter);
    // The filter of the last scan; empty for a tree read from a project file.
    const QString& fileFilter() const { return filter_; }
    // For a tree read from a project file: learns which entries are folders on disk although
    // their names hold a dot (scan learns it as it goes).
    void learnFolders(const QString& publicationDir);

    // Entry helpers; entries are numbered from 1. Out-of-range entries are treated as absent.
    QString name(int entry) const;  // line without its TABs
    int depth(int entry) const;     // number of leading TABs
    // A file: the name holds a "." and the entry is no folder (it has no entries below it and
    // was not found to be a folder on disk, e.g. "search.d").
    bool isFile(int entry) const;
    bool hasChildren(int entry) const;

    // Full lower-case drive-form path of a file entry; empty for entry 0, folders and
    // out-of-range entries.
    QString entryPath(int entry, const QString& publicationDir) const;
    // Number of entries without child entries (files plus empty folders).
    int leafCount() const;
    // Makes the root page called `name` entry 1 (swapping it with entry 1); no change when it is
    // already first or not among the root files.
    void moveRootPageFirst(const QString& name);
    // The "[HOME]" value: entry 1's path without drive letter and colon; empty for a folder.
    QString homeValue(const QString& publicationDir) const;

    // Use the selected entry as home page (HomeBtnClick). Returns false after message 22 (not
    // an HTML file) or 19 (not directly in the publication folder); swaps it with entry 1 on
    // success.
    bool makeHome(int entry, const QString& publicationDir, ProjectPrompter* prompter);
    // Removes the entry and every entry below it (DelBtn). Nothing on disk changes.
    void dropEntry(int entry);

private:
    // The path of an entry below the publication folder ("sub\\page.htm"), lower case.
    QString relativePath(int entry) const;

    QStringList lines_;
    QSet<QString> dottedFolders_; // relative paths of folders whose names hold a "."
    QString filter_;
};

// The path relative to the publication folder; empty (after message 18 when a prompter is given)
// when it lies outside.
QString relativeToPublicationDir(const QString& path, const QString& publicationDir, ProjectPrompter* prompter);
// True when an item equals the text exactly.
bool listContains(const QStringList& list, const QString& text);
// Adds chosen pages (drive-form paths) to the exclusion list: a path outside the publication
// folder gives message 18 and ends; one already listed gives message 14 + path + 173 and is
// skipped. The paths are lower-cased first.
void addExclusions(const QStringList& chosen, QStringList& exclusions,
                   const QString& publicationDir, ProjectPrompter* prompter);

} // namespace ql
