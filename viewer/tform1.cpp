/*
 * Main viewer window that wraps a FrameView with a toolbar, a status panel, menus and an about
 * box, then opens a publication one second after it is built. Opening runs from openbtnClick,
 * optionally through the file dialog in Openfile, to OpenPublication. OpenPublication loads the
 * publication and its member index into locals and replaces pub_ and index_ only on success;
 * applyPublication then sets visibility, colours, strings and layout from the publication options
 * before the home page is loaded. The view calls back into the window for page and image bytes
 * expanded from index_, for link clicks and for busy state, and ProcessingHandler re-enables
 * commands and drops the wait cursor when processing ends. chooseFile, showMessage and terminate
 * are function members set in the constructor, and the code calls them instead of using the dialog
 * and quit calls directly. Files expanded to the temporary folder are deleted in closeEvent.
 */
#include "tform1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "colors.h"
#include "discovery.h"
#include "frameview.h"
#include "names.h"
#include "viewer_texts.h"

namespace ql::viewer {

namespace {

// Buttons sit 4 pixels below the top of a 46-pixel panel and are 38 high, which leaves 4 pixels
// below them.
constexpr int kToolbarHeight = 46;
constexpr int kButtonTop = 4;
constexpr int kButtonHeight = 38;

// The QByteArray copies the bytes, so the result stays valid after the stream is cleared or
// reused.
QByteArray bytesOf(const MemoryStream& m)
{
    return QByteArray(reinterpret_cast<const char*>(m.bytes().data()), static_cast<qsizetype>(m.bytes().size()));
}

} // namespace

TForm1::TForm1(const QStringList& args, const QString& exeFolder, FontInstaller fonts, QWidget* parent)
    : QMainWindow(parent), fonts_(std::move(fonts))
{
    setObjectName(QStringLiteral("Form1"));
    // waitCursor_ records the one pushed cursor, so each restore path pops it at most once; the
    // destructor pops it if it is still set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;

    // An empty result means the dialog was cancelled, which Openfile treats as no choice.
    chooseFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("Quillon Publications (*.htz)"),
                                            nullptr, QFileDialog::ReadOnly);
    };
    showMessage = [this](int icon, const QString& text) {
        QMessageBox box(static_cast<QMessageBox::Icon>(icon), windowTitle(), text, QMessageBox::Ok, this);
        box.exec();
    };
    terminate = [this] {
        close();
        QCoreApplication::quit();
    };

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("client"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    // This must follow setCentralWidget, because buildToolbar parents Panel2 to centralWidget()
    // and Panel2 is laid out below.
    buildToolbar();
    Panel3 = new QWidget(central);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* p3 = new QVBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    static_cast<QFrame*>(Panel1)->setFrameShape(QFrame::StyledPanel);
    auto* p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(4, 1, 4, 1);
    statusText_ = new QLabel(Panel1);
    statusText_->setObjectName(QStringLiteral("statusText"));
    p1->addWidget(statusText_);
    // From top to bottom: the toolbar, the page area (stretch 1 takes the spare height), then the
    // status panel.
    layout->addWidget(Panel2);
    layout->addWidget(Panel3, 1);
    layout->addWidget(Panel1);

    makeVi();
    p3->addWidget(vi_);
    // buildMenus reads vi_->viewImages() for the ShowImages check, so it must come after makeVi.
    buildMenus();
    buildAbout();

    setWindowTitle(QStringLiteral("QLViewer 2.23"));
    move(0, 0);

    abretimer_ = new QTimer(this);
    abretimer_->setObjectName(QStringLiteral("abretimer"));
    abretimer_->setSingleShot(true);
    abretimer_->setInterval(1000);
    connect(abretimer_, &QTimer::timeout, this, [this] {
        abretimer_->stop();
        // The wait cursor is dropped before openbtnClick, which may show the file dialog.
        if (waitCursor_) {
            QApplication::restoreOverrideCursor();
            waitCursor_ = false;
        }
        openbtnClick();
    });
    statusTimer_ = new QTimer(this);
    statusTimer_->setSingleShot(true);
    statusTimer_->setInterval(5000);

    // Every top-level menu and the toolbar stay hidden until a publication says otherwise.
    ajustaVisibles(false);
    // With loaded_ still false this disables the page commands, and because waitCursor_ is set it
    // also pops the wait cursor pushed above.
    ProcessingHandler(false);

    // The startup choice supplies the dialog's first folder and a file name that openbtnClick may
    // open without asking.
    const StartupChoice choice = decideStartup(args, exeFolder);
    dialogFolder_ = choice.initialFolder;
    dialogFileName_ = choice.fileName;
    abretimer_->start();
}

