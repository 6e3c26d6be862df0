/*
 * Builds and edits the publication's file list, a list of lines where the leading tabs give an
 * entry's depth and the rest is its lower-cased name. scan walks the publication folder on disk,
 * writing each folder's files before its subfolders. It reports entries it left out, and names
 * that collide, through the prompter. Entries are numbered from 1 and every query works from the
 * lines alone: relativePath rebuilds a path from the shallower lines above, and isFile tells files
 * from folders using the dotted-folder set that scan or learnFolders fills. makeHome,
 * moveRootPageFirst and dropEntry edit the lines in place.
 */
#include "authoring/project/file_tree.h"

#include "strings/authoring_texts.h"
#include "publication/text.h"
#include "platform/paths.h"
#include "authoring/project/prompter.h"

#include <QFile>

#include <algorithm>
#include <set>
#include <vector>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace ql {

namespace {

// Index of the last backslash or colon, or -1 when there is neither, so adding 1 always gives the
// start of the file-name part.
qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
}

int leadingTabs(const QString& line) {
    int k = 0;
    while (k < line.size() && line[k] == u'\t') ++k;
    return k;
}

// Takes the last dot of the whole string, dot included, so callers pass a bare file name;
// "Page.Htm" gives ".Htm", and "readme" gives an empty string.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

struct DirEntry {
    std::string name;
    bool isDir = false;
    // Filled by stat, which follows links; the walk uses it for the size, the type and the device
    // and inode pair.
    struct stat st {};
};

// Lists a folder in the order the file system returns it; follows symbolic links for the type.
// Entries a tree line cannot hold go to `leftOut` (name and reason), so the scan can name them:
// a TAB, CR or LF would change the depth or split the line, a backslash would read as a folder
// separator, and bytes that are not UTF-8 would not come back as the same name. False when the
// folder cannot be listed.
bool listFolder(const std::string& folder, std::vector<DirEntry>& out,
                std::vector<std::pair<std::string, const char*>>& leftOut) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        DirEntry de;
        de.name = e->d_name;
        if (de.name == "." || de.name == "..") continue;
        const std::string full = folder + "/" + de.name;
        if (::stat(full.c_str(), &de.st) != 0) continue; // dangling link or vanished entry
        de.isDir = S_ISDIR(de.st.st_mode);
        if (!de.isDir && !S_ISREG(de.st.st_mode)) continue;
        const QByteArray bytes = QByteArray::fromStdString(de.name);
        if (de.name.find_first_of("\t\r\n") != std::string::npos) {
            leftOut.emplace_back(full, "its name holds a tab or a line break");
            continue;
        }
        if (de.name.find('\\') != std::string::npos) {
            leftOut.emplace_back(full, "its name holds a backslash");
            continue;
        }
        // A name is kept only when decoding and re-encoding it gives back the same bytes.
        if (QFile::encodeName(QFile::decodeName(bytes)) != bytes) {
            leftOut.emplace_back(full, "its name is not UTF-8");
            continue;
        }
        out.push_back(std::move(de));
    }
    ::closedir(d);
    return true;
}

struct Walker {
    QString filter;
    ProjectPrompter* prompter;
    QStringList lines;
    QStringList recordedNames; // bare names, letter case as on disk
    // Device and inode of every folder already walked, the root included, so a link back up the
    // tree cannot loop.
    std::set<std::pair<dev_t, ino_t>> visited;
    qsizetype rootLength = 0;  // of the publication folder's drive-form path
    // Paths relative to the publication folder of folders whose names hold a dot; isFile needs
    // them, because a dot alone would mark them as files.
    QSet<QString> dottedFolders;
    std::vector<std::pair<std::string, const char*>> leftOut;

    void walk(const std::string& nativeFolder, const QString& driveFolder, int depth) {
        std::vector<DirEntry> entries;
        if (!listFolder(nativeFolder, entries, leftOut)) {
            leftOut.emplace_back(nativeFolder, "the folder cannot be read");
            return;
        }
        // Files come first and subfolders second, each in the order listFolder returned them, so
        // the tree's order depends on the file system.
        for (const auto& e : entries) {
            if (e.isDir) continue;
            const QString name = QFile::decodeName(QByteArray::fromStdString(e.name));
            if (!admittedByFilter(name, filter)) continue;
            const QString lower = asciiLower(name);
            // A large AVI file only triggers message 14; it is still recorded.
            if (e.st.st_size > 999999 && extensionOf(lower) == u".avi" && prompter)
                prompter->message(MessageKind::Information, 14,
                                  authoringText(14) + driveFolder + lower + authoringText(15));
            recordedNames.append(name);
            // For example, "Img.GIF" found at depth 2 becomes the line "\t\timg.gif".
            lines.append(QString(depth, u'\t') + lower);
        }
        for (const auto& e : entries) {
            // The type check must come first: non-folders are skipped here because the first loop
            // already handled them.
            if (!e.isDir || e.name.front() == '.') continue; // hidden folders stay out
            // A folder reached twice (a link back up the tree) is walked once.
            if (!visited.insert({e.st.st_dev, e.st.st_ino}).second) continue;
            const QString lower = asciiLower(QFile::decodeName(QByteArray::fromStdString(e.name)));
            lines.append(QString(depth, u'\t') + lower);
            if (lower.contains(u'.')) dottedFolders.insert(driveFolder.mid(rootLength) + lower);
            walk(nativeFolder + "/" + e.name, driveFolder + lower + u'\\', depth + 1);
        }
    }
};

} // namespace

