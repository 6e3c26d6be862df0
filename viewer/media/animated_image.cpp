/*
 * Implements a widget that shows one frame at a time from a horizontal strip pixmap and steps
 * through the frames on a timer; it also draws the logo strip. setTransparentColor keeps a keyed
 * copy of the strip, which paintEvent prefers whenever it exists. Changing play or the interval
 * replaces the QTimer. step advances or rewinds one frame and stops at an end when looping is off.
 * makeToolbarLogo puts these setters together into the 41-pixel, 17-frame toolbar logo.
 */
#include "viewer/media/animated_image.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace ql::viewer {

AnimatedImage::AnimatedImage(QWidget* parent) : QWidget(parent)
{
    // The size stays 30 by 30 until a strip is set.
    resize(30, 30);
}

void AnimatedImage::setBitMap(const QPixmap& strip)
{
    strip_ = strip;
    // Reapplied so the keyed copy is rebuilt from the new strip.
    setTransparentColor(transparent_);
    // Only the height follows the strip (30 when it is empty); the width, which is one frame's
    // width, is kept.
    resize(width(), strip_.height() == 0 ? 30 : strip_.height());
    update();
}

void AnimatedImage::setFrameCount(int count)
{
    // Kept at least 1 so the modulo in setFrame never divides by zero.
    frameCount_ = count < 1 ? 1 : count;
    // A current frame past the new count is wrapped, for example frame 14 with 10 frames becomes
    // 4.
    if (frame_ >= frameCount_) setFrame(frame_);
    update();
}

void AnimatedImage::setFrame(int frame)
{
    // A negative frame selects the last one, so stepping back from 0 wraps to the end; 17 with 17
    // frames wraps to 0.
    const int f = frame < 0 ? frameCount_ - 1 : frame % frameCount_;
    // An unchanged frame fires no onChangeFrame and no repaint.
    if (f == frame_) return;
    frame_ = f;
    if (onChangeFrame) onChangeFrame(f);
    update();
}

void AnimatedImage::setInterval(int ms)
{
    interval_ = ms;
    updateTimer();
}

void AnimatedImage::setPlay(bool play)
{
    play_ = play;
    updateTimer();
}

void AnimatedImage::setTransparentColor(const QColor& c)
{
    transparent_ = c;
    keyed_ = QPixmap();
    if (!transparent_.isValid() || strip_.isNull()) return;
    QImage img = strip_.toImage().convertToFormat(QImage::Format_ARGB32);
    // Alpha is ignored when comparing; matching pixels become fully transparent.
    const QRgb key = transparent_.rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    keyed_ = QPixmap::fromImage(img);
}

void AnimatedImage::updateTimer()
{
    // The old timer is always discarded. With play off or an interval of zero or less, no new one
    // is made.
    delete timer_;
    timer_ = nullptr;
    if (!play_ || interval_ <= 0) return;
    timer_ = new QTimer(this);
    timer_->setInterval(interval_);
    connect(timer_, &QTimer::timeout, this, &AnimatedImage::step);
    timer_->start();
}

void AnimatedImage::step()
{
    if (!reverse_) {
        setFrame(frame_ + 1);
        // Without looping, play stops on reaching the last frame; with looping the next step wraps
        // to frame 0.
        if (frame_ == frameCount_ - 1 && !loop_) setPlay(false);
    } else {
        setFrame(frame_ - 1);
        if (frame_ == 0 && !loop_) setPlay(false);
    }
}

void AnimatedImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (strip_.isNull()) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    const QPixmap& source = keyed_.isNull() ? strip_ : keyed_;
    // The background is painted first so the keyed-out pixels show it instead of stale content.
    if (!keyed_.isNull()) p.fillRect(rect(), palette().color(backgroundRole()));
    // Frame k is the strip's k-th slice as wide as the control.
    p.drawPixmap(QRect(0, 0, width(), height()), source, QRect(width() * frame_, 0, width(), strip_.height()));
}

void AnimatedImage::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // onMouseUp runs after the base handling of the release.
    if (onMouseUp) onMouseUp();
}

QPixmap drawLogoStrip(int frames, int size)
{
    QPixmap strip(frames * size, size);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    // The logo is drawn in a 41-unit box and scaled, for example by 64/41 for a 64-pixel strip.
    const double s = size / 41.0;
    for (int k = 0; k < frames; ++k) {
        p.save();
        p.translate(k * size, 0);
        p.scale(s, s);
        // The page.
        p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 1.5));
        p.setBrush(QColor(0xfb, 0xfa, 0xf5));
        p.drawRoundedRect(QRectF(9, 6, 23, 29), 2, 2);
        p.setPen(QPen(QColor(0x9d, 0xc3, 0xe6), 1.2));
        for (int line = 0; line < 4; ++line) p.drawLine(QPointF(13, 13 + 5 * line), QPointF(28, 13 + 5 * line));
        // The gold arc grows with the frame number and starts again at frame 0.
        const double angle = 360.0 * (k + 1) / frames;
        p.setPen(QPen(QColor(0xe0, 0xa8, 0x00), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt measures arcs in sixteenths of a degree; the arc starts at the top and a negative
        // span runs clockwise.
        p.drawArc(QRectF(3, 3, 35, 35), 90 * 16, -static_cast<int>(angle * 16));
        // The quill at the arc's head.
        const double rad = (90.0 - angle) * M_PI / 180.0;
        // The tip lies on the arc's circle (radius 17.5, centre 20.5,20.5) at its end; at 360
        // degrees it is (20.5, 3).
        const QPointF tip(20.5 + 17.5 * std::cos(rad), 20.5 - 17.5 * std::sin(rad));
        QPainterPath quill;
        quill.moveTo(tip);
        quill.quadTo(tip + QPointF(6, -2), tip + QPointF(9, -9));
        quill.quadTo(tip + QPointF(1, -6), tip);
        p.setPen(QPen(QColor(0x84, 0x3c, 0x0c), 1));
        p.setBrush(QColor(0xc5, 0x5a, 0x11));
        p.drawPath(quill);
        p.restore();
    }
    return strip;
}

AnimatedImage* makeToolbarLogo(QWidget* parent)
{
    auto* logo = new AnimatedImage(parent);
    logo->setObjectName(QStringLiteral("AnimImage1"));
    logo->setFrameCount(17);
    logo->setBitMap(drawLogoStrip(17, 41));
    // One frame's width and the strip's height make the control exactly one 41 by 41 frame.
    logo->resize(41, 41);
    // The first paint shows frame 14 rather than frame 0.
    logo->setFrame(14);
    // The logo advances one frame every 170 ms while playing.
    logo->setInterval(170);
    logo->setPlay(true);
    return logo;
}

} // namespace ql::viewer
