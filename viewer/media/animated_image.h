// An animated picture: a horizontal strip of equally wide frames shown one after another. The
// viewer's toolbar carries one with the logo (17 frames, 170 ms apart, starting at frame 14,
// looping forwards); a mouse release on it shows the about panel.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <functional>

class QTimer;

namespace ql::viewer {

class AnimatedImage : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedImage(QWidget* parent = nullptr);

    // Copies the strip; the control takes the strip's height (30 when the strip is empty).
    void setBitMap(const QPixmap& strip);
    const QPixmap& bitMap() const { return strip_; }
    void setFrameCount(int count);
    int frameCount() const { return frameCount_; }
    // A negative frame selects the last one, others wrap around the frame count. A change
    // raises onChangeFrame and repaints.
    void setFrame(int frame);
    int frame() const { return frame_; }
    // Milliseconds between frames; the timer runs only while playing with an interval above 0.
    void setInterval(int ms);
    int interval() const { return interval_; }
    void setPlay(bool play);
    bool play() const { return play_; }
    void setReverse(bool reverse) { reverse_ = reverse; }
    bool reverse() const { return reverse_; }
    // Without loop the animation stops on the last frame (first when reversed).
    void setLoop(bool loop) { loop_ = loop; }
    bool loop() const { return loop_; }
    // Pixels of this colour show the control's background; an invalid colour means none.
    void setTransparentColor(const QColor& c);
    QColor transparentColor() const { return transparent_; }

    // One step of the timer.
    void step();
    bool timerRunning() const { return timer_ != nullptr; }

    std::function<void(int frame)> onChangeFrame;
    std::function<void()> onMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateTimer();

    QPixmap strip_;
    QPixmap keyed_; // the strip with the transparent colour replaced, made when either changes
    int frameCount_ = 1;
    int frame_ = 0;
    int interval_ = 0;
    bool play_ = false;
    bool reverse_ = false;
    bool loop_ = true;
    QColor transparent_;
    QTimer* timer_ = nullptr;
};

// The viewer's logo as a strip of `frames` frames of size x size pixels, painted: a page with
// a quill whose nib sweeps a gold arc round the page, one step per frame.
QPixmap drawLogoStrip(int frames = 17, int size = 41);

// The toolbar's animation as the viewer sets it up (41 x 41, 17 frames, 170 ms, from frame 14).
AnimatedImage* makeToolbarLogo(QWidget* parent);

} // namespace ql::viewer
