#include "viewer/viewer_window.h"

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
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "render/colors.h"
#include "viewer/discovery.h"
#include "viewer/media/animated_image.h"
#include "render/frameview.h"
#include "render/htmlview.h"
#include "viewer/names.h"
#include "strings/viewer_texts.h"

namespace ql::viewer {

namespace {

constexpr int kToolbarHeight = 46;
constexpr int kButtonTop = 4;
constexpr int kButtonHeight = 38;

QByteArray bytesOf(const MemoryStream& m)
{
    return QByteArray(reinterpret_cast<const char*>(m.bytes().data()), static_cast<qsizetype>(m.bytes().size()));
}

} // namespace

ViewerWindow::ViewerWindow(const QStringList& args, const QString& exeFolder, FontInstaller fonts, QWidget* parent)
    : QMainWindow(parent), fonts_(std::move(fonts))
{
    setObjectName(QStringLiteral("viewerWindow"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;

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
    printView = [this](HtmlView& view) {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, 9999);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dialog.exec() != QDialog::Accepted) return;
        if (printer.printRange() == QPrinter::PageRange) view.print(&printer, printer.fromPage(), printer.toPage());
        else view.print(&printer, 1, 9999);
    };

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("client"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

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
    statusText_->setObjectName(QStringLiteral("statusText"));
    p1->addWidget(statusText_);
    layout->addWidget(toolbar_);
    layout->addWidget(clientArea_, 1);
    layout->addWidget(statusBar_);

    makeView();
    p3->addWidget(view_);
    buildMenus();
    buildAbout();

    setWindowTitle(QStringLiteral("QLViewer 2.23"));
    move(0, 0);

    openTimer_ = new QTimer(this);
    openTimer_->setObjectName(QStringLiteral("openTimer"));
    openTimer_->setSingleShot(true);
    openTimer_->setInterval(1000);
    connect(openTimer_, &QTimer::timeout, this, [this] {
        openTimer_->stop();
        if (waitCursor_) {
            QApplication::restoreOverrideCursor();
            waitCursor_ = false;
        }
        openDeferred();
    });
    statusTimer_ = new QTimer(this);
    statusTimer_->setSingleShot(true);
    statusTimer_->setInterval(5000);

    // Every top-level menu and the toolbar stay hidden until a publication says otherwise.
    setCommandsVisible(false);
    processingChanged(false);

    const StartupChoice choice = decideStartup(args, exeFolder);
    dialogFolder_ = choice.initialFolder;
    dialogFileName_ = choice.fileName;
    openTimer_->start();
}

ViewerWindow::~ViewerWindow()
{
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
    view_->onStreamRequest = [this](const QString& name) { return viewerStreamRequest(name); };
    view_->onImageRequest = [this](const QString& name) { return viewerImageRequest(name); };
    view_->onHotSpotTargetClick = [this](const QString& t, const QString& u, bool& h) { hotSpotTargetClick(t, u, h); };
    view_->onHotSpotTargetCovered = [this](const QString& t, const QString& u) { hotSpotCovered(t, u); };
    view_->onProcessing = [this](bool busy) { processingChanged(busy); };
    view_->onMouseMove = [this](QWidget*, Qt::KeyboardModifiers, QPoint) {
        if (!statusTimer_->isActive() && loaded_) setStatus(view_->documentTitle());
    };
    view_->onTextLookup = [this](int id) { return uiText(id); };
    view_->onSoundRequest = [this](const QString& tagText) { media_->playSound(tagText); };

    MediaHost host;
    host.findMember = [this](const QString& requested) { return index_.memberForName(requested); };
    host.expandToTemp = [this](const std::string& member) { return expandToTemp(member); };
    host.warn = [this](const QString& text) { showMessage(QMessageBox::Warning, text); };
    host.text = [this](int id) { return uiText(id); };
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
    homeButton_->move(2, kButtonTop);
    connect(homeButton_, &QToolButton::clicked, this, &ViewerWindow::goHome);
    connect(backButton_, &QToolButton::clicked, this, &ViewerWindow::backClicked);
    connect(smallerFontButton_, &QToolButton::clicked, this, [this] { changeFontSize(-1); });
    connect(largerFontButton_, &QToolButton::clicked, this, [this] { changeFontSize(+1); });
    connect(findAllButton_, &QToolButton::clicked, this, &ViewerWindow::openSearchWindow);
    layoutButtons();

    // The animated logo at the toolbar's right edge.
    logo_ = makeToolbarLogo(toolbar_);
    logo_->setCursor(Qt::PointingHandCursor);
    logo_->onMouseUp = [this] { showAbout(); };
    toolbar_->installEventFilter(this);
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == toolbar_ && event->type() == QEvent::Resize && logo_)
        logo_->move(toolbar_->width() - logo_->width() - 2, (toolbar_->height() - logo_->height()) / 2);
    return QMainWindow::eventFilter(watched, event);
}

void ViewerWindow::buildMenus()
{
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
    action(fileMenu_, printAction_, "printAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    action(fileMenu_, exitAction_, "exitAction");
    connect(openAction_, &QAction::triggered, this, &ViewerWindow::openWithDialog);
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);

    menu(editMenu_, "editMenu");
    action(editMenu_, findAction_, "findAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    action(editMenu_, findAllAction_, "findAllAction");
    connect(findAllAction_, &QAction::triggered, this, &ViewerWindow::openSearchWindow);
    action(editMenu_, copyAction_, "copyAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    copySeparator_ = editMenu_->addSeparator();
    copySeparator_->setObjectName(QStringLiteral("copySeparator"));
    action(editMenu_, selectAllAction_, "selectAllAction");
    connect(editMenu_, &QMenu::aboutToShow, this, [this] { copyAction_->setEnabled(view_->selectionLength() > 0); });
    connect(copyAction_, &QAction::triggered, this, [this] { view_->copyToClipboard(); });
    connect(selectAllAction_, &QAction::triggered, this, [this] { view_->selectAll(); });

    menu(navigateMenu_, "navigateMenu");
    action(navigateMenu_, goHomeAction_, "goHomeAction");
    action(navigateMenu_, goBackAction_, "goBackAction");
    connect(goHomeAction_, &QAction::triggered, this, &ViewerWindow::goHome);
    connect(goBackAction_, &QAction::triggered, this, [this] { view_->goBack(); });

    menu(optionsMenu_, "optionsMenu");
    action(optionsMenu_, showImagesAction_, "showImagesAction")->setCheckable(true);
    showImagesAction_->setChecked(view_->viewImages());
    connect(showImagesAction_, &QAction::toggled, this, [this](bool on) { view_->setViewImages(on); view_->reload(); });
    fontSizeMenu_ = optionsMenu_->addMenu(QString());
    fontSizeMenu_->setObjectName(QStringLiteral("fontSizeMenu"));
    action(fontSizeMenu_, largerFontAction_, "largerFontAction")->setShortcut(QKeySequence(Qt::Key_F4));
    action(fontSizeMenu_, smallerFontAction_, "smallerFontAction")->setShortcut(QKeySequence(Qt::Key_F3));
    connect(largerFontAction_, &QAction::triggered, this, [this] { changeFontSize(+1); });
    connect(smallerFontAction_, &QAction::triggered, this, [this] { changeFontSize(-1); });

    menu(helpMenu_, "helpMenu");
    action(helpMenu_, helpIndexAction_, "helpIndexAction");
    action(helpMenu_, aboutAction_, "aboutAction");
    connect(aboutAction_, &QAction::triggered, this, &ViewerWindow::showAbout);
    connect(helpIndexAction_, &QAction::triggered, this, [this] {
        for (const std::string& n : index_.servedNames()) {
            const std::string part = memberFileNamePart(n);
            if (part == "help.htm" || part == "help.html") {
                view_->loadFromFile(QString::fromStdString(part));
                return;
            }
        }
    });
}

void ViewerWindow::buildAbout()
{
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
        auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(QLatin1String(link.url), QLatin1String(link.caption)),
                                 aboutBox_);
        label->setObjectName(QLatin1String(link.name));
        label->setTextFormat(Qt::RichText);
        label->setOpenExternalLinks(true);
        label->setCursor(Qt::PointingHandCursor);
        l->addWidget(label);
    }
    auto* close = new QToolButton(aboutBox_);
    close->setObjectName(QStringLiteral("aboutClose"));
    close->setText(QStringLiteral("OK"));
    connect(close, &QToolButton::clicked, aboutBox_, &QWidget::hide);
    l->insertWidget(0, aboutTitle_);
    l->insertWidget(1, version);
    l->addWidget(close, 0, Qt::AlignHCenter);
    aboutBox_->setMinimumWidth(320);
    aboutBox_->adjustSize();
    aboutBox_->hide();
}

QString ViewerWindow::uiText(int id) const
{
    return viewerText(id, language_);
}

// ---------------------------------------------------------------------------------------------
// Opening

void ViewerWindow::openDeferred()
{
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
        if (openCount_ == 0) terminate();
        return;
    }
    dialogFileName_ = chosen;
    dialogFolder_ = QFileInfo(chosen).absolutePath();
    openPublication();
}

