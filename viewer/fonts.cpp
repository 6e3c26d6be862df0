#include "viewer/fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStandardPaths>

#include "viewer/member_index.h"
#include "viewer/names.h"

namespace ql::viewer {

FontInstaller::FontInstaller(QString fontFolder, Registrar registrar)
    : folder_(std::move(fontFolder)), registrar_(std::move(registrar))
{
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/fonts");
    if (!registrar_)
        registrar_ = [](const QString& path) { return QFontDatabase::addApplicationFont(path) >= 0; };
}

QString FontInstaller::targetPath(const std::string& memberName) const
{
    const std::string bare = safeBareName(memberName);
    if (bare.empty()) return QString();
    return QDir(folder_).filePath(QString::fromStdString(bare));
}

FontInstaller::Result FontInstaller::install(MemberIndex& index, const std::string& memberName)
{
    const QString target = targetPath(memberName);
    if (target.isEmpty()) throw EFileError("Font member has no usable file name: " + memberName);
    if (QFileInfo::exists(target)) return Result::AlreadyPresent;
    if (!QDir().mkpath(folder_)) throw EFileError("Cannot create the font folder " + folder_.toStdString());
    const std::string written = index.expandToFolder(memberName, folder_.toStdString());
    return registrar_(QString::fromStdString(written)) ? Result::Installed : Result::RegistrationFailed;
}

} // namespace ql::viewer
