/*
 * Holds the rules and arithmetic behind a setup set: how the author's choices constrain one
 * another, how sizes and disk counts are estimated, how the disk-size text is checked, and how a
 * publication's setup values are read from its archive. It also writes and reads "Book.ini", which
 * has six header lines and then three lines per publication. It splits the publications' bytes
 * into one Book<NN>.dat piece per Disk_<NN> folder. The split records each file and folder it
 * creates, in order, so removeSplitOutput can undo it in reverse.
 */
#include "authoring/setup/setup_set.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>
#include <memory>

#include "archive/archive.h"
#include "archive/stream.h"
#include "authoring/project/compiler.h"
#include "publication/lock_key.h"
#include "publication/options.h"
#include "publication/scrambling.h"
#include "publication/text.h"
#include "strings/authoring_texts.h"

namespace ql::setup {

QStringList diskSizeEntries()
{
    // Each entry starts with its byte count, and checkDiskSize keeps only the text before the
    // first blank, so choosing an entry gives that number.
    return {QStringLiteral("1457664 bytes 3.5\""), QStringLiteral("1213952 bytes 5 1/4\"")};
}

void applyContentRule(SetupChoices& choices)
{
    // Without the setup program there can be neither several disks nor a compressed viewer.
    if (!choices.includeSetupProgram) {
        choices.severalDisks = false;
        choices.compressViewer = false;
    }
}

void applyMediaRule(SetupChoices& choices)
{
    // Several disks force both the compressed viewer and the setup program, so this rule and
    // applyContentRule keep the choices consistent from either side.
    if (choices.severalDisks) {
        choices.compressViewer = true;
        choices.includeSetupProgram = true;
    }
}

bool viewerFormEnabled(const SetupChoices& choices)
{
    // The viewer form is open only in the one case where neither rule fixes the viewer choice:
    // setup program included and a single disk.
    return choices.includeSetupProgram && !choices.severalDisks;
}

QString groupedNumber(qint64 value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // A dot goes before each group of three digits counted from the right: 1234567 gives
    // "1.234.567", while 123 stays as it is because the loop starts at 0.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u'.');
    return negative ? QStringLiteral("-") + digits : digits;
}

qint64 fileSizeOrMissing(const QString& nativePath)
{
    const QFileInfo info(nativePath);
    // -1 marks a path that is not a regular file, folders included.
    return info.isFile() ? info.size() : -1;
}

SizeReport computeSizes(const QList<qint64>& publicationSizes, qint64 setupSize,
                        qint64 viewerSize, const SetupChoices& choices, qint64 usableDiskSize)
{
    SizeReport report;
    for (const qint64 size : publicationSizes)
        report.publications += size;
    report.publicationsLine = ql::authoringText(68) + groupedNumber(report.publications);
    if (choices.includeSetupProgram)
        report.minimum = setupSize;
    // A compressed viewer is estimated at a little more than half its size (integer division
    // first, as the estimate has always been made).
    if (choices.compressViewer)
        report.minimum += viewerSize / 19 * 10;
    else
        report.minimum += viewerSize;
    report.total = report.publications + report.minimum;
    report.totalLine = ql::authoringText(69) + groupedNumber(report.total);
    if (choices.severalDisks && usableDiskSize > 0) {
        // This rounds up: a total of 3000000 with 1400000 usable per disk gives (3000000 +
        // 1399999) / 1400000 = 3 disks. Without a usable size, no disk count is added.
        report.disks = int((report.total + usableDiskSize - 1) / usableDiskSize);
        report.totalLine += QStringLiteral(". Disquettes: ") + QString::number(report.disks);
    }
    return report;
}

DiskSizeCheck checkDiskSize(const QString& text, qint64 minimum)
{
    DiskSizeCheck check;
    QString number = text.trimmed();
    // Only the part before the first blank counts, so "1457664 bytes 3.5"" gives "1457664".
    if (const qsizetype blank = number.indexOf(u' '); blank >= 0)
        number.truncate(blank);
    bool isNumber = !number.isEmpty();
    for (qsizetype i = 0; i < number.size() && isNumber; ++i) {
        const QChar c = number.at(i);
        // A sign is allowed only as the first character and only when digits follow, so a lone "+"
        // or "-" fails.
        isNumber = (c >= u'0' && c <= u'9') || (i == 0 && (c == u'-' || c == u'+') && number.size() > 1);
    }
    bool fits = false;
    // toInt also refuses values outside int, so a number that is too large gets message 199, just
    // as text does.
    const int value = isNumber ? number.toInt(&fits, 10) : 0;
    if (!fits) {
        check.messageId = 199;
        check.message = ql::authoringText(199);
        return check;
    }
    // The usable size is the stated size less kDiskReserve. It is set before the minimum check, so
    // callers see it even when the size is refused.
    check.usable = qint64(value) - kDiskReserve;
    // A usable size of nothing could never hold a piece: it is refused like a too small one.
    if (*check.usable < minimum || *check.usable < 1) {
        check.messageId = 200;
        // Message 200 ends with minimum plus kMinimumMargin.
        check.message = ql::authoringText(200) + QString::number(minimum + kMinimumMargin);
        return check;
    }
    check.ok = true;
    return check;
}

SetupValues readSetupValues(const QString& nativeArchive)
{
    SetupValues values;
    try {
        ql::Archive archive;
        archive.key = ql::kPublicationKey;
        ql::MemoryStream config;
        // Only the "config.ttt" member is expanded, into memory and with the publication key; a
        // missing member or an unreadable archive surfaces as an exception.
        archive.expandToStream(nativeArchive.toStdString(), config, "config.ttt");
        QByteArray text(reinterpret_cast<const char*>(config.bytes().data()),
                        qsizetype(config.bytes().size()));
        ql::unscrambleConfig(text);
        const ql::OptionLines lines = ql::splitConfigLines(text);
        values.group = ql::optionValue(lines, "GROUP");
        values.icon = ql::optionValue(lines, "ICON");
        values.path = ql::optionValue(lines, "PATH");
        values.speech = ql::optionValue(lines, "SPEECH");
        values.title = ql::optionValue(lines, "TITLE");
        values.language = ql::optionValue(lines, "LANGUAGE");
        values.readable = true;
    } catch (const std::exception&) {
        // Any failure gives default values, so readable stays unset.
        return SetupValues();
    }
    return values;
}

QStringList setupWarnings(const QStringList& names, const QList<SetupValues>& values)
{
    QStringList warnings;
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        const SetupValues& v = values.at(i);
        const bool incomplete = v.group.isEmpty() || v.icon.isEmpty() || v.path.isEmpty()
            || v.speech.isEmpty() || v.title.isEmpty();
        // The first publication supplies the set's header, so it is warned about any of five empty
        // fields (language is not checked); the others are warned only about a missing title.
        if (i == 0 && incomplete)
            warnings << ql::authoringText(203) + names.at(i) + ql::authoringText(205);
        else if (v.title.isEmpty())
            warnings << ql::authoringText(203) + names.at(i) + ql::authoringText(204);
    }
    return warnings;
}

