/*
 * Shows one picture in a maximised dialog. showPicture stores the screen size and the fit flag,
 * then loads a one-image HTML page into the view. The size callback set up in the constructor
 * reads that state, resizes the first sizing through fitZoomedPicture when fitting was asked for,
 * and records the size used. Key presses on the dialog, the view or its viewport close the dialog.
 */
#include "viewer/zoom_window.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "viewer/reader_rules.h"

namespace ql::viewer {

ZoomWindow::ZoomWindow(const QString& caption, ImageRequestHandler images, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("zoomWindow"));
    setWindowTitle(caption);
    setWindowState(Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new HtmlView(this);
    view_->setObjectName(QStringLiteral("zoomView"));
    view_->setDefBackground(Qt::black);
    view_->setNoSelect(true);
    view_->setHistoryMaxCount(0);
    view_->onImageRequest = std::move(images);
    // The fitting applies to the zoomed picture once: the flag is consumed by the first sizing.
    view_->onImageSize = [this](const QString&, int& width, int& height) {
        // With no fit pending, the size is kept unchanged and only recorded.
        if (!fitPending_) {
            pictureSize_ = QSize(width, height);
            return;
        }
        fitPending_ = false;
        const QSize fitted = fitZoomedPicture(QSize(width, height), screen_);
        width = fitted.width();
        height = fitted.height();
        pictureSize_ = fitted;
    };
    // Both the view and its viewport are filtered so that key presses reaching either one come to
    // eventFilter.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    layout->addWidget(view_);
}

void ZoomWindow::showPicture(const QString& key, bool fitToScreen, QSize screen)
{
    screen_ = screen;
    fitPending_ = fitToScreen;
    QString safeKey = key;
    // Quotes and angle brackets are percent-encoded so the key cannot end the SRC attribute or
    // start a tag; for example, a"b becomes a%22b.
    safeKey.replace(u'"', QStringLiteral("%22")).replace(u'<', QStringLiteral("%3C")).replace(u'>', QStringLiteral("%3E"));
    view_->loadFromString(QStringLiteral("<center><IMG SRC=\"") + safeKey + QStringLiteral("\"></center>"));
}

void ZoomWindow::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    // Any key closes the dialog with an accepted result.
    accept();
}

bool ZoomWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The picture view takes the focus; any key pressed there closes the window as well.
    if (event->type() == QEvent::KeyPress) {
        accept();
        // Returning true stops the view from handling the key itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ql::viewer
