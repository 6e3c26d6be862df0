/*
 * Turns raw document bytes and HTML text into what the view draws and navigates by. Bytes are
 * decoded by BOM, a UTF-8 charset declaration or Windows-1252, and a small scanner (tagEnd,
 * parseTag, TagWalker) reads tags in order. prepareDocument drives one walker over the page and
 * rewrites it: links carry their target in an encoded URL, mapped images carry their map name, and
 * form controls become styled still boxes; the base target, map areas, body colours and bgsound
 * tags are collected on the side. parseFrameSet uses the same scanner to build a bounded FrameNode
 * tree. The rest resolves names, splits frame sizes, hit-tests map areas and routes link targets.
 */
#include "render/htmlsupport.h"

#include <QPolygon>
#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>
#include <QUrl>
#include <algorithm>
#include <numeric>

#include "platform/windows1252.h"

namespace ql::html {

namespace {

// Two or more characters before the colon count as a scheme, so "http:x" and "mailto:a" match
// while "c:/dir" does not.
bool hasScheme(const QString& s)
{
    // Two or more letters before the first ":" (a single letter is a drive).
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    return re.match(s).hasMatch();
}

bool isDrive(const QString& s)
{
    // The first character must be an ASCII letter followed by ":", as in "C:" or "c:/x"; any
    // non-ASCII letter is rejected.
    return s.size() >= 2 && s[1] == QLatin1Char(':') && s[0].isLetter() && s[0].unicode() < 128;
}

// Folds "." and ".." segments of a "/"-separated path, keeping a "/" or "x:/" prefix.
QString normalisePath(const QString& path)
{
    QString prefix;
    QString rest = path;
    if (isDrive(rest)) {
        prefix = rest.left(2);
        rest = rest.mid(2);
    }
    if (rest.startsWith(QLatin1Char('/'))) {
        prefix += QLatin1Char('/');
        rest = rest.mid(1);
    }
    // Worked example: "/a/../../b/" gives prefix "/", segments a, .., .., b folding to [b], result
    // "/b/". A ".." with nothing left to remove is dropped, so the path never climbs above its
    // prefix; the trailing "/" is kept only when some segment remains.
    const bool trailingSlash = rest.endsWith(QLatin1Char('/'));
    QStringList out;
    for (const QString& seg : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out << seg;
    }
    QString result = prefix + out.join(QLatin1Char('/'));
    if (trailingSlash && !out.isEmpty())
        result += QLatin1Char('/');
    return result;
}

} // namespace

// Position just after the tag that starts at `pos` ('<'), honouring quoted attribute values;
// -1 when the text ends inside the tag.
qsizetype tagEnd(const QString& s, qsizetype pos)
{
    // Holds the open quote character while inside a quoted value; null outside one, so a '>'
    // inside quotes does not end the tag, e.g. <img alt="a>b"> ends after the last '>'.
    QChar quote;
    for (qsizetype i = pos + 1; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quote only opens a value right after "=" (possibly with blanks before it).
            qsizetype j = i - 1;
            // Steps back over blanks to the character before the quote; a quote not preceded by
            // '=' is plain text, so an apostrophe in a name does not swallow the rest of the tag.
            while (j > pos && s[j].isSpace())
                --j;
            if (s[j] == QLatin1Char('='))
                quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return -1;
}

// Parses the tag text between '<' and '>' (exclusive).
Tag parseTag(const QString& inner)
{
    // Example: for " A HREF='x.htm' nohref" the name is "a", with attributes href = "x.htm" and
    // nohref with an empty value.
    Tag tag;
    qsizetype i = 0;
    const qsizetype n = inner.size();
    while (i < n && inner[i].isSpace())
        ++i;
    const qsizetype nameStart = i;
    if (i < n && inner[i] == QLatin1Char('/'))
        ++i;
    while (i < n && !inner[i].isSpace() && inner[i] != QLatin1Char('/') && inner[i] != QLatin1Char('>'))
        ++i;
    // End tags keep their slash, so "/A" becomes the name "/a"; callers compare against names such
    // as "/map" and "/frameset".
    tag.name = inner.mid(nameStart, i - nameStart).toLower();
    // Everything after the name, unparsed; prepareDocument keeps this text for bgsound tags.
    tag.afterName = inner.mid(i);
    while (i < n) {
        while (i < n && (inner[i].isSpace() || inner[i] == QLatin1Char('/')))
            ++i;
        if (i >= n)
            break;
        const qsizetype attrStart = i;
        while (i < n && !inner[i].isSpace() && inner[i] != QLatin1Char('=') && inner[i] != QLatin1Char('/'))
            ++i;
        Attribute a;
        a.name = inner.mid(attrStart, i - attrStart).toLower();
        qsizetype j = i;
        while (j < n && inner[j].isSpace())
            ++j;
        // Three cases: a quoted value runs to the matching quote, an unquoted value runs to the
        // next blank, and with no "=" the attribute has an empty value.
        if (j < n && inner[j] == QLatin1Char('=')) {
            ++j;
            while (j < n && inner[j].isSpace())
                ++j;
            if (j < n && (inner[j] == QLatin1Char('"') || inner[j] == QLatin1Char('\''))) {
                const QChar q = inner[j];
                qsizetype end = inner.indexOf(q, j + 1);
                // An unterminated quote takes the rest of the tag text as the value.
                if (end < 0)
                    end = n;
                a.value = decodeEntities(inner.mid(j + 1, end - j - 1));
                i = std::min(end + 1, n);
            } else {
                qsizetype end = j;
                while (end < n && !inner[end].isSpace())
                    ++end;
                a.value = decodeEntities(inner.mid(j, end - j));
                i = end;
            }
        }
        // The attribute exactly as written (spacing and quotes included), used when a tag is
        // rebuilt with some attributes replaced.
        a.raw = inner.mid(attrStart, i - attrStart);
        // An empty name means the scan stopped on a character that cannot start a name; skipping
        // one character keeps the loop moving.
        if (a.name.isEmpty()) { // stray character such as "="
            ++i;
            continue;
        }
        tag.attributes.push_back(std::move(a));
    }
    return tag;
}

// Returns the first attribute of that name; names are stored lower-case, so `name` must be
// lower-case to match.
const Attribute* findAttribute(const Tag& tag, const char* name)
{
    for (const Attribute& a : tag.attributes)
        if (a.name == QLatin1String(name))
            return &a;
    return nullptr;
}

namespace {

// Walks the tags of a document in order, skipping comments and the contents of script and style.
class TagWalker {
public:
    // Keeps a reference to the text, so the string must outlive the walker. Nested loops that call
    // next() on the same walker consume tags the outer loop then never sees.
    explicit TagWalker(const QString& s) : s_(s) {}
    // Next tag; false at the end. start/end give the tag's extent (end after '>').
    bool next(Tag& tag, qsizetype& start, qsizetype& end)
    {
        while (pos_ < s_.size()) {
            const qsizetype lt = s_.indexOf(QLatin1Char('<'), pos_);
            if (lt < 0) {
                pos_ = s_.size();
                return false;
            }
            // A comment is skipped to its "-->", or to the end of the text when none follows.
            if (s_.mid(lt, 4) == QLatin1String("<!--")) {
                const qsizetype close = s_.indexOf(QLatin1String("-->"), lt + 4);
                pos_ = close < 0 ? s_.size() : close + 3;
                continue;
            }
            const QChar after = lt + 1 < s_.size() ? s_[lt + 1] : QChar();
            if (after == QLatin1Char('!') || after == QLatin1Char('?')) { // "<!DOCTYPE", "<?xml"
                const qsizetype close = s_.indexOf(QLatin1Char('>'), lt + 2);
                pos_ = close < 0 ? s_.size() : close + 1;
                continue;
            }
            // A "<" not followed by a letter or "/" is text, e.g. "a < b"; scanning resumes one
            // character later.
            if (!after.isLetter() && after != QLatin1Char('/')) {
                pos_ = lt + 1; // "<" as text
                continue;
            }
            const qsizetype e = tagEnd(s_, lt);
            // A tag that never closes ends the walk; nothing after it is returned.
            if (e < 0) {
                pos_ = s_.size();
                return false;
            }
            tag = parseTag(s_.mid(lt + 1, e - lt - 2));
            start = lt;
            end = e;
            pos_ = e;
            // After a script or style start tag the cursor jumps to its closing tag, so
            // markup-like text inside is never parsed; the end tag is the next tag returned. With
            // no end tag the rest of the text is skipped.
            if (tag.name == QLatin1String("script") || tag.name == QLatin1String("style")) {
                const qsizetype close = s_.indexOf(QLatin1String("</") + tag.name, e, Qt::CaseInsensitive);
                pos_ = close < 0 ? s_.size() : close;
            }
            return true;
        }
        return false;
    }

private:
    const QString& s_;
    qsizetype pos_ = 0;
};

// "&" is replaced first so the entities added after it are not escaped twice. Single quotes stay,
// as every rebuilt attribute is written inside double quotes.
QString htmlEscapeAttribute(const QString& s)
{
    QString out = s;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

} // namespace

// ------------------------------------------------------------------------------------- names

QString resolveName(const QString& base, const QString& relative)
{
    QString r = relative.trimmed();
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (r.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        r = r.mid(7);
    else if (r.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        r = r.mid(5);
    // Names with a real scheme (http:, mailto: ...) are returned unchanged, not resolved against
    // the base.
    if (hasScheme(r))
        return r;
    QString anchor;
    const qsizetype hash = r.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        anchor = r.mid(hash);
        r = r.left(hash);
    }
    QString b = splitAnchor(base).first;
    b.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The base's own anchor is dropped and replaced by the new one, e.g. base "p.htm#a" with "#b"
    // gives "p.htm#b".
    if (r.isEmpty()) // "#anchor" alone: the base document itself
        return b + anchor;
    // A name starting with "/" or a drive is already rooted; only its "." and ".." segments are
    // folded.
    if (r.startsWith(QLatin1Char('/')) || isDrive(r))
        return normalisePath(r) + anchor;
    const qsizetype slash = b.lastIndexOf(QLatin1Char('/'));
    QString folder = slash >= 0 ? b.left(slash + 1) : QString();
    // A base such as "c:page.htm" has no slash; its folder is the drive "c:", so "x.htm" becomes
    // "c:x.htm".
    if (folder.isEmpty() && isDrive(b))
        folder = b.left(2);
    return normalisePath(folder + r) + anchor;
}

bool isExternalName(const QString& name)
{
    return hasScheme(name.trimmed());
}

// Splits at the first "#", returning the anchor without the "#": "p.htm#top" gives ("p.htm",
// "top"); with no "#" the anchor is null.
std::pair<QString, QString> splitAnchor(const QString& name)
{
    const qsizetype hash = name.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return {name, QString()};
    return {name.left(hash), name.mid(hash + 1)};
}

// -------------------------------------------------------------------------------- link scheme

QString encodeLink(const LinkRef& link)
{
    // Target and href are percent-encoded, so "&", "=" or "#" inside them cannot break the
    // "t=...&h=..." query that decodeLink splits.
    return QString::fromLatin1(kLinkScheme) + QStringLiteral("://link?t=")
        + QString::fromLatin1(QUrl::toPercentEncoding(link.target)) + QStringLiteral("&h=")
        + QString::fromLatin1(QUrl::toPercentEncoding(link.href));
}

QString encodeLinkAttribute(const LinkRef& link)
{
    return htmlEscapeAttribute(encodeLink(link));
}

std::optional<LinkRef> decodeLink(const QString& url)
{
    const QString prefix = QString::fromLatin1(kLinkScheme) + QStringLiteral("://link?");
    if (!url.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    LinkRef link;
    bool sawHref = false;
    for (const QString& part : url.mid(prefix.size()).split(QLatin1Char('&'))) {
        // Each part's first two characters are its key; parts with any other key are ignored, and
        // a repeated key keeps its last value.
        const QString value = QUrl::fromPercentEncoding(part.mid(2).toLatin1());
        if (part.startsWith(QLatin1String("t=")))
            link.target = value;
        else if (part.startsWith(QLatin1String("h="))) {
            link.href = value;
            sawHref = true;
        }
    }
    // An href is required; a missing t= leaves an empty target, which routeClick treats as the
    // same frame.
    if (!sawHref)
        return std::nullopt;
    return link;
}

// --------------------------------------------------------------------------- text decoding

QString fromWindows1252(const QByteArray& data)
{
    // One character per byte, so the result has exactly data.size() characters.
    QString out;
    out.resize(data.size());
    QChar* p = out.data();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        p[i] = QChar(platform::windows1252CodePoint(b));
    }
    return out;
}

// Order: UTF-8 BOM (stripped), UTF-16 BOM in either byte order, a charset declaring UTF-8 in the
// first 2048 bytes, else Windows-1252, so any byte sequence decodes to some text.
QString decodeDocument(const QByteArray& data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        auto enc = QStringConverter::encodingForData(data);
        if (enc) {
            QStringDecoder dec(*enc);
            return dec.decode(data);
        }
    }
    // The head is lower-cased before matching, so "CHARSET=UTF-8" and "charset='utf8'" both select
    // UTF-8.
    const QByteArray head = data.left(2048).toLower();
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*[\"']?\\s*utf-?8"));
    if (charsetRe.match(QString::fromLatin1(head)).hasMatch())
        return QString::fromUtf8(data);
    return fromWindows1252(data);
}

QString decodeEntities(const QString& text)
{
    // Text without "&" is returned as it came, without copying.
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('&')) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        // A ";" more than ten characters away is not treated as an entity end, so "&" in plain
        // text such as "A & B; later" stays literal.
        if (semi < 0 || semi - i > 10) {
            out += c;
            ++i;
            continue;
        }
        const QString ent = text.mid(i + 1, semi - i - 1);
        QString rep;
        if (ent.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = (ent.size() > 1 && (ent[1] == QLatin1Char('x') || ent[1] == QLatin1Char('X')))
                ? ent.mid(2).toUInt(&ok, 16)
                : ent.mid(1).toUInt(&ok, 10);
            // Only code points 1 to 0x10FFFF outside the surrogate range are replaced: "&#x41;"
            // gives "A", while "&#0;" and "&#xD800;" stay as written.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                rep = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (ent == QLatin1String("amp")) {
            rep = QStringLiteral("&");
        } else if (ent == QLatin1String("lt")) {
            rep = QStringLiteral("<");
        } else if (ent == QLatin1String("gt")) {
            rep = QStringLiteral(">");
        } else if (ent == QLatin1String("quot")) {
            rep = QStringLiteral("\"");
        } else if (ent == QLatin1String("apos")) {
            rep = QStringLiteral("'");
        } else if (ent == QLatin1String("nbsp")) {
            rep = QString(QChar(0xA0));
        }
        // Unknown names such as "&copy;" are kept literally, and only the "&" is consumed before
        // scanning goes on.
        if (rep.isEmpty()) {
            out += c;
            ++i;
            continue;
        }
        out += rep;
        i = semi + 1;
    }
    return out;
}