bool admittedByFilter(const QString& fileName, const QString& filter) {
    const QString ext = extensionOf(fileName);
    return !ext.isEmpty() && filter.contains(ext.toLower());
}

QString folderPart(const QString& path) {
    QString folder = asciiLower(path.left(lastSeparator(path) + 1));
    if (!folder.endsWith(u'\\')) folder += u'\\';
    return folder;
}

QString fileNamePart(const QString& path) { return path.mid(lastSeparator(path) + 1); }

bool isHtmlFile(const QString& path) {
    const QString ext = extensionOf(fileNamePart(path)).toLower();
    return ext == u".htm" || ext == u".html";
}

int previewKind(const QString& path) {
    if (isHtmlFile(path)) return 0;
    const QString ext = extensionOf(fileNamePart(path)).toLower().left(4);
    if (ext == u".bmp" || ext == u".jpg" || ext == u".gif" || ext == u".png") return 1;
    if (ext == u".txt") return 2;
    return 9;
}

void FileTree::scan(const QString& publicationDir, const QString& fileFilter,
                    ProjectPrompter* prompter) {
    // Fields in declaration order: filter, prompter, then the defaults; rootLength is set just
    // below.
    Walker w{fileFilter, prompter, {}, {}, {}, 0, {}, {}};
    const QString rootDrive = asciiLower(publicationDir);
    w.rootLength = rootDrive.size();
    const auto native = platform::resolve(publicationDir.toStdString());
    if (native) {
        std::string root = *native;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        struct stat st {};
        if (::stat(root.c_str(), &st) == 0) w.visited.insert({st.st_dev, st.st_ino});
        // When the folder cannot be resolved nothing is walked, and the list becomes empty.
        w.walk(root, rootDrive, 0);
    }
    lines_ = std::move(w.lines);
    dottedFolders_ = std::move(w.dottedFolders);
    filter_ = fileFilter;

    if (prompter && !w.leftOut.empty()) {
        QString text = QStringLiteral("Left out of the file list:");
        for (const auto& [path, reason] : w.leftOut)
            text += QStringLiteral("\r\n") + QFile::decodeName(QByteArray::fromStdString(path)) +
                    QStringLiteral(" (") + QString::fromLatin1(reason) + u')';
        prompter->message(MessageKind::Warning, 0, text);
    }

    // Duplicate file names: the viewer finds members by their lower-cased file name alone, so
    // names that differ only in letter case collide as well.
    if (!prompter) return;
    // A case-insensitive stable sort puts colliding names next to each other. Each group is asked
    // about once, and a "No" ends the check; "A.htm", "a.HTM" and "a.htm" give a single question.
    QStringList names = std::move(w.recordedNames);
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QString lastReported;
    bool reported = false;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        if (names[i].compare(names[i + 1], Qt::CaseInsensitive) != 0) continue;
        // Skips the rest of a group that was already reported.
        if (reported && names[i].compare(lastReported, Qt::CaseInsensitive) == 0) continue;
        const bool more = prompter->ask(MessageKind::Error, 194,
                                        authoringText(194) + names[i] + authoringText(195));
        if (!more) break;
        lastReported = names[i];
        reported = true;
    }
}

QString FileTree::name(int entry) const {
    if (entry < 1 || entry > entryCount()) return {};
    const QString& l = lines_[entry - 1];
    return l.mid(leadingTabs(l));
}

int FileTree::depth(int entry) const {
    if (entry < 1 || entry > entryCount()) return 0;
    return leadingTabs(lines_[entry - 1]);
}

bool FileTree::isFile(int entry) const {
    // A file is an entry whose name holds a dot, that has no children, and whose relative path is
    // not a known dotted folder.
    return name(entry).contains(u'.') && !hasChildren(entry) && !dottedFolders_.contains(relativePath(entry));
}

