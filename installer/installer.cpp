/*
 * Installs a setup set for the current user by assembling and checking everything in a hidden
 * staging folder under D/quillon-html, renaming it into place, then writing one desktop entry per
 * publication. install reads either "Book.ini", whose publications PieceReader joins from numbered
 * disk pieces, or else the folder's .htz files. Each joined or copied file passes checkPublication
 * and is renamed into the stage by stageName, and stageViewer puts the viewer beside them. Every
 * error inside travels as a Failure exception to install's single catch, which stores its text and
 * deletes the staging folder. After the rename, a rollBack lambda removes the new installation and
 * moves any replaced one back.
 */
#include "installer/installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "archive/archive.h"
#include "archive/format.h"
#include "archive/stream.h"
#include "authoring/project/compiler.h"
#include "publication/lock_key.h"
#include "publication/options.h"
#include "publication/scrambling.h"
#include "publication/text.h"
#include "authoring/setup/setup_builder.h"
#include "authoring/setup/setup_set.h"

namespace ql::installer {

namespace {

using ql::setup::kBlockSize;

// Carries a message that names the failing file or piece; helpers rethrow it unchanged and wrap
// any other std::exception into one, so install needs only one catch.
struct Failure {
    QString text;
};

// An archive opened exclusively for reading with the publication key, and its members in archive
// order. The file stays open for expanding members with archive.expandMemberAt.
struct ListedArchive {
    ql::Archive archive;
    // Held by pointer so the open stream stays put while the struct is returned from openAndList;
    // archive keeps reading members through it afterwards.
    std::unique_ptr<ql::FileStream> file;
    ql::MemberList members;
};

// Opens and lists the archive at `path`; throws the archive library's errors.
ListedArchive openAndList(const QString& path)
{
    ListedArchive listed;
    listed.archive.key = ql::kPublicationKey;
    listed.file = std::make_unique<ql::FileStream>(path.toStdString(),
                                                   ql::FileStream::Mode::ReadExclusive);
    // Fills members in archive order; any fault comes out as an archive library exception, which
    // callers turn into a Failure.
    listed.archive.readStreamContents(*listed.file, listed.members);
    return listed;
}

// Checks that an archive is a complete publication: it lists, its members fill the file exactly,
// it holds "config.ttt", and every member expands with a good checksum.
void checkPublication(const QString& path, const QString& label)
{
    try {
        auto [archive, file, members] = openAndList(path);
        if (members.empty())
            throw Failure{label + QStringLiteral(" is not a publication (no members can be read)")};
        // end becomes the furthest byte any member reaches: header position, fixed header size,
        // name length and stored size. A member with its header at 0, a 5-byte name and 100 stored
        // bytes ends at kMemberHeaderSize + 105. The largest end must equal the file size, so a
        // short or overlong join is caught.
        qint64 end = 0;
        bool hasConfig = false;
        for (const auto& [name, info] : members) {
            end = qMax(end, qint64(info.headerPosition) + ql::format::kMemberHeaderSize
                                + qint64(name.size()) + qint64(info.storedSize));
            hasConfig = hasConfig || name == "config.ttt";
        }
        if (end != file->size())
            throw Failure{label + QStringLiteral(" is damaged: its members end at byte %1 of %2")
                                      .arg(end)
                                      .arg(file->size())};
        if (!hasConfig)
            throw Failure{label + QStringLiteral(" is not a publication (no config.ttt)")};
        // The expanded bytes are thrown away; only an exception from a member that fails to expand
        // matters here.
        for (const auto& [name, info] : members) {
            ql::MemoryStream expanded;
            archive.expandMemberAt(*file, info, expanded);
        }
    } catch (const Failure&) {
        // Failure passes through as is, so its label is not wrapped twice; only library exceptions
        // get the "is damaged" prefix.
        throw;
    } catch (const std::exception& e) {
        throw Failure{label + QStringLiteral(" is damaged: ") + QString::fromLocal8Bit(e.what())};
    }
}

// Reads the pieces of a multi-disk set in order, asking for disk folders that are not found.
class PieceReader {
public:
    // base_ is the parent of disk one's folder; later disk folders are looked for beside disk
    // one's.
    PieceReader(const QString& diskOne, bool assumeYes, Console& console)
        : diskOne_(diskOne)
        , base_(QFileInfo(QDir(diskOne).absolutePath()).absolutePath())
        , assumeYes_(assumeYes)
        , console_(console)
    {
    }

