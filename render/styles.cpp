#include "render/styles.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace ql::render {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

// Index just past the string that starts at `i` (a quote), or the end of the text.
qsizetype skipString(QStringView s, qsizetype i)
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


// Form controls are drawn by boxes named "qlctl-input", "qlctl-select" and "qlctl-textarea"
// (they keep the attributes selectors test): a selector's type names "input", "select" and
// "textarea" become those names, so the page's rules reach the boxes with the specificity they
// were written with. In such a compound ":checked" and ":disabled", which the engine does not
// know, become the attribute tests they mean here ("[checked]", "[disabled]"); "::placeholder"
// (and its prefixed forms) becomes the inner line of a field that shows its placeholder.
QString rewriteControlSelectors(QStringView prelude)
{
    QString out;
    out.reserve(prelude.size() + 16);
    const qsizetype n = prelude.size();
    bool inControl = false; // inside a compound whose type name was rewritten
    QChar previous = QLatin1Char(' ');
    for (qsizetype i = 0; i < n;) {
        const QChar c = prelude[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = skipString(prelude, i);
            out += prelude.mid(i, end - i);
            i = end;
            previous = QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char('[')) { // attribute tests: names and values inside are not types
            qsizetype end = i + 1;
            while (end < n && prelude[end] != QLatin1Char(']')) {
                if (prelude[end] == QLatin1Char('"') || prelude[end] == QLatin1Char('\''))
                    end = skipString(prelude, end);
                else
                    ++end;
            }
            end = std::min(end + 1, n);
            out += prelude.mid(i, end - i);
            i = end;
            previous = QLatin1Char(']');
            continue;
        }
        if (c == QLatin1Char('\\')) { // an escape: copied with the character it escapes
            out += prelude.mid(i, std::min<qsizetype>(2, n - i));
            i += 2;
            previous = QLatin1Char('a');
            continue;
        }
        const bool compoundStart = previous.isSpace() || previous == QLatin1Char('>') || previous == QLatin1Char('+')
            || previous == QLatin1Char('~') || previous == QLatin1Char(',') || previous == QLatin1Char('(');
        if (compoundStart)
            inControl = false;
        if (isNameChar(c) && !c.isDigit()) {
            qsizetype end = i;
            while (end < n && isNameChar(prelude[end]))
                ++end;
            const QStringView word = prelude.mid(i, end - i);
            const bool isType = compoundStart && (end >= n || prelude[end] != QLatin1Char('|'));
            if (isType
                && (word.compare(QLatin1String("input"), Qt::CaseInsensitive) == 0
                    || word.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0
                    || word.compare(QLatin1String("textarea"), Qt::CaseInsensitive) == 0)) {
                out += QLatin1String("qlctl-") + word.toString().toLower();
                inControl = true;
            } else {
                out += word;
            }
            i = end;
            previous = QLatin1Char('a');
            continue;
        }
        if (c == QLatin1Char(':')) {
            // The placeholder text of a field is its inner line while the field shows it.
            const qsizetype from = i + 1 < n && prelude[i + 1] == QLatin1Char(':') ? i + 2 : i + 1;
            qsizetype end = from;
            while (end < n && isNameChar(prelude[end]))
                ++end;
            const QString pseudo = prelude.mid(from, end - from).toString().toLower();
            if (pseudo == QLatin1String("placeholder") || pseudo == QLatin1String("-webkit-input-placeholder")
                || pseudo == QLatin1String("-moz-placeholder") || pseudo == QLatin1String("-ms-input-placeholder")) {
                out += QLatin1String(".qlctl-placeholder>.qlctl-line");
                i = end;
                previous = QLatin1Char('a');
                inControl = false;
                continue;
            }
        }
        if (c == QLatin1Char(':') && inControl && (i + 1 >= n || prelude[i + 1] != QLatin1Char(':'))) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(prelude[end]))
                ++end;
            const QStringView pseudo = prelude.mid(i + 1, end - i - 1);
            if (pseudo.compare(QLatin1String("checked"), Qt::CaseInsensitive) == 0
                || pseudo.compare(QLatin1String("disabled"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('[') + pseudo.toString().toLower() + QLatin1Char(']');
                i = end;
                previous = QLatin1Char(']');
                continue;
            }
        }
        out += c;
        previous = c;
        ++i;
    }
    return out;
}

