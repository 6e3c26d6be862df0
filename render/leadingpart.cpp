#include "render/leadingpart.h"

#include "render/htmlsupport.h"
#include "render/markup.h"

#include <QHash>
#include <algorithm>

namespace ql::render {

namespace {

// Where the body's start tag begins, or -1.
qsizetype bodyStart(const QString& html)
{
    return html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
}

// Walks the tags of a document's body, keeping the stack of open elements as a browser would in
// the common cases (omitted end tags of paragraphs, list items, cells and rows), and reports each
// element once it is closed. Text, comments and the content of raw-text elements are stepped over.
class BodyScanner {
public:
    struct Open {
        QString name;
        qsizetype start;
    };

    BodyScanner(const QString& html, qsizetype from, qsizetype to) : s_(html), pos_(from), end_(to) {}

    // The next start tag: its name and [start, end) of the tag itself; false at the end. Closed
    // elements are reported to `closed` (name, range, where the content ends, depth as 1 for the
    // body's children) first.
    template <typename Closed>
    bool next(QString& name, qsizetype& tagStart, qsizetype& tagEnd, Closed&& closed)
    {
        while (pos_ < end_) {
            const qsizetype lt = s_.indexOf(QLatin1Char('<'), pos_);
            if (lt < 0 || lt >= end_)
                break;
            if (QStringView(s_).mid(lt, 4) == QLatin1String("<!--")) {
                const qsizetype close = s_.indexOf(QLatin1String("-->"), lt + 4);
                pos_ = close < 0 ? end_ : close + 3;
                continue;
            }
            const QChar after = lt + 1 < s_.size() ? s_[lt + 1] : QChar();
            const bool endTag = after == QLatin1Char('/');
            if (!after.isLetter() && !endTag) {
                const qsizetype close = after == QLatin1Char('!') || after == QLatin1Char('?')
                    ? s_.indexOf(QLatin1Char('>'), lt + 2) : lt;
                pos_ = close < 0 ? end_ : close + 1;
                continue;
            }
            const qsizetype e = html::tagEnd(s_, lt);
            if (e < 0) {
                pos_ = end_;
                break;
            }
            pos_ = e;
            const QString tagName = nameAt(lt + (endTag ? 2 : 1));
            if (endTag) {
                if (auto it = dropped_.isEmpty() ? dropped_.end() : dropped_.find(tagName);
                    it != dropped_.end() && it.value() > 0)
                    --it.value();
                else
                    closeInnermost(tagName, lt, closed);
                continue;
            }
            impliedEnds(tagName, lt, closed);
            const bool selfClosing = s_[e - 2] == QLatin1Char('/');
            if (isRawTextElement(tagName)) {
                const qsizetype close = s_.indexOf(QLatin1String("</") + tagName, e, Qt::CaseInsensitive);
                const qsizetype stop = close < 0 ? end_ : std::max(e, s_.indexOf(QLatin1Char('>'), close) + 1);
                pos_ = stop > e ? stop : end_;
                closed(tagName, SourceRange{lt, pos_}, pos_, depth() + 1);
            } else if (isVoidElement(tagName) || selfClosing) {
                closed(tagName, SourceRange{lt, e}, e, depth() + 1);
            } else if (stack_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
                ++dropped_[tagName]; // as the markup pass does: deeper elements are not kept
            } else {
                stack_.push_back(Open{tagName, lt});
            }
            name = tagName;
            tagStart = lt;
            tagEnd = e;
            return true;
        }
        // The scan ends: what is open closes there (unknown where it really ends unless the
        // document ends there too).
        unclosed_ = true;
        openAtEnd_ = stack_;
        while (!stack_.empty())
            pop(end_, closed);
        return false;
    }

    int depth() const { return static_cast<int>(stack_.size()); }
    // The elements that were open where the scan ended.
    const std::vector<Open>& openAtEnd() const { return openAtEnd_; }
    // True while the elements still open at the end of the scan are reported.
    bool closingUnfinished() const { return unclosed_ && end_ < s_.size(); }

private:
    // The tag name starting at `from`, in lower case (one allocation: this runs for every tag).
    QString nameAt(qsizetype from) const
    {
        qsizetype i = from;
        while (i < s_.size() && (s_[i].isLetterOrNumber() || s_[i] == QLatin1Char('-') || s_[i] == QLatin1Char(':')))
            ++i;
        QString name(i - from, Qt::Uninitialized);
        QChar* out = name.data();
        for (qsizetype k = from; k < i; ++k) {
            const char16_t c = s_[k].unicode();
            *out++ = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c > 0x7f ? QChar(c).toLower().unicode() : c);
        }
        return name;
    }

