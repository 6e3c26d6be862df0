/*
 * Builds the search window's two tab pages and runs its commands against the shared PageSearch and
 * SearchState. Find and Next call findFrom on the GUI thread, and the poll hook from hooks()
 * processes pending events during the scan. Clicks and close requests therefore arrive while
 * findFrom is still on the stack, so scanning_ makes Find, Next and Display return at once, and
 * closeEvent only flags the close. Find always scans from page 0 and stores in
 * SearchState::nextPage the page after its hit. Next first steps through the preview and then
 * scans on from that stored page.
 */
#include "viewer/search/search_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStringDecoder>
#include <QTabWidget>
#include <QVBoxLayout>

#include "publication/text.h"
#include "render/htmlview.h"
#include "viewer/search/keyword_lookup.h"

namespace ql::search {

namespace {

// A keyword as the list shows it: its bytes are UTF-8 when they read as UTF-8, else Windows-1252.
QString keywordText(const QByteArray& bytes)
{
    // The decoder is stateless, so each keyword is decoded on its own. If any byte sequence is not
    // valid UTF-8, such as a lone 0xE9, hasError is set and the whole keyword is decoded again as
    // Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}

QByteArray toBytes(const std::vector<std::uint8_t>& v)
{
    // The size is cast to qsizetype, the length type QByteArray takes.
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

QString fileNamePartOf(const std::string& member)
{
    // Keeps what follows the last backslash or colon, so "pages\intro.htm" gives "intro.htm". A
    // name with neither character is returned whole.
    const std::size_t cut = member.find_last_of("\\:");
    return QString::fromStdString(cut == std::string::npos ? member : member.substr(cut + 1));
}

// Holds the hourglass cursor for one scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    // Qt stacks override cursors, so on_ makes sure this scope's cursor is popped only once,
    // whether by an early restore() or by the destructor.
    void restore()
    {
        if (on_) QApplication::restoreOverrideCursor();
        on_ = false;
    }

private:
    bool on_ = true;
};

} // namespace

SearchWindow::SearchWindow(SearchSources sources, QWidget* owner)
    : QWidget(owner, Qt::Window), sources_(std::move(sources))
{
    setObjectName(QStringLiteral("searchWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The state, text and showMessage members get defaults here, so later code calls them without
    // checking.
    if (!sources_.state) sources_.state = std::make_shared<SearchState>();
    if (!sources_.text) sources_.text = [](int) { return QString(); };
    if (!sources_.showMessage)
        sources_.showMessage = [this](int icon, const QString& text) {
            // The box takes the window's caption as its title, and exec blocks until OK is
            // pressed.
            QMessageBox box(static_cast<QMessageBox::Icon>(icon), windowTitle(), text, QMessageBox::Ok, this);
            box.exec();
        };
    build();
    applyTexts();
    // The caption stays empty until showPage sets it from a page's title.
    setWindowTitle(QString());
    if (owner) {
        const QRect g = owner->geometry();
        // Example: an owner at (10,20) of 800×600 gives (60,120) and 700×450. A small owner still
        // gives at least 200×150.
        setGeometry(g.left() + 50, g.top() + 100, std::max(g.width() - 100, 200), std::max(g.height() - 150, 150));
    }
    printButton_->setVisible(sources_.printButton);
    // Without the Index tab, the Find page becomes tab 0 and hasIndexPage() returns false.
    if (sources_.fullTextOnly) {
        tabs_->removeTab(tabs_->indexOf(indexPage_));
        indexPage_->hide();
        findPageIndex_ = 0;
        tabs_->setCurrentIndex(0);
    } else {
        findPageIndex_ = 1;
        tabs_->setCurrentIndex(sources_.indexFirst ? 0 : 1);
        // The decoded texts keep the order of sources_.keywords, so a list row indexes both.
        // display() relies on this.
        for (const QByteArray& k : sources_.keywords) keywordTexts_ << keywordText(k);
        keywordList_->addItems(keywordTexts_);
    }
    // This is connected after the first tab is chosen, so that choice does not reach pageChanged.
    connect(tabs_, &QTabWidget::currentChanged, this, &SearchWindow::pageChanged);
    // While the reader types, the pages get ready for the first Find.
    if (sources_.search) sources_.search->prefetch();
}

SearchWindow::~SearchWindow() = default;

void SearchWindow::build()
{
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    layout->addWidget(tabs_);

    // Creates the button under the given parent, stores it through the reference and returns it so
    // a call can be chained.
    auto button = [](QWidget* parent, QPushButton*& b, const char* name) {
        b = new QPushButton(parent);
        b->setObjectName(QLatin1String(name));
        return b;
    };

    // Index page.
    indexPage_ = new QWidget;
    indexPage_->setObjectName(QStringLiteral("indexPage"));
    auto* index = new QVBoxLayout(indexPage_);
    indexHint1_ = new QLabel(indexPage_);
    keywordBox_ = new QLineEdit(indexPage_);
    keywordBox_->setObjectName(QStringLiteral("keywordBox"));
    indexHint2_ = new QLabel(indexPage_);
    keywordList_ = new QListWidget(indexPage_);
    keywordList_->setObjectName(QStringLiteral("keywordList"));
    // Key releases in the list, such as arrow keys moving the current row, are handled like a
    // click (see eventFilter).
    keywordList_->installEventFilter(this);
    auto* indexButtons = new QHBoxLayout;
    // Display stays disabled until a keyword is selected.
    button(indexPage_, displayButton_, "displayButton")->setEnabled(false);
    button(indexPage_, closeIndexButton_, "closeIndexButton");
    indexButtons->addStretch();
    indexButtons->addWidget(displayButton_);
    indexButtons->addWidget(closeIndexButton_);
    index->addWidget(indexHint1_);
    index->addWidget(keywordBox_);
    index->addWidget(indexHint2_);
    index->addWidget(keywordList_, 1);
    index->addLayout(indexButtons);
    tabs_->addTab(indexPage_, QString());

    // Find page.
    findPage_ = new QWidget;
    findPage_->setObjectName(QStringLiteral("findPage"));
    auto* findLayout = new QVBoxLayout(findPage_);
    findHint_ = new QLabel(findPage_);
    findBox_ = new QLineEdit(findPage_);
    findBox_->setObjectName(QStringLiteral("findBox"));
    auto* boxes = new QHBoxLayout;
    matchCaseBox_ = new QCheckBox(findPage_);
    matchCaseBox_->setObjectName(QStringLiteral("matchCaseBox"));
    showImagesBox_ = new QCheckBox(findPage_);
    showImagesBox_->setObjectName(QStringLiteral("showImagesBox"));
    boxes->addWidget(matchCaseBox_);
    boxes->addWidget(showImagesBox_);
    boxes->addStretch();
    preview_ = new HtmlView(findPage_);
    preview_->setObjectName(QStringLiteral("preview"));
    // The preview starts without images, matching the unchecked box. It keeps no history.
    preview_->setViewImages(false);
    preview_->setHistoryMaxCount(0);
    preview_->setDefFontName(QStringLiteral("Times New Roman"));
    preview_->setDefPreFontName(QStringLiteral("Courier New"));
    // Links in the preview lead nowhere; its images come from the publication like the main view's.
    preview_->onHotSpotClick = [](const QString&, bool& handled) { handled = true; };
    preview_->onHotSpotTargetClick = [](const QString&, const QString&, bool& handled) { handled = true; };
    // An exception from the main window's image supply becomes "no image", so the page still
    // loads.
    preview_->onImageRequest = [this](const QString& name) -> std::optional<QByteArray> {
        if (!sources_.imageRequest) return std::nullopt;
        try {
            return sources_.imageRequest(name);
        } catch (...) {
            return std::nullopt;
        }
    };
    auto* findButtons = new QHBoxLayout;
    button(findPage_, findButton_, "findButton");
    // Next is enabled only after Find finds a page, and Print after any Find completes.
    button(findPage_, nextButton_, "nextButton")->setEnabled(false);
    button(findPage_, printButton_, "printButton")->setEnabled(false);
    printButton_->hide();
    button(findPage_, closeFindButton_, "closeFindButton");
    findButtons->addWidget(findButton_);
    findButtons->addWidget(nextButton_);
    findButtons->addWidget(printButton_);
    findButtons->addStretch();
    findButtons->addWidget(closeFindButton_);
    findLayout->addWidget(findHint_);
    findLayout->addWidget(findBox_);
    findLayout->addLayout(boxes);
    findLayout->addWidget(preview_, 1);
    findLayout->addLayout(findButtons);
    tabs_->addTab(findPage_, QString());

    // The panel shown over the window while Find scans.
    cancelPanel_ = new QFrame(this);
    cancelPanel_->setObjectName(QStringLiteral("cancelPanel"));
    cancelPanel_->setFrameShape(QFrame::Panel);
    cancelPanel_->setFrameShadow(QFrame::Raised);
    cancelPanel_->setAutoFillBackground(true);
    auto* panelLayout = new QHBoxLayout(cancelPanel_);
    button(cancelPanel_, cancelButton_, "cancelButton");
    panelLayout->addWidget(cancelButton_);
    cancelPanel_->resize(160, 60);
    cancelPanel_->hide();

    connect(keywordBox_, &QLineEdit::textChanged, this, &SearchWindow::keywordTyped);
    connect(keywordList_, &QListWidget::itemClicked, this, &SearchWindow::keywordPicked);
    connect(displayButton_, &QPushButton::clicked, this, &SearchWindow::display);
    connect(findButton_, &QPushButton::clicked, this, &SearchWindow::find);
    connect(nextButton_, &QPushButton::clicked, this, &SearchWindow::next);
    connect(printButton_, &QPushButton::clicked, this, &SearchWindow::printPage);
    connect(cancelButton_, &QPushButton::clicked, this, &SearchWindow::cancel);
    connect(closeIndexButton_, &QPushButton::clicked, this, &QWidget::close);
    connect(closeFindButton_, &QPushButton::clicked, this, &QWidget::close);
    connect(showImagesBox_, &QCheckBox::toggled, this, [this](bool on) { preview_->setViewImages(on); });
    connect(findBox_, &QLineEdit::returnPressed, this, &SearchWindow::find);
}

void SearchWindow::applyTexts()
{
    // With the default text function, every label and button stays blank.
    const auto& t = sources_.text;
    showImagesBox_->setText(t(21));
    // The Find tab and the Find button share one text, and both Close buttons share another.
    tabs_->setTabText(tabs_->indexOf(findPage_), t(32));
    findButton_->setText(t(32));
    closeIndexButton_->setText(t(47));
    closeFindButton_->setText(t(47));
    nextButton_->setText(t(48));
    printButton_->setText(t(49));
    nextButton_->setToolTip(t(51));
    closeIndexButton_->setToolTip(t(52));
    closeFindButton_->setToolTip(t(52));
    printButton_->setToolTip(t(53));
    cancelButton_->setText(t(59));
    tabs_->setTabText(tabs_->indexOf(indexPage_), t(73));
    indexHint1_->setText(t(74));
    indexHint2_->setText(t(75));
    displayButton_->setText(t(76));
    findHint_->setText(t(77));
    matchCaseBox_->setText(t(78));
}

// indexOf gives -1 once the Index tab has been removed.
bool SearchWindow::hasIndexPage() const { return tabs_->indexOf(indexPage_) >= 0; }

void SearchWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (hasIndexPage() && tabs_->currentWidget() == indexPage_) keywordBox_->setFocus();
    else findBox_->setFocus();
}

void SearchWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centreCancelPanel();
}

void SearchWindow::centreCancelPanel()
{
    // Integer halves centre the panel. In a window smaller than the panel, the coordinates go
    // negative.
    cancelPanel_->move((width() - cancelPanel_->width()) / 2, (height() - cancelPanel_->height()) / 2);
}

void SearchWindow::closeEvent(QCloseEvent* event)
{
    if (scanning_) {
        // The scan's loop is still running below this call: stop it, and close once it returned.
        stopScan_ = true;
        closeAfterScan_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on, so the list handles the key as usual.
    if (watched == keywordList_ && event->type() == QEvent::KeyRelease) keywordPicked();
    return QWidget::eventFilter(watched, event);
}

void SearchWindow::pageChanged(int index)
{
    // Leaving the Find page clears the caption, which names the page shown there.
    if (hasIndexPage() && index != tabs_->indexOf(findPage_)) setWindowTitle(QString());
}

void SearchWindow::keywordTyped()
{
    // A negative entry means no keyword matches the typed text. The list is then deselected and
    // Display disabled.
    const int entry = keywordEntryFor(keywordTexts_, keywordBox_->text());
    if (entry < 0) {
        keywordList_->clearSelection();
        keywordList_->setCurrentRow(-1);
    } else {
        keywordList_->setCurrentRow(entry);
        keywordList_->scrollToItem(keywordList_->item(entry));
    }
    displayButton_->setEnabled(entry >= 0);
}

void SearchWindow::keywordPicked()
{
    const int row = keywordList_->currentRow();
    // A row can be current yet unselected after keywordTyped cleared the selection. Only a
    // selected row fills the box.
    const bool selected = row >= 0 && keywordList_->item(row)->isSelected();
    if (selected) keywordBox_->setText(keywordList_->item(row)->text());
    displayButton_->setEnabled(selected);
}

void SearchWindow::display()
{
    // Clicks can arrive through the scan's event processing, so they are ignored while a scan
    // runs.
    if (scanning_) return;
    const int row = keywordList_->currentRow();
    // Rows are checked against sources_.keywords because list rows and keyword indexes are the
    // same entries.
    if (row < 0 || row >= sources_.keywords.size() || !keywordList_->item(row)->isSelected()) return;
    const QByteArray keyword = sources_.keywords[row];
    // The explicit length keeps any zero bytes in the index.
    const std::string index(sources_.keywordIndex.constData(), static_cast<std::size_t>(sources_.keywordIndex.size()));
    const auto hit = findKeyword(index, keyword.toStdString());
    // A keyword with no record in the index does nothing.
    if (!hit) return;
    const auto page = memberForPagePath(sources_.search->memberList(), hit->pagePath);
    if (page) {
        // No cursor is held here, so the hook is empty. An unreadable page is reported, and the
        // window stays on the Index tab.
        if (!showPageOrReport(*page, [] {})) return;
    } else {
        // The record names a page the publication does not hold.
        clearPreview();
    }
    // The keyword goes into the find box, so a later Find or Next looks for it.
    findBox_->setText(keywordText(keyword));
    tabs_->setCurrentWidget(findPage_);
}

SearchWord SearchWindow::findWord() const { return SearchWord(findBox_->text(), matchCaseBox_->isChecked()); }

ScanHooks SearchWindow::hooks(bool cancellable)
{
    ScanHooks h;
    // Pending input and painting are handled every 15 ms or so; the flags are looked at after
    // every page.
    auto lastEvents = std::make_shared<QElapsedTimer>();
    lastEvents->start();
    // The timer is shared so every copy of the hook sees the same one. processEvents runs at most
    // about every 15 ms and for up to 20 ms. Only a cancellable scan, meaning Find, honours
    // Cancel. Next stops only when the window closes.
    h.poll = [this, cancellable, lastEvents] {
        if (lastEvents->elapsed() >= 15) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            lastEvents->restart();
        }
        return stopScan_ || (cancellable && sources_.state->cancel);
    };
    // The messages are modal boxes shown while the scan is paused inside findFrom.
    h.onEvent = [this](const PageEvent& e) { reportEvent(e); };
    return h;
}

void SearchWindow::reportEvent(const PageEvent& e)
{
    const QString member = QString::fromStdString(e.member);
    // An unclosed tag is an information message with the member name between two interface texts.
    // A damaged member is critical, showing "member: error".
    if (e.kind == PageEvent::Kind::UnclosedTag)
        sources_.showMessage(QMessageBox::Information, sources_.text(64) + member + sources_.text(102));
    else
        sources_.showMessage(QMessageBox::Critical, member + QStringLiteral(": ") + QString::fromStdString(e.error));
}

void SearchWindow::find()
{
    // An empty find box does nothing, and a second Find during a scan is ignored.
    if (scanning_ || findBox_->text().isEmpty()) return;
    WaitCursor wait;
    SearchState& state = *sources_.state;
    // Cancel is reset first, so an earlier Cancel does not stop this scan.
    state.cancel = false;
    centreCancelPanel();
    cancelPanel_->show();
    cancelPanel_->raise();
    // This is set before the scan so that commands and closeEvent see it during the scan's event
    // processing.
    scanning_ = true;
    const FindResult r = sources_.search->findFrom(findWord(), 0, hooks(true));
    scanning_ = false;
    cancelPanel_->hide();
    // A stopped Find shows no message and leaves Next, Print and nextPage as they were.
    if (r.status == FindResult::Status::Stopped) {
        state.cancel = false;
        wait.restore();
        if (closeAfterScan_) close();
        return;
    }
    if (r.status == FindResult::Status::Found) {
        // Example: a hit on page 4 makes Next scan from page 5 once the preview has no further
        // occurrence.
        state.nextPage = r.page + 1;
        // The cursor goes back before any error box appears. The later restore() calls then do
        // nothing.
        showPageOrReport(r.page, [&wait] { wait.restore(); });
    }
    wait.restore();
    if (r.status == FindResult::Status::Found) {
        nextButton_->setEnabled(true);
    } else {
        sources_.showMessage(QMessageBox::Information, sources_.text(5));
        nextButton_->setEnabled(false);
    }
    // Print becomes available after any Find that was not stopped, whether or not a page was
    // found.
    printButton_->setEnabled(true);
    if (closeAfterScan_) close();
}

void SearchWindow::next()
{
    if (scanning_) return;
    // An occurrence further down the shown page is selected without scanning.
    if (preview_->findNext(findBox_->text(), matchCaseBox_->isChecked())) return;
    WaitCursor wait;
    SearchState& state = *sources_.state;
    scanning_ = true;
    // No cancel panel is shown and Cancel is not honoured; closing the window is the only way to
    // stop this scan.
    const FindResult r = sources_.search->findFrom(findWord(), state.nextPage, hooks(false));
    scanning_ = false;
    if (r.status == FindResult::Status::Found) {
        state.nextPage = r.page + 1;
        showPageOrReport(r.page, [&wait] { wait.restore(); });
    } else if (r.status == FindResult::Status::NotFound) {
        // Moving nextPage past the last page makes every further Next find no page and report
        // again. A stopped Next leaves nextPage unchanged.
        state.nextPage = sources_.search->memberList().size();
        wait.restore();
        sources_.showMessage(QMessageBox::Information, sources_.text(3));
    }
    wait.restore();
    if (closeAfterScan_) close();
}

// The flag is read by Find's poll hook, after each page or within 20 ms while a page is awaited.
void SearchWindow::cancel() { sources_.state->cancel = true; }

void SearchWindow::printPage()
{
    // Print does nothing when no print function was supplied.
    if (sources_.print) sources_.print(*preview_);
}

bool SearchWindow::showPageOrReport(std::size_t page, const std::function<void()>& beforeMessage)
{
    std::vector<std::uint8_t> bytes;
    try {
        // Any std::exception from reading the page, such as a damaged member, ends up in the catch
        // below.
        bytes = sources_.search->pageBytes(page);
    } catch (const std::exception& e) {
        // The previous page must not stay on show under the new hit.
        clearPreview();
        beforeMessage();
        sources_.showMessage(QMessageBox::Critical, QString::fromStdString(e.what()));
        return false;
    }
    showPage(page, bytes);
    return true;
}

void SearchWindow::clearPreview()
{
    // The preview, shownPage_ and caption are cleared together, so shownPage() never names a page
    // that is not on show.
    preview_->loadFromString(QString());
    shownPage_.reset();
    setWindowTitle(QString());
}

void SearchWindow::showPage(std::size_t page, const std::vector<std::uint8_t>& bytes)
{
    shownPage_ = page;
    // The member's file-name part, after its last backslash or colon, is passed along with the
    // bytes.
    preview_->loadFromBuffer(toBytes(bytes), fileNamePartOf(sources_.search->memberList()[page]));
    setWindowTitle(preview_->documentTitle());
    // The first occurrence is selected here, so Next's findNext in the preview goes on after it.
    if (!findBox_->text().isEmpty()) preview_->findNext(findBox_->text(), matchCaseBox_->isChecked());
}

} // namespace ql::search
