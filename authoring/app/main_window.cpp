/*
 * Implements the authoring tool's main frame. It builds a File and a Help menu, plus a hidden
 * vertical tool bar whose buttons call the same command methods, and fills their captions from the
 * numbered text table. It also restores the editor settings from the settings file. A single-shot
 * one-second timer finishes start-up: it enables the menus, may create the start-up window, shows
 * the tool bar, and opens any queued project file. Commands act on the one project window held in
 * the shared author state, while dialog folders and the chosen file live in members shared by the
 * open, save and compile commands. Closing stops a running compile first; otherwise it closes the
 * children newest first and writes the settings.
 */
#include "authoring/app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <utility>

#include <cerrno>

#include "authoring/app/about_dialog.h"
#include "authoring/app/app_logic.h"
#include "authoring/app/author_state.h"
#include "strings/authoring_texts.h"
#include "authoring/project/compiler.h"
#include "authoring/project/file_tree.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/qt_paths.h"
#include "authoring/app/preferences_dialog.h"
#include "authoring/app/prompts.h"
#include "authoring/app/tool_glyphs.h"
#include "authoring/app/project_window.h"

namespace ql::author {

namespace {

// Converts a drive-form path to native form and reports true only for an existing regular file, so
// an empty conversion, a folder or a missing file all give false.
bool driveFileExists(const QString& drive)
{
    const QString native = ql::platform::nativePath(drive);
    return !native.isEmpty() && QFileInfo(native).isFile();
}

// The tool bar glyphs (the same pictures the help pages show).
QIcon paintedIcon(int kind)
{
    // The int is cast straight to ToolGlyph, so the numbers used by the tool bar (0 to 6) are read
    // as that enum's values.
    return toolGlyph(static_cast<ToolGlyph>(kind));
}

} // namespace

QIcon appIcon()
{
    // Glyph 4 is also the compile button's picture in buildToolBar, so the window icon and that
    // button share one image.
    return paintedIcon(4);
}

QString mainText(int id)
{
    // A table text wins whenever it is non-empty; only an empty result falls back to the built-in
    // wording below.
    const QString text = ql::authoringText(id);
    if (!text.isEmpty())
        return text;
    switch (id) {
    case 36: return QStringLiteral("New Publication Wizard...");
    case 37: return QStringLiteral("New Publication...");
    case 38: return QStringLiteral("Open Publication...");
    case 39: return QStringLiteral("Compile Publication...");
    case 40: return QStringLiteral("Make Setup Disk...");
    case 42: return QStringLiteral("&File");
    case 45: return QStringLiteral("&Help");
    case 46: return QStringLiteral("&New...");
    case 47: return QStringLiteral("New (&Wizard)...");
    case 48: return QStringLiteral("&Open...");
    case 49: return QStringLiteral("&Save");
    case 50: return QStringLiteral("Save as...");
    case 51: return QStringLiteral("&Compile...");
    case 52: return QStringLiteral("Make Setup Disk...");
    case 53: return QStringLiteral("&Preferences...");
    case 54: return QStringLiteral("&Exit");
    case 60: return QStringLiteral("Help index...");
    case 61: return QStringLiteral("About...");
    case 175: return QStringLiteral("Save the publication");
    // A number with no built-in wording gives an empty string, so a missing table entry leaves
    // that caption or tool tip blank.
    default: return QString();
    }
}

MainWindow::MainWindow(const QString& settingsPath, QWidget* parent)
    : QMainWindow(parent)
    , settingsPath_(settingsPath)
{
    setObjectName(QStringLiteral("mainWindow"));
    AuthorState& state = authorState();

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setBackground(QColor(128, 128, 128));
    setCentralWidget(mdiArea);
    // Both builders must run before applyTexts, which dereferences every action and button pointer
    // they create.
    buildMenu();
    buildToolBar();

    // Creation order: version and caption, numbered texts, settings, maximized.
    state.versionText = QStringLiteral("2.3");
    setWindowTitle(QStringLiteral("Quillon HTML ") + state.versionText
                   + QStringLiteral(" (32 bit)"));
    applyTexts();
    AuthorSettings settings;
    // Settings reach the shared state only when the file reads successfully; otherwise the state
    // keeps the values it already had.
    if (readSettingsFile(settingsPath_, settings)) {
        state.htmlEditor = settings.htmlEditor;
        state.bitmapEditor = settings.bitmapEditor;
        state.fileFilter = settings.fileFilter;
    }
    setWindowState(windowState() | Qt::WindowMaximized);

    // One-shot timer: the menus stay disabled for the first second, until onStartupTimer enables
    // them.
    startupTimer = new QTimer(this);
    startupTimer->setSingleShot(true);
    startupTimer->setInterval(1000);
    connect(startupTimer, &QTimer::timeout, this, &MainWindow::onStartupTimer);
    startupTimer->start();

    // Key preview: refresh the Save commands before a short cut acts on them.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    // The filter was installed on the whole application, so it must be removed here or qApp would
    // keep calling a destroyed window.
    qApp->removeEventFilter(this);
}

void MainWindow::buildMenu()
{
    fileMenu = menuBar()->addMenu(QString());
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    // The helper creates an untitled action, names it and connects it to a parameterless member;
    // the texts come later from applyTexts.
    const auto add = [this](QMenu* menu, const char* name, void (MainWindow::*slot)()) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    newAction = add(fileMenu, "newAction", &MainWindow::newProject);
    newAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    newWizardAction = fileMenu->addAction(QString());
    newWizardAction->setObjectName(QStringLiteral("newWizardAction"));
    // New (Wizard) and Open take a bool, so they are connected through lambdas that pass false
    // instead of through the helper.
    connect(newWizardAction, &QAction::triggered, this, [this] { newWithWizard(false); });
    openAction = fileMenu->addAction(QString());
    openAction->setObjectName(QStringLiteral("openAction"));
    openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(openAction, &QAction::triggered, this, [this] { openProject(false); });
    saveAction = add(fileMenu, "saveAction", &MainWindow::saveProject);
    saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAsAction = add(fileMenu, "saveAsAction", &MainWindow::saveProjectAs);
    fileMenu->addSeparator();
    compileAction = add(fileMenu, "compileAction", &MainWindow::compileProject);
    setupDiskAction = add(fileMenu, "setupDiskAction", &MainWindow::makeSetupDisk);
    fileMenu->addSeparator();
    preferencesAction = add(fileMenu, "preferencesAction", &MainWindow::editPreferences);
    fileMenu->addSeparator();
    exitAction = add(fileMenu, "exitAction", &MainWindow::exitProgram);
    // Save and Save as are re-evaluated each time the File menu opens, besides the key filter and
    // the calls after each command.
    connect(fileMenu, &QMenu::aboutToShow, this, &MainWindow::updateFileMenu);

    helpMenu = menuBar()->addMenu(QString());
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpIndexAction = add(helpMenu, "helpIndexAction", &MainWindow::showHelpIndex);
    aboutAction = add(helpMenu, "aboutAction", &MainWindow::showAbout);

    // Enabled during start-up, with the start-up window.
    fileMenu->setEnabled(false);
    // The menus and their menu-bar entries are all disabled until onStartupTimer re-enables all
    // four.
    helpMenu->setEnabled(false);
    fileMenu->menuAction()->setEnabled(false);
    helpMenu->menuAction()->setEnabled(false);
    // With no project window at construction, Save and Save as both start disabled.
    updateFileMenu();
}

void MainWindow::buildToolBar()
{
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setOrientation(Qt::Vertical);
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    // A width of 41 fits the 38-pixel-wide buttons, which hold the 32-pixel icons.
    toolBar->setFixedWidth(41);
    toolBar->setIconSize(QSize(32, 32));
    addToolBar(Qt::LeftToolBarArea, toolBar);
    // Each button is auto-raised, fixed at 38×39 and painted with its numbered glyph; it is
    // connected to a lambda that calls the same command as its menu item.
    const auto button = [this](const char* name, int glyph, auto handler) {
        auto* b = new QToolButton(toolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(38, 39);
        b->setIcon(paintedIcon(glyph));
        b->setAutoRaise(true);
        toolBar->addWidget(b);
        connect(b, &QToolButton::clicked, this, handler);
        return b;
    };
    // Wizard and Open pass false, so the one-project check applies to tool bar clicks just as to
    // menu clicks.
    newWizardButton = button("newWizardButton", 0, [this] { newWithWizard(false); });
    newButton = button("newButton", 1, [this] { newProject(); });
    openButton = button("openButton", 2, [this] { openProject(false); });
    saveButton = button("saveButton", 3, [this] { saveButtonClicked(); });
    compileButton = button("compileButton", 4, [this] { compileProject(); });
    setupButton = button("setupButton", 5, [this] { makeSetupDisk(); });
    readmeButton = button("readmeButton", 6, [this] { showHelpIndex(); });
    // The bar stays hidden until start-up ends; onStartupTimer or startupWindowClosed shows it.
    toolBar->hide();
}

void MainWindow::applyTexts()
{
    // Tool tips and menu texts share a number where they share a meaning; for example, 60 serves
    // both the Help index item and the readme button.
    newWizardButton->setToolTip(mainText(36));
    newButton->setToolTip(mainText(37));
    openButton->setToolTip(mainText(38));
    compileButton->setToolTip(mainText(39));
    setupButton->setToolTip(mainText(40));
    fileMenu->setTitle(mainText(42));
    helpMenu->setTitle(mainText(45));
    newAction->setText(mainText(46));
    newWizardAction->setText(mainText(47));
    openAction->setText(mainText(48));
    saveAction->setText(mainText(49));
    saveAsAction->setText(mainText(50));
    compileAction->setText(mainText(51));
    setupDiskAction->setText(mainText(52));
    preferencesAction->setText(mainText(53));
    exitAction->setText(mainText(54));
    helpIndexAction->setText(mainText(60));
    readmeButton->setToolTip(mainText(60));
    aboutAction->setText(mainText(61));
    saveButton->setToolTip(mainText(175));
}

QMdiSubWindow* MainWindow::addChild(QWidget* widget)
{
    // WA_DeleteOnClose makes closing a child delete it, so the sub-window list shrinks as children
    // close.
    QMdiSubWindow* sub = mdiArea->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

bool MainWindow::hasChildren() const
{
    // Any child counts, not just a project window, so an open start-up or wizard window also
    // blocks New and Open.
    return !mdiArea->subWindowList().isEmpty();
}

bool MainWindow::compiling() const
{
    // The compile state comes from the project window in the shared state, not from the child
    // list.
    const ProjectWindow* pub = authorState().projectWindow;
    return pub && pub->isCompiling();
}

void MainWindow::onStartupTimer()
{
    startupTimer->stop();
    // The start-up window is made only when a factory is set and no project file is queued; a
    // queued file skips it.
    if (startupWindowFactory && projectToOpen_.isEmpty())
        startupWindow_ = startupWindowFactory(*this);
    // The QPointer turns null once the window is destroyed, and the destroyed signal then shows
    // the tool bar.
    if (startupWindow_)
        connect(startupWindow_, &QObject::destroyed, this, &MainWindow::startupWindowClosed);
    fileMenu->setEnabled(true);
    helpMenu->setEnabled(true);
    fileMenu->menuAction()->setEnabled(true);
    helpMenu->menuAction()->setEnabled(true);
    // Without a start-up window there is nothing to wait for.
    if (!startupWindow_)
        toolBar->show();
    // std::exchange clears the queued path before opening it, so the queue is empty by the time
    // openProjectFile runs.
    if (!projectToOpen_.isEmpty())
        openProjectFile(std::exchange(projectToOpen_, QString()));
}

void MainWindow::startupWindowClosed()
{
    toolBar->show();
}

// ---- shared operations ----

ProjectWindow* MainWindow::createProjectWindow()
{
    auto* pub = new ProjectWindow(this);
    QMdiSubWindow* sub = addChild(pub);
    pub->setCaption(QString());
    // resetProjectWindow acts on the project window held in the shared state and does nothing when
    // that is null.
    resetProjectWindow();
    sub->show();
    // At the centre of the frame's client area.
    const QRect area = mdiArea->viewport()->rect();
    // Centres the child in the viewport, clamped at 0: a 600-wide child in a 400-wide area gets x
    // = max(0, -200/2) = 0.
    sub->move(qMax(0, (area.width() - sub->width()) / 2),
              qMax(0, (area.height() - sub->height()) / 2));
    updateFileMenu();
    return pub;
}

void MainWindow::resetProjectWindow()
{
    ProjectWindow* pub = authorState().projectWindow;
    if (!pub)
        return;
    pub->reset();
    // The publication folder starts as the current working folder in drive form, with a trailing
    // backslash added when it lacks one.
    QString dir = ql::platform::driveFormPath(QString::fromStdString(ql::platform::currentFolder()));
    if (!dir.endsWith(u'\\'))
        dir += u'\\';
    pub->setPublicationDir(dir);
}

bool MainWindow::chooseHomePage(const QString& title)
{
    AuthorState& state = authorState();
    FileRequest request;
    request.mode = FileRequest::Open;
    request.title = title;
    // The filter is table text 35 followed by the pattern list, and the initial name repeats that
    // pattern.
    request.filter = ql::authoringText(35) + QStringLiteral("*.htm;*.html");
    request.initialName = QStringLiteral("*.htm;*.html");
    // Starts in the folder of the last home page when one is known, else in the shared open
    // folder.
    request.initialDir = state.lastHomeDir.isEmpty() ? openDir_ : ql::platform::nativePath(state.lastHomeDir);
    const QStringList chosen = prompts().chooseFiles(this, request);
    if (chosen.isEmpty())
        return false;
    // The folder is remembered before the file type is checked, so even a rejected choice moves
    // the next dialog there.
    openDir_ = QFileInfo(chosen.first()).absolutePath();
    openFile_ = ql::platform::driveFormPath(chosen.first());
    // A chosen file that is not an HTML page gives a message and false, so callers create no
    // window.
    if (!ql::isHtmlFile(openFile_)) {
        prompts().message(this, MsgKind::Information, ql::authoringText(178), MsgButtons::Ok);
        return false;
    }
    return true;
}

void MainWindow::startFromChosenHomePage()
{
    AuthorState& state = authorState();
    ProjectWindow* pub = state.projectWindow;
    if (!pub)
        return;
    // The publication folder is the home page's folder, lower-cased, and it also becomes the start
    // folder of the next home-page dialog.
    pub->setPublicationDir(folderPart(openFile_).toLower());
    state.lastHomeDir = pub->publicationDir();
    pub->rescanFolder();
    // The chosen page moves to the front of the rescanned pages, ahead of the others.
    pub->moveRootPageFirst(fileNamePart(openFile_));
    pub->markUntitled();
    // An untitled project has no caption, so Save cannot write to a file called "Untitled"
    // (a relocated project keeps its window but not its file).
    pub->setCaption(QString());
    pub->showPages();
    updateFileMenu();
}

void MainWindow::explainOneProjectAtATime()
{
    // Text 3 when a project is open, text 148 when only other child windows exist.
    const int id = authorState().projectOpen() ? 3 : 148;
    prompts().message(this, MsgKind::Information, ql::authoringText(id), MsgButtons::Ok);
}

void MainWindow::closeChildren()
{
    // The most recently created child first.
    const QList<QMdiSubWindow*> children = mdiArea->subWindowList(QMdiArea::CreationOrder);
    // Walks the creation order backwards, so the newest child closes first; the list is copied
    // before any close changes it.
    for (qsizetype i = children.size() - 1; i >= 0; --i)
        children.at(i)->close();
}

void MainWindow::tileChildren()
{
    // Side by side, each child the full height of the frame.
    const QList<QMdiSubWindow*> children = mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty())
        return;
    const QRect area = mdiArea->viewport()->rect();
    // The width is split by integer division: three children in a 1000-pixel area get 333 pixels
    // each, leaving one pixel unused on the right.
    const int width = area.width() / int(children.size());
    for (qsizetype i = 0; i < children.size(); ++i) {
        QMdiSubWindow* child = children.at(i);
        // Each child is restored to normal first, so the geometry set next applies to a normal,
        // unmaximized window.
        child->showNormal();
        child->setGeometry(int(i) * width, 0, width, area.height());
    }
}

void MainWindow::updateFileMenu()
{
    const ProjectWindow* pub = authorState().projectWindow;
    // Save needs a non-empty caption, which untitled projects lack; Save as only needs a project
    // window.
    saveAction->setEnabled(pub && !pub->caption().isEmpty());
    saveAsAction->setEnabled(pub != nullptr);
}

// ---- commands ----

void MainWindow::newProject()
{
    // Refused while a project is open or any child window exists, before the home-page dialog
    // appears.
    if (authorState().projectOpen() || hasChildren()) {
        explainOneProjectAtATime();
        return;
    }
    if (!chooseHomePage(ql::authoringText(63)))
        return;
    createProjectWindow();
    // Order matters: the window must exist before startFromChosenHomePage, which returns at once
    // without one.
    startFromChosenHomePage();
}

void MainWindow::newWithWizard(bool fromStartup)
{
    // fromStartup skips the check because the start-up window itself counts as a child.
    if (!fromStartup && (authorState().projectOpen() || hasChildren())) {
        explainOneProjectAtATime();
        return;
    }
    // A viewport smaller than 600×400 maximizes the frame before the wizard is made.
    if (mdiArea->viewport()->width() < 600 || mdiArea->viewport()->height() < 400)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (wizardFactory)
        wizardFactory(*this);
}

void MainWindow::openProject(bool fromStartup)
{
    AuthorState& state = authorState();
    if (!fromStartup && (state.projectOpen() || hasChildren())) {
        explainOneProjectAtATime();
        return;
    }
    FileRequest request;
    request.mode = FileRequest::Open;
    request.title = QStringLiteral("Open saved publication");
    request.filter = ql::authoringText(64);
    request.initialName = QStringLiteral("*.pub");
    request.initialDir = state.lastProjectDir.isEmpty() ? openDir_
                                                        : ql::platform::nativePath(state.lastProjectDir);
    const QStringList chosen = prompts().chooseFiles(this, request);
    if (chosen.isEmpty())
        return;
    openProjectFile(chosen.first());
}

void MainWindow::openProjectFile(const QString& nativePath)
{
    AuthorState& state = authorState();
    // The open, save and archive dialog folders all move to the chosen project's folder, even when
    // the file turns out not to exist.
    openDir_ = QFileInfo(nativePath).absolutePath();
    openFile_ = ql::platform::driveFormPath(QFileInfo(nativePath).absoluteFilePath());
    state.lastProjectDir = folderPart(openFile_);
    saveDir_ = openDir_;
    archiveDir_ = openDir_;
    // A path that is not an existing file ends here silently, after the folders are updated and
    // before any window is created.
    if (!QFileInfo(nativePath).isFile())
        return;
    ProjectWindow* pub = createProjectWindow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = pub->open(openFile_);
    // The wait cursor is restored before the result is checked, so a failed read does not leave it
    // on.
    QApplication::restoreOverrideCursor();
    if (!read) {
        // The file could not be read: the window goes away again without a question.
        pub->discard();
        return;
    }
    pub->showPages();
    updateFileMenu();
}

void MainWindow::saveProject()
{
    ProjectWindow* pub = authorState().projectWindow;
    // An untitled project (empty caption) is not saved here; the save button sends such projects
    // to Save as instead.
    if (!pub || pub->caption().isEmpty())
        return;
    pub->save(pub->projectFileName());
    updateFileMenu();
}

void MainWindow::saveProjectAs()
{
    AuthorState& state = authorState();
    ProjectWindow* pub = state.projectWindow;
    if (!pub)
        return;
    FileRequest request;
    request.mode = FileRequest::Save;
    request.filter = ql::authoringText(64);
    request.initialDir = saveDir_;
    request.initialName = fileNamePart(pub->projectFileName());
    const QStringList chosen = prompts().chooseFiles(this, request);
    if (chosen.isEmpty())
        return;
    // The name is put in drive form and given the .pub extension before the existence check, so
    // the overwrite question concerns the file actually written.
    const QString name = forceExtension(ql::platform::driveFormPath(chosen.first()), QStringLiteral(".pub"));
    if (driveFileExists(name)) {
        // The question is the file name followed by texts 23 and 24; any answer but Yes abandons
        // the save with the folders unchanged.
        const QString question = name + QStringLiteral("\r\n") + ql::authoringText(23)
            + QStringLiteral("\r") + ql::authoringText(24);
        if (prompts().message(this, MsgKind::Warning, question, MsgButtons::YesNo)
            != MsgResult::Yes)
            return;
    }
    // The save and archive dialog folders both follow the folder just chosen.
    archiveDir_ = QFileInfo(chosen.first()).absolutePath();
    saveDir_ = archiveDir_;
    state.lastProjectDir = folderPart(name);
    // The project takes the new name only once it was written there.
    pub->save(name);
    updateFileMenu();
}

void MainWindow::saveButtonClicked()
{
    const ProjectWindow* pub = authorState().projectWindow;
    if (!pub) {
        prompts().message(this, MsgKind::Information, ql::authoringText(176), MsgButtons::Ok);
        return;
    }
    if (!pub->caption().isEmpty())
        saveProject();
    else
        saveProjectAs();
}

void MainWindow::compileProject()
{
    ProjectWindow* pub = authorState().projectWindow;
    if (!pub) {
        prompts().message(this, MsgKind::Information, ql::authoringText(4), MsgButtons::Ok);
        return;
    }
    // A second compile request while one runs returns without a message.
    if (pub->isCompiling())
        return; // one compile at a time
    // When checkPublication returns false, this method stops without showing anything itself.
    if (!pub->checkPublication())
        return;
    // A publication with no leaf pages is refused with an error before the archive dialog shows.
    if (pub->leafCount() == 0) {
        prompts().message(this, MsgKind::Error, ql::authoringText(149), MsgButtons::Ok);
        return;
    }
    FileRequest request;
    request.mode = FileRequest::Save;
    request.filter = ql::authoringText(66);
    request.initialDir = archiveDir_;
    const QStringList chosen = prompts().chooseFiles(this, request);
    if (chosen.isEmpty())
        return;
    archiveDir_ = QFileInfo(chosen.first()).absolutePath();
    // compileTargetName derives the archive name from the chosen one, and the overwrite check and
    // archiveFile_ use that derived name.
    const QString target = compileTargetName(ql::platform::driveFormPath(chosen.first()));
    const QString nativeTarget = ql::platform::nativePath(target);
    if (QFileInfo(nativeTarget).isFile()) {
        const QString question = target + QStringLiteral("\r\n") + ql::authoringText(23)
            + QStringLiteral("\r\n") + ql::authoringText(24);
        if (prompts().message(this, MsgKind::Warning, question, MsgButtons::YesNo)
            != MsgResult::Yes)
            return;
        // The compile replaces the old publication only once the new one is complete.
    }
    // Stored before compiling, so makeSetupDisk and archiveFileName see the target even while the
    // compile runs.
    archiveFile_ = target;
    pub->compile(target, 1);
}

void MainWindow::makeSetupDisk()
{
    // Without a setup-disk builder there is nothing to prepare for: leave the project alone.
    if (!setupDiskFactory)
        return;
    ProjectWindow* pub = authorState().projectWindow;
    // With a project open, the children close when no archive was compiled or its file is gone;
    // otherwise they stay open while the builder starts.
    if (pub && (archiveFile_.isEmpty() || !driveFileExists(archiveFile_)))
        closeChildren();
    setupDiskFactory(*this);
}

void MainWindow::editPreferences()
{
    AuthorState& state = authorState();
    PreferencesDialog form(this);
    // The stack-owned dialog's fields start from the shared state and are copied back only when it
    // returns Accepted.
    form.editorEdit->setText(state.htmlEditor);
    form.bitmapEditorEdit->setText(state.bitmapEditor);
    form.filterEdit->setText(state.fileFilter);
    if (prompts().execDialog(&form) != QDialog::Accepted)
        return;
    state.htmlEditor = form.editorEdit->text();
    state.bitmapEditor = form.bitmapEditorEdit->text();
    // The file filter is stored lower-cased; for example, "*.HTM" becomes "*.htm".
    state.fileFilter = form.filterEdit->text().toLower();
}

void MainWindow::exitProgram()
{
    // A set exitHandler replaces ending the event loop with code 0.
    if (exitHandler)
        exitHandler();
    else
        QCoreApplication::exit(0);
}

void MainWindow::showHelpIndex()
{
    if (helpIndex)
        helpIndex(*this);
}

void MainWindow::showAbout()
{
    // Parented to the frame and shown without blocking, so the frame stays usable while it is
    // open.
    auto* about = new AboutDialog(authorState().versionText, this);
    about->show();
}

// ---- closing ----

bool MainWindow::writeSettings()
{
    const AuthorState& state = authorState();
    AuthorSettings settings;
    settings.htmlEditor = state.htmlEditor;
    settings.bitmapEditor = state.bitmapEditor;
    settings.fileFilter = state.fileFilter;
    return writeSettingsFile(settingsPath_, settings);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // While compiling, the close is refused and the compile cancelled, so a second close request
    // is needed afterwards.
    if (ProjectWindow* pub = authorState().projectWindow; pub && pub->isCompiling()) {
        // The compile loop runs inside this window's events: stop it first, close afterwards.
        pub->cancelCompile();
        event->ignore();
        return;
    }
    // Child windows close first so that the project window can ask about unsaved changes.
    closeChildren();
    // The settings are written on every accepted close, and the write's result does not affect the
    // close.
    writeSettings();
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Both event kinds are caught so that Save is enabled correctly before a menu shortcut is
    // matched.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only key events aimed at widgets inside this frame update the menu; other top-level
        // windows are ignored.
        if (widget && widget->window() == this)
            updateFileMenu();
    }
    // The event is always forwarded to the base class, so the filter never consumes a key.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace ql::author
