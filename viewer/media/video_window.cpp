/*
 * Builds the video window and relays between its widgets, the media device and VideoController.
 * VideoPicture paints the frames that the device's video sink delivers. The window makes the
 * device from the factory with the picture's sink, then builds the controller over it. The 300 ms
 * timer calls progressStep, which ticks the controller and copies its caption to the title and its
 * offset to the thumb. Device notices, button clicks and thumb mouse events reach the controller
 * first, then the Stop button's icon is refreshed; the 700 ms single-shot timer closes the window.
 */
#include "viewer/media/video_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoSink>

namespace ql::viewer {

namespace {
constexpr int kButtonWidth = 23;
constexpr int kThumbWidth = 9;
} // namespace

VideoPicture::VideoPicture(QWidget* parent) : QWidget(parent), sink_(new QVideoSink(this))
{
    // Each paint fills every pixel, with white or the frame, so Qt need not clear the widget
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(sink_, &QVideoSink::videoFrameChanged, this, &VideoPicture::showFrame);
}

void VideoPicture::showFrame(const QVideoFrame& frame)
{
    // An invalid frame is skipped and the last picture stays.
    if (!frame.isValid()) return;
    image_ = frame.toImage();
    ++frames_;
    update();
}

void VideoPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (image_.isNull()) p.fillRect(rect(), Qt::white);
    else p.drawImage(rect(), image_);
}

QIcon videoButtonIcon(const QString& which)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    if (which == QLatin1String("play")) {
        const QPointF tri[] = {{4, 2}, {13, 8}, {4, 14}};
        p.drawPolygon(tri, 3);
    } else if (which == QLatin1String("pause")) {
        p.drawRect(QRectF(3, 3, 3.5, 10));
        p.drawRect(QRectF(9.5, 3, 3.5, 10));
    } else {
        p.drawRect(QRectF(3, 3, 10, 10));
    }
    return QIcon(pm);
}

VideoWindow::VideoWindow(const VideoLink& link, const VideoDeviceFactory& makeDevice, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("anima"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    picture_ = new VideoPicture(this);
    picture_->setObjectName(QStringLiteral("MediaPlayer1"));

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("controlPanel"));
    panel_->setFrameShape(QFrame::StyledPanel);
    playVideo_ = new QToolButton(panel_);
    playVideo_->setObjectName(QStringLiteral("PlayVideo"));
    playVideo_->setIcon(videoButtonIcon(QStringLiteral("play")));
    stopVideo_ = new QToolButton(panel_);
    stopVideo_->setObjectName(QStringLiteral("stopVideo"));
    slider_ = new QFrame(panel_);
    slider_->setObjectName(QStringLiteral("slider"));
    slider_->setFrameShape(QFrame::Panel);
    slider_->setFrameShadow(QFrame::Sunken);
    control_ = new QFrame(slider_);
    control_->setObjectName(QStringLiteral("control"));
    control_->setFrameShape(QFrame::Panel);
    control_->setFrameShadow(QFrame::Raised);
    control_->setLineWidth(2);
    control_->setAutoFillBackground(true);
    QPalette thumbColours = control_->palette();
    thumbColours.setColor(QPalette::Window, QColor(0x9d, 0xc3, 0xe6));
    control_->setPalette(thumbColours);
    control_->setCursor(Qt::SplitHCursor);
    control_->installEventFilter(this);

    // The picture must exist first so its sink can go to the device; the controller holds the
    // device by reference.
    device_ = makeDevice(picture_->sink());
    controller_ = std::make_unique<VideoController>(*device_, link);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(300);
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(700);
    timer2_->setSingleShot(true);
    connect(timer1_, &QTimer::timeout, this, &VideoWindow::progressStep);
    connect(timer2_, &QTimer::timeout, this, &QWidget::close);
    // Restarting the single-shot timer postpones a pending close by another 700 ms.
    controller_->onCloseSoon = [this] { timer2_->start(); };
    device_->onNotify = [this](MediaDevice::Completion c) {
        controller_->completed(c);
        showButtonPicture();
    };
    connect(playVideo_, &QToolButton::clicked, this, [this] {
        controller_->playClicked();
        showButtonPicture();
    });
    connect(stopVideo_, &QToolButton::clicked, this, [this] {
        controller_->stopClicked();
        showButtonPicture();
    });

    showButtonPicture();
    // The timer runs from construction; progressStep ignores it until the controller plays.
    timer1_->start();
}

