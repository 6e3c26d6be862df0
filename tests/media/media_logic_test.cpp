// The sound and video players' rules and state machines, driven through scripted devices.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/media/scripted_device.h"
#include "viewer/media/animated_image.h"
#include "viewer/media/sound.h"
#include "viewer/media/video.h"
#include "viewer/media/video_window.h"
#include "viewer/media/viewer_media.h"

using namespace ql::viewer;

// Each row gives parseSoundRequest either a bare link or the attribute text of a sound tag. The
// result is an upper-cased name and a loop flag. Only the value "infinite" turns looping on, so
// "loop=5" leaves it off. When there is no extension, everything after src= is kept, closing quote
// included. An empty text gives an empty name.
TEST(SoundRequest, ReadsLinksAndTagTexts)
{
    const struct {
        const char* text;
        const char* name;
        bool loop;
    } cases[] = {
        {"tune.mid", "TUNE.MID", false},
        {"media/Chime.wav", "MEDIA/CHIME.WAV", false},
        {" src=\"media/chime.wav\" loop=infinite", "MEDIA/CHIME.WAV", true},
        {" SRC='Chime.WAV' Loop=Infinite", "CHIME.WAV", true},
        {" src=chime.wav loop=5", "CHIME.WAV", false},
        {" src=\"chime.wave\"", "CHIME.WAV", false}, // the extension keeps three letters
        {" src=\"noextension\"", "NOEXTENSION\"", false},
        {"", "", false},
    };
    // Streaming the text into each expectation makes a failure name its row.
    for (const auto& c : cases) {
        const SoundRequest r = parseSoundRequest(QString::fromUtf8(c.text));
        EXPECT_EQ(r.name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(r.loop, c.loop) << c.text;
    }
}

// With no numbers the size stays 320 by 240. A width counts only when a blank follows it, so "640"
// at the end is dropped while "640 close" sets it. The path is split off only after a lower-case
// ".avi", which is why the upper-case row keeps the whole text. A bad number sets the error and
// keeps every later default: "big" leaves both sizes, while "tall" keeps the width 640 already
// read.
TEST(VideoLink, ReadsSizeAndWords)
{
    const struct {
        const char* url;
        const char* path;
        int width, height;
        bool close, repeat;
        const char* error;
    } cases[] = {
        {"garden.avi", "garden.avi", 320, 240, false, false, ""},
        {"garden.avi 640 480 close", "garden.avi", 640, 480, true, false, ""},
        {"garden.avi 640", "garden.avi", 320, 240, false, false, ""},      // a width needs a blank after it
        {"garden.avi 640 close", "garden.avi", 640, 240, true, false, ""},
        {"garden.avi  200   150  rewind", "garden.avi", 200, 150, false, true, ""},
        {"garden.avi rewind", "garden.avi", 320, 240, false, true, ""},
        {"media/GARDEN.AVI 640 480", "media/GARDEN.AVI 640 480", 320, 240, false, false, ""}, // no lower-case .avi
        {"garden.avi big 480", "garden.avi", 320, 240, false, false, "'big' is not a valid integer value"},
        {"garden.avi 640 tall", "garden.avi", 640, 240, false, false, "'tall' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        const VideoLinkResult r = parseVideoLink(QString::fromUtf8(c.url));
        EXPECT_EQ(r.link.path, QString::fromUtf8(c.path)) << c.url;
        EXPECT_EQ(r.link.width, c.width) << c.url;
        EXPECT_EQ(r.link.height, c.height) << c.url;
        EXPECT_EQ(r.link.closeAtEnd, c.close) << c.url;
        EXPECT_EQ(r.link.repeat, c.repeat) << c.url;
        EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.url;
    }
}

// The player takes ownership of the device. Asking for a new sound closes the old one before
// opening the next. The rewind setting follows the loop argument: on for a.wav, off for b.mid.
TEST(SoundPlayer, ANewSoundReplacesTheOldAndLoopsOnRequest)
{
    auto owned = std::make_unique<ScriptedDevice>();
    // The reference is taken before the move so the test can still read the recorded calls once
    // the player owns the device.
    ScriptedDevice& dev = *owned;
    SoundPlayer player(std::move(owned));
    player.close(); // nothing started yet: no close reaches the device
    EXPECT_TRUE(dev.calls.isEmpty());
    EXPECT_FALSE(player.mediaPlaying());

    ASSERT_TRUE(player.play(QStringLiteral("/tmp/a.wav"), true));
    ASSERT_TRUE(player.play(QStringLiteral("/tmp/b.mid"), false));
    EXPECT_EQ(dev.calls, (QStringList{"open /tmp/a.wav", "rewind on", "play", "close", "open /tmp/b.mid", "rewind off", "play"}));
    EXPECT_TRUE(player.mediaPlaying());

    // A failed open makes play return false, yet mediaPlaying stays true.
    dev.openSucceeds = false;
    EXPECT_FALSE(player.play(QStringLiteral("/tmp/c.wav"), false));
    EXPECT_TRUE(player.mediaPlaying()); // the flag is never cleared once a sound has played
}

namespace {

// Every controller test uses this same track, so thumb places map straight to percentages. On it
// the thumb's left edge is held between 1 and 99.
Track track100() { return Track{109, 9}; } // 100 pixels of travel

// The device is a fixture member and each controller gets it by reference. Controllers live in the
// test body, so the device outlives them. closeRequests counts how many times onCloseSoon fires.
struct ControllerFixture : ::testing::Test {
    ScriptedDevice dev;
    int closeRequests = 0;
    std::unique_ptr<VideoController> make(const char* url) {
        // Only the parsed link is used; any parse error is dropped.
        auto c = std::make_unique<VideoController>(dev, parseVideoLink(QString::fromUtf8(url)).link);
        c->onCloseSoon = [this] { ++closeRequests; };
        return c;
    }
};

} // namespace

TEST_F(ControllerFixture, ProgressFollowsThePositionAndCloseAtEndAsksOnce)
{
    auto c = make("v.avi 320 240 close");
    ASSERT_TRUE(c->start());
    EXPECT_TRUE(c->playing());
    // With length 0 the caption stays empty.
    c->tick(track100()); // length not known yet: nothing shown
    EXPECT_EQ(c->caption(), QString());

    dev.len = 2000;
    const struct {
        qint64 pos;
        const char* caption;
        int left;
    } steps[] = {{0, "0 %", 0}, {500, "25 %", 25}, {1999, "100 %", 100}, {2000, "100 %", 100}};
    for (const auto& s : steps) {
        dev.pos = s.pos;
        c->tick(track100());
        EXPECT_EQ(c->caption(), QString::fromUtf8(s.caption)) << s.pos;
        EXPECT_EQ(c->thumbLeft(), s.left) << s.pos;
    }
    // The extra tick at the end and the completion notice together still raise only one close
    // request.
    c->tick(track100());
    c->completed(MediaDevice::Completion::Success);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(dev.calls.contains("seek 0")); // no rewind without the word
}

// With the rewind word, a tick at position equal to length seeks to 0 and plays again. A Success
// notice does the same, and neither asks for the window to close.
TEST_F(ControllerFixture, RewindStartsAgainAtTheEnd)
{
    auto c = make("v.avi rewind");
    c->start();
    dev.len = 1000;
    dev.pos = 1000;
    dev.calls.clear();
    c->tick(track100());
    EXPECT_EQ(dev.calls, (QStringList{"seek 0", "play"}));
    dev.calls.clear();
    c->completed(MediaDevice::Completion::Success); // the notice after the step's rewind
    EXPECT_EQ(dev.calls, (QStringList{"seek 0", "play"}));
    EXPECT_EQ(closeRequests, 0);
}

// A failed start leaves the controller idle. A Failure notice also stops it, so a later tick at
// the end raises no close request, even with the close word.
TEST_F(ControllerFixture, AFileThatCannotBePlayedStopsTheProgress)
{
    auto c = make("v.avi close");
    dev.openSucceeds = false;
    EXPECT_FALSE(c->start());
    EXPECT_FALSE(c->playing());

    dev.openSucceeds = true;
    c->start();
    c->completed(MediaDevice::Completion::Failure);
    EXPECT_FALSE(c->playing());
    dev.len = 10;
    dev.pos = 10;
    c->tick(track100());
    EXPECT_EQ(closeRequests, 0);
}

TEST_F(ControllerFixture, DraggingTheThumbStaysOnTheTrackAndSeeksToItsShare)
{
    auto c = make("v.avi");
    c->start();
    dev.len = 4000;
    // The grip offset is 4 pixels. Each move adds (x − 4) to the current left and then clamps the
    // result. Trace: 50+10=60, then 60−204 clamped to 1, then 1+496 clamped to 99, then 99−49=50.
    c->setThumbLeft(50);
    c->pressThumb(4);
    EXPECT_TRUE(c->dragging());
    dev.pos = 123;
    c->tick(track100()); // no progress while dragging
    EXPECT_EQ(c->thumbLeft(), 50);

    EXPECT_EQ(c->moveThumb(14, track100()), 60);   // 10 pixels right
    EXPECT_EQ(c->moveThumb(-200, track100()), 1);  // never left of 1
    EXPECT_EQ(c->moveThumb(500, track100()), 99);  // never past the end less one
    EXPECT_EQ(c->moveThumb(-45, track100()), 50);

    dev.calls.clear();
    // On release the device stops and seeks to the thumb's share of the length: 50 of 100 pixels
    // of 4000 ms is 2000. The controller is then left paused.
    c->releaseThumb(track100());
    EXPECT_EQ(dev.calls, (QStringList{"stop", "seek 2000"}));
    EXPECT_EQ(c->caption(), QStringLiteral("50 %"));
    EXPECT_FALSE(c->playing());
    EXPECT_FALSE(c->dragging());
    EXPECT_TRUE(c->showsPausePicture());

    // The leftmost place means the start; the seek is in steps of 10 ms and never past the end.
    const struct {
        int left;
        qint64 length, target;
    } seeks[] = {{1, 4000, 0}, {33, 4000, 1320}, {99, 4000, 3960}, {33, 1234, 410}, {99, 5, 0}};
    for (const auto& s : seeks) {
        dev.len = s.length;
        c->setThumbLeft(s.left);
        c->pressThumb(0);
        c->releaseThumb(track100());
        EXPECT_EQ(c->lastSeek(), s.target) << s.left << " " << s.length;
    }

    // Play clears the pause picture and Stop shows it again; both reach the device.
    c->playClicked();
    EXPECT_TRUE(c->playing());
    EXPECT_FALSE(c->showsPausePicture());
    c->stopClicked();
    EXPECT_TRUE(c->showsPausePicture());
    EXPECT_EQ(dev.calls.last(), QStringLiteral("stop"));
}

// The logo strip holds 17 frames of 41 by 41 side by side. It starts at frame 14 with a 170 ms
// interval and its timer already running.
TEST(AnimatedImage, TheToolbarLogoLoopsSeventeenFramesFromFourteen)
{
    std::unique_ptr<AnimatedImage> logo(makeToolbarLogo(nullptr));
    EXPECT_EQ(logo->size(), QSize(41, 41));
    EXPECT_EQ(logo->frameCount(), 17);
    EXPECT_EQ(logo->frame(), 14);
    EXPECT_EQ(logo->interval(), 170);
    EXPECT_TRUE(logo->timerRunning());
    EXPECT_EQ(logo->bitMap().size(), QSize(17 * 41, 41));

    QList<int> seen;
    logo->onChangeFrame = [&](int f) { seen << f; };
    // Stepping past frame 16 wraps to 0, and looping keeps play on after all 20 steps.
    for (int i = 0; i < 20; ++i) logo->step();
    EXPECT_EQ(seen.mid(0, 5), (QList<int>{15, 16, 0, 1, 2}));
    EXPECT_TRUE(logo->play()); // loops forever

    // Each frame is a different picture.
    const QImage strip = logo->bitMap().toImage();
    // These crops are frame 0 and frame 8 of the strip.
    EXPECT_NE(strip.copy(0, 0, 41, 41), strip.copy(41 * 8, 0, 41, 41));
}

TEST(AnimatedImage, FramesWrapAndStopWithoutLoop)
{
    // The defaults are 30 by 30, and an empty pixmap leaves the height unchanged.
    AnimatedImage a;
    EXPECT_EQ(a.size(), QSize(30, 30));
    a.setBitMap(QPixmap());
    EXPECT_EQ(a.height(), 30);
    a.setFrameCount(5);
    int changes = 0;
    a.onChangeFrame = [&](int) { ++changes; };
    // Frame numbers wrap by the frame count: with 5 frames, −1 becomes 4 and 7 becomes 2. Setting
    // the current frame again sends no change event.
    a.setFrame(-1);
    EXPECT_EQ(a.frame(), 4);
    a.setFrame(7);
    EXPECT_EQ(a.frame(), 2);
    a.setFrame(2); // unchanged: no event
    EXPECT_EQ(changes, 2);

    // Without looping, two steps from frame 2 reach the last frame 4. Play then ends and the timer
    // stops.
    a.setLoop(false);
    a.setInterval(50);
    EXPECT_FALSE(a.timerRunning()); // not playing
    a.setPlay(true);
    EXPECT_TRUE(a.timerRunning());
    a.step();
    a.step();
    EXPECT_EQ(a.frame(), 4);
    EXPECT_FALSE(a.play());
    EXPECT_FALSE(a.timerRunning());

    // In reverse, one step from frame 1 reaches 0 and play ends there.
    a.setReverse(true);
    a.setFrame(1);
    a.setPlay(true);
    a.step();
    EXPECT_EQ(a.frame(), 0);
    EXPECT_FALSE(a.play());
    a.setPlay(true);
    // An interval of 0 stops the timer even while playing.
    a.setInterval(0);
    EXPECT_FALSE(a.timerRunning());
}

namespace {

// A viewer media service over a pretend publication: members by bare name, expanded into a
// temporary folder; messages are collected.
struct MediaFixture : ::testing::Test {
    QTemporaryDir temp;
    QStringList members{QStringLiteral("\\guide\\media\\chime.wav"), QStringLiteral("\\guide\\media\\garden.avi"),
                        QStringLiteral("\\guide\\tune.mid")};
    QStringList messages, expanded, videoCallsAtEnd;
    bool expansionFails = false;
    ScriptedDevice* sound = nullptr;
    ScriptedDevice* video = nullptr;
    std::unique_ptr<ViewerMedia> media;

    void SetUp() override {
        MediaHost host;
        // The lookup lower-cases whatever follows the last '/' and compares it with the part of
        // each member after its last backslash, so any folder in the request is ignored.
        host.findMember = [this](const QString& requested) {
            const QString key = requested.mid(requested.lastIndexOf(u'/') + 1).toLower();
            for (const QString& m : members)
                if (m.mid(m.lastIndexOf(u'\\') + 1) == key) return m.toStdString();
            return std::string();
        };
        // Expansion writes an empty file named after the member into the temporary folder and
        // records its path. When expansionFails is set it returns an empty path instead.
        host.expandToTemp = [this](const std::string& member) {
            if (expansionFails) return QString();
            const QString name = QString::fromStdString(member).section(u'\\', -1);
            const QString path = temp.filePath(name);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            expanded << path;
            return path;
        };
        host.warn = [this](const QString& text) { messages << text; };
        // Only ids 64 and 65 have text; the service puts the upper-cased name between them.
        host.text = [](int id) {
            return id == 64 ? QStringLiteral("File ") : id == 65 ? QStringLiteral(" is not found.") : QString();
        };
        auto s = std::make_unique<ScriptedDevice>();
        sound = s.get();
        // The sound device pointer is kept before the move. The factory makes a new scripted
        // device for each video window and points its destructor copy at videoCallsAtEnd.
        media = std::make_unique<ViewerMedia>(host, nullptr, std::move(s), [this](QObject*) {
            auto d = std::make_unique<ScriptedDevice>();
            video = d.get();
            d->callsAtEnd = &videoCallsAtEnd;
            return d;
        });
    }
};

} // namespace

TEST_F(MediaFixture, SoundsComeFromThePublicationThroughTheTemporaryFolder)
{
    // The tag text resolves through findMember and is expanded once, then played from the
    // temporary copy with rewind on.
    media->playSound(QStringLiteral(" src=\"Media/CHIME.wav\" LOOP=infinite"));
    ASSERT_EQ(expanded.size(), 1);
    EXPECT_EQ(sound->calls, (QStringList{"open " + temp.filePath("chime.wav"), "rewind on", "play"}));
    EXPECT_TRUE(messages.isEmpty());

    EXPECT_TRUE(media->openMediaLink(QStringLiteral(".MID"), QStringLiteral("tune.mid"), QStringLiteral("tune.mid")));
    EXPECT_EQ(sound->calls.mid(3), (QStringList{"close", "open " + temp.filePath("tune.mid"), "rewind off", "play"}));
    // Only media extensions are taken. The .HTM link is refused and sound->calls is left as it
    // was.
    EXPECT_FALSE(media->openMediaLink(QStringLiteral(".HTM"), QStringLiteral("a.htm"), QStringLiteral("a.htm")));

    media->playSound(QStringLiteral("missing.wav"));
    expansionFails = true;
    media->playSound(QStringLiteral("chime.wav"));
    // A name that is not a member gives the built "not found" message. A failed expansion gives a
    // different message.
    EXPECT_EQ(messages, (QStringList{"File MISSING.WAV is not found.", "error chime.wav"}));

    // While disabled, playSound sends nothing to the device.
    media->setEnabled(false);
    const qsizetype before = sound->calls.size();
    media->playSound(QStringLiteral("chime.wav"));
    EXPECT_EQ(sound->calls.size(), before);
}

TEST_F(MediaFixture, OneVideoWindowAtATimeSizedByTheLink)
{
    media->playVideo(QStringLiteral("media/garden.avi 640 480 close"));
    QPointer<VideoWindow> window = media->videoWindow();
    ASSERT_TRUE(window);
    // The window is the link's 640 wide, and its height is the link's 480 plus 21. The other size
    // case, 200 by 150, also gets 21 more.
    EXPECT_EQ(window->size(), QSize(640, 501));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->controller().link().closeAtEnd);
    EXPECT_EQ(video->calls, (QStringList{"open " + temp.filePath("garden.avi"), "play"}));
    EXPECT_EQ(window->progressTimer()->interval(), 300);
    EXPECT_TRUE(window->progressTimer()->isActive());

    ScriptedDevice* first = video;
    // While a window is open another link is ignored and no second device is made.
    media->playVideo(QStringLiteral("garden.avi"));
    EXPECT_EQ(media->videoWindow(), window.data()); // ignored while one is open
    EXPECT_EQ(video, first);

    // At the end the window closes 700 ms later and a new link opens a new one.
    video->len = 2000;
    video->pos = 2000;
    QTimer* closing = window->closeTimer();
    // A step at position equal to length shows 100 % and starts the 700 ms close timer.
    window->progressStep();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("100 %"));
    EXPECT_TRUE(closing->isActive());
    EXPECT_EQ(closing->interval(), 700);
    // The QPointer turns null once the window is deleted, and qWaitFor keeps the event loop
    // running until then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 3000));
    EXPECT_EQ(media->videoWindow(), nullptr);
    ASSERT_FALSE(videoCallsAtEnd.isEmpty());
    // The device's destructor copied its calls out before the window went, so the last call it
    // received can still be checked.
    EXPECT_EQ(videoCallsAtEnd.last(), QStringLiteral("close"));
}
