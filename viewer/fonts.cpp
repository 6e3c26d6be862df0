/*
 * Installs a publication's font members in a fixed order. Each member is checked against the size
 * allowance using the archive listing, expanded into memory, checked for a font signature,
 * registered with the process, and only then written atomically into the font folder.
 * startPublication resets the running byte count, so all install calls for one publication share
 * one allowance.
 */
#include "viewer/fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStandardPaths>

#include "archive/errors.h"
#include "archive/stream.h"
#include "platform/files.h"
#include "viewer/member_index.h"
#include "viewer/names.h"

#include <algorithm>
#include <cerrno>

namespace ql::viewer {

FontInstaller::FontInstaller(QString fontFolder, Registrar registrar)
    : folder_(std::move(fontFolder)), registrar_(std::move(registrar))
{
    // An empty folder falls back to Qt's generic data location plus "/fonts".
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/fonts");
    if (!registrar_)
        registrar_ = [](const QByteArray& bytes) { return QFontDatabase::addApplicationFontFromData(bytes) >= 0; };
}

QString FontInstaller::targetPath(const std::string& memberName) const
{
    const std::string bare = safeBareName(memberName);
    // With no usable bare name the path is empty, and install throws FileError for it.
    if (bare.empty()) return QString();
    return QDir(folder_).filePath(QString::fromStdString(bare));
}

bool FontInstaller::hasFontSignature(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(4);
    // Only the first four bytes are compared; fewer than four bytes never match.
    return head == QByteArray("\0\1\0\0", 4) || head == "true" || head == "OTTO" || head == "ttcf";
}

FontInstaller::Result FontInstaller::install(MemberIndex& index, const std::string& memberName)
{
    const QString target = targetPath(memberName);
    if (target.isEmpty()) throw FileError("Font member has no usable file name: " + memberName);
    // An existing file returns before the allowance is charged, so fonts installed earlier cost
    // nothing.
    if (QFileInfo::exists(target)) return Result::AlreadyPresent;

    // Sizes are checked on the listing, before anything is expanded: the larger of the original
    // and the stored size bounds what the expansion can produce.
    const MemberInfo* info = index.info(memberName);
    if (!info) throw ArchiveError("No member named " + memberName);
    const std::int64_t size = std::max<std::int64_t>(info->originalSize, info->storedSize);
    // A single font may reach 20 MiB and a publication 100 MiB in all. For example, five 20 MiB
    // fonts fill the allowance, and a sixth returns TooLarge.
    if (size > kMaxFontBytes || publicationBytes_ + size > kMaxFontBytesPerPublication) return Result::TooLarge;
    // Charged before expansion, so a member later refused as NotAFont or RegistrationFailed still
    // uses up its share.
    publicationBytes_ += size;
    MemoryStream expanded;
    index.expand(memberName, expanded);
    const auto& b = expanded.bytes();
    const QByteArray bytes(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    if (!hasFontSignature(bytes)) return Result::NotAFont;
    if (!registrar_(bytes)) return Result::RegistrationFailed;

    // The folder is created only after registration succeeded, so a refused font leaves nothing on
    // disk.
    if (!QDir().mkpath(folder_)) throw FileError("Cannot create the font folder " + folder_.toStdString());
    const std::string native = QFile::encodeName(target).toStdString();
    if (!platform::writeFileAtomically(native, bytes.constData(), static_cast<std::size_t>(bytes.size())))
        throw FileError("Cannot write " + native + ": " + platform::errorText(errno));
    return Result::Installed;
}

} // namespace ql::viewer
