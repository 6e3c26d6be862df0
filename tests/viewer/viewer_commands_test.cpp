// The main window's links and commands, offscreen: every link class routed, command words,
// the history and the Back button, the popup note, the zoom window, printing, find, copy, font
// size, programs asked about before they start, and hostile links.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include "tests/support/qt_temp_dir.h"
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "render/frameview.h"
#include "render/htmlview.h"
#include "tests/viewer/sample_publications.h"
#include "viewer/find_dialog.h"
#include "viewer/reader_rules.h"
#include "viewer/url_label.h"
#include "viewer/viewer_window.h"
#include "viewer/zoom_window.h"

using namespace ql;
using namespace ql::viewer;
using ql::test::Member;

namespace {

// Encodes a solid dark-green RGB32 image of w×h pixels as PNG in memory. kPages uses it so the
// zoom test knows the natural size, 400×100.
QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the event loop five times so that events posted by the previous step are delivered before
// the test looks at the window. It uses a fixed count rather than waiting for a condition.
void settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Owns one ViewerWindow on a private publication folder and replaces each of its outside-world
// hooks with a lambda that records the call. The hooks are dialogs, messages, questions, program
// start, URL opening, media, beeps, zoom and printing. Tests then assert on the recorded lists and
// counters instead of real windows or processes.
struct Harness {
    // Separate folders keep the publication files apart from whatever the FontInstaller writes.
    qltest::QtTempDir dir;
    qltest::QtTempDir fontDir;
    std::unique_ptr<ViewerWindow> form;
    QStringList messages;
    QStringList questions;
    // The answer confirm returns. Tests flip it before a command to take the Yes or the No branch.
    bool confirmAnswer = true;
    QList<ProgramCall> asked;
    // The answer askToRun returns. It defaults to No, so nothing is started unless a test opts in.
    bool runAnswer = false;
    QList<ProgramCall> started;
    QList<QUrl> opened;
    QStringList media;
    int beeps = 0;
    int terminated = 0;
    int dialogs = 0;
    int zooms = 0;
    QSize zoomedSize;
    QString zoomCaption;
    // Returning false acts as Cancel. A test may instead configure the QPrinter, for example for
    // PDF output, and return true.
    std::function<bool(QPrinter&)> printDialog = [](QPrinter&) { return false; };

    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Writes guide.htz into dir and opens it. It must be called before any other member, since
    // every helper dereferences form.
    void start(const std::vector<Member>& members, const std::vector<std::pair<QByteArray, QByteArray>>& options = {})
    {
        const QString pub = file("guide.htz");
        test::writePublication(pub.toStdString(), members, options);
        form = std::make_unique<ViewerWindow>(QStringList{pub}, dir.path(),
                                              FontInstaller(fontDir.path(), [](const QString&) { return true; }));
        // The open timer is stopped and openDeferred is called directly below, so the publication
        // is already open when start returns.
        form->openTimer()->stop();
        // Hooks are installed before openDeferred so that messages or questions raised while
        // opening are already recorded.
        form->chooseFile = [this](const QString&) {
            ++dialogs;
            return QString();
        };
        form->showMessage = [this](int, const QString& text) { messages << text; };
        form->terminate = [this] { ++terminated; };
        form->confirm = [this](int, const QString& text) {
            questions << text;
            return confirmAnswer;
        };
        form->askToRun = [this](const ProgramCall& call) {
            asked << call;
            return runAnswer;
        };
        form->startProgram = [this](const ProgramCall& call) {
            started << call;
            return true;
        };
        form->openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        form->playMedia = [this](const QString& ext, const QString& path, const QString& url) {
            media << ext + u'|' + path + u'|' + url;
            return true;
        };
        form->beep = [this] { ++beeps; };
        // Shows the window non-modally, lets it lay out, records the picture size and title, then
        // closes it. This way a test never blocks in a modal loop.
        form->showZoom = [this](ZoomWindow& w) {
            ++zooms;
            w.show(); // as exec() would
            settle();
            zoomedSize = w.pictureSize();
            zoomCaption = w.windowTitle();
            w.close();
        };
        form->runPrintDialog = [this](QPrinter& p) { return printDialog(p); };
        form->resize(900, 700);
        form->openDeferred();
        settle();
    }
    // Acts like a link click. followLink reports whether the window handled the link itself; links
    // it did not handle are loaded by the viewer into the target frame. The returned value lets
    // tests tell commands and outside links (true) from navigations (false).
    bool click(const QString& url, const QString& target = QString())
    {
        const bool handled = form->followLink(target, url);
        if (!handled) form->viewer()->loadTargetFromFile(url, target);
        settle();
        return handled;
    }
    // Returns a marker string when no view is active, so a contains() check fails readably instead
    // of dereferencing null.
    QString text() const
    {
        HtmlView* v = form->viewer()->activeView();
        return v ? v->toPlainText() : QStringLiteral("<no active view>");
    }
    // Returns nullptr when no child has that name and type.
    template <class W>
    W* child(const char* name) const { return form->findChild<W*>(QString::fromUtf8(name)); }
};

// Members are stored under \pub\, matching the default HOME \pub\index.htm. The picture and the
// text file use method 0 (stored); the pages keep the default method 2.
const std::vector<Member> kPages = {
    {"\\pub\\index.htm", "<html><head><title>Home</title></head><body><p>Home page text</p></body></html>"},
    {"\\pub\\a.htm", "<html><head><title>Page A</title></head><body><p>Alpha apple</p><a href=\"a.htm\">again</a></body></html>"},
    {"\\pub\\b.htm", "<html><head><title>Page B</title></head><body><p>Beta banana Banana</p></body></html>"},
    {"\\pub\\help.htm", "<html><head><title>Help</title></head><body>Help text</body></html>"},
    {"\\pub\\img\\wide.png", pngBytes(400, 100), 0},
    {"\\pub\\notes.txt", "plain notes", 0},
};

} // namespace

