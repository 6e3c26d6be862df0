// The find-in-all-pages window on a small publication: Find, Next, Cancel, Display, the pages it
// never searches, the tab pages the options choose, and opening it from the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "render/htmlview.h"
#include "tests/viewer/sample_publications.h"
#include "viewer/search/search_window.h"
#include "viewer/viewer_window.h"

namespace ql::search {
namespace {

// Builds a page whose title becomes the window caption and whose text sits in one paragraph of the
// body.
QByteArray page(const char* title, const char* text)
{
    return QByteArray("<html><head><title>") + title + "</title></head><body><p>" + text + "</p></body></html>";
}

// Page indexes are 0 to 6 in this order; the tests expect a.html at 4 and b.htm at 6.
const std::vector<test::Member> kPages = {
    {"\\pub\\index.htm", page("Home", "welcome")},
    {"\\pub\\UPPER.HTM", page("Upper", "needle")},   // never searched: upper-case extension
    {"\\pub\\skip.htm", page("Skip", "needle")},     // excluded from search
    {"\\pub\\broken.htm", "<html><body>text <b"},    // ends inside a tag
    {"\\pub\\a.html", page("Page A", "a needle and a Needle")},
    {"\\pub\\logo.gif", "GIF89a"},
    {"\\pub\\b.htm", page("Page B", "one needle")},
};

// Spoils the coded bytes of member "bad.htm" in the archive at `path`.
bool spoilBadPage(const std::string& path)
{
    // Returns false if the file cannot be opened, the seek fails or fewer bytes are written than
    // were read.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadWrite)) return false;
    QByteArray bytes = file.readAll();
    // Starts 12 bytes past the first occurrence of the name in the raw file, and flips at most 20
    // bytes.
    const qsizetype at = bytes.indexOf("bad.htm") + 12;
    for (qsizetype i = at; i < at + 20 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    // Writes the same number of bytes back over the start, so the file keeps its size.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

struct Fixture {
    QTemporaryDir dir;
    std::string path = dir.filePath(QStringLiteral("book.htz")).toStdString();
    // Shared with each window's sources, so the test can read nextPage and cancel after clicks.
    std::shared_ptr<SearchState> state = std::make_shared<SearchState>();
    QStringList messages;
    // Optional hook run after each message is recorded; the Cancel test clicks Cancel from it.
    std::function<void(const QString&)> onMessage;
    int printed = 0;
    // The last member, so it is destroyed first, before the state and the folder it uses.
    std::unique_ptr<SearchWindow> window;

    // Writes the given members into the archive, kPages unless a test passes its own.
    explicit Fixture(std::vector<test::Member> members = kPages) { test::writeArchive(path, members); }

    // Each call creates a new PageSearch over path, with skip.htm excluded relative to z:\pub\.
    SearchSources sources()
    {
        SearchSettings settings;
        settings.publicationDir = "z:\\pub\\";
        settings.exclusions = {"skip.htm"};
        SearchSources s;
        s.search = std::make_shared<PageSearch>(path, settings);
        s.state = state;
        s.printButton = true;
        // Ids 64 and 102 frame the unclosed-tag report, e.g. "File " + "\pub\broken.htm" + " has a
        // tag not closed (missing >)"; ids without a case give "text N".
        s.text = [](int id) {
            switch (id) {
            case 3: return QStringLiteral("finished");
            case 5: return QStringLiteral("Not found.");
            case 64: return QStringLiteral("File ");
            case 102: return QStringLiteral(" has a tag not closed (missing >)");
            default: return QStringLiteral("text %1").arg(id);
            }
        };
        // Records each message's text and ignores its id.
        s.showMessage = [this](int, const QString& text) {
            messages << text;
            if (onMessage) onMessage(text);
        };
        // Counts print calls; the view passed in is not looked at.
        s.print = [this](HtmlView&) { ++printed; };
        return s;
    }

    void open(SearchSources s)
    {
        window = std::make_unique<SearchWindow>(std::move(s), nullptr);
        // The window is freed on close unless this is cleared, and here the unique_ptr must stay
        // the only owner, or it would delete a freed window.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        // Lets the show complete before the test looks at the widgets.
        QApplication::processEvents();
    }
    void open() { open(sources()); }

    template <class W>
    W* child(const char* name) const { return window->findChild<W*>(QString::fromUtf8(name)); }
    void setFind(const char* text) { child<QLineEdit>("findBox")->setText(QString::fromUtf8(text)); }
    void click(const char* button) { child<QPushButton>(button)->click(); }
    // 999 stands for no page shown, so a mismatch prints a clear value.
    std::size_t shown() const { return window->shownPage().value_or(999); }
};

TEST(SearchWindow, FindAndNextWalkThroughThePagesInOrder)
{
    Fixture f;
    f.open();
    EXPECT_TRUE(f.window->windowTitle().isEmpty());
    EXPECT_FALSE(f.child<QPushButton>("nextButton")->isEnabled());
    EXPECT_FALSE(f.child<QPushButton>("printButton")->isEnabled());

    // With an empty find box there is no message and no page.
    f.click("findButton"); // an empty find box: nothing happens
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_FALSE(f.window->shownPage());

    f.setFind("NEEDLE");
    f.click("findButton");
    // The page that ends inside a tag is reported; the upper-case and the excluded page are not searched.
    EXPECT_EQ(QStringList{"File \\pub\\broken.htm has a tag not closed (missing >)"}, f.messages);
    // Page 4 is a.html: index.htm lacks the word, UPPER.HTM and skip.htm are not searched and
    // broken.htm is only reported.
    EXPECT_EQ(4u, f.shown());
    EXPECT_EQ(QStringLiteral("Page A"), f.window->windowTitle());
    EXPECT_TRUE(f.child<QPushButton>("nextButton")->isEnabled());
    EXPECT_TRUE(f.child<QPushButton>("printButton")->isEnabled());
    EXPECT_FALSE(f.child<QFrame>("cancelPanel")->isVisible());
    // nextPage is one past the shown page.
    EXPECT_EQ(5u, f.state->nextPage);

    f.click("nextButton"); // the second occurrence on the same page
    EXPECT_EQ(4u, f.shown());
    f.click("nextButton"); // then the next page that has the word
    EXPECT_EQ(6u, f.shown());
    EXPECT_EQ(QStringLiteral("Page B"), f.window->windowTitle());
    f.messages.clear();
    f.click("nextButton");
    // After b.htm (6) no page is left, so Next reports "finished" and nextPage becomes 7, the
    // number of members.
    EXPECT_EQ(QStringList{"finished"}, f.messages);
    EXPECT_EQ(7u, f.state->nextPage);
    // Pressing Next again repeats "finished" and never wraps to the start.
    f.click("nextButton");
    EXPECT_EQ((QStringList{"finished", "finished"}), f.messages);

    f.messages.clear();
    f.child<QCheckBox>("matchCaseBox")->setChecked(true);
    f.setFind("NEEDLE");
    // No page has the word in capitals, so the report is followed by "Not found."; Next is
    // disabled and Print stays enabled.
    f.click("findButton");
    EXPECT_EQ((QStringList{"File \\pub\\broken.htm has a tag not closed (missing >)", "Not found."}), f.messages);
    EXPECT_FALSE(f.child<QPushButton>("nextButton")->isEnabled());
    EXPECT_TRUE(f.child<QPushButton>("printButton")->isEnabled());

    f.click("printButton");
    // The print hook runs once per click.
    EXPECT_EQ(1, f.printed);
}

TEST(SearchWindow, CancelStopsFindAfterTheCurrentPage)
{
    Fixture f;
    f.open();
    f.setFind("needle");
    f.click("findButton");
    ASSERT_EQ(4u, f.shown());
    f.messages.clear();

    // Cancel pressed while the scan reports the broken page, before any page with the word.
    f.onMessage = [&f](const QString&) {
        EXPECT_TRUE(f.child<QFrame>("cancelPanel")->isVisible());
        f.click("cancelButton");
    };
    f.setFind("one needle");
    f.click("findButton");
    // Only the broken-page report: the stopped search reports nothing else.
    EXPECT_EQ(1, f.messages.size()); // no "Not found."
    EXPECT_EQ(4u, f.shown());        // the earlier page stays
    EXPECT_TRUE(f.child<QPushButton>("nextButton")->isEnabled());
    EXPECT_TRUE(f.child<QPushButton>("printButton")->isEnabled());
    EXPECT_FALSE(f.child<QFrame>("cancelPanel")->isVisible());
    // After stopping, the cancel flag is reset and scanning is false, so the next Find starts
    // normally.
    EXPECT_FALSE(f.state->cancel);
    EXPECT_FALSE(f.window->scanning());
}

TEST(SearchWindow, DisplayOpensThePageOfTheFirstRecordSpellingTheKeyword)
{
    Fixture f;
    SearchSources s = f.sources();
    // b.htm's record holds "Applesauce" and comes first, so "apple" is found there; gone.htm is
    // not in the publication.
    s.keywordIndex = "z:\\pub\\b.htm\tApplesauce\r\nz:\\pub\\a.html\tapple\tPear\r\nz:\\pub\\gone.htm\tQuince";
    s.keywords = {"apple", "Applesauce", "Pear", "Quince"};
    // indexFirst opens the window on the index tab.
    s.indexFirst = true;
    f.open(s);
    auto* tabs = f.child<QTabWidget>("tabs");
    EXPECT_EQ(2, tabs->count());
    EXPECT_EQ(QStringLiteral("indexPage"), tabs->currentWidget()->objectName());
    EXPECT_EQ(4, f.child<QListWidget>("keywordList")->count());

    auto* box = f.child<QLineEdit>("keywordBox");
    auto* display = f.child<QPushButton>("displayButton");
    EXPECT_FALSE(display->isEnabled());
    // No entry begins with "zz", so Display stays disabled.
    box->setText(QStringLiteral("zz"));
    EXPECT_FALSE(display->isEnabled());
    // " AP" is trimmed and matches "apple" at row 0, which enables Display.
    box->setText(QStringLiteral(" AP"));
    EXPECT_EQ(0, f.child<QListWidget>("keywordList")->currentRow());
    EXPECT_TRUE(display->isEnabled());
    f.click("displayButton");
    // "apple" is spelled first inside the earlier record's "Applesauce".
    EXPECT_EQ(6u, f.shown());
    // The find box takes the keyword, and the Find tab becomes current.
    EXPECT_EQ(QStringLiteral("apple"), f.child<QLineEdit>("findBox")->text());
    EXPECT_EQ(QStringLiteral("findPage"), tabs->currentWidget()->objectName());
    EXPECT_FALSE(f.child<QPushButton>("nextButton")->isEnabled()); // Display does not enable Next

    // Index 0 is the index tab.
    tabs->setCurrentIndex(0); // leaving the Find page clears the caption
    EXPECT_TRUE(f.window->windowTitle().isEmpty());

    // "qu" selects Quince, whose page is not a member: nothing is shown and no message appears.
    box->setText(QStringLiteral("qu")); // a record naming a page the publication lacks
    f.click("displayButton");
    EXPECT_FALSE(f.window->shownPage());
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(SearchWindow, TheSearchModeChoosesThePages)
{
    {
        Fixture f;
        SearchSources s = f.sources();
        // fullTextOnly leaves only the Find tab, even though indexFirst is set.
        s.fullTextOnly = true;
        s.indexFirst = true;
        s.printButton = false;
        f.open(s);
        auto* tabs = f.child<QTabWidget>("tabs");
        EXPECT_EQ(1, tabs->count());
        EXPECT_EQ(QStringLiteral("findPage"), tabs->currentWidget()->objectName());
        // printButton false hides the Print button.
        EXPECT_FALSE(f.child<QPushButton>("printButton")->isVisible());
    }
    {
        Fixture f;
        f.open();
        // With no keyword index the Find tab is current and Print is visible.
        EXPECT_EQ(QStringLiteral("findPage"), f.child<QTabWidget>("tabs")->currentWidget()->objectName());
        EXPECT_TRUE(f.child<QPushButton>("printButton")->isVisible());
    }
}

TEST(SearchWindow, ADamagedPageIsReportedAndTheScanGoesOn)
{
    // The damaged page comes first, so the good page is at index 1.
    std::vector<test::Member> members = {{"\\pub\\bad.htm", page("Bad", "needle")}, {"\\pub\\good.htm", page("Good", "needle")}};
    Fixture f(members);
    ASSERT_TRUE(spoilBadPage(f.path));
    f.open();
    f.setFind("needle");
    f.click("findButton");
    ASSERT_EQ(1, f.messages.size());
    // A damaged page is reported as its name and ": ", then the error.
    EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("\\pub\\bad.htm: "))) << f.messages[0].toStdString();
    // The scan goes on past the damage and finds the good page.
    EXPECT_EQ(1u, f.shown());
}

TEST(SearchWindow, APageThatCannotBeReadIsReportedAndNotLeftUnderTheOldPage)
{
    // The good page comes first, so Find can show it before the damaged page is opened.
    std::vector<test::Member> members = {{"\\pub\\good.htm", page("Good", "needle")}, {"\\pub\\bad.htm", page("Bad", "plum")}};
    Fixture f(members);
    ASSERT_TRUE(spoilBadPage(f.path));
    SearchSources s = f.sources();
    // The one keyword record names the damaged page.
    s.keywordIndex = "z:\\pub\\bad.htm\tplum";
    s.keywords = {"plum"};
    f.open(s);
    f.setFind("needle");
    f.click("findButton");
    ASSERT_EQ(0u, f.shown());

    f.child<QLineEdit>("keywordBox")->setText(QStringLiteral("plum"));
    // Opening the damaged page gives one message and clears the view and caption, not leaving the
    // earlier page showing.
    f.click("displayButton");
    ASSERT_EQ(1, f.messages.size());
    EXPECT_FALSE(f.window->shownPage());
    EXPECT_TRUE(f.window->windowTitle().isEmpty());
    EXPECT_TRUE(f.window->findChild<HtmlView*>()->toPlainText().trimmed().isEmpty());
}

TEST(SearchWindow, TheMainWindowOpensANewWindowEachTime)
{
    QTemporaryDir dir;
    const QString pub = dir.filePath(QStringLiteral("guide.htz"));
    std::vector<test::Member> members = kPages;
    // Adds two index members to the archive; the publication settings below name the search mode
    // and home page.
    members.push_back({"index.ttt", "z:\\pub\\b.htm\tkey"});
    members.push_back({"indexPal.ttt", "key\r\n"});
    test::writePublication(pub.toStdString(), members,
                           {{"SEARCH", "BOTH"}, {"SEARCHMETHOD", "K"}, {"HOME", "\\pub\\index.htm"}});
    viewer::ViewerWindow main({pub}, dir.path());
    // Stopping the timer lets the test call openDeferred itself, with no wait.
    main.openTimer()->stop();
    QStringList messages;
    // Messages are kept so a failed load prints them.
    main.showMessage = [&messages](int, const QString& text) { messages << text; };
    main.openDeferred();
    QApplication::processEvents();
    ASSERT_TRUE(main.loaded()) << messages.join('\n').toStdString();

    main.findChild<QToolButton*>(QStringLiteral("findAllButton"))->click();
    QPointer<SearchWindow> first = main.searchWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->hasIndexPage());
    EXPECT_EQ(1, first->findChild<QListWidget*>(QStringLiteral("keywordList"))->count());
    // The window sits 50 pixels in from the main window's left and is 100 narrower, leaving 50 on
    // each side.
    EXPECT_EQ(main.geometry().left() + 50, first->geometry().left());
    EXPECT_EQ(main.geometry().width() - 100, first->geometry().width());

    main.findChild<QAction*>(QStringLiteral("findAllAction"))->trigger();
    // searchWindow returns the newest window, which must differ from the first.
    QPointer<SearchWindow> second = main.searchWindow();
    EXPECT_NE(first.data(), second.data());

    second->close();
    // Deferred deletes are delivered so the QPointer turns null once the window is freed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second); // freed when closed
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
}

} // namespace
} // namespace ql::search

