// The rules behind the viewer's links and commands: link classes, command words, the
// navigation history, popup placement, zoom fitting, font-size limits, print ranges and program
// links.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include "tests/support/qt_temp_dir.h"

#include "viewer/links.h"
#include "viewer/navigation_history.h"
#include "viewer/program_links.h"
#include "viewer/reader_rules.h"

using namespace ql::viewer;

namespace {

// Converts to std::string so that EXPECT_EQ failures print readable text instead of a QString
// object.
std::string str(const QString& s) { return s.toStdString(); }

// Maps each LinkKind to the short name used in the case tables, so a failing row prints a word. A
// value outside the switch gives "?".
const char* kindName(LinkKind k)
{
    switch (k) {
    case LinkKind::WebAddress: return "web";
    case LinkKind::OtherScheme: return "scheme";
    case LinkKind::Command: return "command";
    case LinkKind::ZoomPicture: return "zoom";
    case LinkKind::Sound: return "sound";
    case LinkKind::HelpFile: return "help";
    case LinkKind::Publication: return "publication";
    case LinkKind::Program: return "program";
    case LinkKind::PopupNote: return "note";
    case LinkKind::Video: return "video";
    case LinkKind::Document: return "document";
    case LinkKind::Page: return "page";
    }
    return "?";
}

} // namespace

TEST(LinkClassification, EachKindByItsRule)
{
    // Each row holds the target frame, the link text, the expected kind name, and the path and
    // parameters the split should give. An empty target means the link names no frame.
    struct Case {
        const char* target;
        const char* url;
        const char* kind;
        const char* path;
        const char* parameters;
    };
    // The rows cover these rules. http, https and mailto are web addresses, even with leading
    // spaces or in any case. Other schemes such as ftp and news are kept apart. A "_zoom" target,
    // in any case and with or without digits, makes a picture a zoom, while the same picture under
    // another target is a page. The extension picks sound, help, publication, program, note or
    // video. Text after the first space becomes parameters, and for .exe a "?" also starts them.
    // Anything unmatched, even empty text, is a document.
    const Case cases[] = {
        {"", "http://www.example.com/", "web", "", ""},
        {"", "  HTTPS://example.com", "web", "", ""},
        {"", "mailto:ann@example.com", "web", "", ""},
        {"", "ftp://files.example.com/a.zip", "scheme", "", ""},
        {"", "news:comp.lang", "scheme", "", ""},
        // A drive letter is no scheme; "file:" never makes an Internet link.
        {"", "c:\\tools\\run.exe /fast", "program", "c:\\tools\\run.exe", "/fast"},
        {"", "file:///home/ann/a.txt", "document", "file:///home/ann/a.txt", ""},
        {"", "CLOSE", "command", "CLOSE", ""},
        {"", "findall", "command", "findall", ""},
        {"_zoom", "images/Photo.JPG", "zoom", "images/Photo.JPG", ""},
        {"_ZOOM100", "logo.png", "zoom", "logo.png", ""},
        {"main", "logo.png", "page", "logo.png", ""},
        {"", "pic.jpeg", "page", "pic.jpeg", ""},
        {"", "media/tune.MID", "sound", "media/tune.MID", ""},
        {"", "chime.wav", "sound", "chime.wav", ""},
        {"", "guide.hlp", "help", "guide.hlp", ""},
        {"", "other.htz", "publication", "other.htz", ""},
        {"", "tool.exe -a \"b c\"", "program", "tool.exe", "-a \"b c\""},
        {"", "setup.exe?x=1", "program", "setup.exe", "x=1"},
        {"", "Water daily in summer.pop", "note", "Water", "daily in summer.pop"},
        {"", "note.POP", "note", "note.POP", ""},
        {"", "media/garden.avi 320 240 close", "video", "media/garden.avi", "320 240 close"},
        {"", "readme.txt", "document", "readme.txt", ""},
        {"", "print", "document", "print", ""}, // print with its switch off, below
        {"", "chapters/soil.htm", "page", "chapters/soil.htm", ""},
        {"main", "page.html", "page", "page.html", ""},
        {"", "notes.txt#top", "page", "notes.txt#top", ""},
        {"", "#section", "page", "#section", ""},
        {"", "", "document", "", ""},
    };
    // Print is switched off, so "print" is not a command word and falls through to a document, as
    // its row expects.
    CommandSwitches noPrint;
    noPrint.printButton = false;
    for (const Case& c : cases) {
        const LinkAction a = classifyLink(QString::fromUtf8(c.target), QString::fromUtf8(c.url), noPrint);
        // Attaches the link text to every failure in this pass of the loop.
        SCOPED_TRACE(c.url);
        EXPECT_STREQ(kindName(a.kind), c.kind);
        // Web and other-scheme links are passed on whole, so their path and parameters are not
        // compared.
        if (a.kind != LinkKind::WebAddress && a.kind != LinkKind::OtherScheme) {
            EXPECT_EQ(str(a.path), c.path);
            EXPECT_EQ(str(a.parameters), c.parameters);
        }
        // Only Page links are recorded in the navigation history. Commands, zoom pictures, media
        // and every other kind leave it untouched.
        EXPECT_EQ(a.recordsHistory(), a.kind == LinkKind::Page);
    }
}