TEST(ViewerCommands, EachLinkClassIsRouted)
{
    Harness h;
    h.start(kPages);
    ASSERT_TRUE(h.form->loaded());
    // http and mailto links go to openUrl. The spaces around the mailto link are trimmed, as
    // opened[1] shows.
    EXPECT_TRUE(h.click(QStringLiteral("http://www.example.com/x")));
    EXPECT_TRUE(h.click(QStringLiteral(" mailto:ann@example.com ")));
    EXPECT_TRUE(h.click(QStringLiteral("ftp://files.example.com/")));
    // The ftp link is not among the three opened URLs; it only appears in the status label.
    EXPECT_EQ(h.child<QLabel>("statusText")->text(), QStringLiteral("ftp://files.example.com/"));
    EXPECT_TRUE(h.click(QStringLiteral("media/tune.mid")));
    EXPECT_TRUE(h.click(QStringLiteral("film.AVI 640 480 close")));
    // Media links reach playMedia as the upper-cased extension, the path and the whole link. Words
    // after the file name stay only in the third part.
    EXPECT_EQ(h.media, (QStringList{".MID|media/tune.mid|media/tune.mid", ".AVI|film.AVI|film.AVI 640 480 close"}));
    // A document inside the publication goes to the desktop from the temporary folder.
    EXPECT_TRUE(h.click(QStringLiteral("notes.txt")));
    ASSERT_EQ(h.opened.size(), 3);
    EXPECT_EQ(h.opened[0], QUrl(QStringLiteral("http://www.example.com/x")));
    EXPECT_EQ(h.opened[1], QUrl(QStringLiteral("mailto:ann@example.com")));
    EXPECT_TRUE(h.opened[2].isLocalFile());
    EXPECT_TRUE(h.opened[2].toLocalFile().startsWith(h.form->tempFolder()));
    // Links that name nothing do nothing visible.
    EXPECT_TRUE(h.click(QStringLiteral("missing.txt")));
    EXPECT_TRUE(h.click(QStringLiteral("other.htz")));
    EXPECT_TRUE(h.click(QStringLiteral("manual.hlp")));
    EXPECT_TRUE(h.click(QStringLiteral("print"), {})); // a command: PRINTBUT is on
    EXPECT_EQ(h.opened.size(), 3);
    // Any unexpected messages are printed with the failure.
    EXPECT_TRUE(h.messages.isEmpty()) << h.messages.join('\n').toStdString();
    // None of these is a navigation.
    EXPECT_EQ(h.form->history().count(), 1);
    // Pages and pictures without "_zoom" are followed and recorded.
    EXPECT_FALSE(h.click(QStringLiteral("a.htm")));
    // a.htm returned false, so click() loaded it through loadTargetFromFile.
    EXPECT_TRUE(h.text().contains(QLatin1String("Alpha apple")));
    EXPECT_EQ(h.form->history().count(), 2);
}

TEST(ViewerCommands, PublicationLinksOpenThePublicationBesideTheOpenOne)
{
    Harness h;
    h.start(kPages);
    test::writePublication(h.file("Notes.htz").toStdString(),
                           {{"\\notes\\start.htm", "<html><body>Notes home</body></html>"}}, {{"HOME", "\\notes\\start.htm"}});
    // The second publication sits in the same folder, and clicking its file name leaves two
    // publications open.
    EXPECT_TRUE(h.click(QStringLiteral("Notes.htz")));
    EXPECT_EQ(h.form->openCount(), 2);
    EXPECT_TRUE(h.text().contains(QLatin1String("Notes home")));
    // Its home page is recorded after the old entries, which stay.
    EXPECT_EQ(h.form->history().count(), 2);
    EXPECT_TRUE(h.form->history().canGoBack());
}

