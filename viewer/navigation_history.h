// The viewer's own back-navigation list. It understands frame targets (a page loaded into a named
// frame goes back into that frame) and nested frame sets (going back over a page that turned out
// to be a frame set steps back in the rendering component's own history instead).
//
// 21 slots, filled from slot 0 upward; the highest filled slot is the page being shown. Each
// entry is the frame target, "/\", the page key (the lookup key of the link), and optionally
// "\/" when the rendering component loaded a nested frame set after it. It lives for the whole
// process: opening another publication does not clear it.
#pragma once

#include <QString>
#include <array>

namespace ql::viewer {

class NavigationHistory {
public:
    static constexpr int kSlots = 21;

    // Records a navigation to `url` in frame `target`. An empty target takes the frame of the
    // entry before it. When all slots are full the oldest entry is dropped. The same page in the
    // same frame is not recorded twice in a row.
    void record(const QString& target, const QString& url);

    // The rendering component loaded a nested frame set; the next record() marks the entry
    // before it.
    void setNestedFrameSet() { nestedFrameSet_ = true; }
    bool nestedFrameSetPending() const { return nestedFrameSet_; }

    // What Back does.
    struct BackStep {
        enum Kind {
            Nothing,        // fewer than two entries: beep
            ComponentBack,  // go back one step in the rendering component's own history
            Load,           // load `page` into the frame named `target` ("" = the whole view)
        } kind = Nothing;
        QString target;
        QString page;
    };
    // Steps back: removes the newest entry and says how to show the one before it.
    // componentHasOlder: the rendering component's history holds an entry older than the
    // current one.
    BackStep back(bool componentHasOlder);

    // Back is possible exactly when slot 1 is filled.
    bool canGoBack() const { return !slots_[1].isEmpty(); }

    const QString& slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }
    int count() const;  // filled slots
    void clear();

private:
    std::array<QString, kSlots> slots_;
    bool nestedFrameSet_ = false;
};

} // namespace ql::viewer