TEST(LinkClassification, DetailsOfTheResult)
{
    // Digits after "_zoom" in the target land in zoomSuffix, so "_zoom100" gives "100". A bare
    // "_zoom" leaves the suffix empty.
    const LinkAction zoom = classifyLink(QStringLiteral("_zoom100"), QStringLiteral("a.gif"), {});
    EXPECT_EQ(str(zoom.zoomSuffix), "100");
    EXPECT_EQ(str(classifyLink(QStringLiteral("_zoom"), QStringLiteral("a.gif"), {}).zoomSuffix), "");

    // A .pop link carries its own note. The text before the extension, here "Plant after the last
    // frost", is what the popup shows.
    const LinkAction note = classifyLink({}, QStringLiteral("Plant after the last frost.pop"), {});
    EXPECT_EQ(str(note.noteText), "Plant after the last frost");

    // The extension is cut to five characters, taken from the path only.
    EXPECT_EQ(str(classifyLink({}, QStringLiteral("x.jpegxyz"), {}).extension), ".JPEG");
    // The space ends the path before the extension is taken, so ".wav" in the parameters is
    // ignored. Extensions come back upper-case.
    EXPECT_EQ(str(classifyLink({}, QStringLiteral("a.htm b.wav"), {}).extension), ".HTM");

    // Only the first 255 characters are split; a huge link is classified without trouble.
    const QString huge = QStringLiteral("x").repeated(10000) + QStringLiteral(".exe arg");
    // The path is the first 255 characters, all "x", so the ".exe" at position 10000 is cut off
    // and the link becomes a document rather than a program.
    const LinkAction h = classifyLink({}, huge, {});
    EXPECT_EQ(h.path.size(), 255);
    EXPECT_STREQ(kindName(h.kind), "document");
    // Control characters, a tab and a newline inside the link do not stop the ".htm" ending from
    // making it a page.
    const QString controls = QStringLiteral("a\x01\x02\n\tb.htm");
    EXPECT_STREQ(kindName(classifyLink({}, controls, {}).kind), "page");
}

TEST(LinkClassification, ExecutableFilesAreProgramsWhateverTheirName)
{
    // The probe answers whether a path is executable. Any path it accepts is a program even
    // without .exe, so "bin/tool --help" is a program while "bin/other" stays a document.
    auto probe = [](const QString& path) { return path == QLatin1String("bin/tool"); };
    EXPECT_STREQ(kindName(classifyLink({}, QStringLiteral("bin/tool --help"), {}, probe).kind), "program");
    EXPECT_STREQ(kindName(classifyLink({}, QStringLiteral("bin/other"), {}, probe).kind), "document");
    // Pages are never asked about.
    EXPECT_STREQ(kindName(classifyLink({}, QStringLiteral("bin/tool.htm"), {}, [](const QString&) { return true; }).kind), "page");
}

