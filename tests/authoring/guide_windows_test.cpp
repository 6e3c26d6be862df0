// Help window and its pages, the wizard and its step rules, the start-up window.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "authoring/app/help_history.h"
#include "authoring/app/help_window.h"
#include "render/htmlview.h"
#include "tests/authoring/scripted_prompts.h"
#include "authoring/app/startup_window.h"
#include "authoring/app/tool_glyphs.h"
#include "authoring/app/wizard_steps.h"
#include "authoring/app/wizard_window.h"

using namespace ql::author;
using ql::author::test::PromptsScope;
using ql::author::test::ScriptedPrompts;

namespace {

// Help page numbers that should have text; any other number from 0 to 15 must give empty text, and
// internal links may only point at these.
const QList<int> kPages = {1, 2, 3, 4, 5, 8, 10, 11, 12, 13, 14};

// Returns capture group 1 of every case-insensitive match, in text order, so each pattern passed
// needs exactly one group; for <a href="04.htm#setup"> the href pattern yields "04.htm#setup".
QStringList captures(const QString& text, const QString& pattern)
{
    QStringList found;
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

} // namespace

// Each page number from 0 to 15 must have text exactly when it is in kPages. Every href must
// parse, and every link that is not external must land on a listed page. A named anchor must
// appear as name="..." in the target page's text, and every img src must map to a bitmap that
// loads.
TEST(HelpPages, EveryLinkAnchorAndPictureLeadsSomewhere)
{
    for (int page = 0; page <= 15; ++page) {
        SCOPED_TRACE(page);
        const QString text = helpPageLines(page).join(u'\n');
        EXPECT_EQ(text.isEmpty(), !kPages.contains(page));
        if (text.isEmpty())
            continue;
        EXPECT_FALSE(helpPageTitle(page).isEmpty());
        for (const QString& link : captures(text, QStringLiteral("<a\\s+href=\"([^\"]*)\""))) {
            const HelpLink parsed = parseHelpLink(link);
            // ASSERT rather than EXPECT, because the lines below read parsed.page and
            // parsed.anchor, which mean nothing for an invalid link.
            ASSERT_NE(parsed.kind, HelpLink::Invalid) << link.toStdString();
            if (parsed.kind == HelpLink::External)
                continue;
            // An anchor-only link such as "#Tables" has no page of its own and stays on the page
            // being checked.
            const int target = parsed.kind == HelpLink::Page ? parsed.page : page;
            EXPECT_TRUE(kPages.contains(target)) << link.toStdString();
            if (!parsed.anchor.isEmpty()) {
                const QString targetText = helpPageLines(target).join(u'\n');
                // The anchor is searched for literally, with double quotes, so "Tables" and
                // "tables" are different names here.
                EXPECT_TRUE(targetText.contains(QStringLiteral("name=\"") + parsed.anchor + u'"'))
                    << link.toStdString();
            }
        }
        for (const QString& image : captures(text, QStringLiteral("<img\\s+src=\"([^\"]*)\"")))
            EXPECT_FALSE(namedBitmap(bitmapResourceName(image)).isNull()) << image.toStdString();
    }
    // The anchors other pages rely on.
    const QPair<int, QStringList> anchors[] = {
        {4, {"location", "inter", "compile", "setup"}},
        {8, {"pref"}},
        {11, {"new", "open", "save", "compile", "setup", "help"}},
        {12, {"Multimedia", "Popup", "Tables"}},
    };
    // Anchors that links elsewhere point at, checked by name even if no link on the scanned pages
    // uses them right now.
    for (const auto& [page, names] : anchors) {
        for (const QString& name : names)
            EXPECT_TRUE(helpPageLines(page).join(u'\n').contains("name=\"" + name + "\""))
                << page << " " << name.toStdString();
    }
    // bitmapResourceName cuts at the first dot and upper-cases the rest, so "a.b.c" gives "A", not
    // "A.B".
    EXPECT_EQ(bitmapResourceName(QStringLiteral("wizard.bmp")), QStringLiteral("WIZARD"));
    EXPECT_EQ(bitmapResourceName(QStringLiteral("a.b.c")), QStringLiteral("A"));
}

TEST(HelpLinks, KindsOfLinks)
{
    // An anchor-only link keeps the name after "#" without the sign.
    EXPECT_EQ(parseHelpLink("#Tables").kind, HelpLink::Anchor);
    EXPECT_EQ(parseHelpLink("#Tables").anchor, QStringLiteral("Tables"));
    // A leading space makes an address invalid, while a trailing space is trimmed and the link
    // stays external.
    EXPECT_EQ(parseHelpLink(" http://example.org").kind, HelpLink::Invalid);
    HelpLink link = parseHelpLink("http://example.org ");
    EXPECT_EQ(link.kind, HelpLink::External);
    EXPECT_EQ(link.address, QStringLiteral("http://example.org"));
    EXPECT_EQ(parseHelpLink("mailto:a@b").kind, HelpLink::External);
    // Page links have the form NN.htm with an optional #anchor; the number part is read as an
    // integer.
    link = parseHelpLink("04.htm#setup");
    EXPECT_EQ(link.kind, HelpLink::Page);
    EXPECT_EQ(link.page, 4);
    EXPECT_EQ(link.anchor, QStringLiteral("setup"));
    EXPECT_EQ(parseHelpLink("12.htm").anchor, QString());
    link = parseHelpLink("x4.htm");
    EXPECT_EQ(link.kind, HelpLink::Invalid);
    // The error names the part before ".htm" that failed to read as an integer.
    EXPECT_EQ(link.error, QStringLiteral("'x4' is not a valid integer value"));
    // A bare number without ".htm" is not a page link.
    EXPECT_EQ(parseHelpLink("4").kind, HelpLink::Invalid);
}

// Entries are listed newest first: the current page alone, then earlier pages as "page#position",
// where position is where that page was left. For example, start(1), follow(2,0) and follow(4,96)
// give {"4","2#96","1#0"}.
TEST(HelpHistoryRules, BackRestoresPositionsAndTheListStaysShort)
{
    HelpHistory history;
    history.start(1);
    history.follow(2, 0);
    history.follow(4, 96);
    EXPECT_EQ(history.entries(), QStringList({"4", "2#96", "1#0"}));
    auto step = history.back();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->page, 2);
    EXPECT_EQ(step->position, 96);
    EXPECT_EQ(history.entries(), QStringList({"2", "1#0"}));
    step = history.back();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->page, 1);
    EXPECT_EQ(step->position, 0);
    // With only the current page left, back returns nothing and the list keeps that single entry.
    EXPECT_FALSE(history.back()); // a beep
    EXPECT_EQ(history.entries(), QStringList({"1"}));

    // Eleven follows after {"1"} would make twelve entries over pages 2, 3 and 4; the list must
    // stop at kMaxEntries.
    for (int i = 0; i < 11; ++i)
        history.follow(2 + i % 3, i);
    EXPECT_EQ(history.entries().size(), HelpHistory::kMaxEntries);
}

