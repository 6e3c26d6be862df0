// The main window, offscreen: start-up choices, options and texts applied, documents and images
// served from the archive into the rendering component and its frames, failures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include "tests/support/qt_temp_dir.h"
#include <QToolButton>

#include "render/frameview.h"
#include "render/htmlview.h"
#include "tests/viewer/sample_publications.h"
#include "viewer/media/animated_image.h"
#include "viewer/viewer_window.h"

using namespace ql;
using namespace ql::viewer;
using ql::test::Member;

namespace {

// Wraps a ViewerWindow with temp folders for publications and fonts. It records every message,
// dialog and termination the window asks for instead of showing or doing them.
struct Harness {
    qltest::QtTempDir dir;
    qltest::QtTempDir fontDir;
    std::unique_ptr<ViewerWindow> form;
    QStringList messages;
    QStringList dialogs;  // initial folder of every open dialog shown
    QString dialogAnswer; // what the dialog returns
    // Counts calls of the terminate hook, through which the window ends the program.
    int terminated = 0;

    // Builds a path inside the publication folder.
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The program folder defaults to the temp folder, so publications written there sit beside the
    // program. The installer callback reports success for every font. The open timer is stopped
    // and the hooks replaced before openDeferred, so the start-up open runs at once and its
    // dialogs and messages reach the harness. processEvents then lets queued loads finish.
    void start(const QStringList& args, const QString& exeFolder = QString())
    {
        form = std::make_unique<ViewerWindow>(args, exeFolder.isEmpty() ? dir.path() : exeFolder,
                                        FontInstaller(fontDir.path(), [](const QByteArray&) { return true; }));
        form->openTimer()->stop();
        form->chooseFile = [this](const QString& folder) {
            dialogs << folder;
            return dialogAnswer;
        };
        form->showMessage = [this](int, const QString& text) { messages << text; };
        form->terminate = [this] { ++terminated; };
        form->openDeferred();
        QApplication::processEvents();
    }

    // Returns the named frame's text, or "<no frame>" when no frame of that name exists, so a
    // missing frame fails the contains checks instead of dereferencing null.
    QString frameText(const char* frame) const
    {
        HtmlView* v = form->viewer()->frameView(QString::fromUtf8(frame));
        return v ? v->toPlainText() : QStringLiteral("<no frame>");
    }
    // mainView is null in the cases where the placeholder "<frame set>" is returned, which keeps
    // text checks from crashing.
    QString pageText() const
    {
        HtmlView* v = form->viewer()->mainView();
        return v ? v->toPlainText() : QStringLiteral("<frame set>");
    }
    // Looks up a child of the window by object name; the result is null if no such child exists.
    template <class W>
    W* child(const char* name) const { return form->findChild<W*>(QString::fromUtf8(name)); }
    // Treats a menu as shown when its menu-bar action is visible.
    bool menuShown(const char* name) const { return child<QMenu>(name)->menuAction()->isVisible(); }
};

// Member names use backslashes under "\\pub\\", while requests use paths relative to that folder,
// such as "help.htm" for "\\pub\\help.htm".
const std::vector<Member> kSite = {
    {"\\pub\\index.htm", "<html><head><title>Home</title></head><body><p>Home page text</p></body></html>"},
    {"\\pub\\help.htm", "<html><body>help</body></html>"},
};

} // namespace

TEST(ViewerWindow, OpensThePublicationNamedOnTheCommandLine)
{
    Harness h;
    const QString pub = h.file("guide.htz");
    test::writePublication(pub.toStdString(), kSite, {{"TITLE", "My Guide"}});
    // The program folder does not exist, yet the dialog's initial folder becomes the publication's
    // own folder. The window title comes from the TITLE option, and the document title from the
    // page's title element.
    h.start({pub, QStringLiteral("QL")}, QStringLiteral("/nonexistent-program-folder"));
    EXPECT_TRUE(h.dialogs.isEmpty());
    EXPECT_TRUE(h.messages.isEmpty()) << h.messages.join('\n').toStdString();
    EXPECT_EQ(h.form->dialogInitialFolder(), h.dir.path());
    EXPECT_TRUE(h.form->loaded());
    EXPECT_EQ(h.form->openCount(), 1);
    EXPECT_EQ(h.form->windowTitle(), QStringLiteral("My Guide"));
    EXPECT_TRUE(h.pageText().contains(QStringLiteral("Home page text")));
    EXPECT_EQ(h.form->viewer()->documentTitle(), QStringLiteral("Home"));
    EXPECT_TRUE(h.child<QAction>("helpIndexAction")->isVisible());
}

