// The preview window's status line and what its links do.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QCoreApplication>
#include <QPointer>
#include "tests/support/qt_temp_dir.h"

#include "authoring/app/preview_links.h"
#include "authoring/app/preview_window.h"
#include "platform/paths.h"
#include "render/frameview.h"
#include "tests/authoring/scripted_prompts.h"

using namespace ql::author;
using ql::author::test::PromptsScope;
using ql::author::test::ScriptedPrompts;

// Each row gives a link text and the kind, name and parameters classifyPreviewLink is expected to
// return; SCOPED_TRACE in the loop tags any failure with the row's URL, so a mismatch names the
// row that caused it.
TEST(PreviewLinks, Classification)
{
    struct Case {
        const char* url;
        PreviewLink::Kind kind;
        const char* name;
        const char* parameters;
    };
    // "setup.exe -x" splits at the space into name setup.exe and parameters -x, and "tool.exe?a=1"
    // splits at the question mark; "sounds/Song.WAV" expects extensions to match without regard to
    // case, and a "file:" scheme or a "#part" fragment still counts as Follow.
    const Case cases[] = {
        {"http://example.org/a.htm", PreviewLink::External, "http://example.org/a.htm", ""},
        {"mailto:ann@example.org", PreviewLink::External, "mailto:ann@example.org", ""},
        {"file:sub/page.htm", PreviewLink::Follow, "file:sub/page.htm", ""},
        {"c:\\books\\song.wav", PreviewLink::PlaySound, "c:\\books\\song.wav", ""},
        {"sounds/Song.WAV", PreviewLink::PlaySound, "sounds/Song.WAV", ""},
        {"setup.exe -x", PreviewLink::StartProgram, "setup.exe", "-x"},
        {"tool.exe?a=1", PreviewLink::StartProgram, "tool.exe", "a=1"},
        {"song.mid", PreviewLink::PlayMedia, "song.mid", ""},
        {"clip.avi", PreviewLink::PlayMedia, "clip.avi", ""},
        {"page.htm", PreviewLink::Follow, "page.htm", ""},
        {"page.htm#part", PreviewLink::Follow, "page.htm#part", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const PreviewLink link = classifyPreviewLink(QString::fromLatin1(c.url));
        EXPECT_EQ(link.kind, c.kind);
        EXPECT_EQ(link.name, QString::fromLatin1(c.name));
        EXPECT_EQ(link.parameters, QString::fromLatin1(c.parameters));
    }
    // Only the first 255 characters take part.
    const PreviewLink longLink = classifyPreviewLink(QString(300, u'a') + QStringLiteral(".wav"));
    // 300 'a's plus ".wav" are cut to 255 characters, which drops the extension, so the link
    // becomes Follow rather than PlaySound.
    EXPECT_EQ(longLink.kind, PreviewLink::Follow);
    EXPECT_EQ(longLink.name.size(), 255);

    // An empty URL gives empty hover text; otherwise "URL <url>", with " Target <target>" added
    // only when a target is given.
    EXPECT_EQ(previewHoverText(QString(), QString()), QString());
    EXPECT_EQ(previewHoverText(QString(), "page.htm"), QStringLiteral("URL page.htm"));
    EXPECT_EQ(previewHoverText("main", "page.htm"), QStringLiteral("URL page.htm Target main"));
    // The player gets the path as one argument, so the space in "/a b/song.mid" stays inside a
    // single entry.
    EXPECT_EQ(mediaPlayerCall("/a b/song.mid").program, QStringLiteral("xdg-open"));
    EXPECT_EQ(mediaPlayerCall("/a b/song.mid").arguments, QStringList({"/a b/song.mid"}));
}

// ScriptedPrompts records program starts and questions instead of performing them, and playSound
// is replaced to collect sound paths, so the window's link handling is checked without side
// effects.
TEST(PreviewWindowLinks, StatusLineSoundsProgramsAndPlayers)
{
    ScriptedPrompts prompts;
    PromptsScope scope(prompts);
    qltest::QtTempDir dir;
    QDir().mkpath(dir.filePath("sub"));
    const QString pagePath = dir.filePath("sub/page.htm");
    QFile page(pagePath);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><a href=\"next.htm\">next</a></body></html>");
    page.close();
    QFile next(dir.filePath("sub/next.htm"));
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    next.write("<html><body>Next page</body></html>");
    next.close();
    const QString drive =
        QString::fromStdString(ql::platform::toDriveForm(pagePath.toStdString(), true));
    PreviewWindow* preview = showPreview(nullptr, drive, pagePath, ql::PublicationOptions());
    ASSERT_NE(preview, nullptr);
    QStringList played;
    // Sound links go through this hook, so the expectations below read the resolved paths from
    // played.
    preview->playSound = [&](const QString& file) { played << file; };
    const QString folder = dir.filePath("sub");

    // Hovering fills the status line with previewHoverText; an empty URL and target clear it
    // again.
    preview->linkCovered("main", "next.htm");
    EXPECT_EQ(preview->statusLine->text(), QStringLiteral("URL next.htm Target main"));
    preview->linkCovered(QString(), QString());
    EXPECT_TRUE(preview->statusLine->text().isEmpty());

    bool handled = false;
    // An external link is marked handled and shown in the status line, and prompts.started stays
    // empty, so it does not go through startProgram.
    preview->linkClicked(QString(), "http://example.org", handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(preview->statusLine->text(), QStringLiteral("http://example.org"));
    EXPECT_TRUE(prompts.started.empty());

    handled = false;
    // A relative sound link resolves against the page's own folder, sub, giving folder +
    // "/song.wav".
    preview->linkClicked(QString(), "song.wav", handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(played, QStringList({folder + "/song.wav"}));

    handled = false;
    // A media link starts the player through startProgram with xdg-open and the resolved path as
    // its only argument.
    preview->linkClicked(QString(), "song.mid", handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(prompts.started.size(), 1u);
    EXPECT_EQ(prompts.started[0].first, QStringLiteral("xdg-open"));
    EXPECT_EQ(prompts.started[0].second, QStringList({folder + "/song.mid"}));

    // A program starts only after a yes.
    prompts.answers = {MsgResult::No, MsgResult::Yes};
    handled = false;
    preview->linkClicked(QString(), "setup.exe -x", handled);
    EXPECT_TRUE(handled);
    // After the No, started still holds only the xdg-open entry from the media link, and the last
    // message shown is a confirmation.
    EXPECT_EQ(prompts.started.size(), 1u);
    EXPECT_EQ(prompts.last()->kind, MsgKind::Confirmation);
    // With Yes the program starts under its path resolved against the page folder, and "-x" is
    // passed as the single argument.
    preview->linkClicked(QString(), "setup.exe -x", handled);
    ASSERT_EQ(prompts.started.size(), 2u);
    EXPECT_EQ(prompts.started[1].first, folder + "/setup.exe");
    EXPECT_EQ(prompts.started[1].second, QStringList({"-x"}));

    handled = false;
    // A page link leaves handled false so the view navigates by itself; the status line shows the
    // link text.
    preview->linkClicked(QString(), "next.htm", handled);
    EXPECT_FALSE(handled); // the view follows it
    EXPECT_EQ(preview->statusLine->text(), QStringLiteral("next.htm"));

    // Closing the preview: the next View makes a fresh one.
    QPointer<PreviewWindow> first(preview);
    preview->close();
    // Flushing DeferredDelete events runs the pending deletion now, since no event loop is
    // spinning; the QPointer then reads null and currentPreview is cleared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(currentPreview(), nullptr);
    // The next showPreview builds a fresh window whose status line starts empty, so nothing
    // carries over from the closed one.
    PreviewWindow* second = showPreview(nullptr, drive, pagePath, ql::PublicationOptions());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->statusLine->text().isEmpty());
    // Closing and flushing again leaves no preview window behind for later tests.
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
