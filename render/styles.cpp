#include "render/styles.h"

#include <QStringList>

namespace ql::render {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

// Index just past the string that starts at `i` (a quote), or the end of the text.
qsizetype skipString(const QString& s, qsizetype i)
{
    const QChar quote = s[i];
    for (++i; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\'))
            ++i;
        else if (s[i] == quote)
            return i + 1;
    }
    return s.size();
}

// Index just past the comment that starts at `i` ("/*"), or the end of the text.
qsizetype skipComment(const QString& s, qsizetype i)
{
    const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
    return end < 0 ? s.size() : end + 2;
}

// Font-relative units the engine reads as zero or as pixels, as fractions of an em.
double emFactor(QStringView unit)
{
    if (unit.compare(QLatin1String("ex"), Qt::CaseInsensitive) == 0)
        return 0.5; // the x-height of common text faces is about half their size
    if (unit.compare(QLatin1String("ch"), Qt::CaseInsensitive) == 0)
        return 0.55; // the advance of "0"
    return 0;
}

// Copies `s`, turning ex and ch lengths into em; strings and url(...) stay as they are.
QString rewriteUnits(const QString& s)
{
    QString out;
    out.reserve(s.size() + 16);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = skipString(s, i);
            out += QStringView(s).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype end = skipComment(s, i);
            out += QStringView(s).mid(i, end - i);
            i = end;
            continue;
        }
        if ((c == QLatin1Char('u') || c == QLatin1Char('U')) && QStringView(s).mid(i, 4).compare(QLatin1String("url("), Qt::CaseInsensitive) == 0
            && (i == 0 || !isNameChar(s[i - 1]))) {
            qsizetype end = i + 4;
            while (end < n && s[end] != QLatin1Char(')')) {
                if (s[end] == QLatin1Char('"') || s[end] == QLatin1Char('\''))
                    end = skipString(s, end);
                else
                    ++end;
            }
            end = std::min(end + 1, n);
            out += QStringView(s).mid(i, end - i);
            i = end;
            continue;
        }
        const bool startsNumber = c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit());
        if (!startsNumber) {
            out += c;
            ++i;
            continue;
        }
        // A number starts a length only after a delimiter (not inside a name such as "h1ex").
        qsizetype before = i - 1;
        if (before >= 0 && (s[before] == QLatin1Char('-') || s[before] == QLatin1Char('+')))
            --before;
        qsizetype end = i;
        while (end < n && (s[end].isDigit() || s[end] == QLatin1Char('.')))
            ++end;
        if (before >= 0 && isNameChar(s[before])) {
            out += QStringView(s).mid(i, end - i);
            i = end;
            continue;
        }
        qsizetype unitEnd = end;
        while (unitEnd < n && s[unitEnd].isLetter())
            ++unitEnd;
        const double factor = unitEnd - end == 2 && (unitEnd == n || !isNameChar(s[unitEnd]))
            ? emFactor(QStringView(s).mid(end, 2))
            : 0;
        bool ok = false;
        const double value = QStringView(s).mid(i, end - i).toDouble(&ok);
        if (factor > 0 && ok) {
            out += QString::number(value * factor, 'g', 6) + QLatin1String("em");
        } else {
            out += QStringView(s).mid(i, unitEnd - i);
        }
        i = unitEnd;
    }
    return out;
}

// Splits declarations at top-level semicolons (not inside strings or brackets).
QStringList splitDeclarations(const QString& s)
{
    QStringList parts;
    qsizetype start = 0;
    int depth = 0;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = skipString(s, i);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
            i = skipComment(s, i);
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++depth;
        else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0)
            --depth;
        else if (c == QLatin1Char(';') && depth == 0) {
            parts << s.mid(start, i - start);
            start = i + 1;
        }
        ++i;
    }
    parts << s.mid(start);
    return parts;
}

QString propertyName(const QString& declaration)
{
    const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : declaration.left(colon).trimmed().toLower();
}

QString propertyValue(const QString& declaration)
{
    const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : declaration.mid(colon + 1).trimmed().toLower();
}

} // namespace

QString adaptDeclarations(const QString& declarations)
{
    QString units = rewriteUnits(declarations);
    if (units.contains(QLatin1String("smaller"), Qt::CaseInsensitive)
        || units.contains(QLatin1String("larger"), Qt::CaseInsensitive)) {
        // The engine ignores the relative size keywords: a step is a factor of 1.2.
        QStringList parts = splitDeclarations(units);
        for (QString& part : parts) {
            if (propertyName(part) != QLatin1String("font-size"))
                continue;
            const QString value = propertyValue(part);
            const QString important = value.contains(QLatin1String("!important")) ? QStringLiteral(" !important") : QString();
            const QString keyword = QString(value).remove(QLatin1String("!important")).trimmed();
            if (keyword == QLatin1String("smaller"))
                part = QStringLiteral("font-size:0.833em") + important;
            else if (keyword == QLatin1String("larger"))
                part = QStringLiteral("font-size:1.2em") + important;
        }
        units = parts.join(QLatin1Char(';'));
    }
    if (!units.contains(QLatin1String("sticky"), Qt::CaseInsensitive))
        return units;
    // A sticky box sits where the flow puts it until the reader scrolls past it: the engine
    // gets a relative box (still the frame of its positioned children) without the offsets,
    // which only apply while scrolling.
    QStringList parts = splitDeclarations(units);
    bool sticky = false;
    for (QString& part : parts) {
        if (propertyName(part) != QLatin1String("position"))
            continue;
        QString value = propertyValue(part);
        const bool important = value.contains(QLatin1String("!important"));
        value.remove(QLatin1String("!important"));
        value = value.trimmed();
        if (value == QLatin1String("sticky") || value == QLatin1String("-webkit-sticky")) {
            part = important ? QStringLiteral("position:relative !important") : QStringLiteral("position:relative");
            sticky = true;
        }
    }
    if (!sticky)
        return units;
    QStringList kept;
    for (const QString& part : parts) {
        const QString name = propertyName(part);
        if (name == QLatin1String("top") || name == QLatin1String("bottom") || name == QLatin1String("left")
            || name == QLatin1String("right") || name == QLatin1String("inset"))
            continue;
        kept << part;
    }
    return kept.join(QLatin1Char(';'));
}

QString adaptStyleSheet(const QString& css)
{
    QString out;
    out.reserve(css.size() + 64);
    const qsizetype n = css.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = css[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = skipString(css, i);
            out += QStringView(css).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && css[i + 1] == QLatin1Char('*')) {
            i = skipComment(css, i); // comments are dropped
            continue;
        }
        if (c != QLatin1Char('{')) {
            out += c;
            ++i;
            continue;
        }
        // A block of declarations ends before any further "{"; otherwise this opens a group
        // (@media, @supports) whose rules follow.
        qsizetype j = i + 1;
        while (j < n && css[j] != QLatin1Char('{') && css[j] != QLatin1Char('}')) {
            if (css[j] == QLatin1Char('"') || css[j] == QLatin1Char('\''))
                j = skipString(css, j);
            else if (css[j] == QLatin1Char('/') && j + 1 < n && css[j + 1] == QLatin1Char('*'))
                j = skipComment(css, j);
            else
                ++j;
        }
        out += QLatin1Char('{');
        if (j < n && css[j] == QLatin1Char('{')) {
            ++i;
            continue;
        }
        out += adaptDeclarations(css.mid(i + 1, j - i - 1));
        if (j < n)
            out += QLatin1Char('}');
        i = j + 1;
    }
    return out;
}

} // namespace ql::render