// ---- the description file ----

qint64 BookDescription::totalSize() const
{
    qint64 total = 0;
    for (const BookEntry& entry : entries)
        total += entry.size;
    return total;
}

QByteArray formatBookIni(const BookDescription& book)
{
    // Every line, the last included, ends with CR LF, which parseBookIni requires.
    static const QByteArray crlf("\r\n");
    QByteArray out;
    for (const QByteArray* value : {&book.header.group, &book.header.icon, &book.header.path,
                                    &book.header.speech, &book.header.title,
                                    &book.header.language})
        out += *value + crlf;
    for (qsizetype i = 0; i < book.entries.size(); ++i) {
        const BookEntry& entry = book.entries.at(i);
        out += entry.fileName + crlf;
        out += QByteArray::number(entry.size) + crlf;
        const QByteArray title = entry.title.isEmpty()
            ? ql::authoringText(202).toLatin1() + QByteArray::number(i)
            : entry.title;
        out += title + crlf;
    }
    return out;
}

namespace {

bool isBareFileName(const QByteArray& name)
{
    // Refuses names that could reach outside the disk folder: empty, "." and "..", names with any
    // separator or colon, and names with any control character.
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32)
            return false;
    }
    return true;
}

} // namespace

std::optional<BookDescription> parseBookIni(const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<BookDescription> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // A file that does not end with CR LF is taken as cut short and refused.
    if (!bytes.endsWith("\r\n"))
        return fail(QStringLiteral("\"Book.ini\" is truncated: its last line is not complete"));
    QList<QByteArray> lines = bytes.split('\n');
    // Splitting on LF leaves an empty element after the final CR LF, which is dropped here, so
    // every remaining element must end with CR.
    lines.removeLast(); // after the last line end
    for (QByteArray& line : lines) {
        if (!line.endsWith('\r'))
            return fail(QStringLiteral("\"Book.ini\" has a line without CR LF"));
        line.chop(1);
    }
    // At least one publication is required: 9 lines are one entry and 12 are two, while 8, 10 or
    // 11 are refused.
    if (lines.size() < 9 || (lines.size() - 6) % 3 != 0)
        return fail(QStringLiteral("\"Book.ini\" has %1 lines; a description has 6 lines and "
                                   "3 more for each publication")
                        .arg(lines.size()));
    BookDescription book;
    book.header.group = lines.at(0);
    book.header.icon = lines.at(1);
    book.header.path = lines.at(2);
    book.header.speech = lines.at(3);
    book.header.title = lines.at(4);
    book.header.language = lines.at(5);
    book.header.readable = true;
    for (qsizetype i = 6; i < lines.size(); i += 3) {
        BookEntry entry;
        entry.fileName = lines.at(i);
        if (!isBareFileName(entry.fileName))
            return fail(QStringLiteral("\"Book.ini\" names \"%1\", which is not a plain file name")
                            .arg(QString::fromLocal8Bit(entry.fileName)));
        const QByteArray& size = lines.at(i + 1);
        bool ok = !size.isEmpty();
        for (const char c : size)
            ok = ok && c >= '0' && c <= '9';
        entry.size = ok ? size.toLongLong(&ok) : 0;
        // The size must be digits only, at most 15 of them, which keeps it within qint64; signs
        // and blanks are refused.
        if (!ok || size.size() > 15)
            return fail(QStringLiteral("\"Book.ini\" gives \"%1\" as the size of %2")
                            .arg(QString::fromLatin1(size), QString::fromLocal8Bit(entry.fileName)));
        entry.title = lines.at(i + 2);
        book.entries << entry;
    }
    return book;
}

