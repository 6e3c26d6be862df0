/*
 * Edits one publication project in four pages (files, interface, search, setup) held in a stacked
 * widget and switched by a tab bar at the bottom, with a floating progress panel shown only while
 * compiling. The settings live in two places: applyOptions pushes a PublicationOptions into the
 * widgets and the private font, color and logo fields, collectOptions reads them back, and
 * syncProject copies that result into project_ before saving, checking for changes or compiling.
 * The file tree widget is rebuilt from project_.tree by fillTree after every change, each item
 * carrying its 1-based entry number. The window registers itself in the shared author state when
 * built and clears that pointer on close or destruction only while it still points here. Compiling
 * runs inside this window and lets input through between files, so closing or Cancel only raises a
 * flag that the compile loop reads.
 */
#include "authoring/app/project_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "authoring/app/app_logic.h"
#include "authoring/app/author_state.h"
#include "strings/authoring_texts.h"
#include "render/colors.h"
#include "authoring/project/compiler.h"
#include "authoring/app/core_prompter.h"
#include "authoring/app/font_dialog.h"
#include "render/htmlview.h"
#include "authoring/app/main_window.h"
#include "authoring/app/preview_window.h"
#include "platform/qt_paths.h"
#include "platform/files.h"
#include "authoring/app/prompts.h"
#include "authoring/app/tool_glyphs.h"

namespace ql::author {

namespace {

// Data role under which each tree item keeps its entry number; entries count from 1, so 0 stands
// for no selection.
constexpr int kEntryRole = Qt::UserRole + 1;

// The int is cast straight to FileButtonGlyph, so the numbers passed by buildFilesPage (0 to 4)
// must follow that enum's order.
QIcon buttonGlyph(int kind)
{
    return fileButtonGlyph(static_cast<FileButtonGlyph>(kind));
}

// These three helpers give a widget an object name, so findChild can reach it by that name, and a
// tooltip; the caller still has to place it in a layout.
QCheckBox* check(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(hint);
    return box;
}

QRadioButton* radio(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& hint)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setToolTip(hint);
    return line;
}

// Ids are keys into the authoring string table; the same id gives the same text wherever it is
// used.
QString text(int id)
{
    return ql::authoringText(id);
}

} // namespace

// The window starts without a parent; it may later be wrapped in an MDI frame, which setCaption,
// discard and previewSelected look for. WA_DeleteOnClose means an accepted close destroys it.
ProjectWindow::ProjectWindow(MainWindow* mainForm)
    : QWidget(nullptr)
    , main_(mainForm)
{
    setObjectName(QStringLiteral("projectWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The newest window becomes the current one; the destructor and closeEvent clear the pointer
    // only while it still names this window.
    authorState().projectWindow = this;

    // Pages are built before applyTexts and applyOptions run, since both reach straight into their
    // widgets.
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addWidget(buildFilesPage());
    pages->addWidget(buildInterfacePage());
    pages->addWidget(buildSearchPage());
    pages->addWidget(buildSetupPage());
    // The pages stay hidden until showPages; only the tab bar shows before that.
    pages->hide();

    tabs = new QTabBar(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setShape(QTabBar::RoundedSouth);
    // One tab per page in the same order, so a tab index is used unchanged as the page index in
    // showPage.
    for (int id : {90, 91, 93, 94})
        tabs->addTab(text(id));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(pages, 1);
    layout->addWidget(tabs);

    // The panel is a direct child that belongs to no layout; layoutPanels centers it by hand.
    buildProgressPanel();
    applyTexts();
    connect(tabs, &QTabBar::currentChanged, this, &ProjectWindow::showPage);

    // The defaults in project_ fill the widgets and set the sample page's fonts and colors before
    // its HTML is loaded.
    applyOptions(project_.options);
    samplePage->loadFromString(sampleHtml());
    setMinimumSize(300, 400);
    resize(300, 400);
    // main_ may be null, as every use of it in this file checks.
    if (main_)
        main_->updateFileMenu();
}

ProjectWindow::~ProjectWindow()
{
    // A window closed earlier has already handed the shared state on (possibly to a newer
    // project window): only the current one clears it.
    AuthorState& state = authorState();
    if (state.projectWindow == this)
        state.projectWindow = nullptr;
}

QWidget* ProjectWindow::buildFilesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("filesPage"));
    fileButtons = new QFrame(page);
    fileButtons->setObjectName(QStringLiteral("fileButtons"));
    // Each tool button is fixed at 32 by 30 with a 20 by 20 glyph; the stretches on both sides
    // center the row of five.
    const auto button = [this](const char* name, int glyph) {
        auto* b = new QToolButton(fileButtons);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(buttonGlyph(glyph));
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(32, 30);
        return b;
    };
    // Glyph numbers 0 to 4 follow the button order delete, view, add, edit, home.
    deleteButton = button("deleteButton", 0);
    viewButton = button("viewButton", 1);
    addButton = button("addButton", 2);
    editButton = button("editButton", 3);
    homeButton = button("homeButton", 4);
    auto* row = new QHBoxLayout(fileButtons);
    row->setContentsMargins(0, 2, 0, 2);
    row->addStretch(1);
    for (QToolButton* b : {deleteButton, viewButton, addButton, editButton, homeButton})
        row->addWidget(b);
    row->addStretch(1);

    // The wizard's yellow markers pointing at the Exclude button.
    excludeMarker1 = new QLabel(page);
    excludeMarker1->setObjectName(QStringLiteral("excludeMarker1"));
    excludeMarker2 = new QLabel(page);
    excludeMarker2->setObjectName(QStringLiteral("excludeMarker2"));
    // Both markers start hidden and are shown or hidden together by showExcludeMarkers; clicking a
    // tree item, switching pages, dropping an entry or reset hides them.
    for (QLabel* marker : {excludeMarker1, excludeMarker2}) {
        marker->setStyleSheet(QStringLiteral("background: #ffff80; border: 1px solid black;"));
        marker->hide();
    }

    fileTree = new QTreeWidget(page);
    fileTree->setObjectName(QStringLiteral("fileTree"));
    fileTree->setHeaderHidden(true);
    fileTree->setRootIsDecorated(true);

    auto* markers = new QHBoxLayout;
    markers->addWidget(excludeMarker1);
    markers->addWidget(excludeMarker2);
    markers->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fileButtons);
    layout->addLayout(markers);
    layout->addWidget(fileTree, 1);

    connect(deleteButton, &QToolButton::clicked, this, &ProjectWindow::dropSelected);
    connect(viewButton, &QToolButton::clicked, this, &ProjectWindow::previewSelected);
    connect(editButton, &QToolButton::clicked, this, &ProjectWindow::editSelected);
    connect(homeButton, &QToolButton::clicked, this, &ProjectWindow::makeSelectedHome);
    // Rebuild or relocate acts on mouse-up and needs to know the button.
    addButton->installEventFilter(this);
    // Any click on a file item dismisses the markers.
    connect(fileTree, &QTreeWidget::itemClicked, this, [this] { showExcludeMarkers(false); });
    return page;
}

