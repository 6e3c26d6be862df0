/*
 * Parses video links and keeps VideoController's state for the video window. start() opens and
 * plays the file. tick() turns the device's position into a percentage caption and a thumb offset,
 * completed() handles the device's notices, and the thumb methods turn a drag into a seek.
 * endHandled_ makes the end actions run once each time the end is reached. It is cleared by play,
 * by a seek, or when the position is again short of the length.
 */
#include "viewer/media/video.h"

#include <algorithm>
#include <cmath>

namespace ql::viewer {

namespace {

// A whole number as the link gives it, or the conversion error's text.
std::optional<int> toInt(const QString& word, QString& error)
{
    bool ok = false;
    const int v = word.toInt(&ok);
    if (!ok) {
        error = QStringLiteral("'%1' is not a valid integer value").arg(word);
        return std::nullopt;
    }
    return v;
}

} // namespace

VideoLinkResult parseVideoLink(const QString& url)
{
    VideoLinkResult r;
    VideoLink& v = r.link;
    const qsizetype at = url.indexOf(QLatin1String(".avi"));
    v.path = at < 0 ? url : url.left(at + 4);
    v.closeAtEnd = url.contains(QLatin1String("close"));
    v.repeat = url.contains(QLatin1String("rewind"));
    if (at < 0) return r;
    QString rest = url.mid(at + 4).trimmed();
    const qsizetype blank = rest.indexOf(u' ');
    // A width counts only when a blank follows it, so "clip.avi 400" keeps 320 x 240.
    if (rest.isEmpty() || blank < 0) return r;
    const auto width = toInt(rest.left(blank), r.error);
    if (!width) return r;
    v.width = *width;
    rest = rest.mid(blank + 1).trimmed();
    if (rest.isEmpty() || rest == QLatin1String("close")) return r;
    const qsizetype next = rest.indexOf(u' ');
    // For "clip.avi 400 300 close" the height is 300; a height that is not a number sets the error
    // and keeps 240.
    const auto height = toInt(next < 0 ? rest : rest.left(next), r.error);
    if (height) v.height = *height;
    return r;
}

VideoController::VideoController(MediaDevice& device, VideoLink link) : device_(device), link_(std::move(link)) {}

bool VideoController::start()
{
    playing_ = false;
    if (!device_.open(link_.path)) return false;
    device_.play();
    playing_ = true;
    return true;
}

void VideoController::tick(const Track& track)
{
    if (!playing_ || dragging_) return;
    const qint64 length = device_.length();
    const qint64 position = device_.position();
    if (length <= 0) return; // not known yet
    // Example: a position of 1500 in 6000 ms gives 25 %, and with a travel of 200 pixels the
    // thumb's left edge goes to 50.
    const int pct = position <= 0 ? 0 : static_cast<int>(std::lround(100.0 * double(position) / double(length)));
    // Past 100 % the caption and the thumb stay where they were.
    if (pct <= 100) {
        caption_ = QStringLiteral("%1 %").arg(pct);
        thumbLeft_ = static_cast<int>(std::lround(track.travel() * 0.01 * pct));
    }
    if (position >= length) reachedEnd();
    else endHandled_ = false;
}

void VideoController::reachedEnd()
{
    if (endHandled_) return;
    endHandled_ = true;
    // With both close and rewind, the close is requested and the video still restarts; clearing
    // endHandled_ lets the next end act again.
    if (link_.closeAtEnd && onCloseSoon) onCloseSoon();
    if (link_.repeat) {
        endHandled_ = false;
        device_.seek(0);
        device_.play();
    }
}

void VideoController::completed(MediaDevice::Completion c)
{
    if (c == MediaDevice::Completion::Failure) {
        playing_ = false;
        return;
    }
    // Superseded and Aborted change nothing.
    if (c != MediaDevice::Completion::Success || !playing_ || dragging_) return;
    // The end was reached before the progress step saw it.
    if (!endHandled_) caption_ = QStringLiteral("100 %");
    reachedEnd();
}

void VideoController::playClicked()
{
    pausePicture_ = false;
    playing_ = true;
    endHandled_ = false;
    device_.play();
}

void VideoController::stopClicked()
{
    // playing_ stays set, so progress steps keep following the paused position.
    pausePicture_ = true;
    device_.stop();
}

void VideoController::pressThumb(int xInThumb)
{
    dragging_ = true;
    grabX_ = xInThumb;
}

int VideoController::moveThumb(int xInThumb, const Track& track)
{
    if (!dragging_) return thumbLeft_;
    const int moved = thumbLeft_ + xInThumb - grabX_;
    // The thumb moves by the pointer's distance from where it grabbed the thumb. Only the
    // direction moved is clamped: leftwards to 1, rightwards to travel minus 1.
    thumbLeft_ = xInThumb < grabX_ ? std::max(moved, 1) : std::min(moved, track.travel() - 1);
    return thumbLeft_;
}

void VideoController::releaseThumb(const Track& track)
{
    if (!dragging_) return;
    device_.stop();
    const qint64 length = device_.length();
    qint64 target = 0;
    // The leftmost place a drag can reach (1) stands for the start.
    if (track.travel() > 0 && thumbLeft_ > 1) {
        const double x = 100.0 * thumbLeft_ / track.travel();
        // The target is rounded to 10 ms: a thumb at 50 on a travel of 200 is 25 %, which on 6000
        // ms gives 1500.
        target = 10 * std::llround(x * double(length) * 0.001);
        target = std::min(target, length);
    }
    device_.seek(target);
    lastSeek_ = target;
    playing_ = false;
    const int pct = length > 0 ? static_cast<int>(std::min<qint64>(100, std::llround(100.0 * double(target) / double(length)))) : 0;
    caption_ = QStringLiteral("%1 %").arg(pct);
    pausePicture_ = true;
    dragging_ = false;
    endHandled_ = false;
}

} // namespace ql::viewer