TForm1::~TForm1()
{
    if (waitCursor_) QApplication::restoreOverrideCursor();
}

void TForm1::makeVi()
{
    vi_ = new FrameView(Panel3);
    vi_->setObjectName(QStringLiteral("viewer"));
    vi_->setViewImages(true);
    vi_->setHistoryMaxCount(20);
    vi_->setDefFontSize(12);
    vi_->setDefFontName(QStringLiteral("Times New Roman"));
    vi_->setNoSelect(false);
    vi_->onStreamRequest = [this](const QString& name) { return viewerStreamRequest(name); };
    vi_->onImageRequest = [this](const QString& name) { return viewerImageRequest(name); };
    vi_->onHotSpotTargetClick = [this](const QString& t, const QString& u, bool& h) { hotSpotTargetClick(t, u, h); };
    vi_->onHotSpotTargetCovered = [this](const QString& t, const QString& u) { hotSpotCovered(t, u); };
    vi_->onProcessing = [this](bool busy) { ProcessingHandler(busy); };
    vi_->onMouseMove = [this](QWidget*, Qt::KeyboardModifiers, QPoint) {
        // Mouse moves put the page title back in the status line, but not before a publication is
        // loaded and not while statusTimer_ holds a link URL there.
        if (!statusTimer_->isActive() && loaded_) setStatus(vi_->documentTitle());
    };
    // Texts the view asks for come from obs, so they follow language_.
    vi_->onTextLookup = [this](int id) { return obs(id); };
}

void TForm1::buildToolbar()
{
    Panel2 = new QWidget(centralWidget());
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(kToolbarHeight);
    // Every button starts at x 0 and width 45; ajustabotones then lines them up from left to
    // right.
    auto make = [this](QToolButton*& b, const char* name) {
        b = new QToolButton(Panel2);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setGeometry(0, kButtonTop, 45, kButtonHeight);
    };
    make(homebutton, "homebutton");
    make(backbutton, "backbutton");
    make(findbtn, "findbtn");
    make(FindAllBtn, "FindAllBtn");
    make(printbtn, "printbtn");
    make(FontMBtn, "FontMBtn");
    make(FontPbtn, "FontPbtn");
    homebutton->move(2, kButtonTop);
    connect(homebutton, &QToolButton::clicked, this, &TForm1::HomeButtonClick);
    connect(backbutton, &QToolButton::clicked, this, &TForm1::BackClick);
    connect(FontMBtn, &QToolButton::clicked, this, [this] { fuenteSIze(QStringLiteral("FontMBtn")); });
    connect(FontPbtn, &QToolButton::clicked, this, [this] { fuenteSIze(QStringLiteral("FontPbtn")); });
    ajustabotones();
}