TEST(CommandWords, WordsAndTheirSwitches)
{
    // Each row gives a link text, the print and open switch states, and the command word expected.
    struct Case {
        const char* url;
        bool print;
        bool open;
        CommandWord word;
    };
    // Words match whole and in any case. "print" and "open" count only while their own switch is
    // on, so "print" with only open on gives None. A trailing space, extra letters or empty text
    // match nothing.
    const Case cases[] = {
        {"close", false, false, CommandWord::Close},
        {"Print", true, false, CommandWord::Print},
        {"print", false, true, CommandWord::None},
        {"OPEN", false, true, CommandWord::Open},
        {"open", true, false, CommandWord::None},
        {"fontp", false, false, CommandWord::FontLarger},
        {"FontM", false, false, CommandWord::FontSmaller},
        {"find", false, false, CommandWord::Find},
        {"findall", false, false, CommandWord::FindAll},
        {"back", false, false, CommandWord::Back},
        {"about", false, false, CommandWord::About},
        {"close ", false, false, CommandWord::None},
        {"closed", false, false, CommandWord::None},
        {"", false, false, CommandWord::None},
    };
    for (const Case& c : cases) {
        CommandSwitches s;
        s.printButton = c.print;
        s.openButton = c.open;
        // Streams the link text so that a failing row names itself.
        EXPECT_EQ(commandWord(QString::fromUtf8(c.url), s), c.word) << c.url;
    }
}

TEST(HoverStatus, DescriptionAfterTheHash)
{
    // Without a '#', the whole link is the status text. Otherwise the text after the first '#' is
    // shown, so "a#b#c" gives "b#c". If that text starts with '*', the full link is shown instead.
    EXPECT_EQ(str(hoverStatusText(QStringLiteral("page.htm"))), "page.htm");
    EXPECT_EQ(str(hoverStatusText(QStringLiteral("page.htm#Watering the beds"))), "Watering the beds");
    EXPECT_EQ(str(hoverStatusText(QStringLiteral("page.htm#*keep"))), "page.htm#*keep");
    EXPECT_EQ(str(hoverStatusText(QStringLiteral("a#b#c"))), "b#c");
}

// --- History ---------------------------------------------------------------------------------

TEST(NavigationHistory, RecordsFramesAndSkipsRepeats)
{
    NavigationHistory h;
    EXPECT_FALSE(h.canGoBack());
    h.record({}, QStringLiteral("Index.HTM"));
    h.record(QStringLiteral("main"), QStringLiteral("chapters/Soil.htm"));
    h.record({}, QStringLiteral("planting.htm#watering")); // takes the frame before it
    h.record(QStringLiteral("main"), QStringLiteral("x/planting.htm#watering")); // same page, same frame
    // Each slot holds the frame name, "/\\", and the lower-cased file name without folders, so
    // "chapters/Soil.htm" in main becomes "main/\\soil.htm". The third record takes "main" from
    // the entry before it. The fourth produces the same key and is dropped as a repeat, which
    // leaves 3 slots.
    EXPECT_EQ(h.count(), 3);
    EXPECT_EQ(str(h.slot(0)), "/\\index.htm");
    EXPECT_EQ(str(h.slot(1)), "main/\\soil.htm");
    EXPECT_EQ(str(h.slot(2)), "main/\\planting.htm#watering");
    EXPECT_TRUE(h.canGoBack());
}

TEST(NavigationHistory, BackLoadsThePreviousEntryIntoItsFrame)
{
    NavigationHistory h;
    h.record({}, QStringLiteral("index.htm"));
    h.record(QStringLiteral("main"), QStringLiteral("soil.htm"));
    h.record(QStringLiteral("main"), QStringLiteral("planting.htm"));

    // back(true) drops the newest entry and returns a Load of the one before it. The page keeps
    // its recorded spelling and frame, not the lower-cased key.
    NavigationHistory::BackStep s = h.back(true);
    EXPECT_EQ(s.kind, NavigationHistory::BackStep::Load);
    EXPECT_EQ(str(s.target), "main");
    EXPECT_EQ(str(s.page), "soil.htm");
    s = h.back(true);
    EXPECT_EQ(s.kind, NavigationHistory::BackStep::Load);
    // The first entry named no frame, so its target comes back empty and the page loads into the
    // whole view.
    EXPECT_EQ(str(s.target), "");
    EXPECT_EQ(str(s.page), "index.htm");
    EXPECT_FALSE(h.canGoBack());
    // When only one entry is left, back gives Nothing and keeps that entry.
    EXPECT_EQ(h.back(true).kind, NavigationHistory::BackStep::Nothing); // one entry left: beep
    EXPECT_EQ(h.count(), 1);
}

