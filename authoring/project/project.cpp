/*
 * Keeps a publication project's options, file tree and project-file name together, and moves them
 * to and from disk. A project starts either from a home page, which resets the options and scans
 * that page's folder, or from open, which reads the option lines up to "[FILES]" and gives the
 * rest to the tree. save and isModified both build the file's lines through projectLines, so what
 * is saved is exactly what is later compared. Paths come in drive form or native, and every file
 * access resolves them first.
 */
#include "authoring/project/project.h"

#include "strings/authoring_texts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/qt_paths.h"
#include "publication/text.h"
#include "authoring/project/prompter.h"

#include <QFile>

#include <cerrno>

namespace ql {

namespace {

// A home page in either form as a drive-form path (a drive-form one keeps its letters).
QString homePageDrivePath(const QString& anyFormHomePage) {
    return platform::isDriveForm(anyFormHomePage.toStdString()) ? anyFormHomePage
                                                                : platform::driveFormPath(anyFormHomePage);
}

} // namespace

bool readWholeFile(const QString& path, QByteArray& bytes, QString* error) {
    const QString native = platform::nativePath(path);
    QFile f(native);
    // An empty native path means the drive part could not be resolved, so no open is tried and the
    // error says "no such drive".
    if (native.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2")
                         .arg(path, native.isEmpty() ? QStringLiteral("no such drive") : f.errorString());
        return false;
    }
    bytes = f.readAll();
    // readAll signals no failure itself, so the device error is checked afterwards and a partial
    // read is refused rather than used.
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// A new project carries text 186 as its file name, and isUntitled recognises it by this exact
// value.
Project::Project() : projectFileName(authoringText(186)) {}

bool Project::isUntitled() const { return projectFileName == authoringText(186); }

void Project::startFromHomePage(const QString& anyFormHomePage, const QString& fileFilter,
                                ProjectPrompter* prompter) {
    const QString drive = homePageDrivePath(anyFormHomePage);
    // The options go back to their defaults before the folder is set, so nothing from the previous
    // project carries over.
    options = PublicationOptions{};
    options.publicationDir = folderPart(drive);
    tree.scan(options.publicationDir, fileFilter, prompter);
    tree.moveRootPageFirst(fileNamePart(drive));
    projectFileName = authoringText(186);
}

void Project::rebuild(const QString& fileFilter, ProjectPrompter* prompter) {
    // Entry 1's name is taken before the scan replaces the tree, and it is put first again only
    // when it names an HTML file.
    const QString home = tree.name(1);
    tree.scan(options.publicationDir, fileFilter, prompter);
    if (isHtmlFile(home)) tree.moveRootPageFirst(home);
}

void Project::relocate(const QString& anyFormHomePage) {
    options.publicationDir = folderPart(homePageDrivePath(anyFormHomePage));
}

bool Project::publicationDirExists() const {
    const QString native = platform::nativePath(options.publicationDir);
    return !native.isEmpty() && platform::folderExists(native.toStdString());
}

OptionLines Project::projectLines() const {
    OptionLines lines = writeOptions(options, homeValue());
    for (const QString& l : tree.lines()) lines.append(l.toUtf8());
    return lines;
}

bool Project::save(const QString& fileName, QString* error) {
    const QByteArray bytes = joinLines(projectLines());
    const QString native = platform::nativePath(fileName);
    if (native.isEmpty() ||
        !platform::writeFileAtomically(native.toStdString(), bytes.constData(),
                                       static_cast<std::size_t>(bytes.size()))) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2")
                         .arg(fileName, native.isEmpty()
                                            ? QStringLiteral("no such drive")
                                            : QString::fromStdString(platform::errorText(errno)));
        return false;
    }
    // The name changes only after a successful write, so a failed save leaves the project pointing
    // at its old file.
    projectFileName = platform::lowerDriveFormPath(fileName);
    return true;
}

bool Project::open(const QString& fileName, ProjectPrompter* prompter, QString* error) {
    QByteArray bytes;
    if (!readWholeFile(fileName, bytes, error)) return false;
    const OptionLines lines = splitTextLines(bytes);
    // The options are read into a copy and taken over only when a "[FILES]" line was found, so a
    // rejected file leaves the project unchanged.
    PublicationOptions read = options;
    const OptionsReadResult r = readOptions(lines, read);
    if (!r.hasFiles()) {
        if (error) *error = QStringLiteral("%1 is not a project file: it has no [FILES] line").arg(fileName);
        return false;
    }
    options = read;
    QStringList treeLines;
    // Every line from treeStart on belongs to the tree, whatever it contains.
    for (qsizetype i = r.treeStart; i < lines.size(); ++i) treeLines.append(QString::fromUtf8(lines[i]));
    tree.setLines(treeLines);
    tree.learnFolders(options.publicationDir);
    projectFileName = platform::lowerDriveFormPath(fileName);
    if (r.invalidValue && prompter)
        prompter->message(MessageKind::Information, 196, authoringText(196));
    return true;
}

bool Project::isModified() const {
    if (isUntitled()) return true;
    QByteArray bytes;
    if (!readWholeFile(projectFileName, bytes)) return true;
    // The saved file is split into lines and compared with freshly built ones, so any difference,
    // including letter case, counts as a change.
    return splitTextLines(bytes) != projectLines();
}

} // namespace ql