    // Closes the innermost open element: its content ends at `contentEnd`, the element at `at`
    // (after its end tag, when it has one).
    template <typename Closed>
    void pop(qsizetype at, Closed&& closed, qsizetype contentEnd = -1)
    {
        const Open open = std::move(stack_.back());
        const int level = depth();
        stack_.pop_back();
        closed(open.name, SourceRange{open.start, at}, contentEnd < 0 ? at : contentEnd, level);
    }

    template <typename Closed>
    void closeInnermost(const QString& tagName, qsizetype endTagStart, Closed&& closed)
    {
        const auto it = std::find_if(stack_.rbegin(), stack_.rend(), [&](const Open& o) { return o.name == tagName; });
        if (it == stack_.rend())
            return; // a stray end tag
        const auto keep = static_cast<std::size_t>(std::distance(it, stack_.rend()) - 1);
        while (stack_.size() > keep + 1)
            pop(endTagStart, closed);
        pop(pos_, closed, endTagStart); // the element itself ends after its end tag
    }

    template <typename Closed>
    void impliedEnds(const QString& tagName, qsizetype at, Closed&& closed)
    {
        if (stack_.empty())
            return;
        const QString& top = stack_.back().name;
        auto is = [&](const char* n) { return top == QLatin1String(n); };
        const bool ends = (tagName == top && (is("li") || is("p") || is("option") || is("tr") || is("td") || is("th")
                                               || is("dt") || is("dd")))
            || ((tagName == QLatin1String("dt") || tagName == QLatin1String("dd")) && (is("dt") || is("dd")))
            || ((tagName == QLatin1String("td") || tagName == QLatin1String("th")) && (is("td") || is("th")))
            || (is("p") && closesParagraph(tagName));
        if (ends)
            pop(at, closed);
    }

    const QString& s_;
    qsizetype pos_;
    qsizetype end_;
    std::vector<Open> stack_;
    bool unclosed_ = false;
    std::vector<Open> openAtEnd_;
    QHash<QString, int> dropped_; // start tags past the nesting limit whose end tags are still to come
};

} // namespace

Outline outline(const QString& html, int depth, int maxElements, qsizetype scanChars)
{
    Outline result;
    const qsizetype body = bodyStart(html);
    if (body < 0)
        return result;
    const qsizetype bodyTagEnd = html::tagEnd(html, body);
    if (bodyTagEnd < 0)
        return result;
    const qsizetype scanEnd = std::min(html.size(), bodyTagEnd + std::max<qsizetype>(0, scanChars));
    // The elements in source order, with their end tags written where they close.
    struct Event {
        qsizetype at;      // source position: start tag or end of the element
        bool start;
        std::size_t index; // into result.elements
        QString text;      // start tag with its mark, or end tag
    };
    std::vector<Event> events;
    QHash<qsizetype, std::size_t> byStart; // source start -> element index
    BodyScanner scanner(html, bodyTagEnd, scanEnd);
    QString name;
    qsizetype tagStart = 0, tagEndPos = 0;
    auto closed = [&](const QString& closedName, SourceRange range, qsizetype contentEnd, int level) {
        const auto it = byStart.constFind(range.start);
        if (level > depth || it == byStart.constEnd())
            return;
        // An element whose end lies beyond the scan is never left out of a leading part.
        const bool unfinished = scanner.closingUnfinished();
        result.elements[*it].end = unfinished ? -1 : range.end;
        result.elements[*it].contentEnd = unfinished ? -1 : contentEnd;
        if (!isVoidElement(closedName))
            events.push_back(Event{range.end, false, *it, QLatin1String("</") + closedName + QLatin1Char('>')});
    };
    while (static_cast<int>(result.elements.size()) < maxElements && scanner.next(name, tagStart, tagEndPos, closed)) {
        const int level = scanner.depth() + (html[tagEndPos - 2] == QLatin1Char('/') || isVoidElement(name)
                                                 || isRawTextElement(name) ? 1 : 0);
        // Scripts, styles and links work wherever they are: never candidates for leaving out.
        if (level > depth || isRawTextElement(name) || name == QLatin1String("link") || name == QLatin1String("meta")
            || name == QLatin1String("base"))
            continue;
        const std::size_t index = result.elements.size();
        result.elements.push_back(OutlineElement{tagStart, tagEndPos, tagEndPos, level});
        byStart.insert(tagStart, index);
        // The start tag with the mark added before its '>' (or "/>").
        qsizetype close = tagEndPos - 1;
        if (html[close - 1] == QLatin1Char('/'))
            --close;
        QString tag = html.mid(tagStart, close - tagStart);
        tag += QLatin1Char(' ') + QLatin1String(kOutlineAttribute) + QLatin1String("=\"") + QString::number(index)
            + QLatin1String("\"") + html.mid(close, tagEndPos - close);
        events.push_back(Event{tagStart, true, index, std::move(tag)});
    }
    // Whatever is still open is closed where the scan stopped.
    while (scanner.next(name, tagStart, tagEndPos, closed)) {
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.at != b.at)
            return a.at < b.at;
        return !a.start && b.start; // an element ends before the next one starts at the same place
    });
    result.markup = html.left(bodyTagEnd);
    for (const Event& e : events)
        result.markup += e.text;
    result.markup += QLatin1String("</body></html>");
    return result;
}

