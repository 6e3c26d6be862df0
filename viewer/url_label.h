// UrlLabel: a text label that opens an address when clicked (the about panel's mail address and
// web page). Blue and underlined; while the left button is held on it the text takes the active
// colour. A click opens `url`, or the caption when the address is empty or blank; nothing when
// both are blank. Its right-click menu has one item, "Copy", that puts the caption on the
// clipboard.
#pragma once

#include <QColor>
#include <QLabel>
#include <QUrl>
#include <functional>

namespace ql::viewer {

class UrlLabel : public QLabel {
    Q_OBJECT
public:
    UrlLabel(const QString& caption, const QString& url, QWidget* parent = nullptr);

    QString url() const { return url_; }
    QColor activeColor() const { return activeColor_; }
    void setActiveColor(const QColor& color) { activeColor_ = color; }
    // What a click opens (the address, or the caption), or "" when there is nothing to open.
    QString target() const;
    // Opens an address through the desktop; tests replace it.
    std::function<void(const QUrl& url)> open;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setTextColor(const QColor& color);
    QString url_;
    QColor activeColor_ = QColor(128, 0, 128);
    QColor normalColor_ = Qt::blue;
    bool pressed_ = false;
};

} // namespace ql::viewer
