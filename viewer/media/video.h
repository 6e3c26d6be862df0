// The video player's logic: reading a video link and the state machine behind the video window
// (play, stop, progress, the draggable position thumb, repeat and close at the end). The window
// (video_window.h) only draws it and forwards its timers and mouse events here.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "viewer/media/media_device.h"

namespace ql::viewer {

// A video link: "FILE.avi [WIDTH HEIGHT] [close] [rewind]".
struct VideoLink {
    QString path;        // the link up to and including its first ".avi" (lower case only)
    int width = 320;     // client width of the picture
    int height = 240;    // client height of the picture (the control panel comes below)
    bool closeAtEnd = false; // the link contains "close"
    bool repeat = false;     // the link contains "rewind"
};

// Reads a video link. The width is taken only when a blank follows it; the height follows the
// width unless the rest is "close". A link without ".avi" in lower case names itself as path (and
// is then not found). Returns the error text for a size that is not a whole number
// ("'abc' is not a valid integer value").
struct VideoLinkResult {
    VideoLink link;
    QString error;
};
VideoLinkResult parseVideoLink(const QString& url);

// Geometry of the position track the controller computes the thumb's place for.
struct Track {
    int sliderWidth = 0;
    int thumbWidth = 9;
    int travel() const { return sliderWidth - thumbWidth; }
};

class VideoController {
public:
    VideoController(MediaDevice& device, VideoLink link);

    // Opens the file and starts it; false (and nothing playing) when it cannot be opened.
    bool start();

    // The progress timer's step (every 300 ms): caption and thumb follow the position; at the
    // end the window closes soon (close) or the video starts again (rewind). Does nothing while
    // stopped by a seek or while the thumb is being dragged.
    void tick(const Track& track);
    // The device's completion notice.
    void completed(MediaDevice::Completion c);

    void playClicked();
    void stopClicked();

    // Dragging the thumb: press at x within the thumb, moves report x within the thumb and
    // return the thumb's new left edge, release seeks to the thumb's share of the length.
    void pressThumb(int xInThumb);
    int moveThumb(int xInThumb, const Track& track);
    void releaseThumb(const Track& track);

    const VideoLink& link() const { return link_; }
    // The file to play when it is not the link's own path (a copy in the temporary folder).
    void setFile(const QString& path) { link_.path = path; }
    bool playing() const { return playing_; }
    bool dragging() const { return dragging_; }
    // The stop button shows the "pause" picture after Stop or a seek, the "stop" picture while
    // playing.
    bool showsPausePicture() const { return pausePicture_; }
    QString caption() const { return caption_; }
    int thumbLeft() const { return thumbLeft_; }
    void setThumbLeft(int left) { thumbLeft_ = left; }
    // The position a seek by thumb went to, in milliseconds.
    qint64 lastSeek() const { return lastSeek_; }

    // Called when the window should close 700 ms from now (end reached with "close").
    std::function<void()> onCloseSoon;

private:
    // At the end: close soon (close), start again (rewind), or stay at the end. Once per end.
    void reachedEnd();

    MediaDevice& device_;
    VideoLink link_;
    bool playing_ = false;
    bool dragging_ = false;
    bool pausePicture_ = false;
    bool endHandled_ = false;
    int grabX_ = 0;
    int thumbLeft_ = 0;
    qint64 lastSeek_ = -1;
    QString caption_;
};

} // namespace ql::viewer