QString FileTree::relativePath(int entry) const {
    if (entry < 1 || entry > entryCount()) return {};
    const QString& line = lines_[entry - 1];
    int k = leadingTabs(line);
    QString folders;
    // Scans backwards, and each earlier line shallower than the last one found is the next
    // ancestor. Given the lines "img", "\tsub" and "\t\tx.gif", entry 3 gives "img\\sub\\x.gif".
    for (int i = entry - 2; i >= 0 && k > 0; --i) {
        const int d = leadingTabs(lines_[i]);
        if (d >= k) continue;
        folders.prepend(lines_[i].mid(d) + u'\\');
        k = d;
    }
    return asciiLower(folders + line.mid(leadingTabs(line)));
}

void FileTree::learnFolders(const QString& publicationDir) {
    for (int e = 1; e <= entryCount(); ++e) {
        // Takes the entries that would pass as files by name and asks the disk whether they are
        // really folders; an empty dotted folder looks like a file in the list.
        if (!name(e).contains(u'.') || hasChildren(e)) continue;
        const auto native = platform::resolve((asciiLower(publicationDir) + relativePath(e)).toStdString());
        struct stat st {};
        if (native && ::stat(native->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            dottedFolders_.insert(relativePath(e));
    }
}

bool FileTree::hasChildren(int entry) const {
    // Children directly follow their parent at a greater depth, so the last entry never has
    // children.
    return entry >= 1 && entry < entryCount() && depth(entry + 1) > depth(entry);
}

QString FileTree::entryPath(int entry, const QString& publicationDir) const {
    if (entry < 1 || entry > entryCount() || !isFile(entry)) return {};
    return asciiLower(publicationDir + relativePath(entry));
}

// Counts every entry without children, and empty folders count too, so the total can exceed the
// number of files compiled.
int FileTree::leafCount() const {
    int n = 0;
    for (int e = 1; e <= entryCount(); ++e)
        if (!hasChildren(e)) ++n;
    return n;
}

void FileTree::moveRootPageFirst(const QString& homeName) {
    const QString n = asciiLower(homeName);
    // Searches only the top-level lines before the first indented one; when the name is not among
    // them the list is left unchanged.
    if (lines_.isEmpty() || lines_[0] == n) return;
    for (qsizetype i = 1; i < lines_.size(); ++i) {
        if (lines_[i].startsWith(u'\t')) break;
        if (lines_[i] == n) {
            std::swap(lines_[0], lines_[i]);
            return;
        }
    }
}

QString FileTree::homeValue(const QString& publicationDir) const {
    // mid(2) drops the drive letter and colon; the result is empty when entry 1 is not a file.
    return entryPath(1, publicationDir).mid(2);
}

bool FileTree::makeHome(int entry, const QString& publicationDir, ProjectPrompter* prompter) {
    if (entry < 1 || entry > entryCount()) return false;
    const QString path = entryPath(entry, publicationDir);
    if (path.isEmpty() || !isHtmlFile(path)) {
        if (prompter) prompter->message(MessageKind::Information, 22, authoringText(22));
        return false;
    }
    if (depth(entry) != 0) {
        if (prompter) prompter->message(MessageKind::Information, 19, authoringText(19));
        return false;
    }
    std::swap(lines_[0], lines_[entry - 1]);
    return true;
}

void FileTree::dropEntry(int entry) {
    if (entry < 1 || entry > entryCount()) return;
    const int d = depth(entry);
    // end starts at the 0-based index of the next line and moves past every deeper line, so a
    // folder is dropped together with its contents.
    qsizetype end = entry; // index after the entry's line
    while (end < lines_.size() && leadingTabs(lines_[end]) > d) ++end;
    lines_.remove(entry - 1, end - (entry - 1));
}

QString relativeToPublicationDir(const QString& path, const QString& publicationDir, ProjectPrompter* prompter) {
    // The prefix is compared ignoring case, and the remainder keeps the letter case of path.
    if (!publicationDir.isEmpty() && path.startsWith(publicationDir, Qt::CaseInsensitive))
        return path.mid(publicationDir.size());
    if (prompter) prompter->message(MessageKind::Error, 18, authoringText(18));
    return {};
}

bool listContains(const QStringList& list, const QString& text) { return list.contains(text); }

void addExclusions(const QStringList& chosen, QStringList& exclusions,
                   const QString& publicationDir, ProjectPrompter* prompter) {
    for (const QString& c : chosen) {
        const QString rel = asciiLower(relativeToPublicationDir(asciiLower(c), publicationDir, prompter));
        // A path outside the folder (message 18 already shown) ends the whole loop; paths before
        // it stay added.
        if (rel.isEmpty()) return;
        // A path already excluded is reported with messages 14 and 173 and skipped.
        if (listContains(exclusions, rel)) {
            if (prompter)
                prompter->message(MessageKind::Error, 14,
                                  authoringText(14) + rel + authoringText(173));
            continue;
        }
        exclusions.append(rel);
    }
}

} // namespace ql