// Whether `prelude` may name a form control's element (a cheap test before the rewrite).
bool mayNameControl(QStringView prelude)
{
    return prelude.contains(QLatin1String("input"), Qt::CaseInsensitive)
        || prelude.contains(QLatin1String("select"), Qt::CaseInsensitive)
        || prelude.contains(QLatin1String("textarea"), Qt::CaseInsensitive)
        || prelude.contains(QLatin1String("placeholder"), Qt::CaseInsensitive);
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

bool isHtmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

// Whether an element of the document may carry the class (`kind` '.'), the id ('#') or the tag
// name (anything else) `name`, given in lower case.
bool mayCarry(QChar kind, const QString& name, const DocumentNames& names)
{
    if (kind == QLatin1Char('.')) {
        return !names.known || names.classes.contains(name)
            || std::any_of(names.classPrefixes.begin(), names.classPrefixes.end(),
                           [&](const QString& prefix) { return name.startsWith(prefix); });
    }
    if (kind == QLatin1Char('#'))
        return !names.known || names.ids.contains(name);
    return !names.tagsKnown || names.tags.contains(name);
}

// Whether the selector `selector` may match an element of a document with `names`: false only
// when one of its compounds plainly names a tag, a class or an id that no element carries. Every
// compound must match some element (the subject or an ancestor or sibling of it), so one such
// name anywhere rules the selector out. Anything not read with certainty may match.
bool mayMatch(QStringView selector, const DocumentNames& names)
{
    selector = selector.trimmed();
    for (qsizetype i = 0; i < selector.size();) {
        const QChar c = selector[i];
        if (isQuote(c)) {
            i = skipString(selector, i);
            continue;
        }
        if (c == QLatin1Char('\\') || c == QLatin1Char('<') || c == QLatin1Char('!') || c == QLatin1Char('@')
            || c == QLatin1Char(';') || c == QLatin1Char('|') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            return true; // escapes, namespaces, markup debris: not read here
        ++i;
    }
    int depth = 0;
    bool compoundStart = true;
    const qsizetype n = selector.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = selector[i];
        if (isQuote(c)) {
            i = skipString(selector, i);
            compoundStart = false;
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            depth = std::max(depth - 1, 0);
        } else if (depth > 0) {
            // names inside :not(...), :nth-child(...) and [...] are not required names
        } else if (isHtmlSpace(c) || c == QLatin1Char('>') || c == QLatin1Char('+') || c == QLatin1Char('~')) {
            compoundStart = true;
            ++i;
            continue;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('#') || c == QLatin1Char(':')) {
            qsizetype start = i + 1;
            if (c == QLatin1Char(':') && start < n && selector[start] == QLatin1Char(':'))
                ++start; // a pseudo-element
            qsizetype end = start;
            while (end < n && isNameChar(selector[end]))
                ++end;
            if (c != QLatin1Char(':') && end > start
                && !mayCarry(c, selector.mid(start, end - start).toString().toLower(), names))
                return false;
            compoundStart = false;
            i = std::max(end, i + 1);
            continue;
        } else if (compoundStart && isNameChar(c)) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(selector[end]))
                ++end;
            if (!mayCarry(QChar(), selector.mid(i, end - i).toString().toLower(), names))
                return false;
            compoundStart = false;
            i = end;
            continue;
        }
        compoundStart = false;
        ++i;
    }
    return true;
}

// The selectors of `prelude` (a selector list) that may match, as written; nothing when none.
std::optional<QString> keptSelectors(QStringView prelude, const DocumentNames& names)
{
    QStringList kept;
    bool droppedAny = false;
    qsizetype start = 0;
    int depth = 0;
    for (qsizetype i = 0; i <= prelude.size();) {
        if (i < prelude.size()) {
            const QChar c = prelude[i];
            if (isQuote(c)) {
                i = skipString(prelude, i);
                continue;
            }
            if (c == QLatin1Char('(') || c == QLatin1Char('['))
                ++depth;
            else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0)
                --depth;
            if (c != QLatin1Char(',') || depth > 0) {
                ++i;
                continue;
            }
        }
        const QStringView part = prelude.mid(start, i - start);
        if (mayMatch(part, names))
            kept << part.toString();
        else
            droppedAny = true;
        start = ++i;
    }
    if (!droppedAny)
        return prelude.toString();
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char(','));
}