bool ViewerWindow::openPublication()
{
    media_->closeSound();
    clientArea_->show();
    imageStream_.clear();
    // The new publication is read aside: if it cannot be read, the one shown goes on serving.
    LoadedPublication loadedPub;
    MemberIndex loadedIndex;
    try {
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
    // The search window and the kept pages belong to the publication that is closing.
    if (searchWindow_) searchWindow_->close();
    search_.reset();
    index_ = std::move(loadedIndex);
    pub_ = std::move(loadedPub);
    for (const QString& m : pub_.fontMessages) showMessage(QMessageBox::Information, m);
    applyPublication();
    if (!screenshotPath_.isEmpty()) screenshotArmed_ = true;
    view_->loadFromFile(fileNamePart(pub_.options.home));
    return true;
}

void ViewerWindow::applyPublication()
{
    const ViewerOptions& o = pub_.options;
    copyAction_->setVisible(o.copyButton);
    copySeparator_->setVisible(o.copyButton);
    selectAllAction_->setVisible(o.copyButton);
    view_->setNoSelect(!o.copyButton);
    statusBar_->setVisible(o.statusBar);
    setCommandsVisible(!o.blind);
    if (o.vgaSize) fixVgaSize();
    else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (!o.title.isEmpty()) setWindowTitle(o.title);
    language_ = QString::fromLatin1(languageWord(o.language));
    applyColors();
    loaded_ = true;
    applyTexts();
    configureCommands();
}

void ViewerWindow::applyColors()
{
    const ViewerOptions& o = pub_.options;
    view_->setDefFontColor(colorFromStored(o.fontColor, palette()));
    view_->setDefHotSpotColor(colorFromStored(o.linkColor, palette()));
    view_->setDefBackground(colorFromStored(o.backColor, palette()));
    view_->setDefFontSize(static_cast<int>(o.fontSize));
    if (!o.fontName.isEmpty()) view_->setDefFontName(o.fontName);
}

void ViewerWindow::applyTexts()
{
    layoutButtons();
    fileMenu_->setTitle(uiText(8));
    openAction_->setText(uiText(9));
    printAction_->setText(uiText(10));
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
    QToolButton* buttons[] = {homeButton_, backButton_, findButton_, findAllButton_, printButton_, smallerFontButton_, largerFontButton_};
    for (int i = 0; i < 7; ++i) {
        buttons[i]->setText(uiText(30 + i));
        buttons[i]->setToolTip(uiText(39 + i));
    }
}

void ViewerWindow::layoutButtons()
{
    const int w = language_ == QLatin1String("DU") ? 60 : 45;
    QToolButton* five[] = {homeButton_, backButton_, findButton_, findAllButton_, printButton_};
    QToolButton* next[] = {backButton_, findButton_, findAllButton_, printButton_, smallerFontButton_};
    for (int i = 0; i < 5; ++i) {
        five[i]->resize(w, kButtonHeight);
        next[i]->move(five[i]->x() + w, kButtonTop);
    }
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
    const QRect screenRect = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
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

void ViewerWindow::configureCommands()
{
    const ViewerOptions& o = pub_.options;
    const QString home = fileNamePart(o.home);
    const qsizetype dot = home.indexOf(u'.');
    const QString hlp = (dot < 0 ? home : home.left(dot + 1)) + QStringLiteral("hlp");
    helpIndexAction_->setVisible(hasHelpPage(index_) || QFileInfo::exists(hlp));
    openAction_->setVisible(o.openButton);
    printAction_->setVisible(o.printButton);
    printButton_->setVisible(o.printButton);
    smallerFontButton_->move(o.printButton ? printButton_->x() + printButton_->width() : printButton_->x(), kButtonTop);
    largerFontButton_->move(smallerFontButton_->x() + smallerFontButton_->width(), kButtonTop);
    aboutTitle_->setText(o.title);
    ++openCount_;
    centreAbout();
}

// ---------------------------------------------------------------------------------------------
// Supply

std::optional<QByteArray> ViewerWindow::viewerStreamRequest(const QString& name)
{
    if (!waitCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
    const std::string member = index_.memberForName(name);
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
    if (!tempDir_.isValid()) return QString();
    try {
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
    QAction* actions[] = {printAction_, findAction_, findAllAction_, selectAllAction_};
    if (busy) {
        backButton_->setEnabled(false);
        for (QWidget* b : buttons) b->setEnabled(false);
        for (QAction* a : actions) a->setEnabled(false);
        openAction_->setEnabled(false);
        return;
    }
    backButton_->setEnabled(loaded_ && view_->historyCount() - 1 > view_->historyIndex());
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
        QTimer::singleShot(700, this, &ViewerWindow::takeScreenshot);
    }
}

void ViewerWindow::goHome()
{
    view_->loadFromFile(pub_.options.publicationDir + fileNamePart(pub_.options.home));
}

void ViewerWindow::backClicked()
{
    if (!view_->goBack()) QApplication::beep();
}

void ViewerWindow::changeFontSize(int step)
{
    const int size = view_->defFontSize() + step;
    if (size < 7 || size > 30) QApplication::beep();
    else view_->setDefFontSize(size);
    view_->reload();
}

void ViewerWindow::showAbout()
{
    centreAbout();
    aboutBox_->show();
    aboutBox_->raise();
}

void ViewerWindow::centreAbout()
{
    QWidget* c = centralWidget();
    aboutBox_->move((c->width() - aboutBox_->width()) / 2, (c->height() - aboutBox_->height()) / 2);
}

void ViewerWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (aboutBox_) centreAbout();
}

void ViewerWindow::hotSpotTargetClick(const QString& /*target*/, const QString& url, bool& handled)
{
    // Internet addresses go to the desktop; every other link is followed by the component.
    const qsizetype colon = url.indexOf(u':');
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
    if (url.compare(QLatin1String("close"), Qt::CaseInsensitive) == 0) {
        handled = true;
        close();
        return;
    }
    if (url.compare(QLatin1String("about"), Qt::CaseInsensitive) == 0) {
        handled = true;
        showAbout();
        return;
    }
    if (url.compare(QLatin1String("findall"), Qt::CaseInsensitive) == 0) {
        handled = true;
        openSearchWindow();
        return;
    }
    if (openMediaLink(url)) {
        handled = true;
        return;
    }
    // The component follows the link: a navigation, which ends the background sound.
    media_->closeSound();
}

bool ViewerWindow::openMediaLink(const QString& url)
{
    qsizetype cut = url.indexOf(u' ');
    if (cut < 0) cut = url.indexOf(u'?');
    const QString path = (cut < 0 ? url : url.left(cut)).left(255);
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : path.mid(dot).toUpper().left(5);
    return media_->openMediaLink(ext, path, url);
}

void ViewerWindow::hotSpotCovered(const QString& /*target*/, const QString& url)
{
    if (!pub_.options.showUrl) return;
    const qsizetype hash = url.indexOf(u'#');
    setStatus(url.contains(QLatin1String("#*")) || hash < 0 ? url : url.mid(hash + 1));
    statusTimer_->start();
}

void ViewerWindow::setStatus(const QString& text)
{
    statusText_->setText(text);
}

void ViewerWindow::takeScreenshot()
{
    QPixmap shot = grab();
    if (screenshotFit_ > 0)
        shot = shot.scaled(screenshotFit_, screenshotFit_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shot.save(screenshotPath_);
    close();
    QCoreApplication::quit();
}

void ViewerWindow::openSearchWindow()
{
    if (!loaded_) return;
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
    auto* window = new search::SearchWindow(std::move(sources), this);
    searchWindow_ = window;
    window->show();
}

bool ViewerWindow::event(QEvent* event)
{
    // The search window stays in front of the main window while it is open.
    if (event->type() == QEvent::WindowActivate && searchWindow_ && searchWindow_->isVisible()) searchWindow_->raise();
    return QMainWindow::event(event);
}

void ViewerWindow::closeEvent(QCloseEvent* event)
{
    if (searchWindow_) searchWindow_->close();
    media_->closeSound();
    if (VideoWindow* video = media_->videoWindow()) video->close();
    for (const QString& f : deleteOnClose_) QFile::remove(f);
    deleteOnClose_.clear();
    tempDir_.remove();
    QMainWindow::closeEvent(event);
}

} // namespace ql::viewer