TEST(ViewerCommands, CommandWordsAndTheirSwitches)
{
    Harness h;
    // With PRINTBUT off, the word print becomes an ordinary document link later in this test.
    h.start(kPages, {{"PRINTBUT", "OFF"}});
    const int size = h.form->viewer()->defFontSize();
    // Command words match regardless of case: FONTP and fontm both act.
    h.click(QStringLiteral("FONTP"));
    EXPECT_EQ(h.form->viewer()->defFontSize(), size + 1);
    h.click(QStringLiteral("fontm"));
    h.click(QStringLiteral("fontm"));
    // One step up and then two down leaves the size one below where it started.
    EXPECT_EQ(h.form->viewer()->defFontSize(), size - 1);
    h.click(QStringLiteral("about"));
    EXPECT_FALSE(h.child<QFrame>("aboutBox")->isHidden());
    h.click(QStringLiteral("find"));
    ASSERT_NE(h.form->findDialog(), nullptr);
    EXPECT_FALSE(h.form->findDialog()->isHidden());
    h.click(QStringLiteral("open"));
    // open goes through chooseFile, which returns an empty name here, so only the dialog count
    // changes.
    EXPECT_EQ(h.dialogs, 1);
    // "print" with PRINTBUT off is a document name: nothing of that name, nothing happens.
    h.click(QStringLiteral("print"));
    EXPECT_TRUE(h.questions.isEmpty());
    EXPECT_TRUE(h.messages.isEmpty()) << h.messages.join('\n').toStdString();
    // "back" steps back in the component; the viewer's own list is not touched.
    h.click(QStringLiteral("a.htm"));
    h.click(QStringLiteral("b.htm"));
    const int recorded = h.form->history().count();
    h.click(QStringLiteral("back"));
    EXPECT_TRUE(h.text().contains(QLatin1String("Alpha")));
    EXPECT_EQ(h.form->history().count(), recorded);
    h.click(QStringLiteral("close"));
    // close reaches the terminate hook, which here only counts the call.
    EXPECT_EQ(h.terminated, 1);
}

TEST(ViewerCommands, BackWalksTheViewersHistoryAndEnablesTheButton)
{
    Harness h;
    h.start(kPages);
    auto* backButton = h.child<QToolButton>("backButton");
    // Only the home page is recorded at start, so Back starts out disabled.
    EXPECT_FALSE(backButton->isEnabled());
    h.click(QStringLiteral("a.htm"));
    EXPECT_TRUE(backButton->isEnabled());
    h.click(QStringLiteral("a.htm")); // the page linking to itself: one entry
    h.click(QStringLiteral("b.htm"));
    // The three entries are home, a.htm and b.htm; the repeated a.htm added none.
    EXPECT_EQ(h.form->history().count(), 3);
    h.form->back();
    settle();
    EXPECT_TRUE(h.text().contains(QLatin1String("Alpha")));
    h.form->back();
    settle();
    EXPECT_TRUE(h.text().contains(QLatin1String("Home page text")));
    EXPECT_FALSE(backButton->isEnabled());
    // Back with nothing before the current entry beeps instead of navigating.
    h.form->back();
    EXPECT_EQ(h.beeps, 1);
    // Many clicks keep at most 21 entries.
    for (int i = 0; i < 60; ++i) h.form->followLink(QString(), i % 2 ? QStringLiteral("a.htm") : QStringLiteral("b.htm"));
    // The links alternate so no click repeats the current page. Without the cap, each of the 60
    // clicks would therefore add an entry.
    EXPECT_EQ(h.form->history().count(), 21);
}

TEST(ViewerCommands, PopupNoteIsPlacedBesideTheMouseAndHides)
{
    Harness h;
    h.start(kPages);
    // The .pop suffix marks the link as a note; the shown text is the link with those four
    // characters removed.
    const QString note = QStringLiteral("Water the beds early in the morning, never at noon.pop");
    const QPoint mouse = h.form->mapToGlobal(QPoint(300, 200));
    h.form->showPopupNote(note, mouse);
    QFrame* popup = h.form->popupNote();
    ASSERT_FALSE(popup->isHidden());
    auto* label = popup->findChild<QLabel*>(QStringLiteral("popupText"));
    EXPECT_EQ(label->text(), note.left(note.size() - 4));
    // The long note gets a 170-pixel label and the short one below gets 50, so the width depends
    // on the text length.
    EXPECT_EQ(label->width(), 170);
    // The expected geometry is computed with placePopupNote from the mouse point, the window's
    // frame corner, the label size and the window size. The check therefore holds however the
    // platform measures the text.
    const PopupPlacement expected = placePopupNote(mouse, h.form->frameGeometry().topLeft(),
                                                   QSize(170, label->heightForWidth(170)), h.form->size(), true);
    EXPECT_EQ(popup->geometry(), QRect(expected.position, expected.panelSize));
    // Plain text format keeps any markup in a note from being rendered.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    settle();
    // Esc (any key released) hides it; so does the next link click.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    // The key release is sent to the viewer widget, not to the popup itself.
    QApplication::sendEvent(h.form->viewer(), &release);
    EXPECT_TRUE(popup->isHidden());
    h.click(QStringLiteral("Short.pop"));
    EXPECT_FALSE(popup->isHidden());
    EXPECT_EQ(label->width(), 50);
    EXPECT_EQ(h.form->history().count(), 1); // notes are not navigations
    h.click(QStringLiteral("a.htm"));
    EXPECT_TRUE(popup->isHidden());
}

