/*
 * Builds and runs the project window: a stacked widget with four pages switched by a tab bar below
 * it, a progress panel centred over everything during a compile, and handlers for the file tree,
 * the search exclusions, the sample page and the setup fields. The project lives in project_. The
 * widgets show its options: syncProject copies them back through collectOptions before saving,
 * comparing or compiling, and applyOptions pushes them into the widgets after construction or
 * after opening a file. The publication folder and the project file name are read from and written
 * to the shared authorState(), which the window marks open and clears again when it closes or is
 * destroyed. Compiling runs in the calling thread on a copy of the project. PanelObserver delivers
 * pending events between files, so Cancel, or closing the window, can set cancel_.
 */
#include "authoring/app/publication_form.h"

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
#include "authoring/app/font_form.h"
#include "render/htmlview.h"
#include "authoring/app/main_form.h"
#include "authoring/app/preview_form.h"
#include "platform/qt_paths.h"
#include "platform/files.h"
#include "authoring/app/prompts.h"

namespace ql::author {

namespace {

// Item data role that holds the 1-based tree entry number of each item. selectedEntry reads 0 when
// no item is current.
constexpr int kEntryRole = Qt::UserRole + 1;

// Paints the 20×20 glyphs for the Files page buttons. buildFilesPage passes 0 to 4, and any other
// value also draws the house.
QIcon buttonGlyph(int kind)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    switch (kind) {
    case 0: // exclude: red cross
        p.setPen(QPen(QColor(200, 30, 30), 3));
        p.drawLine(4, 4, 16, 16);
        p.drawLine(16, 4, 4, 16);
        break;
    case 1: // view: eye
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2, 6, 16, 8));
        p.setBrush(QColor(30, 60, 160));
        p.drawEllipse(QRectF(7, 7, 6, 6));
        break;
    case 2: // rebuild: circular arrow
        p.setPen(QPen(QColor(30, 130, 60), 2.5));
        // Qt measures arc angles in sixteenths of a degree: the arc starts at 30° and sweeps 280°,
        // which leaves an 80° gap next to the arrowhead.
        p.drawArc(QRectF(3, 3, 14, 14), 30 * 16, 280 * 16);
        p.setBrush(QColor(30, 130, 60));
        p.drawPolygon(QPolygonF({{15, 2}, {18, 8}, {12, 7}}));
        break;
    case 3: // edit: pencil
        p.setBrush(QColor(240, 200, 60));
        p.drawPolygon(QPolygonF({{4, 16}, {5, 12}, {14, 3}, {17, 6}, {8, 15}}));
        break;
    default: // home: house
        p.setBrush(QColor(200, 80, 40));
        p.drawPolygon(QPolygonF({{10, 2}, {18, 10}, {2, 10}}));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 10, 10, 8));
        break;
    }
    return QIcon(pixmap);
}

// The three builders below give each widget an object name and a tooltip, and parent it to the
// page.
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

// Looks up an authoring text by its number in the shared text table.
QString text(int id)
{
    return ql::authoringText(id);
}

} // namespace

// Widgets are built in the order later steps need. The pages exist before cargatexto sets their
// tooltips, and before applyOptions fills them. The sample page is loaded after applyOptions, so
// it is first drawn with the default font and colours. The window has no parent and deletes itself
// when closed.
Tpublication::Tpublication(TMainForm* mainForm)
    : QWidget(nullptr)
    , main_(mainForm)
{
    setObjectName(QStringLiteral("publication"));
    setAttribute(Qt::WA_DeleteOnClose);
    authorState().PublicationOpen = true;

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    Notebook->addWidget(buildFilesPage());
    Notebook->addWidget(buildInterfacePage());
    Notebook->addWidget(buildSearchPage());
    Notebook->addWidget(buildSetupPage());
    // Stays hidden until showPages is called, once a project has been loaded or started.
    Notebook->hide();

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    // The tabs are added in the same order as the pages, so a tab index is also a page index in
    // Notebook.
    TabSet1->setShape(QTabBar::RoundedSouth);
    for (int id : {90, 91, 93, 94})
        TabSet1->addTab(text(id));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(Notebook, 1);
    layout->addWidget(TabSet1);

    buildProgressPanel();
    cargatexto();
    // Connected after the tabs are added, so the currentChanged that fires when the first tab
    // appears does not reach TabSet1Click during construction.
    connect(TabSet1, &QTabBar::currentChanged, this, &Tpublication::TabSet1Click);

    // The default options of a fresh project fill the widgets, which also leaves exactly one
    // button checked in each radio group.
    applyOptions(project_.options);
    Viewer->loadFromString(sampleHtml());
    setMinimumSize(300, 400);
    resize(300, 400);
    if (main_)
        main_->File1Click();
}

Tpublication::~Tpublication()
{
    // A window closed earlier has already handed the shared state on (possibly to a newer
    // project window): only the current one clears it.
    AuthorState& state = authorState();
    if (state.PublicationWindow == this) {
        state.PublicationOpen = false;
        state.PublicationWindow = nullptr;
    }
}

