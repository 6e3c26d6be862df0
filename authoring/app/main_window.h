// MainWindow: the authoring tool's multiple-document frame. Owns the menu, the vertical tool bar,
// the three file dialogs' state and the settings file; runs the commands that create, open, save
// and compile a publication. It never edits a publication itself: it drives the single project
// window (ProjectWindow).
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QIcon;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace ql::author {

class ProjectWindow;

// The tool's window icon (painted, like the tool bar glyphs).
QIcon appIcon();

// The main window's numbered texts, with the wording used when the table lacks the number.
QString mainText(int id);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // settingsPath: the "ql20.ini" to read now and write when the window closes.
    explicit MainWindow(const QString& settingsPath, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- commands (menu items and tool buttons) ----
    void newProject();
    // fromStartup: the command comes from the start-up window's button, which is allowed although
    // that window is itself a child window.
    void newWithWizard(bool fromStartup = false);
    void openProject(bool fromStartup = false);
    // Opens the project file at nativePath as File, Open does after its dialog.
    void openProjectFile(const QString& nativePath);
    // A project file named on the command line (the desktop opens ".pub" files so): the start-up
    // step opens it instead of showing the start-up window.
    void setProjectToOpen(const QString& nativePath) { projectToOpen_ = nativePath; }
    void saveProject();
    void saveProjectAs();
    void saveButtonClicked();
    void compileProject();
    void makeSetupDisk();
    void editPreferences();
    void exitProgram();
    void showHelpIndex();
    void showAbout();

    // ---- operations other windows call ----
    ProjectWindow* createProjectWindow();
    void resetProjectWindow();
    // Asks for a home page; true when an existing ".htm"/".html" file was chosen. The choice stays
    // in chosenOpenFile().
    bool chooseHomePage(const QString& title);
    // Starts a project from the home page chosen by chooseHomePage (scan, home page, "Untitled").
    void startFromChosenHomePage();
    void explainOneProjectAtATime();
    void closeChildren();
    void tileChildren();
    void updateFileMenu();
    // The one-second start-up step: start-up window, menus enabled, tool bar when no start-up
    // window exists.
    void onStartupTimer();
    // The start-up window closed: the tool bar becomes visible.
    void startupWindowClosed();

    // Drive-form path of the file chosen in the shared open dialog (home page or project).
    QString chosenOpenFile() const { return openFile_; }
    // Drive-form path of the last compile target (the setup-disk builder reads it).
    QString archiveFileName() const { return archiveFile_; }
    // Native folder the archive dialog starts in.
    QString archiveDialogDir() const { return archiveDir_; }
    QString settingsPath() const { return settingsPath_; }
    // Adds a child window to the frame; it is deleted when it closes.
    QMdiSubWindow* addChild(QWidget* widget);
    // True while a compile runs (other commands that would disturb it are refused).
    bool compiling() const;

    // ---- windows built elsewhere, created through these when set ----
    std::function<QWidget*(MainWindow&)> startupWindowFactory;
    std::function<QWidget*(MainWindow&)> wizardFactory;
    std::function<QWidget*(MainWindow&)> setupDiskFactory;
    std::function<void(MainWindow&)> helpIndex;
    // Ends the program (File, Exit); tests replace it.
    std::function<void()> exitHandler;

    QMdiArea* mdiArea = nullptr;
    QToolBar* toolBar = nullptr;
    QToolButton* newWizardButton = nullptr;
    QToolButton* newButton = nullptr;
    QToolButton* openButton = nullptr;
    QToolButton* saveButton = nullptr;
    QToolButton* compileButton = nullptr;
    QToolButton* setupButton = nullptr;
    QToolButton* readmeButton = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* newAction = nullptr;
    QAction* newWizardAction = nullptr;
    QAction* openAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* compileAction = nullptr;
    QAction* setupDiskAction = nullptr;
    QAction* preferencesAction = nullptr;
    QAction* exitAction = nullptr;
    QAction* helpIndexAction = nullptr;
    QAction* aboutAction = nullptr;
    QTimer* startupTimer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTexts();
    void buildMenu();
    void buildToolBar();
    bool hasChildren() const;
    bool writeSettings();

    QString settingsPath_;
    QString openDir_;    // native folder of the shared open dialog
    QString projectToOpen_;
    QString openFile_;   // drive form
    QString saveDir_;    // native folder of the project save dialog
    QString archiveDir_; // native folder of the archive dialog
    QString archiveFile_;
    QPointer<QWidget> startupWindow_;
};

} // namespace ql::author