std::optional<PartStart> anchorStart(const QString& html, const QString& anchor)
{
    const qsizetype body = bodyStart(html);
    const qsizetype bodyTagEnd = body < 0 ? -1 : html::tagEnd(html, body);
    if (bodyTagEnd < 0 || anchor.isEmpty())
        return std::nullopt;
    // Candidates: the anchor's text written as the value of an id or name attribute; each is
    // checked on its parsed tag. Every check looks at a bounded stretch of text, so a page full
    // of the anchor's text costs one pass.
    constexpr qsizetype kLongestTag = 8192;
    auto isSpace = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    auto isAttributeValue = [&](qsizetype found) {
        qsizetype i = found - 1;
        const QChar quote = i > 0 && (html[i] == QLatin1Char('"') || html[i] == QLatin1Char('\'')) ? html[i] : QChar();
        const qsizetype after = found + anchor.size();
        const QChar next = after < html.size() ? html[after] : QChar();
        if (quote.isNull() ? !(isSpace(next) || next == QLatin1Char('>') || next == QLatin1Char('/')) : next != quote)
            return false;
        if (!quote.isNull())
            --i;
        while (i > 0 && isSpace(html[i]))
            --i;
        if (i <= 0 || html[i] != QLatin1Char('='))
            return false;
        --i;
        while (i > 0 && isSpace(html[i]))
            --i;
        const QStringView view(html);
        return (i >= 2 && view.mid(i - 1, 2).compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 && isSpace(html[i - 2]))
            || (i >= 4 && view.mid(i - 3, 4).compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 && isSpace(html[i - 4]));
    };
    qsizetype at = -1;
    qsizetype scanned = bodyTagEnd; // the last '<' before `scanned` is lastTag
    qsizetype lastTag = -1;
    qsizetype lastTagEnd = -1;      // where the tag at lastTag ends (once looked up)
    for (qsizetype found = html.indexOf(anchor, bodyTagEnd); found >= 0 && at < 0;
         found = html.indexOf(anchor, found + 1)) {
        if (!isAttributeValue(found))
            continue;
        const qsizetype back = QStringView(html).mid(scanned, found - scanned).lastIndexOf(QLatin1Char('<'));
        if (back >= 0) {
            lastTag = scanned + back;
            lastTagEnd = -1;
        }
        scanned = found;
        if (lastTag < 0 || found - lastTag > kLongestTag)
            continue;
        if (lastTagEnd < 0)
            lastTagEnd = html::tagEnd(html, lastTag);
        if (lastTagEnd < 0)
            break;
        if (lastTagEnd <= found)
            continue; // not inside a tag
        const html::Tag tag = html::parseTag(html.mid(lastTag + 1, lastTagEnd - lastTag - 2));
        const html::Attribute* id = html::findAttribute(tag, "id");
        const html::Attribute* name = tag.name == QLatin1String("a") ? html::findAttribute(tag, "name") : nullptr;
        if ((id && id->value == anchor) || (name && name->value == anchor))
            at = lastTag;
    }
    if (at < 0)
        return std::nullopt;
    // The elements open at the anchor's element, with their start tags as written.
    BodyScanner scanner(html, bodyTagEnd, at);
    QString tagName;
    qsizetype tagStart = 0, tagEndPos = 0;
    auto ignore = [](const QString&, SourceRange, qsizetype, int) {};
    while (scanner.next(tagName, tagStart, tagEndPos, ignore)) {
    }
    PartStart start;
    start.position = at;
    for (const BodyScanner::Open& o : scanner.openAtEnd()) {
        const qsizetype end = html::tagEnd(html, o.start);
        start.openTags += html.mid(o.start, end - o.start);
    }
    return start;
}

