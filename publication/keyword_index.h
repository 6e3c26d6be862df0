// The keyword index: the writer the compiler uses and the readers for find in all pages.
//
// The keyword index built while compiling: one record per page whose head carries keywords META
// tags ("index.ttt"), and the sorted list of distinct keywords ("indexPal.ttt").
//
// index.ttt: records separated by CR LF (none before the first or after the last); a record is
// the page's drive-form path followed, per qualifying tag, by a TAB and the tag's keywords
// separated by TABs. indexPal.ttt: the distinct keywords, each followed by CR LF.
// Everything is bytes: keywords keep the page's own bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ql {

// One record of index.ttt as read back: the page and its keywords, every group's keywords in
// order (a record's groups are not told apart once written).
struct KeywordRecord {
    QByteArray pagePath;         // drive-form path, as stored
    QList<QByteArray> keywords;  // may hold empty keywords ("a,,b" gives three)
};

// Reads index.ttt bytes: records split at CR LF, each split at TAB into the path and its
// keywords. A record without a TAB has no keywords; empty records (only a damaged file holds
// them) are skipped. A keyword that held a line break was split by it when written, so such a
// record reads back as two.
QList<KeywordRecord> readKeywordIndex(const QByteArray& indexBytes);

// Reads indexPal.ttt bytes: one keyword per line.
QList<QByteArray> readKeywordList(const QByteArray& listBytes);

class KeywordIndex {
public:
    // `publicationDir` and `exclusions` decide which pages get no record (exact comparison of
    // the page path with the folder + an exclusion item, both lower case).
    KeywordIndex(QString publicationDir, QStringList exclusions);

    // Scans one page and appends its record, if any, to the buffer.
    void addPage(const QByteArray& page, const QString& pagePath);

    // The record a page would get, without its leading separator: the path followed by its
    // keyword groups, or empty when no tag qualifies or the page is excluded. Thread-safe
    // (touches no buffer), so pages can be scanned in parallel and appended in order.
    QByteArray pageRecord(const QByteArray& page, const QString& pagePath) const;
    // Appends a record from pageRecord (ignored when empty), with CR LF before it when the
    // buffer is not empty.
    void appendRecord(const QByteArray& record);

    const QByteArray& buffer() const { return buffer_; }
    bool isEmpty() const { return buffer_.isEmpty(); }

    // The keyword group of one tag text: the text after
    // "content", trimmed of quotes, spaces and "=", commas turned into TABs with each keyword
    // trimmed of spaces. Cut at 255 characters after the word.
    static QByteArray keywordGroup(const QByteArray& tagText);

    // The indexPal.ttt bytes for an index.ttt buffer: every keyword field, sorted ignoring case
    // (locale-aware), empty ones removed, neighbours equal letter for letter removed.
    static QByteArray keywordList(const QByteArray& indexBuffer);

private:
    QString publicationDir_;
    QStringList exclusions_;
    QByteArray buffer_;
};

} // namespace ql
