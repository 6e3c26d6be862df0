// Background sounds: the text of a sound request (a link's path or the attribute text of a
// background-sound tag) and the one hidden player that plays them.
#pragma once

#include <QString>
#include <memory>

#include "viewer/media/media_device.h"

namespace ql::viewer {

// What a sound request asks for.
struct SoundRequest {
    QString name; // upper-cased file name, possibly with folders; looked up like a page name
    bool loop = false;
};

// Reads a sound request. With a "=" in the text (a tag's attributes) the name is what follows
// the first "=" (at most 256 characters) and "LOOP=INFINITE" anywhere after it, in any letter
// case, asks for a loop; without one the whole text is the name. A leading quote is dropped and
// the name ends three characters after its first "." (so closing quotes and further attributes
// go). Examples: `src="Media/Chime.wav" loop=infinite` -> {"MEDIA/CHIME.WAV", true};
// `tune.mid` -> {"TUNE.MID", false}.
SoundRequest parseSoundRequest(const QString& text);

// The viewer's one sound player. A new sound replaces the one playing. Once a sound has been
// started the media-playing flag stays set, so later closes know there is a player to close.
class SoundPlayer {
public:
    explicit SoundPlayer(std::unique_ptr<MediaDevice> device);

    // Plays the file at path, from the start, repeating when loop is set. Returns false when the
    // device cannot open the file; a file that opens but cannot be played fails silently later.
    bool play(const QString& path, bool loop);
    // Stops and releases the current sound (navigation, another publication, closing).
    void close();

    bool mediaPlaying() const { return mediaPlaying_; }
    QString currentFile() const { return file_; }
    MediaDevice& device() { return *device_; }

private:
    std::unique_ptr<MediaDevice> device_;
    bool mediaPlaying_ = false;
    QString file_;
};

} // namespace ql::viewer