TEST(NavigationHistory, AnchorsAndNestedFrameSetsGoBackInTheComponent)
{
    NavigationHistory h;
    h.record({}, QStringLiteral("#top"));
    h.record({}, QStringLiteral("#end"));
    // Both entries are anchors within one page, so back asks the rendering component to step back
    // rather than loading anything.
    EXPECT_EQ(h.back(false).kind, NavigationHistory::BackStep::ComponentBack);

    NavigationHistory n;
    n.record({}, QStringLiteral("index.htm"));
    n.record(QStringLiteral("main"), QStringLiteral("set.htm"));
    // The pending mark is applied by the next record. It appends "\\/" to the slot before the new
    // one, which is the frame set's slot, and clears the mark.
    n.setNestedFrameSet(); // set.htm turned out to be a frame set
    n.record(QStringLiteral("inner"), QStringLiteral("a.htm"));
    EXPECT_FALSE(n.nestedFrameSetPending());
    EXPECT_EQ(str(n.slot(1)), "main/\\set.htm\\/");
    n.record(QStringLiteral("inner"), QStringLiteral("b.htm"));
    // Back from a.htm's successor: plain load of a.htm.
    NavigationHistory::BackStep s = n.back(true);
    EXPECT_EQ(s.kind, NavigationHistory::BackStep::Load);
    EXPECT_EQ(str(s.page), "a.htm");
    // Back from a.htm: the entry before it is marked; its page loses the mark.
    s = n.back(false);
    EXPECT_EQ(s.kind, NavigationHistory::BackStep::Load);
    EXPECT_EQ(str(s.page), "set.htm");
    // Back from set.htm (marked) with an older component entry: the component goes back.
    s = n.back(true);
    EXPECT_EQ(s.kind, NavigationHistory::BackStep::ComponentBack);
    EXPECT_EQ(str(s.page), "index.htm");
}

TEST(NavigationHistory, HoldsAtMostTwentyOneSlots)
{
    NavigationHistory h;
    // Of 500 distinct pages only the newest 21 stay, p479 to p499, with the oldest dropped first.
    for (int i = 0; i < 500; ++i) h.record(QStringLiteral("main"), QStringLiteral("p%1.htm").arg(i));
    EXPECT_EQ(h.count(), 21);
    EXPECT_EQ(str(h.slot(0)), "main/\\p479.htm");
    EXPECT_EQ(str(h.slot(20)), "main/\\p499.htm");
    // The flag is not consumed while full.
    h.setNestedFrameSet();
    h.record(QStringLiteral("main"), QStringLiteral("q.htm"));
    EXPECT_TRUE(h.nestedFrameSetPending());
    int steps = 0;
    while (h.back(false).kind != NavigationHistory::BackStep::Nothing) ++steps;
    // Twenty-one entries allow 20 steps back before Nothing; the record of q.htm pushed out the
    // oldest, so there are still 21.
    EXPECT_EQ(steps, 20);
    // A 10,000-character link is kept as its key.
    h.record({}, QStringLiteral("a/") + QStringLiteral("x").repeated(10000));
    // After the twenty steps one entry remains, so the very long link makes two.
    EXPECT_EQ(h.count(), 2);
}

// --- Popup, zoom, font, print ------------------------------------------------------------------

