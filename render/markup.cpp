/*
 * Rewrites a page's markup in one forward pass into the form the engine gets: text and tags are
 * copied from the source, comments and <! or <? declarations are dropped (the doctype is kept),
 * legacy presentation attributes become an inline style, numeric attributes are normalised, and
 * each inline <svg> is replaced by an <img> naming a picture stored in the result. MarkupPass
 * keeps a stack of open elements, closing those that HTML leaves implied, so that limits on
 * nesting depth, tables and lists can drop start tags. A per-name count of dropped tags makes
 * their end tags vanish too. Style sheets are adapted and pruned against the names the whole
 * document uses, collected up front.
 */
#include "render/markup.h"

#include "render/htmlsupport.h"
#include "render/styles.h"

#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <algorithm>
#include <array>
#include <vector>

namespace ql::render {

namespace {

// Whether `name` is one of `names` (short lower-case ASCII names). A plain walk over the names:
// it runs for every tag of every page, and comparing sizes first makes it cheaper than hashing.
template <std::size_t N>
bool isOneOf(const QString& name, const std::array<QLatin1StringView, N>& names)
{
    // The size test rejects most names before any character is compared, e.g. "br" against "area".
    for (const QLatin1StringView n : names)
        if (n.size() == name.size() && name == n)
            return true;
    return false;
}

} // namespace

bool isVoidElement(const QString& name)
{
    using namespace Qt::StringLiterals;
    static constexpr std::array names = {
        "area"_L1, "base"_L1, "basefont"_L1, "bgsound"_L1, "br"_L1, "col"_L1, "embed"_L1, "frame"_L1, "hr"_L1,
        "img"_L1, "input"_L1, "isindex"_L1, "keygen"_L1, "link"_L1, "meta"_L1, "param"_L1, "source"_L1, "track"_L1,
        "wbr"_L1, "spacer"_L1, "image"_L1};
    // The bounds match the shortest ("br") and longest ("basefont") names in the list, so most
    // tags are rejected without the walk.
    return name.size() >= 2 && name.size() <= 8 && isOneOf(name, names);
}

// Elements whose content is not markup: copied as it stands up to their end tag.
bool isRawTextElement(const QString& name)
{
    // The comparison is exact, so a name matches only in the case it is given.
    return name == QLatin1String("script") || name == QLatin1String("style") || name == QLatin1String("textarea")
        || name == QLatin1String("title") || name == QLatin1String("xmp") || name == QLatin1String("plaintext");
}

// Block-level start tags that end an open paragraph.
bool closesParagraph(const QString& name)
{
    using namespace Qt::StringLiterals;
    static constexpr std::array names = {
        "address"_L1, "article"_L1, "aside"_L1, "blockquote"_L1, "center"_L1, "details"_L1, "dir"_L1, "div"_L1,
        "dl"_L1, "fieldset"_L1, "figcaption"_L1, "figure"_L1, "footer"_L1, "form"_L1, "h1"_L1, "h2"_L1, "h3"_L1,
        "h4"_L1, "h5"_L1, "h6"_L1, "header"_L1, "hr"_L1, "main"_L1, "menu"_L1, "nav"_L1, "ol"_L1, "p"_L1,
        "pre"_L1, "section"_L1, "table"_L1, "ul"_L1, "listing"_L1};
    return isOneOf(name, names);
}

namespace {

using html::Attribute;
using html::Tag;

// Stops the search for an open <p> in startTag, so a block that starts inside a table cell does
// not close a paragraph that lies outside the table.
bool isScopeBoundary(const QString& name)
{
    return name == QLatin1String("table") || name == QLatin1String("td") || name == QLatin1String("th")
        || name == QLatin1String("caption") || name == QLatin1String("button") || name == QLatin1String("object")
        || name == QLatin1String("marquee") || name == QLatin1String("html");
}

// An entry of the open-element stack; the table fields are read later by legacyStyle for the cells
// inside that table.
struct OpenElement {
    QString name;
    // -1 when the attribute is absent or not a number, since numberValue falls back to -1 here.
    int cellPadding = -1;    // tables: cellpadding attribute
    bool borderedCells = false; // tables: border > 0 draws cell borders
};

// "12" -> 12 clamped; "50%" keeps the percent. Empty when unreadable.
QString lengthValue(const QString& text, bool allowPercent = true)
{
    // Accepts an optional '+', up to 12 digits, an ignored fraction and a '%' or 'px' unit. " 50%
    // " gives "50%", "12.7px" gives "12px" (the fraction is cut, not rounded), while "-5" and
    // "3em" give empty.
    static const QRegularExpression re(QStringLiteral("^\\s*\\+?(\\d{1,12})(?:\\.\\d*)?\\s*(%|px)?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return QString();
    const qint64 n = std::min<qint64>(m.captured(1).toLongLong(), kMaxAttributeNumber);
    if (m.captured(2) == QLatin1String("%"))
        return allowPercent ? QString::number(std::min<qint64>(n, 1000)) + QLatin1Char('%') : QString();
    return QString::number(n) + QStringLiteral("px");
}

// The whole trimmed text must be an integer: "5px" gives `fallback`, "-3" gives 0, and large
// values are clamped to kMaxAttributeNumber.
int numberValue(const QString& text, int fallback)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    return static_cast<int>(std::clamp<qint64>(n, 0, kMaxAttributeNumber));
}

// A colour attribute as CSS ("#rrggbb" or a name); empty when unreadable.
QString colorValue(const QString& text)
{
    const QColor c = html::parseHtmlColor(text);
    return c.isValid() ? c.name() : QString();
}

QString cssUrl(const QString& url)
{
    // Backslashes become slashes, and quotes are percent-escaped so the value cannot end the
    // quoted url(...): a\b"c.png becomes url("a/b%22c.png").
    QString u = url.trimmed();
    u.replace(QLatin1Char('\\'), QLatin1String("/"));
    u.replace(QLatin1Char('"'), QLatin1String("%22"));
    return QStringLiteral("url(\"") + u + QStringLiteral("\")");
}

// Maps <font size> 1–7 to CSS keywords, and a signed value counts from the base size 3: "+2" gives
// 5 ("x-large"), "-1" gives 2 ("small"), and "9" is clamped to 7 ("xx-large"). Index 0 is never
// reached because of the clamp.
QString fontSize(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    int n = t.toInt(&ok);
    if (!ok)
        return QString();
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        n += 3;
    static const char* sizes[] = {"x-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "xx-large"};
    return QString::fromLatin1(sizes[std::clamp(n, 1, 7)]);
}

// The inline style that stands for the legacy attributes of `tag` (may be empty).
QString legacyStyle(const Tag& tag, const std::vector<OpenElement>& stack)
{
    QString css;
    // Empty values are skipped, so an unreadable attribute adds no declaration at all.
    auto add = [&](const QString& property, const QString& value) {
        if (!value.isEmpty())
            css += property + QLatin1Char(':') + value + QLatin1Char(';');
    };
    // Points into `tag`'s own attribute list, so each pointer is valid only while `tag` lives.
    auto attr = [&](const char* name) -> const QString* {
        const Attribute* a = html::findAttribute(tag, name);
        return a ? &a->value : nullptr;
    };
    const QString& n = tag.name;
    const bool cell = n == QLatin1String("td") || n == QLatin1String("th");
    const bool table = n == QLatin1String("table");
    if (const QString* v = attr("bgcolor"))
        add(QStringLiteral("background-color"), colorValue(*v));
    if (const QString* v = attr("background"); v && !v->trimmed().isEmpty())
        add(QStringLiteral("background-image"), cssUrl(*v));
    if (n == QLatin1String("body")) {
        if (const QString* v = attr("text"))
            add(QStringLiteral("color"), colorValue(*v));
        // leftmargin and marginwidth set both horizontal margins, and topmargin and marginheight
        // set both vertical ones. Percentages are refused here.
        for (const char* side : {"leftmargin", "topmargin", "marginwidth", "marginheight"})
            if (const QString* v = attr(side)) {
                const QString len = lengthValue(*v, false);
                const bool horizontal = side[0] == 'l' || QByteArray(side) == "marginwidth";
                add(horizontal ? QStringLiteral("margin-left") : QStringLiteral("margin-top"), len);
                add(horizontal ? QStringLiteral("margin-right") : QStringLiteral("margin-bottom"), len);
            }
    }
    // Width and height are turned into CSS only for these elements. For <hr> the height comes from
    // its size attribute further down.
    if (table || cell || n == QLatin1String("img") || n == QLatin1String("hr") || n == QLatin1String("col")
        || n == QLatin1String("iframe") || n == QLatin1String("object") || n == QLatin1String("embed")
        || n == QLatin1String("applet") || n == QLatin1String("pre") || n == QLatin1String("colgroup")) {
        if (const QString* v = attr("width"))
            add(QStringLiteral("width"), lengthValue(*v));
        if (n != QLatin1String("hr"))
            if (const QString* v = attr("height"))
                add(QStringLiteral("height"), lengthValue(*v));
    }
    // What align means depends on the element. Embedded objects float or get a vertical alignment,
    // e.g. <img align=absbottom> gives vertical-align:baseline. Tables and <hr> get auto or zero
    // margins (tables may also float), and any other element gets text-align.
    if (const QString* v = attr("align")) {
        const QString a = v->trimmed().toLower();
        if (n == QLatin1String("img") || n == QLatin1String("object") || n == QLatin1String("iframe")
            || n == QLatin1String("embed") || n == QLatin1String("applet")) {
            if (a == QLatin1String("left") || a == QLatin1String("right"))
                add(QStringLiteral("float"), a);
            else if (a == QLatin1String("middle") || a == QLatin1String("absmiddle") || a == QLatin1String("center"))
                add(QStringLiteral("vertical-align"), QStringLiteral("middle"));
            else if (a == QLatin1String("top") || a == QLatin1String("texttop"))
                add(QStringLiteral("vertical-align"), QStringLiteral("top"));
            else if (a == QLatin1String("bottom") || a == QLatin1String("baseline") || a == QLatin1String("absbottom"))
                add(QStringLiteral("vertical-align"), QStringLiteral("baseline"));
        } else if (table || n == QLatin1String("hr")) {
            if (a == QLatin1String("center")) {
                add(QStringLiteral("margin-left"), QStringLiteral("auto"));
                add(QStringLiteral("margin-right"), QStringLiteral("auto"));
            } else if (table && (a == QLatin1String("left") || a == QLatin1String("right"))) {
                add(QStringLiteral("float"), a);
            } else if (n == QLatin1String("hr") && a == QLatin1String("left")) {
                add(QStringLiteral("margin-left"), QStringLiteral("0"));
            } else if (n == QLatin1String("hr") && a == QLatin1String("right")) {
                add(QStringLiteral("margin-right"), QStringLiteral("0"));
            }
        } else if (a == QLatin1String("left") || a == QLatin1String("right") || a == QLatin1String("center")
                   || a == QLatin1String("justify")) {
            add(QStringLiteral("text-align"), a);
        }
    }
    if (const QString* v = attr("valign")) {
        const QString a = v->trimmed().toLower();
        if (a == QLatin1String("top") || a == QLatin1String("middle") || a == QLatin1String("bottom")
            || a == QLatin1String("baseline"))
            add(QStringLiteral("vertical-align"), a);
    }
    if (table) {
        if (const QString* v = attr("cellspacing"))
            add(QStringLiteral("border-spacing"), lengthValue(*v, false));
        if (const QString* v = attr("border")) {
            // A border value that is not a number counts as 1, so it still gives a 1px outset
            // border. 0 gives none, and the width is capped at 100px.
            const int b = numberValue(*v, 1);
            if (b > 0) {
                add(QStringLiteral("border"), QStringLiteral("%1px outset #808080").arg(std::min(b, 100)));
            }
        }
    }
    if (cell) {
        // Cells take their padding and border from the innermost table open on the stack. That is
        // the stack as it stands after the implied end tags for this cell have been applied.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (it->name != QLatin1String("table"))
                continue;
            if (it->cellPadding >= 0)
                add(QStringLiteral("padding"), QStringLiteral("%1px").arg(it->cellPadding));
            if (it->borderedCells)
                add(QStringLiteral("border"), QStringLiteral("1px inset #808080"));
            break;
        }
        if (attr("nowrap"))
            add(QStringLiteral("white-space"), QStringLiteral("nowrap"));
    }
    if (n == QLatin1String("font") || n == QLatin1String("basefont")) {
        if (const QString* v = attr("color"))
            add(QStringLiteral("color"), colorValue(*v));
        if (const QString* v = attr("face")) {
            // Quotes and semicolons are removed and each family is quoted again, so the value
            // cannot leave the declaration: Arial, "Times" gives "Arial","Times".
            QStringList families;
            for (const QString& f : v->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                QString name = f.trimmed();
                name.remove(QLatin1Char('"'));
                name.remove(QLatin1Char('\''));
                name.remove(QLatin1Char(';'));
                if (!name.isEmpty())
                    families << QLatin1Char('"') + name + QLatin1Char('"');
            }
            add(QStringLiteral("font-family"), families.join(QLatin1Char(',')));
        }
        if (const QString* v = attr("size"))
            add(QStringLiteral("font-size"), fontSize(*v));
    }
    if (n == QLatin1String("img")) {
        if (const QString* v = attr("hspace")) {
            const QString len = lengthValue(*v, false);
            add(QStringLiteral("margin-left"), len);
            add(QStringLiteral("margin-right"), len);
        }
        if (const QString* v = attr("vspace")) {
            const QString len = lengthValue(*v, false);
            add(QStringLiteral("margin-top"), len);
            add(QStringLiteral("margin-bottom"), len);
        }
        if (const QString* v = attr("border")) {
            // A value that is not a number counts as 0 here, giving "0px solid".
            const int b = numberValue(*v, 0);
            add(QStringLiteral("border"), QStringLiteral("%1px solid").arg(std::min(b, 100)));
        }
    }
    if (n == QLatin1String("br")) {
        if (const QString* v = attr("clear")) {
            const QString a = v->trimmed().toLower();
            add(QStringLiteral("clear"), a == QLatin1String("left") || a == QLatin1String("right") ? a : QStringLiteral("both"));
        }
    }
    if (n == QLatin1String("hr")) {
        if (const QString* v = attr("width"))
            add(QStringLiteral("width"), lengthValue(*v));
        // The size counts 2px of borders, so size=4 gives height:2px, and sizes below 2 give 0px.
        if (const QString* v = attr("size")) {
            const int s = std::min(numberValue(*v, 2), 500);
            add(QStringLiteral("height"), QStringLiteral("%1px").arg(std::max(0, s - 2)));
        }
        if (const QString* v = attr("color")) {
            const QString c = colorValue(*v);
            if (!c.isEmpty()) {
                add(QStringLiteral("background-color"), c);
                add(QStringLiteral("border-color"), c);
            }
        }
        // Added after any colour, so with both set the grey background comes last in the
        // declarations.
        if (attr("noshade")) {
            add(QStringLiteral("border-style"), QStringLiteral("solid"));
            add(QStringLiteral("background-color"), QStringLiteral("#808080"));
        }
    }
    if ((n == QLatin1String("ol") || n == QLatin1String("ul") || n == QLatin1String("li"))) {
        if (const QString* v = attr("type")) {
            const QString t = v->trimmed();
            static const QHash<QString, QString> types = {
                {"1", "decimal"}, {"a", "lower-alpha"}, {"A", "upper-alpha"}, {"i", "lower-roman"},
                {"I", "upper-roman"}, {"disc", "disc"}, {"circle", "circle"}, {"square", "square"}};
            // An exact match first keeps "a" and "A" apart, then the lower-cased value is tried,
            // so "DISC" gives disc. Unknown types give empty and are dropped.
            add(QStringLiteral("list-style-type"), types.value(t, types.value(t.toLower())));
        }
    }
    return css;
}

// Escapes only what could end a double-quoted value or begin an entity or tag; every value written
// by this file is double-quoted.
QString escapeAttribute(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("&quot;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else
            out += c;
    }
    return out;
}

// The size of an inline <svg> from its width/height attributes or its viewBox.
QSize svgSize(const Tag& tag)
{
    // "px" is stripped and anything else not numeric (e.g. "50%") counts as 0, as does a missing
    // attribute.
    auto length = [&](const char* name) {
        const Attribute* a = html::findAttribute(tag, name);
        if (!a)
            return 0.0;
        QString v = a->value.trimmed();
        if (v.endsWith(QLatin1String("px")))
            v.chop(2);
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? d : 0.0;
    };
    double w = length("width"), h = length("height");
    if (const Attribute* vb = html::findAttribute(tag, "viewbox")) {
        // Commas are turned into separators as well; only a list of exactly four numbers is used.
        const QStringList parts = vb->value.simplified().replace(QLatin1Char(','), QLatin1Char(' ')).split(QLatin1Char(' '));
        if (parts.size() == 4) {
            const double vw = parts[2].toDouble(), vh = parts[3].toDouble();
            // A missing side is derived from the viewBox proportions: width=100 with viewBox "0 0
            // 50 25" gives height 100*25/50 = 50. With both sides missing, the viewBox size is
            // used as it stands.
            if (w <= 0 && h <= 0) {
                w = vw;
                h = vh;
            } else if (w <= 0 && vh > 0) {
                w = h * vw / vh;
            } else if (h <= 0 && vw > 0) {
                h = w * vh / vw;
            }
        }
    }
    // Each side is clamped to 0–4000 pixels.
    const auto clampSide = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 4000.0)); };
    return QSize(clampSide(w), clampSide(h));
}