QWidget* ProjectWindow::buildInterfacePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("interfacePage"));
    showOpenButton = check(page, "showOpenButton", text(97), text(98));
    showPrintButton = check(page, "showPrintButton", text(101), text(102));
    allowCopy = check(page, "allowCopy", text(99), text(100));
    // The URL and status bar captions are literal English rather than entries from the string
    // table.
    showUrl = check(page, "showUrl", QStringLiteral("Show URL"),
                 QStringLiteral("Show URL when the mouse move over"));
    showStatusBar = check(page, "showStatusBar", QStringLiteral("Show Status Bar"),
                    QStringLiteral("Show Status Bar at bottom of the window"));
    vgaSize = check(page, "vgaSize", text(103), text(104));

    auto* interfase = new QGroupBox(text(188), page);
    interfase->setObjectName(QStringLiteral("interfase"));
    // Both radios have the group box as parent, so Qt keeps them mutually exclusive; applyOptions
    // checks exactly one of them.
    browserInterface = radio(interfase, "browserInterface", text(189), text(190));
    blindInterface = radio(interfase, "blindInterface", text(191), text(192));
    auto* radios = new QHBoxLayout(interfase);
    radios->addWidget(browserInterface);
    radios->addWidget(blindInterface);

    titleEdit = edit(page, "titleEdit", text(106));
    welcomeEdit = edit(page, "welcomeEdit", text(166));
    // Hidden, but collectOptions and applyOptions still read and write it, so the welcome value
    // survives a load and save.
    welcomeEdit->hide();
    languageBox = new QComboBox(page);
    languageBox->setObjectName(QStringLiteral("languageBox"));
    languageBox->setToolTip(text(168));
    // The row index is the stored language number; applyOptions maps anything outside 0 to 2 to
    // the first row.
    languageBox->addItems({QStringLiteral("English"), QStringLiteral("Spanish"), QStringLiteral("Dutch")});
    languageBox->setCurrentIndex(0);

    fontButton = new QPushButton(text(108), page);
    fontButton->setObjectName(QStringLiteral("fontButton"));
    fontButton->setToolTip(text(107));

    samplePage = new ql::HtmlView(page);
    samplePage->setObjectName(QStringLiteral("samplePage"));
    // The sample page shows text only, keeps no history and marks every link click as handled, so
    // clicking a sample link never navigates.
    samplePage->setViewImages(false);
    samplePage->setHistoryMaxCount(0);
    samplePage->setDefFontName(QStringLiteral("Times New Roman"));
    samplePage->setDefPreFontName(QStringLiteral("Courier New"));
    samplePage->onHotSpotClick = [](const QString&, bool& handled) { handled = true; };

    auto* switches = new QGridLayout;
    switches->addWidget(showOpenButton, 0, 0);
    switches->addWidget(showPrintButton, 0, 1);
    switches->addWidget(allowCopy, 1, 0);
    switches->addWidget(showUrl, 1, 1);
    switches->addWidget(showStatusBar, 2, 0);
    switches->addWidget(vgaSize, 2, 1);

    auto* titleLabel = new QLabel(text(105), page);
    titleLabel->setBuddy(titleEdit);
    auto* languageLabel = new QLabel(text(167), page);
    languageLabel->setBuddy(languageBox);
    auto* language = new QHBoxLayout;
    language->addWidget(languageLabel);
    language->addWidget(languageBox, 1);
    language->addWidget(fontButton);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(switches);
    layout->addWidget(interfase);
    layout->addWidget(titleLabel);
    layout->addWidget(titleEdit);
    layout->addWidget(welcomeEdit);
    layout->addLayout(language);
    layout->addWidget(samplePage, 1);

    connect(fontButton, &QPushButton::clicked, this, &ProjectWindow::chooseFontAndColors);
    return page;
}

