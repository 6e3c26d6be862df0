// The real media library (Qt Multimedia over GStreamer) on the example publication's own files.
// A machine without a sound device must still get an outcome for every sound, never a hang or a
// crash; the video has no sound track, so it plays to its end everywhere.
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>
#include <gtest/gtest.h>
#include <optional>

#include "viewer/media/media_device.h"
#include "viewer/media/video_window.h"
#include "viewer/media/viewer_media.h"

using namespace ql::viewer;

namespace {

QString exampleFile(const char* name)
{
    return QStringLiteral(QL_EXAMPLE_MEDIA "/") + QLatin1String(name);
}

// Plays the file and waits for the completion notice (or gives up after timeoutMs).
std::optional<MediaDevice::Completion> playToTheEnd(QtMediaDevice& dev, const QString& file, int timeoutMs = 20000)
{
    std::optional<MediaDevice::Completion> outcome;
    dev.onNotify = [&](MediaDevice::Completion c) { outcome = c; };
    if (!dev.open(file)) return MediaDevice::Completion::Failure;
    dev.play();
    (void)QTest::qWaitFor([&] { return outcome.has_value(); }, timeoutMs);
    return outcome;
}

} // namespace

TEST(MediaPlayback, EverySoundOfTheExampleGetsAnOutcome)
{
    preferGStreamerBackend();
    for (const char* name : {"chime.wav", "tune.mid"}) {
        QtMediaDevice dev;
        const auto outcome = playToTheEnd(dev, exampleFile(name));
        ASSERT_TRUE(outcome.has_value()) << name << ": neither played to the end nor failed";
        if (*outcome == MediaDevice::Completion::Success) {
            EXPECT_GT(dev.length(), 1000) << name;
        } else {
            // No sound device (or no synthesiser) here: the failure is reported, not hung on.
            EXPECT_EQ(*outcome, MediaDevice::Completion::Failure);
            std::printf("%s: not played here (%s)\n", name, qPrintable(dev.lastError()));
        }
        dev.close();
    }
}

TEST(MediaPlayback, TheVideoPlaysToItsEndAndSeeks)
{
    QVideoSink sink;
    QtMediaDevice dev(&sink);
    const auto outcome = playToTheEnd(dev, exampleFile("garden.avi"));
    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(*outcome, MediaDevice::Completion::Success) << qPrintable(dev.lastError());
    EXPECT_NEAR(double(dev.length()), 2000.0, 150.0);

    dev.seek(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(dev.position() - 1000) < 150; }, 5000)) << dev.position();
    dev.close();
    EXPECT_EQ(dev.length(), 0);
}

TEST(MediaPlayback, MissingAndDamagedFilesFailCleanly)
{
    QTemporaryDir temp;
    QtMediaDevice dev;
    EXPECT_FALSE(dev.open(temp.filePath("absent.wav")));

    const QString damaged = temp.filePath("damaged.wav");
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("RIFF\x10\0\0\0WAVEjunk", 16) + QByteArray(3000, '\x5a'));
    f.close();
    const auto outcome = playToTheEnd(dev, damaged, 10000);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, MediaDevice::Completion::Failure);
    dev.play(); // after a failure: ignored, no crash
    dev.seek(10);
}

TEST(MediaPlayback, ClosingAndDestroyingWhilePlayingIsSafe)
{
    for (int round = 0; round < 3; ++round) {
        auto dev = std::make_unique<QtMediaDevice>();
        int notices = 0;
        dev->onNotify = [&](MediaDevice::Completion) { ++notices; };
        ASSERT_TRUE(dev->open(exampleFile(round == 1 ? "tune.mid" : "chime.wav")));
        dev->play();
        QTest::qWait(50 * round);
        if (round == 2) dev->close();
        dev.reset();
        QTest::qWait(20);
    }
}

TEST(MediaPlayback, AVideoLinkWithCloseShutsItsWindowAfterTheEnd)
{
    MediaHost host;
    QTemporaryDir temp;
    QStringList messages;
    host.findMember = [](const QString&) { return std::string("\\guide\\media\\garden.avi"); };
    host.expandToTemp = [&](const std::string&) {
        const QString copy = temp.filePath("garden.avi");
        QFile::copy(exampleFile("garden.avi"), copy);
        return copy;
    };
    host.warn = [&](const QString& t) { messages << t; };
    host.text = [](int) { return QString(); };
    ViewerMedia media(host, nullptr);
    media.playVideo(QStringLiteral("garden.avi 200 150 close"));
    QPointer<VideoWindow> window = media.videoWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(200, 171));
    // With QL_MEDIA_SCREENSHOT_DIR set (scripts/screenshots, on a display) a picture of the
    // window one second in.
    const QString shots = qEnvironmentVariable("QL_MEDIA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QTest::qWait(1000);
        if (window && window->screen())
            window->screen()->grabWindow(window->winId()).save(shots + QStringLiteral("/video.png"));
    }
    int frames = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        if (window) frames = window->picture()->framesShown();
        return window.isNull();
    }, 15000)) << "the window did not close";
    EXPECT_GE(frames, 10); // the film has 20 pictures; the window showed them
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
}
