/*
 * Finds keys in option lists, in byte and QString forms, and splits and joins the CR LF text the
 * lists are stored as. A lookup scans from the top and returns the line right after the first
 * exact key match, so a switch reads as on only when that next line is exactly "ON".
 * splitConfigLines and splitTextLines differ only in what ends a line, and joinLines writes what
 * both read back.
 */
#include "publication/option_lines.h"

#include <cstring>

namespace ql {

namespace {

// The length test comes first, so "[TITLES]" never matches "TITLE", and because n + 2 is at least
// 2, front() and back() are never called on an empty line.
bool lineIsKey(const QByteArray& line, const char* name) {
    const qsizetype n = static_cast<qsizetype>(std::strlen(name));
    return line.size() == n + 2 && line.front() == '[' && line.back() == ']' &&
           line.mid(1, n) == QByteArrayView(name, n);
}

} // namespace

QByteArray optionValue(const OptionLines& lines, const char* name) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lineIsKey(lines[i], name)) return i + 1 < lines.size() ? lines[i + 1] : QByteArray();
    return {};
}

QString optionValue(const QStringList& lines, const QString& name) {
    const QString key = u'[' + name + u']';
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i] == key) return i + 1 < lines.size() ? lines[i + 1] : QString();
    return {};
}

bool optionIsOn(const OptionLines& lines, const char* name) { return optionValue(lines, name) == "ON"; }

bool optionIsOn(const QStringList& lines, const QString& name) {
    return optionValue(lines, name) == QLatin1String("ON");
}

QByteArray onOffWord(bool on) { return on ? QByteArrayLiteral("ON") : QByteArrayLiteral("OFF"); }

OptionLines splitConfigLines(const QByteArray& text) {
    OptionLines lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lines.append(text.mid(start, i - start));
            ++i; // the byte after the CR
            start = i + 1;
        }
    }
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

QByteArray joinLines(const OptionLines& lines) {
    QByteArray out;
    qsizetype total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

OptionLines splitTextLines(const QByteArray& text) {
    OptionLines lines;
    qsizetype start = 0, i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lines.append(text.mid(start, i - start));
            // A CR followed by an LF counts as one break, and a lone CR or LF ends a line by
            // itself, so "a\n\nb" gives "a", "", "b".
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

} // namespace ql