QWidget* ProjectWindow::buildSearchPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("searchPage"));
    auto* options = new QGroupBox(QStringLiteral(" Search options: "), page);
    fullTextSearch = radio(options, "fullTextSearch", QStringLiteral(" Only Full text search"),
                   QStringLiteral("Minimum size for compiled publication"));
    bothSearches = radio(options, "bothSearches", QStringLiteral(" Both Keyword List and Full text search"),
                QStringLiteral("Keyword list allow the fastest search method"));
    keywordSearch = radio(options, "keywordSearch", QStringLiteral(" Only Keywords List founded in META"), QString());
    // Hidden, yet applyOptions still checks it when a project's search mode is Keyword, and
    // collectOptions then returns Keyword.
    keywordSearch->hide();
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(fullTextSearch);
    optionsLayout->addWidget(bothSearches);
    optionsLayout->addWidget(keywordSearch);

    auto* method = new QGroupBox(QStringLiteral(" Default Method: "), page);
    // These radios sit in a separate group box, so their exclusivity is independent of the search
    // option radios.
    keywordMethod = radio(method, "keywordMethod", QStringLiteral("Keywords"), QString());
    fullTextMethod = radio(method, "fullTextMethod", QStringLiteral("Full text search"), QString());
    auto* methodLayout = new QHBoxLayout(method);
    methodLayout->addWidget(keywordMethod);
    methodLayout->addWidget(fullTextMethod);

    exclusionList = new QListWidget(page);
    exclusionList->setObjectName(QStringLiteral("exclusionList"));
    // Several rows can be selected at once, and includeInFind removes them all in one go.
    exclusionList->setSelectionMode(QAbstractItemView::ExtendedSelection);

    findButtons = new QFrame(page);
    findButtons->setObjectName(QStringLiteral("findButtons"));
    excludeButton = new QPushButton(text(123), findButtons);
    excludeButton->setObjectName(QStringLiteral("excludeButton"));
    excludeButton->setToolTip(text(122));
    includeButton = new QPushButton(text(125), findButtons);
    includeButton->setObjectName(QStringLiteral("includeButton"));
    includeButton->setToolTip(text(124));
    auto* buttons = new QHBoxLayout(findButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(excludeButton);
    buttons->addWidget(includeButton);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(options);
    layout->addWidget(method);
    layout->addWidget(exclusionList, 1);
    layout->addWidget(findButtons);

    // Only the two visible search radios notify searchModeChanged; the hidden keyword radio cannot
    // be clicked.
    connect(fullTextSearch, &QRadioButton::clicked, this, &ProjectWindow::searchModeChanged);
    connect(bothSearches, &QRadioButton::clicked, this, &ProjectWindow::searchModeChanged);
    connect(excludeButton, &QPushButton::clicked, this, &ProjectWindow::excludeFromFind);
    connect(includeButton, &QPushButton::clicked, this, &ProjectWindow::includeInFind);
    return page;
}

QWidget* ProjectWindow::buildSetupPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("setupPage"));
    groupEdit = edit(page, "groupEdit", text(131));
    iconEdit = edit(page, "iconEdit", text(132));
    pathEdit = edit(page, "pathEdit", text(133));
    speechEdit = edit(page, "speechEdit", text(134));

    auto* copy = new QGroupBox(QStringLiteral(" Copy options "), page);
    copy->setObjectName(QStringLiteral("CopyOptions"));
    // The copy group is hidden, but its three radios still carry copyFiles through applyOptions
    // and collectOptions.
    copyAll = radio(copy, "copyAll", QStringLiteral("All"),
                   QStringLiteral("Copy viewer program and publication file, when install"));
    copyViewer = radio(copy, "copyViewer", QStringLiteral("Only viewer"),
                 QStringLiteral("Copy only viewer program, when install"));
    copyNone = radio(copy, "copyNone", QStringLiteral("None"),
                    QStringLiteral("Create only an icon, when install"));
    auto* copyLayout = new QVBoxLayout(copy);
    copyLayout->addWidget(copyAll);
    copyLayout->addWidget(copyViewer);
    copyLayout->addWidget(copyNone);
    copy->hide();

    auto* form = new QFormLayout;
    form->addRow(text(126), groupEdit);
    form->addRow(text(127), iconEdit);
    form->addRow(text(128), pathEdit);
    form->addRow(text(129), speechEdit);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(copy);
    layout->addStretch(1);
    return page;
}