QWidget* Tpublication::buildFilesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("FilesPage"));
    Panel1 = new QFrame(page);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Creates a fixed 32×30 tool button with its painted glyph inside Panel1.
    const auto button = [this](const char* name, int glyph) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(buttonGlyph(glyph));
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(32, 30);
        return b;
    };
    DeleteBtn = button("DeleteBtn", 0);
    ViewBtn = button("ViewBtn", 1);
    addbtn = button("addbtn", 2);
    editbtn = button("editbtn", 3);
    HomeBtn = button("HomeBtn", 4);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(0, 2, 0, 2);
    row->addStretch(1);
    for (QToolButton* b : {DeleteBtn, ViewBtn, addbtn, editbtn, HomeBtn})
        row->addWidget(b);
    row->addStretch(1);

    // The wizard's yellow markers pointing at the Exclude button.
    exc1 = new QLabel(page);
    exc1->setObjectName(QStringLiteral("exc1"));
    exc2 = new QLabel(page);
    exc2->setObjectName(QStringLiteral("exc2"));
    // Both markers share one style and start hidden. Only showExcludeMarkers shows them.
    for (QLabel* marker : {exc1, exc2}) {
        marker->setStyleSheet(QStringLiteral("background: #ffff80; border: 1px solid black;"));
        marker->hide();
    }

    Out1 = new QTreeWidget(page);
    Out1->setObjectName(QStringLiteral("Out1"));
    Out1->setHeaderHidden(true);
    Out1->setRootIsDecorated(true);

    auto* markers = new QHBoxLayout;
    markers->addWidget(exc1);
    markers->addWidget(exc2);
    markers->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    layout->addLayout(markers);
    layout->addWidget(Out1, 1);

    connect(DeleteBtn, &QToolButton::clicked, this, &Tpublication::DelBtn);
    connect(ViewBtn, &QToolButton::clicked, this, &Tpublication::ViewBtnClick);
    connect(editbtn, &QToolButton::clicked, this, &Tpublication::editbtnClick);
    connect(HomeBtn, &QToolButton::clicked, this, &Tpublication::HomeBtnClick);
    // Rebuild or relocate acts on mouse-up and needs to know the button.
    addbtn->installEventFilter(this);
    // Any click in the tree hides the wizard markers.
    connect(Out1, &QTreeWidget::itemClicked, this, [this] { showExcludeMarkers(false); });
    return page;
}

QWidget* Tpublication::buildInterfacePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("InterfacePage"));
    _open = check(page, "_open", text(97), text(98));
    _print = check(page, "_print", text(101), text(102));
    _COPY = check(page, "_COPY", text(99), text(100));
    _URL = check(page, "_URL", QStringLiteral("Show URL"),
                 QStringLiteral("Show URL when the mouse move over"));
    _status = check(page, "_status", QStringLiteral("Show Status Bar"),
                    QStringLiteral("Show Status Bar at bottom of the window"));
    _vga = check(page, "_vga", text(103), text(104));

    auto* interfase = new QGroupBox(text(188), page);
    interfase->setObjectName(QStringLiteral("interfase"));
    MSIE = radio(interfase, "MSIE", text(189), text(190));
    Blind = radio(interfase, "Blind", text(191), text(192));
    auto* radios = new QHBoxLayout(interfase);
    radios->addWidget(MSIE);
    radios->addWidget(Blind);

    nombre = edit(page, "nombre", text(106));
    ewelcome = edit(page, "ewelcome", text(166));
    // Hidden, but collectOptions and applyOptions still read and write it, so the welcome text is
    // kept through save and open.
    ewelcome->hide();
    CLan = new QComboBox(page);
    CLan->setObjectName(QStringLiteral("CLan"));
    CLan->setToolTip(text(168));
    // The index (0 to 2) is stored as options.language. applyOptions falls back to 0 for any value
    // outside that range.
    CLan->addItems({QStringLiteral("English"), QStringLiteral("Spanish"), QStringLiteral("Dutch")});
    CLan->setCurrentIndex(0);

    colorbtn = new QPushButton(text(108), page);
    colorbtn->setObjectName(QStringLiteral("colorbtn"));
    colorbtn->setToolTip(text(107));

    Viewer = new ql::HtmlView(page);
    Viewer->setObjectName(QStringLiteral("Viewer"));
    Viewer->setViewImages(false);
    Viewer->setHistoryMaxCount(0);
    Viewer->setDefFontName(QStringLiteral("Times New Roman"));
    Viewer->setDefPreFontName(QStringLiteral("Courier New"));
    // Every link click on the sample page is marked handled, so the sample page never navigates
    // away.
    Viewer->onHotSpotClick = [](const QString&, bool& handled) { handled = true; };

    auto* switches = new QGridLayout;
    switches->addWidget(_open, 0, 0);
    switches->addWidget(_print, 0, 1);
    switches->addWidget(_COPY, 1, 0);
    switches->addWidget(_URL, 1, 1);
    switches->addWidget(_status, 2, 0);
    switches->addWidget(_vga, 2, 1);

    auto* titleLabel = new QLabel(text(105), page);
    titleLabel->setBuddy(nombre);
    auto* languageLabel = new QLabel(text(167), page);
    languageLabel->setBuddy(CLan);
    auto* language = new QHBoxLayout;
    language->addWidget(languageLabel);
    language->addWidget(CLan, 1);
    language->addWidget(colorbtn);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(switches);
    layout->addWidget(interfase);
    layout->addWidget(titleLabel);
    layout->addWidget(nombre);
    layout->addWidget(ewelcome);
    layout->addLayout(language);
    layout->addWidget(Viewer, 1);

    connect(colorbtn, &QPushButton::clicked, this, &Tpublication::colorbtnClick);
    return page;
}