QString diskFolderName(int disk)
{
    // Numbers are padded to two digits: disk 3 gives "Disk_03" and disk 12 gives "Disk_12".
    return QStringLiteral("Disk_%1").arg(disk, 2, 10, QLatin1Char('0'));
}

QString pieceFileName(int disk)
{
    return QStringLiteral("Book%1.dat").arg(disk, 2, 10, QLatin1Char('0'));
}

// ---- the split ----

namespace {

qint64 sizeOrNothing(const QString& path)
{
    // A missing file counts as zero rather than -1, so absent programs do not reduce the first
    // disk's count.
    return qMax<qint64>(0, fileSizeOrMissing(path));
}

} // namespace

SplitResult splitIntoDisks(const QString& diskOne, const QStringList& publications,
                           qint64 capacity, const std::function<bool(const QString&)>& step)
{
    SplitResult result;
    const QDir first(diskOne);
    // The folder the author chose: the disk folders lie side by side in it.
    const QString base = QFileInfo(first.absolutePath()).absolutePath();
    // The first disk already holds "Book.ini" and the programs, so their sizes start piece 1's
    // count.
    qint64 used = sizeOrNothing(first.filePath(kBookIni))
        + sizeOrNothing(first.filePath(kCompressedViewer))
        + sizeOrNothing(first.filePath(kSetupProgram));
    int disk = 1;
    auto piece = std::make_unique<QFile>(first.filePath(pieceFileName(1)));
    if (!piece->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.error = piece->fileName() + QStringLiteral(": ") + piece->errorString();
        return result;
    }
    result.written << piece->fileName();
    result.disks = 1;
    QByteArray buffer(int(kBlockSize), Qt::Uninitialized);

    for (const QString& publication : publications) {
        // The step callback runs once per publication, before its bytes are read. A true result
        // stops the split and keeps the pieces written so far.
        if (step && step(publication)) {
            result.cancelled = true;
            return result;
        }
        QFile source(publication);
        if (!source.open(QIODevice::ReadOnly)) {
            result.error = publication + QStringLiteral(": ") + source.errorString();
            return result;
        }
        for (;;) {
            const qint64 read = source.read(buffer.data(), kBlockSize);
            if (read < 0) {
                result.error = publication + QStringLiteral(": ") + source.errorString();
                return result;
            }
            used += read;
            if (piece->write(buffer.constData(), read) != read) {
                result.error = piece->fileName() + QStringLiteral(": ") + piece->errorString();
                return result;
            }
            // The check looks one block ahead: after a full block the piece continues only when
            // another full block would still fit within capacity.
            if (used + kBlockSize <= capacity && read == kBlockSize)
                continue;
            if (read < kBlockSize)
                break; // this publication is complete; the next one goes on in the same piece
            // The disk is full: the next piece goes onto a new disk.
            if (!piece->flush()) {
                result.error = piece->fileName() + QStringLiteral(": ") + piece->errorString();
                return result;
            }
            piece->close();
            used = 0;
            ++disk;
            const QString folder = base + u'/' + diskFolderName(disk);
            // Like Disk_01, each new disk folder must not exist yet.
            if (QFileInfo::exists(folder) || !QDir().mkdir(folder)) {
                result.error = folder + QStringLiteral(": ")
                    + (QFileInfo::exists(folder) ? QStringLiteral("the folder already exists")
                                                 : QStringLiteral("the folder cannot be created"));
                return result;
            }
            // The folder is recorded before its piece, so the reverse removal deletes the piece
            // first and then the emptied folder.
            result.written << folder;
            piece = std::make_unique<QFile>(folder + u'/' + pieceFileName(disk));
            if (!piece->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                result.error = piece->fileName() + QStringLiteral(": ") + piece->errorString();
                return result;
            }
            result.written << piece->fileName();
            result.disks = disk;
        }
    }
    if (!piece->flush()) {
        result.error = piece->fileName() + QStringLiteral(": ") + piece->errorString();
        return result;
    }
    piece->close();
    result.ok = true;
    return result;
}

void removeSplitOutput(const SplitResult& result)
{
    // This walks backwards over the creation order. Disk_01 itself is never recorded, so it stays
    // with whatever else it holds.
    for (qsizetype i = result.written.size() - 1; i >= 0; --i) {
        const QString& path = result.written.at(i);
        if (QFileInfo(path).isDir())
            QDir().rmdir(path);
        else
            QFile::remove(path);
    }
}

} // namespace ql::setup