TEST(PopupNote, WidthAndPlacement)
{
    // Texts of up to 30 characters get a 50-wide label; from 31 characters on the label is 170
    // wide.
    EXPECT_EQ(popupLabelWidth(QStringLiteral("short.pop")), 50);
    EXPECT_EQ(popupLabelWidth(QStringLiteral("x").repeated(30)), 50);
    EXPECT_EQ(popupLabelWidth(QStringLiteral("x").repeated(31)), 170);

    struct Case {
        QPoint mouse;
        bool commands;
        QPoint expected;
    };
    // Every case uses a 50x40 label in an 800x600 client, with the window at (100,50). The panel
    // is the label plus 6 each way, which gives 56x46.
    const QSize label(50, 40);
    const QSize client(800, 600);
    const QPoint window(100, 50);
    // A mouse at (300,250) places the note at (190,200), and showing the command bar lifts it 25
    // to 175. Past the right edge, x becomes 800-56-9=735. Past the bottom, y is 90 above the
    // mouse's 640-50=590, which gives 500.
    const Case cases[] = {
        {{300, 250}, false, {190, 200}},
        {{300, 250}, true, {190, 175}},
        // Too far right: pulled in to 9 pixels from the edge.
        {{895, 250}, false, {800 - 56 - 9, 200}},
        // Too low: lifted by 90.
        {{300, 640}, false, {190, 590 - 90}},
    };
    for (const Case& c : cases) {
        const PopupPlacement p = placePopupNote(c.mouse, window, label, client, c.commands);
        EXPECT_EQ(p.position, c.expected) << c.mouse.x() << "," << c.mouse.y();
        EXPECT_EQ(p.panelSize, QSize(56, 46));
    }
}

TEST(ZoomFitting, FitsTheScreenKeepingProportions)
{
    // A picture of 2000x1000 is halved to 1000x500, and 100x400 is doubled to 200x800. 50x40 has
    // the box's 5:4 shape and fills it exactly. 10x10 grows until the height limit stops it at
    // 800x800. A zero width comes back unchanged, 1x100000 stops at 800 high but keeps a width of
    // at least 1, and a screen smaller than the margins still gives 1x1.
    const QSize screen(1025, 830); // 1000 x 800 to fit into
    EXPECT_EQ(fitZoomedPicture(QSize(2000, 1000), screen), QSize(1000, 500)); // wide: width limits
    EXPECT_EQ(fitZoomedPicture(QSize(100, 400), screen), QSize(200, 800));    // tall: height limits
    EXPECT_EQ(fitZoomedPicture(QSize(50, 40), screen), QSize(1000, 800));     // same shape: both
    EXPECT_EQ(fitZoomedPicture(QSize(10, 10), screen), QSize(800, 800));      // small: enlarged
    EXPECT_EQ(fitZoomedPicture(QSize(0, 10), screen), QSize(0, 10));          // no size: unchanged
    EXPECT_EQ(fitZoomedPicture(QSize(1, 100000), screen).height(), 800);
    EXPECT_GE(fitZoomedPicture(QSize(1, 100000), screen).width(), 1);
    EXPECT_EQ(fitZoomedPicture(QSize(40, 30), QSize(10, 10)), QSize(1, 1)); // tiny screen stays sane
}

