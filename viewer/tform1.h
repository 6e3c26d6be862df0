// TForm1: the viewer's main window.
//
// It finds the publication to open (command line, the single ".htz" beside the program, or the
// open dialog), opens it one second after start, applies its options and texts to the window and
// serves every document and image the rendering component asks for from the archive. The logic
// lives in qlviewer_core; this class wires it to widgets. Dialogs and message boxes go through
// replaceable hooks so tests can answer them.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

#include "fonts.h"
#include "member_index.h"
#include "publication_loader.h"
#include "viewer_config.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

namespace ql {
class FrameView;
}

namespace ql::viewer {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // args: command-line arguments without the program name. exeFolder: the folder the single
    // publication is looked for in (the program's folder). fonts: where shipped fonts go.
    TForm1(const QStringList& args, const QString& exeFolder, FontInstaller fonts = FontInstaller(),
           QWidget* parent = nullptr);
    ~TForm1() override;

    // --- Hooks (tests replace them) ---
    // Runs the open dialog in initialFolder; returns the chosen file or "" when cancelled.
    std::function<QString(const QString& initialFolder)> chooseFile;
    // Shows a message box of the given kind with an OK button.
    std::function<void(int icon, const QString& text)> showMessage;
    // Ends the application (cancelling the very first open dialog).
    std::function<void()> terminate;

    // --- Operations ---
    void openbtnClick();          // the deferred open
    void Openfile();              // File, Open
    // Opens the publication named by the dialog file name. Returns false when it failed (the
    // error was shown; with nothing open yet the open dialog follows).
    bool OpenPublication();
    void setDialogFileName(const QString& name) { dialogFileName_ = name; }
    QString dialogFileName() const { return dialogFileName_; }
    QString dialogInitialFolder() const { return dialogFolder_; }

    // Document and image supply for the rendering component.
    std::optional<QByteArray> viewerStreamRequest(const QString& name);
    std::optional<QByteArray> viewerImageRequest(const QString& name);

    // The interface text `id` in the current language.
    QString obs(int id) const;

    // After the home page of the first publication has loaded, grab the window into `path` and
    // quit (used for screenshots without a desktop).
    void setScreenshotOnLoad(const QString& path) { screenshotPath_ = path; }

    // --- State for tests and other windows ---
    FrameView* viewer() const { return vi_; }
    const MemberIndex& members() const { return index_; }
    const LoadedPublication& publication() const { return pub_; }
    const ViewerOptions& options() const { return pub_.options; }
    QString language() const { return language_; }
    bool loaded() const { return loaded_; }
    int openCount() const { return openCount_; }
    QString tempFolder() const { return tempDir_.path(); }
    QTimer* openTimer() const { return abretimer_; }

    // Expands a member into the temporary folder (sounds, videos); the file is removed when the
    // window closes. Returns the path, or "" on failure.
    QString expandToTemp(const std::string& memberName);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeVi();
    void buildMenus();
    void buildToolbar();
    void buildAbout();
    void applyPublication();
    void cargastrings();
    void ajustabotones();
    void ajustaVisibles(bool visible);
    void ajustavGA();
    void configura();
    void cargacolores();
    void ProcessingHandler(bool busy);
    void HomeButtonClick();
    void BackClick();
    void fuenteSIze(const QString& componentName);
    void showAbout();
    void centreAbout();
    void hotSpotTargetClick(const QString& target, const QString& url, bool& handled);
    void hotSpotCovered(const QString& target, const QString& url);
    void setStatus(const QString& text);
    void takeScreenshot();

    // Publication state.
    MemberIndex index_;
    FontInstaller fonts_;
    LoadedPublication pub_;
    QString language_ = QStringLiteral("EN");
    bool loaded_ = false;
    int openCount_ = 0;
    QString dialogFileName_;
    QString dialogFolder_;
    QTemporaryDir tempDir_;
    QStringList deleteOnClose_;
    MemoryStream imageStream_;
    bool waitCursor_ = false;
    QString screenshotPath_;
    bool screenshotArmed_ = false;

    // Widgets.
    FrameView* vi_ = nullptr;
    QWidget* Panel1 = nullptr;  // status bar
    QLabel* statusText_ = nullptr;
    QWidget* Panel2 = nullptr;  // toolbar
    QWidget* Panel3 = nullptr;  // client area
    QFrame* aboutbox = nullptr;
    QLabel* aboutTitle_ = nullptr;
    QToolButton *homebutton = nullptr, *backbutton = nullptr, *findbtn = nullptr, *FindAllBtn = nullptr,
                *printbtn = nullptr, *FontMBtn = nullptr, *FontPbtn = nullptr;
    QMenu *File1 = nullptr, *Edit1 = nullptr, *Navigate1 = nullptr, *Options1 = nullptr, *Help1 = nullptr,
          *FontSize1 = nullptr;
    QAction *Open1 = nullptr, *Print1 = nullptr, *Exit1 = nullptr, *Find1 = nullptr, *Findall1 = nullptr,
            *CopyItem = nullptr, *N2 = nullptr, *SelectAllItem = nullptr, *GoHome1 = nullptr, *GoBack1 = nullptr,
            *ShowImages = nullptr, *FontP1 = nullptr, *FontM1 = nullptr, *Helpindex1 = nullptr, *About1 = nullptr;
    QTimer* abretimer_ = nullptr;
    QTimer* statusTimer_ = nullptr;
};

} // namespace ql::viewer
