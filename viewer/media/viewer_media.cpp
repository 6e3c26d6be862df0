/*
 * Plays sound and video links for the viewer, finding each file through the MediaHost callbacks.
 * openMediaLink routes a link by its extension. playSound parses the request, finds and expands
 * the member, and hands the file to a SoundPlayer. playVideo opens one VideoWindow at a time. The
 * sound player is made when first needed unless a device was passed in, and the video window is
 * held in a QPointer, so a destroyed window lets the next video open.
 */
#include "viewer/media/viewer_media.h"

#include <QFileInfo>
#include <QWidget>
#include <exception>
#include <stdexcept>

namespace ql::viewer {

namespace {

std::unique_ptr<MediaDevice> realVideoDevice(QObject* output)
{
    return std::make_unique<QtMediaDevice>(output);
}

} // namespace

ViewerMedia::ViewerMedia(MediaHost host, QWidget* windowParent, std::unique_ptr<MediaDevice> soundDevice,
                         VideoDeviceFactory videoDevices)
    : host_(std::move(host)), parent_(windowParent),
      sound_(soundDevice ? std::make_unique<SoundPlayer>(std::move(soundDevice)) : nullptr),
      videoDevices_(videoDevices ? std::move(videoDevices) : VideoDeviceFactory(realVideoDevice))
{
}

ViewerMedia::~ViewerMedia()
{
    // The QPointer is already null when the window was destroyed elsewhere, so only a window that
    // still exists is deleted here.
    if (video_) delete video_.data();
}

SoundPlayer& ViewerMedia::soundPlayer()
{
    if (!sound_) sound_ = std::make_unique<SoundPlayer>(std::make_unique<QtMediaDevice>());
    return *sound_;
}

bool ViewerMedia::openMediaLink(const QString& extension, const QString& path, const QString& url)
{
    // Upper-casing makes the match ignore case, so ".wav", ".Wav" and ".WAV" all play as a sound.
    const QString ext = extension.toUpper();
    if (ext == QLatin1String(".WAV") || ext == QLatin1String(".MID")) {
        playSound(path);
        return true;
    }
    if (ext == QLatin1String(".AVI")) {
        playVideo(url);
        return true;
    }
    return false;
}

void ViewerMedia::playSound(const QString& text)
{
    if (!enabled_) return;
    // Records whether the hourglass was turned on, so the catch block turns it off only in that
    // case.
    bool busy = false;
    try {
        const SoundRequest request = parseSoundRequest(text);
        const std::string member = host_.findMember(request.name);
        if (member.empty()) {
            host_.warn(host_.text(64) + request.name + host_.text(65));
            return;
        }
        if (host_.busy) host_.busy(busy = true);
        const QString file = host_.expandToTemp(member);
        // An empty expansion and a player that refuses the file both throw, so they end in the
        // same "error TEXT" warning as a request that fails to parse.
        if (file.isEmpty() || !soundPlayer().play(file, request.loop)) throw std::runtime_error("not played");
        if (host_.busy) host_.busy(busy = false);
    } catch (const std::exception&) {
        if (busy && host_.busy) host_.busy(false);
        host_.warn(QStringLiteral("error ") + text);
    }
}

void ViewerMedia::closeSound()
{
    if (sound_) sound_->close();
}

void ViewerMedia::playVideo(const QString& url)
{
    // A second video link is ignored while the first window is open, because video_ stays non-null
    // until that window is destroyed.
    if (!enabled_ || video_) return;
    const VideoLinkResult parsed = parseVideoLink(url);
    if (!parsed.error.isEmpty()) {
        host_.warn(parsed.error);
        return;
    }
    const VideoLink& link = parsed.link;
    // A link written with a capital ".AVI" has no lower-case ".avi" and so names no file.
    QString file;
    if (link.path.endsWith(QLatin1String(".avi"))) {
        const std::string member = host_.findMember(link.path);
        if (!member.empty()) file = host_.expandToTemp(member);
        // The file on disk is tried only when the member lookup or its expansion gave no path.
        if (file.isEmpty() && QFileInfo(link.path).isFile()) file = QFileInfo(link.path).absoluteFilePath();
    }
    auto* window = new VideoWindow(link, videoDevices_, parent_);
    video_ = window;
    if (parent_) window->setWindowIcon(parent_->windowIcon());
    if (file.isEmpty()) host_.warn(link.path + QStringLiteral(" not found."));
    else window->controller().setFile(file);
    // Without a file the window opens at its size and stays empty.
    window->playAVI();
    window->show();
}

} // namespace ql::viewer
