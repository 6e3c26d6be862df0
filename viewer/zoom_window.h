// The zoom window: one picture of the publication on a black background, maximised and modal.
// Any key closes it. The picture either fits the screen (keeping its proportions) or keeps its
// natural size.
#pragma once

#include <QDialog>
#include <QSize>

#include "render/htmlview.h"

namespace ql::viewer {

class ZoomWindow : public QDialog {
    Q_OBJECT
public:
    // caption: the window's caption (the "press Esc" text). images: the viewer's image supply.
    // screen: the size the picture fits into when fitToScreen is set.
    ZoomWindow(const QString& caption, ImageRequestHandler images, QWidget* parent = nullptr);

    // Shows the picture whose lookup key is `key`; fitted to `screen` or at its natural size.
    void showPicture(const QString& key, bool fitToScreen, QSize screen);

    HtmlView* view() const { return view_; }
    // The size the last picture was given (its natural size when not fitted), for tests.
    QSize pictureSize() const { return pictureSize_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HtmlView* view_ = nullptr;
    bool fitPending_ = false;
    QSize screen_;
    QSize pictureSize_;
};

} // namespace ql::viewer
