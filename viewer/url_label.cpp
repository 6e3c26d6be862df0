/*
 * A link-style label that opens an address on click. The constructor underlines it, sets the
 * pointing-hand cursor and paints it in the normal colour. A left press paints it in the active
 * colour. A release inside the label restores the colour and passes target() to the replaceable
 * open hook. The context menu copies the caption.
 */
#include "viewer/url_label.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>

namespace ql::viewer {

UrlLabel::UrlLabel(const QString& caption, const QString& url, QWidget* parent) : QLabel(caption, parent), url_(url)
{
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setTextColor(normalColor_);
    // The default hook asks the desktop to open the address; if the hook is replaced by an empty
    // function, a click opens nothing.
    open = [](const QUrl& u) { QDesktopServices::openUrl(u); };
}

QString UrlLabel::target() const
{
    if (!url_.trimmed().isEmpty()) return url_.trimmed();
    return text().trimmed();
}

void UrlLabel::setTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void UrlLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        // The colour shown at press time is saved, so the release restores whatever colour was
        // set, not only the initial blue.
        normalColor_ = palette().color(QPalette::WindowText);
        setTextColor(activeColor_);
    }
    QLabel::mousePressEvent(event);
}

void UrlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        setTextColor(normalColor_);
        // Releasing outside the label's rect cancels the click, and so does an empty target.
        if (rect().contains(event->position().toPoint()) && !target().isEmpty() && open) open(QUrl(target()));
    }
    QLabel::mouseReleaseEvent(event);
}

void UrlLabel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this, [this] { QApplication::clipboard()->setText(text()); });
    menu.exec(event->globalPos());
}

} // namespace ql::viewer
