// Installing the TrueType fonts a publication ships.
//
// A font member is expanded into the per-user font folder under its bare file name and
// registered for this process, so pages render with it at once. A font whose file already exists
// in that folder is left alone (it was installed earlier, and the system's font configuration
// already lists it). Fonts are never removed.
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace ql::viewer {

class MemberIndex;

class FontInstaller {
public:
    // Registers a font file for the running process; returns false on failure.
    using Registrar = std::function<bool(const QString& path)>;

    // fontFolder: native folder; empty means the per-user font folder (~/.local/share/fonts).
    // registrar: empty means QFontDatabase::addApplicationFont (needs a QGuiApplication).
    explicit FontInstaller(QString fontFolder = QString(), Registrar registrar = {});

    enum class Result { AlreadyPresent, Installed, RegistrationFailed };

    // Installs one member. Errors of the expansion (EArchiveError, also for a folder that cannot
    // be created) propagate; a failed registration is returned, with the written file kept.
    Result install(MemberIndex& index, const std::string& memberName);

    // The path the member's font file has (or would have) in the font folder; "" when the member
    // has no usable bare name.
    QString targetPath(const std::string& memberName) const;

    const QString& fontFolder() const { return folder_; }

    // The text reported for a failed registration.
    static QString registrationFailureText() { return QStringLiteral("Error AddFontResource"); }

private:
    QString folder_;
    Registrar registrar_;
};

} // namespace ql::viewer