VideoWindow::~VideoWindow()
{
    // The controller refers to the device; the device may still notify while stopping.
    device_->onNotify = nullptr;
    controller_->onCloseSoon = nullptr;
}

void VideoWindow::playAVI()
{
    const VideoLink& link = controller_->link();
    // A 320 x 240 link gives a 320 x 261 window, leaving 238 pixels for the picture above the
    // 23-pixel panel.
    resize(link.width, link.height + kPanelAllowance);
    layoutPanel();
    // A failed start leaves the controller not playing, so progress steps do nothing.
    controller_->start();
    showButtonPicture();
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect r = s->geometry();
        // frameGeometry includes the window frame, so the whole window is centred: 330 pixels wide
        // on a 1920-pixel screen puts it 795 from the screen's left.
        move(r.x() + (r.width() - frameGeometry().width()) / 2, r.y() + (r.height() - frameGeometry().height()) / 2);
    }
}

Track VideoWindow::trackGeometry() const
{
    return Track{slider_->width(), control_->width()};
}

void VideoWindow::progressStep()
{
    VideoController& c = *controller_;
    // Checked here too, so the thumb is not moved while dragged or after a seek.
    if (!c.playing() || c.dragging()) return;
    c.tick(trackGeometry());
    // The caption stays empty until the length is known, and the title is kept until then.
    if (!c.caption().isEmpty()) setWindowTitle(c.caption());
    control_->move(c.thumbLeft(), 0);
}

void VideoWindow::layoutPanel()
{
    const int top = height() - kPanelHeight;
    panel_->setGeometry(0, top, width(), kPanelHeight);
    picture_->setGeometry(0, 0, width(), top);
    playVideo_->setGeometry(1, 1, kButtonWidth, kPanelHeight - 2);
    stopVideo_->setGeometry(1 + kButtonWidth, 1, kButtonWidth, kPanelHeight - 2);
    // For a 320-pixel window the track starts at 48 and is 271 wide, so the thumb travels 262; it
    // is never narrower than 11, which leaves a travel of at least 2.
    const int sliderLeft = 2 + 2 * kButtonWidth;
    slider_->setGeometry(sliderLeft, 3, std::max(kThumbWidth + 2, width() - sliderLeft - 1), kPanelHeight - 6);
    // The thumb keeps its pixel offset here; the next progress step places it again against the
    // new travel.
    control_->setGeometry(controller_->thumbLeft(), 0, kThumbWidth, slider_->height());
}

void VideoWindow::showButtonPicture()
{
    stopVideo_->setIcon(videoButtonIcon(controller_->showsPausePicture() ? QStringLiteral("pause") : QStringLiteral("stop")));
}

bool VideoWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != control_) return QWidget::eventFilter(watched, event);
    VideoController& c = *controller_;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The controller takes the thumb's actual left edge before the drag, so moves are measured
        // from there.
        c.setThumbLeft(control_->x());
        c.pressThumb(static_cast<QMouseEvent*>(event)->position().toPoint().x());
        return true;
    case QEvent::MouseMove:
        if (c.dragging()) control_->move(c.moveThumb(static_cast<QMouseEvent*>(event)->position().toPoint().x(),
                                                     trackGeometry()), 0);
        // The thumb's mouse events are consumed here whether or not a drag is on.
        return true;
    case QEvent::MouseButtonRelease:
        if (c.dragging()) {
            c.releaseThumb(trackGeometry());
            // After a seek the title shows the target's percentage and the button shows the pause
            // picture.
            setWindowTitle(c.caption());
            showButtonPicture();
        }
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void VideoWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) close();
    else QWidget::keyReleaseEvent(event);
}

void VideoWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture follows the window by itself; the track stretches and the thumb keeps its share.
    timer1_->stop();
    layoutPanel();
    timer1_->start();
}

void VideoWindow::closeEvent(QCloseEvent* event)
{
    timer1_->stop();
    // Both timers stop before the device closes, so no step or delayed close runs after it.
    timer2_->stop();
    device_->close();
    QWidget::closeEvent(event);
}

} // namespace ql::viewer
