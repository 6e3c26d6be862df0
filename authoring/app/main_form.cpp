/*
 * Runs the authoring tool's main window: a menu, a vertical tool bar of painted buttons, and an
 * MDI area that holds the project window. The constructor reads the editor settings; one second
 * later a timer enables the menus and asks an optional factory for a start-up window, and the tool
 * bar appears once that window is gone. Each command works through the shared author state, where
 * PublicationWindow points at the single project window that crearPublicationForm creates.
 * File1Click refreshes the Save commands after every change and, through an application-wide event
 * filter, before any key reaches a short cut. Paths are kept in drive form and converted to native
 * form only for disk access and dialogs.
 */
#include "authoring/app/main_form.h"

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

#include <cerrno>

#include "authoring/app/about_form.h"
#include "authoring/app/app_logic.h"
#include "authoring/app/author_state.h"
#include "strings/authoring_texts.h"
#include "authoring/project/compiler.h"
#include "authoring/project/file_tree.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "authoring/app/preferences_form.h"
#include "authoring/app/prompts.h"
#include "authoring/app/publication_form.h"

namespace ql::author {

namespace {

// Converts a native path into the platform's drive form, the form stored in the author state and
// in openFile_.
QString toDrive(const QString& native)
{
    return QString::fromStdString(ql::platform::toDriveForm(native.toStdString(), true));
}

// Native path of a drive-form path, resolved on disk ignoring case; empty when it names nothing
// here (another drive).
QString toNativePath(const QString& drive)
{
    if (drive.isEmpty())
        return QString();
    const auto native = ql::platform::resolve(drive.toStdString());
    return native ? QString::fromStdString(*native) : QString();
}

// False when the path resolves to nothing or to something that is not a plain file.
bool driveFileExists(const QString& drive)
{
    const QString native = toNativePath(drive);
    return !native.isEmpty() && QFileInfo(native).isFile();
}

// The tool bar glyphs, painted here: a small picture per command.
QIcon paintedIcon(int kind)
{
    // A 32x32 transparent pixmap; the page helper draws a sheet with a 6-pixel folded top-right
    // corner. Any kind outside 0..5 gets the question mark.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(40, 40, 40), 1.5);
    p.setPen(outline);
    const auto page = [&p](const QRectF& r, const QColor& fill) {
        QPainterPath path;
        path.moveTo(r.topLeft());
        path.lineTo(r.right() - 6, r.top());
        path.lineTo(r.right(), r.top() + 6);
        path.lineTo(r.bottomRight());
        path.lineTo(r.bottomLeft());
        path.closeSubpath();
        p.fillPath(path, fill);
        p.drawPath(path);
    };
    switch (kind) {
    case 0: // wizard: page with a star
        page({6, 3, 20, 26}, Qt::white);
        p.setBrush(QColor(255, 200, 0));
        p.drawPolygon(QPolygonF({{16, 9}, {18, 15}, {24, 15}, {19, 19}, {21, 25}, {16, 21},
                                 {11, 25}, {13, 19}, {8, 15}, {14, 15}}));
        break;
    case 1: // new: blank page
        page({6, 3, 20, 26}, Qt::white);
        break;
    case 2: // open: folder
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(3, 10, 26, 17));
        p.drawRect(QRectF(3, 6, 10, 4));
        break;
    case 3: // save: disk
        p.setBrush(QColor(60, 90, 170));
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        break;
    case 4: // compile: box with an arrow
        p.setBrush(QColor(200, 150, 90));
        p.drawRect(QRectF(5, 14, 22, 14));
        p.setBrush(QColor(30, 140, 60));
        p.drawPolygon(QPolygonF({{12, 2}, {20, 2}, {20, 8}, {24, 8}, {16, 15}, {8, 8}, {12, 8}}));
        break;
    case 5: // setup disks: two disks
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(QRectF(3, 3, 18, 18));
        p.setBrush(QColor(60, 90, 170));
        p.drawRect(QRectF(11, 11, 18, 18));
        break;
    default: // help: question mark
        p.setBrush(QColor(60, 120, 200));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(20);
        p.setFont(font);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

QIcon appIcon()
{
    // The application icon reuses the compile glyph.
    return paintedIcon(4);
}

// The numbered text wins; the built-in English text is used only when the numbered one is empty,
// and an unknown id gives an empty text.
QString mainText(int id)
{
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
    default: return QString();
    }
}

TMainForm::TMainForm(const QString& settingsPath, QWidget* parent)
    : QMainWindow(parent)
    , settingsPath_(settingsPath)
{
    setObjectName(QStringLiteral("MainForm"));
    AuthorState& state = authorState();

    mdi = new QMdiArea(this);
    mdi->setObjectName(QStringLiteral("mdi"));
    mdi->setBackground(QColor(128, 128, 128));
    setCentralWidget(mdi);
    buildMenu();
    buildToolBar();

    // Creation order: version and caption, numbered texts, settings, maximized.
    state.VersionText = QStringLiteral("2.3");
    setWindowTitle(QStringLiteral("Quillon HTML ") + state.VersionText
                   + QStringLiteral(" (32 bit)"));
    // Needs the buttons and menus made by buildMenu and buildToolBar, since it only sets their
    // texts.
    cargaTexto();
    AuthorSettings settings;
    // Settings replace the state only when the file was read; otherwise the state keeps its
    // present values.
    if (readSettingsFile(settingsPath_, settings)) {
        state.HtmlEditor = settings.htmlEditor;
        state.BitmapEditor = settings.bitmapEditor;
        state.FileFilter = settings.fileFilter;
    }
    setWindowState(windowState() | Qt::WindowMaximized);

    // Single shot: the start-up work runs once, a second after construction.
    startupTimer = new QTimer(this);
    startupTimer->setSingleShot(true);
    startupTimer->setInterval(1000);
    connect(startupTimer, &QTimer::timeout, this, &TMainForm::onStartupTimer);
    startupTimer->start();

    // Key preview: refresh the Save commands before a short cut acts on them.
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm()
{
    // Paired with the constructor's installEventFilter, so the application stops passing events to
    // this window once it is destroyed.
    qApp->removeEventFilter(this);
}

void TMainForm::buildMenu()
{
    File1 = menuBar()->addMenu(QString());
    File1->setObjectName(QStringLiteral("File1"));
    // Creates an action with no text (cargaTexto fills it), names it and connects it to a slot
    // without arguments. NewWizard1 and Open1 are built by hand because their slots take a bool.
    const auto add = [this](QMenu* menu, const char* name, void (TMainForm::*slot)()) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    New1 = add(File1, "New1", &TMainForm::New1Click);
    New1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    NewWizard1 = File1->addAction(QString());
    NewWizard1->setObjectName(QStringLiteral("NewWizard1"));
    connect(NewWizard1, &QAction::triggered, this, [this] { NewWizard1Click(false); });
    Open1 = File1->addAction(QString());
    Open1->setObjectName(QStringLiteral("Open1"));
    Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(Open1, &QAction::triggered, this, [this] { Open1Click(false); });
    Save1 = add(File1, "Save1", &TMainForm::Save1Click);
    Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Saveas1 = add(File1, "Saveas1", &TMainForm::Saveas1Click);
    File1->addSeparator();
    Compile1 = add(File1, "Compile1", &TMainForm::Compile1Click);
    SetupDisk1 = add(File1, "SetupDisk1", &TMainForm::setupbtnClick);
    File1->addSeparator();
    Preferences1 = add(File1, "Preferences1", &TMainForm::Preferences1Click);
    File1->addSeparator();
    Exit1 = add(File1, "Exit1", &TMainForm::Exit1Click);
    // Refreshes Save and Save as each time the File menu opens.
    connect(File1, &QMenu::aboutToShow, this, &TMainForm::File1Click);

    Help1 = menuBar()->addMenu(QString());
    Help1->setObjectName(QStringLiteral("Help1"));
    helpin1 = add(Help1, "helpin1", &TMainForm::helpin1Click);
    About1 = add(Help1, "About1", &TMainForm::About1Click);

    // Enabled during start-up, with the start-up window.
    File1->setEnabled(false);
    Help1->setEnabled(false);
    File1->menuAction()->setEnabled(false);
    Help1->menuAction()->setEnabled(false);
    // No project window exists yet, so Save and Save as start disabled.
    File1Click();
}

void TMainForm::buildToolBar()
{
    butbar = new QToolBar(this);
    butbar->setObjectName(QStringLiteral("butbar"));
    butbar->setOrientation(Qt::Vertical);
    butbar->setMovable(false);
    butbar->setFloatable(false);
    butbar->setFixedWidth(41);
    butbar->setIconSize(QSize(32, 32));
    addToolBar(Qt::LeftToolBarArea, butbar);
    // Each button is 38x39 inside the 41-pixel-wide bar, with its glyph painted by paintedIcon.
    const auto button = [this](const char* name, int glyph, auto handler) {
        auto* b = new QToolButton(butbar);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(38, 39);
        b->setIcon(paintedIcon(glyph));
        b->setAutoRaise(true);
        butbar->addWidget(b);
        connect(b, &QToolButton::clicked, this, handler);
        return b;
    };
    npwbtn = button("npwbtn", 0, [this] { NewWizard1Click(false); });
    npbtn = button("npbtn", 1, [this] { New1Click(); });
    opbtn = button("opbtn", 2, [this] { Open1Click(false); });
    saveBtn = button("saveBtn", 3, [this] { saveBtnClick(); });
    compBtn = button("compBtn", 4, [this] { Compile1Click(); });
    setupbtn = button("setupbtn", 5, [this] { setupbtnClick(); });
    // Glyph 6 falls to the question mark.
    readmbtn = button("readmbtn", 6, [this] { helpin1Click(); });
    // Hidden until the start-up phase ends in onStartupTimer or startupWindowClosed.
    butbar->hide();
}

void TMainForm::cargaTexto()
{
    npwbtn->setToolTip(mainText(36));
    npbtn->setToolTip(mainText(37));
    opbtn->setToolTip(mainText(38));
    compBtn->setToolTip(mainText(39));
    setupbtn->setToolTip(mainText(40));
    File1->setTitle(mainText(42));
    Help1->setTitle(mainText(45));
    New1->setText(mainText(46));
    NewWizard1->setText(mainText(47));
    Open1->setText(mainText(48));
    Save1->setText(mainText(49));
    Saveas1->setText(mainText(50));
    Compile1->setText(mainText(51));
    SetupDisk1->setText(mainText(52));
    Preferences1->setText(mainText(53));
    Exit1->setText(mainText(54));
    helpin1->setText(mainText(60));
    readmbtn->setToolTip(mainText(60));
    About1->setText(mainText(61));
    saveBtn->setToolTip(mainText(175));
}

QMdiSubWindow* TMainForm::addChild(QWidget* widget)
{
    QMdiSubWindow* sub = mdi->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

bool TMainForm::hasChildren() const
{
    return !mdi->subWindowList().isEmpty();
}

bool TMainForm::compiling() const
{
    const Tpublication* pub = authorState().PublicationWindow;
    return pub && pub->isCompiling();
}

void TMainForm::onStartupTimer()
{
    startupTimer->stop();
    // The factory is optional; when it gives a window, the tool bar waits for that window's
    // destroyed signal.
    if (startupWindowFactory)
        startupWindow_ = startupWindowFactory(*this);
    if (startupWindow_)
        connect(startupWindow_, &QObject::destroyed, this, &TMainForm::startupWindowClosed);
    File1->setEnabled(true);
    Help1->setEnabled(true);
    File1->menuAction()->setEnabled(true);
    Help1->menuAction()->setEnabled(true);
    // Without a start-up window there is nothing to wait for.
    if (!startupWindow_)
        butbar->show();
}

void TMainForm::startupWindowClosed()
{
    butbar->show();
}

// ---- shared operations ----

Tpublication* TMainForm::crearPublicationForm()
{
    // Recorded as PublicationWindow before anything else, because inicializarPublication and
    // File1Click read it from the state.
    auto* pub = new Tpublication(this);
    authorState().PublicationWindow = pub;
    QMdiSubWindow* sub = addChild(pub);
    // An empty caption keeps Save disabled until the project has a file.
    pub->setCaption(QString());
    inicializarPublication();
    sub->show();
    // At the centre of the frame's client area.
    const QRect area = mdi->viewport()->rect();
    // Centred in the viewport: 1000x700 with a 400x300 child gives (300, 200); a child larger than
    // the viewport is placed at 0.
    sub->move(qMax(0, (area.width() - sub->width()) / 2),
              qMax(0, (area.height() - sub->height()) / 2));
    File1Click();
    return pub;
}

void TMainForm::inicializarPublication()
{
    if (Tpublication* pub = authorState().PublicationWindow)
        pub->inicializar();
    QString dir = toDrive(QString::fromStdString(ql::platform::currentFolder()));
    // The folder always ends with a backslash, so file names can be appended directly.
    if (!dir.endsWith(u'\\'))
        dir += u'\\';
    authorState().PublicationDir = dir;
}

bool TMainForm::seleccionaHTM(const QString& title)
{
    AuthorState& state = authorState();
    FileRequest request;
    request.mode = FileRequest::Open;
    request.title = title;
    request.filter = ql::authoringText(35) + QStringLiteral("*.htm;*.html");
    request.initialName = QStringLiteral("*.htm;*.html");
    // Starts in LastHomeDir when one is known, else in the folder of the last file chosen.
    request.initialDir = state.LastHomeDir.isEmpty() ? openDir_ : toNativePath(state.LastHomeDir);
    const QStringList chosen = prompts().chooseFiles(this, request);
    if (chosen.isEmpty())
        return false;
    openDir_ = QFileInfo(chosen.first()).absolutePath();
    // Kept in drive form even when the next check rejects it; nuevaPub reads it from here.
    openFile_ = toDrive(chosen.first());
    if (!ql::isHtmlFile(openFile_)) {
        prompts().message(this, MsgKind::Information, ql::authoringText(178), MsgButtons::Ok);
        return false;
    }
    return true;
}

void TMainForm::nuevaPub()
{
    AuthorState& state = authorState();
    Tpublication* pub = state.PublicationWindow;
    if (!pub)
        return;
    // The chosen page's folder, lowercased, becomes the project folder and the next starting
    // folder for this dialog.
    state.PublicationDir = folderPart(openFile_).toLower();
    state.LastHomeDir = state.PublicationDir;
    pub->listaDirectorio();
    pub->moveRootPageFirst(fileNamePart(openFile_));
    state.ProjectFileName = ql::authoringText(186);
    // An untitled project has no caption, so Save cannot write to a file called "Untitled"
    // (a relocated project keeps its window but not its file).
    pub->setCaption(QString());
    pub->showPages();
    File1Click();
}

void TMainForm::mensajecerrar()
{
    // The text chosen depends on whether a project is marked open.
    const int id = authorState().PublicationOpen ? 3 : 148;
    prompts().message(this, MsgKind::Information, ql::authoringText(id), MsgButtons::Ok);
}

void TMainForm::closePub()
{
    // The most recently created child first.
    const QList<QMdiSubWindow*> children = mdi->subWindowList(QMdiArea::CreationOrder);
    // subWindowList in creation order, walked from the end; WA_DeleteOnClose from addChild deletes
    // each child as it closes.
    for (qsizetype i = children.size() - 1; i >= 0; --i)
        children.at(i)->close();
}

void TMainForm::tile1Click()
{
    // Side by side, each child the full height of the frame.
    const QList<QMdiSubWindow*> children = mdi->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty())
        return;
    const QRect area = mdi->viewport()->rect();
    // Integer division: three children in a 900-wide viewport get 300 each at x 0, 300 and 600;
    // leftover pixels stay empty.
    const int width = area.width() / int(children.size());
    for (qsizetype i = 0; i < children.size(); ++i) {
        QMdiSubWindow* child = children.at(i);
        child->showNormal();
        child->setGeometry(int(i) * width, 0, width, area.height());
    }
}

void TMainForm::File1Click()
{
    const Tpublication* pub = authorState().PublicationWindow;
    // Save needs a captioned project window; Save as needs only the window.
    Save1->setEnabled(pub && !pub->caption().isEmpty());
    Saveas1->setEnabled(pub != nullptr);
}

// ---- commands ----

void TMainForm::New1Click()
{
    // Refused while a project is open or any child window remains.
    if (authorState().PublicationOpen || hasChildren()) {
        mensajecerrar();
        return;
    }
    if (!seleccionaHTM(ql::authoringText(63)))
        return;
    crearPublicationForm();
    nuevaPub();
}

void TMainForm::NewWizard1Click(bool fromStartup)
{
    // A call from the start-up window skips the check.
    if (!fromStartup && (authorState().PublicationOpen || hasChildren())) {
        mensajecerrar();
        return;
    }
    // The frame is maximized first when its viewport is smaller than 600x400.
    if (mdi->viewport()->width() < 600 || mdi->viewport()->height() < 400)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (wizardFactory)
        wizardFactory(*this);
}

void TMainForm::Open1Click(bool fromStartup)
{
    AuthorState& state = authorState();
    if (!fromStartup && (state.PublicationOpen || hasChildren())) {
        mensajecerrar();
        return;
    }
    FileRequest request;
    request.mode = FileRequest::Open;
    request.title = QStringLiteral("Open saved publication");
    request.filter = ql::authoringText(64);
    request.initialName = QStringLiteral("*.pub");
    request.initialDir = state.LastProjectDir.isEmpty() ? openDir_
                                                        : toNativePath(state.LastProjectDir);
    const QStringList chosen = prompts().chooseFiles(this, request);
    if (chosen.isEmpty())
        return;
    openDir_ = QFileInfo(chosen.first()).absolutePath();
    openFile_ = toDrive(chosen.first());
    // The folders are updated before the existence check, so a failed choice still moves the next
    // starting folder.
    state.LastProjectDir = folderPart(openFile_);
    saveDir_ = openDir_;
    archiveDir_ = openDir_;
    // A path that is not a plain file stops here, before any window is made.
    if (!QFileInfo(chosen.first()).isFile())
        return;
    Tpublication* pub = crearPublicationForm();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = pub->open(openFile_);
    QApplication::restoreOverrideCursor();
    if (!read) {
        // The file could not be read: the window goes away again without a question.
        pub->discard();
        return;
    }
    // The project file name is stored lowercased, and only after a successful read.
    state.ProjectFileName = openFile_.toLower();
    pub->showPages();
    File1Click();
}

void TMainForm::Save1Click()
{
    Tpublication* pub = authorState().PublicationWindow;
    // Same condition as Save1's enabled state, so a short cut that slips through still does
    // nothing without a caption.
    if (!pub || pub->caption().isEmpty())
        return;
    pub->save(authorState().ProjectFileName);
    File1Click();
}

void TMainForm::Saveas1Click()
{
    AuthorState& state = authorState();
    Tpublication* pub = state.PublicationWindow;
    if (!pub)
        return;
    FileRequest request;
    request.mode = FileRequest::Save;
    request.filter = ql::authoringText(64);
    request.initialDir = saveDir_;
    request.initialName = fileNamePart(state.ProjectFileName);
    const QStringList chosen = prompts().chooseFiles(this, request);
    if (chosen.isEmpty())
        return;
    // The chosen name always gets the ".pub" extension before the overwrite question, so the check
    // looks at the name actually written.
    const QString name = forceExtension(toDrive(chosen.first()), QStringLiteral(".pub"));
    if (driveFileExists(name)) {
        const QString question = name + QStringLiteral("\r\n") + ql::authoringText(23)
            + QStringLiteral("\r") + ql::authoringText(24);
        if (prompts().message(this, MsgKind::Warning, question, MsgButtons::YesNo)
            != MsgResult::Yes)
            return;
    }
    archiveDir_ = QFileInfo(chosen.first()).absolutePath();
    saveDir_ = archiveDir_;
    state.LastProjectDir = folderPart(name);
    // The project takes the new name only once it was written there.
    const QString previous = state.ProjectFileName;
    state.ProjectFileName = name;
    if (!pub->save(name))
        state.ProjectFileName = previous;
    File1Click();
}

void TMainForm::saveBtnClick()
{
    const Tpublication* pub = authorState().PublicationWindow;
    if (!pub) {
        prompts().message(this, MsgKind::Information, ql::authoringText(176), MsgButtons::Ok);
        return;
    }
    // A captioned project saves in place; an untitled one asks for a name.
    if (!pub->caption().isEmpty())
        Save1Click();
    else
        Saveas1Click();
}

void TMainForm::Compile1Click()
{
    Tpublication* pub = authorState().PublicationWindow;
    if (!pub) {
        prompts().message(this, MsgKind::Information, ql::authoringText(4), MsgButtons::Ok);
        return;
    }
    // Each guard ends the command: no project, a compile already running, a failed check, or a
    // project without leaves.
    if (pub->isCompiling())
        return; // one compile at a time
    if (!pub->checkPublication())
        return;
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
    // The archive name is derived from the chosen name by compileTargetName, and it is that
    // derived name that is checked and removed.
    const QString target = compileTargetName(toDrive(chosen.first()));
    const QString nativeTarget = toNativePath(target);
    if (QFileInfo(nativeTarget).isFile()) {
        const QString question = target + QStringLiteral("\r\n") + ql::authoringText(23)
            + QStringLiteral("\r\n") + ql::authoringText(24);
        if (prompts().message(this, MsgKind::Warning, question, MsgButtons::YesNo)
            != MsgResult::Yes)
            return;
        // Members would be appended to what is left: a target that cannot be removed stops here.
        if (!ql::platform::removeFile(nativeTarget.toStdString())) {
            prompts().message(this, MsgKind::Error,
                              target + QStringLiteral("\r\n")
                                  + QString::fromStdString(ql::platform::errorText(errno)),
                              MsgButtons::Ok);
            return;
        }
    }
    archiveFile_ = target;
    pub->compile(target, 1);
}

void TMainForm::setupbtnClick()
{
    // Without a setup-disk builder there is nothing to prepare for: leave the project alone.
    if (!setupDiskFactory)
        return;
    Tpublication* pub = authorState().PublicationWindow;
    // A project window is closed when no compiled archive exists on disk, before the setup-disk
    // builder runs.
    if (pub && (archiveFile_.isEmpty() || !driveFileExists(archiveFile_)))
        closePub();
    setupDiskFactory(*this);
}

void TMainForm::Preferences1Click()
{
    AuthorState& state = authorState();
    TFPRefer form(this);
    form.editor->setText(state.HtmlEditor);
    form.bitmap->setText(state.BitmapEditor);
    form.filter->setText(state.FileFilter);
    if (prompts().execDialog(&form) != QDialog::Accepted)
        return;
    state.HtmlEditor = form.editor->text();
    state.BitmapEditor = form.bitmap->text();
    // The file filter is stored lowercased; the two editor paths are stored as typed.
    state.FileFilter = form.filter->text().toLower();
}

void TMainForm::Exit1Click()
{
    // The exit handler, when set, replaces the plain exit of the event loop.
    if (exitHandler)
        exitHandler();
    else
        QCoreApplication::exit(0);
}

void TMainForm::helpin1Click()
{
    if (helpIndex)
        helpIndex(*this);
}

void TMainForm::About1Click()
{
    // Non-modal: the window is shown and this method returns at once.
    auto* about = new TAboutForm(authorState().VersionText, this);
    about->show();
}

// ---- closing ----

bool TMainForm::writeSettings()
{
    const AuthorState& state = authorState();
    AuthorSettings settings;
    // The same three fields the constructor reads, so a setting round-trips through the settings
    // file.
    settings.htmlEditor = state.HtmlEditor;
    settings.bitmapEditor = state.BitmapEditor;
    settings.fileFilter = state.FileFilter;
    return writeSettingsFile(settingsPath_, settings);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (Tpublication* pub = authorState().PublicationWindow; pub && pub->isCompiling()) {
        // The compile loop runs inside this window's events: stop it first, close afterwards.
        pub->CancelBtnClick();
        // The close is refused while compiling; closing has to be asked for again after the
        // compile stops.
        event->ignore();
        return;
    }
    // Child windows close first so that the project window can ask about unsaved changes.
    closePub();
    // Written after the child windows close, so it sees the state as they left it.
    writeSettings();
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride comes before the short cut is matched, so Save1's enabled state is current
    // when Ctrl+S acts; only widgets inside this window count, and the event is always passed on.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this)
            File1Click();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace ql::author
