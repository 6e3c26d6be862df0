/*
 * Keeps the back list as fixed slots of marked strings. record writes above the highest filled
 * slot, shifting everything down when the slots are full. back clears the newest slot and decodes
 * the one below it. The frame-set flag set by setNestedFrameSet is used up by the next record that
 * finds a free slot.
 */
#include "viewer/navigation_history.h"

#include "viewer/names.h"

namespace ql::viewer {

namespace {

const QString kTargetMark = QStringLiteral("/\\");
const QString kFrameSetMark = QStringLiteral("\\/");

QString frameTargetOf(const QString& entry)
{
    const qsizetype mark = entry.indexOf(kTargetMark);
    return mark < 0 ? entry : entry.left(mark);
}

} // namespace

void NavigationHistory::record(const QString& target, const QString& url)
{
    int i = 0;
    while (i < kSlots && !slots_[static_cast<std::size_t>(i)].isEmpty()) ++i;
    const QString key = lookupKey(url);
    if (i < kSlots) {
        QString frame = target;
        // An empty target takes the frame before it: after "main/\a.htm", recording "" with
        // "b.htm" stores "main/\b.htm".
        if (frame.isEmpty() && i > 0) frame = frameTargetOf(slots_[static_cast<std::size_t>(i - 1)]);
        slots_[static_cast<std::size_t>(i)] = frame + kTargetMark + key;
        if (nestedFrameSet_) {
            nestedFrameSet_ = false;
            if (i > 0) slots_[static_cast<std::size_t>(i - 1)] += kFrameSetMark;
        }
    } else {
        // Full: the oldest entry goes; the frame-set flag stays for the next recording.
        for (int k = 0; k < kSlots - 1; ++k) slots_[static_cast<std::size_t>(k)] = slots_[static_cast<std::size_t>(k + 1)];
        i = kSlots - 1;
        slots_[static_cast<std::size_t>(i)] = target + kTargetMark + key;
    }
    // Whole strings are compared, so an entry below that carries "\/" never counts as a duplicate.
    if (i > 0 && slots_[static_cast<std::size_t>(i)] == slots_[static_cast<std::size_t>(i - 1)])
        slots_[static_cast<std::size_t>(i)].clear();
}

NavigationHistory::BackStep NavigationHistory::back(bool componentHasOlder)
{
    BackStep step;
    int j = kSlots - 1;
    while (j >= 1 && slots_[static_cast<std::size_t>(j)].isEmpty()) --j;
    if (j < 1) return step;

    const QString& previous = slots_[static_cast<std::size_t>(j - 1)];
    const qsizetype mark = previous.indexOf(kTargetMark);
    step.target = mark < 0 ? previous : previous.left(mark);
    QString page = mark < 0 ? QString() : previous.mid(mark + kTargetMark.size()).left(255);
    // The "\/" mark sits after the page key, so chopping two characters removes it from the page.
    if (previous.contains(kFrameSetMark)) page.chop(2);
    step.page = page;

    const bool overFrameSet = slots_[static_cast<std::size_t>(j)].contains(kFrameSetMark);
    // An entry with an empty target and a page starting with "#" is an anchor in the same page,
    // and it also goes back through the component.
    if ((overFrameSet && componentHasOlder) || (step.target.isEmpty() && page.startsWith(u'#')))
        step.kind = BackStep::ComponentBack;
    else
        step.kind = BackStep::Load;
    slots_[static_cast<std::size_t>(j)].clear();
    return step;
}

int NavigationHistory::count() const
{
    int n = 0;
    for (const QString& s : slots_)
        if (!s.isEmpty()) ++n;
    return n;
}

void NavigationHistory::clear()
{
    for (QString& s : slots_) s.clear();
    nestedFrameSet_ = false;
}

} // namespace ql::viewer
