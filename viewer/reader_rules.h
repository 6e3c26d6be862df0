// Small rules of the viewer's commands, kept apart from the widgets so tests can drive them:
// where the popup note goes, how the zoom window fits a picture, the font-size limits, the pages
// a print covers, when Copy warns and which text an unsuccessful find shows.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

namespace ql::viewer {

// --- Popup note ---
// The width of the note's label: 170 pixels for a link longer than 30 characters, else 50. The
// label wraps words and grows in height.
int popupLabelWidth(const QString& url);

// Where the note goes, in the main window's coordinates. mouse: the pointer on the screen;
// windowTopLeft: the main window's outer top-left on the screen; labelSize: the label after
// wrapping; client: the main window's size; commandsShown: toolbar and menus are shown.
// The panel is the label plus a 3-pixel border all round.
struct PopupPlacement {
    QPoint position;
    QSize panelSize;
};
PopupPlacement placePopupNote(QPoint mouse, QPoint windowTopLeft, QSize labelSize, QSize client, bool commandsShown);

// --- Zoom window ---
// The size a zoomed picture is shown at when it must fit the screen: the screen less 25 pixels
// across and 30 down, keeping the picture's proportions. A picture with no width or height keeps
// its natural size.
QSize fitZoomedPicture(QSize picture, QSize screen);

// --- Font size ---
inline constexpr int kSmallestFontSize = 7;
inline constexpr int kLargestFontSize = 30;
// The size after one step (+1 larger, -1 smaller), or nullopt when it would leave 7..30 (the
// viewer beeps and keeps the size).
std::optional<int> steppedFontSize(int current, int step);
// The step a font-size command named `sender` takes: -1 for the decrease button and menu item
// ("FontMBtn", "FontM1"), +1 for anything else.
int fontStepFor(const QString& sender);

// --- Print ---
struct PageRange {
    int from = 1;
    int to = 9999;
    bool operator==(const PageRange&) const = default;
};
// The pages to print: 1 to 9999 for "all pages", else the chosen range (clipped to 1..9999,
// from never after to).
PageRange printPageRange(bool allPages, int from, int to);

// --- Copy ---
// Selections of this many characters or more show the warning before they are copied.
inline constexpr int kCopyWarningLength = 32001;
inline bool copyNeedsWarning(int selectionLength) { return selectionLength >= kCopyWarningLength; }

// --- Find in the page ---
// The text shown when Find Next finds nothing: 5 ("Not found.") for the first search after the
// dialog was opened, else 3 (the search has finished).
inline int findFailureText(bool firstSearch) { return firstSearch ? 5 : 3; }

} // namespace ql::viewer