void ProjectWindow::buildProgressPanel()
{
    // Not in any layout: shown and raised by PanelObserver::started, hidden when a compile ends,
    // and recentered whenever the window resizes.
    progressPanel = new QFrame(this);
    progressPanel->setObjectName(QStringLiteral("progressPanel"));
    progressPanel->setFrameShape(QFrame::Panel);
    progressPanel->setFrameShadow(QFrame::Raised);
    progressPanel->setAutoFillBackground(true);
    progressTitle = new QLabel(text(89), progressPanel);
    progressTitle->setObjectName(QStringLiteral("progressTitle"));
    QFont bold = progressTitle->font();
    bold.setBold(true);
    progressTitle->setFont(bold);
    progressText = new QLabel(progressPanel);
    progressText->setObjectName(QStringLiteral("progressText"));
    progressText->setAlignment(Qt::AlignCenter);
    cancelButton = new QPushButton(text(79), progressPanel);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto* layout = new QVBoxLayout(progressPanel);
    layout->addWidget(progressTitle, 0, Qt::AlignHCenter);
    layout->addWidget(progressText);
    layout->addWidget(cancelButton, 0, Qt::AlignHCenter);
    // The fixed 220 by 120 size is what layoutPanels centers on.
    progressPanel->resize(220, 120);
    progressPanel->hide();
    // A click only takes effect while the compile loop lets events through; cancelRequested
    // consumes the flag.
    connect(cancelButton, &QPushButton::clicked, this, &ProjectWindow::cancelCompile);
}

void ProjectWindow::applyTexts()
{
    // Tooltips come from the string table; both exclude markers carry the same text.
    deleteButton->setToolTip(text(84));
    viewButton->setToolTip(text(85));
    addButton->setToolTip(text(86));
    editButton->setToolTip(text(87));
    homeButton->setToolTip(text(88));
    excludeMarker1->setText(text(82));
    excludeMarker2->setText(text(82));
    welcomeEdit->setToolTip(text(166));
}

// ---- state ----

void ProjectWindow::reset()
{
    // An empty caption makes a later close with changes go to Save As instead of saving to
    // projectFileName.
    cancel_ = false;
    project_.tree.setLines({});
    fillTree();
    setCaption(QString());
    showExcludeMarkers(false);
}

void ProjectWindow::rescanFolder()
{
    CorePrompter prompter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    project_.tree.scan(project_.options.publicationDir, authorState().fileFilter, &prompter);
    fillTree();
    QApplication::restoreOverrideCursor();
}

void ProjectWindow::moveRootPageFirst(const QString& name)
{
    project_.tree.moveRootPageFirst(name);
    fillTree();
}

void ProjectWindow::showPages()
{
    pages->show();
    layoutPanels();
}

bool ProjectWindow::pagesVisible() const
{
    // Gives true once showPages has run, even while the project window itself is not on screen,
    // because isHidden only reflects explicit hiding.
    return pages->isVisible() || !pages->isHidden();
}

QString ProjectWindow::caption() const
{
    return windowTitle();
}

void ProjectWindow::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    // Inside an MDI frame the frame's title is the one shown, so both titles are set.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowTitle(caption);
}

int ProjectWindow::leafCount() const
{
    return project_.tree.leafCount();
}

QString ProjectWindow::entryPath(int entry) const
{
    return project_.tree.entryPath(entry, project_.options.publicationDir);
}

int ProjectWindow::selectedEntry() const
{
    const QTreeWidgetItem* item = fileTree->currentItem();
    // 0 when no item is current.
    return item ? item->data(0, kEntryRole).toInt() : 0;
}

void ProjectWindow::selectEntry(int entry)
{
    // Pre-order walk over every item; when no item carries the entry, the current item is left
    // unchanged.
    for (QTreeWidgetItemIterator it(fileTree); *it; ++it) {
        if ((*it)->data(0, kEntryRole).toInt() == entry) {
            fileTree->setCurrentItem(*it);
            return;
        }
    }
}