QWidget* Tpublication::buildSearchPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SearchPage"));
    auto* options = new QGroupBox(QStringLiteral(" Search options: "), page);
    CFullS = radio(options, "CFullS", QStringLiteral(" Only Full text search"),
                   QStringLiteral("Minimum size for compiled publication"));
    CBS = radio(options, "CBS", QStringLiteral(" Both Keyword List and Full text search"),
                QStringLiteral("Keyword list allow the fastest search method"));
    CKS = radio(options, "CKS", QStringLiteral(" Only Keywords List founded in META"), QString());
    // Hidden, but applyOptions checks it when the search mode is Keyword and collectOptions reads
    // it, so that mode is kept on save.
    CKS->hide();
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(CFullS);
    optionsLayout->addWidget(CBS);
    optionsLayout->addWidget(CKS);

    auto* method = new QGroupBox(QStringLiteral(" Default Method: "), page);
    CKM = radio(method, "CKM", QStringLiteral("Keywords"), QString());
    CFM = radio(method, "CFM", QStringLiteral("Full text search"), QString());
    auto* methodLayout = new QHBoxLayout(method);
    methodLayout->addWidget(CKM);
    methodLayout->addWidget(CFM);

    findlist = new QListWidget(page);
    findlist->setObjectName(QStringLiteral("findlist"));
    findlist->setSelectionMode(QAbstractItemView::ExtendedSelection);

    Panel2 = new QFrame(page);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    FindexcBtn = new QPushButton(text(123), Panel2);
    FindexcBtn->setObjectName(QStringLiteral("FindexcBtn"));
    FindexcBtn->setToolTip(text(122));
    FindincBtn = new QPushButton(text(125), Panel2);
    FindincBtn->setObjectName(QStringLiteral("FindincBtn"));
    FindincBtn->setToolTip(text(124));
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(FindexcBtn);
    buttons->addWidget(FindincBtn);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(options);
    layout->addWidget(method);
    layout->addWidget(findlist, 1);
    layout->addWidget(Panel2);

    // Only the two visible search-mode buttons update the method buttons. CKS is hidden and cannot
    // be clicked.
    connect(CFullS, &QRadioButton::clicked, this, &Tpublication::CFullSClick);
    connect(CBS, &QRadioButton::clicked, this, &Tpublication::CFullSClick);
    connect(FindexcBtn, &QPushButton::clicked, this, &Tpublication::FindexcBtnClick);
    connect(FindincBtn, &QPushButton::clicked, this, &Tpublication::FindincBtnClick);
    return page;
}

QWidget* Tpublication::buildSetupPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SetupPage"));
    group = edit(page, "group", text(131));
    icon = edit(page, "icon", text(132));
    path = edit(page, "path", text(133));
    Speech = edit(page, "Speech", text(134));

    auto* copy = new QGroupBox(QStringLiteral(" Copy options "), page);
    copy->setObjectName(QStringLiteral("CopyOptions"));
    CopAll = radio(copy, "CopAll", QStringLiteral("All"),
                   QStringLiteral("Copy viewer program and publication file, when install"));
    CopV = radio(copy, "CopV", QStringLiteral("Only viewer"),
                 QStringLiteral("Copy only viewer program, when install"));
    CopNone = radio(copy, "CopNone", QStringLiteral("None"),
                    QStringLiteral("Create only an icon, when install"));
    auto* copyLayout = new QVBoxLayout(copy);
    copyLayout->addWidget(CopAll);
    copyLayout->addWidget(CopV);
    copyLayout->addWidget(CopNone);
    // The copy-options group is hidden, but its buttons still carry options.copyFiles both ways.
    copy->hide();

    auto* form = new QFormLayout;
    form->addRow(text(126), group);
    form->addRow(text(127), icon);
    form->addRow(text(128), path);
    form->addRow(text(129), Speech);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(copy);
    layout->addStretch(1);
    return page;
}