// Used once per document: it holds a reference to the input, which must outlive run(), and run()
// moves its result out.
class MarkupPass {
public:
    // Names are collected from the whole input before any rewriting, so pruning a style sheet
    // early in the page still keeps rules for elements further down.
    explicit MarkupPass(const QString& in) : s_(in), names_(collectDocumentNames(in))
    {
        // Added so that style rules for these boxes survive pruning even though the page never
        // names them.
        names_.classPrefixes << QStringLiteral("qlctl-"); // the boxes that stand for form controls
        out_.reserve(std::min(in.size(), kMaxMarkupChars) + 1024);
    }

    PreparedMarkup run()
    {
        const qsizetype n = s_.size();
        // Each turn copies the text up to the next '<' and then handles one construct found there.
        while (pos_ < n) {
            // Checked before each construct, so the output can pass kMaxMarkupChars by at most
            // what the last construct added.
            if (out_.size() > kMaxMarkupChars || elements_ > kMaxElements) {
                result_.truncated = true;
                break;
            }
            const qsizetype lt = s_.indexOf(QLatin1Char('<'), pos_);
            if (lt < 0) {
                text(pos_, n);
                break;
            }
            text(pos_, lt);
            pos_ = lt;
            if (QStringView(s_).mid(lt, 4) == QLatin1String("<!--")) {
                const qsizetype close = s_.indexOf(QLatin1String("-->"), lt + 4);
                // An unterminated comment drops the rest of the document.
                pos_ = close < 0 ? n : close + 3; // comments are dropped
                continue;
            }
            const QChar after = lt + 1 < n ? s_[lt + 1] : QChar();
            if (after == QLatin1Char('!') || after == QLatin1Char('?')) {
                const qsizetype close = s_.indexOf(QLatin1Char('>'), lt + 2);
                const qsizetype end = close < 0 ? n : close + 1;
                // Of the <! and <? declarations only the doctype is kept, copied verbatim; the
                // others are dropped.
                if (QStringView(s_).mid(lt, 9).compare(QLatin1String("<!doctype"), Qt::CaseInsensitive) == 0)
                    out_ += QStringView(s_).mid(lt, end - lt);
                pos_ = end;
                continue;
            }
            // A '<' not followed by a letter or '/' is text: "a < b" becomes "a &lt; b".
            if (!after.isLetter() && after != QLatin1Char('/')) {
                out_ += QLatin1String("&lt;");
                pos_ = lt + 1;
                continue;
            }
            const qsizetype e = html::tagEnd(s_, lt);
            if (e < 0) {
                pos_ = n; // the text ends inside a tag
                break;
            }
            // Given the text between '<' and '>' (e is past the '>'); an end tag arrives as a name
            // beginning with '/'.
            Tag tag = html::parseTag(s_.mid(lt + 1, e - lt - 2));
            pos_ = e;
            if (tag.name.startsWith(QLatin1Char('/')))
                endTag(tag.name.mid(1));
            else
                startTag(tag, lt);
        }
        result_.utf8 = out_.toUtf8();
        result_.names = std::move(names_);
        return std::move(result_);
    }

private:
    // Copies text, giving overlong runs without a blank a break opportunity.
    void text(qsizetype from, qsizetype to)
    {
        if (to <= from)
            return;
        // Copying stops one character past the room left, so out_ crosses kMaxMarkupChars and
        // run() stops at its next check. With 10 characters of room, 11 are copied.
        if (to - from > kMaxMarkupChars - out_.size())
            to = from + std::max<qsizetype>(0, kMaxMarkupChars - out_.size()) + 1;
        // Copied in stretches between the breaks given (one character at a time is several
        // times dearer).
        qsizetype copied = from;
        // run_ lasts across calls, so a word split by tags still counts as one run. Once a run
        // passes kMaxWordChars a space is put before the character at i and the count starts
        // again.
        for (qsizetype i = from; i < to; ++i) {
            if (s_[i].isSpace()) {
                run_ = 0;
            } else if (++run_ > kMaxWordChars) {
                out_ += QStringView(s_).mid(copied, i - copied);
                out_ += QLatin1Char(' ');
                copied = i;
                run_ = 0;
            }
        }
        out_ += QStringView(s_).mid(copied, to - copied);
    }

