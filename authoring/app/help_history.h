// The help window's plain rules: its Back history and how a help link names a page. No widgets.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ql::author {

// The help pages built into the program: numbers 1 to 14 (6, 7 and 9 unused). The lines of page
// `page`, or an empty list for a number without a page.
QStringList helpPageLines(int page);
// The page's <title>, or an empty text.
QString helpPageTitle(int page);

// What a link in a help page asks for.
struct HelpLink {
    enum Kind {
        Anchor,   // "#name": the shown page scrolls; the history stays as it is
        External, // "http..." or "mail...": handed to the desktop (blanks trimmed in `address`)
        Page,     // "NN.htm" or "NN.htm#anchor": page `page`, then `anchor` when not empty
        Invalid,  // the first two characters are not a number; `error` says so
    };
    Kind kind = Invalid;
    int page = 0;
    QString anchor;
    QString address;
    QString error;
};
HelpLink parseHelpLink(const QString& link);

// Newest entry first, at most kMaxEntries. An entry is a page number ("4") or a page number and
// the scroll position the page had when it was left ("4#96").
class HelpHistory {
public:
    static constexpr int kMaxEntries = 10;

    // The first page shown in a new help window.
    void start(int page);
    // A link to `page` was followed while the shown page stood at `position`.
    void follow(int page, int position);
    // Back: the page to show and the position to restore (0: none); nothing with fewer than two
    // entries (the caller beeps).
    struct Step {
        int page = 0;
        int position = 0;
    };
    std::optional<Step> back();

    const QStringList& entries() const { return entries_; }

private:
    void push(int page);
    QStringList entries_;
};

} // namespace ql::author
