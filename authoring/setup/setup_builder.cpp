/*
 * Drives the writing of a setup set. It sizes the listed publications and checks the disk size,
 * then copies or compresses the viewer and setup programs, and finally either copies each
 * publication or splits them all into disk-sized pieces. The minimum size and the usable disk size
 * live in a process-wide BuilderState, so sizes() must run before checkDiskSize has a minimum to
 * compare against, and write() calls sizes() itself. Every step text, message and cancel check
 * goes through the SetupReporter.
 */
#include "authoring/setup/setup_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

#include "archive/archive.h"
#include "authoring/project/compiler.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "strings/authoring_texts.h"

namespace ql::setup {

BuilderState& builderState()
{
    // A function-local static gives one BuilderState for the whole process, created on first use,
    // which is why its values outlive a builder window.
    static BuilderState state;
    return state;
}

bool copyWholeFile(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so every early
    // return leaves an existing target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = target + QStringLiteral(": ") + out.errorString();
        return false;
    }
    QByteArray buffer(int(kBlockSize), Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), kBlockSize);
        if (read < 0) {
            if (error)
                *error = source + QStringLiteral(": ") + in.errorString();
            out.cancelWriting();
            return false;
        }
        // A short write ends the loop, and the commit below then fails, because QSaveFile discards
        // its temporary file after a write error.
        if (read > 0 && out.write(buffer.constData(), read) != read)
            break;
        // A read shorter than a block, a zero-byte read included, is taken as the end of the
        // source.
        if (read < kBlockSize)
            break;
    }
    if (!out.commit()) {
        if (error)
            *error = target + QStringLiteral(": ") + out.errorString();
        return false;
    }
    // Programs stay runnable when copied.
    if (QFileInfo(source).isExecutable())
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner
                                          | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

SetupBuilder::SetupBuilder(const QString& programFolder, SetupReporter& reporter)
    : programFolder_(programFolder)
    , reporter_(reporter)
{
}

QString SetupBuilder::nativePath(const QString& entry)
{
    // Native entries come back unchanged, and a drive-form entry that cannot be resolved gives an
    // empty string, which callers treat as missing.
    if (!ql::platform::isDriveForm(entry.toStdString()))
        return entry;
    const auto native = ql::platform::resolve(entry.toStdString());
    return native ? QString::fromStdString(*native) : QString();
}

QString SetupBuilder::listedFileName(const QString& entry)
{
    // The name starts after whichever of backslash, slash or colon comes last, and it is
    // lower-cased: "C:\Pubs\Guide.PUB" gives "guide.pub".
    const qsizetype cut = qMax(entry.lastIndexOf(u'\\'), qMax(entry.lastIndexOf(u'/'),
                                                               entry.lastIndexOf(u':')));
    return entry.mid(cut + 1).toLower();
}

SizeReport SetupBuilder::sizes()
{
    QList<qint64> sizes;
    for (const QString& entry : publications)
        sizes << fileSizeOrMissing(nativePath(entry));
    const QDir programs(programFolder_);
    const qint64 setupSize = fileSizeOrMissing(programs.filePath(kSetupProgram));
    const qint64 viewerSize = fileSizeOrMissing(programs.filePath(kViewerProgram));
    // This first pass, made with no disk size, yields the minimum (the programs' share), which
    // checkDiskSize needs before a disk count can be worked out.
    SizeReport report = computeSizes(sizes, setupSize, viewerSize, choices, 0);
    builderState().minimumSize = report.minimum;
    // With several disks the report is built again with the usable size just checked, so that it
    // carries the number of disks. A text that does not parse leaves the earlier usable size in
    // place.
    if (choices.severalDisks) {
        checkDiskSize();
        report = computeSizes(sizes, setupSize, viewerSize, choices,
                              builderState().usableDiskSize);
    }
    return report;
}