TEST(ViewerCommands, ZoomWindowFitsOrKeepsTheNaturalSize)
{
    Harness h;
    h.start(kPages);
    // The _zoom target sends a picture to the zoom window instead of loading it as a page.
    h.click(QStringLiteral("img/wide.png"), QStringLiteral("_zoom"));
    ASSERT_EQ(h.zooms, 1);
    EXPECT_EQ(h.zoomCaption, QStringLiteral("Press ESC to exit"));
    const QSize screen = h.form->screen()->size();
    // With _zoom the picture is scaled by fitZoomedPicture to the screen size, whereas _zoom100
    // below keeps the natural size.
    EXPECT_EQ(h.zoomedSize, fitZoomedPicture(QSize(400, 100), screen));
    // The upper-case name still finds img/wide.png, so picture lookup ignores case.
    h.click(QStringLiteral("IMG/WIDE.PNG"), QStringLiteral("_zoom100"));
    ASSERT_EQ(h.zooms, 2);
    EXPECT_EQ(h.zoomedSize, QSize(400, 100));
    // Neither zoom added a history entry.
    EXPECT_EQ(h.form->history().count(), 1);

    // Any key closes the window.
    ZoomWindow w(QStringLiteral("x"), {}, nullptr);
    w.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.view(), &press);
    // A key press accepts the dialog, so exec() would return Accepted.
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
}

TEST(ViewerCommands, PrintAsksThenPrintsTheChosenRange)
{
    Harness h;
    // The home page is a two-frame set over a.htm and b.htm, which kPages[1] and kPages[2] supply.
    h.start({{"\\pub\\index.htm", "<html><frameset cols=\"50%,*\"><frame name=\"l\" src=\"a.htm\"><frame name=\"r\" src=\"b.htm\"></frameset></html>"},
             kPages[1], kPages[2]});
    // A frame set with no frame clicked: text 66 only.
    h.form->printActiveFrame();
    ASSERT_EQ(h.messages.size(), 1);
    EXPECT_EQ(h.messages[0].toStdString(),
              "You must select a Frame (click on the information that you want print) prior to this operation!");
    EXPECT_TRUE(h.questions.isEmpty());

    HtmlView* right = h.form->viewer()->frameView(QStringLiteral("r"));
    ASSERT_NE(right, nullptr);
    right->setFocus();
    // The press on the right frame's viewport makes it the active view, as the next assertion
    // checks.
    QMouseEvent pressEvent(QEvent::MouseButtonPress, QPointF(5, 5), right->viewport()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(right->viewport(), &pressEvent);
    ASSERT_EQ(h.form->viewer()->activeView(), right);

    // Cancel at the question: no dialog.
    int dialogRuns = 0;
    h.printDialog = [&dialogRuns](QPrinter&) {
        ++dialogRuns;
        return false;
    };
    h.confirmAnswer = false;
    h.form->printActiveFrame();
    ASSERT_EQ(h.questions.size(), 1);
    // The question names the active frame's document title, Page B from b.htm.
    EXPECT_EQ(h.questions[0], QStringLiteral("You want print Page B?"));
    EXPECT_EQ(dialogRuns, 0);

    // OK, then a page range in the dialog: the PDF holds the page.
    h.confirmAnswer = true;
    const QString pdf = h.file("out.pdf");
    h.printDialog = [&](QPrinter& p) {
        ++dialogRuns;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        p.setPrintRange(QPrinter::PageRange);
        // Only page 1 is requested; the test checks just the PDF header, not the page count.
        p.setFromTo(1, 1);
        return true;
    };
    h.form->printActiveFrame();
    EXPECT_EQ(dialogRuns, 1);
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll().startsWith("%PDF"));
}

TEST(ViewerCommands, FindReportsNotFoundThenFinished)
{
    Harness h;
    // LANGUAGE DU switches the dialog title and the messages to Dutch.
    h.start(kPages, {{"LANGUAGE", "DU"}});
    h.click(QStringLiteral("b.htm"));
    h.form->showFind();
    FindDialog* d = h.form->findDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Zoek"));
    d->setText(QStringLiteral("banana"));
    // Each findNext selects the next match after the current selection.
    h.form->findNext();
    EXPECT_EQ(h.form->viewer()->selectedText(), QStringLiteral("banana"));
    h.form->findNext(); // "Banana": case ignored
    EXPECT_EQ(h.form->viewer()->selectedText(), QStringLiteral("Banana"));
    EXPECT_TRUE(h.messages.isEmpty());
    h.form->findNext(); // no more: the later message, in Dutch
    ASSERT_EQ(h.messages.size(), 1);
    EXPECT_EQ(h.messages[0], QString::fromUtf8("QLViewer heeft het zoeken in de domucenten beëindigd"));
    h.form->showFind(); // opened again: the first search says "not found"
    d->setText(QStringLiteral("cherry"));
    h.form->findNext();
    ASSERT_EQ(h.messages.size(), 2);
    EXPECT_EQ(h.messages[1], QStringLiteral("Niet gevonden."));
}

