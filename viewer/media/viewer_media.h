// The viewer's sound and video service: what the main window and its link handling call to play
// a background sound, a sound link (".WAV", ".MID") or a video link (".AVI"). It finds the file
// in the publication, expands it into the private temporary folder and hands it to the players;
// the host (the main window) gives it the lookups, the expansion and the message box.
//
// Playback never blocks the viewer: a machine without a sound device, or a file the media
// library cannot play, gives the messages below or nothing, and the pages go on opening.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "viewer/media/sound.h"
#include "viewer/media/video_window.h"

class QWidget;

namespace ql::viewer {

struct MediaHost {
    // The stored member name that answers a requested name, or "" (the page lookup's rule).
    std::function<std::string(const QString& requested)> findMember;
    // Expands a member into the temporary folder (removed when the viewer closes); the path,
    // or "" when it could not be written.
    std::function<QString(const std::string& member)> expandToTemp;
    // A warning box with OK.
    std::function<void(const QString& text)> warn;
    // Interface text `id` in the publication's language.
    std::function<QString(int id)> text;
    // Hourglass on (true) and off (false); may be empty.
    std::function<void(bool busy)> busy;
};

class ViewerMedia {
public:
    // windowParent: the main window (the video window stays on top of it and takes its icon).
    // The devices are the real ones by default (the sound device is made when the first sound
    // plays), fakes in tests.
    ViewerMedia(MediaHost host, QWidget* windowParent, std::unique_ptr<MediaDevice> soundDevice = nullptr,
                VideoDeviceFactory videoDevices = nullptr);
    ~ViewerMedia();

    // Routes a local link by its extension (upper-cased, from the path's last "."): ".WAV" and
    // ".MID" play `path` as a sound, ".AVI" opens the video window with the whole `url`.
    // Returns true when the link was taken.
    bool openMediaLink(const QString& extension, const QString& path, const QString& url);

    // A sound: a link's path or a background-sound tag's text (see parseSoundRequest). A name
    // the publication does not hold gives "File NAME is not found."; any other failure
    // "error TEXT"; a sound that cannot be played once started is silent.
    void playSound(const QString& text);
    // Stops the background sound (a navigation, another publication, closing the viewer).
    void closeSound();
    bool mediaPlaying() const { return sound_ && sound_->mediaPlaying(); }
    // The sound player (made now if no sound has played yet).
    SoundPlayer& soundPlayer();

    // Opens the video window for a video link, unless one is open already. The file is the
    // publication's member of that name, expanded into the temporary folder, or else a file on
    // disk (relative to the current folder); neither gives "PATH not found." and an empty window.
    void playVideo(const QString& url);
    VideoWindow* videoWindow() const { return video_; }

    // Off: sounds and videos are ignored (a viewer that only takes a picture of a page).
    void setEnabled(bool on) { enabled_ = on; }

private:
    MediaHost host_;
    QWidget* parent_;
    std::unique_ptr<SoundPlayer> sound_;
    VideoDeviceFactory videoDevices_;
    QPointer<VideoWindow> video_;
    bool enabled_ = true;
};

} // namespace ql::viewer
