// ViewerWindow: the viewer's main window.
//
// It finds the publication to open (command line, the single ".htz" beside the program, or the
// open dialog), opens it one second after start, applies its options and texts to the window and
// serves every document and image the rendering component asks for from the archive. The logic
// lives in qlviewer_core; this class wires it to widgets. Dialogs and message boxes go through
// replaceable hooks so tests can answer them.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

#include "viewer/fonts.h"
#include "viewer/links.h"
#include "viewer/media/viewer_media.h"
#include "viewer/member_index.h"
#include "viewer/navigation_history.h"
#include "viewer/program_links.h"
#include "viewer/publication_loader.h"
#include "viewer/viewer_config.h"
#include "viewer/search/search_window.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPrinter;
class QPrintPreviewDialog;
class QToolButton;
class QUrl;

namespace ql {
class FrameView;
class HtmlView;
}

namespace ql::viewer {

class AnimatedImage;
class FindDialog;
class ZoomWindow;

class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    // args: command-line arguments without the program name. exeFolder: the folder the single
    // publication is looked for in (the program's folder). fonts: where shipped fonts go.
    ViewerWindow(const QStringList& args, const QString& exeFolder, FontInstaller fonts = FontInstaller(),
           QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // --- Hooks (tests replace them) ---
    // Runs the open dialog in initialFolder; returns the chosen file or "" when cancelled.
    std::function<QString(const QString& initialFolder)> chooseFile;
    // Shows a message box of the given kind with an OK button.
    std::function<void(int icon, const QString& text)> showMessage;
    // Ends the application (cancelling the very first open dialog).
    std::function<void()> terminate;
    // Runs the print dialog and prints the chosen pages of `view` (pages 1 to 9999 when no range
    // was chosen). Used by Print and by the search window's Print.
    std::function<void(HtmlView& view)> printView;
    // Runs Qt's print dialog on `printer` (pages 1 to 9999, page range allowed); true when the
    // reader confirmed it. Used by the default printView.
    std::function<bool(QPrinter& printer)> runPrintDialog;
    // Shows the print preview dialog (modal).
    std::function<void(QPrintPreviewDialog& dialog)> showPrintPreview;
    // A question with OK and Cancel of the given kind; true for OK.
    std::function<bool(int icon, const QString& text)> confirm;
    // Asks whether a program link may start its program ("Run" / "Cancel"); true for Run.
    std::function<bool(const ProgramCall& call)> askToRun;
    // Starts a program without a shell and without waiting; false when it could not start.
    std::function<bool(const ProgramCall& call)> startProgram;
    // Opens an address or a document through the desktop.
    std::function<bool(const QUrl& url)> openUrl;
    // Shows the zoom window (modal).
    std::function<void(ZoomWindow& window)> showZoom;
    // A sound or video link: extension (upper case), path and the whole link; true when taken.
    std::function<bool(const QString& extension, const QString& path, const QString& url)> playMedia;
    // The warning beep (font size at its limits, Back with nothing to go back to).
    std::function<void()> beep;

    // --- Operations ---
    void openDeferred();          // the deferred open
    void openWithDialog();              // File, Open
    // Opens the publication named by the dialog file name. Returns false when it failed (the
    // error was shown; with nothing open yet the open dialog follows).
    bool openPublication();
    void setDialogFileName(const QString& name) { dialogFileName_ = name; }
    QString dialogFileName() const { return dialogFileName_; }
    QString dialogInitialFolder() const { return dialogFolder_; }

    // Document and image supply for the rendering component.
    std::optional<QByteArray> viewerStreamRequest(const QString& name);
    std::optional<QByteArray> viewerImageRequest(const QString& name);

    // Find in all pages: opens a new search window over the open publication (the Find all
    // button, Edit > Find in all pages and the "findall" link).
    void openSearchWindow();
    search::SearchWindow* searchWindow() const { return searchWindow_; }

    // --- Links ---
    // A link was clicked in frame `target`: classifies it and does what it says. Returns
    // whether it was handled; when not, the navigation was recorded and the component follows
    // the link. Windows and questions a link opens are shown after this returns.
    bool followLink(const QString& target, const QString& url);
    // Back button: one step back in the viewer's history (a beep when there is none).
    void back();
    // Go Back menu and the "back" command: one step back in the component's own history.
    void goBackInView();
    void goHome();
    // The popup note for a ".POP" link clicked with the mouse at `globalPos`.
    void showPopupNote(const QString& url, QPoint globalPos);
    void hidePopupNote();
    QFrame* popupNote() const { return popup_; }
    // The zoom window for a picture link (`suffix` "100": natural size, else fitted).
    void openZoom(const QString& url, const QString& suffix);
    const NavigationHistory& history() const { return history_; }
    const ProgramPermissions& programPermissions() const { return programs_; }

    // --- Commands ---
    void printActiveFrame();  // File, Print; the Print button; the "print" command
    void printPreview();      // File, Print preview
    void copySelection();     // Edit, Copy
    void selectAll();         // Edit, Select All
    void showFind();          // Edit, Find; the Find button; the "find" command
    void findNext();          // the find dialog's Find Next
    FindDialog* findDialog() const { return findDialog_; }
    // One size larger or smaller: sender is "FontMBtn" or "FontM1" for smaller, anything else
    // for larger. Sizes stay within 7..30 (a beep otherwise); the pages are reloaded either way.
    void changeFontSize(const QString& sender);
    void showHelpIndex();     // Help, Help index
    void showAbout();

    // The interface text `id` in the current language.
    QString uiText(int id) const;

    // After the home page of the first publication has loaded, grab the window into `path` and
    // quit (used for screenshots without a desktop). fitSize > 0 scales the picture to fit a
    // square of that many pixels (thumbnails).
    void setScreenshotOnLoad(const QString& path, int fitSize = 0) {
        screenshotPath_ = path;
        screenshotFit_ = fitSize;
    }

    // Sounds and videos: background-sound tags, and the links the link handling routes here
    // (openMediaLink with the link's extension, path and whole URL).
    ViewerMedia& media() { return *media_; }
    // A local link to a sound (".WAV", ".MID") or a video (".AVI"): played, and true. The path is
    // the link up to its first blank (or "?"), the extension taken from the path's last ".".
    bool openMediaLink(const QString& url);
    // The toolbar's animated logo (a mouse release on it shows the about panel).
    AnimatedImage* logo() const { return logo_; }
    // Screenshot options: show the page at `path` (relative to the home page's folder, "#anchor"
    // allowed) instead of the home page; size the page area to `size` pixels; save only the page
    // area.
    void setScreenshotPage(const QString& path) { screenshotPage_ = path; }
    void setScreenshotSize(const QSize& size) { screenshotSize_ = size; }
    void setScreenshotPageOnly(bool on) { screenshotPageOnly_ = on; }

    // --- State for tests and other windows ---
    FrameView* viewer() const { return view_; }
    const MemberIndex& members() const { return index_; }
    const LoadedPublication& publication() const { return pub_; }
    const ViewerOptions& options() const { return pub_.options; }
    QString language() const { return language_; }
    bool loaded() const { return loaded_; }
    int openCount() const { return openCount_; }
    QString tempFolder() const { return tempDir_.path(); }
    QTimer* openTimer() const { return openTimer_; }

    // Expands a member into the temporary folder (sounds, videos); the file is removed when the
    // window closes. Returns the path, or "" on failure.
    QString expandToTemp(const std::string& memberName);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void makeView();
    void buildMenus();
    void buildToolbar();
    void buildAbout();
    void buildPopupNote();
    void applyPublication();
    void applyTexts();
    void layoutButtons();
    void setCommandsVisible(bool visible);
    void fixVgaSize();
    void configureCommands();
    void applyColors();
    void processingChanged(bool busy);
    void centreAbout();
    void runCommand(CommandWord word);
    void runProgramLink(const LinkAction& link);
    void openDocument(const LinkAction& link);
    void recordNavigation(const QString& target, const QString& url);
    QString publicationFolder() const;
    void updateCopyEnabled();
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
    int screenshotFit_ = 0;
    bool screenshotArmed_ = false;
    std::unique_ptr<ViewerMedia> media_;
    AnimatedImage* logo_ = nullptr;
    // Find in all pages: the open publication's search core (made on first use, its kept pages
    // released with the publication), what outlives a search window, and the window if open.
    std::shared_ptr<search::PageSearch> search_;
    std::shared_ptr<search::SearchState> searchState_ = std::make_shared<search::SearchState>();
    QPointer<search::SearchWindow> searchWindow_;
    NavigationHistory history_;
    ProgramPermissions programs_;
    bool firstSearch_ = false;
    bool popupJustShown_ = false;
    QString screenshotPage_;
    QSize screenshotSize_;
    bool screenshotPageOnly_ = false;

    // Widgets.
    FrameView* view_ = nullptr;
    QWidget* statusBar_ = nullptr;  // status bar
    QLabel* statusText_ = nullptr;
    QWidget* toolbar_ = nullptr;  // toolbar
    QWidget* clientArea_ = nullptr;  // client area
    QFrame* aboutBox_ = nullptr;
    QFrame* popup_ = nullptr;
    QLabel* popupText_ = nullptr;
    FindDialog* findDialog_ = nullptr;
    QLabel* aboutTitle_ = nullptr;
    QToolButton *homeButton_ = nullptr, *backButton_ = nullptr, *findButton_ = nullptr, *findAllButton_ = nullptr,
                *printButton_ = nullptr, *smallerFontButton_ = nullptr, *largerFontButton_ = nullptr;
    QMenu *fileMenu_ = nullptr, *editMenu_ = nullptr, *navigateMenu_ = nullptr, *optionsMenu_ = nullptr, *helpMenu_ = nullptr,
          *fontSizeMenu_ = nullptr;
    QAction *openAction_ = nullptr, *printAction_ = nullptr, *exitAction_ = nullptr, *findAction_ = nullptr, *findAllAction_ = nullptr,
            *copyAction_ = nullptr, *copySeparator_ = nullptr, *selectAllAction_ = nullptr, *goHomeAction_ = nullptr, *goBackAction_ = nullptr,
            *showImagesAction_ = nullptr, *largerFontAction_ = nullptr, *smallerFontAction_ = nullptr, *helpIndexAction_ = nullptr, *aboutAction_ = nullptr,
            *printPreviewAction_ = nullptr;
    QTimer* openTimer_ = nullptr;
    QTimer* statusTimer_ = nullptr;
};

} // namespace ql::viewer