    int tableDepth() const
    {
        // A linear count of the open tables, taken for each <table> start tag.
        return static_cast<int>(std::count_if(stack_.begin(), stack_.end(),
                                              [](const OpenElement& o) { return o.name == QLatin1String("table"); }));
    }

    static bool isList(const QString& name)
    {
        return name == QLatin1String("ul") || name == QLatin1String("ol") || name == QLatin1String("dl")
            || name == QLatin1String("menu") || name == QLatin1String("dir");
    }

    int listDepth() const
    {
        return static_cast<int>(std::count_if(stack_.begin(), stack_.end(), [](const OpenElement& o) { return isList(o.name); }));
    }

    // Pops up to and including the innermost `names` element, unless one of `stops` is nearer.
    void closeImplied(std::initializer_list<const char*> names, std::initializer_list<const char*> stops)
    {
        for (auto i = stack_.size(); i-- > 0;) {
            const QString& open = stack_[i].name;
            for (const char* s : stops)
                if (open == QLatin1String(s))
                    return;
            for (const char* nm : names)
                if (open == QLatin1String(nm)) {
                    stack_.resize(i);
                    return;
                }
        }
    }

    void startTag(Tag& tag, qsizetype tagStart)
    {
        // Counts every start tag, including dropped ones and <svg>.
        ++elements_;
        const QString& name = tag.name;
        if (name == QLatin1String("svg")) {
            inlineSvg(tag, tagStart);
            return;
        }
        // Implied end tags, so that lists and tables written without them do not count as nesting.
        if (name == QLatin1String("li"))
            closeImplied({"li"}, {"ul", "ol", "menu", "dir", "table"});
        else if (name == QLatin1String("dt") || name == QLatin1String("dd"))
            closeImplied({"dt", "dd"}, {"dl", "table"});
        else if (name == QLatin1String("tr"))
            closeImplied({"tr"}, {"table"});
        else if (name == QLatin1String("td") || name == QLatin1String("th"))
            closeImplied({"td", "th"}, {"table", "tr"});
        else if (name == QLatin1String("tbody") || name == QLatin1String("thead") || name == QLatin1String("tfoot"))
            closeImplied({"tbody", "thead", "tfoot"}, {"table"});
        else if (name == QLatin1String("option"))
            closeImplied({"option"}, {"select"});
        // A block start closes the innermost open <p> within its scope, on the stack only, so the
        // paragraph does not count towards the nesting limits.
        if (closesParagraph(name)) {
            for (auto i = stack_.size(); i-- > 0;) {
                if (isScopeBoundary(stack_[i].name))
                    break;
                if (stack_[i].name == QLatin1String("p")) {
                    stack_.resize(i);
                    break;
                }
            }
        }
        const bool isVoidTag = isVoidElement(name);
        // Void elements are never pushed, so they are exempt from the depth limit.
        const bool tooDeep = !isVoidTag && static_cast<int>(stack_.size()) >= kMaxNestingDepth;
        const bool tooManyTables = name == QLatin1String("table") && tableDepth() >= kMaxTableNesting;
        const bool tooManyLists = isList(name) && listDepth() >= kMaxListNesting;
        if (tooDeep || tooManyTables || tooManyLists) {
            // A dropped tag is not written, and its count makes endTag swallow one matching end
            // tag.
            ++dropped_[name];
            ++result_.droppedTags;
            return;
        }
        OpenElement open{name};
        if (name == QLatin1String("table")) {
            if (const Attribute* a = html::findAttribute(tag, "cellpadding"))
                open.cellPadding = numberValue(a->value, -1);
            if (const Attribute* a = html::findAttribute(tag, "border"))
                open.borderedCells = numberValue(a->value, 1) > 0;
        }
        // A link target written the XML way ("<a id="x"/>", common in generated books) is an
        // empty mark. Left open it would wrap the blocks that follow in an inline box, and even
        // closed it makes a line of its own in the engine, which keeps the next block's margin
        // from joining its parent's: it is taken out of the flow, where it still marks its place.
        if (name == QLatin1String("a") && tag.afterName.trimmed().endsWith(QLatin1Char('/'))
            && !html::findAttribute(tag, "href")) {
            // A copy whose own style is replaced by position:absolute. It is closed at once and
            // not pushed, so nothing after it nests inside.
            Tag mark = tag;
            mark.attributes.erase(std::remove_if(mark.attributes.begin(), mark.attributes.end(),
                                                 [](const Attribute& a) { return a.name == QLatin1String("style"); }),
                                  mark.attributes.end());
            mark.attributes.push_back(Attribute{QStringLiteral("style"), QStringLiteral("position:absolute"), QString()});
            writeStartTag(mark);
            out_ += QLatin1String("</a>");
            return;
        }
        // Written before the push, so a table's cells later find this table on the stack, while
        // its own style does not look at itself.
        writeStartTag(tag);
        if (isRawTextElement(name)) {
            // The content runs to the first "</" plus the name in any case, capped at
            // kMaxMarkupChars characters. A style sheet is adapted and then pruned to the
            // document's names. The element is never pushed, and pos_ moves past the '>' of the
            // source's end tag, or to the end when there is none.
            const qsizetype close = s_.indexOf(QLatin1String("</") + name, pos_, Qt::CaseInsensitive);
            const qsizetype end = close < 0 ? s_.size() : close;
            const QStringView content = QStringView(s_).mid(pos_, std::min(end - pos_, kMaxMarkupChars));
            if (name == QLatin1String("style"))
                out_ += pruneStyleSheet(adaptStyleSheet(content.toString()), names_);
            else
                out_ += content;
            pos_ = end;
            out_ += QLatin1String("</") + name + QLatin1Char('>');
            const qsizetype gt = close < 0 ? -1 : s_.indexOf(QLatin1Char('>'), close);
            pos_ = gt < 0 ? s_.size() : gt + 1;
            return;
        }
        if (!isVoidTag)
            stack_.push_back(std::move(open));
    }