TEST(FontSize, LimitsAndSenders)
{
    struct Case {
        int current, step;
        std::optional<int> next;
    };
    // Sizes run from 7 to 30, and a step that would leave that range gives nullopt. A current size
    // already outside it, 40 or 3, gives nullopt even when the step points back into the range.
    const Case cases[] = {{12, 1, 13}, {12, -1, 11}, {7, -1, std::nullopt}, {8, -1, 7},
                          {30, 1, std::nullopt}, {29, 1, 30}, {40, -1, std::nullopt}, {3, 1, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(steppedFontSize(c.current, c.step), c.next) << c.current << " " << c.step;
    // The step comes from the sender's object name: the "FontM" names shown shrink the font and
    // the "FontP" names grow it.
    EXPECT_EQ(fontStepFor(QStringLiteral("FontMBtn")), -1);
    EXPECT_EQ(fontStepFor(QStringLiteral("FontM1")), -1);
    EXPECT_EQ(fontStepFor(QStringLiteral("FontPBtn")), 1);
    EXPECT_EQ(fontStepFor(QStringLiteral("FontP1")), 1);
}

TEST(PrintRange, AllPagesAndChosenRanges)
{
    // Printing all pages gives 1 to 9999 whatever was typed. A chosen range is clamped to 1..9999,
    // and an end before the start collapses to the start page.
    EXPECT_EQ(printPageRange(true, 3, 4), (PageRange{1, 9999}));
    EXPECT_EQ(printPageRange(false, 2, 5), (PageRange{2, 5}));
    EXPECT_EQ(printPageRange(false, 0, 20000), (PageRange{1, 9999}));
    EXPECT_EQ(printPageRange(false, 6, 2), (PageRange{6, 6}));
    // Copying more than 32000 characters calls for a warning; exactly 32000 does not.
    EXPECT_FALSE(copyNeedsWarning(32000));
    EXPECT_TRUE(copyNeedsWarning(32001));
    EXPECT_EQ(findFailureText(true), 5);
    EXPECT_EQ(findFailureText(false), 3);
}

// --- Program links -----------------------------------------------------------------------------

TEST(ProgramLinks, ResolvesProgramsAndSplitsArgumentsWithoutAShell)
{
    // Sets up a temp folder holding an owner-executable "tool.exe", which is a shell script, and a
    // plain data.txt that cannot be executed.
    qltest::QtTempDir dir;
    const QString tool = dir.filePath(QStringLiteral("tool.exe"));
    QFile f(tool);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile plain(dir.filePath(QStringLiteral("data.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    // The program resolves to its absolute path inside the given folder. Arguments split on
    // spaces, with double quotes grouping words, and no shell interprets them, so ";", "~" and the
    // backticks arrive as literal arguments.
    const auto call = resolveProgramLink(QStringLiteral("tool.exe"), QStringLiteral("-x \"two words\" ; rm -rf ~ `id`"), dir.path());
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->program, QFileInfo(tool).absoluteFilePath());
    EXPECT_EQ(call->arguments, (QStringList{"-x", "two words", ";", "rm", "-rf", "~", "`id`"}));

    // A file counts as executable when it exists and has execute permission, whether found
    // relative to the folder or by its own path. A plain file and a folder do not count.
    EXPECT_TRUE(isExecutableFile(QStringLiteral("tool.exe"), dir.path()));
    EXPECT_TRUE(isExecutableFile(tool, QString()));
    EXPECT_FALSE(isExecutableFile(QStringLiteral("data.txt"), dir.path()));
    EXPECT_FALSE(isExecutableFile(dir.path(), QString())); // a folder
    // A drive-form path of this machine.
    EXPECT_FALSE(resolveLinkedFile(QStringLiteral("z:") + QDir::toNativeSeparators(tool).replace(QLatin1Char('/'), QLatin1Char('\\')), QString()).isEmpty());

    // Not there: the bare name on the search path, else nothing.
    EXPECT_FALSE(resolveProgramLink(QStringLiteral("c:\\windows\\no-such-program-xyz.exe"), {}, dir.path()).has_value());
    // A drive-form path that does not exist falls back to its bare name on the search path, so
    // "c:\\bin\\sh" finds a sh there. A file that cannot be executed, or an empty path, resolves
    // to nothing.
    const auto sh = resolveProgramLink(QStringLiteral("c:\\bin\\sh"), {}, dir.path());
    ASSERT_TRUE(sh.has_value());
    EXPECT_TRUE(sh->program.endsWith(QLatin1String("/sh")));
    EXPECT_FALSE(resolveProgramLink(QStringLiteral("data.txt"), {}, dir.path()).has_value());
    EXPECT_FALSE(resolveProgramLink(QString(), {}, dir.path()).has_value());

    // Answers are stored per program path. The latest remember overrides the earlier one, and
    // clear forgets them all.
    ProgramPermissions p;
    EXPECT_EQ(p.answer(tool), ProgramPermissions::Answer::NotAsked);
    p.remember(tool, false);
    EXPECT_EQ(p.answer(tool), ProgramPermissions::Answer::Refuse);
    p.remember(tool, true);
    EXPECT_EQ(p.answer(tool), ProgramPermissions::Answer::Run);
    p.clear();
    EXPECT_EQ(p.answer(tool), ProgramPermissions::Answer::NotAsked);
}