bool SetupBuilder::checkDiskSize()
{
    // A single set goes onto no disk: its size only has to be a number. (On this platform the
    // programs alone are larger than the listed disk sizes, so checking the minimum would refuse
    // every single set made with the first entry.)
    const qint64 minimum = choices.severalDisks ? builderState().minimumSize : 0;
    const DiskSizeCheck check = ql::setup::checkDiskSize(choices.diskSizeText, minimum);
    // The usable size is stored whenever the text parsed, even when the size is then refused as
    // too small.
    if (check.usable)
        builderState().usableDiskSize = *check.usable;
    if (!check.ok)
        reporter_.message(ql::MessageKind::Error, check.message);
    return check.ok;
}

QStringList SetupBuilder::warnings() const
{
    QStringList names;
    QList<SetupValues> values;
    for (const QString& entry : publications) {
        names << listedFileName(entry);
        // An unreadable publication gives empty values, so setupWarnings reports it like any
        // publication lacking setup information.
        values << readSetupValues(nativePath(entry));
    }
    return setupWarnings(names, values);
}

bool SetupBuilder::readyToWrite()
{
    // The disk size is checked first, so a bad size is reported even when the list is also empty.
    if (!checkDiskSize())
        return false;
    if (publications.isEmpty()) {
        reporter_.message(ql::MessageKind::Error, ql::authoringText(162));
        return false;
    }
    return true;
}

bool SetupBuilder::stepOrCancel(const QString& text)
{
    // Returns true only when the reporter asks to cancel, after showing message 7; callers return
    // Cancelled on true.
    if (!reporter_.step(text))
        return false;
    reporter_.message(ql::MessageKind::Information, ql::authoringText(7));
    return true;
}

bool SetupBuilder::copyFile(const QString& source, const QString& target)
{
    // copyWholeFile adds execute bits only for executable sources, whereas this marks every copied
    // program executable.
    if (!copyWholeFile(source, target))
        return false;
    // The set's programs are run from it.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeGroup
                                      | QFile::ExeOther);
    return true;
}

