/*
 * The viewer's main window. The constructor builds the toolbar, client area, status bar, menus,
 * about box and popup note, and fills every dialog and action hook. It also starts a one-second
 * timer that opens the startup file or the open dialog. openPublication loads an archive aside and
 * swaps it in only on success, then applies options, colours and texts and loads the home page.
 * The FrameView then pulls pages and images through the request methods. Its link clicks pass
 * through followLink. processingChanged enables commands while idle and fires an armed screenshot.
 */
#include "viewer/viewer_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "render/colors.h"
#include "viewer/discovery.h"
#include "viewer/media/animated_image.h"
#include "render/frameview.h"
#include "render/htmlsupport.h"
#include "render/htmlview.h"
#include "viewer/find_dialog.h"
#include "viewer/media/viewer_media.h"
#include "viewer/names.h"
#include "viewer/reader_rules.h"
#include "viewer/url_label.h"
#include "viewer/zoom_window.h"
#include "strings/viewer_texts.h"

namespace ql::viewer {

namespace {

// The buttons start 4 pixels below the top and are 38 high, which leaves 4 pixels below them in
// the 46-pixel bar.
constexpr int kToolbarHeight = 46;
constexpr int kButtonTop = 4;
constexpr int kButtonHeight = 38;

// Copies the stream's whole buffer into a new QByteArray, so the result stays valid after the
// stream is cleared or refilled.
QByteArray bytesOf(const MemoryStream& m)
{
    return QByteArray(reinterpret_cast<const char*>(m.bytes().data()), static_cast<qsizetype>(m.bytes().size()));
}

// A toolbar or menu icon: the desktop theme's, else the one drawn for the viewer.
QIcon viewerIcon(const char* themeName, const char* file)
{
    return QIcon::fromTheme(QLatin1String(themeName), QIcon(QStringLiteral(":/viewer/icons/") + QLatin1String(file)));
}

// Text safe to show in a message: control characters become visible escapes.
QString visible(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        // Each code below 0x20, and DEL, becomes a two-digit hex escape: a tab (9) shows as \x09
        // and a line feed (10) as \x0a.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else out += c;
    }
    return out;
}

// "Print preview" has no numbered text; these are its captions in the three languages.
QString printPreviewText(const QString& language)
{
    // Any language other than SP and DU, EN included, gets the English caption.
    if (language == QLatin1String("SP")) return QStringLiteral("&Vista preliminar...");
    if (language == QLatin1String("DU")) return QStringLiteral("Afdruk&voorbeeld...");
    return QStringLiteral("Print pre&view...");
}

} // namespace

