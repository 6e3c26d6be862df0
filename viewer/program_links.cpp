#include "viewer/program_links.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/qt_paths.h"
#include "viewer/names.h"

namespace ql::viewer {

namespace {

// The native form of a link path: drive-form paths are converted (another drive names nothing
// here), relative ones are taken inside baseFolder.
QString nativeLinkPath(const QString& linkPath, const QString& baseFolder)
{
    if (linkPath.isEmpty() || linkPath.contains(QChar(0))) return QString();
    const std::string path = linkPath.toStdString();
    QString native;
    if (platform::hasDriveFormMarks(path)) native = platform::nativePath(linkPath);
    else native = linkPath;
    if (native.isEmpty()) return QString();
    if (QDir::isRelativePath(native)) {
        if (baseFolder.isEmpty()) return QString();
        native = QDir(baseFolder).filePath(native);
    }
    return QDir::cleanPath(native);
}

} // namespace

QString resolveLinkedFile(const QString& linkPath, const QString& baseFolder)
{
    const QString native = nativeLinkPath(linkPath, baseFolder);
    if (native.isEmpty()) return QString();
    const QFileInfo info(native);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

bool isExecutableFile(const QString& linkPath, const QString& baseFolder)
{
    const QString file = resolveLinkedFile(linkPath, baseFolder);
    return !file.isEmpty() && QFileInfo(file).isExecutable();
}

std::optional<ProgramCall> resolveProgramLink(const QString& path, const QString& parameters, const QString& baseFolder)
{
    QString program = resolveLinkedFile(path, baseFolder);
    if (program.isEmpty()) {
        // Not there: the program of that bare name, if the search path has one.
        const QString bare = fileNamePart(path);
        if (bare.isEmpty() || bare.contains(QChar(0))) return std::nullopt;
        program = QStandardPaths::findExecutable(bare);
        if (program.isEmpty()) return std::nullopt;
    } else if (!QFileInfo(program).isExecutable()) {
        return std::nullopt;
    }
    return ProgramCall{program, QProcess::splitCommand(parameters)};
}

} // namespace ql::viewer