    // Copies exactly `size` bytes into out, moving on to further pieces as each one ends.
    void copy(qint64 size, QFile& out, const QString& publication)
    {
        // One block-sized buffer is reused across all pieces this call reads.
        QByteArray buffer(int(kBlockSize), Qt::Uninitialized);
        while (size > 0) {
            // When no piece is open yet or the current one is used up, the next disk's piece is
            // opened. A publication can thus span pieces: with 300 bytes left in piece 1 and size
            // 500, 300 come from piece 1 and 200 from piece 2.
            if (!piece_ || piece_->atEnd()) {
                try {
                    openNext(true);
                } catch (const Failure& failure) {
                    // Pieces already read may be short, or the next disk is not there.
                    throw Failure{failure.text
                                  + QStringLiteral(": the pieces up to %1 hold less than \"Book.ini\" "
                                                   "gives for %2")
                                        .arg(ql::setup::pieceFileName(disk_), publication)};
                }
                // Loops back rather than reading at once, so an empty piece simply leads on to the
                // next one.
                continue;
            }
            const qint64 read = piece_->read(buffer.data(), qMin(size, kBlockSize));
            // atEnd was false, so zero or a negative count is a read error rather than the end of
            // the piece.
            if (read <= 0)
                throw Failure{piece_->fileName() + QStringLiteral(" cannot be read: ")
                              + piece_->errorString()};
            if (out.write(buffer.constData(), read) != read)
                throw Failure{out.fileName() + QStringLiteral(": ") + out.errorString()};
            size -= read;
        }
    }

    // After the last publication: the rest of the set must be empty (a disk the builder started
    // may hold an empty piece).
    void checkEnd()
    {
        // Bytes still unread in the current piece mean the "Book.ini" sizes add up to less than
        // the set holds.
        if (piece_ && !piece_->atEnd())
            throw Failure{piece_->fileName()
                          + QStringLiteral(" holds more bytes than \"Book.ini\" describes")};
        // Later disks are probed without asking; a folder not found ends the check, but any piece
        // that is found must be empty.
        while (openNext(false)) {
            if (piece_->size() > 0)
                throw Failure{piece_->fileName()
                              + QStringLiteral(" holds more bytes than \"Book.ini\" describes")};
        }
    }

    // Number of the last piece opened, or 0 before any.
    int disks() const { return disk_; }

private:
    // Opens the next disk's piece; `required` asks for its folder when it is not found.
    bool openNext(bool required)
    {
        const int next = disk_ + 1;
        const QString name = ql::setup::pieceFileName(next);
        // Disk 1's piece lies in diskOne_ itself; disk n above 1 is looked for in its own folder
        // under base_.
        QString folder = next == 1 ? diskOne_ : base_ + u'/' + ql::setup::diskFolderName(next);
        // Repeats until the piece file is found, so a wrong folder answer simply asks again.
        while (!QFileInfo(folder + u'/' + name).isFile()) {
            if (!required)
                return false;
            // With assumeYes nothing is asked, so a missing piece is an error at once.
            if (assumeYes_)
                throw Failure{QStringLiteral("Missing piece %1 (looked for %2)")
                                  .arg(name, folder + u'/' + name)};
            folder = console_.askFolder(
                QStringLiteral("Disk %1: which folder holds %2? (empty answer stops)")
                    .arg(next)
                    .arg(name));
            if (folder.isEmpty())
                throw Failure{QStringLiteral("Missing piece %1").arg(name)};
        }
        // Replacing the pointer destroys the previous QFile, which closes the previous piece.
        piece_ = std::make_unique<QFile>(folder + u'/' + name);
        if (!piece_->open(QIODevice::ReadOnly))
            throw Failure{piece_->fileName() + QStringLiteral(" cannot be read: ")
                          + piece_->errorString()};
        // disk_ moves on only after the open succeeds, so after a failure it still names the last
        // good piece, which copy's message reports.
        disk_ = next;
        return true;
    }