// A child of the window that is not in any layout. FormResize centres it, and
// PanelObserver::started raises and shows it over the pages.
void Tpublication::buildProgressPanel()
{
    mensaje = new QFrame(this);
    mensaje->setObjectName(QStringLiteral("mensaje"));
    mensaje->setFrameShape(QFrame::Panel);
    mensaje->setFrameShadow(QFrame::Raised);
    mensaje->setAutoFillBackground(true);
    Label7 = new QLabel(text(89), mensaje);
    Label7->setObjectName(QStringLiteral("Label7"));
    QFont bold = Label7->font();
    bold.setBold(true);
    Label7->setFont(bold);
    aviso = new QLabel(mensaje);
    aviso->setObjectName(QStringLiteral("aviso"));
    aviso->setAlignment(Qt::AlignCenter);
    CancelBtn = new QPushButton(text(79), mensaje);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto* layout = new QVBoxLayout(mensaje);
    layout->addWidget(Label7, 0, Qt::AlignHCenter);
    layout->addWidget(aviso);
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
    mensaje->resize(220, 120);
    mensaje->hide();
    connect(CancelBtn, &QPushButton::clicked, this, &Tpublication::CancelBtnClick);
}

// Tooltips and marker texts taken from the text table. Both markers show the same text.
void Tpublication::cargatexto()
{
    DeleteBtn->setToolTip(text(84));
    ViewBtn->setToolTip(text(85));
    addbtn->setToolTip(text(86));
    editbtn->setToolTip(text(87));
    HomeBtn->setToolTip(text(88));
    exc1->setText(text(82));
    exc2->setText(text(82));
    ewelcome->setToolTip(text(166));
}

// ---- state ----

void Tpublication::inicializar()
{
    // Resets only the per-publication state. The options and the sample page keep their current
    // values.
    cancel_ = false;
    project_.tree.setLines({});
    fillTree();
    setCaption(QString());
    showExcludeMarkers(false);
}

// Scans the shared publication folder with the shared file filter. The prompter lets the scan ask
// questions, and CursorPause hides the wait cursor while they are open.
void Tpublication::listaDirectorio()
{
    CorePrompter prompter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    project_.tree.scan(authorState().PublicationDir, authorState().FileFilter, &prompter);
    fillTree();
    QApplication::restoreOverrideCursor();
}

void Tpublication::moveRootPageFirst(const QString& name)
{
    project_.tree.moveRootPageFirst(name);
    fillTree();
}

void Tpublication::showPages()
{
    Notebook->show();
    FormResize();
}

bool Tpublication::pagesVisible() const
{
    // isVisible stays false while the window itself is hidden, so the explicit-hide flag is also
    // checked. The result is true once showPages has run, even before the window appears.
    return Notebook->isVisible() || !Notebook->isHidden();
}

QString Tpublication::caption() const
{
    return windowTitle();
}

void Tpublication::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    // When the window sits inside an MDI sub-window, the frame's title bar gets the caption too.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowTitle(caption);
}

int Tpublication::leafCount() const
{
    return project_.tree.leafCount();
}

QString Tpublication::entryPath(int entry) const
{
    return project_.tree.entryPath(entry, authorState().PublicationDir);
}

int Tpublication::selectedEntry() const
{
    const QTreeWidgetItem* item = Out1->currentItem();
    return item ? item->data(0, kEntryRole).toInt() : 0;
}

void Tpublication::selectEntry(int entry)
{
    // Walks every item depth-first. If no item has that number, the current selection is left
    // unchanged.
    for (QTreeWidgetItemIterator it(Out1); *it; ++it) {
        if ((*it)->data(0, kEntryRole).toInt() == entry) {
            Out1->setCurrentItem(*it);
            return;
        }
    }
}

// parents[d] holds the last item created at depth d. For example, entry depths 0,1,1,0,2 become:
// entry 1 at the top, entries 2 and 3 under it, entry 4 at the top, and entry 5 clamped to depth
// 1, so it hangs under entry 4.
void Tpublication::fillTree(int select)
{
    // Redrawing is suspended so that a refill repaints once, not once per inserted item.
    Out1->setUpdatesEnabled(false);
    Out1->clear();
    const FileTree& tree = project_.tree;
    QList<QTreeWidgetItem*> parents; // parents[d] = last item at depth d
    QTreeWidgetItem* selected = nullptr;
    for (int entry = 1; entry <= tree.entryCount(); ++entry) {
        // A line deeper than its predecessor allows hangs under the nearest possible parent.
        const int depth = qMin(tree.depth(entry), int(parents.size()));
        QTreeWidgetItem* item = depth == 0 ? new QTreeWidgetItem(Out1)
                                           : new QTreeWidgetItem(parents.at(depth - 1));
        item->setText(0, tree.name(entry));
        item->setData(0, kEntryRole, entry);
        // Levels deeper than this line are dropped before the item is pushed, so parents.at(depth)
        // is now this item.
        parents.resize(depth);
        parents.append(item);
        if (entry == select)
            selected = item;
    }
    // Every refill expands the whole tree; folders collapsed earlier are not remembered.
    Out1->expandAll();
    if (selected)
        Out1->setCurrentItem(selected);
    Out1->setUpdatesEnabled(true);
}