namespace {

// Prompts are answered by script for the fixture's lifetime; scope is declared after prompts, so
// it is built after it and destroyed before it.
class HelpWindowTest : public ::testing::Test {
protected:
    ScriptedPrompts prompts;
    PromptsScope scope{prompts};
};

} // namespace

TEST_F(HelpWindowTest, LinksBackAndPositions)
{
    HelpWindow window;
    window.resize(500, 200); // small, so the pages scroll
    window.show();
    window.showFirstPage(1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Contents"));
    EXPECT_TRUE(window.indexPane->toPlainText().contains(QStringLiteral("Making a publication")));
    window.followLink("02.htm");
    QApplication::processEvents();
    // The position is read back rather than assumed to be 40, since the viewer may clamp it; that
    // value is what history must store.
    window.viewer->setPosition(40);
    const int left = window.viewer->position();
    window.followLink("04.htm#setup");
    EXPECT_EQ(window.shownPage(), 4);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Making a publication"));
    EXPECT_GT(window.viewer->position(), 0); // at the anchor
    EXPECT_EQ(window.history().entries(),
              QStringList({"4", "2#" + QString::number(left), "1#0"}));

    window.backButton->click();
    EXPECT_EQ(window.shownPage(), 2);
    EXPECT_EQ(window.viewer->position(), left);
    window.backButton->click();
    EXPECT_EQ(window.shownPage(), 1);
    window.backButton->click(); // beeps
    EXPECT_EQ(window.shownPage(), 1);
    EXPECT_EQ(window.history().entries(), QStringList({"1"}));

    window.followLink("12.htm");
    const QStringList before = window.history().entries();
    // An anchor on the page already shown scrolls the view but adds no history entry.
    window.followLink("#Tables");
    EXPECT_EQ(window.history().entries(), before);
    EXPECT_GT(window.viewer->position(), 0);

    // "ab.htm" fails to parse, so an error prompt appears and page 12 stays shown.
    window.followLink("ab.htm");
    ASSERT_NE(prompts.last(), nullptr);
    EXPECT_EQ(prompts.last()->kind, MsgKind::Error);
    EXPECT_EQ(window.shownPage(), 12);

    // Rejecting the print dialog cancels printing; the click only has to return.
    prompts.onDialog = [](QDialog*) { return int(QDialog::Rejected); };
    window.printButton->click(); // the print dialog, cancelled
}

TEST_F(HelpWindowTest, ShowHelpRunsModallyOverTheFrame)
{
    int shown = 0;
    // showHelp runs the help window through the scripted dialog hook, so its state is checked
    // inside the callback while it is still open.
    prompts.onDialog = [&](QDialog* dialog) {
        auto* help = qobject_cast<HelpWindow*>(dialog);
        EXPECT_NE(help, nullptr);
        if (help) {
            shown = help->shownPage();
            EXPECT_EQ(help->history().entries(), QStringList({"2"}));
            // With 41 passed to showHelp, the expected frame starts at x 42 and y 40, with width
            // 760 - 41 = 719 and height 520.
            EXPECT_EQ(help->geometry(), QRect(42, 40, 760 - 41, 520));
        }
        return int(QDialog::Accepted);
    };
    showHelp(nullptr, 2, 41);
    EXPECT_EQ(shown, 2);
}

// ---- the wizard ----

namespace {

// Records each host call. startPublication sets both open and pagesShown, so homePageChosen turns
// true only after a start; a test can clear open to act as if the project window closed.
class FakeHost : public WizardHost {
public:
    bool answerHome = true;
    bool open = false;
    bool pagesShown = false;
    int starts = 0;
    QPoint startedAt;
    QList<QPair<ProjectTab, bool>> tabs;
    int compiles = 0;
    int setups = 0;

    bool chooseHomePage() override { return answerHome; }
    void startPublication(QPoint at) override
    {
        ++starts;
        startedAt = at;
        open = true;
        pagesShown = true;
    }
    bool projectWindowOpen() const override { return open; }
    bool homePageChosen() const override { return open && pagesShown; }
    void showProjectTab(ProjectTab tab, bool markers) override { tabs.append({tab, markers}); }
    void compile() override { ++compiles; }
    void makeSetupDisks() override { ++setups; }
};

class WizardTest : public ::testing::Test {
protected:
    // wizardStep() is shared state returned by reference, so it is reset before and after each
    // test to keep one test's step out of the next.
    void SetUp() override { wizardStep() = 1; }
    void TearDown() override { wizardStep() = 1; }
    ScriptedPrompts prompts;
    PromptsScope scope{prompts};
    FakeHost host;
};

} // namespace

TEST_F(WizardTest, StepRules)
{
    // next(false) refuses while no home page is chosen, and back refuses on step 1.
    EXPECT_FALSE(WizardSteps::next(false)); // no home page yet
    EXPECT_EQ(wizardStep(), 1);
    EXPECT_FALSE(WizardSteps::back());
    // Steps climb one at a time to 8, and next refuses past step 8.
    for (int i = 2; i <= 8; ++i) {
        EXPECT_TRUE(WizardSteps::next(true));
        EXPECT_EQ(wizardStep(), i);
    }
    EXPECT_FALSE(WizardSteps::next(true));
    EXPECT_EQ(wizardStep(), 8);
    // The expected tab for each step, indexed by step - 1; only step 2 shows the exclude markers,
    // and only step 8 disables Next.
    const ProjectTab tabs[] = {ProjectTab::Files, ProjectTab::Files, ProjectTab::Interface,
                               ProjectTab::Search, ProjectTab::Setup, ProjectTab::Setup,
                               ProjectTab::Setup, ProjectTab::Setup};
    for (int step = 1; step <= 8; ++step) {
        EXPECT_EQ(WizardSteps::tab(step), tabs[step - 1]) << step;
        EXPECT_EQ(WizardSteps::showsExcludeMarkers(step), step == 2);
        EXPECT_EQ(WizardSteps::nextEnabled(step), step != 8);
    }
    EXPECT_EQ(WizardSteps::command("new"), WizardSteps::Command::NewPublication);
    EXPECT_EQ(WizardSteps::command("compile"), WizardSteps::Command::Compile);
    EXPECT_EQ(WizardSteps::command("setup"), WizardSteps::Command::SetupDisks);
    EXPECT_EQ(WizardSteps::command("error"), WizardSteps::Command::WrongWindow);
    EXPECT_EQ(WizardSteps::command("New"), WizardSteps::Command::None);
    // For a 1000 by 700 area with 41 as the second argument, the wizard is expected at (179, 150).
    EXPECT_EQ(WizardWindow::initialPosition(QSize(1000, 700), 41), QPoint(179, 150));
}

TEST_F(WizardTest, WalksThroughTheStepsBesideTheProjectWindow)
{
    // The wizard is created with new and never deleted by this test; the last part expects it to
    // delete itself once the project window closes.
    auto* wizard = new WizardWindow(host);
    wizard->move(20, 30);
    EXPECT_FALSE(wizard->nextButton->isEnabled());
    EXPECT_FALSE(wizard->backButton->isEnabled());
    EXPECT_TRUE(wizard->page->toPlainText().contains(QStringLiteral("Step 1 of 8: Select Home Page")));

    // Next forced before a home page: nothing changes.
    wizard->nextStep();
    EXPECT_EQ(wizardStep(), 1);

    // The "new" link: the project window opens beside the wizard, step 2.
    EXPECT_TRUE(wizard->commandLink("new"));
    EXPECT_EQ(host.starts, 1);
    // The wizard sits at (20, 30), and the project window starts at (320, 30): 300 pixels to its
    // right, on the same row.
    EXPECT_EQ(host.startedAt, QPoint(320, 30));
    EXPECT_EQ(wizardStep(), 2);
    EXPECT_TRUE(wizard->nextButton->isEnabled());
    EXPECT_TRUE(wizard->backButton->isEnabled());
    ASSERT_FALSE(host.tabs.isEmpty());
    EXPECT_EQ(host.tabs.last(), qMakePair(ProjectTab::Files, true));
    EXPECT_TRUE(wizard->page->toPlainText().contains(QStringLiteral("Step 2 of 8")));

    // The "error" link shows text 171 and keeps the step.
    EXPECT_TRUE(wizard->commandLink("error"));
    // prompts.texts() lists every message shown so far, so this single entry also shows that the
    // "new" link produced none.
    EXPECT_EQ(prompts.texts(), QStringList({"Click the button on the right window!"}));
    EXPECT_EQ(wizardStep(), 2);

    wizard->nextButton->click();
    // One click reaches step 3: the Interface tab with no markers. The next five clicks reach step
    // 8, where Next disables.
    EXPECT_EQ(host.tabs.last(), qMakePair(ProjectTab::Interface, false));
    for (int i = 0; i < 5; ++i)
        wizard->nextButton->click();
    EXPECT_EQ(wizardStep(), 8);
    EXPECT_FALSE(wizard->nextButton->isEnabled());
    EXPECT_TRUE(wizard->commandLink("setup"));
    EXPECT_EQ(host.setups, 1);
    wizard->backButton->click();
    EXPECT_EQ(wizardStep(), 7);
    EXPECT_TRUE(wizard->nextButton->isEnabled());
    wizard->backButton->click();
    EXPECT_TRUE(wizard->commandLink("compile"));
    EXPECT_EQ(host.compiles, 1);
    // A page link is not a wizard command, so commandLink returns false.
    EXPECT_FALSE(wizard->commandLink("04.htm"));

    // "new" again reuses the project window through the host.
    wizardStep() = 1;
    // The step is set directly, and showStep redraws the page and buttons for it; on step 1 Back
    // is disabled.
    wizard->showStep();
    EXPECT_FALSE(wizard->backButton->isEnabled());
    wizard->commandLink("new");
    EXPECT_EQ(host.starts, 2);
    EXPECT_EQ(wizardStep(), 2);

    // The project window closes on step 3: the wizard follows within 500 ms.
    wizard->nextButton->click();
    // The QPointer turns null when the wizard is deleted, which lets the test see that it closed
    // itself.
    QPointer<WizardWindow> alive(wizard);
    host.open = false;
    // A 700 ms wait covers the 500 ms named above; afterwards the wizard must be gone and the step
    // back at 1.
    QTest::qWait(700);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(wizardStep(), 1);
}

TEST_F(WizardTest, StaysOpenOnStepOneWithoutAProjectWindow)
{
    auto* wizard = new WizardWindow(host);
    QPointer<WizardWindow> alive(wizard);
    // With no project window ever opened and the wizard still on step 1, it must survive the same
    // wait.
    QTest::qWait(700);
    EXPECT_FALSE(alive.isNull());
    // chooseHomePage answers false, so startPublication is not called and the step stays 1.
    host.answerHome = false;
    wizard->commandLink("new"); // the dialog was cancelled
    EXPECT_EQ(host.starts, 0);
    EXPECT_EQ(wizardStep(), 1);
    // Deleted by hand because, on step 1, nothing closes it.
    delete wizard;
}

// ---- the start-up window ----

TEST(StartupWindowTest, ThreeWaysInAndEscape)
{
    QMdiArea area;
    int help = 0, wizard = 0, open = 0;
    // Each call builds a fresh start-up window wired to the three counters and adds it to the area
    // with WA_DeleteOnClose. It returns a QPointer, so the checks can see when the window is
    // deleted.
    const auto make = [&] {
        auto* window = new StartupWindow(QStringLiteral("2.3"));
        window->showHelpContents = [&] { ++help; };
        window->newWithWizard = [&] { ++wizard; };
        window->openPublication = [&] { ++open; };
        QMdiSubWindow* sub = area.addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return QPointer<StartupWindow>(window);
    };
    QPointer<StartupWindow> window = make();
    EXPECT_EQ(window->versionPanel->text(), QStringLiteral("2.3"));
    EXPECT_TRUE(window->windowTitle().isEmpty());
    // The three buttons are stacked 63 pixels apart: 17, 80, 143.
    EXPECT_EQ(window->helpButton->y(), 17);
    EXPECT_EQ(window->wizardButton->y(), 80);
    EXPECT_EQ(window->openButton->y(), 143);
    window->helpButton->click();
    EXPECT_EQ(help, 1);
    EXPECT_FALSE(window.isNull()); // help leaves it open
    window->wizardButton->click();
    // Wizard and Open close the window and run their callbacks; the deletion is deferred, so
    // events are processed before checking the pointer.
    QApplication::processEvents();
    EXPECT_EQ(wizard, 1);
    EXPECT_TRUE(window.isNull());

    window = make();
    window->openButton->click();
    QApplication::processEvents();
    EXPECT_EQ(open, 1);
    EXPECT_TRUE(window.isNull());

    window = make();
    // A released Escape key closes and deletes the window just like the two buttons.
    QKeyEvent escape(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
}