    void endTag(const QString& name)
    {
        // An end tag matching a dropped start tag is swallowed, one per dropped tag.
        if (auto it = dropped_.find(name); it != dropped_.end() && it.value() > 0) {
            --it.value();
            return;
        }
        // Pops to the innermost element of that name. The end tag is written even when none is
        // open, and the stack is then unchanged.
        for (auto i = stack_.size(); i-- > 0;) {
            if (stack_[i].name == name) {
                stack_.resize(i);
                break;
            }
        }
        out_ += QLatin1String("</") + name + QLatin1Char('>');
    }

    void writeStartTag(const Tag& tag)
    {
        out_ += QLatin1Char('<') + tag.name;
        const QString legacy = legacyStyle(tag, stack_);
        // The legacy style comes first, so the page's own declarations, appended after it, take
        // precedence.
        QString style = legacy;
        for (const Attribute& a : tag.attributes) {
            if (a.name == QLatin1String("style")) {
                style += adaptDeclarations(a.value);
                continue;
            }
            // Attributes whose name does not start with a letter are left out. The legacy
            // attributes themselves are still written next to the style made from them.
            if (a.name.isEmpty() || !a.name[0].isLetter())
                continue;
            QString value = a.value;
            using namespace Qt::StringLiterals;
            static constexpr std::array numeric = {"width"_L1, "height"_L1, "cellpadding"_L1, "cellspacing"_L1,
                                                   "border"_L1, "hspace"_L1, "vspace"_L1, "size"_L1, "colspan"_L1,
                                                   "rowspan"_L1, "span"_L1};
            // "50px" becomes "50", "50%" stays, and an unreadable value is kept as it stands.
            // colspan and rowspan are clamped to 1–1000: "0" gives 1, and "50%" or "abc" give the
            // fallback 1.
            if (isOneOf(a.name, numeric)) {
                const QString len = lengthValue(value);
                if (!len.isEmpty())
                    value = len.endsWith(QLatin1String("px")) ? len.chopped(2) : len;
                if (a.name == QLatin1String("colspan") || a.name == QLatin1String("rowspan"))
                    value = QString::number(std::clamp(numberValue(value, 1), 1, 1000));
            }
            out_ += QLatin1Char(' ') + a.name + QStringLiteral("=\"") + escapeAttribute(value) + QLatin1Char('"');
        }
        if (!style.isEmpty())
            out_ += QStringLiteral(" style=\"") + escapeAttribute(style) + QLatin1Char('"');
        out_ += QLatin1Char('>');
    }