void TForm1::buildMenus()
{
    // The action is returned so that callers can chain setShortcut or setCheckable.
    auto action = [this](QMenu* menu, QAction*& a, const char* name) {
        a = menu->addAction(QString());
        a->setObjectName(QLatin1String(name));
        return a;
    };
    auto menu = [this](QMenu*& m, const char* name) {
        m = menuBar()->addMenu(QString());
        m->setObjectName(QLatin1String(name));
    };
    menu(File1, "File1");
    action(File1, Open1, "Open1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    action(File1, Print1, "Print1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    action(File1, Exit1, "Exit1");
    connect(Open1, &QAction::triggered, this, &TForm1::Openfile);
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    menu(Edit1, "Edit1");
    action(Edit1, Find1, "Find1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    action(Edit1, Findall1, "Findall1");
    action(Edit1, CopyItem, "CopyItem")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    N2 = Edit1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    action(Edit1, SelectAllItem, "SelectAllItem");
    // Copy is re-checked each time the Edit menu opens and is enabled only while text is selected.
    connect(Edit1, &QMenu::aboutToShow, this, [this] { CopyItem->setEnabled(vi_->selectionLength() > 0); });
    connect(CopyItem, &QAction::triggered, this, [this] { vi_->copyToClipboard(); });
    connect(SelectAllItem, &QAction::triggered, this, [this] { vi_->selectAll(); });

    menu(Navigate1, "Navigate1");
    action(Navigate1, GoHome1, "GoHome1");
    action(Navigate1, GoBack1, "GoBack1");
    connect(GoHome1, &QAction::triggered, this, &TForm1::HomeButtonClick);
    connect(GoBack1, &QAction::triggered, this, [this] { vi_->goBack(); });

    menu(Options1, "Options1");
    action(Options1, ShowImages, "ShowImages")->setCheckable(true);
    ShowImages->setChecked(vi_->viewImages());
    // Toggling images reloads the page so that the change shows.
    connect(ShowImages, &QAction::toggled, this, [this](bool on) { vi_->setViewImages(on); vi_->reload(); });
    FontSize1 = Options1->addMenu(QString());
    FontSize1->setObjectName(QStringLiteral("FontSize1"));
    action(FontSize1, FontP1, "FontP1")->setShortcut(QKeySequence(Qt::Key_F4));
    action(FontSize1, FontM1, "FontM1")->setShortcut(QKeySequence(Qt::Key_F3));
    connect(FontP1, &QAction::triggered, this, [this] { fuenteSIze(QStringLiteral("FontP1")); });
    connect(FontM1, &QAction::triggered, this, [this] { fuenteSIze(QStringLiteral("FontM1")); });

    menu(Help1, "Help1");
    action(Help1, Helpindex1, "Helpindex1");
    action(Help1, About1, "About1");
    connect(About1, &QAction::triggered, this, &TForm1::showAbout);
    connect(Helpindex1, &QAction::triggered, this, [this] {
        // The first served member whose file-name part is exactly help.htm or help.html is loaded
        // by that part; when none matches, nothing happens.
        for (const std::string& n : index_.servedNames()) {
            const std::string part = memberFileNamePart(n);
            if (part == "help.htm" || part == "help.html") {
                vi_->loadFromFile(QString::fromStdString(part));
                return;
            }
        }
    });
}

void TForm1::buildAbout()
{
    aboutbox = new QFrame(centralWidget());
    aboutbox->setObjectName(QStringLiteral("aboutbox"));
    aboutbox->setFrameShape(QFrame::Box);
    aboutbox->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(aboutbox);
    aboutTitle_ = new QLabel(aboutbox);
    aboutTitle_->setObjectName(QStringLiteral("aboutTitle"));
    auto* version = new QLabel(QStringLiteral("Version 2.23 for W95/NT"), aboutbox);
    version->setObjectName(QStringLiteral("version"));
    // Two address labels: a mail address and a web page, opened through the desktop.
    const struct {
        const char* name;
        const char* url;
        const char* caption;
    } links[] = {{"UrlLabel1", "mailto:support@example.com", "support@example.com"},
                 {"UrlLabel2", "https://www.example.com/", "www.example.com"}};
    for (const auto& link : links) {
        auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(QLatin1String(link.url), QLatin1String(link.caption)),
                                 aboutbox);
        label->setObjectName(QLatin1String(link.name));
        label->setTextFormat(Qt::RichText);
        label->setOpenExternalLinks(true);
        label->setCursor(Qt::PointingHandCursor);
        l->addWidget(label);
    }
    auto* close = new QToolButton(aboutbox);
    close->setObjectName(QStringLiteral("aboutClose"));
    close->setText(QStringLiteral("OK"));
    connect(close, &QToolButton::clicked, aboutbox, &QWidget::hide);
    // Title and version go ahead of the link labels already added, giving title, version, links,
    // then OK.
    l->insertWidget(0, aboutTitle_);
    l->insertWidget(1, version);
    l->addWidget(close, 0, Qt::AlignHCenter);
    aboutbox->setMinimumWidth(320);
    aboutbox->adjustSize();
    // The box stays hidden until showAbout or an "about" link.
    aboutbox->hide();
}

QString TForm1::obs(int id) const
{
    // language_ is set only in applyPublication, so before that the texts use its initial value.
    return viewerText(id, language_);
}

// ---------------------------------------------------------------------------------------------
// Opening

void TForm1::openbtnClick()
{
    // When the startup file name can be opened directly, the dialog is skipped.
    if (canOpenDirectly(dialogFileName_)) {
        OpenPublication();
        return;
    }
    Openfile();
}

void TForm1::Openfile()
{
    const QString chosen = chooseFile(dialogFolder_);
    if (chosen.isEmpty()) {
        // Cancelling before any publication has opened ends the program; after that, cancelling
        // keeps the one shown.
        if (openCount_ == 0) terminate();
        return;
    }
    dialogFileName_ = chosen;
    dialogFolder_ = QFileInfo(chosen).absolutePath();
    OpenPublication();
}

bool TForm1::OpenPublication()
{
    Panel3->show();
    imageStream_.clear();
    // The new publication is read aside: if it cannot be read, the one shown goes on serving.
    LoadedPublication loadedPub;
    MemberIndex loadedIndex;
    try {
        // loadPublication fills loadedIndex and returns the publication, and throws on failure.
        loadedPub = loadPublication(loadedIndex, QFileInfo(dialogFileName_).absoluteFilePath().toStdString(), fonts_);
    } catch (const std::exception& e) {
        if (waitCursor_) {
            QApplication::restoreOverrideCursor();
            waitCursor_ = false;
        }
        showMessage(QMessageBox::Critical, QString::fromStdString(e.what()));
        // Nothing to show: offer the open dialog instead of an empty window.
        if (openCount_ == 0) Openfile();
        return false;
    }
    // Both are replaced together only after the load succeeded.
    index_ = std::move(loadedIndex);
    pub_ = std::move(loadedPub);
    for (const QString& m : pub_.fontMessages) showMessage(QMessageBox::Information, m);
    applyPublication();
    // With a screenshot path set, the next end of processing grabs the window 700 ms later and
    // quits.
    if (!screenshotPath_.isEmpty()) screenshotArmed_ = true;
    // Only the file-name part of the home page is passed to the view.
    vi_->loadFromFile(fileNamePart(pub_.options.home));
    return true;
}

void TForm1::applyPublication()
{
    const ViewerOptions& o = pub_.options;
    CopyItem->setVisible(o.copyBtn);
    N2->setVisible(o.copyBtn);
    SelectAllItem->setVisible(o.copyBtn);
    // Without copying allowed, selection is turned off too, and the copy, separator and select-all
    // items are hidden.
    vi_->setNoSelect(!o.copyBtn);
    Panel1->setVisible(o.status);
    // blind hides the toolbar and every top-level menu.
    ajustaVisibles(!o.blind);
    if (o.vga) ajustavGA();
    else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // An empty title keeps the current window title.
    if (!o.title.isEmpty()) setWindowTitle(o.title);
    language_ = o.language;
    cargacolores();
    // From here on, ProcessingHandler and onMouseMove enable commands and update the status line.
    loaded_ = true;
    cargastrings();
    configura();
}

void TForm1::cargacolores()
{
    const ViewerOptions& o = pub_.options;
    // Stored colours are resolved against the window palette.
    vi_->setDefFontColor(colorFromStored(o.fontColor, palette()));
    vi_->setDefHotSpotColor(colorFromStored(o.linkColor, palette()));
    vi_->setDefBackground(colorFromStored(o.backColor, palette()));
    vi_->setDefFontSize(static_cast<int>(o.fontSize));
    if (!o.fontName.isEmpty()) vi_->setDefFontName(o.fontName);
}

void TForm1::cargastrings()
{
    // Buttons are laid out again first, because their width depends on the language_ just set.
    ajustabotones();
    File1->setTitle(obs(8));
    Open1->setText(obs(9));
    Print1->setText(obs(10));
    Exit1->setText(obs(11));
    Edit1->setTitle(obs(12));
    Find1->setText(obs(13));
    Findall1->setText(obs(14));
    CopyItem->setText(obs(15));
    SelectAllItem->setText(obs(16));
    Navigate1->setTitle(obs(17));
    GoHome1->setText(obs(18));
    GoBack1->setText(obs(19));
    Options1->setTitle(obs(20));
    ShowImages->setText(obs(21));
    FontSize1->setTitle(obs(22));
    FontP1->setText(obs(23));
    FontM1->setText(obs(24));
    Help1->setTitle(obs(27));
    Helpindex1->setText(obs(28));
    About1->setText(obs(29));
    QToolButton* buttons[] = {homebutton, backbutton, findbtn, FindAllBtn, printbtn, FontMBtn, FontPbtn};
    // Button i gets text id 30+i and tooltip id 39+i, so homebutton uses 30 and 39 and FontPbtn
    // uses 36 and 45.
    for (int i = 0; i < 7; ++i) {
        buttons[i]->setText(obs(30 + i));
        buttons[i]->setToolTip(obs(39 + i));
    }
}

void TForm1::ajustabotones()
{
    // Buttons are 60 pixels wide for "DU" and 45 otherwise.
    const int w = language_ == QLatin1String("DU") ? 60 : 45;
    QToolButton* five[] = {homebutton, backbutton, findbtn, FindAllBtn, printbtn};
    QToolButton* next[] = {backbutton, findbtn, FindAllBtn, printbtn, FontMBtn};
    // Each of the first five buttons gets width w, and the next button is placed right after it:
    // with w 45 and home at x 2, back lands at 47, then 92, 137, 182, with FontMBtn at 227 and
    // FontPbtn at 272.
    for (int i = 0; i < 5; ++i) {
        five[i]->resize(w, kButtonHeight);
        next[i]->move(five[i]->x() + w, kButtonTop);
    }
    FontPbtn->move(FontMBtn->x() + FontMBtn->width(), kButtonTop);
}

void TForm1::ajustaVisibles(bool visible)
{
    Panel2->setVisible(visible);
    // Hiding each menu's action empties the menu bar without removing the menus.
    for (QMenu* m : {File1, Edit1, Help1, Options1, Navigate1}) m->menuAction()->setVisible(visible);
}

void TForm1::ajustavGA()
{
    // setWindowFlags hides the window, which is why both branches below show it again.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Without a screen, 1024×768 is assumed.
    const QRect screenRect = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
    // Screens 640 pixels wide or less get the whole screen, maximized; wider ones get a fixed
    // 640×480 window centred on them, e.g. at (192, 144) on 1024×768.
    if (screenRect.width() <= 640) {
        setGeometry(screenRect);
        showMaximized();
        return;
    }
    setWindowState(Qt::WindowNoState);
    setFixedSize(640, 480);
    move((screenRect.width() - 640) / 2, (screenRect.height() - 480) / 2);
    show();
}

void TForm1::configura()
{
    const ViewerOptions& o = pub_.options;
    const QString home = fileNamePart(o.home);
    const qsizetype dot = home.indexOf(u'.');
    // The home name with its extension replaced by "hlp", e.g. index.htm gives index.hlp, is
    // looked for relative to the working directory.
    const QString hlp = (dot < 0 ? home : home.left(dot + 1)) + QStringLiteral("hlp");
    Helpindex1->setVisible(hasHelpPage(index_) || QFileInfo::exists(hlp));
    Open1->setVisible(o.openBut);
    Print1->setVisible(o.printBut);
    printbtn->setVisible(o.printBut);
    // When printing is off, FontMBtn takes printbtn's place and FontPbtn follows it.
    FontMBtn->move(o.printBut ? printbtn->x() + printbtn->width() : printbtn->x(), kButtonTop);
    FontPbtn->move(FontMBtn->x() + FontMBtn->width(), kButtonTop);
    aboutTitle_->setText(o.title);
    // openCount_ counts successful opens; Openfile and OpenPublication read it to decide whether a
    // failure or cancel ends the program.
    ++openCount_;
    centreAbout();
}

// ---------------------------------------------------------------------------------------------
// Supply

std::optional<QByteArray> TForm1::viewerStreamRequest(const QString& name)
{
    // A page request shows the wait cursor; ProcessingHandler(false) takes it down when the view
    // finishes.
    if (!waitCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
    const std::string member = index_.obtienefile(name);
    // A name that is not in the index gives nothing.
    if (member.empty()) return std::nullopt;
    MemoryStream doc;
    index_.expand(member, doc); // errors reach the component, which shows them in place of the page
    return bytesOf(doc);
}

std::optional<QByteArray> TForm1::viewerImageRequest(const QString& name)
{
    try {
        const std::string member = index_.obtienefile(name);
        if (member.empty()) return std::nullopt;
        // The shared buffer is emptied first: the component gets exactly this member's bytes.
        imageStream_.clear();
        index_.expand(member, imageStream_);
        return bytesOf(imageStream_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString TForm1::expandToTemp(const std::string& memberName)
{
    // An empty path means there is no temporary folder or the member could not be expanded.
    if (!tempDir_.isValid()) return QString();
    try {
        const QString path = QString::fromStdString(index_.expandToFolder(memberName, tempDir_.path().toStdString()));
        // The path is recorded so that closeEvent deletes it.
        deleteOnClose_ << path;
        return path;
    } catch (const std::exception&) {
        return QString();
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void TForm1::ProcessingHandler(bool busy)
{
    QWidget* buttons[] = {findbtn, FindAllBtn, FontPbtn, FontMBtn, printbtn};
    QAction* actions[] = {Print1, Find1, Findall1, SelectAllItem};
    // While busy, back, find, print, the font buttons, their actions and Open are disabled;
    // homebutton is left as it is.
    if (busy) {
        backbutton->setEnabled(false);
        for (QWidget* b : buttons) b->setEnabled(false);
        for (QAction* a : actions) a->setEnabled(false);
        Open1->setEnabled(false);
        return;
    }
    // Back is enabled only when history reaches beyond the current index: with 3 entries, index 1
    // allows it and index 2 does not.
    backbutton->setEnabled(loaded_ && vi_->historyCount() - 1 > vi_->historyIndex());
    for (QWidget* b : buttons) b->setEnabled(loaded_);
    for (QAction* a : actions) a->setEnabled(loaded_);
    homebutton->setEnabled(loaded_);
    Open1->setEnabled(true);
    if (loaded_) setStatus(vi_->documentTitle());
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
    if (screenshotArmed_) {
        // The flag is cleared first, so the screenshot is taken once.
        screenshotArmed_ = false;
        QTimer::singleShot(700, this, &TForm1::takeScreenshot);
    }
}

void TForm1::HomeButtonClick()
{
    vi_->loadFromFile(pub_.options.dir + fileNamePart(pub_.options.home));
}

void TForm1::BackClick()
{
    // A beep signals that there is no page to go back to.
    if (!vi_->goBack()) QApplication::beep();
}

void TForm1::fuenteSIze(const QString& componentName)
{
    // The sender's name gives the direction: the minus button or menu item decreases, anything
    // else increases.
    const bool decrease = componentName == QLatin1String("FontMBtn") || componentName == QLatin1String("FontM1");
    const int size = vi_->defFontSize() + (decrease ? -1 : 1);
    // Sizes stay within 7 to 30; a step past either end beeps and keeps the size, and the page
    // reloads either way.
    if (size < 7 || size > 30) QApplication::beep();
    else vi_->setDefFontSize(size);
    vi_->reload();
}

void TForm1::showAbout()
{
    centreAbout();
    aboutbox->show();
    aboutbox->raise();
}

void TForm1::centreAbout()
{
    QWidget* c = centralWidget();
    // The box is centred in the central widget: with 800×600 and a 320×200 box it goes to (240,
    // 200).
    aboutbox->move((c->width() - aboutbox->width()) / 2, (c->height() - aboutbox->height()) / 2);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Keeps the about box centred as the window is resized.
    if (aboutbox) centreAbout();
}

void TForm1::hotSpotTargetClick(const QString& /*target*/, const QString& url, bool& handled)
{
    // Internet addresses go to the desktop; every other link is followed by the component.
    const qsizetype colon = url.indexOf(u':');
    // A scheme of two or more characters before the colon counts as an address, unless the URL
    // contains "file:"; a one-letter prefix such as "c:" (colon at 1) is left to the view.
    if (colon >= 2 && !url.toUpper().contains(QLatin1String("FILE:"))) {
        const QString t = url.trimmed();
        const QString lower = t.toLower();
        if (lower.startsWith(QLatin1String("http")) || lower.startsWith(QLatin1String("mailto")))
            QDesktopServices::openUrl(QUrl(t));
        else
            setStatus(url);
        handled = true;
        return;
    }
    // The pseudo-links "close" and "about", in any case, act on the window instead of the view.
    if (url.compare(QLatin1String("close"), Qt::CaseInsensitive) == 0) {
        handled = true;
        close();
        return;
    }
    if (url.compare(QLatin1String("about"), Qt::CaseInsensitive) == 0) {
        handled = true;
        showAbout();
    }
}

void TForm1::hotSpotCovered(const QString& /*target*/, const QString& url)
{
    if (!pub_.options.showUrl) return;
    const qsizetype hash = url.indexOf(u'#');
    // The status shows the part after '#', so page.htm#sec shows "sec"; a URL holding "#*" or no
    // '#' is shown whole.
    setStatus(url.contains(QLatin1String("#*")) || hash < 0 ? url : url.mid(hash + 1));
    // For 5 seconds, mouse moves do not overwrite the URL with the page title.
    statusTimer_->start();
}

void TForm1::setStatus(const QString& text)
{
    statusText_->setText(text);
}

void TForm1::takeScreenshot()
{
    // The window is grabbed, saved to the screenshot path, then the program quits.
    const QPixmap shot = grab();
    shot.save(screenshotPath_);
    close();
    QCoreApplication::quit();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Expanded files are deleted before their folder is removed.
    for (const QString& f : deleteOnClose_) QFile::remove(f);
    deleteOnClose_.clear();
    tempDir_.remove();
    QMainWindow::closeEvent(event);
}

} // namespace ql::viewer