bool SetupBuilder::compressProgram(const QString& source, const QString& targetFolder)
{
    // A missing source gives false without an archive being started, and any exception from the
    // archive also gives false.
    if (!QFileInfo(source).isFile())
        return false;
    try {
        ql::Archive archive;
        archive.key = ql::kPublicationKey;
        archive.makeDirectories = false;
        archive.throwOnFileError = true;
        // The member is stored under the program's bare name.
        archive.setTargetPath(QFileInfo(source).absolutePath().toStdString());
        std::string file = source.toStdString();
        archive.compressFile(QDir(targetFolder).filePath(kCompressedViewer).toStdString(), file,
                             ql::kLzh);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

WriteOutcome SetupBuilder::write(const QString& targetFolder)
{
    const SizeReport report = sizes();
    const qint64 total = report.total;
    const qint64 usable = builderState().usableDiskSize;
    // A set is split only when several disks are chosen and it does not fit on one; otherwise the
    // publications are copied whole.
    const bool split = choices.severalDisks && total > usable;
    QString target = QDir(targetFolder).absolutePath();
    bool madeDiskOne = false;
    if (split) {
        const QString diskOne = target + u'/' + diskFolderName(1);
        // An existing Disk_01 folder, or one that cannot be created, stops the write before
        // anything is written.
        if (QFileInfo::exists(diskOne) || !QDir().mkdir(diskOne)) {
            reporter_.message(ql::MessageKind::Error, ql::authoringText(198));
            return WriteOutcome::NotStarted;
        }
        madeDiskOne = true;
        target = diskOne;
    }
    // Free space is compared with the whole total, and the write goes ahead when the space cannot
    // be determined. A Disk_01 made just above is removed again on refusal.
    const auto free = ql::platform::freeSpace(target.toStdString());
    if (free && *free < total) {
        if (madeDiskOne)
            QDir().rmdir(target);
        reporter_.message(ql::MessageKind::Error,
                          ql::authoringText(8) + groupedNumber(*free) + ql::authoringText(9)
                              + u'\r' + ql::authoringText(10) + groupedNumber(total)
                              + ql::authoringText(11) + u'\r' + ql::authoringText(12));
        return WriteOutcome::NotStarted;
    }

    bool failed = false;
    QStringList details;
    const QDir programs(programFolder_);
    const QDir out(target);
    // A missing program is reported at once and marks the run as failed, but writing carries on
    // with the remaining files.
    const auto programMissing = [&](const QString& source) {
        reporter_.message(ql::MessageKind::Error, ql::authoringText(1) + source + u'\r'
                                                      + ql::authoringText(2));
        failed = true;
    };

    if (choices.includeSetupProgram) {
        if (stepOrCancel(ql::authoringText(71) + kSetupProgram))
            return WriteOutcome::Cancelled;
        const QString source = programs.filePath(kSetupProgram);
        if (!copyFile(source, out.filePath(kSetupProgram)))
            programMissing(source);
    }
    const QString viewer = programs.filePath(kViewerProgram);
    if (choices.compressViewer) {
        if (stepOrCancel(ql::authoringText(197) + kViewerProgram))
            return WriteOutcome::Cancelled;
        if (!compressProgram(viewer, target))
            programMissing(viewer);
    } else {
        if (stepOrCancel(ql::authoringText(71) + kViewerProgram))
            return WriteOutcome::Cancelled;
        if (!copyFile(viewer, out.filePath(kViewerProgram)))
            programMissing(viewer);
    }

    if (split) {
        // The first publication's setup values become the header, and every publication adds its
        // listed name, size and title. The description is written before the split because
        // splitIntoDisks counts its size, together with the programs, toward the first disk.
        BookDescription book;
        QStringList natives;
        for (qsizetype i = 0; i < publications.size(); ++i) {
            const QString native = nativePath(publications.at(i));
            natives << native;
            const SetupValues values = readSetupValues(native);
            if (i == 0)
                book.header = values;
            BookEntry entry;
            entry.fileName = QFile::encodeName(listedFileName(publications.at(i)));
            entry.size = fileSizeOrMissing(native);
            entry.title = values.title;
            book.entries << entry;
        }
        const QString iniPath = out.filePath(kBookIni);
        QSaveFile ini(iniPath);
        bool iniWritten = ini.open(QIODevice::WriteOnly);
        // commit is reached only after a successful open and write, so a failure leaves no partial
        // "Book.ini".
        iniWritten = iniWritten && ini.write(formatBookIni(book)) >= 0 && ini.commit();
        if (!iniWritten) {
            failed = true;
            details << iniPath + QStringLiteral(": ") + ini.errorString();
        } else {
            const SplitResult result = splitIntoDisks(
                target, natives, usable, [this](const QString& publication) {
                    return reporter_.step(ql::authoringText(71)
                                          + listedFileName(publication));
                });
            // A cancelled split keeps the pieces written so far.
            if (result.cancelled) {
                reporter_.message(ql::MessageKind::Information, ql::authoringText(7));
                return WriteOutcome::Cancelled;
            }
            if (!result.ok) {
                // A set with a piece missing cannot be installed: take the pieces away again.
                removeSplitOutput(result);
                QFile::remove(iniPath);
                failed = true;
                details << result.error;
            }
        }
    } else {
        // Each publication is copied under its listed lower-case name, so entries sharing a name
        // end up as one file, and an unresolvable entry is reported by its list text.
        for (const QString& entry : publications) {
            const QString name = listedFileName(entry);
            if (stepOrCancel(ql::authoringText(71) + name))
                return WriteOutcome::Cancelled;
            QString error;
            const QString native = nativePath(entry);
            if (native.isEmpty() || !copyWholeFile(native, out.filePath(name), &error)) {
                failed = true;
                details << (error.isEmpty() ? entry : error);
            }
        }
    }

    // Failures are gathered and reported once, as message 6 followed by one detail per line.
    if (failed) {
        QString text = ql::authoringText(6);
        for (const QString& detail : details)
            text += QStringLiteral("\r\n") + detail;
        reporter_.message(ql::MessageKind::Error, text);
        return WriteOutcome::Failed;
    }
    reporter_.message(ql::MessageKind::Information, ql::authoringText(5));
    return WriteOutcome::Completed;
}

} // namespace ql::setup