PublicationOptions Tpublication::collectOptions() const
{
    PublicationOptions o;
    // The folder comes from the shared state, not from a widget.
    o.publicationDir = authorState().PublicationDir;
    for (int i = 0; i < findlist->count(); ++i)
        o.findExclusions << findlist->item(i)->text();
    o.openButton = _open->isChecked();
    o.printButton = _print->isChecked();
    o.copyButton = _COPY->isChecked();
    o.showUrl = _URL->isChecked();
    o.statusBar = _status->isChecked();
    o.vgaSize = _vga->isChecked();
    o.blind = Blind->isChecked();
    o.title = nombre->text();
    o.welcome = ewelcome->text();
    o.group = group->text();
    o.icon = icon->text();
    o.path = path->text();
    o.speech = Speech->text();
    o.language = CLan->currentIndex();
    // When neither All nor None is checked, the value falls back to Viewer.
    o.copyFiles = CopAll->isChecked() ? CopyFiles::All
        : CopNone->isChecked()        ? CopyFiles::None
                                      : CopyFiles::Viewer;
    // When neither Both nor Keyword is checked, the value falls back to Full.
    o.search = CBS->isChecked() ? SearchMode::Both
        : CKS->isChecked()      ? SearchMode::Keyword
                                : SearchMode::Full;
    o.searchMethod = CKM->isChecked() ? SearchMethod::Keywords : SearchMethod::FullText;
    o.fontColor = fontColor_;
    o.linkColor = linkColor_;
    o.backColor = backColor_;
    o.fontSize = fontSize_;
    o.fontName = fontName_;
    o.logo = logo_;
    return o;
}

void Tpublication::applyOptions(const PublicationOptions& o)
{
    findlist->clear();
    findlist->addItems(o.findExclusions);
    _open->setChecked(o.openButton);
    _print->setChecked(o.printButton);
    _COPY->setChecked(o.copyButton);
    _URL->setChecked(o.showUrl);
    _status->setChecked(o.statusBar);
    _vga->setChecked(o.vgaSize);
    (o.blind ? Blind : MSIE)->setChecked(true);
    nombre->setText(o.title);
    ewelcome->setText(o.welcome);
    group->setText(o.group);
    icon->setText(o.icon);
    path->setText(o.path);
    Speech->setText(o.speech);
    CLan->setCurrentIndex(o.language >= 0 && o.language <= 2 ? o.language : 0);
    (o.copyFiles == CopyFiles::All    ? CopAll
     : o.copyFiles == CopyFiles::None ? CopNone
                                      : CopV)
        ->setChecked(true);
    (o.search == SearchMode::Both      ? CBS
     : o.search == SearchMode::Keyword ? CKS
                                       : CFullS)
        ->setChecked(true);
    (o.searchMethod == SearchMethod::Keywords ? CKM : CFM)->setChecked(true);
    // setChecked does not emit clicked, so the method buttons are enabled or disabled here by hand
    // to match the restored search mode.
    CFullSClick();
    fontColor_ = o.fontColor;
    linkColor_ = o.linkColor;
    backColor_ = o.backColor;
    fontSize_ = o.fontSize;
    fontName_ = o.fontName;
    logo_ = o.logo;
    applySample();
}

// Pushes the stored font and colours into the sample page. A stored font size above 200 reaches
// the viewer as 200.
void Tpublication::applySample()
{
    Viewer->setDefFontColor(colorFromStored(fontColor_));
    Viewer->setDefHotSpotColor(colorFromStored(linkColor_));
    Viewer->setDefBackground(colorFromStored(backColor_));
    Viewer->setDefFontSize(int(qMin<std::uint32_t>(fontSize_, 200)));
    Viewer->setDefFontName(fontName_);
}

// The options come from the widgets and the file name from the shared state. This lets save,
// isModified and compile see what the screen shows, not what was last loaded.
void Tpublication::syncProject()
{
    const AuthorState& state = authorState();
    project_.options = collectOptions();
    project_.projectFileName = state.ProjectFileName;
}

// ---- project file ----

bool Tpublication::save(const QString& fileName)
{
    // Synced first, so the file receives the current widget values. The caption changes only when
    // the write succeeds.
    syncProject();
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = project_.save(fileName, &error);
    QApplication::restoreOverrideCursor();
    if (!saved) {
        prompts().message(this, MsgKind::Error, error, MsgButtons::Ok);
        return false;
    }
    // The shared state takes the file name the project now carries.
    authorState().ProjectFileName = project_.projectFileName;
    setCaption(publicationCaption(project_.projectFileName, authorState().PublicationDir));
    return true;
}