    QString diskOne_;
    QString base_;
    bool assumeYes_;
    Console& console_;
    std::unique_ptr<QFile> piece_;
    int disk_ = 0;
};

// Expands the compressed viewer, or copies the plain one, into the staging folder.
void stageViewer(const QString& setFolder, const QString& staging)
{
    const QDir set(setFolder);
    const QString target = staging + u'/' + ql::setup::kViewerProgram;
    const QString packed = set.filePath(ql::setup::kCompressedViewer);
    // The compressed viewer is used when present; the plain program is the fallback.
    if (QFileInfo(packed).isFile()) {
        try {
            auto [archive, in, members] = openAndList(packed);
            const auto member = std::find_if(members.begin(), members.end(), [](const auto& m) {
                return m.first == ql::setup::kViewerProgram.toStdString();
            });
            // A viewer member with no recorded original size counts as missing.
            if (member == members.end() || member->second.originalSize <= 0)
                throw Failure{packed + QStringLiteral(" is damaged: it holds no ")
                              + ql::setup::kViewerProgram};
            ql::FileStream out(target.toStdString(), ql::FileStream::Mode::Create);
            archive.expandMemberAt(*in, member->second, out);
            // The written size must match the size recorded in the archive, or the viewer is
            // treated as incomplete.
            if (out.size() != member->second.originalSize)
                throw Failure{packed + QStringLiteral(" is damaged: the viewer is incomplete")};
        } catch (const Failure&) {
            throw;
        } catch (const std::exception& e) {
            throw Failure{packed + QStringLiteral(" is damaged: ") + QString::fromLocal8Bit(e.what())};
        }
    } else {
        const QString plain = set.filePath(ql::setup::kViewerProgram);
        if (!QFileInfo(plain).isFile())
            throw Failure{QStringLiteral("The set in %1 holds no viewer (%2 or %3)")
                              .arg(setFolder, ql::setup::kCompressedViewer,
                                   ql::setup::kViewerProgram)};
        QString error;
        if (!ql::setup::copyWholeFile(plain, target, &error))
            throw Failure{error};
    }
    // Owner read, write and execute plus read and execute for group and others, so any user can
    // run the viewer.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::ExeOther);
}

// One publication in the stage: its installed file name plus the texts for its desktop entry.
struct Staged {
    QString fileName;  // as installed
    QString title;     // for the desktop entry (Unicode)
    QString group;
};

// Builds a desktop entry whose Exec line runs the viewer with the publication path and a final
// literal QL argument.
QString desktopEntry(const QString& viewer, const QString& publication, const Staged& staged)
{
    // Name and Comment values must stay on one line: line breaks become blanks and backslashes are
    // doubled as the entry's string escape.
    const auto oneLine = [](QString text) {
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
        return text;
    };
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    entry += QStringLiteral("Name=") + oneLine(staged.title) + u'\n';
    if (!staged.group.isEmpty())
        entry += QStringLiteral("Comment=") + oneLine(staged.group) + u'\n';
    entry += QStringLiteral("Exec=") + execArgument(viewer) + u' ' + execArgument(publication)
        + QStringLiteral(" QL\n");
    entry += QStringLiteral("Terminal=false\nCategories=Education;\n");
    return entry;
}

// Inserts _N before the suffix, counting from 2, until the name is free: with "a.htz" taken the
// result is "a_2.htz", then "a_3.htz".
QString uniqueName(const QString& wanted, const QStringList& taken)
{
    if (!taken.contains(wanted))
        return wanted;
    const QFileInfo info(wanted);
    for (int n = 2;; ++n) {
        const QString candidate = info.completeBaseName() + QStringLiteral("_%1.").arg(n)
            + info.suffix();
        if (!taken.contains(candidate))
            return candidate;
    }
}

// Compares two files in 64 KiB blocks; a file that cannot be opened or a size difference counts as
// different.
bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        // Sizes are equal, so both reads return blocks of the same length at each step.
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    }
    return true;
}

} // namespace