// Turns the flat entry list with depths into nested items. Example depths 0, 2, 0: entry 1 is top
// level, entry 2 is clamped to depth 1 and hangs under entry 1, and entry 3 is top level again. An
// entry number in select that matches nothing leaves no item current.
void ProjectWindow::fillTree(int select)
{
    // Repaints are held off while every item is recreated.
    fileTree->setUpdatesEnabled(false);
    fileTree->clear();
    const FileTree& tree = project_.tree;
    QList<QTreeWidgetItem*> parents; // parents[d] = last item at depth d
    QTreeWidgetItem* selected = nullptr;
    for (int entry = 1; entry <= tree.entryCount(); ++entry) {
        // A line deeper than its predecessor allows hangs under the nearest possible parent.
        const int depth = qMin(tree.depth(entry), int(parents.size()));
        QTreeWidgetItem* item = depth == 0 ? new QTreeWidgetItem(fileTree)
                                           : new QTreeWidgetItem(parents.at(depth - 1));
        item->setText(0, tree.name(entry));
        item->setData(0, kEntryRole, entry);
        // Dropping deeper levels keeps a later, shallower line from attaching to a stale parent
        // from an earlier branch.
        parents.resize(depth);
        parents.append(item);
        if (entry == select)
            selected = item;
    }
    fileTree->expandAll();
    if (selected)
        fileTree->setCurrentItem(selected);
    fileTree->setUpdatesEnabled(true);
}

PublicationOptions ProjectWindow::collectOptions() const
{
    PublicationOptions o;
    // No widget edits the publication folder, so it is copied from the current project.
    o.publicationDir = project_.options.publicationDir;
    for (int i = 0; i < exclusionList->count(); ++i)
        o.findExclusions << exclusionList->item(i)->text();
    o.openButton = showOpenButton->isChecked();
    o.printButton = showPrintButton->isChecked();
    o.copyButton = allowCopy->isChecked();
    o.showUrl = showUrl->isChecked();
    o.statusBar = showStatusBar->isChecked();
    o.vgaSize = vgaSize->isChecked();
    o.blind = blindInterface->isChecked();
    o.title = titleEdit->text();
    o.welcome = welcomeEdit->text();
    o.group = groupEdit->text();
    o.icon = iconEdit->text();
    o.path = pathEdit->text();
    o.speech = speechEdit->text();
    o.language = languageBox->currentIndex();
    // If neither All nor None is checked the result is Viewer; likewise the search mode falls back
    // to Full.
    o.copyFiles = copyAll->isChecked() ? CopyFiles::All
        : copyNone->isChecked()        ? CopyFiles::None
                                      : CopyFiles::Viewer;
    o.search = bothSearches->isChecked() ? SearchMode::Both
        : keywordSearch->isChecked()      ? SearchMode::Keyword
                                : SearchMode::Full;
    o.searchMethod = keywordMethod->isChecked() ? SearchMethod::Keywords : SearchMethod::FullText;
    // Font, colors and logo are not kept in widgets but in private fields set by applyOptions and
    // chooseFontAndColors.
    o.fontColor = fontColor_;
    o.linkColor = linkColor_;
    o.backColor = backColor_;
    o.fontSize = fontSize_;
    o.fontName = fontName_;
    o.logo = logo_;
    return o;
}

void ProjectWindow::applyOptions(const PublicationOptions& o)
{
    exclusionList->clear();
    exclusionList->addItems(o.findExclusions);
    showOpenButton->setChecked(o.openButton);
    showPrintButton->setChecked(o.printButton);
    allowCopy->setChecked(o.copyButton);
    showUrl->setChecked(o.showUrl);
    showStatusBar->setChecked(o.statusBar);
    vgaSize->setChecked(o.vgaSize);
    (o.blind ? blindInterface : browserInterface)->setChecked(true);
    titleEdit->setText(o.title);
    welcomeEdit->setText(o.welcome);
    groupEdit->setText(o.group);
    iconEdit->setText(o.icon);
    pathEdit->setText(o.path);
    speechEdit->setText(o.speech);
    languageBox->setCurrentIndex(o.language >= 0 && o.language <= 2 ? o.language : 0);
    (o.copyFiles == CopyFiles::All    ? copyAll
     : o.copyFiles == CopyFiles::None ? copyNone
                                      : copyViewer)
        ->setChecked(true);
    (o.search == SearchMode::Both      ? bothSearches
     : o.search == SearchMode::Keyword ? keywordSearch
                                       : fullTextSearch)
        ->setChecked(true);
    (o.searchMethod == SearchMethod::Keywords ? keywordMethod : fullTextMethod)->setChecked(true);
    // setChecked does not emit clicked, so the method radios' enabled state has to be refreshed
    // here by hand.
    searchModeChanged();
    fontColor_ = o.fontColor;
    linkColor_ = o.linkColor;
    backColor_ = o.backColor;
    fontSize_ = o.fontSize;
    fontName_ = o.fontName;
    logo_ = o.logo;
    // Runs last, once the private font and color fields hold the new values.
    applySample();
}

void ProjectWindow::applySample()
{
    samplePage->setDefFontColor(colorFromStored(fontColor_));
    samplePage->setDefHotSpotColor(colorFromStored(linkColor_));
    samplePage->setDefBackground(colorFromStored(backColor_));
    // Clamped before the cast so a huge stored value cannot turn negative: 4294967295 gives 200.
    samplePage->setDefFontSize(int(qMin<std::uint32_t>(fontSize_, 200)));
    samplePage->setDefFontName(fontName_);
}

