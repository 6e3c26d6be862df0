/*
 * Builds the modal help dialog: a fixed-width contents pane showing page 1 beside a viewer for the
 * chosen page, over a centred button bar. Both panes send link clicks to followLink, which sorts
 * the link; a page link records the viewer's scroll position in HelpHistory before loading, so
 * goBack can restore it. showHelp places the window over the main window's client area and runs it
 * modally.
 */
#include "authoring/app/help_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "strings/authoring_texts.h"
#include "render/htmlview.h"
#include "authoring/app/prompts.h"
#include "authoring/app/tool_glyphs.h"

namespace ql::author {

namespace {

QString pageName(int page)
{
    // Page 4 gives "04.htm"; handed to the view as the name of the loaded text.
    return QStringLiteral("%1.htm").arg(page, 2, 10, QLatin1Char('0'));
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    indexPane = new ql::HtmlView(this);
    indexPane->setObjectName(QStringLiteral("indexPane"));
    indexPane->setFixedWidth(137);
    viewer = new ql::HtmlView(this);
    viewer->setObjectName(QStringLiteral("viewer"));
    setUpView(indexPane);
    setUpView(viewer);

    backButton = new QPushButton(ql::authoringText(177), this);
    backButton->setObjectName(QStringLiteral("backButton"));
    printButton = new QPushButton(ql::authoringText(146), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    closeButton = new QPushButton(ql::authoringText(147), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    auto* bar = new QHBoxLayout;
    bar->addStretch(1); // the button group stays centred at any width
    bar->addWidget(backButton);
    bar->addWidget(printButton);
    bar->addWidget(closeButton);
    bar->addStretch(1);
    auto* panes = new QHBoxLayout;
    panes->setSpacing(0);
    panes->addWidget(indexPane);
    panes->addWidget(viewer, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addLayout(panes, 1);
    layout->addLayout(bar);

    connect(backButton, &QPushButton::clicked, this, &HelpWindow::goBack);
    connect(printButton, &QPushButton::clicked, this, &HelpWindow::printPage);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    indexPane->loadFromString(helpPageLines(1).join(u'\n'), pageName(1));
    resize(760, 520);
}

void HelpWindow::setUpView(ql::HtmlView* view)
{
    view->setDefBackground(Qt::white);
    view->setDefFontName(QStringLiteral("Arial"));
    view->setDefFontSize(10);
    view->setDefPreFontName(QStringLiteral("Courier New"));
    view->setNoSelect(true);
    view->setViewImages(true);
    view->onBitmapRequest = [](const QString& name) {
        return namedBitmap(bitmapResourceName(name));
    };
    // Clicks in either pane go to followLink, which returns true for every kind of link, so the
    // view never acts on a link itself.
    view->onHotSpotClick = [this](const QString& url, bool& handled) {
        handled = followLink(url);
    };
    // Drops the wait cursor set by load once the view reports that it is no longer busy.
    view->onProcessing = [](bool busy) {
        if (!busy && QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    };
}

void HelpWindow::load(int page)
{
    shownPage_ = page;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    viewer->loadFromString(helpPageLines(page).join(u'\n'), pageName(page));
    // The view reports the end of processing; the cursor is back in any case.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // The title comes from the page; showFirstPage may replace it afterwards.
    setWindowTitle(helpPageTitle(page));
}

void HelpWindow::showFirstPage(int page, const QString& caption)
{
    load(page);
    if (!caption.isEmpty())
        setWindowTitle(caption);
    // Runs on a new window's empty history, so the first page becomes its only entry.
    history_.start(page);
}

bool HelpWindow::followLink(const QString& link)
{
    const HelpLink parsed = parseHelpLink(link);
    switch (parsed.kind) {
    case HelpLink::Anchor:
        // Within the shown page: it scrolls, the history stays.
        viewer->positionTo(parsed.anchor);
        return true;
    case HelpLink::External:
        prompts().openWithShell(parsed.address);
        return true;
    case HelpLink::Invalid:
        prompts().message(this, MsgKind::Error, parsed.error, MsgButtons::Ok);
        return true;
    case HelpLink::Page:
        break;
    }
    // Read before load, so the position recorded belongs to the page being left.
    history_.follow(parsed.page, viewer->position());
    load(parsed.page);
    if (!parsed.anchor.isEmpty())
        viewer->positionTo(parsed.anchor);
    return true;
}

void HelpWindow::goBack()
{
    const auto step = history_.back();
    if (!step) {
        QApplication::beep();
        return;
    }
    load(step->page);
    // Position 0 means none was recorded, as for entries written by start or push.
    if (step->position > 0)
        viewer->setPosition(step->position);
}

void HelpWindow::printPage()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (prompts().execDialog(&dialog) != QDialog::Accepted)
        return;
    // Prints pages 1 through 9999 of the viewer's content.
    viewer->print(&printer, 1, 9999);
}

void showHelp(QWidget* mainWindow, int page, int toolBarWidth, const QString& caption)
{
    HelpWindow window(mainWindow);
    // Defaults of 760x520 at the origin hold when the parent is not a main window with a central
    // widget.
    int left = 0;
    int width = 760;
    int height = 520;
    if (auto* frame = qobject_cast<QMainWindow*>(mainWindow); frame && frame->centralWidget()) {
        width = frame->centralWidget()->width();
        height = frame->centralWidget()->height();
    }
    // Central widget 1000x700 with toolBarWidth 41 gives an area 959x700 starting at x 42, y 40,
    // then moved into screen coordinates relative to the main window.
    if (toolBarWidth > 0) {
        width -= toolBarWidth;
        left = toolBarWidth + 1;
    }
    QRect area(left, 40, width, height);
    if (mainWindow)
        area.moveTopLeft(mainWindow->mapToGlobal(area.topLeft()));
    window.setGeometry(area);
    window.showFirstPage(page, caption);
    prompts().execDialog(&window);
}

} // namespace ql::author