QString defaultDataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// Example: a"b becomes a\"b under the Exec quoting, then a\\"b after the backslash doubling, and
// is returned as "a\\"b"; 50% becomes "50%%".
QString execArgument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        // Inside a quoted Exec argument, the double quote, backquote, dollar sign and backslash
        // must each be preceded by a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    // The entry's string escapes come on top of the quoting: each backslash is written twice.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

// Example: "  ..My Book: 2!" trims to "..My Book: 2!", becomes "..My Book_ 2_", then "My Book_
// 2_". Non-ASCII letters also become "_".
QString safeName(const QString& text, const QString& fallback)
{
    QString name;
    for (const QChar c : text.trimmed()) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u' ' || c == u'.' || c == u'-' || c == u'_';
        name += keep ? c : u'_';
    }
    // Dropping leading dots means the name is never hidden and is never "." or "..".
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // A second trim, since dropping dots can expose blanks: ". x" becomes " x", then "x".
    name = name.trimmed();
    return name.isEmpty() ? fallback : name;
}

QStringList missingLibraries(const QString& program)
{
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    // With no ldd the check is skipped, and the result looks the same as nothing missing.
    if (ldd.isEmpty())
        return {};
    QProcess process;
    process.start(ldd, {program});
    // Waits up to 30 seconds; a timeout or a failure to start also gives an empty list.
    if (!process.waitForFinished(30000))
        return {};
    QStringList missing;
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        // ldd reports such lines as "libname.so.1 => not found"; the text before "=>" is the
        // library name.
        if (line.contains(QStringLiteral("not found")))
            missing << line.section(QStringLiteral("=>"), 0, 0).trimmed();
    }
    return missing;
}