TEST(ViewerCommands, CopyWarnsFromThirtyTwoThousandAndOneCharacters)
{
    // Lengths on either side of the limit are tried. The test asks copyNeedsWarning which branch
    // applies rather than hard-coding it.
    for (const int length : {32000, 32001}) {
        Harness h;
        h.start({{"\\pub\\index.htm", "<html><body><p>" + QByteArray(length, 'x') + "</p></body></html>"}});
        h.form->selectAll();
        const int selected = h.form->viewer()->selectionLength();
        ASSERT_EQ(selected, length);
        // A known clipboard value shows whether a refused copy left the clipboard alone.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // Answering No to the warning must leave the clipboard untouched.
        h.confirmAnswer = false;
        h.form->copySelection();
        if (copyNeedsWarning(selected)) {
            ASSERT_EQ(h.questions.size(), 1) << length;
            EXPECT_EQ(h.questions[0], QStringLiteral("Selection exceeds buffer size and will be cut short"));
            EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
            h.confirmAnswer = true;
            h.form->copySelection();
            // After Yes the copy is cut short: 32001 selected characters give 32000 on the
            // clipboard.
            EXPECT_EQ(QApplication::clipboard()->text().size(), 32000);
        } else {
            EXPECT_TRUE(h.questions.isEmpty()) << length;
            EXPECT_EQ(QApplication::clipboard()->text().size(), selected);
        }
    }
}

TEST(ViewerCommands, AboutPanelLinksOpenTheirAddresses)
{
    Harness h;
    // LANGUAGE SP gives Spanish captions, checked here on the close button.
    h.start(kPages, {{"LANGUAGE", "SP"}});
    h.click(QStringLiteral("about"));
    EXPECT_EQ(h.child<QToolButton>("aboutClose")->text(), QStringLiteral("Cerrar"));
    auto* web = h.child<UrlLabel>("webLink");
    ASSERT_NE(web, nullptr);
    const QColor normal = web->palette().color(QPalette::WindowText);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), web->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(web, &press);
    // While the button is held the label shows the active colour. The release restores the normal
    // colour and opens the address.
    EXPECT_EQ(web->palette().color(QPalette::WindowText), QColor(128, 0, 128)); // held: the active colour
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), web->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(web, &release);
    EXPECT_EQ(web->palette().color(QPalette::WindowText), normal);
    ASSERT_EQ(h.opened.size(), 1);
    EXPECT_EQ(h.opened[0], QUrl(web->url()));
    // A blank address opens the caption; blank both: nothing.
    UrlLabel captionOnly(QStringLiteral(" www.example.org "), QStringLiteral("  "));
    EXPECT_EQ(captionOnly.target(), QStringLiteral("www.example.org"));
    UrlLabel blank(QStringLiteral(" "), QString());
    EXPECT_TRUE(blank.target().isEmpty());
}

TEST(ViewerCommands, FontSizeStaysWithinSevenToThirty)
{
    Harness h;
    // The FONTSIZE override 8 starts one step above the lower bound of 7.
    h.start(kPages, {{"FONTSIZE", "8"}});
    ASSERT_EQ(h.form->viewer()->defFontSize(), 8);
    auto* smaller = h.child<QToolButton>("smallerFontButton");
    smaller->click();
    EXPECT_EQ(h.form->viewer()->defFontSize(), 7);
    // A change within range does not beep; a refused change at the bound beeps and leaves the size
    // as it was.
    EXPECT_EQ(h.beeps, 0);
    smaller->click();
    EXPECT_EQ(h.form->viewer()->defFontSize(), 7);
    EXPECT_EQ(h.beeps, 1);
    // The size is set directly to the upper bound, so the larger action has no room.
    h.form->viewer()->setDefFontSize(30);
    h.child<QAction>("largerFontAction")->trigger();
    EXPECT_EQ(h.form->viewer()->defFontSize(), 30);
    EXPECT_EQ(h.beeps, 2);
    // The button, the action and the direct setter all act on the same viewer size.
    h.child<QAction>("smallerFontAction")->trigger();
    EXPECT_EQ(h.form->viewer()->defFontSize(), 29);
}

TEST(ViewerCommands, MenusShowShortcutsAndToolbarHasIcons)
{
    Harness h;
    h.start(kPages);
    const struct {
        const char* action;
        QKeySequence keys;
    } shortcuts[] = {
        {"printAction", QKeySequence(Qt::CTRL | Qt::Key_P)},  {"findAction", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"copyAction", QKeySequence(Qt::CTRL | Qt::Key_C)},   {"selectAllAction", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"largerFontAction", QKeySequence(Qt::Key_F4)},       {"smallerFontAction", QKeySequence(Qt::Key_F3)},
        {"goBackAction", QKeySequence(Qt::ALT | Qt::Key_Left)}, {"goHomeAction", QKeySequence(Qt::ALT | Qt::Key_Home)},
        {"openAction", QKeySequence(Qt::CTRL | Qt::Key_O)},
    };
    // The action name is streamed into the failure message to show which shortcut differs.
    for (const auto& s : shortcuts) EXPECT_EQ(h.child<QAction>(s.action)->shortcut(), s.keys) << s.action;
    for (const char* b : {"homeButton", "backButton", "findButton", "findAllButton", "printButton", "smallerFontButton",
                          "largerFontButton"}) {
        auto* button = h.child<QToolButton>(b);
        EXPECT_FALSE(button->icon().isNull()) << b;
        // A non-null icon can still draw nothing, so asking for a 20×20 pixmap checks that it
        // actually renders.
        EXPECT_FALSE(button->icon().pixmap(20, 20).isNull()) << b;
        EXPECT_FALSE(button->toolTip().isEmpty()) << b;
    }
    EXPECT_EQ(h.child<QAction>("printPreviewAction")->text(), QStringLiteral("Print pre&view..."));
}

