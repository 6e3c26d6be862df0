// TMainForm: the authoring tool's multiple-document frame. Owns the menu, the vertical tool bar,
// the three file dialogs' state and the settings file; runs the commands that create, open, save
// and compile a publication. It never edits a publication itself: it drives the single project
// window (Tpublication).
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

class Tpublication;

// The tool's window icon (painted, like the tool bar glyphs).
QIcon appIcon();

// The main window's numbered texts, with the wording used when the table lacks the number.
QString mainText(int id);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // settingsPath: the "ql20.ini" to read now and write when the window closes.
    explicit TMainForm(const QString& settingsPath, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- commands (menu items and tool buttons) ----
    void New1Click();
    // fromStartup: the command comes from the start-up window's button, which is allowed although
    // that window is itself a child window.
    void NewWizard1Click(bool fromStartup = false);
    void Open1Click(bool fromStartup = false);
    void Save1Click();
    void Saveas1Click();
    void saveBtnClick();
    void Compile1Click();
    void setupbtnClick();
    void Preferences1Click();
    void Exit1Click();
    void helpin1Click();
    void About1Click();

    // ---- operations other windows call ----
    Tpublication* crearPublicationForm();
    void inicializarPublication();
    // Asks for a home page; true when an existing ".htm"/".html" file was chosen. The choice stays
    // in chosenOpenFile().
    bool seleccionaHTM(const QString& title);
    // Starts a project from the home page chosen by seleccionaHTM (scan, home page, "Untitled").
    void nuevaPub();
    void mensajecerrar();
    void closePub();
    void tile1Click();
    void File1Click();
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
    std::function<QWidget*(TMainForm&)> startupWindowFactory;
    std::function<QWidget*(TMainForm&)> wizardFactory;
    std::function<QWidget*(TMainForm&)> setupDiskFactory;
    std::function<void(TMainForm&)> helpIndex;
    // Ends the program (File, Exit); tests replace it.
    std::function<void()> exitHandler;

    QMdiArea* mdi = nullptr;
    QToolBar* butbar = nullptr;
    QToolButton* npwbtn = nullptr;
    QToolButton* npbtn = nullptr;
    QToolButton* opbtn = nullptr;
    QToolButton* saveBtn = nullptr;
    QToolButton* compBtn = nullptr;
    QToolButton* setupbtn = nullptr;
    QToolButton* readmbtn = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* New1 = nullptr;
    QAction* NewWizard1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Saveas1 = nullptr;
    QAction* Compile1 = nullptr;
    QAction* SetupDisk1 = nullptr;
    QAction* Preferences1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* helpin1 = nullptr;
    QAction* About1 = nullptr;
    QTimer* startupTimer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cargaTexto();
    void buildMenu();
    void buildToolBar();
    bool hasChildren() const;
    bool writeSettings();

    QString settingsPath_;
    QString openDir_;    // native folder of the shared open dialog
    QString openFile_;   // drive form
    QString saveDir_;    // native folder of the project save dialog
    QString archiveDir_; // native folder of the archive dialog
    QString archiveFile_;
    QPointer<QWidget> startupWindow_;
};

} // namespace ql::author