void ProjectWindow::syncProject()
{
    // Widgets are the live state; until this runs, project_.options can lag behind them.
    project_.options = collectOptions();
}

// ---- project file ----

bool ProjectWindow::save(const QString& fileName)
{
    // Syncs first so unsaved widget changes are written. On failure the project's error text is
    // shown and the caption is left unchanged.
    syncProject();
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = project_.save(fileName, &error);
    QApplication::restoreOverrideCursor();
    if (!saved) {
        prompts().message(this, MsgKind::Error, error, MsgButtons::Ok);
        return false;
    }
    setCaption(publicationCaption(project_.projectFileName, project_.options.publicationDir));
    return true;
}

bool ProjectWindow::open(const QString& fileName)
{
    CorePrompter prompter(this);
    QString error;
    // Loading into a separate object leaves the current project untouched if opening fails.
    Project loaded;
    if (!loaded.open(fileName, &prompter, &error)) {
        prompts().message(this, MsgKind::Error, error, MsgButtons::Ok);
        return false;
    }
    project_ = loaded;
    applyOptions(project_.options);
    fillTree();
    // The caption is built from the lowercased file name.
    setCaption(publicationCaption(fileName.toLower(), project_.options.publicationDir));
    return true;
}

void ProjectWindow::markUntitled()
{
    // The untitled name from the string table is what the close question shows for a new project.
    project_.projectFileName = text(186);
}

bool ProjectWindow::isModified()
{
    // Not const, because it first overwrites project_.options with the widget state so edits count
    // as changes.
    syncProject();
    return project_.isModified();
}

void ProjectWindow::discard()
{
    // Skips the save question in closeEvent; when wrapped, the MDI frame is closed, otherwise the
    // window itself.
    discarding_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void ProjectWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the close keeps the window, and the compile's references to it, alive until the
    // compile returns.
    if (compiling_) {
        // The compile loop runs inside this window: cancel it; the window stays until it ends.
        cancel_ = true;
        event->ignore();
        return;
    }
    // Answering No still closes without saving. An empty caption, as after reset, routes the save
    // to the main window's Save As.
    if (!discarding_ && isModified()) {
        const QString question = text(185) + project_.projectFileName + u'?';
        if (prompts().message(this, MsgKind::Confirmation, question, MsgButtons::YesNo)
            == MsgResult::Yes) {
            if (!caption().isEmpty())
                save(project_.projectFileName);
            else if (main_)
                main_->saveProjectAs();
        }
    }
    // Cleared before updateFileMenu runs, so anything that reads the shared state there no longer
    // finds this window.
    AuthorState& state = authorState();
    if (state.projectWindow == this)
        state.projectWindow = nullptr;
    event->accept();
    if (main_)
        main_->updateFileMenu();
}

// ---- layout ----

void ProjectWindow::layoutPanels()
{
    // Integer centering: a 300 by 400 window and a 220 by 120 panel put the panel at (40, 140).
    if (progressPanel)
        progressPanel->move((width() - progressPanel->width()) / 2, (height() - progressPanel->height()) / 2);
}

void ProjectWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

void ProjectWindow::showPage(int index)
{
    // Tab index and page index match by construction order.
    pages->setCurrentIndex(index);
    showExcludeMarkers(false);
    layoutPanels();
}

void ProjectWindow::showExcludeMarkers(bool on)
{
    excludeMarker1->setVisible(on);
    excludeMarker2->setVisible(on);
}

bool ProjectWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only a release inside the button counts, as with a click; releasing after dragging off the
    // button does nothing.
    if (watched == addButton && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (addButton->rect().contains(mouse->position().toPoint())) {
            // Deferred: the handler may open dialogs or replace the tree.
            const Qt::MouseButton button = mouse->button();
            // Queued, so the handler runs after this mouse event has been fully processed by the
            // button.
            QMetaObject::invokeMethod(
                this, [this, button] { rebuildOrRelocate(button); }, Qt::QueuedConnection);
        }
    }
    // The event is never swallowed: the button still sees the release.
    return QWidget::eventFilter(watched, event);
}

// ---- Files page ----

void ProjectWindow::makeSelectedHome()
{
    CorePrompter prompter(this);
    const int entry = selectedEntry();
    // 0 means no current item; message 22 is shown instead.
    if (entry <= 0) {
        prompts().message(this, MsgKind::Information, text(22), MsgButtons::Ok);
        return;
    }
    // On success the tree is rebuilt with entry 1 selected.
    if (project_.tree.makeHome(entry, project_.options.publicationDir, &prompter))
        fillTree(1);
}

void ProjectWindow::dropSelected()
{
    showExcludeMarkers(false);
    const int entry = selectedEntry();
    // Nothing to drop in an empty tree or without a selection.
    if (project_.tree.entryCount() == 0 || entry <= 0)
        return;
    project_.tree.dropEntry(entry);
    // Keeps the same position selected, clamped to the new count: dropping entry 5 of 5 selects 4;
    // if no entries remain, fillTree(0) selects nothing.
    fillTree(qMin(entry, project_.tree.entryCount()));
}