// Appends the rules of `s` to `out`, pruned; false when the blocks are not plainly nested.
bool pruneRules(QStringView s, const DocumentNames& names, QString& out)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        if (s[i].isSpace()) {
            out += s[i];
            ++i;
            continue;
        }
        if (s[i] == QLatin1Char('}'))
            return false;
        const bool atRule = s[i] == QLatin1Char('@');
        qsizetype j = i;
        int depth = 0;
        while (j < n) {
            const QChar c = s[j];
            if (isQuote(c)) {
                j = skipString(s, j);
                continue;
            }
            if (c == QLatin1Char('(') || c == QLatin1Char('['))
                ++depth;
            else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0)
                --depth;
            else if (c == QLatin1Char('{') || c == QLatin1Char('}') || (atRule && depth == 0 && c == QLatin1Char(';')))
                break;
            ++j;
        }
        if (j >= n) {
            out += s.mid(i); // trailing text without a block stays as it is
            return true;
        }
        if (s[j] == QLatin1Char('}'))
            return false;
        if (s[j] == QLatin1Char(';')) { // @import, @charset
            out += s.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        qsizetype k = j + 1;
        int level = 1;
        while (k < n && level > 0) {
            if (isQuote(s[k])) {
                k = skipString(s, k);
                continue;
            }
            if (s[k] == QLatin1Char('{'))
                ++level;
            else if (s[k] == QLatin1Char('}'))
                --level;
            ++k;
        }
        if (level > 0)
            return false; // an unclosed block
        const QStringView prelude = s.mid(i, j - i);
        const QStringView inner = s.mid(j + 1, k - j - 2);
        if (atRule) {
            const bool media = prelude.startsWith(QLatin1String("@media"), Qt::CaseInsensitive)
                && (prelude.size() == 6 || !isNameChar(prelude[6]));
            if (media) {
                out += prelude;
                out += QLatin1Char('{');
                if (!pruneRules(inner, names, out))
                    return false;
                out += QLatin1Char('}');
            } else {
                out += s.mid(i, k - i);
            }
        } else {
            if (inner.contains(QLatin1Char('{')))
                return false; // a block inside a rule's declarations
            if (const std::optional<QString> kept = keptSelectors(prelude, names)) {
                out += *kept;
                out += s.mid(j, k - j);
            }
        }
        i = k;
    }
    return true;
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
    qsizetype preludeStart = 0; // in `out`: where the text before the next block began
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
            if (c == QLatin1Char('}') || c == QLatin1Char(';'))
                preludeStart = out.size();
            continue;
        }
        // The selectors of a rule (not an @-rule's prelude) may name form controls.
        const QStringView prelude = QStringView(out).mid(preludeStart);
        if (!prelude.trimmed().startsWith(QLatin1Char('@')) && mayNameControl(prelude)) {
            const QString rewritten = rewriteControlSelectors(prelude);
            out.truncate(preludeStart);
            out += rewritten;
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
            preludeStart = out.size();
            continue;
        }
        out += adaptDeclarations(css.mid(i + 1, j - i - 1));
        if (j < n)
            out += QLatin1Char('}');
        preludeStart = out.size();
        i = j + 1;
    }
    return out;
}

namespace {

// Adds `name` in lower case to `set`. Most names are already there, and already lower case:
// those are looked up without making a string of their own.
void insertLower(QSet<QString>& set, QStringView name)
{
    const bool lower = std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() >= 0x80 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
    if (!lower) {
        set.insert(name.toString().toLower());
        return;
    }
    if (!set.contains(QString::fromRawData(name.data(), name.size())))
        set.insert(name.toString());
}

} // namespace

