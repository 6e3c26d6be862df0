#include "project.h"

#include "authoring_texts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "prompter.h"

#include <QFile>

#include <cerrno>

namespace ql {

QString nativePath(const QString& path) {
    const auto n = platform::resolve(path.toStdString());
    return n ? QString::fromStdString(*n) : QString();
}

QString driveFormPath(const QString& native) {
    return QString::fromStdString(platform::toDriveForm(native.toStdString(), true));
}

bool readWholeFile(const QString& path, QByteArray& bytes, QString* error) {
    const QString native = nativePath(path);
    QFile f(native);
    if (native.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2")
                         .arg(path, native.isEmpty() ? QStringLiteral("no such drive") : f.errorString());
        return false;
    }
    bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

Project::Project() : projectFileName(authoringText(186)) {}

bool Project::isUntitled() const { return projectFileName == authoringText(186); }

void Project::startFromHomePage(const QString& homePage, const QString& fileFilter,
                                ProjectPrompter* prompter) {
    QString drive = homePage;
    if (!platform::isDriveForm(drive.toStdString())) drive = driveFormPath(drive);
    options = PublicationOptions{};
    options.publicationDir = corrigepath(drive);
    tree.scan(options.publicationDir, fileFilter, prompter);
    tree.ajustaHome(fileNamePart(drive));
    projectFileName = authoringText(186);
}

void Project::rebuild(const QString& fileFilter, ProjectPrompter* prompter) {
    const QString home = tree.name(1);
    tree.scan(options.publicationDir, fileFilter, prompter);
    if (isHtmlFile(home)) tree.ajustaHome(home);
}

void Project::relocate(const QString& homePage) {
    QString drive = homePage;
    if (!platform::isDriveForm(drive.toStdString())) drive = driveFormPath(drive);
    options.publicationDir = corrigepath(drive);
}

bool Project::publicationDirExists() const {
    const QString native = nativePath(options.publicationDir);
    return !native.isEmpty() && platform::folderExists(native.toStdString());
}

OptionLines Project::projectLines() const {
    OptionLines lines = insertaOpciones(options, homeValue());
    for (const QString& l : tree.lines()) lines.append(l.toUtf8());
    return lines;
}

bool Project::grabar(const QString& fileName, QString* error) {
    const QByteArray bytes = joinLines(projectLines());
    const QString native = nativePath(fileName);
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
    projectFileName = platform::isDriveForm(fileName.toStdString()) ? asciiLower(fileName)
                                                                     : driveFormPath(native);
    return true;
}

bool Project::abrepub(const QString& fileName, ProjectPrompter* prompter, QString* error) {
    QByteArray bytes;
    if (!readWholeFile(fileName, bytes, error)) return false;
    OptionLines lines = splitTextLines(bytes);
    PublicationOptions read = options;
    const ExtractResult r = extraeOpciones(lines, read);
    if (!r.hasFiles) {
        if (error) *error = QStringLiteral("%1 is not a project file: it has no [FILES] line").arg(fileName);
        return false;
    }
    options = read;
    QStringList treeLines;
    for (const auto& l : lines) treeLines.append(QString::fromUtf8(l));
    tree.setLines(treeLines);
    projectFileName = platform::isDriveForm(fileName.toStdString())
                          ? asciiLower(fileName)
                          : driveFormPath(nativePath(fileName));
    if (r.colorError && prompter)
        prompter->message(MessageKind::Information, 196, authoringText(196));
    return true;
}

bool Project::hayCambios() const {
    if (isUntitled()) return true;
    QByteArray bytes;
    if (!readWholeFile(projectFileName, bytes)) return true;
    return splitTextLines(bytes) != projectLines();
}

} // namespace ql