void ProjectWindow::previewSelected()
{
    const QString file = entryPath(selectedEntry());
    if (file.isEmpty())
        return;
    const QString native = ql::platform::nativePath(file);
    // A missing or non-file path shows message 1, the path, then message 2, and no preview opens.
    if (native.isEmpty() || !QFileInfo(native).isFile()) {
        prompts().message(this, MsgKind::Error, text(1) + file + text(2), MsgButtons::Ok);
        return;
    }
    // A maximized MDI frame is restored to normal size before the preview opens.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->isMaximized())
        sub->showNormal();
    // The preview uses the widgets' current settings, not the last saved ones.
    PublicationOptions sample = collectOptions();
    showPreview(main_, file, native, sample);
}

void ProjectWindow::editSelected()
{
    const QString file = entryPath(selectedEntry());
    if (file.isEmpty())
        return;
    const QString native = ql::platform::nativePath(file);
    // Unlike preview, a missing file is skipped without a message.
    if (native.isEmpty() || !QFileInfo(native).isFile())
        return;
    const QString lower = file.toLower();
    QString editor;
    // The editor is picked by extension: HTML goes to the HTML editor, four bitmap types go to the
    // bitmap editor, and any other type is ignored.
    if (isHtmlFile(lower))
        editor = authorState().htmlEditor;
    else if (lower.endsWith(QLatin1String(".gif")) || lower.endsWith(QLatin1String(".bmp"))
             || lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".png")))
        editor = authorState().bitmapEditor;
    else
        return;
    const ProgramCall call = editorCall(editor, native);
    // An empty program from editorCall shows message 21; a program that fails to start shows
    // message 1, the program, and message 2.
    if (call.program.isEmpty()) {
        prompts().message(this, MsgKind::Information, text(21), MsgButtons::Ok);
        return;
    }
    if (!prompts().startProgram(call.program, call.arguments))
        prompts().message(this, MsgKind::Error, text(1) + call.program + text(2), MsgButtons::Ok);
}

void ProjectWindow::rebuildOrRelocate(Qt::MouseButton button)
{
    if (!main_)
        return;
    AuthorState& state = authorState();
    // A right click picks a new home page and starts over from it; any other button rescans the
    // current folder.
    if (button == Qt::RightButton) {
        if (main_->chooseHomePage(text(63)))
            main_->startFromChosenHomePage();
        return;
    }
    const QString native = ql::platform::nativePath(project_.options.publicationDir);
    // If the folder is missing, the user may pick a home page elsewhere; its folder then becomes
    // the publication folder and the last home folder.
    if (native.isEmpty() || !QFileInfo(native).isDir()) {
        // The carriage return separates the two parts of the question.
        const QString question = text(183) + project_.options.publicationDir + text(2) + u'\r' + text(184);
        if (prompts().message(this, MsgKind::Error, question, MsgButtons::YesNo) != MsgResult::Yes)
            return;
        if (!main_->chooseHomePage(text(63)))
            return;
        project_.options.publicationDir = folderPart(main_->chosenOpenFile());
        state.lastHomeDir = project_.options.publicationDir;
        const QString current = caption();
        // Only the part after " | " is replaced: for "proj | c:\old", bar is 5, left(8) keeps
        // "proj | ", and the new folder is appended.
        const qsizetype bar = current.indexOf(QStringLiteral(" | "));
        if (!current.isEmpty() && bar >= 0)
            setCaption(current.left(bar + 3) + project_.options.publicationDir);
    }
    // The home page name is read before the rescan replaces the tree, so it can be put first again
    // afterwards when it is an HTML file.
    const QString home = project_.tree.name(1);
    rescanFolder();
    if (isHtmlFile(home))
        moveRootPageFirst(home);
}

// ---- Search page ----

void ProjectWindow::searchModeChanged()
{
    // A default method only matters when both searches are built, so the method radios are enabled
    // only then.
    const bool both = bothSearches->isChecked();
    keywordMethod->setEnabled(both);
    fullTextMethod->setEnabled(both);
}

void ProjectWindow::excludeFromFind()
{
    FileRequest request;
    request.mode = FileRequest::OpenMany;
    request.filter = text(65);
    // Several files can be picked at once, starting in the publication folder; only the first pick
    // is checked to exist.
    request.initialName = QStringLiteral("*.htm;*.html");
    request.initialDir = ql::platform::nativePath(project_.options.publicationDir);
    const QStringList chosen = prompts().chooseFiles(this, request);
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isFile())
        return;
    QStringList drive;
    for (const QString& file : chosen)
        drive << ql::platform::driveFormPath(file);
    // The current list is read out, passed together with the drive-form picks to addExclusions,
    // and the widget is then refilled from what the list holds after that call.
    QStringList exclusions;
    for (int i = 0; i < exclusionList->count(); ++i)
        exclusions << exclusionList->item(i)->text();
    CorePrompter prompter(this);
    ql::addExclusions(drive, exclusions, project_.options.publicationDir, &prompter);
    exclusionList->clear();
    exclusionList->addItems(exclusions);
}