// ------------------------------------------------------------------------------ image maps

namespace {

// Values may be separated by blanks, commas or semicolons; at most 2000 are read.
QList<int> parseCoords(const QString& text)
{
    QList<int> out;
    static const QRegularExpression sep(QStringLiteral("[\\s,;]+"));
    for (const QString& part : text.split(sep, Qt::SkipEmptyParts)) {
        if (out.size() >= 2000)
            break;
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        // A non-number becomes 0 rather than being dropped, so later values keep their x/y
        // pairing; decimals are truncated and values clamped to ±1,000,000, e.g. "10.7,abc" gives
        // 10, 0.
        out << (ok ? static_cast<int>(std::clamp(v, -1e6, 1e6)) : 0);
    }
    return out;
}

// The shape is matched by prefix, so "circle" and "circ" both give a circle; any other shape value
// leaves the MapArea's default shape.
MapArea parseArea(const Tag& tag, const QString& baseTarget)
{
    MapArea a;
    const Attribute* shape = findAttribute(tag, "shape");
    const QString s = shape ? shape->value.trimmed().toLower() : QString();
    if (s.startsWith(QLatin1String("circ")))
        a.shape = MapArea::Circle;
    else if (s.startsWith(QLatin1String("poly")))
        a.shape = MapArea::Poly;
    else if (s == QLatin1String("default"))
        a.shape = MapArea::Default;
    if (const Attribute* c = findAttribute(tag, "coords"))
        a.coords = parseCoords(c->value);
    // An area without href, or with a nohref attribute, is marked noHref; its target falls back to
    // the page's base target.
    if (const Attribute* h = findAttribute(tag, "href"))
        a.href = h->value.trimmed();
    else
        a.noHref = true;
    if (findAttribute(tag, "nohref"))
        a.noHref = true;
    const Attribute* t = findAttribute(tag, "target");
    a.target = t ? t->value.trimmed() : baseTarget;
    return a;
}

// Form controls have no widgets here: each is replaced by boxes that look like the control at
// rest. The look comes from the "qlctl-" classes of the user-agent style sheet, so the page's own
// rules on the control's class or id (width, font, margins) still apply; only the size the
// control's attributes ask for (size, cols, rows) is written inline, on an inner box.

constexpr int kMaxControls = 20000;        // controls drawn per page; later ones are dropped
constexpr int kMaxControlChars = 1000;     // value or caption text kept per control
constexpr int kMaxTextareaChars = 65536;   // text kept per multi-line field
constexpr int kMaxControlColumns = 1000;   // size / cols
constexpr int kMaxControlRows = 500;       // rows / list box size
constexpr int kMaxSelectOptions = 10000;   // options read per list

// Average character width of the control font, in em; fields are `size` of these wide.
constexpr double kFieldCharEm = 0.55;
// Width of one character in the monospaced text of a multi-line field, in em.
constexpr double kMonospaceCharEm = 0.6;
constexpr double kLineEm = 1.2;

// Null QString when the attribute is absent, empty when present without a value.
QString attributeValue(const Tag& tag, const char* name)
{
    const Attribute* a = findAttribute(tag, name);
    return a ? a->value : QString();
}

// Only a positive integer is used, capped at `most`: size="5000" with most 1000 gives 1000; "0",
// "-3" or "abc" give the fallback.
int boundedNumber(const Tag& tag, const char* name, int fallback, int most)
{
    bool ok = false;
    const int v = attributeValue(tag, name).trimmed().toInt(&ok);
    return ok && v > 0 ? std::min(v, most) : fallback;
}

// Two decimals: 20 columns of 0.55 em give "11.00em".
QString em(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral("em");
}

// The element name of the box that replaces a control: "qlctl-" and the control's own name, so
// that the page's rules on "input", "select" and "textarea" (rewritten to these names with the
// style sheets) reach the box with the specificity they were written with.
QString controlElement(const Tag& tag)
{
    return QStringLiteral("qlctl-") + tag.name;
}

// Whether a control's attribute goes to its box: the ones selectors test ([type="text"],
// [disabled], [name=q] ...), never the legacy ones the markup pass would turn into styles.
bool keptControlAttribute(const QString& name)
{
    // Any "data-" or "aria-" attribute is kept as well, since page selectors may test those.
    static const QSet<QString> kept = {
        QStringLiteral("id"), QStringLiteral("style"), QStringLiteral("title"), QStringLiteral("lang"),
        QStringLiteral("dir"), QStringLiteral("type"), QStringLiteral("name"), QStringLiteral("value"),
        QStringLiteral("placeholder"), QStringLiteral("checked"), QStringLiteral("selected"), QStringLiteral("disabled"),
        QStringLiteral("readonly"), QStringLiteral("required"), QStringLiteral("multiple"), QStringLiteral("size"),
        QStringLiteral("maxlength"), QStringLiteral("minlength"), QStringLiteral("min"), QStringLiteral("max"),
        QStringLiteral("step"), QStringLiteral("pattern"), QStringLiteral("autocomplete"), QStringLiteral("autofocus"),
        QStringLiteral("form"), QStringLiteral("list"), QStringLiteral("accept"), QStringLiteral("alt"),
        QStringLiteral("rows"), QStringLiteral("cols"), QStringLiteral("wrap"), QStringLiteral("tabindex"),
        QStringLiteral("role"), QStringLiteral("inputmode"), QStringLiteral("spellcheck")};
    return kept.contains(name) || name.startsWith(QLatin1String("data-")) || name.startsWith(QLatin1String("aria-"));
}

// Start tag of the box that replaces a control: its look classes first ("qlctl-disabled" added
// for a disabled control), then the control's own class and the attributes selectors test
// (values longer than a control's text are left out: no page rule tests such a value).
QString controlOpen(const Tag& tag, const QString& lookClasses)
{
    // Example: a disabled checkbox with class="big" opens as <qlctl-input class="qlctl-check
    // qlctl-disabled big" ...>.
    QString out = QLatin1Char('<') + controlElement(tag) + QStringLiteral(" class=\"") + lookClasses;
    if (findAttribute(tag, "disabled"))
        out += QStringLiteral(" qlctl-disabled");
    const QString own = attributeValue(tag, "class").simplified();
    if (!own.isEmpty())
        out += QLatin1Char(' ') + htmlEscapeAttribute(own);
    out += QLatin1Char('"');
    // Only the first occurrence of an attribute is written; later duplicates are skipped.
    QSet<QString> written;
    for (const Attribute& a : tag.attributes) {
        if (!keptControlAttribute(a.name) || a.value.size() > kMaxControlChars || written.contains(a.name))
            continue;
        written.insert(a.name);
        // The type is matched without regard to case, as browsers do ([type=text] matches TYPE=TEXT).
        const QString value = a.name == QLatin1String("type") ? a.value.trimmed().toLower() : a.value;
        out += QLatin1Char(' ') + a.name + QStringLiteral("=\"") + htmlEscapeAttribute(value) + QLatin1Char('"');
    }
    return out + QLatin1Char('>');
}

QString controlClose(const Tag& tag)
{
    return QStringLiteral("</") + controlElement(tag) + QLatin1Char('>');
}

QString controlText(const QString& text)
{
    return text.left(kMaxControlChars).toHtmlEscaped();
}

// The boxes of an <input>; empty for hidden inputs.
QString inputControl(const Tag& tag)
{
    // Type decides the box: hidden gives nothing, checkbox and radio a mark, image a plain <img>,
    // submit, reset and button a captioned button, and every other or missing type a one-line
    // field.
    const QString type = attributeValue(tag, "type").trimmed().toLower();
    const bool checked = findAttribute(tag, "checked") != nullptr;
    if (type == QLatin1String("hidden"))
        return QString();
    if (type == QLatin1String("checkbox"))
        return controlOpen(tag, checked ? QStringLiteral("qlctl-check qlctl-checked") : QStringLiteral("qlctl-check"))
            + controlClose(tag);
    if (type == QLatin1String("radio"))
        return controlOpen(tag, checked ? QStringLiteral("qlctl-radio qlctl-checked") : QStringLiteral("qlctl-radio"))
            + (checked ? QStringLiteral("<span class=\"qlctl-dot\"></span>") : QString()) + controlClose(tag);
    if (type == QLatin1String("image"))
        return QStringLiteral("<img src=\"") + htmlEscapeAttribute(attributeValue(tag, "src")) + QStringLiteral("\" alt=\"")
            + htmlEscapeAttribute(attributeValue(tag, "alt")) + QStringLiteral("\">");
    // A missing or empty value gives the caption "Submit" or "Reset"; a plain button shows no
    // caption.
    if (type == QLatin1String("submit") || type == QLatin1String("reset") || type == QLatin1String("button")) {
        QString caption = attributeValue(tag, "value");
        if (caption.isEmpty())
            caption = type == QLatin1String("reset") ? QStringLiteral("Reset")
                : type == QLatin1String("submit") ? QStringLiteral("Submit")
                                                 : QString();
        return controlOpen(tag, QStringLiteral("qlctl-button")) + controlText(caption) + controlClose(tag);
    }
    // Every other type is a one-line field.
    const int columns = boundedNumber(tag, "size", 20, kMaxControlColumns);
    QString value = attributeValue(tag, "value").left(kMaxControlChars);
    QString look = QStringLiteral("qlctl-field");
    // A password shows one bullet per character of its value, so its length shows but not its
    // text.
    if (type == QLatin1String("password"))
        value = QString(value.size(), QChar(0x2022));
    // With no value the placeholder is shown instead, marked with "qlctl-placeholder"; an empty
    // password field shows its placeholder as well.
    if (value.isEmpty()) {
        value = attributeValue(tag, "placeholder").simplified();
        if (!value.isEmpty())
            look += QStringLiteral(" qlctl-placeholder");
    }
    return controlOpen(tag, look) + QStringLiteral("<span class=\"qlctl-line\" style=\"width:") + em(columns * kFieldCharEm)
        + QStringLiteral("\">") + controlText(value) + QStringLiteral("</span>") + controlClose(tag);
}

// One entry of a list: its decoded, whitespace-collapsed text and whether it carried "selected".
struct SelectOption {
    QString text;
    bool selected = false;
};

// The boxes of a <select>: a drop-down box showing the chosen (else first) entry, or a list box
// of `size` rows when it asks for more than one row or allows several choices.
QString selectControl(const Tag& tag, const QList<SelectOption>& options)
{
    // The widest option text sets the width, capped at 1000 characters and at least 1, e.g. a
    // longest option of 12 characters gives 6.60em.
    qsizetype widest = 0;
    for (const SelectOption& o : options)
        widest = std::max(widest, o.text.size());
    widest = std::min<qsizetype>(widest, kMaxControlColumns);
    const bool multiple = findAttribute(tag, "multiple") != nullptr;
    // Rows come from size, default 4 when several choices are allowed and 1 otherwise; either more
    // than one row or "multiple" makes a list box.
    const int rows = boundedNumber(tag, "size", multiple ? 4 : 1, kMaxControlRows);
    if (rows > 1 || multiple) {
        QString out = controlOpen(tag, QStringLiteral("qlctl-list")) + QStringLiteral("<span class=\"qlctl-rows\" style=\"height:")
            + em(rows * kLineEm) + QStringLiteral(";min-width:") + em(std::max<qsizetype>(widest, 1) * kFieldCharEm)
            + QStringLiteral("\">");
        // Only as many options as there are rows are drawn: size="3" shows the first three in a
        // box 3.60em high.
        for (qsizetype i = 0; i < options.size() && i < rows; ++i)
            out += (options[i].selected ? QStringLiteral("<span class=\"qlctl-option qlctl-selected\">")
                                        : QStringLiteral("<span class=\"qlctl-option\">"))
                + controlText(options[i].text) + QStringLiteral("</span>");
        return out + QStringLiteral("</span>") + controlClose(tag);
    }
    // The drop-down shows the first option marked selected, else the first option; with no options
    // it shows nothing.
    QString shown;
    for (const SelectOption& o : options)
        if (o.selected) {
            shown = o.text;
            break;
        }
    if (shown.isNull() && !options.isEmpty())
        shown = options.first().text;
    return controlOpen(tag, QStringLiteral("qlctl-select")) + QStringLiteral("<span class=\"qlctl-line\" style=\"width:")
        + em(std::max<qsizetype>(widest, 1) * kFieldCharEm) + QStringLiteral("\">") + controlText(shown)
        + QStringLiteral("</span><span class=\"qlctl-arrow\"></span>") + controlClose(tag);
}

// The boxes of a <textarea> holding `text` (its raw content).
QString textareaControl(const Tag& tag, QString text)
{
    // Defaults are 20 columns and 2 rows: 12.00em wide and 2.40em high.
    const int columns = boundedNumber(tag, "cols", 20, kMaxControlColumns);
    const int rows = boundedNumber(tag, "rows", 2, kMaxControlRows);
    text = decodeEntities(text.left(kMaxTextareaChars));
    // One line break right after the start tag is dropped, and CR LF pairs become LF.
    if (text.startsWith(QLatin1String("\r\n")))
        text.remove(0, 2);
    else if (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return controlOpen(tag, QStringLiteral("qlctl-textarea")) + QStringLiteral("<span class=\"qlctl-text\" style=\"width:")
        + em(columns * kMonospaceCharEm) + QStringLiteral(";height:") + em(rows * kLineEm) + QStringLiteral("\">")
        + text.left(kMaxTextareaChars).toHtmlEscaped() + QStringLiteral("</span>") + controlClose(tag);
}

} // namespace

// Areas are tested in document order and the first hit wins; a default area matches any point, so
// areas after it never match.
const MapArea* hitArea(const QList<MapArea>& areas, QPoint p)
{
    for (const MapArea& a : areas) {
        const QList<int>& c = a.coords;
        switch (a.shape) {
        case MapArea::Rect:
            // A rectangle needs four values; its corners are ordered first, so "50,50,10,10"
            // covers the same area as "10,10,50,50".
            if (c.size() >= 4 && QRect(QPoint(std::min(c[0], c[2]), std::min(c[1], c[3])),
                                       QPoint(std::max(c[0], c[2]), std::max(c[1], c[3])))
                                     .contains(p))
                return &a;
            break;
        case MapArea::Circle:
            if (c.size() >= 3) {
                // Squares are taken in 64 bits: coordinates can reach 1,000,000, whose square does
                // not fit in an int.
                const qint64 dx = p.x() - c[0], dy = p.y() - c[1], r = c[2];
                if (dx * dx + dy * dy <= r * r)
                    return &a;
            }
            break;
        case MapArea::Poly:
            if (c.size() >= 6) {
                QPolygon poly;
                // Coordinates are read in x/y pairs; an odd last value is ignored, and fewer than
                // three points never match.
                for (qsizetype i = 0; i + 1 < c.size(); i += 2)
                    poly << QPoint(c[i], c[i + 1]);
                if (poly.containsPoint(p, Qt::OddEvenFill))
                    return &a;
            }
            break;
        case MapArea::Default:
            return &a;
        }
    }
    return nullptr;
}

// The map name and image source travel in the image URL, so the view can tell which map belongs to
// a clicked image.
QString encodeMappedImage(const QString& mapName, const QString& src)
{
    return QString::fromLatin1(kImageScheme) + QStringLiteral("://img?m=")
        + QString::fromLatin1(QUrl::toPercentEncoding(mapName)) + QStringLiteral("&s=")
        + QString::fromLatin1(QUrl::toPercentEncoding(src));
}

// Parts with other keys are ignored; a URL without m= or s= still decodes, with those fields left
// empty.
std::optional<MappedImage> decodeMappedImage(const QString& url)
{
    const QString prefix = QString::fromLatin1(kImageScheme) + QStringLiteral("://img?");
    if (!url.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    MappedImage img;
    for (const QString& part : url.mid(prefix.size()).split(QLatin1Char('&'))) {
        const QString value = QUrl::fromPercentEncoding(part.mid(2).toLatin1());
        if (part.startsWith(QLatin1String("m=")))
            img.mapName = value;
        else if (part.startsWith(QLatin1String("s=")))
            img.src = value;
    }
    return img;
}

// Six bare hex digits get a "#", so "ff0000" reads as "#ff0000"; anything QColor cannot parse
// gives an invalid colour.
QColor parseHtmlColor(const QString& text)
{
    QString t = text.trimmed();
    static const QRegularExpression bareHex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (bareHex.match(t).hasMatch())
        t.prepend(QLatin1Char('#'));
    const QColor c = QColor::fromString(t);
    return c.isValid() ? c : QColor();
}

// ------------------------------------------------------------------------- document rewrite

PreparedDocument prepareDocument(const QString& html)
{
    // The first pass only looks for a <base target> before the body, since links earlier in the
    // page need it too; it stops at the first base with a target or at <body>.
    PreparedDocument doc;
    {
        TagWalker walker(html);
        Tag tag;
        qsizetype s = 0, e = 0;
        while (walker.next(tag, s, e)) {
            if (tag.name == QLatin1String("base")) {
                if (const Attribute* t = findAttribute(tag, "target")) {
                    doc.baseTarget = t->value.trimmed();
                    break;
                }
            } else if (tag.name == QLatin1String("body")) {
                break;
            }
        }
    }
    // The second pass copies the page into `out`, replacing some tags; `copied` marks how far the
    // original text has been copied.
    TagWalker walker(html);
    Tag tag;
    qsizetype s = 0, e = 0, copied = 0;
    QString out;
    out.reserve(html.size() + html.size() / 8);
    QString currentMap; // lower-case name of the <map> being read, "" outside one
    bool inMap = false;
    int controls = 0;
    // The markup from the current tag's start up to `until` is replaced by `with`.
    auto replace = [&](const QString& with, qsizetype until) {
        // Text between the last replacement and this tag's start is copied unchanged, then the
        // replacement, and copying resumes at `until`.
        out += QStringView(html).mid(copied, s - copied);
        out += with;
        copied = until;
    };
    // The same for a form control, dropped past the page's limit of controls.
    auto replaceControl = [&](const QString& box, qsizetype until) {
        // The counter also counts dropped and hidden controls, so every control after the 20000th
        // is removed from the page.
        replace(++controls <= kMaxControls ? box : QString(), until);
    };
    while (walker.next(tag, s, e)) {
        // A map is named by its name, else its id, lower-cased; the <map> tag itself stays in the
        // page.
        if (tag.name == QLatin1String("map")) {
            const Attribute* n = findAttribute(tag, "name");
            if (!n)
                n = findAttribute(tag, "id");
            currentMap = n ? n->value.trimmed().toLower() : QString();
            inMap = true;
            continue;
        }
        if (tag.name == QLatin1String("/map")) {
            inMap = false;
            continue;
        }
        // Areas go to their map, at most 1000 per map. There is no continue here, so an area with
        // an href is also rewritten as a link below.
        if (tag.name == QLatin1String("area") && inMap && !currentMap.isEmpty()) {
            QList<MapArea>& areas = doc.maps[currentMap];
            if (areas.size() < 1000)
                areas << parseArea(tag, doc.baseTarget);
        }
        // Only an image with both usemap and src is rewritten: its src becomes the encoded image
        // URL carrying the lower-cased map name without "#", and its other attributes are copied
        // raw.
        if (tag.name == QLatin1String("img")) {
            const Attribute* usemap = findAttribute(tag, "usemap");
            const Attribute* src = findAttribute(tag, "src");
            if (!usemap || !src)
                continue;
            QString mapName = usemap->value.trimmed().toLower();
            if (mapName.startsWith(QLatin1Char('#')))
                mapName.remove(0, 1);
            QString rebuilt = QStringLiteral("<img");
            for (const Attribute& a : tag.attributes) {
                if (a.name == QLatin1String("src") || a.name == QLatin1String("usemap"))
                    continue;
                rebuilt += QLatin1Char(' ') + a.raw;
            }
            rebuilt += QStringLiteral(" src=\"") + htmlEscapeAttribute(encodeMappedImage(mapName, src->value.trimmed()))
                + QStringLiteral("\">");
            replace(rebuilt, e);
            continue;
        }
        // The body tag stays in the page unchanged; only its colours are read.
        if (tag.name == QLatin1String("body")) {
            // Qt's HTML reader ignores these two; the view applies them as the page's own colours.
            if (const Attribute* t = findAttribute(tag, "text"))
                doc.textColor = parseHtmlColor(t->value);
            if (const Attribute* l = findAttribute(tag, "link"))
                doc.linkColor = parseHtmlColor(l->value);
            continue;
        }
        // Option tags are read with the same walker, so the tags inside the list are consumed here
        // and the outer loop resumes after </select>.
        if (tag.name == QLatin1String("select")) {
            QList<SelectOption> options;
            bool inOption = false, optionSelected = false;
            qsizetype textFrom = e, end = e;
            Tag t;
            qsizetype ts = 0, te = 0;
            // An option's text runs from the end of its tag to the next option, /option or /select
            // tag; at most 4000 raw characters are read before decoding and 1000 kept.
            auto closeOption = [&](qsizetype upTo) {
                if (!inOption)
                    return;
                if (options.size() < kMaxSelectOptions)
                    options.append({decodeEntities(html.mid(textFrom, std::min<qsizetype>(upTo - textFrom, 4 * kMaxControlChars)))
                                        .simplified()
                                        .left(kMaxControlChars),
                                    optionSelected});
                inOption = false;
            };
            bool closed = false;
            while (walker.next(t, ts, te)) {
                end = te;
                if (t.name == QLatin1String("option")) {
                    closeOption(ts);
                    inOption = true;
                    optionSelected = findAttribute(t, "selected") != nullptr;
                    textFrom = te;
                } else if (t.name == QLatin1String("/option")) {
                    closeOption(ts);
                } else if (t.name == QLatin1String("/select")) {
                    closeOption(ts);
                    closed = true;
                    break;
                }
            }
            // Leaving the loop keeps `copied` at its last value, so the tail copy below takes
            // everything from there to the end unchanged.
            if (!closed) // no end tag: leave the rest of the page as it is
                break;
            replaceControl(selectControl(tag, options), end);
            continue;
        }
        // The textarea's raw text lies between its start tag and </textarea>; the walker is used
        // only to find that end tag.
        if (tag.name == QLatin1String("textarea")) {
            Tag t;
            qsizetype ts = 0, te = 0;
            bool closed = false;
            while (walker.next(t, ts, te))
                if (t.name == QLatin1String("/textarea")) {
                    closed = true;
                    break;
                }
            if (!closed) // no end tag: leave the rest of the page as it is
                break;
            replaceControl(textareaControl(tag, html.mid(e, ts - e)), te);
            continue;
        }
        if (tag.name == QLatin1String("input")) {
            // Form controls have no widgets here; show a still picture of each in its place.
            replaceControl(inputControl(tag), e);
            continue;
        }
        // Only the text after the name is kept, at most 150 characters, without a closing "/"; the
        // tag stays in the page.
        if (tag.name == QLatin1String("bgsound")) {
            QString text = tag.afterName;
            if (text.endsWith(QLatin1Char('/')))
                text.chop(1);
            doc.soundTags << text.left(150);
            continue;
        }
        // Only a and area tags with an href are rewritten; the target is the tag's own, else the
        // page's base target.
        if (tag.name != QLatin1String("a") && tag.name != QLatin1String("area"))
            continue;
        const Attribute* href = findAttribute(tag, "href");
        if (!href)
            continue;
        const Attribute* target = findAttribute(tag, "target");
        LinkRef link{target ? target->value.trimmed() : doc.baseTarget, href->value.trimmed()};
        QString rebuilt = QLatin1Char('<') + tag.name;
        for (const Attribute& a : tag.attributes) {
            if (a.name == QLatin1String("href") || a.name == QLatin1String("target"))
                continue;
            rebuilt += QLatin1Char(' ') + a.raw;
        }
        // Href and target are replaced by one encoded link, so the view learns the target when the
        // link is clicked.
        rebuilt += QStringLiteral(" href=\"") + encodeLinkAttribute(link) + QStringLiteral("\">");
        replace(rebuilt, e);
    }
    // The text after the last replacement is copied as it is.
    out += QStringView(html).mid(copied);
    doc.html = out;
    return doc;
}

// ----------------------------------------------------------------------------- frame sets

namespace {

// Reads one frame-set tree from a walker; `total` counts frames and kept nested sets across the
// whole tree.
struct FrameParser {
    TagWalker walker;
    int total = 0;
    static constexpr int kMaxTotalFrames = 256;

    explicit FrameParser(const QString& html) : walker(html) {}

    // Returns the raw comma-separated entries of rows or cols, trimmed and cut to
    // kMaxFramesPerSet; parseSizeList gives them meaning.
    static QStringList sizeList(const Tag& tag, const char* name)
    {
        const Attribute* a = findAttribute(tag, name);
        if (!a)
            return {};
        QStringList parts = a->value.split(QLatin1Char(','));
        for (QString& p : parts)
            p = p.trimmed();
        if (parts.size() > kMaxFramesPerSet)
            parts = parts.mid(0, kMaxFramesPerSet);
        return parts;
    }

    // Reads the body of a set whose start tag is `tag`; keep = false reads and drops it.
    FrameNode parseSet(const Tag& tag, int depth, bool keep)
    {
        FrameNode node;
        if (!keep) {
            // A dropped set: skip to its end counting nested sets, without recursing (a hostile
            // page may nest them a hundred thousand deep).
            Tag t;
            qsizetype s = 0, e = 0;
            // `open` counts nested start tags, so the set ends at its own </frameset> and not at
            // an inner one.
            for (int open = 1; open > 0 && walker.next(t, s, e);) {
                if (t.name == QLatin1String("frameset"))
                    ++open;
                else if (t.name == QLatin1String("/frameset"))
                    --open;
            }
            return node;
        }
        node.isSet = true;
        node.rows = sizeList(tag, "rows");
        node.cols = sizeList(tag, "cols");
        // frameborder "no" or "0" gives 0 and any other value 1; otherwise a numeric border is
        // clamped to 0–20, and a non-number gives -1.
        if (const Attribute* b = findAttribute(tag, "frameborder")) {
            const QString v = b->value.trimmed().toLower();
            node.border = (v == QLatin1String("no") || v == QLatin1String("0")) ? 0 : 1;
        } else if (const Attribute* b2 = findAttribute(tag, "border")) {
            bool ok = false;
            const int v = b2->value.trimmed().toInt(&ok);
            node.border = ok ? std::clamp(v, 0, 20) : -1;
        }
        Tag t;
        qsizetype s = 0, e = 0;
        while (walker.next(t, s, e)) {
            if (t.name == QLatin1String("/frameset"))
                break;
            // Everything up to </noframes> is skipped, so the fallback content's tags do not
            // become frames.
            if (t.name == QLatin1String("noframes")) {
                while (walker.next(t, s, e) && t.name != QLatin1String("/noframes")) {
                }
                continue;
            }
            // A set takes at most kMaxFramesPerSet children and the tree at most 256 frames and
            // sets; extra frames are ignored.
            const bool room = keep && static_cast<int>(node.children.size()) < kMaxFramesPerSet
                && total < kMaxTotalFrames;
            if (t.name == QLatin1String("frameset")) {
                // A nested set past the limits or the depth limit is still read with keep = false,
                // so its own </frameset> cannot end the parent set early.
                const bool keepChild = room && depth + 1 < kMaxFrameDepth;
                FrameNode child = parseSet(t, depth + 1, keepChild);
                if (keepChild) {
                    ++total;
                    node.children.push_back(std::move(child));
                }
            } else if (t.name == QLatin1String("frame") && room) {
                FrameNode f;
                if (const Attribute* a = findAttribute(t, "name"))
                    f.name = a->value.trimmed();
                if (const Attribute* a = findAttribute(t, "src"))
                    f.src = a->value.trimmed();
                // Scrolling stays on for every value except "no", in any case.
                if (const Attribute* a = findAttribute(t, "scrolling"))
                    f.scrolling = a->value.trimmed().compare(QLatin1String("no"), Qt::CaseInsensitive) != 0;
                f.noResize = findAttribute(t, "noresize") != nullptr;
                ++total;
                node.children.push_back(std::move(f));
            }
        }
        return node;
    }
};

} // namespace

// The first tag that is not part of the head decides: a frameset starts parsing, while a body or
// any other tag means the page is not a frame set; comments, doctype and script text are skipped
// by the walker.
std::optional<FrameNode> parseFrameSet(const QString& html)
{
    FrameParser parser(html);
    Tag tag;
    qsizetype s = 0, e = 0;
    while (parser.walker.next(tag, s, e)) {
        if (tag.name == QLatin1String("frameset"))
            return parser.parseSet(tag, 0, true);
        if (tag.name == QLatin1String("body"))
            return std::nullopt;
        static const QStringList headTags = {
            QStringLiteral("html"), QStringLiteral("head"), QStringLiteral("/head"), QStringLiteral("title"),
            QStringLiteral("/title"), QStringLiteral("meta"), QStringLiteral("link"), QStringLiteral("base"),
            QStringLiteral("script"), QStringLiteral("/script"), QStringLiteral("style"), QStringLiteral("/style")};
        if (!headTags.contains(tag.name))
            return std::nullopt;
    }
    return std::nullopt;
}

// Takes the text between the first "<title" (any case) and the next "</title", entities decoded
// and whitespace collapsed; empty when either part is missing.
QString documentTitle(const QString& html)
{
    const qsizetype open = html.indexOf(QLatin1String("<title"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return QString();
    const qsizetype start = html.indexOf(QLatin1Char('>'), open);
    if (start < 0)
        return QString();
    const qsizetype end = html.indexOf(QLatin1String("</title"), start, Qt::CaseInsensitive);
    if (end < 0)
        return QString();
    return decodeEntities(html.mid(start + 1, end - start - 1)).simplified();
}

// Examples: "*" gives weight 1, "3*" weight 3, "0*" or "x*" weight 1; "50%" gives 50 percent,
// "150%" 100; "120" gives 120 pixels; "-5" or "abc" give a default SizeSpec.
QList<SizeSpec> parseSizeList(const QString& sizeText)
{
    QList<SizeSpec> out;
    const QStringList parts = sizeText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& raw : parts) {
        if (out.size() >= kMaxFramesPerSet)
            break;
        const QString p = raw.trimmed();
        SizeSpec s;
        bool ok = false;
        if (p.endsWith(QLatin1Char('*'))) {
            const QString w = p.chopped(1).trimmed();
            const int v = w.isEmpty() ? 1 : w.toInt(&ok);
            s = {SizeKind::Relative, (w.isEmpty() || (ok && v > 0)) ? std::min(v, 10000) : 1};
        } else if (p.endsWith(QLatin1Char('%'))) {
            const int v = p.chopped(1).trimmed().toInt(&ok);
            s = ok && v >= 0 ? SizeSpec{SizeKind::Percent, std::min(v, 100)} : SizeSpec{};
        } else {
            const int v = p.toInt(&ok);
            s = ok && v >= 0 ? SizeSpec{SizeKind::Pixels, std::min(v, 100000)} : SizeSpec{};
        }
        out << s;
    }
    // Empty text still yields one entry, so a set always has at least one row and one column.
    if (out.isEmpty())
        out << SizeSpec{};
    return out;
}

// Example: "100,20%,*,2*" over 500 gives 100 and 100 fixed; the remaining 300 is split 1:2 by
// weight, giving 100, 100, 100, 200.
QList<int> splitSizes(const QList<SizeSpec>& sizeItems, int total)
{
    QList<int> sizes(sizeItems.size(), 0);
    if (sizeItems.isEmpty() || total <= 0)
        return sizes;
    qint64 fixedSum = 0, weightSum = 0;
    for (qsizetype i = 0; i < sizeItems.size(); ++i) {
        const SizeSpec& s = sizeItems[i];
        if (s.kind == SizeKind::Pixels)
            sizes[i] = s.value;
        else if (s.kind == SizeKind::Percent)
            sizes[i] = static_cast<int>(qint64(total) * s.value / 100);
        else
            weightSum += s.value;
        if (s.kind != SizeKind::Relative)
            fixedSum += sizes[i];
    }
    // Spreads `amount` over the entries selected by `pick` in proportion to `share`.
    auto spread = [&](qint64 amount, auto pick, auto share, qint64 shareSum) {
        // Each share is rounded down and the rounding remainder goes to the last picked entry, so
        // the picked entries gain exactly `amount`: "*,*,*" over 100 gives 33, 33, 34.
        if (shareSum <= 0)
            return;
        qint64 given = 0;
        qsizetype last = -1;
        for (qsizetype i = 0; i < sizeItems.size(); ++i) {
            if (!pick(i))
                continue;
            const qint64 part = amount * share(i) / shareSum;
            sizes[i] += static_cast<int>(part);
            given += part;
            last = i;
        }
        if (last >= 0)
            sizes[last] += static_cast<int>(amount - given);
    };
    auto isFixed = [&](qsizetype i) { return sizeItems[i].kind != SizeKind::Relative; };
    // Example: "300,300" over 400 has fixedSum 600, so both are scaled to 200.
    if (fixedSum > total) {
        // Scale the fixed sizes down to fit; weighted entries get nothing.
        QList<int> fixed = sizes;
        std::fill(sizes.begin(), sizes.end(), 0);
        spread(total, isFixed, [&](qsizetype i) { return qint64(fixed[i]); }, fixedSum);
    } else if (weightSum > 0) {
        spread(total - fixedSum, [&](qsizetype i) { return !isFixed(i); },
               [&](qsizetype i) { return qint64(sizeItems[i].value); }, weightSum);
    } else if (fixedSum > 0) {
        QList<int> fixed = sizes;
        spread(total - fixedSum, isFixed, [&](qsizetype i) { return qint64(fixed[i]); }, fixedSum);
    } else {
        // Only zero-sized fixed entries: share equally.
        spread(total, isFixed, [](qsizetype) { return qint64(1); }, sizeItems.size());
    }
    return sizes;
}

// ------------------------------------------------------------------------------ targets

TargetKind routeClick(const QString& target, bool frameExists)
{
    // `frameExists` tells whether a frame named `target` exists. Example: "_blank" with no such
    // frame goes to the whole view; "Main" naming a frame goes to that frame.
    const QString t = target.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("_self"))
        return TargetKind::SameFrame;
    if (t == QLatin1String("_parent"))
        return TargetKind::ParentSet;
    if (t == QLatin1String("_top"))
        return TargetKind::WholeView;
    return frameExists ? TargetKind::NamedFrame : TargetKind::WholeView;
}

TargetKind routeLoad(const QString& target, bool frameExists)
{
    // Every name starting with "_", "_self" and "_parent" included, loads into the whole view; so
    // does a name with no frame.
    const QString t = target.trimmed().toLower();
    if (t.isEmpty() || t.startsWith(QLatin1Char('_')))
        return TargetKind::WholeView;
    return frameExists ? TargetKind::NamedFrame : TargetKind::WholeView;
}

} // namespace ql::html