    // Takes an inline <svg> out of the page: it becomes a picture of the same size.
    void inlineSvg(const Tag& tag, qsizetype tagStart)
    {
        // Find the matching end tag, counting nested <svg> elements.
        qsizetype at = pos_;
        // Counts nested <svg> start tags until the matching end tag. Without one, the picture
        // takes the rest of the document.
        int open = 1;
        qsizetype end = -1;
        while (open > 0) {
            const qsizetype next = s_.indexOf(QLatin1String("<svg"), at, Qt::CaseInsensitive);
            const qsizetype close = s_.indexOf(QLatin1String("</svg"), at, Qt::CaseInsensitive);
            if (close < 0)
                break;
            if (next >= 0 && next < close) {
                ++open;
                at = next + 4;
            } else {
                --open;
                const qsizetype gt = s_.indexOf(QLatin1Char('>'), close);
                at = gt < 0 ? s_.size() : gt + 1;
                if (open == 0)
                    end = at;
            }
        }
        if (end < 0)
            end = s_.size();
        QString svg = s_.mid(tagStart, end - tagStart);
        pos_ = end;
        // Inserted right after "<svg", since the tag starts at tagStart. The check looks anywhere
        // in the markup, nested elements included.
        if (!svg.contains(QLatin1String("xmlns=")))
            svg.insert(4, QStringLiteral(" xmlns=\"http://www.w3.org/2000/svg\""));
        // XML predefines no &nbsp; entity, so it is given by number for the picture to parse as
        // XML.
        svg.replace(QLatin1String("&nbsp;"), QLatin1String("&#160;"));
        // The index makes each name unique within this pass.
        const QString name = QString::fromLatin1(kInlineSvgPrefix) + QString::number(result_.svgs.size());
        result_.svgs.insert(name, svg.toUtf8());
        const QSize size = svgSize(tag);
        QString style;
        if (size.width() > 0)
            style += QStringLiteral("width:%1px;").arg(size.width());
        if (size.height() > 0)
            style += QStringLiteral("height:%1px;").arg(size.height());
        // The page's own style comes after the size, so its declarations win. Of the other
        // attributes only class and id are kept.
        if (const Attribute* a = html::findAttribute(tag, "style"))
            style += a->value;
        out_ += QStringLiteral("<img src=\"") + name + QLatin1Char('"');
        for (const char* keep : {"class", "id"})
            if (const Attribute* a = html::findAttribute(tag, keep))
                out_ += QLatin1Char(' ') + QLatin1String(keep) + QStringLiteral("=\"") + escapeAttribute(a->value)
                    + QLatin1Char('"');
        if (!style.isEmpty())
            out_ += QStringLiteral(" style=\"") + escapeAttribute(style) + QLatin1Char('"');
        out_ += QLatin1Char('>');
    }

    // The source, which must outlive the pass.
    const QString& s_;
    DocumentNames names_; // what the page's elements carry: rules for other names are left out
    // The next unread position in s_.
    qsizetype pos_ = 0;
    QString out_;
    std::vector<OpenElement> stack_;
    // How many start tags of each name were dropped and still wait for their end tag.
    QHash<QString, int> dropped_;
    int elements_ = 0;
    // Non-blank characters since the last blank or given break, carried across text runs.
    qsizetype run_ = 0;
    PreparedMarkup result_;
};

} // namespace

// Each call makes a fresh pass over the whole document.
PreparedMarkup prepareMarkup(const QString& html)
{
    return MarkupPass(html).run();
}

} // namespace ql::render
