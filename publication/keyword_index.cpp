#include "publication/keyword_index.h"

#include "publication/option_lines.h"
#include "publication/text.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace ql {

namespace {

bool matchesWord(const char* p, const char* lower) {
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        const char l = lower[i];
        if (c != l && c != static_cast<char>(l - 32)) return false;
    }
    return true;
}

// Keywords are the page's bytes; they are compared as text in the page's likely encoding.
QString keywordText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(bytes);
    if (!utf8.hasError()) return s;
    return fromWindows1252(bytes);
}

} // namespace

KeywordIndex::KeywordIndex(QString publicationDir, QStringList exclusions)
    : publicationDir_(std::move(publicationDir)), exclusions_(std::move(exclusions)) {}

QByteArray KeywordIndex::keywordGroup(const QByteArray& tagText) {
    const qsizetype at = asciiLower(tagText).indexOf("content");
    if (at < 0) return {};
    QByteArray t = tagText.mid(at + 8, 255);
    qsizetype b = 0;
    while (b < t.size() && (t[b] == ' ' || t[b] == '"' || t[b] == '\'' || t[b] == '=')) ++b;
    t.remove(0, b);
    qsizetype e = t.size();
    while (e > 0 && (t[e - 1] == ' ' || t[e - 1] == '"' || t[e - 1] == '\'')) --e;
    t.truncate(e);
    // Each comma in turn: trim the parts on both sides and join them with a TAB.
    for (qsizetype comma = t.indexOf(','); comma >= 0; comma = t.indexOf(',')) {
        t = trimSpaces(t.left(comma)) + '\t' + trimSpaces(t.mid(comma + 1));
    }
    return t;
}

QByteArray KeywordIndex::pageRecord(const QByteArray& page, const QString& pagePath) const {
    for (const QString& ex : exclusions_)
        if (pagePath == publicationDir_ + ex) return {};

    QByteArray record;
    const char* p = page.constData();
    const qsizetype n = page.size();
    qsizetype pos = 0;
    while (pos < n) {
        while (pos < n && p[pos] != '<') ++pos;
        if (pos >= n) break;
        ++pos;                   // the "<"
        if (n - pos < 4) break;  // the page ends inside the comparison
        const bool body = matchesWord(p + pos, "body");
        const bool meta = matchesWord(p + pos, "meta");
        pos += 4;                // consumed either way
        if (body) break;         // keywords only come from before the body
        if (!meta) continue;
        const qsizetype close = page.indexOf('>', pos);
        if (close < 0) break;    // an unfinished tag is dropped
        const QByteArray tag = page.mid(pos, close - pos);
        pos = close + 1;
        const QByteArray lower = asciiLower(tag);
        if (!lower.contains("keywords") || !lower.contains("content")) continue;
        if (record.isEmpty()) record = pagePath.toUtf8();
        record += '\t';
        record += keywordGroup(tag);
    }
    return record;
}

void KeywordIndex::appendRecord(const QByteArray& record) {
    if (record.isEmpty()) return;
    if (!buffer_.isEmpty()) buffer_ += "\r\n";
    buffer_ += record;
}

void KeywordIndex::addPage(const QByteArray& page, const QString& pagePath) {
    appendRecord(pageRecord(page, pagePath));
}

QByteArray KeywordIndex::keywordList(const QByteArray& buf) {
    // Fields: after the path (up to the record's first TAB), each run after a TAB up to the next
    // TAB, CR or the end of the buffer.
    QList<QByteArray> fields;
    qsizetype i = 0;
    const qsizetype n = buf.size();
    while (i < n) {
        while (i < n && buf[i] != '\t') ++i; // the path (a CR LF before it included)
        while (i < n && buf[i] == '\t') {
            const qsizetype start = ++i;
            while (i < n && buf[i] != '\t' && buf[i] != '\r') ++i;
            fields.append(buf.mid(start, i - start));
        }
    }

    struct Entry {
        QByteArray bytes;
        QString key;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(fields.size()));
    for (auto& f : fields) entries.push_back({f, keywordText(f).toCaseFolded()});
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&collator](const Entry& a, const Entry& b) {
        const int c = collator.compare(a.key, b.key);
        return c != 0 ? c < 0 : a.key < b.key;
    });

    std::vector<QByteArray> kept;
    for (auto& e : entries)
        if (!e.bytes.isEmpty()) kept.push_back(std::move(e.bytes));
    // From the last towards the first: drop an entry equal (letter for letter) to the one before.
    // That collapses each run of equal neighbours to one entry, which is what std::unique does.
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());

    QByteArray out;
    for (const auto& k : kept) {
        out += k;
        out += "\r\n";
    }
    return out;
}

QList<KeywordRecord> readKeywordIndex(const QByteArray& indexBytes) {
    QList<KeywordRecord> records;
    qsizetype start = 0;
    while (start < indexBytes.size()) {
        qsizetype end = indexBytes.indexOf("\r\n", start);
        if (end < 0) end = indexBytes.size();
        const QByteArray line = indexBytes.mid(start, end - start);
        start = end + 2;
        if (line.isEmpty()) continue;
        QList<QByteArray> fields = line.split('\t');
        KeywordRecord record;
        record.pagePath = fields.takeFirst();
        record.keywords = std::move(fields);
        records.append(std::move(record));
    }
    return records;
}

QList<QByteArray> readKeywordList(const QByteArray& listBytes) { return splitTextLines(listBytes); }

} // namespace ql
