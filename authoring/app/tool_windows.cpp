/*
 * Fills the main window's factory hooks with lambdas that each build a tool window, wrap it in an
 * MDI sub-window through addChild, set its frame flags, size and position, and show it. The wizard
 * is given a MainWindowWizardHost adapter that turns its requests into main-window and
 * project-window calls. The adapter reads the project window from authorState on every call
 * because that window can be created and destroyed at any time. Help and wizard placement use the
 * tool bar's width only while the bar is visible.
 */
#include "authoring/app/tool_windows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QToolBar>

#include "authoring/app/author_state.h"
#include "authoring/app/help_window.h"
#include "authoring/app/main_window.h"
#include "authoring/app/project_window.h"
#include "authoring/app/setup_disk_window.h"
#include "authoring/app/startup_window.h"
#include "authoring/app/wizard_window.h"
#include "platform/files.h"
#include "strings/authoring_texts.h"

namespace ql::author {

namespace {

int visibleToolBarWidth(const MainWindow& main)
{
    // A missing or hidden tool bar counts as width 0.
    return main.toolBar && !main.toolBar->isHidden() ? main.toolBar->width() : 0;
}

// The wizard's view of the main window and its project window. Owned by the wizard.
class MainWindowWizardHost : public QObject, public WizardHost {
public:
    explicit MainWindowWizardHost(MainWindow& main) : main_(main) {}

    bool chooseHomePage() override { return main_.chooseHomePage(ql::authoringText(63)); }
    void startPublication(QPoint at) override
    {
        // An open project window is reset rather than a second one created.
        if (authorState().projectWindow)
            main_.resetProjectWindow();
        else
            main_.createProjectWindow();
        ProjectWindow* project = authorState().projectWindow;
        // The reset or creation may still leave no project window; then nothing is moved or
        // started.
        if (!project)
            return;
        if (auto* frame = qobject_cast<QMdiSubWindow*>(project->parentWidget()))
            frame->move(at);
        main_.startFromChosenHomePage();
    }
    bool projectWindowOpen() const override { return authorState().projectWindow != nullptr; }
    bool homePageChosen() const override
    {
        const ProjectWindow* project = authorState().projectWindow;
        // A home page counts as chosen only when a project window exists and shows its pages.
        return project && project->pagesVisible();
    }
    void showProjectTab(ProjectTab tab, bool excludeMarkers) override
    {
        ProjectWindow* project = authorState().projectWindow;
        if (!project)
            return;
        project->showExcludeMarkers(excludeMarkers);
        // int(tab) works as a tab index because the ProjectTab values are 0..3 in tab order.
        project->tabs->setCurrentIndex(int(tab));
    }
    void compile() override { main_.compileProject(); }
    void makeSetupDisks() override { main_.makeSetupDisk(); }

private:
    MainWindow& main_;
};

} // namespace

void connectToolWindows(MainWindow& main)
{
    main.startupWindowFactory = [](MainWindow& frame) -> QWidget* {
        auto* startup = new StartupWindow(authorState().versionText);
        // frame is captured by reference and used only when a button is clicked.
        startup->showHelpContents = [&frame] {
            showHelp(&frame, 2, visibleToolBarWidth(frame));
        };
        startup->newWithWizard = [&frame] { frame.newWithWizard(true); };
        startup->openPublication = [&frame] { frame.openProject(true); };
        QMdiSubWindow* sub = frame.addChild(startup);
        // Dialog with CustomizeWindowHint and no title or close hint gives a frame without a title
        // bar, so it closes only through its buttons or Escape.
        sub->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
        sub->adjustSize();
        const QRect area = frame.mdiArea->viewport()->rect();
        // The window is centred in the viewport, and qMax clamps it to 0. Example: a 300-wide
        // viewport and a 416-wide frame give (300 - 416) / 2 = -58, which becomes 0, so the frame
        // stays at the left edge.
        sub->move(qMax(0, (area.width() - sub->width()) / 2),
                  qMax(0, (area.height() - sub->height()) / 2));
        sub->show();
        startup->setFocus();
        return startup;
    };
    main.wizardFactory = [](MainWindow& frame) -> QWidget* {
        auto* host = new MainWindowWizardHost(frame);
        auto* wizard = new WizardWindow(*host);
        // The host must exist first because the wizard keeps a reference to it. Reparenting it to
        // the wizard then deletes the host together with the wizard.
        host->setParent(wizard);
        QMdiSubWindow* sub = frame.addChild(wizard);
        sub->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        sub->adjustSize();
        // Fixing the frame to its size hint keeps the wizard from being resized.
        sub->setFixedSize(sub->sizeHint());
        sub->move(WizardWindow::initialPosition(frame.mdiArea->viewport()->size(),
                                                visibleToolBarWidth(frame)));
        sub->show();
        return wizard;
    };
    main.setupDiskFactory = [](MainWindow& frame) -> QWidget* {
        // The window gets the path of the archive compiled last and the program folder, which is
        // converted from std::string.
        auto* window = new SetupDiskWindow(frame.archiveFileName(),
                                           QString::fromStdString(ql::platform::programFolder()));
        frame.addChild(window)->show();
        return window;
    };
    main.helpIndex = [](MainWindow& frame) { showHelp(&frame, 1, visibleToolBarWidth(frame)); };
}

} // namespace ql::author
