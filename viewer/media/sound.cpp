/*
 * Turns request text into a name and a loop flag, and plays sounds through one MediaDevice,
 * closing the previous sound first.
 */
#include "viewer/media/sound.h"

namespace ql::viewer {

SoundRequest parseSoundRequest(const QString& text)
{
    SoundRequest r;
    QString s;
    const qsizetype eq = text.indexOf(u'=');
    if (eq >= 0) {
        s = text.mid(eq + 1, 256).toUpper();
        r.loop = s.contains(QLatin1String("LOOP=INFINITE"));
    } else {
        s = text.toUpper();
    }
    if (s.startsWith(u'"') || s.startsWith(u'\'')) s.remove(0, 1);
    const qsizetype dot = s.indexOf(u'.');
    // Without a dot nothing is cut: `src=chime loop=infinite` gives the name "CHIME LOOP=INFINITE"
    // with loop set.
    if (dot >= 0) s.truncate(dot + 4);
    r.name = s;
    return r;
}

SoundPlayer::SoundPlayer(std::unique_ptr<MediaDevice> device) : device_(std::move(device)) {}

bool SoundPlayer::play(const QString& path, bool loop)
{
    if (mediaPlaying_) device_->close();
    file_ = path;
    // file_ is recorded even when the open fails.
    if (!device_->open(path)) return false;
    device_->setAutoRewind(loop);
    mediaPlaying_ = true;
    device_->play();
    return true;
}

void SoundPlayer::close()
{
    if (mediaPlaying_) device_->close();
}

} // namespace ql::viewer
