// Setup sets: what an author hands out so that readers can install a publication.
//
// A set is either one folder (a single set) holding the viewer, the setup program and the
// publications, or a series of disk folders "Disk_01", "Disk_02", ... side by side (a multi-disk
// set): disk 1 holds the viewer, the setup program, the description file "Book.ini" and the first
// piece "Book01.dat"; every further disk N holds the piece "BookNN.dat". The pieces, joined in
// order, are the publications' bytes one after the other; "Book.ini" lists their names and sizes.
//
// This header holds the plain rules (sizes, the disk-size check, number display, the
// description file and the split) that the builder window, `qlpub setup` and the `setup`
// program share. QtCore only; paths are native unless said otherwise.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace ql::setup {

// Files are moved through buffers of this size, and the split reads publications in such steps.
inline constexpr qint64 kBlockSize = 8192;
// The part of a disk kept free for the file system: the usable size is the disk size minus this.
inline constexpr qint64 kDiskReserve = 1000;
// Added to the minimum size in the message that refuses a too small disk size.
inline constexpr qint64 kMinimumMargin = 20000;

// The program files of a set on this platform.
inline const QString kSetupProgram = QStringLiteral("setup");
inline const QString kViewerProgram = QStringLiteral("qlviewer");
inline const QString kCompressedViewer = QStringLiteral("QLVIEWER.dat");
inline const QString kBookIni = QStringLiteral("Book.ini");

// The two entries of the disk-size box; the first is selected at start. Each ends with a double
// quote as inch sign.
QStringList diskSizeEntries();

// The author's choices in the builder window.
struct SetupChoices {
    bool includeSetupProgram = true; // " Include Setup program" (else " Copy only QLViewer")
    bool compressViewer = true;      // " Compress QLViewer" (else " Copy QLViewer uncompressed")
    bool severalDisks = false;       // "Several disks" (else "Single disk")
    QString diskSizeText = diskSizeEntries().first(); // the disk-size box's text
};

// The content choice changed: copying only the viewer means a single set with the viewer
// uncompressed.
void applyContentRule(SetupChoices& choices);
// The viewer form or the media changed: several disks need the setup program and the
// compressed viewer.
void applyMediaRule(SetupChoices& choices);
// The viewer-form buttons can be changed only with the setup program on a single set.
bool viewerFormEnabled(const SetupChoices& choices);

// A size for people: decimal digits with "." between groups of three from the right
// (1457664 -> "1.457.664", 999 -> "999", -1 -> "-1").
QString groupedNumber(qint64 value);

// The size of a file in bytes, or -1 when it cannot be found (also for a folder).
qint64 fileSizeOrMissing(const QString& nativePath);

// The sizes the builder shows. `setupSize` and `viewerSize` are the program files' sizes (-1
// when missing); the image library of other platforms has no counterpart here.
struct SizeReport {
    qint64 publications = 0; // sum of the publications' sizes (-1 for each missing one)
    qint64 minimum = 0;      // what must go onto the first disk besides the publications
    qint64 total = 0;        // publications + minimum
    int disks = 0;           // disks needed with several disks and a positive usable size, else 0
    QString publicationsLine; // "Size of your publication/s: " + publications
    QString totalLine;        // "Total size: " + total [+ ". Disquettes: " + disks]
};
// `usableDiskSize` is taken into account only with several disks.
SizeReport computeSizes(const QList<qint64>& publicationSizes, qint64 setupSize,
                        qint64 viewerSize, const SetupChoices& choices, qint64 usableDiskSize);

// The disk-size check: blanks trimmed, only what stands before the first inner blank counts,
// read as a decimal number that fits a signed 32-bit value. The usable size is that number minus
// kDiskReserve and must be at least the minimum (and at least one byte, or nothing could be
// split). On failure `messageId` is 199 (not a number) or 200 (too small) and `message` holds
// the whole text; `usable` is set only when the text was a number.
struct DiskSizeCheck {
    bool ok = false;
    std::optional<qint64> usable;
    int messageId = 0;
    QString message;
};
DiskSizeCheck checkDiskSize(const QString& text, qint64 minimum);

// The six setup values of one publication, read from its "config.ttt" (8-bit, as stored).
struct SetupValues {
    QByteArray group, icon, path, speech, title, language;
    bool readable = false; // the member could be read and restored
};
// An archive that cannot be read, or a key it lacks, gives empty values.
SetupValues readSetupValues(const QString& nativeArchive);

// The warnings the builder shows for a list of publications: a first publication that lacks any
// of group, icon, path, speech or title gets text 203 + name + text 205; every other one without
// a title gets text 203 + name + text 204. `names` are the entries' file names.
QStringList setupWarnings(const QStringList& names, const QList<SetupValues>& values);

// ---- the description file ----

struct BookEntry {
    QByteArray fileName; // lower case, no folder
    qint64 size = 0;
    QByteArray title;    // as stored; empty titles are written as "Untitled" + index
};
struct BookDescription {
    SetupValues header; // of the first publication
    QList<BookEntry> entries;
    qint64 totalSize() const;
};
// "Book.ini": the six header values, then name, size and title per publication, every line ended
// by CR LF.
QByteArray formatBookIni(const BookDescription& book);
// Reads a description file back. Checks the line count, that every size is a plain decimal
// number and every name a bare file name (no folder parts, no "..", not empty); on failure
// returns nothing with `error` set.
std::optional<BookDescription> parseBookIni(const QByteArray& bytes, QString* error = nullptr);

// "Disk_01" .. "Disk_09", "Disk_10", ...; "Book01.dat" ...
QString diskFolderName(int disk);
QString pieceFileName(int disk);

// ---- the split ----

// Cuts the publications' joined bytes into pieces. `diskOne` is the folder of disk 1 (it exists
// and already holds the program files and "Book.ini", which count against its capacity); further
// disk folders are created beside it. Each publication is read in steps of kBlockSize; a disk
// takes another step while its used bytes plus one step still fit the capacity and the last read
// was full, so disk 1 always gets at least one step. `step` is called with each publication's
// native path before it is read and returns true to cancel. A folder that already exists, a
// publication that cannot be read or a piece that cannot be written stops the split.
struct SplitResult {
    bool ok = false;
    bool cancelled = false;
    int disks = 0;       // disk folders used
    QString error;       // what failed, naming the file
    QStringList written; // native paths of the pieces and folders the split created, in order
};
SplitResult splitIntoDisks(const QString& diskOne, const QStringList& publications,
                           qint64 capacity, const std::function<bool(const QString&)>& step);

// Removes what a split created (pieces, then the folders it made, newest first).
void removeSplitOutput(const SplitResult& result);

} // namespace ql::setup