ViewerWindow::ViewerWindow(const QStringList& args, const QString& exeFolder, FontInstaller fonts, QWidget* parent)
    : QMainWindow(parent), fonts_(std::move(fonts))
{
    setObjectName(QStringLiteral("viewerWindow"));
    // waitCursor_ records that this window holds one override cursor, so each place that restores
    // it does so only once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;

    // A read-only open dialog limited to .htz files; an empty result means the user cancelled.
    chooseFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("Quillon Publications (*.htz)"),
                                            nullptr, QFileDialog::ReadOnly);
    };
    showMessage = [this](int icon, const QString& text) {
        QMessageBox box(static_cast<QMessageBox::Icon>(icon), windowTitle(), text, QMessageBox::Ok, this);
        box.exec();
    };
    // Closes the window, which runs closeEvent's cleanup, and then ends the event loop.
    terminate = [this] {
        close();
        QCoreApplication::quit();
    };
    runPrintDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        // The dialog's page-range fields accept pages 1 to 9999.
        dialog.setMinMax(1, 9999);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        return dialog.exec() == QDialog::Accepted;
    };
    printView = [this](HtmlView& view) {
        QPrinter printer;
        // From and to start at 0. printPageRange receives whether the chosen range is anything but
        // a page range, plus the from and to pages, and returns the pages the view prints.
        printer.setFromTo(0, 0);
        if (!runPrintDialog(printer)) return;
        const PageRange range = printPageRange(printer.printRange() != QPrinter::PageRange, printer.fromPage(), printer.toPage());
        view.print(&printer, range.from, range.to);
    };
    showPrintPreview = [](QPrintPreviewDialog& dialog) { dialog.exec(); };
    // Returns true only for OK; dismissing the box counts as Cancel.
    confirm = [this](int icon, const QString& text) {
        QMessageBox box(static_cast<QMessageBox::Icon>(icon), windowTitle(), text, QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setTextFormat(Qt::PlainText);
        return box.exec() == QMessageBox::Ok;
    };
    askToRun = [this](const ProgramCall& call) {
        QStringList shown;
        // Empty arguments, and arguments holding a space, are wrapped in double quotes, and
        // control characters are escaped. This way the box shows where each argument starts and
        // ends; an empty argument appears as "".
        for (const QString& a : call.arguments) shown << (a.contains(u' ') || a.isEmpty() ? u'"' + visible(a) + u'"' : visible(a));
        QMessageBox box(QMessageBox::Question, windowTitle(),
                        QStringLiteral("This page wants to start a program.\n\nProgram: %1\nArguments: %2\n\nRun it?")
                            .arg(visible(call.program), shown.isEmpty() ? QStringLiteral("(none)") : shown.join(u' ')),
                        QMessageBox::NoButton, this);
        box.setTextFormat(Qt::PlainText);
        QPushButton* run = box.addButton(QStringLiteral("Run"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Cancel is the last button added, so it becomes the default and pressing Enter refuses to
        // run the program.
        box.setDefaultButton(qobject_cast<QPushButton*>(box.buttons().constLast()));
        box.exec();
        // Any way of closing the box other than the Run button counts as a refusal.
        return box.clickedButton() == run;
    };
    startProgram = [this](const ProgramCall& call) {
        // The program starts detached, with the publication's folder as its working directory; the
        // folder is empty when no archive is open.
        return QProcess::startDetached(call.program, call.arguments, publicationFolder());
    };
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    showZoom = [](ZoomWindow& window) { window.exec(); };
    // Media links are handled by the media component that makeView creates.
    playMedia = [this](const QString& extension, const QString& path, const QString& url) {
        return media_->openMediaLink(extension, path, url);
    };
    beep = [] { QApplication::beep(); };

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("client"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    // buildToolbar parents the toolbar to centralWidget(), so it must run after setCentralWidget.
    buildToolbar();
    clientArea_ = new QWidget(central);
    clientArea_->setObjectName(QStringLiteral("clientArea"));
    auto* p3 = new QVBoxLayout(clientArea_);
    p3->setContentsMargins(0, 0, 0, 0);
    statusBar_ = new QFrame(central);
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    static_cast<QFrame*>(statusBar_)->setFrameShape(QFrame::StyledPanel);
    auto* p1 = new QHBoxLayout(statusBar_);
    p1->setContentsMargins(4, 1, 4, 1);
    statusText_ = new QLabel(statusBar_);
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setObjectName(QStringLiteral("statusText"));
    p1->addWidget(statusText_);
    // The three parts go top to bottom. The client area has stretch 1, so it takes all spare
    // height.
    layout->addWidget(toolbar_);
    layout->addWidget(clientArea_, 1);
    layout->addWidget(statusBar_);

    // The view must exist before buildMenus, which reads the view's image setting for the Show
    // images check mark.
    makeView();
    p3->addWidget(view_);
    buildMenus();
    buildAbout();
    buildPopupNote();

    setWindowTitle(QStringLiteral("QLViewer 2.23"));
    move(0, 0);

    openTimer_ = new QTimer(this);
    openTimer_->setObjectName(QStringLiteral("openTimer"));
    openTimer_->setSingleShot(true);
    openTimer_->setInterval(1000);
    // The timeout drops the startup wait cursor, if this window still holds it, before any dialog
    // can appear.
    connect(openTimer_, &QTimer::timeout, this, [this] {
        openTimer_->stop();
        if (waitCursor_) {
            QApplication::restoreOverrideCursor();
            waitCursor_ = false;
        }
        openDeferred();
    });
    // While this 5-second timer runs, mouse moves leave a link's hover text in the status bar
    // instead of replacing it with the page title.
    statusTimer_ = new QTimer(this);
    statusTimer_->setSingleShot(true);
    statusTimer_->setInterval(5000);

    // Every top-level menu and the toolbar stay hidden until a publication says otherwise.
    setCommandsVisible(false);
    // With nothing loaded, this leaves only Open enabled, plus Back if history allows it. Because
    // waitCursor_ is set, it also releases the wait cursor taken at the top of the constructor.
    processingChanged(false);

    // decideStartup picks the dialog's starting folder and the file name from the arguments and
    // the program folder. The timer acts on them one second after construction.
    const StartupChoice choice = decideStartup(args, exeFolder);
    dialogFolder_ = choice.initialFolder;
    dialogFileName_ = choice.fileName;
    openTimer_->start();
}

ViewerWindow::~ViewerWindow()
{
    // The application-wide filter installed in buildPopupNote must be removed, or events would
    // keep reaching this destroyed window.
    QApplication::instance()->removeEventFilter(this);
    // Restores the override cursor only if this window still holds one.
    if (waitCursor_) QApplication::restoreOverrideCursor();
}

void ViewerWindow::makeView()
{
    view_ = new FrameView(clientArea_);
    view_->setObjectName(QStringLiteral("viewer"));
    view_->setViewImages(true);
    view_->setHistoryMaxCount(20);
    view_->setDefFontSize(12);
    view_->setDefFontName(QStringLiteral("Times New Roman"));
    view_->setNoSelect(false);
    // The view asks this window for every page and image by name; both requests resolve the name
    // through the member index.
    view_->onStreamRequest = [this](const QString& name) { return viewerStreamRequest(name); };
    view_->onImageRequest = [this](const QString& name) { return viewerImageRequest(name); };
    view_->onHotSpotTargetClick = [this](const QString& t, const QString& u, bool& h) { hotSpotTargetClick(t, u, h); };
    view_->onHotSpotTargetCovered = [this](const QString& t, const QString& u) { hotSpotCovered(t, u); };
    view_->onProcessing = [this](bool busy) { processingChanged(busy); };
    view_->onMouseMove = [this](QWidget*, Qt::KeyboardModifiers, QPoint) {
        // Once a publication is loaded, a mouse move shows the page title unless a hover text is
        // still within its 5 seconds.
        if (!statusTimer_->isActive() && loaded_) setStatus(view_->documentTitle());
    };
    view_->onMouseUp = [this](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
        // The copy command's enabled state follows the selection after every mouse-up.
        if (!popupJustShown_) hidePopupNote();
        updateCopyEnabled();
    };
    view_->onFrameSetLoaded = [this](const QString&, const QString&) { history_.setNestedFrameSet(); };
    view_->onTextLookup = [this](int id) { return uiText(id); };
    view_->onSoundRequest = [this](const QString& tagText) { media_->playSound(tagText); };

    // The media component reaches members, temporary files, warnings, texts and the busy cursor
    // only through these callbacks.
    MediaHost host;
    host.findMember = [this](const QString& requested) { return index_.memberForName(requested); };
    host.expandToTemp = [this](const std::string& member) { return expandToTemp(member); };
    host.warn = [this](const QString& text) { showMessage(QMessageBox::Warning, text); };
    host.text = [this](int id) { return uiText(id); };
    // This pushes and pops an override cursor of its own, separate from waitCursor_, so busy(true)
    // and busy(false) must come in pairs.
    host.busy = [](bool busy) {
        if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    };
    media_ = std::make_unique<ViewerMedia>(std::move(host), this);
}

void ViewerWindow::buildToolbar()
{
    toolbar_ = new QWidget(centralWidget());
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setFixedHeight(kToolbarHeight);
    // Each button starts at x 0 with width 45; layoutButtons places them afterwards.
    auto make = [this](QToolButton*& b, const char* name) {
        b = new QToolButton(toolbar_);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setGeometry(0, kButtonTop, 45, kButtonHeight);
    };
    make(homeButton_, "homeButton");
    make(backButton_, "backButton");
    make(findButton_, "findButton");
    make(findAllButton_, "findAllButton");
    make(printButton_, "printButton");
    make(smallerFontButton_, "smallerFontButton");
    make(largerFontButton_, "largerFontButton");
    const struct {
        QToolButton* button;
        const char* theme;
        const char* file;
    } icons[] = {{homeButton_, "go-home", "home.svg"},           {backButton_, "go-previous", "back.svg"},
                 {findButton_, "edit-find", "find.svg"},         {findAllButton_, "system-search", "find-all.svg"},
                 {printButton_, "document-print", "print.svg"},  {smallerFontButton_, "format-font-size-less", "font-smaller.svg"},
                 {largerFontButton_, "format-font-size-more", "font-larger.svg"}};
    for (const auto& i : icons) {
        i.button->setIcon(viewerIcon(i.theme, i.file));
        i.button->setIconSize(QSize(20, 20));
        i.button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    homeButton_->move(2, kButtonTop);
    connect(homeButton_, &QToolButton::clicked, this, &ViewerWindow::goHome);
    connect(backButton_, &QToolButton::clicked, this, &ViewerWindow::back);
    connect(findButton_, &QToolButton::clicked, this, &ViewerWindow::showFind);
    connect(printButton_, &QToolButton::clicked, this, &ViewerWindow::printActiveFrame);
    // changeFontSize receives a component name, and fontStepFor maps that name to a size step, so
    // these strings choose the direction.
    connect(smallerFontButton_, &QToolButton::clicked, this, [this] { changeFontSize(QStringLiteral("FontMBtn")); });
    connect(largerFontButton_, &QToolButton::clicked, this, [this] { changeFontSize(QStringLiteral("FontPbtn")); });
    connect(findAllButton_, &QToolButton::clicked, this, &ViewerWindow::openSearchWindow);
    layoutButtons();

    // The animated logo at the toolbar's right edge.
    logo_ = makeToolbarLogo(toolbar_);
    logo_->setCursor(Qt::PointingHandCursor);
    logo_->onMouseUp = [this] { showAbout(); };
    // The filter puts the logo back at the toolbar's right edge each time the toolbar is resized.
    toolbar_->installEventFilter(this);
}


void ViewerWindow::buildMenus()
{
    // Actions and menus are created with empty text; applyTexts fills every caption once a
    // publication's language is known.
    auto action = [this](QMenu* menu, QAction*& a, const char* name) {
        a = menu->addAction(QString());
        a->setObjectName(QLatin1String(name));
        return a;
    };
    auto menu = [this](QMenu*& m, const char* name) {
        m = menuBar()->addMenu(QString());
        m->setObjectName(QLatin1String(name));
    };
    menu(fileMenu_, "fileMenu");
    action(fileMenu_, openAction_, "openAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openAction_->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    action(fileMenu_, printAction_, "printAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    printAction_->setIcon(viewerIcon("document-print", "print.svg"));
    action(fileMenu_, printPreviewAction_, "printPreviewAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    printPreviewAction_->setIcon(viewerIcon("document-print-preview", "print-preview.svg"));
    fileMenu_->addSeparator();
    action(fileMenu_, exitAction_, "exitAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    exitAction_->setIcon(QIcon::fromTheme(QStringLiteral("application-exit")));
    connect(openAction_, &QAction::triggered, this, &ViewerWindow::openWithDialog);
    connect(printAction_, &QAction::triggered, this, &ViewerWindow::printActiveFrame);
    connect(printPreviewAction_, &QAction::triggered, this, &ViewerWindow::printPreview);
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);

    menu(editMenu_, "editMenu");
    action(editMenu_, findAction_, "findAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    findAction_->setIcon(viewerIcon("edit-find", "find.svg"));
    action(editMenu_, findAllAction_, "findAllAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    findAllAction_->setIcon(viewerIcon("system-search", "find-all.svg"));
    connect(findAction_, &QAction::triggered, this, &ViewerWindow::showFind);
    connect(findAllAction_, &QAction::triggered, this, &ViewerWindow::openSearchWindow);
    action(editMenu_, copyAction_, "copyAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    copyAction_->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    // The separator is kept so it can be hidden together with Copy and Select all when a
    // publication turns copying off.
    copySeparator_ = editMenu_->addSeparator();
    copySeparator_->setObjectName(QStringLiteral("copySeparator"));
    action(editMenu_, selectAllAction_, "selectAllAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    selectAllAction_->setIcon(QIcon::fromTheme(QStringLiteral("edit-select-all")));
    // Copy is enabled or disabled from the current selection each time the Edit menu opens.
    connect(editMenu_, &QMenu::aboutToShow, this, &ViewerWindow::updateCopyEnabled);
    connect(copyAction_, &QAction::triggered, this, &ViewerWindow::copySelection);
    connect(selectAllAction_, &QAction::triggered, this, &ViewerWindow::selectAll);

    menu(navigateMenu_, "navigateMenu");
    action(navigateMenu_, goHomeAction_, "goHomeAction")->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    goHomeAction_->setIcon(viewerIcon("go-home", "home.svg"));
    action(navigateMenu_, goBackAction_, "goBackAction")->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    goBackAction_->setIcon(viewerIcon("go-previous", "back.svg"));
    connect(goHomeAction_, &QAction::triggered, this, &ViewerWindow::goHome);
    // The menu's Go back uses the view's own history. The toolbar's Back goes through back(),
    // which can also reload a page at a target.
    connect(goBackAction_, &QAction::triggered, this, &ViewerWindow::goBackInView);

    menu(optionsMenu_, "optionsMenu");
    action(optionsMenu_, showImagesAction_, "showImagesAction")->setCheckable(true);
    showImagesAction_->setChecked(view_->viewImages());
    // Toggling images reloads the page so it is laid out again with or without them.
    connect(showImagesAction_, &QAction::toggled, this, [this](bool on) {
        view_->setViewImages(on);
        view_->reload();
    });
    fontSizeMenu_ = optionsMenu_->addMenu(QString());
    fontSizeMenu_->setObjectName(QStringLiteral("fontSizeMenu"));
    // F4 enlarges the text and F3 reduces it.
    action(fontSizeMenu_, largerFontAction_, "largerFontAction")->setShortcut(QKeySequence(Qt::Key_F4));
    largerFontAction_->setIcon(viewerIcon("format-font-size-more", "font-larger.svg"));
    action(fontSizeMenu_, smallerFontAction_, "smallerFontAction")->setShortcut(QKeySequence(Qt::Key_F3));
    smallerFontAction_->setIcon(viewerIcon("format-font-size-less", "font-smaller.svg"));
    connect(largerFontAction_, &QAction::triggered, this, [this] { changeFontSize(QStringLiteral("FontP1")); });
    connect(smallerFontAction_, &QAction::triggered, this, [this] { changeFontSize(QStringLiteral("FontM1")); });

    menu(helpMenu_, "helpMenu");
    action(helpMenu_, helpIndexAction_, "helpIndexAction")->setShortcut(QKeySequence(Qt::Key_F1));
    helpIndexAction_->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
    action(helpMenu_, aboutAction_, "aboutAction");
    aboutAction_->setIcon(QIcon::fromTheme(QStringLiteral("help-about")));
    connect(aboutAction_, &QAction::triggered, this, &ViewerWindow::showAbout);
    connect(helpIndexAction_, &QAction::triggered, this, &ViewerWindow::showHelpIndex);
}

void ViewerWindow::buildPopupNote()
{
    // A yellow note with a single border; its label wraps words and grows in height.
    popup_ = new QFrame(this);
    popup_->setObjectName(QStringLiteral("popupNote"));
    popup_->setFrameShape(QFrame::Box);
    popup_->setLineWidth(1);
    popup_->setAutoFillBackground(true);
    QPalette pal = popup_->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 225));
    pal.setColor(QPalette::WindowText, Qt::black);
    popup_->setPalette(pal);
    popup_->setCursor(Qt::PointingHandCursor);
    popupText_ = new QLabel(popup_);
    popupText_->setObjectName(QStringLiteral("popupText"));
    popupText_->setTextFormat(Qt::PlainText);
    popupText_->setWordWrap(true);
    QFont f = popupText_->font();
    f.setBold(true);
    f.setPixelSize(11);
    popupText_->setFont(f);
    popupText_->setPalette(pal);
    // Filters on the note and its label let a mouse-up on either one hide the note.
    popup_->installEventFilter(this);
    popupText_->installEventFilter(this);
    popup_->hide();
    // Key releases anywhere hide the note, and the page's own copy and select-all keys give way
    // to the Edit menu's (which warns before a long copy).
    QApplication::instance()->installEventFilter(this);
}

void ViewerWindow::buildAbout()
{
    // The about box floats over the central widget. centreAbout positions it by hand; no layout
    // does.
    aboutBox_ = new QFrame(centralWidget());
    aboutBox_->setObjectName(QStringLiteral("aboutBox"));
    aboutBox_->setFrameShape(QFrame::Box);
    aboutBox_->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(aboutBox_);
    aboutTitle_ = new QLabel(aboutBox_);
    aboutTitle_->setObjectName(QStringLiteral("aboutTitle"));
    auto* version = new QLabel(QStringLiteral("Version 2.23 for W95/NT"), aboutBox_);
    version->setObjectName(QStringLiteral("version"));
    // Two address labels: a mail address and a web page, opened through the desktop.
    const struct {
        const char* name;
        const char* url;
        const char* caption;
    } links[] = {{"mailLink", "mailto:support@example.com", "support@example.com"},
                 {"webLink", "https://www.example.com/", "www.example.com"}};
    for (const auto& link : links) {
        auto* label = new UrlLabel(QLatin1String(link.caption), QLatin1String(link.url), aboutBox_);
        label->setObjectName(QLatin1String(link.name));
        label->open = [this](const QUrl& url) { openUrl(url); };
        l->addWidget(label);
    }
    auto* close = new QToolButton(aboutBox_);
    close->setObjectName(QStringLiteral("aboutClose"));
    // The box is built before any publication is open, so this caption stays in EN until
    // applyTexts sets it again.
    close->setText(uiText(47));
    connect(close, &QToolButton::clicked, aboutBox_, &QWidget::hide);
    // The title and version are inserted at the top, above the two links added in the loop.
    l->insertWidget(0, aboutTitle_);
    l->insertWidget(1, version);
    l->addWidget(close, 0, Qt::AlignHCenter);
    aboutBox_->setMinimumWidth(320);
    // Fixing the size now gives centreAbout real width() and height() values to centre with.
    aboutBox_->adjustSize();
    aboutBox_->hide();
}

QString ViewerWindow::uiText(int id) const
{
    // Texts follow language_, which stays EN until a publication sets its own language.
    return viewerText(id, language_);
}

// ---------------------------------------------------------------------------------------------
// Opening

void ViewerWindow::openDeferred()
{
    // When canOpenDirectly accepts the startup file name, it is opened at once; otherwise the user
    // picks a file.
    if (canOpenDirectly(dialogFileName_)) {
        openPublication();
        return;
    }
    openWithDialog();
}

void ViewerWindow::openWithDialog()
{
    const QString chosen = chooseFile(dialogFolder_);
    if (chosen.isEmpty()) {
        // Cancelling before any publication has been opened ends the program; a later cancel keeps
        // the publication already shown.
        if (openCount_ == 0) terminate();
        return;
    }
    dialogFileName_ = chosen;
    // The next dialog starts in the chosen file's folder.
    dialogFolder_ = QFileInfo(chosen).absolutePath();
    openPublication();
}

bool ViewerWindow::openPublication()
{
    // Sound from the previous publication stops before anything else happens.
    media_->closeSound();
    clientArea_->show();
    imageStream_.clear();
    // The new publication is read aside: if it cannot be read, the one shown goes on serving.
    LoadedPublication loadedPub;
    MemberIndex loadedIndex;
    try {
        // Loads into locals, so index_ and pub_ are untouched if loading throws.
        loadedPub = loadPublication(loadedIndex, QFileInfo(dialogFileName_).absoluteFilePath().toStdString(), fonts_);
    } catch (const std::exception& e) {
        if (waitCursor_) {
            QApplication::restoreOverrideCursor();
            waitCursor_ = false;
        }
        showMessage(QMessageBox::Critical, QString::fromStdString(e.what()));
        // Nothing to show: offer the open dialog instead of an empty window.
        if (openCount_ == 0) openWithDialog();
        return false;
    }
    // The search window, the kept pages and the answers about programs belong to the publication
    // that is closing.
    if (searchWindow_) searchWindow_->close();
    search_.reset();
    programs_.clear();
    // Index and publication are replaced only after a successful load, and always together.
    index_ = std::move(loadedIndex);
    pub_ = std::move(loadedPub);
    // Each message about shipped fonts is shown in its own box before the publication is applied.
    for (const QString& m : pub_.fontMessages) showMessage(QMessageBox::Information, m);
    applyPublication();
    // Arming here means the first idle report after this page loads takes the screenshot.
    if (!screenshotPath_.isEmpty()) screenshotArmed_ = true;
    // The home page is recorded as a history entry with an empty target, before the view starts
    // loading it.
    history_.record(QString(), fileNamePart(pub_.options.home));
    // A requested screenshot page is resolved relative to the home page's file name.
    if (!screenshotPage_.isEmpty())
        view_->loadFromFile(html::resolveName(fileNamePart(pub_.options.home), screenshotPage_));
    else
        view_->loadFromFile(fileNamePart(pub_.options.home));
    return true;
}

void ViewerWindow::applyPublication()
{
    const ViewerOptions& o = pub_.options;
    copyAction_->setVisible(o.copyButton);
    copySeparator_->setVisible(o.copyButton);
    selectAllAction_->setVisible(o.copyButton);
    // When copying is off, selecting text in the page is turned off as well.
    view_->setNoSelect(!o.copyButton);
    statusBar_->setVisible(o.statusBar);
    // A blind publication hides the toolbar and every top-level menu.
    setCommandsVisible(!o.blind);
    if (o.vgaSize) fixVgaSize();
    else {
        // Lifts the fixed 640x480 size that an earlier VGA-sized publication may have set.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (!o.title.isEmpty()) setWindowTitle(o.title);
    // language_ is set before applyTexts, which takes every caption and the Dutch button width
    // from it.
    language_ = QString::fromLatin1(languageWord(o.language));
    applyColors();
    loaded_ = true;
    applyTexts();
    // configureCommands increments openCount_. After that, a cancelled dialog or a failed open
    // keeps the window instead of ending the program.
    configureCommands();
}

void ViewerWindow::applyColors()
{
    const ViewerOptions& o = pub_.options;
    // Each stored colour is converted against the window's palette.
    view_->setDefFontColor(colorFromStored(o.fontColor, palette()));
    view_->setDefHotSpotColor(colorFromStored(o.linkColor, palette()));
    view_->setDefBackground(colorFromStored(o.backColor, palette()));
    view_->setDefFontSize(static_cast<int>(o.fontSize));
    // An empty font name keeps the view's current default font.
    if (!o.fontName.isEmpty()) view_->setDefFontName(o.fontName);
}

void ViewerWindow::applyTexts()
{
    // Buttons are laid out again first, because their width depends on the language.
    layoutButtons();
    fileMenu_->setTitle(uiText(8));
    openAction_->setText(uiText(9));
    printAction_->setText(uiText(10));
    printPreviewAction_->setText(printPreviewText(language_));
    exitAction_->setText(uiText(11));
    editMenu_->setTitle(uiText(12));
    findAction_->setText(uiText(13));
    findAllAction_->setText(uiText(14));
    copyAction_->setText(uiText(15));
    selectAllAction_->setText(uiText(16));
    navigateMenu_->setTitle(uiText(17));
    goHomeAction_->setText(uiText(18));
    goBackAction_->setText(uiText(19));
    optionsMenu_->setTitle(uiText(20));
    showImagesAction_->setText(uiText(21));
    fontSizeMenu_->setTitle(uiText(22));
    largerFontAction_->setText(uiText(23));
    smallerFontAction_->setText(uiText(24));
    helpMenu_->setTitle(uiText(27));
    helpIndexAction_->setText(uiText(28));
    aboutAction_->setText(uiText(29));
    if (auto* close = aboutBox_->findChild<QToolButton*>(QStringLiteral("aboutClose"))) close->setText(uiText(47));
    QToolButton* buttons[] = {homeButton_, backButton_, findButton_, findAllButton_, printButton_, smallerFontButton_, largerFontButton_};
    for (int i = 0; i < 7; ++i) {
        // Button i takes caption 30+i and tooltip 39+i; for example, the print button (index 4)
        // gets texts 34 and 43.
        buttons[i]->setText(uiText(30 + i));
        buttons[i]->setToolTip(uiText(39 + i));
    }
}

void ViewerWindow::layoutButtons()
{
    // Dutch captions need wider buttons: 60 pixels instead of 45.
    const int w = language_ == QLatin1String("DU") ? 60 : 45;
    QToolButton* five[] = {homeButton_, backButton_, findButton_, findAllButton_, printButton_};
    QToolButton* next[] = {backButton_, findButton_, findAllButton_, printButton_, smallerFontButton_};
    // Each of the first five buttons is sized, then the next button is placed right after it. With
    // width 45 and Home at x 2, Back lands at 47, Find at 92, Find all at 137, Print at 182 and
    // the smaller-font button at 227.
    for (int i = 0; i < 5; ++i) {
        five[i]->resize(w, kButtonHeight);
        next[i]->move(five[i]->x() + w, kButtonTop);
    }
    // layoutButtons never resizes the font buttons, so they keep width 45; with the English layout
    // the larger-font button sits at 272.
    largerFontButton_->move(smallerFontButton_->x() + smallerFontButton_->width(), kButtonTop);
}

void ViewerWindow::setCommandsVisible(bool visible)
{
    toolbar_->setVisible(visible);
    for (QMenu* m : {fileMenu_, editMenu_, helpMenu_, optionsMenu_, navigateMenu_}) m->menuAction()->setVisible(visible);
}

void ViewerWindow::fixVgaSize()
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Without a screen, a 1024x768 screen is assumed.
    const QRect screenRect = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
    // A screen 640 pixels wide or narrower is filled entirely instead of using the fixed size.
    if (screenRect.width() <= 640) {
        setGeometry(screenRect);
        showMaximized();
        return;
    }
    setWindowState(Qt::WindowNoState);
    setFixedSize(640, 480);
    // Centred on the screen: on 1024x768 the window goes to (192, 144).
    move((screenRect.width() - 640) / 2, (screenRect.height() - 480) / 2);
    // setWindowFlags hides a visible window, so it is shown again here.
    show();
}

void ViewerWindow::configureCommands()
{
    const ViewerOptions& o = pub_.options;
    const QString home = fileNamePart(o.home);
    const qsizetype dot = home.indexOf(u'.');
    // The help file name is the home page's name cut after its first dot, plus hlp: index.htm
    // gives index.hlp.
    const QString hlp = (dot < 0 ? home : home.left(dot + 1)) + QStringLiteral("hlp");
    // A relative name passed to QFileInfo::exists is checked against the current directory.
    helpIndexAction_->setVisible(hasHelpPage(index_) || QFileInfo::exists(hlp));
    openAction_->setVisible(o.openButton);
    printAction_->setVisible(o.printButton);
    printPreviewAction_->setVisible(o.printButton);
    printButton_->setVisible(o.printButton);
    // With Print hidden, the smaller-font button takes Print's place and the larger-font button
    // follows it.
    smallerFontButton_->move(o.printButton ? printButton_->x() + printButton_->width() : printButton_->x(), kButtonTop);
    largerFontButton_->move(smallerFontButton_->x() + smallerFontButton_->width(), kButtonTop);
    aboutTitle_->setText(o.title);
    ++openCount_;
    // The about box is centred again, since its title has just changed.
    centreAbout();
}

// ---------------------------------------------------------------------------------------------
// Supply

std::optional<QByteArray> ViewerWindow::viewerStreamRequest(const QString& name)
{
    // A page request puts up the wait cursor; processingChanged takes it down when the view
    // reports it is idle.
    if (!waitCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
    const std::string member = index_.memberForName(name);
    // A name with no member behind it yields no data.
    if (member.empty()) return std::nullopt;
    MemoryStream doc;
    index_.expand(member, doc); // errors reach the component, which shows them in place of the page
    return bytesOf(doc);
}

std::optional<QByteArray> ViewerWindow::viewerImageRequest(const QString& name)
{
    try {
        const std::string member = index_.memberForName(name);
        if (member.empty()) return std::nullopt;
        // The shared buffer is emptied first: the component gets exactly this member's bytes.
        imageStream_.clear();
        index_.expand(member, imageStream_);
        return bytesOf(imageStream_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString ViewerWindow::expandToTemp(const std::string& memberName)
{
    // Without a usable temporary folder, nothing is expanded and the result is empty.
    if (!tempDir_.isValid()) return QString();
    try {
        // The member is written into the window's temporary folder, and its path is kept so
        // closeEvent can delete it.
        const QString path = QString::fromStdString(index_.expandToFolder(memberName, tempDir_.path().toStdString()));
        deleteOnClose_ << path;
        return path;
    } catch (const std::exception&) {
        return QString();
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void ViewerWindow::processingChanged(bool busy)
{
    QWidget* buttons[] = {findButton_, findAllButton_, largerFontButton_, smallerFontButton_, printButton_};
    QAction* actions[] = {printAction_, printPreviewAction_, findAction_, findAllAction_, selectAllAction_};
    // Busy disables Back, the listed buttons and actions, and Open; Home and Copy keep their
    // state.
    if (busy) {
        backButton_->setEnabled(false);
        for (QWidget* b : buttons) b->setEnabled(false);
        for (QAction* a : actions) a->setEnabled(false);
        openAction_->setEnabled(false);
        return;
    }
    // Idle: Back follows history, the other commands follow whether a publication is loaded, and
    // Open is always enabled.
    backButton_->setEnabled(history_.canGoBack());
    for (QWidget* b : buttons) b->setEnabled(loaded_);
    for (QAction* a : actions) a->setEnabled(loaded_);
    homeButton_->setEnabled(loaded_);
    openAction_->setEnabled(true);
    if (loaded_) setStatus(view_->documentTitle());
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
    if (screenshotArmed_) {
        screenshotArmed_ = false;
        // Disarming first means the screenshot is taken once, 700 ms after the first idle report
        // that follows an armed open.
        QTimer::singleShot(700, this, &ViewerWindow::takeScreenshot);
    }
}

// ---------------------------------------------------------------------------------------------
// Navigation

void ViewerWindow::goHome()
{
    // Home is loaded with the publication folder in front of the file name, while openPublication
    // loads the bare file name.
    view_->loadFromFile(pub_.options.publicationDir + fileNamePart(pub_.options.home));
}

void ViewerWindow::back()
{
    // history_.back receives whether historyIndex is below historyCount - 1 (count 3 with index 1
    // gives true). It answers with one of three steps.
    const NavigationHistory::BackStep step = history_.back(view_->historyCount() - 1 > view_->historyIndex());
    switch (step.kind) {
    case NavigationHistory::BackStep::Nothing:
        beep();
        break;
    case NavigationHistory::BackStep::ComponentBack:
        view_->goBack();
        break;
    case NavigationHistory::BackStep::Load:
        view_->loadTargetFromFile(step.page, step.target);
        break;
    }
    // Back's enabled state is refreshed whichever step was taken.
    backButton_->setEnabled(history_.canGoBack());
}

void ViewerWindow::goBackInView()
{
    view_->goBack();
}

void ViewerWindow::recordNavigation(const QString& target, const QString& url)
{
    // Following a page link stops any playing sound before the history records the link.
    media_->closeSound();
    history_.record(target, url);
}

QString ViewerWindow::publicationFolder() const
{
    // The open archive's folder, or empty before any archive has been opened.
    return index_.archivePath().empty() ? QString() : QFileInfo(QString::fromStdString(index_.archivePath())).absolutePath();
}

bool ViewerWindow::followLink(const QString& target, const QString& url)
{
    hidePopupNote();
    // classifyLink receives the print and open switches and a test for executable files relative
    // to the publication folder.
    CommandSwitches switches;
    switches.printButton = pub_.options.printButton;
    switches.openButton = pub_.options.openButton;
    const QString folder = publicationFolder();
    const LinkAction link =
        classifyLink(target, url, switches, [&folder](const QString& path) { return isExecutableFile(path, folder); });
    // Every kind except Page is handled here and returns true, which sets the view's handled flag.
    // A plain page falls through, is recorded in history and returns false, leaving the click to
    // the view.
    switch (link.kind) {
    case LinkKind::WebAddress:
        openUrl(QUrl(url.trimmed()));
        return true;
    case LinkKind::OtherScheme:
        // A link in any other scheme only shows its address in the status bar.
        setStatus(url);
        return true;
    case LinkKind::Command:
        // Commands may close the window or open dialogs: run them once the click is over.
        QTimer::singleShot(0, this, [this, word = link.command] { runCommand(word); });
        return true;
    case LinkKind::ZoomPicture:
        // The zoom window runs modally, so it too waits until the click has been processed.
        QTimer::singleShot(0, this, [this, url, suffix = link.zoomSuffix] { openZoom(url, suffix); });
        return true;
    case LinkKind::Sound:
    case LinkKind::Video:
        playMedia(link.extension, link.path, url);
        return true;
    case LinkKind::HelpFile: {
        const QString file = resolveLinkedFile(link.path, folder);
        // A help file found beside the publication is handed to the desktop; one that is not found
        // is ignored.
        if (!file.isEmpty()) openUrl(QUrl::fromLocalFile(file));
        return true;
    }
    case LinkKind::Publication: {
        const QString file = resolveLinkedFile(link.path, folder);
        if (!file.isEmpty()) {
            // Deferred like commands. If the other publication fails to load, the current one
            // stays, because openPublication swaps only on success.
            QTimer::singleShot(0, this, [this, file] {
                dialogFileName_ = file;
                openPublication();
            });
        }
        return true;
    }
    case LinkKind::Program:
        // The link is captured by value, so it outlives this call.
        QTimer::singleShot(0, this, [this, link] { runProgramLink(link); });
        return true;
    case LinkKind::PopupNote:
        // The note appears at the mouse cursor's current screen position.
        showPopupNote(url, QCursor::pos());
        return true;
    case LinkKind::Document:
        openDocument(link);
        return true;
    case LinkKind::Page:
        break;
    }
    recordNavigation(target, url);
    return false;
}

void ViewerWindow::runCommand(CommandWord word)
{
    switch (word) {
    case CommandWord::None:
        break;
    case CommandWord::Close:
        terminate();
        break;
    case CommandWord::Print:
        printActiveFrame();
        break;
    case CommandWord::Open:
        openWithDialog();
        break;
    case CommandWord::FontLarger:
        // Both font commands pass component names to changeFontSize, whose fontStepFor turns each
        // name into a size step.
        changeFontSize(QStringLiteral("FontPBtn"));
        break;
    case CommandWord::FontSmaller:
        changeFontSize(QStringLiteral("FontMBtn"));
        break;
    case CommandWord::Find:
        showFind();
        break;
    case CommandWord::FindAll:
        openSearchWindow();
        break;
    case CommandWord::Back:
        // Back from a page command uses the view's own history, not back().
        goBackInView();
        break;
    case CommandWord::About:
        showAbout();
        break;
    }
}

void ViewerWindow::runProgramLink(const LinkAction& link)
{
    // A program that is not there does nothing visible.
    const std::optional<ProgramCall> call = resolveProgramLink(link.path, link.parameters, publicationFolder());
    if (!call) return;
    // Each program is asked about once per publication: the answer is remembered here, and
    // openPublication clears all answers.
    switch (programs_.answer(call->program)) {
    case ProgramPermissions::Answer::Refuse:
        return;
    case ProgramPermissions::Answer::NotAsked: {
        const bool run = askToRun(*call);
        programs_.remember(call->program, run);
        if (!run) return;
        break;
    }
    case ProgramPermissions::Answer::Run:
        break;
    }
    startProgram(*call);
}

void ViewerWindow::openDocument(const LinkAction& link)
{
    // A file beside the publication, else a member of the publication expanded for the desktop.
    // A desktop entry could start a program, so those are left alone.
    if (link.path.isEmpty() || link.extension == QLatin1String(".DESK")) return;
    // A file beside the publication is tried before a member of the archive.
    QString file = resolveLinkedFile(link.path, publicationFolder());
    if (file.isEmpty()) {
        const std::string member = index_.memberForName(link.path);
        if (!member.empty()) file = expandToTemp(member);
    }
    if (!file.isEmpty()) openUrl(QUrl::fromLocalFile(file));
}

void ViewerWindow::showPopupNote(const QString& url, QPoint globalPos)
{
    // The label's width comes from popupLabelWidth, and its height is whatever the wrapped text
    // needs at that width.
    const int width = popupLabelWidth(url);
    // The last four characters of the link text are dropped: a 20-character link shows its first
    // 16. When there are fewer than four characters, left() returns the whole string.
    popupText_->setText(url.left(url.size() - 4));
    const QSize label(width, popupText_->heightForWidth(width));
    // placePopupNote receives the click point, the window's top-left, the label size, the window
    // size and whether commands are shown. It returns the panel's position and size.
    const PopupPlacement place = placePopupNote(globalPos, frameGeometry().topLeft(), label, size(), !pub_.options.blind);
    // The label sits 3 pixels inside the bordered panel.
    popupText_->setGeometry(3, 3, label.width(), label.height());
    popup_->setGeometry(QRect(place.position, place.panelSize));
    popup_->show();
    popup_->raise();
    // The mouse-up of the click that showed the note must not hide it again.
    popupJustShown_ = true;
    QTimer::singleShot(0, this, [this] { popupJustShown_ = false; });
}

void ViewerWindow::hidePopupNote()
{
    if (popup_->isHidden()) return;
    popup_->hide();
}

void ViewerWindow::openZoom(const QString& url, const QString& suffix)
{
    // The wait cursor covers loading the picture and is removed before the window is shown
    // modally.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ZoomWindow window(uiText(101), [this](const QString& name) { return viewerImageRequest(name); }, this);
    const QSize screenSize = screen() ? screen()->size() : QSize(1024, 768);
    // showPicture receives the url's lookup key and a flag that is false only when the suffix is
    // exactly "100".
    window.showPicture(lookupKey(url), suffix != QLatin1String("100"), screenSize);
    QApplication::restoreOverrideCursor();
    showZoom(window);
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The logo keeps a 2-pixel gap from the toolbar's right edge and is centred vertically.
    if (watched == toolbar_ && event->type() == QEvent::Resize && logo_)
        logo_->move(toolbar_->width() - logo_->width() - 2, (toolbar_->height() - logo_->height()) / 2);
    // Claiming the override for copy and select-all keys pressed inside the view stops the page
    // widget from taking them. When copying is hidden, the page keeps its own keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) && widget && view_ &&
            view_->isAncestorOf(widget) && copyAction_->isVisible()) {
            updateCopyEnabled();
            return true; // not claimed by the page: the menu's shortcut runs
        }
    }
    // While the popup note is shown: any key released, or a mouse-up on the note, hides it.
    if (popup_ && !popup_->isHidden()) {
        if (event->type() == QEvent::KeyRelease) hidePopupNote();
        else if (event->type() == QEvent::MouseButtonRelease && (watched == popup_ || watched == popupText_) && !popupJustShown_)
            hidePopupNote();
    }
    // All other events continue to their targets.
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Commands

void ViewerWindow::printActiveFrame()
{
    HtmlView* active = view_->activeView();
    // Without an active frame there is nothing to print, so text 66 is shown.
    if (!active) {
        showMessage(QMessageBox::Information, uiText(66));
        return;
    }
    // The question is text 2, then the frame's title and a question mark; printing happens only on
    // OK.
    if (confirm(QMessageBox::Question, uiText(2) + active->documentTitle() + QStringLiteral("?"))) printView(*active);
    update();
}

void ViewerWindow::printPreview()
{
    HtmlView* active = view_->activeView();
    if (!active) {
        showMessage(QMessageBox::Information, uiText(66));
        return;
    }
    QPrintPreviewDialog dialog(this);
    dialog.setObjectName(QStringLiteral("printPreview"));
    dialog.setWindowTitle(active->documentTitle());
    // A guarded pointer: if the view is destroyed while the preview is open, paint requests print
    // nothing.
    QPointer<HtmlView> target = active;
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [target](QPrinter* printer) {
        // The preview asks for pages 1 to 9999, that is, all of them.
        if (target) target->print(printer, 1, 9999);
    });
    showPrintPreview(dialog);
}

void ViewerWindow::updateCopyEnabled()
{
    copyAction_->setEnabled(view_->selectionLength() > 0);
}

void ViewerWindow::copySelection()
{
    const int length = view_->selectionLength();
    if (length <= 0) return;
    // A long selection asks first; cancelling copies nothing.
    if (copyNeedsWarning(length) && !confirm(QMessageBox::Warning, uiText(4))) return;
    // The warning promises a shortened copy: the first 32000 characters go to the clipboard.
    view_->copyToClipboard(copyNeedsWarning(length) ? kCopyWarningLength - 1 : -1);
    update();
}

void ViewerWindow::selectAll()
{
    view_->selectAll();
    updateCopyEnabled();
}

void ViewerWindow::showFind()
{
    // After each opening of the dialog, the next failed search counts as the first one, which
    // selects a different failure text.
    firstSearch_ = true;
    // The dialog is created once and reused; its texts are refreshed on every call so they follow
    // the current language.
    if (!findDialog_) {
        findDialog_ = new FindDialog(this);
        findDialog_->onFindNext = [this] { findNext(); };
    }
    findDialog_->setTexts(uiText(32), uiText(77), uiText(78), uiText(48), uiText(59));
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
}

void ViewerWindow::findNext()
{
    if (!findDialog_) return;
    const bool found = view_->findNext(findDialog_->text(), findDialog_->matchCase());
    if (!found) showMessage(QMessageBox::Information, uiText(findFailureText(firstSearch_)));
    firstSearch_ = false;
    update();
}

void ViewerWindow::changeFontSize(const QString& sender)
{
    // steppedFontSize returns nothing when the step leaves its allowed range. The size is then
    // kept and a beep sounds, but the page is still reloaded.
    const std::optional<int> size = steppedFontSize(view_->defFontSize(), fontStepFor(sender));
    if (size) view_->setDefFontSize(*size);
    else beep();
    view_->reload();
}

void ViewerWindow::showHelpIndex()
{
    // A help file beside the home page's name, else the publication's own help page.
    const QString home = fileNamePart(pub_.options.home);
    const qsizetype dot = home.indexOf(u'.');
    const QString hlp = (dot < 0 ? home : home.left(dot + 1)) + QStringLiteral("hlp");
    // The help file is looked for first in the current directory, then beside the publication.
    for (const QString& folder : {QDir::currentPath(), publicationFolder()}) {
        const QString file = resolveLinkedFile(hlp, folder);
        if (!file.isEmpty()) {
            openUrl(QUrl::fromLocalFile(file));
            return;
        }
    }
    // Otherwise the first served member whose file-name part is exactly help.htm or help.html is
    // recorded and loaded. If there is none, nothing happens.
    for (const std::string& n : index_.servedNames()) {
        const std::string part = memberFileNamePart(n);
        if (part == "help.htm" || part == "help.html") {
            const QString page = QString::fromStdString(part);
            recordNavigation(QString(), page);
            view_->loadFromFile(page);
            return;
        }
    }
}

void ViewerWindow::showAbout()
{
    // The box is centred before it is shown, so it appears in place even after the window was
    // resized while it was hidden.
    centreAbout();
    aboutBox_->show();
    aboutBox_->raise();
}

void ViewerWindow::centreAbout()
{
    QWidget* c = centralWidget();
    // Centred in the central widget: an 800x600 area with a 320x200 box puts the box at (240,
    // 200).
    aboutBox_->move((c->width() - aboutBox_->width()) / 2, (c->height() - aboutBox_->height()) / 2);
}

void ViewerWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // aboutBox_ is still null until buildAbout has run, so earlier resizes skip the centring.
    if (aboutBox_) centreAbout();
}

void ViewerWindow::hotSpotTargetClick(const QString& target, const QString& url, bool& handled)
{
    handled = followLink(target, url);
}

bool ViewerWindow::openMediaLink(const QString& url)
{
    // Only the url is classified, with default switches; anything other than a sound or video
    // returns false.
    const LinkAction link = classifyLink(QString(), url, CommandSwitches());
    if (link.kind != LinkKind::Sound && link.kind != LinkKind::Video) return false;
    return media_->openMediaLink(link.extension, link.path, url);
}

void ViewerWindow::hotSpotCovered(const QString& /*target*/, const QString& url)
{
    if (!pub_.options.showUrl) return;
    setStatus(hoverStatusText(url));
    // Restarting the 5-second timer keeps this hover text from being replaced by the page title.
    statusTimer_->start();
}

void ViewerWindow::setStatus(const QString& text)
{
    statusText_->setText(text);
}

void ViewerWindow::takeScreenshot()
{
    // The window grows by the difference between the requested size and the view's size. A window
    // of 800x600 with a 780x500 view and a requested 1024x768 becomes 1044x868.
    if (screenshotSize_.isValid()) {
        resize(size() + screenshotSize_ - view_->size());
        QCoreApplication::processEvents();
    }
    if (screenshotPageOnly_) {
        // A picture of the page alone: the scroll bars are no part of it, and the page is laid
        // out over the whole width of the picture.
        for (HtmlView* v : view_->findChildren<HtmlView*>()) {
            v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        QCoreApplication::processEvents();
    }
    // A big page is made anew when the new size changes its styles: wait for it.
    for (HtmlView* v : view_->findChildren<HtmlView*>())
        v->finishPage();
    QCoreApplication::processEvents();
    // Page-only grabs just the view; otherwise the whole window, menus and status bar included, is
    // grabbed.
    QPixmap shot = screenshotPageOnly_ ? view_->grab() : grab();
    // The picture is scaled to fit a square of screenshotFit_ pixels, keeping its aspect:
    // 1600x1200 with a fit of 800 becomes 800x600.
    if (screenshotFit_ > 0)
        shot = shot.scaled(screenshotFit_, screenshotFit_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shot.save(screenshotPath_);
    // The screenshot run ends the program once the file is written.
    close();
    QCoreApplication::quit();
}

void ViewerWindow::openSearchWindow()
{
    if (!loaded_) return;
    // The page search is built once per publication; openPublication resets it.
    if (!search_) {
        search::SearchSettings settings;
        settings.publicationDir = pub_.options.publicationDir.toStdString();
        for (const QString& e : pub_.options.findExclusions) settings.exclusions.push_back(e.toStdString());
        try {
            search_ = std::make_shared<search::PageSearch>(index_.archivePath(), settings);
        } catch (const std::exception& e) {
            showMessage(QMessageBox::Critical, QString::fromStdString(e.what()));
            return;
        }
    }
    search::SearchSources sources;
    sources.search = search_;
    sources.state = searchState_;
    // A full-text publication gets no keyword index. readViewerOptions forces full text when the
    // archive has no index.
    const bool fullText = pub_.options.search == SearchMode::Full;
    sources.fullTextOnly = fullText;
    sources.indexFirst = pub_.options.searchMethod == SearchMethod::Keywords;
    if (!fullText) {
        sources.keywordIndex = pub_.index;
        sources.keywords = pub_.keywords;
    }
    sources.printButton = pub_.options.printButton;
    sources.text = [this](int id) { return uiText(id); };
    sources.imageRequest = [this](const QString& name) { return viewerImageRequest(name); };
    sources.showMessage = [this](int icon, const QString& text) { showMessage(icon, text); };
    sources.print = [this](HtmlView& view) { printView(view); };
    // Each call makes a new search window owned by this one; searchWindow_ refers to the latest
    // one.
    auto* window = new search::SearchWindow(std::move(sources), this);
    searchWindow_ = window;
    window->show();
}

bool ViewerWindow::event(QEvent* event)
{
    // The search window stays in front of the main window while it is open.
    if (event->type() == QEvent::WindowActivate) {
        // Raising on activation also keeps a visible about box above the page.
        if (searchWindow_ && searchWindow_->isVisible()) searchWindow_->raise();
        if (aboutBox_ && aboutBox_->isVisible()) aboutBox_->raise();
    }
    return QMainWindow::event(event);
}

void ViewerWindow::closeEvent(QCloseEvent* event)
{
    if (searchWindow_) searchWindow_->close();
    media_->closeSound();
    if (VideoWindow* video = media_->videoWindow()) video->close();
    // Each expanded temporary file is deleted, then the temporary folder itself.
    for (const QString& f : deleteOnClose_) QFile::remove(f);
    deleteOnClose_.clear();
    tempDir_.remove();
    QMainWindow::closeEvent(event);
}

} // namespace ql::viewer
