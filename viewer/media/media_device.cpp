/*
 * Adapts a QMediaPlayer with its own audio output to the MediaDevice interface. The constructor
 * routes the player's status and error signals to onNotify through connections owned by context_,
 * so resetting context_ silences them. open_ and failed_ gate every operation: open() sets open_
 * and clears failed_; the first invalid-media status or error sets failed_ and reports Failure
 * once, after which play and seek do nothing until the next open. close() clears open_, so later
 * player signals report nothing.
 */
#include "viewer/media/media_device.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>

namespace ql::viewer {

QString completionText(MediaDevice::Completion c)
{
    switch (c) {
    case MediaDevice::Completion::Success: return QStringLiteral("Success!");
    case MediaDevice::Completion::Superseded: return QStringLiteral("Superseded!");
    case MediaDevice::Completion::Aborted: return QStringLiteral("Aborted!");
    case MediaDevice::Completion::Failure: return QStringLiteral("Failure!");
    }
    // Reached only for a value outside the four enumerators.
    return QString();
}

void preferGStreamerBackend()
{
    // An unset or empty variable counts as unset; any non-empty value is kept.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

QtMediaDevice::QtMediaDevice(QObject* videoOutput)
    : context_(std::make_unique<QObject>()), audio_(std::make_unique<QAudioOutput>()),
      player_(std::make_unique<QMediaPlayer>())
{
    player_->setAudioOutput(audio_.get());
    // Anything other than a video sink, null included, leaves the player without picture output.
    if (auto* sink = qobject_cast<QVideoSink*>(videoOutput)) player_->setVideoSink(sink);

    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, context_.get(),
                     [this](QMediaPlayer::MediaStatus status) {
                         // Success is reported only for the open file, and never after a Failure
                         // for it.
                         if (status == QMediaPlayer::EndOfMedia && open_ && !failed_ && onNotify)
                             onNotify(Completion::Success);
                         else if (status == QMediaPlayer::InvalidMedia && open_ && !failed_) {
                             failed_ = true;
                             if (onNotify) onNotify(Completion::Failure);
                         }
                     });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, context_.get(),
                     [this](QMediaPlayer::Error error, const QString& text) {
                         if (error == QMediaPlayer::NoError) return;
                         // The text is kept even when the device is closed or has already failed.
                         lastError_ = text;
                         // A file that cannot be played leaves the device idle: no retries, no waiting.
                         if (!open_ || failed_) return;
                         failed_ = true;
                         player_->stop();
                         if (onNotify) onNotify(Completion::Failure);
                     });
}

QtMediaDevice::~QtMediaDevice()
{
    // Disconnect first: stopping while being destroyed must not call back into the owner.
    context_.reset();
    player_->stop();
}

bool QtMediaDevice::open(const QString& path)
{
    // Closing first releases any previous file, so a missing path leaves the device closed and
    // returns false.
    close();
    if (!QFileInfo(path).isFile()) return false;
    failed_ = false;
    lastError_.clear();
    open_ = true;
    player_->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    return true;
}

void QtMediaDevice::play()
{
    if (!open_ || failed_) return;
    // Rewinding at the end makes play start again from the beginning.
    if (player_->mediaStatus() == QMediaPlayer::EndOfMedia) player_->setPosition(0);
    player_->play();
}

void QtMediaDevice::stop()
{
    if (open_) player_->pause();
}

void QtMediaDevice::close()
{
    if (!open_) return;
    open_ = false;
    player_->stop();
    player_->setSource(QUrl());
}

void QtMediaDevice::seek(qint64 milliseconds)
{
    if (open_ && !failed_) player_->setPosition(milliseconds);
}

qint64 QtMediaDevice::length() const
{
    return open_ ? player_->duration() : 0;
}

qint64 QtMediaDevice::position() const
{
    return open_ ? player_->position() : 0;
}

void QtMediaDevice::setAutoRewind(bool on)
{
    player_->setLoops(on ? QMediaPlayer::Infinite : 1);
}

} // namespace ql::viewer