TEST(ViewerWindow, StartupWithoutAUsablePublicationShowsTheDialog)
{
    // Two publications beside the program and no argument: the dialog starts in the program's folder.
    Harness h;
    test::writePublication(h.file("a.htz").toStdString(), kSite);
    test::writePublication(h.file("b.htz").toStdString(), kSite);
    // The dialog answers with b.htz, which must open without terminating.
    h.dialogAnswer = h.file("b.htz");
    h.start({});
    EXPECT_EQ(h.dialogs, QStringList{h.dir.path()});
    EXPECT_TRUE(h.form->loaded());
    EXPECT_EQ(h.terminated, 0);

    // A path that does not exist: the dialog; cancelling it before anything opened ends the program.
    Harness g;
    // No dialogAnswer is set, so the dialog returns an empty path, which counts as cancelling.
    // Nothing is open, so terminate is called once.
    g.start({g.file("missing.htz")});
    EXPECT_EQ(g.dialogs.size(), 1);
    EXPECT_EQ(g.terminated, 1);
    EXPECT_FALSE(g.form->loaded());
}

TEST(ViewerWindow, UnreadableArchiveGivesAMessageAndTheDialog)
{
    Harness h;
    const QString junk = h.file("junk.htz");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an archive at all");
    }
    // These bytes are no archive. The result is one non-empty message, then the dialog, then
    // termination, because the answer is empty and nothing is open.
    h.start({junk});
    ASSERT_EQ(h.messages.size(), 1);
    EXPECT_FALSE(h.messages.first().isEmpty());
    EXPECT_EQ(h.dialogs.size(), 1);
    EXPECT_EQ(h.terminated, 1);

    // A publication whose options cannot be used is reported the same way.
    Harness g;
    const QString bad = g.file("bad.htz");
    // FONTSIZE "huge" is not a usable size, and the message quotes the bad value.
    test::writePublication(bad.toStdString(), kSite, {{"FONTSIZE", "huge"}});
    g.start({bad});
    ASSERT_EQ(g.messages.size(), 1);
    EXPECT_TRUE(g.messages.first().contains(QStringLiteral("huge")));
    EXPECT_EQ(g.dialogs.size(), 1);
}

TEST(ViewerWindow, AFailedOpenKeepsTheShownPublication)
{
    Harness h;
    const QString good = h.file("good.htz");
    test::writePublication(good.toStdString(), kSite, {{"TITLE", "Good"}});
    // Unusable options, and a file that is no archive.
    const QString badOptions = h.file("bad.htz");
    // A valid archive whose BACKCOLOR names no colour.
    test::writePublication(badOptions.toStdString(), {{"\\pub\\other.htm", "other"}}, {{"BACKCOLOR", "clNoSuchColour"}});
    const QString junk = h.file("junk.htz");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("no archive here. ").repeated(8));
    }
    h.start({good});
    ASSERT_TRUE(h.form->loaded());

    int expectedMessages = 0;
    // Each failing open adds exactly one message and only the dialog that chose it. The open
    // count, the title and the served members all stay those of good.htz, so help.htm is served
    // while the failing file's other.htm never is.
    for (const QString& failing : {badOptions, junk}) {
        h.dialogAnswer = failing;
        h.form->openWithDialog();
        EXPECT_EQ(h.messages.size(), ++expectedMessages);
        EXPECT_EQ(h.dialogs.size(), expectedMessages); // no extra dialog: a publication is open
        EXPECT_EQ(h.form->openCount(), 1);
        EXPECT_EQ(h.form->windowTitle(), QStringLiteral("Good"));
        EXPECT_TRUE(h.form->viewerStreamRequest(QStringLiteral("help.htm")).has_value()) << failing.toStdString();
        EXPECT_FALSE(h.form->viewerStreamRequest(QStringLiteral("other.htm")).has_value());
    }

    // Cancelling a later dialog keeps the publication as well.
    h.dialogAnswer.clear();
    // With a publication open, an empty answer just keeps it; cancelling terminates only when
    // nothing is open.
    h.form->openWithDialog();
    EXPECT_EQ(h.terminated, 0);
    EXPECT_TRUE(h.form->viewerStreamRequest(QStringLiteral("help.htm")).has_value());
}

