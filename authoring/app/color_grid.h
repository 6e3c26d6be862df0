// A grid of the 16 standard colours in 4 rows of 4. A click on a cell chooses its colour, marks
// the cell and emits changed(); setMarkerOff() removes the marker without choosing anything.
#pragma once

#include <QWidget>

#include <cstdint>

namespace ql::author {

class ColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit ColorGrid(QWidget* parent = nullptr);

    // The colour value (0x00BBGGRR) of cell 0..15, row by row.
    static std::uint32_t cellColor(int cell);

    // The marked cell, or -1.
    int markedCell() const { return marked_; }
    void setMarkerOff();

    // Chooses a cell as a click would (marks it and emits changed()).
    void chooseCell(int cell);

    QSize sizeHint() const override;

signals:
    void changed(std::uint32_t color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect cellRect(int cell) const;
    int marked_ = -1;
};

} // namespace ql::author