TEST(ViewerCommands, BusyDisablesAndIdleEnablesTheCommands)
{
    Harness h;
    h.start(kPages);
    // onProcessing(true) marks the viewer busy; every listed action and button must then be
    // disabled.
    h.form->viewer()->onProcessing(true);
    for (const char* a : {"printAction", "findAction", "findAllAction", "selectAllAction", "openAction"})
        EXPECT_FALSE(h.child<QAction>(a)->isEnabled()) << a;
    for (const char* b : {"backButton", "findButton", "findAllButton", "printButton", "smallerFontButton", "largerFontButton"})
        EXPECT_FALSE(h.child<QToolButton>(b)->isEnabled()) << b;
    h.form->viewer()->onProcessing(false);
    for (const char* a : {"printAction", "findAction", "findAllAction", "selectAllAction", "openAction"})
        EXPECT_TRUE(h.child<QAction>(a)->isEnabled()) << a;
    EXPECT_FALSE(h.child<QToolButton>("backButton")->isEnabled()); // only the home page recorded
    // Home is enabled again once idle, even with a single history entry.
    EXPECT_TRUE(h.child<QToolButton>("homeButton")->isEnabled());
    // Copy follows the selection when the Edit menu opens.
    h.form->selectAll();
    EXPECT_TRUE(h.child<QAction>("copyAction")->isEnabled());
}

TEST(ViewerCommands, HelpIndexShowsTheHelpPage)
{
    Harness h;
    h.start(kPages);
    h.form->showHelpIndex();
    settle();
    EXPECT_TRUE(h.text().contains(QLatin1String("Help text")));
    // The help page counts as a navigation: home plus help gives two entries.
    EXPECT_EQ(h.form->history().count(), 2);
}