void ProjectWindow::includeInFind()
{
    // Walking backwards keeps the indices of rows not yet visited valid as rows are taken out;
    // takeItem hands the item over, so it is deleted here.
    for (int i = exclusionList->count() - 1; i >= 0; --i) {
        if (exclusionList->item(i)->isSelected())
            delete exclusionList->takeItem(i);
    }
}

// ---- Interface page ----

void ProjectWindow::chooseFontAndColors()
{
    // The dialog starts from the current private fields; cancelling leaves them and the sample
    // unchanged.
    FontDialog form(this);
    form.setFontName(fontName_);
    form.setFontColor(fontColor_);
    form.setFontSize(int(fontSize_));
    form.setHotSpotColor(linkColor_);
    form.setBackground(backColor_);
    if (prompts().execDialog(&form) != QDialog::Accepted)
        return;
    fontName_ = form.fontName();
    fontColor_ = form.fontColor();
    fontSize_ = std::uint32_t(form.fontSize());
    linkColor_ = form.hotSpotColor();
    backColor_ = form.background();
    // The new values go to the sample page right away, but reach project_ only at the next
    // syncProject.
    applySample();
    samplePage->update();
}

// ---- compile ----

void ProjectWindow::cancelCompile()
{
    // Only sets the flag; PanelObserver::cancelRequested reads it the next time the core asks.
    cancel_ = true;
}

namespace {

// Drives the progress panel and the cancel flag while the core compiles.
class PanelObserver : public ql::CompileObserver {
public:
    // Holds a reference to the window's own cancel flag, so Cancel clicks and closeEvent reach the
    // core through it. cursor_ records whether a wait cursor was pushed.
    PanelObserver(ProjectWindow& form, bool& cancel) : form_(form), cancel_(cancel) {}

    void started(int) override
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursor_ = true;
        // The panel is raised above the pages and repainted at once, because the event loop does
        // not run between here and the first file.
        form_.progressPanel->raise();
        form_.progressPanel->show();
        form_.progressText->clear();
        form_.repaint();
    }
    void fileStarting(int number, int total, const QString&) override
    {
        form_.progressText->setText(ql::compileStatusText(number, total));
        form_.progressText->repaint();
        // Pending input is delivered here: this is when a click on Cancel takes effect.
        QCoreApplication::processEvents();
    }
    // A large file is still being coded: keep the windows responsive meanwhile.
    void waiting() override { QCoreApplication::processEvents(); }
    bool cancelRequested() override
    {
        // Consumes the request: a single click makes it answer true once, then false again.
        if (!cancel_)
            return false;
        cancel_ = false;
        return true;
    }
    void ended() override
    {
        form_.progressPanel->hide();
        restoreCursor();
    }
    // Pops the wait cursor at most once, so ended and compile can both call it.
    void restoreCursor()
    {
        if (cursor_)
            QApplication::restoreOverrideCursor();
        cursor_ = false;
    }

private:
    ProjectWindow& form_;
    bool& cancel_;
    bool cursor_ = false;
};

} // namespace

void ProjectWindow::compile(const QString& target, int mode)
{
    // Guards against re-entry: input delivered during the compile could start another one.
    if (compiling_)
        return;
    syncProject();
    // Set before anything else runs so closeEvent ignores closes until the end of this method.
    compiling_ = true;
    cancel_ = false;
    // Centers the panel for the current window size before it is shown.
    layoutPanels();
    CorePrompter prompter(this);
    PanelObserver observer(*this, cancel_);
    ql::CompileSettings settings;
    settings.mode = mode;
    // The window stays usable while the compile runs (pending input is delivered between
    // files), so the compile works on a copy that edits of the tree or options cannot disturb.
    const Project snapshot = project_;
    const ql::CompileResult result = ql::compile(snapshot, target, settings, prompter, &observer);
    // Restores the cursor and hides the panel even when the core never called ended.
    observer.restoreCursor();
    progressPanel->hide();
    compiling_ = false;
    // Cleared so a click that arrived late cannot cancel the next compile.
    cancel_ = false;
    // Every ending was reported by the core through the prompter.
    if (result.outcome == ql::CompileOutcome::Finished && result.openViewer)
        startViewer(target);
}

void ProjectWindow::startViewer(const QString& archive)
{
    // The viewer is the program named qlviewer in the program folder, started with the archive's
    // native path and "QL"; a failed start shows message 1, the program, and message 2.
    const QString viewer =
        QString::fromStdString(ql::platform::programFolder()) + QStringLiteral("qlviewer");
    const QString native = ql::platform::nativePath(archive);
    if (!prompts().startProgram(viewer, {native, QStringLiteral("QL")}))
        prompts().message(this, MsgKind::Error, text(1) + viewer + text(2), MsgButtons::Ok);
}

} // namespace ql::author