bool Tpublication::open(const QString& fileName)
{
    CorePrompter prompter(this);
    QString error;
    // Reads into a separate Project, and project_ is replaced only on success. A failed read
    // therefore leaves the window and the shared state as they were.
    Project loaded;
    if (!loaded.open(fileName, &prompter, &error)) {
        prompts().message(this, MsgKind::Error, error, MsgButtons::Ok);
        return false;
    }
    project_ = loaded;
    // The shared folder follows the loaded project, because collectOptions and entryPath read it
    // from there.
    authorState().PublicationDir = project_.options.publicationDir;
    applyOptions(project_.options);
    fillTree();
    // The caption uses the lower-cased file name, matching the drive form the project stores.
    setCaption(publicationCaption(fileName.toLower(), authorState().PublicationDir));
    return true;
}

bool Tpublication::isModified()
{
    // Syncing first makes unsaved widget edits count as changes; this is also why the method is
    // not const.
    syncProject();
    return project_.isModified();
}

void Tpublication::discard()
{
    // The flag makes closeEvent skip the save question. Closing the MDI frame closes this window
    // with it.
    discarding_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void Tpublication::closeEvent(QCloseEvent* event)
{
    // There are three paths: a compile still running, which only requests cancellation; a changed
    // project, which asks whether to save; and the final clearing of the shared state.
    if (compiling_) {
        // The compile loop runs inside this window: cancel it; the window stays until it ends.
        cancel_ = true;
        event->ignore();
        return;
    }
    if (!discarding_ && isModified()) {
        const AuthorState& state = authorState();
        // The question is the text-table prefix, then the project file name, then "?".
        const QString question = text(185) + state.ProjectFileName + u'?';
        if (prompts().message(this, MsgKind::Confirmation, question, MsgButtons::YesNo)
            == MsgResult::Yes) {
            // A non-empty caption saves to the shared file name. An empty caption, as left by
            // inicializar, goes through the main window's save-as step instead.
            if (!caption().isEmpty())
                save(state.ProjectFileName);
            else if (main_)
                main_->Saveas1Click();
        }
    }
    // Cleared only while this window is still the one registered, as in the destructor.
    AuthorState& state = authorState();
    if (state.PublicationWindow == this) {
        state.PublicationOpen = false;
        state.PublicationWindow = nullptr;
    }
    // The close goes ahead whatever the answer was, and whether or not the save succeeded.
    event->accept();
    if (main_)
        main_->File1Click();
}

// ---- layout ----

void Tpublication::FormResize()
{
    // mensaje is null until buildProgressPanel has run. Integer centring: a 300×400 window and a
    // 220×120 panel put it at (40, 140).
    if (mensaje)
        mensaje->move((width() - mensaje->width()) / 2, (height() - mensaje->height()) / 2);
}

void Tpublication::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void Tpublication::TabSet1Click(int index)
{
    // The tab index is used directly as the page index.
    Notebook->setCurrentIndex(index);
    showExcludeMarkers(false);
    FormResize();
}

void Tpublication::showExcludeMarkers(bool on)
{
    exc1->setVisible(on);
    exc2->setVisible(on);
}

bool Tpublication::eventFilter(QObject* watched, QEvent* event)
{
    // Only a button release on addbtn is handled. The event still goes on to the base class, so
    // the button's own press and release handling is not disturbed.
    if (watched == addbtn && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the button, as when a click is dragged off it, does nothing.
        if (addbtn->rect().contains(mouse->position().toPoint())) {
            // Deferred: the handler may open dialogs or replace the tree.
            const Qt::MouseButton button = mouse->button();
            QMetaObject::invokeMethod(
                this, [this, button] { refrescaRelocate(button); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Files page ----

void Tpublication::HomeBtnClick()
{
    // With no entry selected (0), an information message is shown instead. When makeHome succeeds,
    // the tree is refilled with the first entry selected.
    CorePrompter prompter(this);
    const int entry = selectedEntry();
    if (entry <= 0) {
        prompts().message(this, MsgKind::Information, text(22), MsgButtons::Ok);
        return;
    }
    if (project_.tree.makeHome(entry, authorState().PublicationDir, &prompter))
        fillTree(1);
}

void Tpublication::DelBtn()
{
    showExcludeMarkers(false);
    // Nothing happens on an empty tree or with no selection.
    const int entry = selectedEntry();
    if (project_.tree.entryCount() == 0 || entry <= 0)
        return;
    project_.tree.dropEntry(entry);
    // Selects the same entry number, clamped to the new count. Dropping entry 2 of 5 selects the
    // new entry 2; dropping entry 5 of 5 selects entry 4; dropping the only entry selects nothing
    // (0).
    fillTree(qMin(entry, project_.tree.entryCount()));
}

void Tpublication::ViewBtnClick()
{
    // entryPath is empty for folders, so a selected folder does nothing. A file that is missing on
    // disk gets an error message.
    const QString file = entryPath(selectedEntry());
    if (file.isEmpty())
        return;
    const QString native = ql::platform::nativePath(file);
    if (native.isEmpty() || !QFileInfo(native).isFile()) {
        prompts().message(this, MsgKind::Error, text(1) + file + text(2), MsgButtons::Ok);
        return;
    }
    // A maximized project sub-window is returned to normal size before the preview opens.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->isMaximized())
        sub->showNormal();
    // The preview uses the options as the widgets show them now, not as they were last saved.
    PublicationOptions sample = collectOptions();
    showPreview(main_, file, native, sample);
}

void Tpublication::editbtnClick()
{
    // Unlike viewing, a folder or a missing file is skipped here without a message.
    const QString file = entryPath(selectedEntry());
    if (file.isEmpty())
        return;
    const QString native = ql::platform::nativePath(file);
    if (native.isEmpty() || !QFileInfo(native).isFile())
        return;
    // The editor is chosen by the lower-cased extension: HTML files use HtmlEditor,
    // .gif/.bmp/.jpg/.png use BitmapEditor, and any other file does nothing.
    const QString lower = file.toLower();
    QString editor;
    if (isHtmlFile(lower))
        editor = authorState().HtmlEditor;
    else if (lower.endsWith(QLatin1String(".gif")) || lower.endsWith(QLatin1String(".bmp"))
             || lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".png")))
        editor = authorState().BitmapEditor;
    else
        return;
    const ProgramCall call = editorCall(editor, native);
    // An empty program means no editor is configured for this kind of file, which is reported as
    // information, not as an error.
    if (call.program.isEmpty()) {
        prompts().message(this, MsgKind::Information, text(21), MsgButtons::Ok);
        return;
    }
    if (!prompts().startProgram(call.program, call.arguments))
        prompts().message(this, MsgKind::Error, text(1) + call.program + text(2), MsgButtons::Ok);
}

void Tpublication::refrescaRelocate(Qt::MouseButton button)
{
    // Every path here goes through the main window, so nothing happens without one.
    if (!main_)
        return;
    AuthorState& state = authorState();
    // Right button: runs main_->nuevaPub() only when main_->seleccionaHTM reports a choice, and
    // then stops.
    if (button == Qt::RightButton) {
        if (main_->seleccionaHTM(text(63)))
            main_->nuevaPub();
        return;
    }
    const QString native = ql::platform::nativePath(state.PublicationDir);
    // When the publication folder is missing, a Yes answer and a chosen file make that file's
    // folder the new publication folder and last home folder. Any other answer stops here.
    if (native.isEmpty() || !QFileInfo(native).isDir()) {
        const QString question = text(183) + state.PublicationDir + text(2) + u'\r' + text(184);
        if (prompts().message(this, MsgKind::Error, question, MsgButtons::YesNo) != MsgResult::Yes)
            return;
        if (!main_->seleccionaHTM(text(63)))
            return;
        state.PublicationDir = folderPart(main_->chosenOpenFile());
        state.LastHomeDir = state.PublicationDir;
        const QString current = caption();
        // The caption text after " | " is replaced with the new folder. For example, "x.qlp |
        // c:\old\" becomes "x.qlp | c:\new\". bar + 3 keeps the separator itself.
        const qsizetype bar = current.indexOf(QStringLiteral(" | "));
        if (!current.isEmpty() && bar >= 0)
            setCaption(current.left(bar + 3) + state.PublicationDir);
    }
    // The first entry's name is read before the rescan replaces the tree, so an HTML home page can
    // be put back first afterwards.
    const QString home = project_.tree.name(1);
    listaDirectorio();
    if (isHtmlFile(home))
        moveRootPageFirst(home);
}

// ---- Search page ----

void Tpublication::CFullSClick()
{
    // The default method only applies when both search kinds are built, so its buttons are enabled
    // only for Both.
    const bool both = CBS->isChecked();
    CKM->setEnabled(both);
    CFM->setEnabled(both);
}

void Tpublication::FindexcBtnClick()
{
    const AuthorState& state = authorState();
    FileRequest request;
    request.mode = FileRequest::OpenMany;
    request.filter = text(65);
    // The mask is passed as the initial name, which chooseFiles does not preselect because it
    // contains '*'.
    request.initialName = QStringLiteral("*.htm;*.html");
    request.initialDir = ql::platform::nativePath(state.PublicationDir);
    const QStringList chosen = prompts().chooseFiles(this, request);
    // Cancelling returns an empty list. Only the first chosen path is checked to be an existing
    // file.
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isFile())
        return;
    QStringList drive;
    for (const QString& file : chosen)
        drive << ql::platform::driveFormPath(file);
    QStringList exclusions;
    for (int i = 0; i < findlist->count(); ++i)
        exclusions << findlist->item(i)->text();
    CorePrompter prompter(this);
    // The chosen files, in drive form, are merged into a copy of the current list, with the
    // prompter available for questions. The widget is then refilled from the merged list.
    ql::addExclusions(drive, exclusions, state.PublicationDir, &prompter);
    findlist->clear();
    findlist->addItems(exclusions);
}

void Tpublication::FindincBtnClick()
{
    // Walks backwards so that takeItem does not shift the items still to be visited. With nothing
    // selected, nothing is removed.
    for (int i = findlist->count() - 1; i >= 0; --i) {
        if (findlist->item(i)->isSelected())
            delete findlist->takeItem(i);
    }
}

// ---- Interface page ----

void Tpublication::colorbtnClick()
{
    TFontForm form(this);
    form.setFontName(fontName_);
    form.setFontColor(fontColor_);
    form.setFontSize(int(fontSize_));
    form.setHotSpotColor(linkColor_);
    form.setBackground(backColor_);
    // Cancel leaves the stored font, colours and sample page unchanged.
    if (prompts().execDialog(&form) != QDialog::Accepted)
        return;
    fontName_ = form.fontName();
    fontColor_ = form.fontColor();
    fontSize_ = std::uint32_t(form.fontSize());
    linkColor_ = form.hotSpotColor();
    backColor_ = form.background();
    applySample();
    Viewer->update();
}

// ---- compile ----

void Tpublication::CancelBtnClick()
{
    // Only sets the flag. PanelObserver::cancelRequested picks it up once events are delivered in
    // fileStarting or waiting.
    cancel_ = true;
}

namespace {

// Drives the progress panel and the cancel flag while the core compiles.
class PanelObserver : public ql::CompileObserver {
public:
    // Holds a reference to the window's cancel_ flag, so Cancel clicks and closeEvent reach the
    // core through cancelRequested.
    PanelObserver(Tpublication& form, bool& cancel) : form_(form), cancel_(cancel) {}

    void started(int) override
    {
        // cursor_ records the push, so restoreCursor pops exactly once.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursor_ = true;
        form_.mensaje->raise();
        form_.mensaje->show();
        form_.aviso->clear();
        // Painted now, because no events are delivered until the first file starts.
        form_.repaint();
    }
    void fileStarting(int number, int total, const QString&) override
    {
        // The status line is built from the file number and the total count.
        form_.aviso->setText(ql::compileStatusText(number, total));
        form_.aviso->repaint();
        // Pending input is delivered here: this is when a click on Cancel takes effect.
        QCoreApplication::processEvents();
    }
    // A large file is still being coded: keep the windows responsive meanwhile.
    void waiting() override { QCoreApplication::processEvents(); }
    bool cancelRequested() override
    {
        // Reading the flag also clears it, so one click cancels once.
        if (!cancel_)
            return false;
        cancel_ = false;
        return true;
    }
    void ended() override
    {
        form_.mensaje->hide();
        restoreCursor();
    }
    // Safe to call twice: after ended() has run, a second call finds cursor_ false and does
    // nothing.
    void restoreCursor()
    {
        if (cursor_)
            QApplication::restoreOverrideCursor();
        cursor_ = false;
    }

private:
    Tpublication& form_;
    bool& cancel_;
    bool cursor_ = false;
};

} // namespace

void Tpublication::compile(const QString& target, int mode)
{
    // processEvents between files can deliver another compile request. This guard ignores it while
    // a compile is running.
    if (compiling_)
        return;
    syncProject();
    compiling_ = true;
    cancel_ = false;
    // Centres the progress panel before PanelObserver shows it.
    FormResize();
    CorePrompter prompter(this);
    PanelObserver observer(*this, cancel_);
    ql::CompileSettings settings;
    settings.mode = mode;
    // The window stays usable while the compile runs (pending input is delivered between
    // files), so the compile works on a copy that edits of the tree or options cannot disturb.
    const Project snapshot = project_;
    // Returns only when the core has finished, failed or been cancelled; events are delivered only
    // inside the observer calls.
    const ql::CompileResult result = ql::compile(snapshot, target, settings, prompter, &observer);
    // Covers an ending where ended() was not called; otherwise it does nothing.
    observer.restoreCursor();
    mensaje->hide();
    compiling_ = false;
    cancel_ = false;
    // Every ending was reported by the core through the prompter.
    if (result.outcome == ql::CompileOutcome::Finished && result.openViewer)
        startViewer(target);
}

void Tpublication::startViewer(const QString& archive)
{
    // The viewer is looked for in the program's own folder. It is passed the archive's native path
    // and the marker "QL", and a failed start is reported with the program path.
    const QString viewer =
        QString::fromStdString(ql::platform::programFolder()) + QStringLiteral("qlviewer");
    const QString native = ql::platform::nativePath(archive);
    if (!prompts().startProgram(viewer, {native, QStringLiteral("QL")}))
        prompts().message(this, MsgKind::Error, text(1) + viewer + text(2), MsgButtons::Ok);
}

} // namespace ql::author