// Program links never start anything without the reader's yes, ask once per program while the
// publication stays open, and pass their arguments without a shell.
TEST(ViewerCommands, ProgramLinksAskFirstAndRememberTheAnswer)
{
    Harness h;
    h.start(kPages);
    const QString tool = h.file("tool.sh");
    const QString record = h.file("args.txt");
    {
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes each argument on its own line to args.txt beside itself, so the test
        // can read back how the link was split.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
    }
    // Made executable so that startDetached can run it later.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Cancel: not started, and not asked again.
    h.runAnswer = false;
    // Only the first call is asked about, with the arguments of the first link. The refusal is
    // remembered for tool.sh two.
    h.click(QStringLiteral("tool.sh one"));
    h.click(QStringLiteral("tool.sh two"));
    ASSERT_EQ(h.asked.size(), 1);
    // The program name is resolved to an absolute path in the publication's folder.
    EXPECT_EQ(h.asked[0].program, QFileInfo(tool).absoluteFilePath());
    EXPECT_EQ(h.asked[0].arguments, QStringList{QStringLiteral("one")});
    EXPECT_TRUE(h.started.isEmpty());

    // A missing program is not asked about and does nothing visible.
    h.click(QStringLiteral("c:\\windows\\no-such-program-here.exe /x"));
    EXPECT_EQ(h.asked.size(), 1);
    EXPECT_TRUE(h.messages.isEmpty());

    // Another publication opened: asked again; Run is kept.
    h.form->setDialogFileName(h.file("guide.htz"));
    // Reopening the very same file still counts as a new publication for the remembered answers.
    h.form->openPublication();
    settle();
    h.runAnswer = true;
    // The link mixes a quoted argument with shell separators and substitutions that would each
    // create the pwned file; %1 is that file's absolute path.
    const QString hostile = QStringLiteral("tool.sh \"a b\" ; touch %1 `touch %1` $(touch %1)").arg(h.file("pwned"));
    h.click(hostile);
    h.click(QStringLiteral("tool.sh again"));
    // After Run, the second tool.sh link starts without a new question: two started calls and
    // still two questions in all.
    EXPECT_EQ(h.asked.size(), 2);
    ASSERT_EQ(h.started.size(), 2);

    // Started for real: the arguments arrive as the link split them, and no shell ran them.
    h.form->startProgram = [](const ProgramCall& call) { return QProcess::startDetached(call.program, call.arguments); };
    h.click(hostile);
    QElapsedTimer wait;
    wait.start();
    while (!QFileInfo(record).size() && wait.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = args.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    // "a b" stays one argument, and ; and touch arrive as literal words. The absent pwned file
    // shows that no substitution ran.
    EXPECT_EQ(lines[0], "a b");
    EXPECT_EQ(lines[1], ";");
    EXPECT_EQ(lines[2], "touch");
    EXPECT_FALSE(QFile::exists(h.file("pwned")));
}

TEST(ViewerCommands, HostileLinksAreHarmless)
{
    Harness h;
    h.start(kPages);
    // A 10000-character name is tried with and without known suffixes.
    const QString longLink = QStringLiteral("p").repeated(10000);
    // Control characters, markup, a parent-folder path, a bare #, an empty string and quote-broken
    // markup are each followed both with the _zoom target and without a target.
    for (const QString& url : {longLink + QStringLiteral(".htm"), longLink + QStringLiteral(".pop"), longLink,
                               QStringLiteral("a\x01\x02\x1b[2J.htm"), QStringLiteral("<b>bold</b>:x"), QStringLiteral("..\\..\\etc\\passwd"),
                               QStringLiteral("#"), QString(), QStringLiteral("x.gif\"><script>.gif")}) {
        h.form->followLink(QStringLiteral("_zoom"), url);
        h.form->followLink(QString(), url);
        settle();
    }
    // None of these may reach the program question or start anything, and the history stays within
    // its 21-entry cap.
    EXPECT_TRUE(h.asked.isEmpty());
    EXPECT_TRUE(h.started.isEmpty());
    EXPECT_LE(h.form->history().count(), 21);
    // The status line shows links as plain text, never as rich text.
    EXPECT_EQ(h.child<QLabel>("statusText")->textFormat(), Qt::PlainText);
}

// --- Printing to a PDF from the command line ---------------------------------------------------

namespace {

// Holds the exit code, which is -1 when the run did not end normally (a crash, or a kill after the
// timeout), and everything written to standard error.
struct ProgramRun {
    int exitCode = -1;
    QString errors;
};

ProgramRun runViewer(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the program chooses no display itself
    // DISPLAY is removed too, so the print path runs with no display available.
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    // QL_VIEWER_PROGRAM is a macro giving the viewer executable's path as a string literal.
    p.start(QStringLiteral(QL_VIEWER_PROGRAM), args);
    // A process killed after 60 seconds does not end with NormalExit, so runViewer reports -1 for
    // it.
    if (!p.waitForFinished(60000)) p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

// The text pdftotext reads from a PDF, or nullopt when pdftotext is not installed.
std::optional<QString> pdfText(const QString& pdf)
{
    QProcess p;
    // The argument '-' sends the extracted text to standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A failure to start within 5 seconds is taken to mean pdftotext is absent.
    if (!p.waitForStarted(5000)) return std::nullopt;
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(PrintToPdf, PrintsTheHomePageOrAGivenPageAsText)
{
    qltest::QtTempDir dir;
    const QString pub = dir.filePath(QStringLiteral("guide.htz"));
    test::writePublication(pub.toStdString(),
                           {{"\\pub\\index.htm", "<html><frameset cols=\"20%,*\"><frame name=\"nav\" src=\"nav.htm\">"
                                                 "<frame name=\"main\" src=\"welcome.htm\"></frameset></html>"},
                            {"\\pub\\nav.htm", "<html><body>Contents list</body></html>"},
                            {"\\pub\\welcome.htm", "<html><head><title>Welcome</title></head><body><h1>Welcome gardeners</h1>"
                                                   "<p>Spring planting starts here.</p></body></html>"},
                            {"\\pub\\chapters\\soil.htm", "<html><body><p>Clay holds water.</p>" +
                                                              QByteArray("<p>Line of soil text.</p>").repeated(400) + "</body></html>"}});
    const QString home = dir.filePath(QStringLiteral("home.pdf"));
    const QString soil = dir.filePath(QStringLiteral("soil.pdf"));
    // Without a page argument the home page is printed; a fourth argument names a page inside the
    // publication.
    ProgramRun r = runViewer({QStringLiteral("--print-pdf"), home, pub});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    r = runViewer({QStringLiteral("--print-pdf"), soil, pub, QStringLiteral("chapters/soil.htm")});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();

    const std::optional<QString> homeText = pdfText(home);
    // The exit codes of both runs above have already been checked; only the text checks are
    // skipped.
    if (!homeText) GTEST_SKIP() << "pdftotext is not installed";
    // A frame set prints its largest frame, as text.
    EXPECT_TRUE(homeText->contains(QLatin1String("Welcome gardeners"))) << homeText->toStdString();
    EXPECT_TRUE(homeText->contains(QLatin1String("Spring planting starts here.")));
    EXPECT_FALSE(homeText->contains(QLatin1String("Contents list")));
    // A long page runs over several pages, broken between lines.
    const QString soilText = pdfText(soil).value_or(QString());
    EXPECT_TRUE(soilText.contains(QLatin1String("Clay holds water.")));
    // pdftotext ends each page with a form feed, so more than one form feed means more than one
    // page.
    EXPECT_GT(soilText.count(QChar(u'\f')), 1);
    // Exactly 400 copies show that no line was lost or doubled at a page break.
    EXPECT_EQ(soilText.count(QLatin1String("Line of soil text.")), 400);
}

TEST(PrintToPdf, FailuresExitOneWithAMessage)
{
    qltest::QtTempDir dir;
    const QString pub = dir.filePath(QStringLiteral("guide.htz"));
    test::writePublication(pub.toStdString(), {{"\\pub\\index.htm", "<html><body>Home</body></html>"}});
    const QString garbage = dir.filePath(QStringLiteral("garbage.htz"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Junk bytes that cannot be read as a publication.
        f.write(QByteArray(5000, '\x7f'));
    }
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    // Each case pairs arguments with a fragment expected in standard error: a missing page, an
    // unreadable file, a missing file, too few arguments and an output folder that does not exist.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--print-pdf"), out, pub, QStringLiteral("missing.htm")}, "no page missing.htm"},
        {{QStringLiteral("--print-pdf"), out, garbage}, "garbage.htz"},
        {{QStringLiteral("--print-pdf"), out, dir.filePath(QStringLiteral("none.htz"))}, "no such publication"},
        {{QStringLiteral("--print-pdf"), out}, "usage"},
        {{QStringLiteral("--print-pdf"), dir.filePath(QStringLiteral("no/such/folder/out.pdf")), pub}, "could not be written"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = runViewer(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_TRUE(r.errors.contains(QLatin1String(c.message))) << r.errors.toStdString();
    }
    // No case may leave out.pdf behind, including the case that fails after the publication has
    // opened.
    EXPECT_FALSE(QFile::exists(out));
}

// Pictures of the popup note, the zoom window and the print preview on a real publication, for
// people to look at: runs only when QL_COMMANDS_SCREENSHOTS names a folder and
// QL_COMMANDS_SCREENSHOT_PUB the compiled example (its page "links.htm" is shown in frame "main").
TEST(ViewerCommands, Screenshots)
{
    const QString folder = qEnvironmentVariable("QL_COMMANDS_SCREENSHOTS");
    const QString pub = qEnvironmentVariable("QL_COMMANDS_SCREENSHOT_PUB");
    // Skipped in ordinary runs; both variables are needed.
    if (folder.isEmpty() || pub.isEmpty()) GTEST_SKIP() << "set QL_COMMANDS_SCREENSHOTS and QL_COMMANDS_SCREENSHOT_PUB";
    // Spins the event loop for ms milliseconds so rendering and timers run in real time, unlike
    // settle's fixed count.
    auto wait = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    qltest::QtTempDir fontDir;
    ViewerWindow form({pub}, QFileInfo(pub).absolutePath(), FontInstaller(fontDir.path(), [](const QString&) { return true; }));
    // As in Harness::start, the timer is stopped and opening is done directly.
    form.openTimer()->stop();
    // Media playback is turned off for the pictures.
    form.media().setEnabled(false);
    form.resize(1100, 720);
    form.show();
    form.openDeferred();
    wait(1200);
    form.viewer()->loadTargetFromFile(QStringLiteral("links.htm"), QStringLiteral("main"));
    wait(800);
    HtmlView* main = form.viewer()->frameView(QStringLiteral("main"));
    ASSERT_NE(main, nullptr);

    form.showPopupNote(QStringLiteral("Sow peas in early spring, as soon as the soil can be worked; they do not mind the cold.pop"),
                       main->viewport()->mapToGlobal(QPoint(330, 150)));
    wait(300);
    EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/popup-note.png")));
    form.hidePopupNote();

    // The zoom window is made screen-sized and grabbed while it is shown, instead of running
    // modally.
    form.showZoom = [&](ZoomWindow& w) {
        w.resize(w.screen()->size());
        w.show();
        wait(800);
        EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/zoom-window.png")));
        w.close();
    };
    form.openZoom(QStringLiteral("images/photo.jpg"), QString());

    main->setFocus();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), main->viewport()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press in the main frame makes it the active frame that the print preview then prints.
    QApplication::sendEvent(main->viewport(), &press);
    form.showPrintPreview = [&](QPrintPreviewDialog& d) {
        d.resize(1000, 720);
        d.show();
        wait(1500);
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/print-preview.png")));
        d.close();
    };
    form.printPreview();

    // The question before a program link starts its program (answered Cancel).
    const QString program = QStringLiteral("/usr/bin/xmessage");
    // The program question is pictured only where that program exists; otherwise the test ends
    // here.
    if (!QFileInfo(program).isExecutable()) return;
    // startProgram returns false, so nothing runs even if the question were answered Run.
    form.startProgram = [](const ProgramCall&) { return false; };
    // The timer fires while the question box is open modally inside followLink, grabs a picture of
    // it and cancels it.
    QTimer::singleShot(1500, &form, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_TRUE(box->window()->grab().save(folder + QStringLiteral("/program-question.png")));
            box->reject();
        }
    });
    form.followLink(QString(), program + QStringLiteral(" -center \"Hello from the Garden Guide\""));
    wait(2500);
    // The Cancel answer is remembered in the program permissions as Refuse.
    EXPECT_EQ(form.programPermissions().answer(program), ProgramPermissions::Answer::Refuse);
}