namespace ql::search {
namespace {

// Pictures of the window for people to look at: runs only when QL_SEARCH_SCREENSHOT_PUB names a
// publication and QL_SEARCH_SCREENSHOTS a folder for the pictures, for example under xvfb-run.
TEST(SearchWindow, Screenshots)
{
    const QString pub = qEnvironmentVariable("QL_SEARCH_SCREENSHOT_PUB");
    const QString out = qEnvironmentVariable("QL_SEARCH_SCREENSHOTS");
    // Skipped unless both variables are set, so normal runs write no files.
    if (pub.isEmpty() || out.isEmpty()) GTEST_SKIP() << "QL_SEARCH_SCREENSHOT_PUB and QL_SEARCH_SCREENSHOTS not set";
    // The word to search, "walrus" unless the variable gives one.
    const QString word = qEnvironmentVariable("QL_SEARCH_SCREENSHOT_WORD", QStringLiteral("walrus"));
    QTemporaryDir dir;
    viewer::ViewerWindow main({pub}, dir.path());
    // Stopping the timer lets openDeferred run at once.
    main.openTimer()->stop();
    main.showMessage = [](int, const QString&) {};
    // A fixed size makes each run's pictures the same size.
    main.resize(1000, 760);
    main.show();
    main.openDeferred();
    QApplication::processEvents();
    ASSERT_TRUE(main.loaded());
    main.openSearchWindow();
    SearchWindow* w = main.searchWindow();
    ASSERT_TRUE(w);
    // Twenty rounds of event processing let pending layout and paint work finish before each grab.
    auto settle = [] {
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
    };
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabs"));
    // The index picture is taken only when the window has an index tab, typing the word's first
    // two letters.
    if (w->hasIndexPage()) {
        tabs->setCurrentIndex(0);
        w->findChild<QLineEdit*>(QStringLiteral("keywordBox"))->setText(word.left(2));
        settle();
        w->grab().save(out + QStringLiteral("/search-index.png"));
    }
    tabs->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("findPage")));
    w->findChild<QLineEdit*>(QStringLiteral("findBox"))->setText(word);
    // find and next are called directly, so no button is needed.
    w->find();
    settle();
    w->grab().save(out + QStringLiteral("/search-find.png"));
    w->next();
    settle();
    w->grab().save(out + QStringLiteral("/search-next.png"));
    w->close();
}

} // namespace
} // namespace ql::search