TEST(ViewerWindow, OptionsDecideMenusToolbarAndStatusBar)
{
    // Each row gives the options written into the publication and the expected visibility of the
    // menus, toolbar, status bar, copy commands, open and print.
    struct Case {
        std::vector<std::pair<QByteArray, QByteArray>> options;
        bool menus, toolbar, status, copy, open, print;
    };
    // With no options everything is shown. BLIND ON hides the menus and toolbar but not the status
    // bar. STATUS OFF with COPYBTN OFF hides the status bar and copy commands. OPENBUT OFF with
    // PRINTBUT OFF hides open and print.
    const Case cases[] = {
        {{}, true, true, true, true, true, true},
        {{{"BLIND", "ON"}}, false, false, true, true, true, true},
        {{{"STATUS", "OFF"}, {"COPYBTN", "OFF"}}, true, true, false, false, true, true},
        {{{"OPENBUT", "OFF"}, {"PRINTBUT", "OFF"}}, true, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh harness so that no window state carries from one row to the next.
        Harness h;
        const QString pub = h.file("p.htz");
        test::writePublication(pub.toStdString(), kSite, c.options);
        h.start({pub});
        ASSERT_TRUE(h.form->loaded());
        const std::string label = c.options.empty() ? "defaults" : c.options.front().first.toStdString();
        for (const char* m : {"fileMenu", "editMenu", "navigateMenu", "optionsMenu", "helpMenu"})
            EXPECT_EQ(h.menuShown(m), c.menus) << label << " " << m;
        EXPECT_EQ(!h.child<QWidget>("toolbar")->isHidden(), c.toolbar) << label;
        EXPECT_EQ(!h.child<QWidget>("statusBar")->isHidden(), c.status) << label;
        EXPECT_EQ(h.child<QAction>("copyAction")->isVisible(), c.copy) << label;
        EXPECT_EQ(h.child<QAction>("selectAllAction")->isVisible(), c.copy) << label;
        // Hiding the copy commands also turns off selection in the viewer.
        EXPECT_EQ(h.form->viewer()->noSelect(), !c.copy) << label;
        EXPECT_EQ(h.child<QAction>("openAction")->isVisible(), c.open) << label;
        EXPECT_EQ(h.child<QAction>("printAction")->isVisible(), c.print) << label;
        EXPECT_EQ(!h.child<QToolButton>("printButton")->isHidden(), c.print) << label;
        // The size buttons close up when the print button is hidden.
        auto* print = h.child<QToolButton>("printButton");
        auto* fontM = h.child<QToolButton>("smallerFontButton");
        // The smaller-font button starts right after the print button, or at the print button's
        // place when it is hidden. The larger-font button follows it directly.
        EXPECT_EQ(fontM->x(), c.print ? print->x() + print->width() : print->x()) << label;
        EXPECT_EQ(h.child<QToolButton>("largerFontButton")->x(), fontM->x() + fontM->width()) << label;
    }
}

TEST(ViewerWindow, LanguageChoosesCaptionsAndButtonWidths)
{
    // Each row gives a LANGUAGE value, the expected File menu title, the Home caption and the Home
    // button's width.
    const struct {
        const char* language;
        const char16_t* file;
        const char16_t* home;
        int width;
    } cases[] = {
        {"EN", u"&File", u"Home", 45},
        {"SP", u"Archivo", u"Inicial", 45},
        {"DU", u"&Bestand", u"Startpagina", 60},
        {"FR", u"&File", u"Home", 45},
    };
    // FR shows the English texts, SP and DU have their own, and only DU widens Home to 60.
    for (const auto& c : cases) {
        Harness h;
        const QString pub = h.file("p.htz");
        test::writePublication(pub.toStdString(), kSite, {{"LANGUAGE", c.language}});
        h.start({pub});
        EXPECT_EQ(h.child<QMenu>("fileMenu")->title(), QString::fromUtf16(c.file)) << c.language;
        auto* home = h.child<QToolButton>("homeButton");
        EXPECT_EQ(home->text(), QString::fromUtf16(c.home)) << c.language;
        EXPECT_EQ(home->width(), c.width) << c.language;
        // The back button starts where Home ends, so a wider Home shifts it.
        EXPECT_EQ(h.child<QToolButton>("backButton")->x(), home->x() + c.width) << c.language;
        // The viewer's text lookup returns the same text as the window for the same index, here
        // 99.
        EXPECT_EQ(h.form->viewer()->onTextLookup(99), h.form->uiText(99));
    }
}

TEST(ViewerWindow, VgaGivesAFixedCentredWindow)
{
    Harness h;
    const QString pub = h.file("p.htz");
    // VGA ON asks for a fixed 640x480 window centred on the screen.
    test::writePublication(pub.toStdString(), kSite, {{"VGA", "ON"}});
    h.start({pub});
    const QRect screen = h.form->screen()->geometry();
    // On a screen 640 wide or less the centred position cannot be checked, so the case is skipped.
    if (screen.width() <= 640) GTEST_SKIP() << "screen too small for the centred case";
    EXPECT_EQ(h.form->size(), QSize(640, 480));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(h.form->minimumSize(), h.form->maximumSize());
    EXPECT_EQ(h.form->x(), (screen.width() - 640) / 2);
    EXPECT_EQ(h.form->y(), (screen.height() - 480) / 2);
}

TEST(ViewerWindow, FramesGetTheirDocumentsFromTheArchive)
{
    Harness h;
    const QString pub = h.file("f.htz");
    // A frame set with frames nav and main. second.htm's image path is relative to the pages
    // folder.
    test::writePublication(pub.toStdString(), {
        {"\\pub\\index.htm", "<html><frameset cols=\"30%,*\"><frame name=\"nav\" src=\"nav.htm\">"
                             "<frame name=\"main\" src=\"pages/first.htm\"></frameset></html>"},
        {"\\pub\\nav.htm", "<html><body><a href=\"pages/second.htm\" target=\"main\">second</a></body></html>"},
        {"\\pub\\pages\\first.htm", "<html><body>First page body</body></html>"},
        {"\\pub\\pages\\second.htm", "<html><body>Second page body<img src=\"../img/dot.gif\"></body></html>"},
        {"\\pub\\img\\dot.gif", "GIF89a", 0},
    });
    h.start({pub});
    ASSERT_TRUE(h.form->viewer()->isFrameSet());
    EXPECT_TRUE(h.frameText("nav").contains(QStringLiteral("second")));
    EXPECT_TRUE(h.frameText("main").contains(QStringLiteral("First page body")));

    // Loading into a named frame replaces only that frame, so nav still shows its link.
    h.form->viewer()->loadTargetFromFile(QStringLiteral("pages/second.htm"), QStringLiteral("main"));
    QApplication::processEvents();
    EXPECT_TRUE(h.frameText("main").contains(QStringLiteral("Second page body")));
    EXPECT_TRUE(h.frameText("nav").contains(QStringLiteral("second")));

    // "_top" and unknown frame names replace the whole view.
    h.form->viewer()->loadTargetFromFile(QStringLiteral("first.htm"), QStringLiteral("nowhere"));
    QApplication::processEvents();
    EXPECT_FALSE(h.form->viewer()->isFrameSet());
    EXPECT_TRUE(h.pageText().contains(QStringLiteral("First page body")));

    // Home loads the publication folder plus the home page's name: the frame set again.
    h.child<QToolButton>("homeButton")->click();
    QApplication::processEvents();
    ASSERT_TRUE(h.form->viewer()->isFrameSet());
    EXPECT_TRUE(h.frameText("main").contains(QStringLiteral("First page body")));
}

TEST(ViewerWindow, ImageRequestsGetExactlyTheMembersBytes)
{
    Harness h;
    const QString pub = h.file("i.htz");
    // Two members with GIF headers and filler, stored with different member settings; both must
    // come back byte for byte.
    QByteArray big(10000, 'B'), small(2000, 's');
    big.replace(0, 6, "GIF89a");
    small.replace(0, 6, "GIF87a");
    std::vector<Member> members = kSite;
    members.push_back({"\\pub\\images\\big.gif", big, 0});
    members.push_back({"\\pub\\images\\small.gif", small, 2});
    test::writePublication(pub.toStdString(), members);
    h.start({pub});
    // Names match regardless of case, so "Images/Big.GIF" finds "\\pub\\images\\big.gif".
    EXPECT_EQ(h.form->viewerImageRequest(QStringLiteral("Images/Big.GIF")), std::optional<QByteArray>(big));
    EXPECT_EQ(h.form->viewerImageRequest(QStringLiteral("images/small.gif")), std::optional<QByteArray>(small));
    // A missing member gives nullopt, and config.ttt gets no stream.
    EXPECT_EQ(h.form->viewerImageRequest(QStringLiteral("missing.gif")), std::nullopt);
    EXPECT_EQ(h.form->viewerStreamRequest(QStringLiteral("config.ttt")), std::nullopt);
}

TEST(ViewerWindow, DamagedPageShowsAnErrorInPlaceAndTheViewerGoesOn)
{
    Harness h;
    const QString pub = h.file("d.htz");
    QByteArray page;
    // The 3000 paragraphs end with "paragraph 2999", which must not appear once the page's bytes
    // are damaged.
    for (int i = 0; i < 3000; ++i) page += "<p>paragraph " + QByteArray::number(i) + "</p>\n";
    test::writePublication(pub.toStdString(), {{"\\pub\\index.htm", "<html><body>Home page text</body></html>"},
                                               {"\\pub\\broken.htm", page}});
    // Damage the coded bytes of the last member.
    {
        QFile f(pub);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // XORs 200 bytes with 0x33, starting 400 bytes before the end of the file.
        const qint64 at = f.size() - 400;
        f.seek(at);
        QByteArray chunk = f.read(200);
        for (char& c : chunk) c = static_cast<char>(c ^ 0x33);
        f.seek(at);
        f.write(chunk);
    }
    h.start({pub});
    ASSERT_TRUE(h.form->loaded());
    h.form->viewer()->loadFromFile(QStringLiteral("broken.htm"));
    QApplication::processEvents();
    // In place of the page, the view shows an error naming broken.htm.
    const QString shown = h.pageText();
    EXPECT_FALSE(shown.contains(QStringLiteral("paragraph 2999")));
    EXPECT_TRUE(shown.contains(QStringLiteral("broken.htm"))) << shown.toStdString();
    // Still serving.
    h.form->viewer()->loadFromFile(QStringLiteral("index.htm"));
    QApplication::processEvents();
    EXPECT_TRUE(h.pageText().contains(QStringLiteral("Home page text")));
}

TEST(ViewerWindow, ExpandedFilesGoToAPrivateFolderRemovedOnClose)
{
    Harness h;
    const QString pub = h.file("t.htz");
    std::vector<Member> members = kSite;
    members.push_back({"\\pub\\sounds\\chime.wav", "RIFF....WAVE", 0});
    test::writePublication(pub.toStdString(), members);
    h.start({pub});
    const QString folder = h.form->tempFolder();
    // The private folder has no group-read, other-read or other-write permission.
    EXPECT_EQ(QFile(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // A member expands under its bare file name, without its archive folders.
    const QString path = h.form->expandToTemp("\\pub\\sounds\\chime.wav");
    EXPECT_EQ(path, folder + QStringLiteral("/chime.wav"));
    EXPECT_TRUE(QFile::exists(path));
    // Closing the window deletes the expanded file and then the folder itself.
    h.form->close();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(folder));
}

TEST(ViewerWindow, ShippedFontsAreRegisteredForThisProcess)
{
    QFile system(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    // A real font file from the system is shipped in the publication, so the case is skipped when
    // that file is absent.
    if (!system.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no TrueType font on this machine to ship";
    Harness h;
    const QString pub = h.file("fonts.htz");
    std::vector<Member> members = kSite;
    members.push_back({"\\pub\\fonts\\shipped.ttf", system.readAll(), 2});
    members.push_back({"\\pub\\fonts\\broken.ttf", "not a font at all", 0});
    test::writePublication(pub.toStdString(), members);
    // The real registration (the harness's installer only pretends).
    h.form = std::make_unique<ViewerWindow>(QStringList{pub}, h.dir.path(), FontInstaller(h.fontDir.path()));
    h.form->openTimer()->stop();
    h.form->showMessage = [&h](int, const QString& text) { h.messages << text; };
    h.form->chooseFile = [](const QString&) { return QString(); };
    h.form->terminate = [] {};
    h.form->openDeferred();
    EXPECT_TRUE(h.form->loaded());
    // The valid font installs silently and the broken one gives the single message. The shipped
    // font is copied into the font folder and its family becomes available to this process, yet
    // fonts are not served as streams.
    EXPECT_EQ(h.messages, QStringList{QStringLiteral("Error AddFontResource")}); // only the broken one
    EXPECT_TRUE(QFile::exists(h.fontDir.filePath(QStringLiteral("shipped.ttf"))));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Mono")));
    EXPECT_EQ(h.form->viewerStreamRequest(QStringLiteral("shipped.ttf")), std::nullopt);
}

TEST(ViewerWindow, SoundsAndVideosComeFromThePublication)
{
    Harness h;
    const QString pub = h.file("media.htz");
    test::writePublication(pub.toStdString(),
                           {{"\\pub\\index.htm", "<html><body><bgsound src=\"Sounds/Chime.WAV\" LOOP=infinite>"
                                                 "<p>Listen</p></body></html>"},
                            {"\\pub\\sounds\\chime.wav", "RIFF....WAVE"},
                            {"\\pub\\tune.mid", "MThd"}});
    h.start({pub});
    ASSERT_TRUE(h.form->loaded());
    // The page's background-sound tag played its member from the private folder.
    EXPECT_TRUE(h.form->media().mediaPlaying());
    const QString chime = h.form->tempFolder() + QStringLiteral("/chime.wav");
    EXPECT_EQ(h.form->media().soundPlayer().currentFile(), chime);
    EXPECT_TRUE(QFile::exists(chime));

    // Sound links expand their member and play it. A missing sound still returns true after its
    // message. A page link is no media and returns false.
    EXPECT_TRUE(h.form->openMediaLink(QStringLiteral("tune.mid")));
    EXPECT_EQ(h.form->media().soundPlayer().currentFile(), h.form->tempFolder() + QStringLiteral("/tune.mid"));
    EXPECT_TRUE(h.form->openMediaLink(QStringLiteral("sounds/missing.wav")));
    EXPECT_FALSE(h.form->openMediaLink(QStringLiteral("page.htm")));

    // A video the publication does not hold: the warning and an empty window of the link's size.
    EXPECT_TRUE(h.form->openMediaLink(QStringLiteral("film.avi 640 480 close")));
    QPointer<VideoWindow> video = h.form->media().videoWindow();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->size(), QSize(640, 501));
    // A second video while the first window is open is accepted but ignored, and it adds no
    // message, so only the missing sound and the film are reported.
    EXPECT_TRUE(h.form->openMediaLink(QStringLiteral("other.avi"))); // ignored while one is open
    EXPECT_EQ(h.messages, (QStringList{"File SOUNDS/MISSING.WAV is not found.", "film.avi not found."}));

    // After closing, the video window is either deleted, which nulls the QPointer, or hidden, and
    // the expanded sound is gone.
    h.form->close();
    EXPECT_TRUE(!video || !video->isVisible());
    EXPECT_FALSE(QFile::exists(chime));
}

TEST(ViewerWindow, TheToolbarLogoAnimatesAndOpensTheAboutPanel)
{
    Harness h;
    const QString pub = h.file("t.htz");
    test::writePublication(pub.toStdString(), kSite);
    h.start({pub});
    AnimatedImage* logo = h.form->logo();
    ASSERT_NE(logo, nullptr);
    // The toolbar logo is an animation of 17 frames with an interval of 170, and it runs from
    // start-up.
    EXPECT_EQ(logo->frameCount(), 17);
    EXPECT_EQ(logo->interval(), 170);
    EXPECT_TRUE(logo->timerRunning());
    auto* about = h.child<QWidget>("aboutBox");
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());
    // The window is shown first so that the about box can become visible.
    h.form->show();
    // A left-button release on the logo opens the about box.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(logo, &release);
    EXPECT_TRUE(about->isVisible());
}
