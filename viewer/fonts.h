// Installing the TrueType fonts a publication ships.
//
// A font member is expanded into memory and registered for this process from there, so pages
// render with it at once. Only real fonts (a TrueType, OpenType or collection signature, and a
// registration that succeeds) of at most kMaxFontBytes, and at most kMaxFontBytesPerPublication
// for all the fonts of one publication, are taken; such a font is also written under its bare
// file name into the per-user font folder, so other programs find it too. A font whose file
// already exists in that folder is left alone (it was installed earlier, and the system's font
// configuration already lists it). A font that is refused leaves no file behind. Fonts are never
// removed.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace ql::viewer {

class MemberIndex;

inline constexpr std::int64_t kMaxFontBytes = 20LL * 1024 * 1024;
inline constexpr std::int64_t kMaxFontBytesPerPublication = 100LL * 1024 * 1024;

class FontInstaller {
public:
    // Registers font bytes for the running process; returns false when they are no usable font.
    using Registrar = std::function<bool(const QByteArray& fontBytes)>;

    // fontFolder: native folder; empty means the per-user font folder (~/.local/share/fonts).
    // registrar: empty means QFontDatabase::addApplicationFontFromData (needs a QGuiApplication).
    explicit FontInstaller(QString fontFolder = QString(), Registrar registrar = {});

    enum class Result {
        AlreadyPresent,     // its file is in the font folder already: nothing done
        Installed,          // registered, and written into the font folder
        TooLarge,           // past kMaxFontBytes, or past the publication's allowance: skipped
        NotAFont,           // no font signature: skipped
        RegistrationFailed, // the registration refused it: nothing written
    };

    // Starts the allowance of a new publication (kMaxFontBytesPerPublication).
    void startPublication() { publicationBytes_ = 0; }

    // Installs one member. Errors of the expansion (ArchiveError, also for a folder that cannot
    // be created or a file that cannot be written) propagate.
    Result install(MemberIndex& index, const std::string& memberName);

    // The path the member's font file has (or would have) in the font folder; "" when the member
    // has no usable bare name.
    QString targetPath(const std::string& memberName) const;

    const QString& fontFolder() const { return folder_; }

    // True when the bytes start with a TrueType ("\0\1\0\0", "true"), OpenType ("OTTO") or
    // collection ("ttcf") signature.
    static bool hasFontSignature(const QByteArray& bytes);

    // The text reported for a font that could not be installed.
    static QString registrationFailureText() { return QStringLiteral("Error AddFontResource"); }

private:
    QString folder_;
    Registrar registrar_;
    std::int64_t publicationBytes_ = 0;
};

} // namespace ql::viewer