InstallResult install(const InstallRequest& request, Console& console)
{
    InstallResult result;
    const QDir set(request.setFolder);
    const QString root = QDir(request.dataHome).absoluteFilePath(QStringLiteral("quillon-html"));
    // Optional so the staging folder is made only after root exists, and so reset() can delete it
    // early; QTemporaryDir removes its folder on destruction while auto-remove is on.
    std::optional<QTemporaryDir> staging;
    QStringList written;
    // Records whether this run created root, so a failure or a "no" leaves no new empty folder
    // behind.
    bool createdRoot = false;
    try {
        if (!set.exists())
            throw Failure{QStringLiteral("The set folder %1 does not exist").arg(request.setFolder)};
        // What the set holds.
        std::optional<ql::setup::BookDescription> book;
        QStringList singles;
        // A "Book.ini" marks a multi-disk set; otherwise every .htz file in the folder, in name
        // order, is a publication.
        if (QFileInfo(set.filePath(ql::setup::kBookIni)).isFile()) {
            QFile ini(set.filePath(ql::setup::kBookIni));
            if (!ini.open(QIODevice::ReadOnly))
                throw Failure{ini.fileName() + QStringLiteral(": ") + ini.errorString()};
            QString error;
            book = ql::setup::parseBookIni(ini.readAll(), &error);
            if (!book)
                throw Failure{error};
        } else {
            for (const QFileInfo& info : set.entryInfoList(QDir::Files, QDir::Name)) {
                if (info.suffix().compare(QStringLiteral("htz"), Qt::CaseInsensitive) == 0)
                    singles << info.absoluteFilePath();
            }
            if (singles.isEmpty())
                throw Failure{QStringLiteral("No set found in %1: neither \"Book.ini\" nor a "
                                             "publication (.htz)")
                                  .arg(request.setFolder)};
        }

        createdRoot = !QFileInfo::exists(root);
        if (!QDir().mkpath(root))
            throw Failure{root + QStringLiteral(": the folder cannot be created")};
        // Inside root, so the final rename stays in one folder tree; the leading dot hides the
        // half-built folder.
        staging.emplace(root + QStringLiteral("/.partial-XXXXXX"));
        if (!staging->isValid())
            throw Failure{root + QStringLiteral(": ") + staging->errorString()};
        const QString stage = staging->path();

        stageViewer(request.setFolder, stage);

        QList<Staged> staged;
        QStringList names;
        // Renames temp into the stage under a free name and returns that name. It returns an empty
        // name, deleting temp, when a file of the same name with identical bytes is already
        // staged, so callers skip the duplicate.
        const auto stageName = [&](const QString& wanted, const QString& temp) {
            // The same archive listed twice is installed once; another one of the same name
            // gets a number.
            for (const QString& name : names) {
                if (name == wanted && sameBytes(stage + u'/' + name, temp)) {
                    QFile::remove(temp);
                    return QString();
                }
            }
            const QString name = uniqueName(wanted, names);
            if (!QFile::rename(temp, stage + u'/' + name))
                throw Failure{stage + u'/' + name + QStringLiteral(": cannot be written")};
            names << name;
            return name;
        };
        if (book) {
            PieceReader pieces(request.setFolder, request.assumeYes, console);
            for (const ql::setup::BookEntry& entry : book->entries) {
                const QString wanted = QFile::decodeName(entry.fileName);
                // One temporary name serves every entry, because stageName always renames or
                // removes it before the next entry.
                const QString temp = stage + QStringLiteral("/.joining");
                QFile out(temp);
                if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw Failure{temp + QStringLiteral(": ") + out.errorString()};
                // The label starts at the piece that is open now, or at disk 1 before any piece is
                // open.
                const int firstDisk = qMax(1, pieces.disks());
                pieces.copy(entry.size, out, wanted);
                // Flushed and closed before checkPublication reopens the file by its path.
                if (!out.flush())
                    throw Failure{temp + QStringLiteral(": ") + out.errorString()};
                out.close();
                checkPublication(temp, QStringLiteral("%1 (from %2 to %3)")
                                           .arg(wanted, ql::setup::pieceFileName(firstDisk),
                                                ql::setup::pieceFileName(pieces.disks())));
                const QString name = stageName(wanted, temp);
                if (!name.isEmpty()) {
                    // Only the group comes from the file's own setup values; the title comes from
                    // "Book.ini".
                    const auto values = ql::setup::readSetupValues(stage + u'/' + name);
                    staged << Staged{name, ql::fromWindows1252(entry.title), ql::fromWindows1252(values.group)};
                }
            }
            // Run after the last entry, so bytes beyond what "Book.ini" lists are reported.
            pieces.checkEnd();
        } else {
            for (const QString& single : singles) {
                const QString temp = stage + QStringLiteral("/.copying");
                QString error;
                if (!ql::setup::copyWholeFile(single, temp, &error))
                    throw Failure{error};
                checkPublication(temp, QFileInfo(single).fileName());
                const QString name = stageName(QFileInfo(single).fileName(), temp);
                if (!name.isEmpty()) {
                    const auto values = ql::setup::readSetupValues(stage + u'/' + name);
                    // A blank title falls back to the file name without its suffix.
                    QString title = ql::fromWindows1252(values.title);
                    if (title.isEmpty())
                        title = QFileInfo(name).completeBaseName();
                    staged << Staged{name, title, ql::fromWindows1252(values.group)};
                }
            }
        }
        // Blank titles from "Book.ini" get the same fallback.
        for (Staged& s : staged) {
            if (s.title.isEmpty())
                s.title = QFileInfo(s.fileName).completeBaseName();
        }

        // Where it goes: the install path's last folder, else the title.
        const auto first = ql::setup::readSetupValues(stage + u'/' + staged.first().fileName);
        // Example: an install path "C:\Books\My Guide\" becomes "C:/Books/My Guide/", whose last
        // non-empty section is "My Guide".
        QString pathWord = ql::fromWindows1252(first.path);
        pathWord.replace(u'\\', u'/');
        pathWord = pathWord.section(u'/', -1, -1, QString::SectionSkipEmpty);
        // The first staged publication's values decide the folder for the whole set; "publication"
        // is used when the path and the title leave nothing.
        const QString folderName = safeName(pathWord.isEmpty() ? staged.first().title : pathWord,
                                            QStringLiteral("publication"));
        const QString finalFolder = root + u'/' + folderName;
        result.installFolder = finalFolder;

        const QString speech = ql::fromWindows1252(first.speech);
        if (!speech.isEmpty())
            console.say(speech);
        QStringList listing;
        for (const Staged& s : staged)
            listing << QStringLiteral("  %1 (%2)").arg(s.title, s.fileName);
        console.say(QStringLiteral("Publications:\n") + listing.join(u'\n'));
        // Checked before asking, both for the question's wording and for moving an earlier
        // installation aside.
        const bool exists = QFileInfo::exists(finalFolder);
        if (!request.assumeYes) {
            const QString question = exists
                ? QStringLiteral("%1 is already installed. Replace it?").arg(finalFolder)
                : QStringLiteral("Install into %1?").arg(finalFolder);
            if (!console.confirm(question)) {
                result.declined = true;
                // Declining deletes the stage; root is removed only if this run created it and it
                // is empty.
                staging.reset();
                if (createdRoot)
                    QDir().rmdir(root);
                return result;
            }
        }

        // Into place: the old installation moves aside until the new one stands.
        QString aside;
        if (exists) {
            // Any leftover aside folder from an earlier run is removed first so the rename can
            // succeed.
            aside = root + QStringLiteral("/.replaced-") + folderName;
            QDir(aside).removeRecursively();
            if (!QDir().rename(finalFolder, aside))
                throw Failure{finalFolder + QStringLiteral(": cannot be replaced")};
        }
        // If the new folder cannot take the final name, the old installation is moved back before
        // failing.
        if (!QDir().rename(stage, finalFolder)) {
            if (!aside.isEmpty())
                QDir().rename(aside, finalFolder);
            throw Failure{finalFolder + QStringLiteral(": cannot be created")};
        }
        // The staging folder is now the installation; without this, destroying staging would
        // delete it.
        staging->setAutoRemove(false);
        // QTemporaryDir creates its folder for the owner only, so other users get read and enter
        // access here.
        QFile::setPermissions(finalFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadGroup | QFile::ExeGroup
                                               | QFile::ReadOther | QFile::ExeOther);
        // Used for failures after the rename, which the final catch does not undo: it removes the
        // entries written so far and the new folder, then puts the old installation back.
        const auto rollBack = [&] {
            for (const QString& path : written)
                QFile::remove(path);
            QDir(finalFolder).removeRecursively();
            if (!aside.isEmpty())
                QDir().rename(aside, finalFolder);
        };

        const QString applications = QDir(request.dataHome).absoluteFilePath(QStringLiteral("applications"));
        if (!QDir().mkpath(applications)) {
            rollBack();
            throw Failure{applications + QStringLiteral(": the folder cannot be created")};
        }
        const QString viewer = finalFolder + u'/' + ql::setup::kViewerProgram;
        for (const Staged& s : staged) {
            const QString publication = finalFolder + u'/' + s.fileName;
            // Example: folder "My Guide" and file "guide.htz" give
            // "quillon-My_Guide-guide.desktop".
            const QString id = QStringLiteral("quillon-")
                + safeName(folderName + u'-' + QFileInfo(s.fileName).completeBaseName(),
                           QStringLiteral("publication"))
                      .replace(u' ', u'_')
                + QStringLiteral(".desktop");
            const QString path = applications + u'/' + id;
            // QSaveFile writes to a temporary file and replaces path only on commit, so an
            // existing entry stays whole if writing fails.
            QSaveFile file(path);
            const bool ok = file.open(QIODevice::WriteOnly)
                && file.write(desktopEntry(viewer, publication, s).toUtf8()) >= 0 && file.commit();
            if (!ok) {
                // The error text is taken before rollBack, which deletes files.
                const QString why = path + QStringLiteral(": ") + file.errorString();
                rollBack();
                throw Failure{why};
            }
            written << path;
            result.publications << publication;
        }
        // The old installation is deleted only after every entry is written.
        if (!aside.isEmpty())
            QDir(aside).removeRecursively();
        result.desktopEntries = written;
        // Missing libraries are reported but do not make the install fail.
        result.missingLibraries = missingLibraries(viewer);
        result.ok = true;
    } catch (const Failure& failure) {
        result.error = failure.text;
        // A failed result lists no publications, even ones already placed before the failure.
        result.publications.clear();
        // After the rename, auto-remove is off, so this no longer deletes the installed folder.
        staging.reset();
        if (createdRoot)
            QDir().rmdir(root); // only when empty
    }
    return result;
}

} // namespace ql::installer
