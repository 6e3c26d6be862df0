// The media device: the few operations the viewer's players need from a media library (open a
// file, play, stop, seek, length and position, a completion notice), behind an interface so the
// players' state machines can be driven by tests without a sound device.
//
// QtMediaDevice is the real one, on Qt Multimedia. Playback is asynchronous: open() only fails at
// once for a file that does not exist; a file that cannot be played (no audio device, no codec)
// reports Failure through onNotify later and leaves the device idle. Nothing here blocks or waits
// for the media pipeline.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QObject;

namespace ql::viewer {

class MediaDevice {
public:
    // The outcome a completion notice carries.
    enum class Completion { Success, Superseded, Aborted, Failure };

    virtual ~MediaDevice() = default;

    // Opens the file for playing; false when it cannot even be opened (missing file).
    virtual bool open(const QString& path) = 0;
    virtual void play() = 0;
    // Stops where it stands; play() continues from there (or from the start when at the end).
    virtual void stop() = 0;
    // Releases the file. Safe to call when nothing is open.
    virtual void close() = 0;
    virtual void seek(qint64 milliseconds) = 0;
    // Length and position in milliseconds; 0 while unknown.
    virtual qint64 length() const = 0;
    virtual qint64 position() const = 0;
    // Start again from the beginning each time the end is reached.
    virtual void setAutoRewind(bool on) = 0;
    virtual bool isOpen() const = 0;

    // Success when playing reached the end, Failure when the file cannot be played.
    std::function<void(Completion)> onNotify;
};

// The text a completion notice is reported with: "Success!", "Superseded!", "Aborted!", "Failure!".
QString completionText(MediaDevice::Completion c);

// Qt Multimedia player with an audio output; `videoOutput` (a QVideoSink, may be null) receives
// the picture of a video.
class QtMediaDevice : public MediaDevice {
public:
    explicit QtMediaDevice(QObject* videoOutput = nullptr);
    ~QtMediaDevice() override;

    bool open(const QString& path) override;
    void play() override;
    void stop() override;
    void close() override;
    void seek(qint64 milliseconds) override;
    qint64 length() const override;
    qint64 position() const override;
    void setAutoRewind(bool on) override;
    bool isOpen() const override { return open_; }

    QMediaPlayer* player() const { return player_.get(); }
    // The last error the media library reported, for diagnostics ("" when none).
    QString lastError() const { return lastError_; }

private:
    std::unique_ptr<QObject> context_; // parent of the player's connections
    std::unique_ptr<QAudioOutput> audio_;
    std::unique_ptr<QMediaPlayer> player_;
    bool open_ = false;
    bool failed_ = false;
    QString lastError_;
};

// Chooses Qt Multimedia's GStreamer backend unless the environment already names one. Call before
// the first player is created.
void preferGStreamerBackend();

} // namespace ql::viewer
