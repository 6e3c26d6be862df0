/*
 * Pure geometry and range rules behind the viewer's commands. Each function takes plain numbers
 * and sizes and returns its result without touching any widget.
 */
#include "viewer/reader_rules.h"

#include <algorithm>

namespace ql::viewer {

int popupLabelWidth(const QString& url)
{
    return url.size() > 30 ? 170 : 50;
}

PopupPlacement placePopupNote(QPoint mouse, QPoint windowTopLeft, QSize labelSize, QSize client, bool commandsShown)
{
    PopupPlacement p;
    p.panelSize = QSize(labelSize.width() + 6, labelSize.height() + 6);
    // The note starts 10 pixels left of the pointer, and is raised 25 more when the toolbar and
    // menus are shown. Example: with a client 800 wide, a panel 176 wide and the pointer 700 in, x
    // is 690. Since 690+176 passes 791, x becomes 800−176−9 = 615.
    int x = mouse.x() - windowTopLeft.x() - 10;
    int y = mouse.y() - windowTopLeft.y();
    if (commandsShown) y -= 25;
    if (x + p.panelSize.width() > client.width() - 9) x = client.width() - p.panelSize.width() - 9;
    // A note that would end too low is moved up 90 pixels rather than clipped to the bottom.
    if (y + p.panelSize.height() > client.height() - 5) y -= 90;
    p.position = QPoint(x, y);
    return p;
}

QSize fitZoomedPicture(QSize picture, QSize screen)
{
    if (picture.width() <= 0 || picture.height() <= 0) return picture;
    const float ratio = static_cast<float>(picture.width()) / static_cast<float>(picture.height());
    // Example: a 2000×1000 picture on a 1025×830 screen gets a 1000×800 area. 1.25 is below the
    // ratio 2, so the width limits and the result is 1000×500. Pictures smaller than the area are
    // scaled up the same way.
    const int w = std::max(1, screen.width() - 25);
    const int h = std::max(1, screen.height() - 30);
    // The dimension that limits the picture stays; the other follows the proportions.
    if (static_cast<float>(w) / static_cast<float>(h) > ratio)
        return QSize(std::max(1, static_cast<int>(static_cast<double>(h) * picture.width() / picture.height())), h);
    return QSize(w, std::max(1, static_cast<int>(static_cast<double>(w) * picture.height() / picture.width())));
}

std::optional<int> steppedFontSize(int current, int step)
{
    // The sum is taken in long long so an extreme current size cannot overflow before the range
    // check.
    const long long next = static_cast<long long>(current) + step;
    if (next < kSmallestFontSize || next > kLargestFontSize) return std::nullopt;
    return static_cast<int>(next);
}

int fontStepFor(const QString& sender)
{
    return sender == QLatin1String("FontMBtn") || sender == QLatin1String("FontM1") ? -1 : +1;
}

PageRange printPageRange(bool allPages, int from, int to)
{
    if (allPages) return {};
    PageRange r;
    // Example: 50 to 10 gives 50 to 50, and 0 to 5 gives 1 to 5.
    r.from = std::clamp(from, 1, 9999);
    r.to = std::clamp(to, r.from, 9999);
    return r;
}

} // namespace ql::viewer
