/*
 * Reads the built-in help pages from the resource file system, sorts the links found in them, and
 * keeps the Back list as text entries, newest first. A page number becomes a two-digit resource
 * name, a link is classified by its leading characters, and the history records a scroll position
 * by rewriting its newest entry just before the next page is pushed.
 */
#include "authoring/app/help_history.h"

#include <QFile>
#include <QRegularExpression>

namespace ql::author {

QStringList helpPageLines(int page)
{
    if (page < 1 || page > 14)
        return {};
    // Page 4 opens ":/help/04.htm"; a number outside 1..14 or a missing resource gives an empty
    // list.
    QFile file(QStringLiteral(":/help/%1.htm").arg(page, 2, 10, QLatin1Char('0')));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // One trailing newline is dropped so the split does not end in an empty line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

QString helpPageTitle(int page)
{
    // The dot does not cross line breaks, so only a title written on a single line is found.
    static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto match = title.match(helpPageLines(page).join(u'\n'));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

HelpLink parseHelpLink(const QString& link)
{
    HelpLink result;
    if (link.startsWith(u'#')) {
        result.kind = HelpLink::Anchor;
        result.anchor = link.mid(1);
        return result;
    }
    if (link.startsWith(QStringLiteral("http")) || link.startsWith(QStringLiteral("mail"))) {
        result.kind = HelpLink::External;
        result.address = link.trimmed();
        return result;
    }
    // "04.htm#top" gives page 4 and anchor "top"; "4.htm" reads "4." and gets the error text,
    // leaving the kind Invalid.
    const QString digits = link.left(2);
    bool ok = digits.size() == 2 && digits.at(0).isDigit() && digits.at(1).isDigit();
    const int page = ok ? digits.toInt(&ok, 10) : 0;
    if (!ok) {
        result.error = QStringLiteral("'%1' is not a valid integer value").arg(digits);
        return result;
    }
    result.kind = HelpLink::Page;
    result.page = page;
    if (const qsizetype hash = link.indexOf(u'#'); hash >= 0)
        result.anchor = link.mid(hash + 1);
    return result;
}

void HelpHistory::push(int page)
{
    entries_.prepend(QString::number(page));
    while (entries_.size() > kMaxEntries)
        entries_.removeLast();
}

void HelpHistory::start(int page)
{
    entries_.append(QString::number(page));
}

void HelpHistory::follow(int page, int position)
{
    // Rewrites the newest entry as page#position, replacing any earlier position: ["4"] after
    // follow(7, 96) becomes ["7", "4#96"].
    if (!entries_.isEmpty())
        entries_[0] = entries_.at(0).section(u'#', 0, 0) + u'#' + QString::number(position);
    push(page);
}

std::optional<HelpHistory::Step> HelpHistory::back()
{
    if (entries_.size() < 2)
        return std::nullopt;
    const QString entry = entries_.at(1);
    Step step;
    bool ok = false;
    step.page = entry.section(u'#', 0, 0).toInt(&ok);
    if (entry.contains(u'#'))
        step.position = entry.section(u'#', 1).toInt();
    // Both the shown page and the returned one are removed, then the returned page is pushed again
    // without its position: ["7", "4#96"] yields page 4, position 96, and leaves ["4"].
    entries_.removeAt(1);
    entries_.removeAt(0);
    push(step.page);
    return step;
}

} // namespace ql::author
