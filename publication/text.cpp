/*
 * Converts between Unicode and the Windows-1252 bytes of typed texts. Also provides the ASCII-only
 * case folding and space trimming applied to stored names. Both conversions keep one unit per
 * character: one QChar per byte and one byte per QChar.
 */
#include "publication/text.h"

#include <cstddef>

#include "platform/windows1252.h"

namespace ql {


QString fromWindows1252(const QByteArray& bytes) {
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        s.append(QChar(platform::windows1252CodePoint(static_cast<unsigned char>(c))));
    }
    return s;
}

QByteArray toWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // ASCII and 0xA0..0xFF have the same values in both sets. Any other character is searched
        // for in the high table, skipping bytes that are holes. A character not found there, such
        // as a surrogate half, becomes '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (std::size_t i = 0; i < std::size(platform::kWindows1252High); ++i) {
            const auto byte = static_cast<unsigned char>(0x80 + i);
            if (platform::kWindows1252High[i] == u && !platform::isWindows1252Hole(byte))
                mapped = static_cast<char>(byte);
        }
        out.append(mapped);
    }
    return out;
}

QString asciiLower(const QString& text) {
    QString s = text;
    for (QChar& ch : s)
        if (ch >= u'A' && ch <= u'Z') ch = QChar(ch.unicode() + 32);
    return s;
}

QByteArray asciiLower(const QByteArray& text) {
    QByteArray s = text;
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return s;
}

QString trimSpaces(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    return text.mid(b, e - b);
}

QByteArray trimSpaces(const QByteArray& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return text.mid(b, e - b);
}

} // namespace ql
