#include "publication/text.h"

#include <array>
#include <cstddef>

namespace ql {

namespace {

// Windows-1252 code points for 0x80..0x9F (0 where the code page leaves a hole).
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0,
};

} // namespace

QString fromWindows1252(const QByteArray& bytes) {
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0 && kWindows1252High[b - 0x80] != 0)
            s.append(QChar(kWindows1252High[b - 0x80]));
        else
            s.append(QChar(b));
    }
    return s;
}

QByteArray toWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (std::size_t i = 0; i < kWindows1252High.size(); ++i)
            if (kWindows1252High[i] == u && u != 0) mapped = static_cast<char>(0x80 + i);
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