DocumentNames collectDocumentNames(const QString& html)
{
    DocumentNames names;
    names.known = true;
    names.tagsKnown = true;
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            // A start tag: its name runs up to a blank, "/" or ">". Of the end tags only a stray
            // "</p>" or "</br>" makes an element (the parser inserts one).
            qsizetype start = i + 1;
            const bool endTag = start < n && html[start] == QLatin1Char('/');
            if (endTag)
                ++start;
            if (start >= n || !html[start].isLetter())
                continue;
            qsizetype end = start + 1;
            while (end < n && !isHtmlSpace(html[end]) && html[end] != QLatin1Char('/') && html[end] != QLatin1Char('>'))
                ++end;
            const QStringView name = QStringView(html).mid(start, end - start);
            if (!endTag || name.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0)
                insertLower(names.tags, name);
            i = end - 1;
            continue;
        }
        if (!names.known)
            continue;
        qsizetype length = 0;
        if ((c == QLatin1Char('c') || c == QLatin1Char('C'))
            && QStringView(html).mid(i, 5).compare(QLatin1String("class"), Qt::CaseInsensitive) == 0)
            length = 5;
        else if ((c == QLatin1Char('i') || c == QLatin1Char('I')) && i + 1 < n
                 && (html[i + 1] == QLatin1Char('d') || html[i + 1] == QLatin1Char('D')))
            length = 2;
        else
            continue;
        const bool isClass = length == 5;
        if (i > 0 && isNameChar(html[i - 1]))
            continue;
        qsizetype j = i + length;
        while (j < n && isHtmlSpace(html[j]))
            ++j;
        if (j >= n || html[j] != QLatin1Char('='))
            continue;
        ++j;
        while (j < n && isHtmlSpace(html[j]))
            ++j;
        qsizetype start = j;
        qsizetype end = j;
        if (j < n && isQuote(html[j])) {
            start = j + 1;
            end = html.indexOf(html[j], start);
            if (end < 0)
                end = n;
        } else {
            while (end < n && !isHtmlSpace(html[end]) && html[end] != QLatin1Char('>'))
                ++end;
        }
        const QStringView value = QStringView(html).mid(start, end - start);
        if (value.contains(QLatin1Char('&'))) {
            // An entity may spell any class or id: none is known for certain (tag names still are).
            names.known = false;
            names.classes.clear();
            names.ids.clear();
            continue;
        }
        for (const QStringView word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Names are split at every blank, and the whole word is kept as well (a reader that
            // splits at spaces only sees it): the set may hold more names than elements carry.
            qsizetype from = 0;
            for (qsizetype w = 0; w <= word.size(); ++w) {
                if (w < word.size() && !isHtmlSpace(word[w]))
                    continue;
                if (w > from)
                    insertLower(isClass ? names.classes : names.ids, word.mid(from, w - from));
                from = w + 1;
            }
            insertLower(isClass ? names.classes : names.ids, word);
        }
        i = std::max(i, end - 1);
    }
    // Elements the parser inserts without a tag of their own: the document's frame, the row
    // group and row around cells written straight into a table, the column group around a
    // column; and what it makes of legacy tags. Inline <svg> pictures become <img> elements.
    for (const char* implied : {"html", "head", "body", "tbody", "tr", "colgroup"})
        names.tags.insert(QLatin1String(implied));
    if (names.tags.contains(QStringLiteral("image")) || names.tags.contains(QStringLiteral("svg")))
        names.tags.insert(QStringLiteral("img"));
    if (names.tags.contains(QStringLiteral("isindex"))) {
        for (const char* made : {"form", "hr", "label", "input"})
            names.tags.insert(QLatin1String(made));
    }
    return names;
}

QString pruneStyleSheet(const QString& css, const DocumentNames& names)
{
    if (!names.known && !names.tagsKnown)
        return css;
    // The engine ends a rule at its first closing brace: with a brace inside a string its reading
    // may differ from this one, so such a sheet is left whole.
    for (qsizetype i = 0; i < css.size();) {
        if (!isQuote(css[i])) {
            ++i;
            continue;
        }
        const qsizetype end = skipString(css, i);
        const QStringView text = QStringView(css).mid(i, end - i);
        if (text.contains(QLatin1Char('{')) || text.contains(QLatin1Char('}')))
            return css;
        i = end;
    }
    QString out;
    out.reserve(css.size());
    if (!pruneRules(css, names, out))
        return css;
    return out;
}

void collectMediaWidths(QStringView text, std::vector<int>& widths)
{
    static const QRegularExpression width(QStringLiteral("(?:min|max)-(?:device-)?width\\s*:\\s*([0-9]*\\.?[0-9]+)\\s*(r?em)?"),
                                          QRegularExpression::CaseInsensitiveOption);
    constexpr qsizetype kLongestQuery = 512;
    auto scan = [&](QStringView query) {
        for (auto it = width.globalMatch(query); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const double value = m.capturedView(1).toDouble() * (m.capturedView(2).isEmpty() ? 1 : 16);
            if (value >= 0 && value < 1e6)
                widths.push_back(static_cast<int>(value + 0.5));
        }
    };
    for (qsizetype at = text.indexOf(QLatin1String("@media"), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QLatin1String("@media"), at + 6, Qt::CaseInsensitive)) {
        const qsizetype brace = text.mid(at, kLongestQuery).indexOf(QLatin1Char('{'));
        scan(text.mid(at, brace < 0 ? kLongestQuery : brace));
    }
    for (qsizetype at = text.indexOf(QLatin1String("media="), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QLatin1String("media="), at + 6, Qt::CaseInsensitive)) {
        const qsizetype end = text.mid(at, kLongestQuery).indexOf(QLatin1Char('>'));
        scan(text.mid(at, end < 0 ? kLongestQuery : end));
    }
}

} // namespace ql::render