namespace {

// Copies html[from, to) to `out` without the hidden ranges, at most `budget` characters of it.
// When the budget ends first, the copy stops before the last tag that starts within it (at the
// budget when there is none after `from`). Returns where the copy stopped in the source.
qsizetype copyVisible(QString& out, const QString& html, qsizetype from, qsizetype to, qsizetype budget,
                      const std::vector<SourceRange>& hidden)
{
    qsizetype pos = from;
    auto range = std::lower_bound(hidden.begin(), hidden.end(), pos,
                                  [](const SourceRange& r, qsizetype at) { return r.start < at; });
    if (range != hidden.begin() && std::prev(range)->end > pos)
        --range;
    while (range != hidden.end() && range->end <= pos)
        ++range;
    for (;;) {
        const qsizetype nextHidden = range != hidden.end() ? std::clamp(range->start, pos, to) : to;
        if (nextHidden - pos <= budget) {
            out += QStringView(html).mid(pos, nextHidden - pos);
            budget -= nextHidden - pos;
            if (range == hidden.end() || nextHidden >= to)
                return to;
            pos = std::min(to, std::max(pos, range->end));
            ++range;
            while (range != hidden.end() && range->end <= pos)
                ++range;
            continue;
        }
        // The budget ends before the next hidden range: cut before the last tag that starts there.
        const qsizetype limit = pos + std::max<qsizetype>(0, budget);
        qsizetype cut = html.lastIndexOf(QLatin1Char('<'), limit);
        if (cut <= from)
            cut = limit; // no tag to cut before: cut where the budget ends
        else if (cut < pos)
            cut = pos;   // the last tag lies in a hidden range: the copy ends with it
        out += QStringView(html).mid(pos, cut - pos);
        return cut;
    }
}

// After a leading part cut at `cut`: closes the elements open there, each followed by what comes
// after it in its parent when that is a small part of the document (side bars and footers that a
// page places from its end), at most `budget` characters of such parts in all.
void appendTrailing(QString& out, const QString& html, qsizetype cut, const std::vector<SourceRange>& hidden,
                    const Outline& outline, qsizetype budget)
{
    const qsizetype body = bodyStart(html);
    const qsizetype bodyTagEnd = body < 0 ? -1 : html::tagEnd(html, body);
    if (bodyTagEnd < 0 || cut < bodyTagEnd)
        return;
    auto ignore = [](const QString&, SourceRange, qsizetype, int) {};
    auto openAt = [&](qsizetype from, qsizetype to) {
        BodyScanner scanner(html, from, to);
        QString name;
        qsizetype tagStart = 0, tagEnd = 0;
        while (scanner.next(name, tagStart, tagEnd, ignore)) {
        }
        return scanner.openAtEnd();
    };
    QHash<qsizetype, const OutlineElement*> byStart;
    for (const OutlineElement& e : outline.elements)
        byStart.insert(e.start, &e);
    qsizetype bodyEnd = html.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive);
    if (bodyEnd < cut)
        bodyEnd = html.size();
    const auto open = openAt(bodyTagEnd, cut);
    for (std::size_t i = open.size(); i-- > 0;) {
        out += QLatin1String("</") + open[i].name + QLatin1Char('>');
        const OutlineElement* element = byStart.value(open[i].start);
        const OutlineElement* parent = i > 0 ? byStart.value(open[i - 1].start) : nullptr;
        const qsizetype from = element ? element->end : -1;
        const qsizetype to = i == 0 ? bodyEnd : parent ? parent->contentEnd : -1;
        if (from < 0 || to <= from || (to - from) * 4 > html.size() || budget <= 0)
            continue; // unknown, nothing, or the rest of the main text
        const qsizetype before = out.size();
        const qsizetype stop = copyVisible(out, html, from, to, budget, hidden);
        if (stop < to) { // cut short: close what the copy left open
            const auto left = openAt(from, stop);
            for (auto it = left.rbegin(); it != left.rend(); ++it)
                out += QLatin1String("</") + it->name + QLatin1Char('>');
        }
        budget -= out.size() - before;
    }
}

} // namespace

LeadingPart leadingPart(const QString& html, qsizetype bodyChars, const std::vector<SourceRange>& hidden,
                        const std::optional<PartStart>& start, const Outline* outline, qsizetype trailingChars)
{
    LeadingPart part;
    const qsizetype body = std::max<qsizetype>(0, bodyStart(html));
    qsizetype pos = body;
    if (start) {
        const qsizetype bodyTagEnd = html::tagEnd(html, body);
        part.markup = html.left(bodyTagEnd) + start->openTags;
        pos = start->position;
    } else {
        part.markup = html.left(body);
    }
    part.consumed = copyVisible(part.markup, html, pos, html.size(), std::max<qsizetype>(0, bodyChars), hidden);
    if (outline && trailingChars > 0 && part.consumed < html.size())
        appendTrailing(part.markup, html, part.consumed, hidden, *outline, trailingChars);
    return part;
}

} // namespace ql::render
