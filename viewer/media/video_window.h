// The video window: at most one at a time, on top of the viewer, centred on the screen, white,
// with the picture above a small control panel (Play, Stop/Pause and a position track whose
// thumb can be dragged). Its logic is VideoController; this class draws it and runs its timers:
// progress every 300 ms and the close 700 ms after the end of a video linked with "close".
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "viewer/media/video.h"

class QFrame;
class QTimer;
class QToolButton;
class QVideoFrame;
class QVideoSink;

namespace ql::viewer {

// The picture of a video: the frames a video sink receives, stretched over the widget. Painted
// in software, so it shows on every platform, off screen included.
class VideoPicture : public QWidget {
    Q_OBJECT
public:
    explicit VideoPicture(QWidget* parent = nullptr);
    QVideoSink* sink() const { return sink_; }
    // Frames received so far.
    int framesShown() const { return frames_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showFrame(const QVideoFrame& frame);

    QVideoSink* sink_;
    QImage image_;
    int frames_ = 0;
};

// Makes the device a video window plays through; videoOutput is the video sink the picture goes to.
using VideoDeviceFactory = std::function<std::unique_ptr<MediaDevice>(QObject* videoOutput)>;

class VideoWindow : public QWidget {
    Q_OBJECT
public:
    // Deletes itself when closed.
    VideoWindow(const VideoLink& link, const VideoDeviceFactory& makeDevice, QWidget* parent = nullptr);
    ~VideoWindow() override;

    // Opens the file and starts playing (any failure leaves the window without playback); sizes
    // the window to the link's picture size plus the control panel and centres it on the screen.
    void playAVI();

    VideoController& controller() { return *controller_; }
    MediaDevice& device() { return *device_; }
    QTimer* progressTimer() const { return timer1_; }
    QTimer* closeTimer() const { return timer2_; }
    QFrame* track() const { return slider_; }
    QFrame* thumb() const { return control_; }
    VideoPicture* picture() const { return picture_; }
    Track trackGeometry() const;
    // The progress timer's step: caption and thumb follow the position.
    void progressStep();

    static constexpr int kPanelHeight = 23;
    static constexpr int kPanelAllowance = 21; // what the client height adds to the picture height

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutPanel();
    void showButtonPicture();

    std::unique_ptr<MediaDevice> device_;
    std::unique_ptr<VideoController> controller_;
    VideoPicture* picture_ = nullptr;
    QFrame* panel_ = nullptr;
    QToolButton* playVideo_ = nullptr;
    QToolButton* stopVideo_ = nullptr;
    QFrame* slider_ = nullptr;
    QFrame* control_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timer2_ = nullptr;
};

// The small pictures of the video window's buttons, painted: "play", "stop" or "pause".
QIcon videoButtonIcon(const QString& which);

} // namespace ql::viewer
