/*
 * Draws the 16 colour cells in a 4 by 4 grid. A click is mapped to a cell through cellRect and
 * handed to chooseCell, which marks the cell, repaints and emits its colour.
 */
#include "authoring/app/color_grid.h"

#include <QMouseEvent>
#include <QPainter>

namespace ql::author {

namespace {

// The 16 standard colours in the order of the colour identifier table (clBlack .. clWhite).
constexpr std::uint32_t kColors[16] = {
    0x00000000, 0x00000080, 0x00008000, 0x00008080, 0x00800000, 0x00800080, 0x00808000, 0x00808080,
    0x00C0C0C0, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
};

// Stored values keep red in the low byte, so 0x00123456 becomes red 0x56, green 0x34 and blue
// 0x12.
QColor toQColor(std::uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace

ColorGrid::ColorGrid(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(64, 64);
    setCursor(Qt::PointingHandCursor);
}

std::uint32_t ColorGrid::cellColor(int cell)
{
    // A cell outside 0..15 gives 0 and does not read past the table.
    return cell >= 0 && cell < 16 ? kColors[cell] : 0;
}

void ColorGrid::setMarkerOff()
{
    marked_ = -1;
    update();
}

void ColorGrid::chooseCell(int cell)
{
    // An out-of-range cell changes nothing and emits nothing.
    if (cell < 0 || cell >= 16)
        return;
    marked_ = cell;
    update();
    emit changed(kColors[cell]);
}

QSize ColorGrid::sizeHint() const
{
    return {96, 96};
}

QRect ColorGrid::cellRect(int cell) const
{
    // Uses integer division. At width 98 each cell is 24 wide, so cell 5 starts at x 24, and the
    // last 2 pixel columns belong to no cell.
    const int w = width() / 4;
    const int h = height() / 4;
    return {(cell % 4) * w, (cell / 4) * h, w, h};
}

void ColorGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int cell = 0; cell < 16; ++cell) {
        // Shrunk by one pixel on each side to leave a gap between cells.
        const QRect r = cellRect(cell).adjusted(1, 1, -1, -1);
        painter.fillRect(r, toQColor(kColors[cell]));
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (marked_ >= 0) {
        // The chosen cell carries a frame in both black and white so it shows on any colour.
        const QRect r = cellRect(marked_).adjusted(1, 1, -2, -2);
        painter.setPen(QPen(Qt::white, 3));
        painter.drawRect(r);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(r);
    }
}

void ColorGrid::mousePressEvent(QMouseEvent* event)
{
    for (int cell = 0; cell < 16; ++cell) {
        // A click in the leftover strip outside every cell chooses nothing.
        if (cellRect(cell).contains(event->position().toPoint())) {
            chooseCell(cell);
            return;
        }
    }
}

} // namespace ql::author
